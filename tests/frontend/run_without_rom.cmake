# Runs a copy of the program in a folder without a supported ROM (one short .z64 file) with SDL's
# dummy video driver and no X display, and checks that it ends with exit code 1, the reason the
# short file was refused and then the "No supported ROM found." message naming the folder, once.
# Then --help: the list of arguments on standard output and exit code 0, before anything starts.
# EMULATOR, when set, runs the program (wine for the Windows build: it keeps its X display, and
# the folder is named as the program sees it, on wine's drive Z:).
include(${CMAKE_CURRENT_LIST_DIR}/program_under_emulator.cmake)
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(WRITE "${WORK_DIR}/short.z64" "12345")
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
expect_found("${err}" "Skipped short.z64: wrong size (5 bytes, the supported ROM has 8388608)\nNo supported ROM found.\n\nPlace the original Japanese ROM of Zentorik: Hemlovane (.z64) in the same folder as Zento64."
             "the refused file and the no-ROM message are missing from standard error")
expect_found("${err}" "Game folder:\n${shown}" "the message does not name the folder ${WORK_DIR}")
expect_found("${out}" "Zento64 - first runtime boot" "the start line is missing from standard output")
string(REGEX MATCHALL "No supported ROM found\\." found "${err}")
list(LENGTH found times)
if(NOT times EQUAL 1)
  message(FATAL_ERROR "the no-ROM message was printed ${times} times:\n${err}")
endif()
