#!/bin/sh
# The compile launcher of targets built in unity batches (cmake/ZentoUnity.cmake): runs the
# compile it is given and, when that fails, says how sources share a batch.
#
# A source's own wrapper (unity/<target>/alone/) includes nothing while its source sits in a
# batch, and every such wrapper compiled with the same options gives the same empty object: the
# first one is kept in the build folder (CMakeFiles/zento_empty_objects, by a digest of the
# command without its file names) and copied for the others, which saves starting the compiler
# (and a cache miss) for each of the hundreds of them.
source= object= depfile= rule_target= options=
expect=
for argument in "$@"; do
  case $expect in
    c) source=$argument; expect=; continue ;;
    o) object=$argument; expect=; continue ;;
    MF) depfile=$argument; expect=; continue ;;
    MT) rule_target=$argument; expect=; continue ;;
  esac
  case $argument in
    -c) expect=c ;;
    -o) expect=o ;;
    -MF) expect=MF ;;
    -MT) expect=MT ;;
    *) options="$options $argument" ;;
  esac
done
case $source in
  */alone/*)
    if [ -n "$object" ] && [ -f "$source" ] && ! grep -q '^#' "$source"; then
      store=CMakeFiles/zento_empty_objects
      kept=$store/$(printf '%s' "$options" | cksum | cut -d' ' -f1).o
      # The kept object is read through the descriptor cat opens (cp refuses a file that a
      # parallel compile's rename replaces while it reads), and once kept it is never replaced.
      if [ -f "$kept" ] && cat "$kept" > "$object" 2>/dev/null; then
        if [ -n "$depfile" ]; then printf '%s: %s\n' "${rule_target:-$object}" "$source" > "$depfile" || exit $?; fi
        exit 0
      fi
      mkdir -p "$store" && "$@" || exit $?
      cp "$object" "$kept.$$" && mv -n "$kept.$$" "$kept"
      rm -f "$kept.$$"
      exit 0
    fi
    ;;
esac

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
