# Runs a copy of the program beside the synthetic ROM in a fresh folder (SDL's dummy video and
# audio drivers, no X display) and checks the settings files across starts:
#   1. no settings files: both are written, with their defaults;
#   2. a second start reads them back and leaves them byte for byte as they were;
#   3. a value the user changed survives a start;
#   4. a damaged input settings file is reported and kept aside, not silently replaced.
# Without a display the program ends with status 1 once it finds it cannot open its window, after
# the settings' start-up; any status but 0 or 1 (a timeout, a crash) fails. EMULATOR, when set,
# runs the program (wine for the Windows build).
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
  if(NOT rc MATCHES "^[01]$")
    message(FATAL_ERROR "${label}: the program ended with '${rc}'\nstdout:\n${out}\nstderr:\n${err}")
  endif()
  string(FIND "${out}" "Config path: ${shown}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${label}: the ROM was not accepted or the folder is not the configuration folder:\n${out}\n${err}")
  endif()
  set(err "${err}" PARENT_SCOPE)
endfunction()

function(expect_json file expected)  # expected: "key path = value" pairs, the path split by '.'
  file(READ "${file}" text)
  foreach(pair ${expected})
    string(REGEX MATCH "^([^=]+)=(.*)$" _ "${pair}")
    string(REPLACE "." ";" path "${CMAKE_MATCH_1}")
    set(want "${CMAKE_MATCH_2}")
    string(JSON got ERROR_VARIABLE error GET "${text}" ${path})
    if(error OR NOT got STREQUAL want)
      message(FATAL_ERROR "${file}: ${CMAKE_MATCH_1} is '${got}' (${error}), expected '${want}'\n${text}")
    endif()
  endforeach()
endfunction()

# 1. The first start writes both files with their defaults.
start("first start")
foreach(f "${pc}" "${input}")
  if(NOT EXISTS "${f}")
    message(FATAL_ERROR "the first start did not write ${f}\n${err}")
  endif()
endforeach()
expect_json("${pc}" "version=14;show_fps=OFF;master_volume=1.0;graphics.window_mode=Windowed;game.autosave=ON;language.code=ja")
expect_json("${input}" "version=3;stick_dead_zone_percent=25;background_gamepad_input=ON")
file(READ "${pc}" pc_first)
file(READ "${input}" input_first)

# 2. A second start reads them back unchanged.
start("second start")
file(READ "${pc}" pc_second)
file(READ "${input}" input_second)
if(NOT pc_second STREQUAL pc_first OR NOT input_second STREQUAL input_first)
  message(FATAL_ERROR "the second start changed the settings files:\n${pc_second}\n${input_second}")
endif()
if(err MATCHES "damaged|Unable to save")
  message(FATAL_ERROR "the second start reported its own files:\n${err}")
endif()

# 3. A changed value is read, not replaced with its default.
string(REPLACE "\"show_fps\": false" "\"show_fps\": true" pc_changed "${pc_first}")
file(WRITE "${pc}" "${pc_changed}")
start("start with a changed value")
expect_json("${pc}" "show_fps=ON")

# 4. A damaged input settings file is reported and kept.
file(WRITE "${input}" "{ \"version\": 3, \"bindings\": ")
start("start with a damaged input file")
if(NOT err MATCHES "The damaged [^\n]* file was kept as\n")
  message(FATAL_ERROR "the damaged input file was not reported:\n${err}")
endif()
file(GLOB kept "${WORK_DIR}/zentorik_input_settings.json*damaged*")
if(NOT kept)
  message(FATAL_ERROR "the damaged input file was not kept")
endif()
file(READ "${kept}" kept_text)
if(NOT kept_text STREQUAL "{ \"version\": 3, \"bindings\": ")
  message(FATAL_ERROR "the kept file is not the damaged one: ${kept_text}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
