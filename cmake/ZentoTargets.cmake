# Shared settings of the project's own targets.

# Warnings as errors for code we write; third-party code is never compiled with these.
function(zento_target_defaults target)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Werror>)
endfunction()

# Game code and everything that computes the game's float results: no fused multiply-add,
# so single- and double-precision steps round exactly as the console's FPU does.
function(zento_game_code target)
  zento_target_defaults(${target})
  target_compile_options(${target} PRIVATE -ffp-contract=off)
endfunction()
