#pragma once

#include <cstdint>
#include <string>

#include "recomp/mods/error_codes.hpp"
#include "recomp/mods/mod_manager.hpp"
#include "recomp/sections.hpp"

// The per-mod steps of a load that turn a code mod's files into running code. Called only by
// ModManager::load_enabled_mods on the Game Start Thread under recomp::mods_mutex, before any
// game thread runs.
namespace recomp::mods {

// Reads the mod's symbol file and code image, places its sections in RDRAM from load_address on
// (each section's bss zeroed, 16-byte aligned, 1 KiB apart), relocates its data words and gives
// its hooks slots. used_bytes: the RDRAM the mod took. Every section and data-word relocation (an
// aligned word of its own section's bytes) is checked before anything is written: a refused mod
// leaves RDRAM as it was.
CodeLoadErrorCode load_mod_code(ModManager& manager, std::uint8_t* rdram, const SectionsByRomMap& game_sections,
                                ModRecord& mod, std::uint32_t load_address, bool rom_available,
                                std::uint32_t& used_bytes);

// Makes the mod's code handle (its native library for an offline mod, else live recompilation),
// loads the native libraries its manifest lists and enters its functions in the function lookup.
CodeLoadErrorCode create_mod_code_handle(ModManager& manager, std::uint8_t* rdram, ModRecord& mod,
                                         std::uint32_t first_event_index, std::string& detail);

// 1 is the one supported mod interface version; -1 (none given) and others are refused.
CodeLoadErrorCode check_api_version(std::int32_t api_version, std::string& detail);

}  // namespace recomp::mods
