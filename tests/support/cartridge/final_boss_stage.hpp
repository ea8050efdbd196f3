#pragma once

#include <cstdint>

#include "support/cartridge/test_stage.hpp"

// The final boss's arena as stage 7: the boss alone on the small stage's floor, with the game data
// its fight, its defeat and its ending read (its start and jump points, the code sections'
// factors of its moves, its parts and its ending, and the type records of what it spawns). It
// starts at the first of its points, (0, 0, -100), facing the character's start.
namespace test::cartridge {

inline constexpr std::uint32_t kFinalBossStage = 7;
inline constexpr float kFinalBossStartZ = -100.0f;
const TestStage& final_boss_stage();

}  // namespace test::cartridge
