# Shared settings of the project's own targets.

# Warnings as errors for code we write; third-party code is never compiled with these.
function(zento_target_defaults target)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Werror>)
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
