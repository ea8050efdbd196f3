#pragma once

#include <cstdint>
#include <filesystem>

// Finding the user's ROM image next to the program. Main thread, at start-up.
namespace zentorik::app {

inline constexpr std::uintmax_t kSupportedRomSize = 0x800000;

// SDL's base path, lexically normalised, without a trailing separator; empty when SDL gives none.
std::filesystem::path get_program_folder();

// The first ".z64"/".Z64" regular file of the folder, in ascending path order, that
// check_rom_file accepts; empty when none does. Not recursive; unreadable entries are skipped.
std::filesystem::path find_supported_rom(const std::filesystem::path& folder, std::uint64_t digest);

// True when the file is exactly 8 MiB and its XXH3-64 digest equals digest. A file of any other
// size is never read.
bool check_rom_file(const std::filesystem::path& path, std::uint64_t digest);

// The configuration folder for a ROM: its folder, without separators left at the end.
std::filesystem::path config_folder_for_rom(const std::filesystem::path& rom);

}  // namespace zentorik::app
