#!/bin/sh
# The compile launcher of targets built in unity batches (cmake/ZentoUnity.cmake): runs the
# compile it is given and, when that fails, says how sources share a batch.
"$@" && exit 0
status=$?
cat >&2 <<'NOTE'
note: this target compiles its sources in unity batches, several sources in one translation unit
  (the files under unity/ in the build folder, filled by the step "Placing the sources of ...").
  If the errors above come from two sources that meet there, or from two headers that each
  define the same name and that two sources of the batch include, keep each source's helpers
  in a namespace of the file's own inside the anonymous namespace, and give a header's
  definitions names (or a namespace) of its own (DEVELOPERS.md, "Build time"). A source
  that cannot share a batch compiles on its own with zento_unity_build(<target> ALONE <source>).
NOTE
exit $status
