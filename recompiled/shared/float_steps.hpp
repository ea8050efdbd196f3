#pragma once

#include <cstdint>

#include "recomp/game_code.hpp"

// The float steps the game computes in double precision: the float widened (exactly), stepped by
// doubles in the order the name says, and rounded back to a float once, in the current rounding
// mode. Each is the game's expression as it stands, so that a caller's step is these and never
// f64_to_f32(f32_to_f64(v) op k) written out (tools/game_float_steps.py refuses that outside
// shared/). A float argument passed for a double is widened exactly, as the game's cvt.d.s does.
namespace game {

// v × k, v ÷ k, v + k, v − k.
inline float times(float v, double k) { return recomp::f64_to_f32(recomp::f32_to_f64(v) * k); }
inline float divided_by(float v, double k) { return recomp::f64_to_f32(recomp::f32_to_f64(v) / k); }
inline float plus(float v, double k) { return recomp::f64_to_f32(recomp::f32_to_f64(v) + k); }
inline float minus(float v, double k) { return recomp::f64_to_f32(recomp::f32_to_f64(v) - k); }

// v + x × k and v − x × k, with x widened too: the product rounds to a double before the sum.
inline float plus_times(float v, float x, double k) {
    return recomp::f64_to_f32(recomp::f32_to_f64(v) + recomp::f32_to_f64(x) * k);
}
inline float minus_times(float v, float x, double k) {
    return recomp::f64_to_f32(recomp::f32_to_f64(v) - recomp::f32_to_f64(x) * k);
}

// v × k + c, the product rounded to a double before the sum.
inline float times_plus(float v, double k, double c) { return recomp::f64_to_f32(recomp::f32_to_f64(v) * k + c); }

// v × p ÷ q, the product rounded to a double before the quotient.
inline float times_over(float v, double p, double q) { return recomp::f64_to_f32(recomp::f32_to_f64(v) * p / q); }

// Degrees to radians by a pair of the game's doubles at `pair`: degrees × D(pair) ÷ D(pair + 8).
inline float radians(const std::uint8_t* rdram, float degrees, std::uint32_t pair) {
    return times_over(degrees, recomp::load_f64(rdram, pair), recomp::load_f64(rdram, pair + 8));
}

}  // namespace game
