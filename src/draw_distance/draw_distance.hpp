#pragma once

// The draw-distance and level-of-detail factors the PC settings choose. The game hooks that apply
// them (and the enlarged model pool) are not part of the program yet; the factors are kept for
// them. Any thread: each factor is one atomic float.
namespace zentorik::draw_distance {

inline constexpr float kMinFactor = 1.0f;
inline constexpr float kMaxFactor = 5.0f;

// Each stores factor clamped to 1..5 (NaN gives 1) and returns what it stored.
float object_distance_factor(float factor);
float character_lod_factor(float factor);
float object_distance();
float character_lod();

}  // namespace zentorik::draw_distance
