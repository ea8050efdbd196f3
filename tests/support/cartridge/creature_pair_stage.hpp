#pragma once

#include <cstdint>

#include "support/cartridge/test_stage.hpp"

// The test stage that shows how one is made: two of the creatures of stage 13 (the phase timer and
// the idle figure, their records from creatures.cpp) on the small stage's floor as stage 3, and
// after them stage 3's set pieces (set_piece_stages.hpp).
namespace test::cartridge {

inline constexpr std::uint32_t kCreaturePairStage = 3;
const TestStage& creature_pair_stage();

}  // namespace test::cartridge
