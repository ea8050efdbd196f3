#pragma once

#include <cstdint>
#include <string_view>

#include "support/cartridge/test_stage.hpp"

// Two test stages that place one object of each family of the game's small objects and actors:
// stage 4 the stage-flag platforms and small behaviours, the collectible and the containers, the
// switch, gate and door, the colour-settings editor and the target of the player's shot (an
// inflating object of the actors' slots with hit points); stage 5 the effects, the motes, the
// shots, strikes and bursts, the homing missile, the torpedo, the companions, the touch reactions,
// the movers and the controller-driven editors. The types these spawn (the player's straight shot,
// the dropped item, the burst's pieces, the motes, the ring's members, the torpedo's puffs) have
// their type records here, with the game data the behaviours read.
namespace test::cartridge {

inline constexpr std::uint32_t kObjectStage = 4, kEffectStage = 5;
const TestStage& object_stage();
const TestStage& effect_stage();

// The target of the player's shot on stage 4 and its hit points at the start.
inline constexpr std::string_view kShotTarget = "inflating-target";
inline constexpr std::int32_t kShotTargetHitPoints = 100;

// The object the bursting shot of stage 5 carries, in the one slot of its kind it takes.
inline constexpr std::string_view kBurstCompanion = "carried";

}  // namespace test::cartridge
