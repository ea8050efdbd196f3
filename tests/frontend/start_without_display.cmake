# Runs a copy of the program beside the synthetic ROM in a fresh folder with SDL's dummy video and
# audio drivers and no X display, as a start on a machine without a graphical desktop: it finds the
# ROM, says that it needs a display and ends with status 1 before the settings start, so that
#   1. a first start writes no settings file;
#   2. existing settings files, a damaged one included, stay byte for byte as they were, and
#      nothing is set aside.
# Any status but 1 (a timeout, a crash) fails. EMULATOR, when set, runs the program (wine for the
# Windows build).
include(${CMAKE_CURRENT_LIST_DIR}/program_under_emulator.cmake)
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(COPY "${PROGRAM}" "${ROM}" DESTINATION "${WORK_DIR}")
get_filename_component(name "${PROGRAM}" NAME)
set(ENV{SDL_VIDEODRIVER} dummy)
set(ENV{SDL_AUDIODRIVER} dummy)
without_display()
shown_folder(shown "${WORK_DIR}")
set(pc "${WORK_DIR}/zentorik_pc_settings.json")
set(input "${WORK_DIR}/zentorik_input_settings.json")

function(start label)
  execute_process(COMMAND ${EMULATOR} "${WORK_DIR}/${name}" WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
  program_text(out)
  program_text(err)
  if(NOT rc STREQUAL "1")
    message(FATAL_ERROR "${label}: the program ended with '${rc}'\nstdout:\n${out}\nstderr:\n${err}")
  endif()
  expect_found("${out}" "Config path: ${shown}"
               "${label}: the ROM was not accepted or the folder is not the configuration folder")
  expect_found("${err}" "No display is available: Zento64 needs a graphical desktop"
               "${label}: the missing display was not named")
endfunction()

# 1. A first start without a display leaves no settings file behind.
start("first start")
file(GLOB written "${WORK_DIR}/zentorik_*")
if(written)
  message(FATAL_ERROR "a start without a display wrote ${written}")
endif()

# 2. Existing files are not read, rewritten or set aside.
set(pc_text "{\"show_fps\": true, \"master_volume\": 0.5}\n")
set(input_text "{ \"version\": 3, \"bindings\": ")
file(WRITE "${pc}" "${pc_text}")
file(WRITE "${input}" "${input_text}")
start("start with existing files")
file(READ "${pc}" pc_now)
file(READ "${input}" input_now)
if(NOT pc_now STREQUAL pc_text OR NOT input_now STREQUAL input_text)
  message(FATAL_ERROR "a start without a display changed the settings files:\n${pc_now}\n${input_now}")
endif()
file(GLOB aside "${WORK_DIR}/zentorik_*damaged*")
if(aside)
  message(FATAL_ERROR "a start without a display set ${aside} aside")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
