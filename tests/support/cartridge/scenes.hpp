#pragma once

#include <cstdint>
#include <span>

#include "support/cartridge/test_stage.hpp"

// The three scenes of a new game (modes 151 to 153) as the cartridge holds them. The first plays
// on the small stage as stage 16 and hands over to the second on stage 15, which hands over to the
// third on stage 13, which hands over to play there (mode 500); Start skips any of them into play
// through its skip object once that waits (a scene's set-up removes the mode's update callback, so
// the pause never takes the press). Each scene's script is a few of its steps and no conversation, so
// that it ends by itself: the scripts, the step tables (every step of the scene, by its number),
// the actors' type lists and the constants the steps move by lie in the code sections. Stage 15 is
// the small stage's floor with the second scene's controller; in mode 153 the stage set-up spawns
// the third scene's placer (type 466), which places stage 13's event objects (an empty list in
// stage 13's block) and the third scene's controller.
namespace test::cartridge {

inline constexpr std::uint32_t kSecondSceneStage = 15;
const TestStage& second_scene_stage();

// The scripts' step bytes (0 ends a script).
std::span<const std::uint8_t> first_scene_script();
std::span<const std::uint8_t> second_scene_script();
std::span<const std::uint8_t> third_scene_script();

// Code sections: the scripts, the step tables, the actor type lists and the steps' constants.
void write_scene_scripts(std::uint8_t* rdram);
// Main data: the type records of what the scenes spawn without a model (the second scene's dark
// object, the third scene's placer and the exit beam it places).
void write_scene_type_records(std::uint8_t* rdram);
// Stage 13's block: the list of the stage's event objects the third scene's placer spawns.
void write_third_scene_placements(std::uint8_t* rdram);

}  // namespace test::cartridge
