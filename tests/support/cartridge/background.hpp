#pragma once

#include <cstdint>

#include "support/cartridge/cartridge_image.hpp"

// The screen backgrounds the scenes show behind their figures: two background sets, each a sky of
// twelve 88 x 60 colour-indexed panels (four around the horizon, three from top to bottom)
// sharing one palette. Set 0 is an evening sky, dark blue at the top to a warm glow at the
// horizon; set 2 (mode 120's) a morning sky, deep blue to a pale haze. The set loader copies the
// set's ROM range to the scene segment, so the panel table's addresses point there.
namespace test::cartridge {

// The set records name the skies' ROM ranges: they lie in a stretch of the ROM that no game code
// reads by a fixed address (the set pieces' data blocks hold 0x354270 to 0x3C0550).
inline constexpr RomBlock kBackgroundSky{"background sky", 0x3FC000, 12 * 88 * 60 + 512, 0};
inline constexpr RomBlock kBackgroundMorningSky{"background morning sky", 0x40B980, 12 * 88 * 60 + 512, 0};

// The background-set table and the background's state list (code sections' data).
void write_background_tables(std::uint8_t* rdram);
// The skies' panels and palettes in the ROM.
void write_background_rom(CartridgeImage& cartridge);

}  // namespace test::cartridge
