#pragma once
// A float step written out by hand, which tools/game_float_steps.py refuses outside shared/.
#include "recomp/game_code.hpp"

inline float planted_step(float v) { return recomp::f64_to_f32(recomp::f32_to_f64(v) + 0.5); }
