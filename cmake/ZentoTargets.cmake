# Shared settings of the project's own targets.

# Warnings as errors for code we write; third-party code is never compiled with these.
function(zento_target_defaults target)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Werror>)
  # g++ reports a type of a source's anonymous namespace inside a type of a named one only when the
  # type is not in the main file, as it is not in a unity batch: off where the target has batches.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE
      $<$<AND:$<COMPILE_LANGUAGE:CXX>,$<BOOL:$<TARGET_PROPERTY:UNITY_BUILD>>>:-Wno-subobject-linkage>)
  endif()
  # The folder's long tests start first (cmake/ZentoBuildSpeed.cmake).
  zento_start_long_tests_first()
  # ThreadSanitizer builds with g++: the lock-free queue headers use atomic fences, which g++
  # reports (-Wtsan) as not modelled by the sanitizer; that note must not fail the build.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_FLAGS MATCHES "-fsanitize=thread")
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-tsan>)
  endif()
endfunction()

# Game code and everything that computes the game's float results: no fused multiply-add, so
# single- and double-precision steps round exactly as the console's FPU does; signed adds and
# multiplies wrap as the console's do (-fwrapv); and the rounding mode that game code sets at run
# time is honoured by every float operation (-frounding-math).
function(zento_game_code target)
  zento_target_defaults(${target})
  target_compile_options(${target} PRIVATE -ffp-contract=off -fwrapv -frounding-math)
endfunction()

# Compiles each public header of the target (every header under <include_dir>) on its own, as
# part of the normal build: a header that misses an include or a declaration fails the build.
# Each header is included twice, which also checks its include guard.
#
# ZENTO_HEADER_CHECKS=WINDOWS_BRANCHES (the test command's Windows cross-build, whose native build
# checks every header) checks only what reads differently on Windows: the headers with a `_WIN32`
# branch, and every header of a target that only Windows builds have (WINDOWS_ONLY).
set(ZENTO_HEADER_CHECKS ALL CACHE STRING "Which public headers compile on their own: ALL or WINDOWS_BRANCHES")
set_property(CACHE ZENTO_HEADER_CHECKS PROPERTY STRINGS ALL WINDOWS_BRANCHES)
if(NOT ZENTO_HEADER_CHECKS MATCHES "^(ALL|WINDOWS_BRANCHES)$")
  message(FATAL_ERROR "ZENTO_HEADER_CHECKS is ALL or WINDOWS_BRANCHES, not \"${ZENTO_HEADER_CHECKS}\"")
endif()
function(zento_check_headers target include_dir)
  cmake_parse_arguments(ARG "WINDOWS_ONLY" "" "" ${ARGN})
  if(ZENTO_FUZZERS OR ZENTO_THREAD_TESTS_ONLY)
    return()
  endif()
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${include_dir} ${include_dir}/*.hpp)
  if(ZENTO_HEADER_CHECKS STREQUAL "WINDOWS_BRANCHES" AND NOT ARG_WINDOWS_ONLY)
    set(branching)
    foreach(header ${headers})
      # The choice is made again when the header changes.
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${include_dir}/${header})
      file(STRINGS ${include_dir}/${header} windows_lines REGEX "_WIN32")
      if(windows_lines)
        list(APPEND branching ${header})
      endif()
    endforeach()
    set(headers ${branching})
  endif()
  set(sources)
  foreach(header ${headers})
    string(MAKE_C_IDENTIFIER ${header} stem)
    set(source ${CMAKE_CURRENT_BINARY_DIR}/header_check/${stem}.cpp)
    set(text "#include \"${header}\"\n#include \"${header}\"\n")
    if(EXISTS ${source})
      file(READ ${source} old)
    else()
      set(old "")
    endif()
    if(NOT old STREQUAL text)
      file(WRITE ${source} "${text}")
    endif()
    list(APPEND sources ${source})
  endforeach()
  if(sources)
    add_library(${target}_header_check OBJECT ${sources})
    # One header to a translation unit: that is the check.
    set_property(TARGET ${target}_header_check PROPERTY UNITY_BUILD OFF)
    target_link_libraries(${target}_header_check PRIVATE ${target})
    zento_target_defaults(${target}_header_check)
    # Only the compiling matters here: no optimisation, no debug information.
    target_compile_options(${target}_header_check PRIVATE -O0 -g0)
  endif()
endfunction()
