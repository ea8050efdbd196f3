#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "support/cartridge/cartridge_image.hpp"
#include "support/cartridge/rom_map.hpp"

// The cartridge's writers, one per part of the image; build_cartridge calls them in this order.
// Each writes the game's records through the views of recompiled/<folder>/records.tsv (and the
// SDK's own views) at the addresses recompiled/symbols.tsv gives, so that every layout is the one
// the game code reads.
namespace test::cartridge {

// The code sections' initialised data: the SDK's tables, the video mode, the game's constants,
// the object kinds, the font, the sound tables.
void write_boot_segment(CartridgeImage& cartridge);
// The main data block: object types, the frame's static lists, the fade overlay, stage tables.
void write_main_data(CartridgeImage& cartridge);
// The stretches the mode inits load: game data, the logo scene's images, the scene blocks.
void write_mode_data(CartridgeImage& cartridge);
// The bank files with their samples and the sequence file.
void write_sound(CartridgeImage& cartridge);
// The header last: its checksum covers the first MiB of code and data.
void write_rom_header(CartridgeImage& cartridge);

// The console's boot checksum of the code and data behind the header.
std::array<std::uint32_t, 2> boot_checksum(const std::vector<std::uint8_t>& rom);

// The sound-effect table of the code sections' data (in sound.cpp, beside the bank it indexes).
void write_sound_effect_table(std::uint8_t* rdram);
// The audio microcode's data (its dispatch table, constant vectors and resample coefficients).
void write_audio_microcode_data(std::uint8_t* rdram);

// Small helpers over a console image.
void store_text(std::uint8_t* rdram, std::uint32_t address, std::string_view text);  // with its end byte 0
void store_halves(std::uint8_t* rdram, std::uint32_t address, std::initializer_list<std::int32_t> values);
// Degrees to radians as the game keeps the factor: a pair of doubles, pi then 180.
void store_radians_pair(std::uint8_t* rdram, std::uint32_t address);

}  // namespace test::cartridge
