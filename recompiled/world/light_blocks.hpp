#pragma once

#include <cstdint>

#include "recomp/register_context.hpp"
#include "recompiled/core_records.hpp"

// The microcode's light blocks computed from the light records: the stage's areas and the objects
// each keep blocks of their own in the records (game-loop thread, while the frame's list is built).
namespace game::light_blocks {

// The light's strength: its intensity over 256.
float strength(const GameLight& light);

// The light's colour at strength f into both colour copies of the block (each product converted
// as the game stores a colour byte); returns the sum of the three bytes.
std::uint32_t fill_colour(const GameLight& light, const LightData& block, float f);

// A direction component as the game stores it: truncated toward zero, its low byte.
std::int8_t direction_byte(float v);

// The block of a light that is the same from every point (kinds 1 and 4): its colour, and its
// direction from the heading (turned into radians by the doubles at angle_scale over
// angle_divisor) or from its position vector. Other kinds leave the block as it is.
void prepare_directional(std::uint8_t* rdram, RegisterContext* ctx, const GameLight& light, const LightData& block,
                         std::uint32_t angle_scale, std::uint32_t angle_divisor);

// A point light's block as seen from a point (kinds 2 and 3, the fall-off beyond its range for
// kind 3): true when some colour reaches the point. The caller leaves out a light that stands
// exactly at the point.
bool prepare_point(std::uint8_t* rdram, RegisterContext* ctx, const GameLight& light, const float point[3],
                   const LightData& block);

}  // namespace game::light_blocks
