#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "support/cartridge/cartridge_image.hpp"

// The save-slot menu of the cartridge (game mode 300): its images (the four save-slot panels, the
// three buttons of the erase, options and copy roads, the title, the selection pointer, the
// copy marks), the tiled backdrops of the menu and of the options screen, the options screen's
// page, the texts of the pages, the slot pictures the panels load from the ROM and the stick's
// moves between the panels. Its parts go into several blocks, so each block's writer calls the
// part it holds.
namespace test::cartridge {

class DataArea;

// The pictures the panels read from the ROM: a slot started once (progress 1) and an empty one,
// each 48 x 42 texels of 8 bits with its palette of 256 colours.
inline constexpr RomBlock kPlayedSlotPicture{"played slot picture", 0x3DF820, 2016, 0};
inline constexpr RomBlock kPlayedSlotPalette{"played slot palette", 0x3FA940, 512, 0};
inline constexpr RomBlock kEmptySlotPicture{"empty slot picture", 0x3FB080, 2016, 0};
inline constexpr RomBlock kEmptySlotPalette{"empty slot palette", 0x3FB860, 512, 0};

// The menu mode's data block: the element records of the menu's images with their texels, the
// group icons and the pages of text.
void write_menu_block(std::uint8_t* rdram);
// The main data block's part: the pooled element records (the selection pointer and its shadow,
// the backdrop tiles) and their palettes, the digit images, the options page's records.
void write_menu_main_data(std::uint8_t* rdram);
// The code sections' part: the stick's moves between the panels and the backdrops' palettes.
void write_menu_tables(std::uint8_t* rdram);
// The slot pictures in the ROM.
void write_slot_pictures(CartridgeImage& cartridge);

// The 16 bytes the game keeps in front of the slots of its save image (code sections' data).
inline constexpr std::string_view kSaveSignatureText = "ZENTORIK SAVE 01";

// A save slot as the game start copies it; the defaults are a fresh slot's.
struct SlotContents {
    std::uint8_t progress = 0;  // 0: never started; else the progress index + 1
    std::uint16_t health = 25, lives = 2, items = 0;
    std::uint64_t flags = 0;
    std::uint32_t saved_word = 594000;
    std::uint8_t options = 0;
};
// The save file of the console's save image: the signature and the four slots in their blocks,
// in the console's byte order, the rest of file_size bytes zero.
std::vector<std::uint8_t> save_file(const std::array<SlotContents, 4>& slots, std::size_t file_size);
// The slot n of a save file (nothing beyond its 80 bytes is read).
SlotContents slot_of(const std::vector<std::uint8_t>& save_file, std::uint32_t n);

// The save the menu run and the program's play start from: files 1 and 2 played (the first with a
// few progress flags, its second group done), files 3 and 4 never started, in a save image of the
// runtime's size for every save kind. make_cartridge writes it beside the cartridge.
inline constexpr std::size_t kSaveFileBytes = 0x20000;
inline const SlotContents kPlayedFile = {.progress = 1, .health = 20, .lives = 4, .items = 7,
                                         .flags = (1ull << 36) | (1ull << 33) | 0x15ull, .saved_word = 123456, .options = 0};
inline const SlotContents kSecondPlayedFile = {.progress = 1, .health = 25, .lives = 3, .items = 1, .flags = 0x3ull,
                                               .saved_word = 594000, .options = 0x04};
inline const std::array<SlotContents, 4> kStartingSlots = {kPlayedFile, kSecondPlayedFile, SlotContents{}, SlotContents{}};
inline std::vector<std::uint8_t> starting_save_file() { return save_file(kStartingSlots, kSaveFileBytes); }

}  // namespace test::cartridge
