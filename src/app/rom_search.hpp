#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Finding the user's ROM image next to the program. Main thread, at start-up.
namespace zentorik::app {

inline constexpr std::uintmax_t kSupportedRomSize = 0x800000;
// The digest of a build configured without one (the default): it accepts no image.
inline constexpr std::uint64_t kNoRomDigest = 0;

// How a build for another digest is made: the commands a message names.
enum class BuildCommands {
    run_script,           // the program built and run by tools/run.sh
    windows_cross_build,  // zento64.exe, cross-built on Debian with the windows preset
};
#if defined(_WIN32)
inline constexpr BuildCommands kThisProgramsBuild = BuildCommands::windows_cross_build;
#else
inline constexpr BuildCommands kThisProgramsBuild = BuildCommands::run_script;
#endif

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
// digest equals digest (never with kNoRomDigest). A file of any other size is never read.
RomCandidate examine_rom_file(const std::filesystem::path& path, std::uint64_t digest);
bool check_rom_file(const std::filesystem::path& path, std::uint64_t digest);

// The first ".z64"/".Z64" entry of the folder, in ascending path order, that check_rom_file
// accepts; empty when none does. Not recursive. When rejected is given, it receives every entry
// of that name examined and refused, in that order (folders, dangling links and files that cannot
// be opened included).
std::filesystem::path find_supported_rom(const std::filesystem::path& folder, std::uint64_t digest,
                                         std::vector<RomCandidate>* rejected = nullptr);

// One line for a refused candidate: its file name and the reason ("not a file", "cannot be
// opened: <reason>", the sizes or digests; with kNoRomDigest, that the build has no digest and the
// file's own).
std::string describe_rejected_rom(const RomCandidate& candidate, std::uint64_t digest);

// What is said when no ROM is accepted, on the terminal and in the box: a line for each refused
// candidate, "No supported ROM found.", what to do and the folder searched. A build with
// kNoRomDigest says that it was made without a ROM digest and how to build one for the user's ROM
// (commands: the run script's ZENTO_ROM_DIGEST, or the Windows cross-build's), with the command
// for each refused image's own digest.
std::string no_rom_message(const std::filesystem::path& folder, std::uint64_t digest,
                           const std::vector<RomCandidate>& rejected, BuildCommands commands = kThisProgramsBuild);

// The configuration folder for a ROM: its folder, without separators left at the end.
std::filesystem::path config_folder_for_rom(const std::filesystem::path& rom);

}  // namespace zentorik::app
