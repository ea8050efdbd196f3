#pragma once

#include <cstdint>

#include "recomp/rdram.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_symbols.hpp"

// What the object manager and the object drawing share of the nine light records: the camera's
// side of the stage's split height, and the global light step that ends each manager update.
// Game-loop thread only.
namespace game::lights {

inline constexpr float kSplitMargin = 16.0f;

// Light record n of the nine, and whether its switch is on.
inline GameLight light_record(std::uint8_t* rdram, std::uint32_t n) { return GameLight::element(rdram, kLightRecords, n); }
inline bool switched_on(const std::uint8_t* rdram, std::uint32_t n) { return kLightOffFlags.load(rdram, n) == 0; }

// The ambient light in use: record 8, or record 7 while 8 is switched off.
inline GameLight ambient_light(std::uint8_t* rdram) {
    return light_record(rdram, switched_on(rdram, GameLight::kAmbientLight) ? GameLight::kAmbientLight
                                                                           : GameLight::kOtherAmbientLight);
}

// The current stage's split height plus the margin.
float split_level(std::uint8_t* rdram);

// The camera's eye lies above the split level (a camera exactly at it is below).
bool camera_above_split(std::uint8_t* rdram);

// Light 0's heading and the colours of lights 0 and 8 by the camera's side of the split level
// (or the light override): held above, turning one degree per update below.
void step_global_light(std::uint8_t* rdram);

}  // namespace game::lights
