#pragma once

#include <cstdint>

#include "support/cartridge/test_stage.hpp"

// The test stages of the bosses: each places one boss on the small stage's floor, across the floor
// from the character's start, with the hit points its type record gives it, and writes the game
// data its fight and its defeat read (the code sections' constants, the type records of what it
// spawns). Their runs fight each boss for a while under a scripted walk, then set its hit points
// to zero and play its defeat to its end.
namespace test::cartridge {

inline constexpr std::uint32_t kFanAndChargeBossStage = 0;
// The hit points the bosses start with (their type records').
inline constexpr std::int16_t kBossHitPoints = 10;

const TestStage& fan_and_charge_boss_stage();

}  // namespace test::cartridge
