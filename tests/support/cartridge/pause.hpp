#pragma once

#include <cstdint>
#include <span>

#include "support/cartridge/cartridge_image.hpp"

// The pause screen of play as the cartridge holds it: over the grey backdrop (the menu's tiles of
// kind 0), the choice page (its title, the four choices the cursor blinks and the marks that
// blink with the first) and the pause image, the portrait element, which shows the picture of the
// selection (the character type): one portrait of its own for each of the six, loaded from the
// ROM. The portraits below 110 share one palette (in the ROM beside the played slot picture,
// portrait 10); the portraits of the pause take their colours at indexes of their own there.
// Its parts go into several blocks, so each block's writer calls the part it holds.
namespace test::cartridge {

class DataArea;

// The portrait each selection shows, and the ROM range of the six.
inline constexpr std::uint8_t kFirstPausePortrait = 11;
inline constexpr std::uint32_t kPauseSelections = 6;
inline constexpr std::uint32_t kPortraitBytes = 2016;  // 48 x 42 texels of 8 bits
inline constexpr RomBlock kPausePortraits{"pause portraits", 0x3DF820 + kPortraitBytes, kPauseSelections * kPortraitBytes, 0};

// Code sections: the picture of each selection.
void write_pause_tables(std::uint8_t* rdram);
// Main data: the portrait element and the choice page's records with their texels.
void write_pause_main_data(std::uint8_t* rdram, DataArea& area);
// The portraits in the ROM.
void write_pause_portraits(CartridgeImage& cartridge);
// The pause portraits' colours in the palette they share with the played slot picture: indexes
// the picture does not use.
void add_portrait_colours(std::span<std::uint16_t> palette);

}  // namespace test::cartridge
