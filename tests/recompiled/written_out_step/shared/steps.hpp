#pragma once
// The same step in shared/, where the toolkit writes it: not refused.
#include "recomp/game_code.hpp"

inline float shared_step(float v) { return recomp::f64_to_f32(recomp::f32_to_f64(v) + 0.5); }
