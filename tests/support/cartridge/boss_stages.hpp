#pragma once

#include <cstdint>

#include "support/cartridge/test_stage.hpp"

// The test stages of the bosses: each places one boss on the small stage's floor with the hit
// points its type record gives it, and writes the game data its fight and its defeat read (the
// camera follow's constants, its own constants in the code sections, the type records of what it
// spawns). Their runs fight each boss for a while under a scripted walk, then set its hit points
// to zero and play its defeat to its end. (The flying boss, on stage 2, is in
// flying_arena_brood_boss_stages.hpp.)
namespace test::cartridge {

inline constexpr std::uint32_t kFanAndChargeBossStage = 0;
inline constexpr std::uint32_t kLeapingJawBossStage = 14;
inline constexpr std::uint32_t kChargingBossStage = 1;
// The hit points the bosses start with (their type records').
inline constexpr std::int16_t kBossHitPoints = 10;

const TestStage& fan_and_charge_boss_stage();
const TestStage& leaping_jaw_boss_stage();
const TestStage& charging_boss_stage();

}  // namespace test::cartridge
