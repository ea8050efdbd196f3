#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Finding the user's ROM image next to the program. Main thread, at start-up.
namespace zentorik::app {

inline constexpr std::uintmax_t kSupportedRomSize = 0x800000;

// SDL's base path, lexically normalised, without a trailing separator; empty when SDL gives none.
std::filesystem::path get_program_folder();

// Why a ROM candidate was or was not accepted.
enum class RomCheck { accepted, not_a_file, cannot_open, wrong_size, unreadable, wrong_digest };

struct RomCandidate {
    std::filesystem::path path;
    RomCheck result = RomCheck::unreadable;
    std::uintmax_t size = 0;   // wrong_size
    std::uint64_t digest = 0;  // wrong_digest: the file's XXH3-64 digest
    std::string error;         // cannot_open, unreadable: the system's reason
};

// Checks one entry: accepted when it is a file (or a link to one) of exactly 8 MiB whose XXH3-64
// digest equals digest. A file of any other size is never read.
RomCandidate examine_rom_file(const std::filesystem::path& path, std::uint64_t digest);
bool check_rom_file(const std::filesystem::path& path, std::uint64_t digest);

// The first ".z64"/".Z64" entry of the folder, in ascending path order, that check_rom_file
// accepts; empty when none does. Not recursive. When rejected is given, it receives every entry
// of that name examined and refused, in that order (folders, dangling links and files that cannot
// be opened included).
std::filesystem::path find_supported_rom(const std::filesystem::path& folder, std::uint64_t digest,
                                         std::vector<RomCandidate>* rejected = nullptr);

// One line for a refused candidate: its file name and the reason ("not a file", "cannot be
// opened: <reason>", the sizes or digests).
std::string describe_rejected_rom(const RomCandidate& candidate, std::uint64_t digest);

// The configuration folder for a ROM: its folder, without separators left at the end.
std::filesystem::path config_folder_for_rom(const std::filesystem::path& rom);

}  // namespace zentorik::app
