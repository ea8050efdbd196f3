#pragma once

// The draw-distance and level-of-detail factors the PC settings and the menu choose. The game's
// value filters and the enlarged model pool (recompiled/port_hooks/draw_distance_hooks) read them
// through the hook policy that main installs. Any thread: each factor is one atomic float.
namespace zentorik::draw_distance {

inline constexpr float kMinFactor = 1.0f;
inline constexpr float kMaxFactor = 5.0f;

// Each stores factor clamped to 1..5 (a value that is not finite gives 1) and returns what it
// stored. The object factor starts at 1, the character detail factor at 5.
float object_distance_factor(float factor);
float character_lod_factor(float factor);
float object_distance();
float character_lod();

}  // namespace zentorik::draw_distance
