# Runs a copy of the program in a folder without a supported ROM (a short .z64 file and an 8 MiB
# one of another digest) with SDL's dummy video driver and no X display, and checks that it ends
# with exit code 1, the reason each file was refused and then the "No supported ROM found."
# message naming the folder, once. A build without a ROM digest (NO_DIGEST, the default build)
# says so instead of a mismatch, with the commands that build one for the 8 MiB file: the run
# script's, or under an EMULATOR the Windows cross-build's.
# Then --help: the list of arguments on standard output and exit code 0, before anything starts.
# EMULATOR, when set, runs the program (wine for the Windows build: it keeps its X display, and
# the folder is named as the program sees it, on wine's drive Z:).
include(${CMAKE_CURRENT_LIST_DIR}/program_under_emulator.cmake)
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(WRITE "${WORK_DIR}/short.z64" "12345")
string(REPEAT "Z64" 2796202 image)
file(WRITE "${WORK_DIR}/two.z64" "${image}ab")  # 8 MiB
file(COPY "${PROGRAM}" DESTINATION "${WORK_DIR}")
get_filename_component(name "${PROGRAM}" NAME)
set(ENV{SDL_VIDEODRIVER} dummy)
without_display()
execute_process(COMMAND ${EMULATOR} "${WORK_DIR}/${name}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
program_text(out)
program_text(err)
shown_folder(shown "${WORK_DIR}")
execute_process(COMMAND ${EMULATOR} "${WORK_DIR}/${name}" --help RESULT_VARIABLE help_rc OUTPUT_VARIABLE help_out
                ERROR_VARIABLE help_err TIMEOUT 60)
program_text(help_out)
file(REMOVE_RECURSE "${WORK_DIR}")
if(NOT help_rc STREQUAL "0" OR NOT help_out MATCHES "^Zento64 takes these arguments:\n  --opal-developer  [^\n]*\n  --help, -h  ")
  message(FATAL_ERROR "--help: expected the list on standard output and exit code 0, got '${help_rc}'\nstdout:\n${help_out}\nstderr:\n${help_err}")
endif()
if(NOT rc STREQUAL "1")
  message(FATAL_ERROR "expected exit code 1, got '${rc}'\nstdout:\n${out}\nstderr:\n${err}")
endif()
expect_found("${err}" "Skipped short.z64: wrong size (5 bytes, the supported ROM has 8388608)\nSkipped two.z64: "
             "the refused short file is missing from standard error")
if(NO_DIGEST)
  if(NOT err MATCHES "Skipped two.z64: this build was made without a ROM digest \\(XXH3 ([0-9a-f]+)\\)\n")
    message(FATAL_ERROR "the 8 MiB file is not said to be refused for the build's missing digest:\n${err}")
  endif()
  set(digest "${CMAKE_MATCH_1}")
  expect_found("${err}" ")\nNo supported ROM found.\n\nThis build of Zento64 was made without a ROM digest, so it accepts no ROM."
               "the no-ROM message does not say that the build has no digest")
  if(EMULATOR)
    set(command "For two.z64:\ncmake --preset windows -DZENTO_ROM_DIGEST=${digest}\n")
  else()
    set(command "For two.z64:\nZENTO_ROM_DIGEST=${digest} bash tools/run.sh\n")
  endif()
  expect_found("${err}" "${command}" "the command that builds the program for two.z64's digest is missing")
  if(err MATCHES "digest does not match|supported ROM has 0000000000000000")
    message(FATAL_ERROR "a build without a digest speaks of a mismatch:\n${err}")
  endif()
else()
  expect_found("${err}" "Skipped two.z64: digest does not match (XXH3 " "the 8 MiB file's mismatch is missing")
  expect_found("${err}" ")\nNo supported ROM found.\n\nPlace the original Japanese ROM of Zentorik: Hemlovane (.z64) in the same folder as Zento64."
               "the no-ROM message is missing from standard error")
endif()
expect_found("${err}" "Game folder:\n${shown}" "the message does not name the folder ${WORK_DIR}")
expect_found("${out}" "Zento64 - first runtime boot" "the start line is missing from standard output")
string(REGEX MATCHALL "No supported ROM found\\." found "${err}")
list(LENGTH found times)
if(NOT times EQUAL 1)
  message(FATAL_ERROR "the no-ROM message was printed ${times} times:\n${err}")
endif()
