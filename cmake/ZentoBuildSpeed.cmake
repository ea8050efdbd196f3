# What keeps the builds short (the test command builds the tree four times): the linker, the
# Python interpreter, unity batches, the tests' optimisation and their precompiled headers.

# The linker: mold (ELF), else lld; lld for the Windows cross-build (mold writes no PE files).
# GNU ld only where neither works. ZENTO_LINKER names one by hand (-fuse-ld=<name>).
include(CheckLinkerFlag)
set(ZENTO_LINKER "" CACHE STRING "The linker, as for -fuse-ld= (mold, lld, bfd); empty: mold, else lld")
if(ZENTO_LINKER)
  set(zento_linkers ${ZENTO_LINKER})
elseif(WIN32)
  set(zento_linkers lld)
else()
  set(zento_linkers mold lld)
endif()
foreach(linker ${zento_linkers})
  check_linker_flag(CXX -fuse-ld=${linker} ZENTO_LINKER_${linker}_WORKS)
  if(ZENTO_LINKER_${linker}_WORKS)
    add_link_options(-fuse-ld=${linker})
    message(STATUS "Linker: ${linker}")
    break()
  endif()
endforeach()

# The compiler cache serves a clone in another folder too: the scripts give ccache the source root
# as its base folder (paths under it hashed relative to it), and the debug information names the
# build folders relative to the source root, so that ccache can leave the working folder out of its
# hash (it keeps it there for any object whose debug information names it).
add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:-fdebug-prefix-map=${CMAKE_SOURCE_DIR}=.>")

# The build starts Python hundreds of times (four steps for each shader): the system's own
# interpreter, which the set-up installs, starts in 35 ms, where a version manager's build of its
# own (pyenv's) was measured at 0.4 s a start, and its shim in front of python3 costs a shell
# script more. So the build runs /usr/bin/python3 where it exists, else
# the interpreter that python3 in the PATH resolves to, found once here, before any
# find_package(Python3).
if(NOT Python3_EXECUTABLE)
  if(EXISTS /usr/bin/python3)
    set(Python3_EXECUTABLE /usr/bin/python3 CACHE FILEPATH "The Python 3 interpreter the build runs")
  else()
    find_program(ZENTO_PYTHON3_IN_PATH python3)
    if(ZENTO_PYTHON3_IN_PATH)
      execute_process(COMMAND ${ZENTO_PYTHON3_IN_PATH} -c "import sys; print(sys.executable)"
                      OUTPUT_VARIABLE python3_resolved OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
      if(status EQUAL 0 AND EXISTS "${python3_resolved}")
        set(Python3_EXECUTABLE ${python3_resolved} CACHE FILEPATH "The Python 3 interpreter the build runs")
      endif()
    endif()
  endif()
endif()

# Unity builds are CMake's own (UNITY_BUILD), which the presets turn on (CMAKE_UNITY_BUILD): each
# target's sources compiled 16 to a translation unit (the game's 12, recompiled/CMakeLists.txt), so
# that the headers they share are read and their inline code compiled once a batch. The rules for a
# source in a batch, and for one that cannot be, are in cmake/README.md.
set(CMAKE_UNITY_BUILD_BATCH_SIZE 16 CACHE STRING "The most sources of a target in one unity batch")

option(ZENTO_PRECOMPILED_HEADERS "Precompile GoogleTest's headers for the test targets" ON)

# Clang stamps a precompiled header with its headers' times unless told not to, and ccache then
# never reuses what includes it.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:SHELL:-Xclang -fno-pch-timestamp>")
endif()

# The test targets under <dir> and its subfolders (each target that GoogleTest or the tests'
# support libraries reach, however it was declared): their own code compiles at -O1 in the
# optimised configurations, a quarter less compile time than -O2 for code that runs once per test;
# the code under test (the game, the runtime, the renderer) keeps the options of its own targets.
#
# GoogleTest's headers are precompiled for each of them. A precompiled header is large (a hundred
# MB with g++), so the targets share two: one for targets with the game code's options
# (zento_game_code) and one for the defaults (zento_target_defaults). A target with options of its
# own precompiles the headers for itself. A header that does not fit the definitions of a target is
# only reported (-Winvalid-pch) and then read as text. g++ 12 loses the system-header mark of
# precompiled code for its flow-based warnings, so that the standard library's known false
# positives of those (std::string's inlined copies) reach the test's own code: with g++ they stay
# warnings, not errors, in these targets.
set(ZENTO_TEST_OPTIMIZATION -O1 CACHE STRING "The test targets' own code's optimisation in the optimised configurations")
set(ZENTO_TEST_CODE_OPTIONS "$<$<CONFIG:RelWithDebInfo,Release,MinSizeRel>:${ZENTO_TEST_OPTIMIZATION}>")
# In the build that serves both the sanitizer tests and the fuzz targets, the fuzzer's coverage
# instrumentation is for the code the fuzz targets reach; the test programs' own code never runs
# under the fuzzer, and its coverage counters and comparison hooks took an eighth of its compile.
# The standard library's inline code gets no coverage (fuzzer-coverage-ignorelist.txt; the asan
# preset has ccache hash the list, ninja does not know it: after a change, build the folder
# afresh); the test code, whose fuzzer's flags are off, is told that the list is not its.
if(CMAKE_CXX_FLAGS MATCHES "fuzzer-no-link")
  list(APPEND ZENTO_TEST_CODE_OPTIONS -fno-sanitize=fuzzer-no-link -Wno-unused-command-line-argument)
  add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:-fsanitize-coverage-ignorelist=${CMAKE_CURRENT_LIST_DIR}/fuzzer-coverage-ignorelist.txt>")
endif()
set(ZENTO_GNU_PCH_WARNINGS -Wno-error=invalid-pch -Wno-error=array-bounds -Wno-error=stringop-overflow
    -Wno-error=stringop-overread -Wno-error=restrict)
function(zento_test_precompiled_headers dir)
  set(headers <gmock/gmock.h> <gtest/gtest.h>)
  if(ZENTO_PRECOMPILED_HEADERS AND NOT TARGET zento_test_headers)
    find_package(GTest REQUIRED CONFIG)
    set(source ${CMAKE_BINARY_DIR}/zento_test_headers.cpp)
    if(NOT EXISTS ${source})
      file(WRITE ${source} "// The test targets' precompiled headers are built with this target.\n")
    endif()
    foreach(donor zento_test_headers zento_test_headers_game)
      add_library(${donor} OBJECT EXCLUDE_FROM_ALL ${source})
      target_link_libraries(${donor} PRIVATE GTest::gtest GTest::gmock)
      target_precompile_headers(${donor} PRIVATE ${headers})
    endforeach()
    zento_target_defaults(zento_test_headers)
    zento_game_code(zento_test_headers_game)
    # The options a target must have to share a donor's header, before the test code's own.
    foreach(donor zento_test_headers zento_test_headers_game)
      get_target_property(options ${donor} COMPILE_OPTIONS)
      set_property(GLOBAL PROPERTY ZENTO_PCH_OPTIONS_${donor} "${options}")
      target_compile_options(${donor} PRIVATE ${ZENTO_TEST_CODE_OPTIONS})
    endforeach()
  endif()
  get_property(default_options GLOBAL PROPERTY ZENTO_PCH_OPTIONS_zento_test_headers)
  get_property(game_options GLOBAL PROPERTY ZENTO_PCH_OPTIONS_zento_test_headers_game)

  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    get_target_property(libs ${target} LINK_LIBRARIES)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY)$" OR NOT libs MATCHES "GTest::|test_support")
      continue()
    endif()
    if(ZENTO_PRECOMPILED_HEADERS)
      get_target_property(options ${target} COMPILE_OPTIONS)
      if(options STREQUAL game_options)
        target_precompile_headers(${target} REUSE_FROM zento_test_headers_game)
      elseif(options STREQUAL default_options)
        target_precompile_headers(${target} REUSE_FROM zento_test_headers)
      else()
        target_precompile_headers(${target} PRIVATE ${headers})
      endif()
      if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE ${ZENTO_GNU_PCH_WARNINGS})
      endif()
    endif()
    target_compile_options(${target} PRIVATE ${ZENTO_TEST_CODE_OPTIONS})
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    zento_test_precompiled_headers(${subdir})
  endforeach()
endfunction()

# ctest starts the tests of higher COST first. A fresh build folder has no record of earlier runs,
# so the long tests (the lavapipe suites, the windowed runs of the game and the program, whose
# authors gave them a TIMEOUT beyond the default 120 s) would start last, one after the other
# behind the display lock, with the other processor idle. At the end of each folder that sets up
# a target of ours (zento_target_defaults), each of its tests with a TIMEOUT above 120 s and no
# COST of its own gets that TIMEOUT as its COST, so it starts first and the short tests fill the
# time beside it.
function(zento_start_long_tests_first)
  get_property(scheduled DIRECTORY PROPERTY ZENTO_LONG_TESTS_FIRST)
  if(NOT scheduled)
    set_property(DIRECTORY PROPERTY ZENTO_LONG_TESTS_FIRST ON)
    cmake_language(DEFER CALL zento_set_long_test_costs)
  endif()
endfunction()
function(zento_set_long_test_costs)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test ${tests})
    get_test_property(${test} TIMEOUT timeout)
    get_test_property(${test} COST cost)
    if(timeout AND timeout GREATER 120 AND NOT cost)
      set_tests_properties(${test} PROPERTIES COST ${timeout})
    endif()
  endforeach()
endfunction()
