#pragma once

#include <cstdint>

#include "support/cartridge/test_stage.hpp"

// The test stages of the flying, the arena and the brood bosses: each places one boss on the
// small stage's floor and writes the game data its fight and its defeat read (its constants in the
// code sections, the type records of what it spawns, its message group). Their runs fight each
// boss for a while under the bosses' scripted walk, then set its hit points to zero and play its
// defeat to its end.
//
// Stage 2 re-creates the character as the stage-2 form (type 6): the character's model and its
// animation bank under the form's type and bank, with the two parts the form's part table moves
// (18 and 19) hidden at the end of its part list.
namespace test::cartridge {

inline constexpr std::uint32_t kFlyingBossStage = 2;
// The character's type as the stage-2 form, and the animation bank its callback gives it.
inline constexpr std::uint32_t kStage2FormType = 6, kStage2FormAnimationBank = 6;

const TestStage& flying_boss_stage();

// The arena and brood bosses' stages. No stage number is left for them beside the flying boss's:
// each is played on stage 2 in the flying boss's place, by a run that builds its cartridge with
// it (play_stage_in_place); the registry holds the flying boss's.
inline constexpr std::uint32_t kArenaBossStage = 2, kBroodBossStage = 2;
const TestStage& arena_boss_stage();
const TestStage& brood_boss_stage();

}  // namespace test::cartridge
