#pragma once

#include "support/cartridge/cartridge_image.hpp"

// The test cartridge: an 8 MiB game image in the game's own formats, which the game boots and
// plays. Its data are the cartridge's own (no user's ROM is needed), placed where the built game
// code reads them: the code sections' initialised data, the main data block, the mode blocks, the
// sound files, each written through the game's record layouts. A change to what it writes comes
// with the change to the checkpoints of the cartridge run (tests/cartridge/).
namespace test::cartridge {

CartridgeImage build_cartridge();

}  // namespace test::cartridge
