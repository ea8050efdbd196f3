#pragma once

#include <cstdint>

#include "recomp/game_code.hpp"
#include "recompiled/shared_records.hpp"

// Geometry shared by the object toolkit: distances between float positions and the game's sine
// and cosine of angles in degrees. Game thread only.
namespace game::objects {

// Euclidean distance, the squares summed as (dy² + dx²) + dz² in single precision.
float distance(float dx, float dy, float dz);
float distance(const GameObject& a, const GameObject& b);

// Whole-degree heading from one point to another: the arctangent routine over the truncated
// differences (target minus origin), as a float.
float heading_towards(std::uint8_t* rdram, RegisterContext* ctx, float from_x, float from_z, float to_x, float to_z);

}  // namespace game::objects
