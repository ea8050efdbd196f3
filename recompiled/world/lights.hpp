#pragma once

#include <cstdint>

// What the object manager and the object drawing share of the nine light records: the camera's
// side of the stage's split height, and the global light step that ends each manager update.
// Game-loop thread only.
namespace game::lights {

inline constexpr std::uint32_t kLightCount = 9;
inline constexpr std::uint32_t kSwitchableLights = 7;       // lights 0 to 6 light objects
inline constexpr std::uint32_t kAmbientLight = 8, kOtherAmbientLight = 7;
inline constexpr float kSplitMargin = 16.0f;

// The current stage's split height plus the margin.
float split_level(std::uint8_t* rdram);

// The camera's eye lies above the split level (a camera exactly at it is below).
bool camera_above_split(std::uint8_t* rdram);

// Light 0's heading and the colours of lights 0 and 8 by the camera's side of the split level
// (or the light override): held above, turning one degree per update below.
void step_global_light(std::uint8_t* rdram);

}  // namespace game::lights
