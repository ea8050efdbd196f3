#pragma once

#include <cstdint>

#include "support/cartridge/test_stage.hpp"

// The creature families stage 13 does not place, one of each, on two test stages of their own:
// stage 11 holds those that go for the character, each within its notice distance of the
// character's start (0, 0, 120); stage 12 those that roam or fly on their own (the wandering
// leaper's two forms, the thrown and flying shots, the smoke puff, the expanding ring, and the
// spitting hopper, which runs between its target points there, out of the character's way). Their
// data: the placements' behaviour words, the type records of what they spawn (without a model or
// a shadow) and the code sections' constants their behaviours read. Each stage's run watches what
// its things spawn (the missile, shots, blobs, burning spots, trail projectiles and particles) by
// the behaviour it runs.
namespace test::cartridge {

inline constexpr std::uint32_t kHuntingCreaturesStage = 11, kRoamingCreaturesStage = 12;
const TestStage& hunting_creatures_stage();
const TestStage& roaming_creatures_stage();

}  // namespace test::cartridge
