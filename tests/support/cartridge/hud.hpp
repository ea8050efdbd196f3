#pragma once

#include <cstdint>

// The play screen's heads-up display on the cartridge: the five panels' sprite layers and grids,
// their sprites and tile slots, and the tiles (16 x 16 texels of 4-bit intensity: a blank, the ten
// digits, the lives and counter marks, the two camera pictures, a full and an empty heart) with
// the tile lists the HUD's words name. All of it lies in the scene data block, which the play
// modes load; the words lie in the code sections' data.
namespace test::cartridge {

void write_hud_block(std::uint8_t* rdram);
void write_hud_words(std::uint8_t* rdram);

}  // namespace test::cartridge
