/*
 * Finds a ROM by content, not by name: find_supported_rom gathers a folder's candidates and
 * examine_rom_file puts each through type, size and digest tests, stopping at the first that
 * fails. The RomCandidate it returns carries the result and what was learnt on the way;
 * describe_rejected_rom turns that into one line and no_rom_message into the whole text for the
 * user. No state is kept between calls.
 */
#include "app/rom_search.hpp"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "recomp/game_registry.hpp"

namespace zentorik::app {
namespace {

constexpr const char* kNoRomText =
    "No supported ROM found.\n\nPlace the original Japanese ROM of Zentorik: Hemlovane (.z64) in the same folder as "
    "Zento64.\n\nThe filename can be anything. The file must match the supported original version.\n\n";
// Ends without punctuation because no_rom_message finishes the sentence, with a colon or with the
// clause about the Debian machine.
constexpr const char* kNoDigestText =
    "No supported ROM found.\n\nThis build of Zento64 was made without a ROM digest, so it accepts no ROM. Build it "
    "for yours, the original Japanese ROM of Zentorik: Hemlovane (a .z64 file of 8 MiB), in Zento64's source folder";

std::string digest_text(std::uint64_t digest) {
    // Sixteen hex digits and the terminator; leading zeros are kept, so 0xab gives
    // 00000000000000ab.
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, digest);
    return text;
}

// The command that takes the digest (given as text) of the build the program is made for.
std::string digest_command(BuildCommands commands, const std::string& digest) {
    return commands == BuildCommands::windows_cross_build ? "cmake --preset windows -DZENTO_ROM_DIGEST=" + digest + "\n"
                                                          : "ZENTO_ROM_DIGEST=" + digest + " bash tools/run.sh\n";
}
// Every command that builds the program for the digest: the Windows cross-build's with its
// libraries built first and its build after.
std::string build_commands(BuildCommands commands, const std::string& digest) {
    if (commands == BuildCommands::windows_cross_build) {
        return "bash tools/windows-libraries.sh build-windows/windows-libraries\n" + digest_command(commands, digest) +
               "cmake --build --preset windows\n";
    }
    return digest_command(commands, digest);
}

std::string file_name_text(const std::filesystem::path& path) {
    // u8string gives UTF-8 on every platform, but as char8_t, which std::string does not take
    // directly, so the bytes are copied unchanged.
    std::u8string name = path.filename().u8string();
    return std::string(name.begin(), name.end());
}

std::filesystem::path without_trailing_separator(std::filesystem::path path) {
    std::string text = path.string();
    // The length test leaves a lone root in place: "/roms//" becomes "/roms", "/" stays, and an
    // empty path stays empty.
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return std::filesystem::path(text);
}

}  // namespace

std::filesystem::path get_program_folder() {
    char* base = SDL_GetBasePath();
    if (base == nullptr) {
        return {};
    }
    // SDL returns UTF-8, and the char8_t cast makes the path read it as such instead of in the
    // native narrow encoding. The path holds its own copy, so base can be freed next.
    std::filesystem::path folder = std::filesystem::path(reinterpret_cast<const char8_t*>(base)).lexically_normal();
    SDL_free(base);
    return without_trailing_separator(folder);
}

std::filesystem::path find_supported_rom(const std::filesystem::path& folder, std::uint64_t digest,
                                         std::vector<RomCandidate>* rejected) {
    std::vector<std::filesystem::path> candidates;
    std::error_code ec;
    // With an error_code, a missing or unreadable folder does not throw: ec ends the loop, and the
    // entries gathered so far are still checked.
    std::filesystem::directory_iterator it(folder, std::filesystem::directory_options::skip_permission_denied, ec);
    for (std::filesystem::directory_iterator end; !ec && it != end; it.increment(ec)) {
        std::u8string extension = it->path().extension().u8string();
        // The extension has one letter, so these two spellings cover both cases. The type is not
        // looked at here: a folder named x.z64 is gathered too and refused later as not_a_file.
        if (extension == u8".z64" || extension == u8".Z64") {
            candidates.push_back(it->path());
        }
    }
    // Directory order is unspecified; sorting makes the choice repeatable when several files would
    // be accepted.
    std::sort(candidates.begin(), candidates.end());
    for (const auto& candidate : candidates) {
        RomCandidate checked = examine_rom_file(candidate, digest);
        // Candidates after the accepted one are not examined, so they do not appear in rejected.
        if (checked.result == RomCheck::accepted) {
            return candidate;
        }
        if (rejected != nullptr) {
            rejected->push_back(std::move(checked));
        }
    }
    return {};
}

RomCandidate examine_rom_file(const std::filesystem::path& path, std::uint64_t digest) {
    RomCandidate candidate;
    candidate.path = path;
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (status.type() == std::filesystem::file_type::not_found || ec) {
        // A link that leads nowhere, or an entry whose type cannot be read.
        candidate.result = RomCheck::cannot_open;
        // not_found can come with ec clear, whose message would read as success, so a reason is
        // supplied.
        candidate.error = (ec ? ec : std::make_error_code(std::errc::no_such_file_or_directory)).message();
        return candidate;
    }
    if (status.type() != std::filesystem::file_type::regular) {
        candidate.result = RomCheck::not_a_file;
        return candidate;
    }
    candidate.size = std::filesystem::file_size(path, ec);
    if (ec) {
        candidate.result = RomCheck::cannot_open;
        candidate.error = ec.message();
        return candidate;
    }
    if (candidate.size != kSupportedRomSize) {
        candidate.result = RomCheck::wrong_size;
        return candidate;
    }
    // ifstream gives no reason for a failed open, so errno is read after it; clearing it first
    // keeps out an older error, and EIO stands in if nothing was set.
    errno = 0;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        candidate.result = RomCheck::cannot_open;
        candidate.error = std::generic_category().message(errno != 0 ? errno : EIO);
        return candidate;
    }
    std::vector<std::uint8_t> bytes(kSupportedRomSize);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // result still has its initial value, unreadable, so just the reason is filled in.
    if (static_cast<std::uintmax_t>(file.gcount()) != kSupportedRomSize) {
        candidate.error = "the read ended early";
        return candidate;
    }
    // Hashed even when digest is kNoRomDigest, because no_rom_message needs the file's own digest
    // for the build command. The second test below stops a file that hashes to 0 from matching in
    // such a build.
    candidate.digest = recomp::rom_digest(bytes);
    candidate.result =
        candidate.digest == digest && digest != kNoRomDigest ? RomCheck::accepted : RomCheck::wrong_digest;
    return candidate;
}

bool check_rom_file(const std::filesystem::path& path, std::uint64_t digest) {
    return examine_rom_file(path, digest).result == RomCheck::accepted;
}

std::string describe_rejected_rom(const RomCandidate& candidate, std::uint64_t digest) {
    std::string line = "Skipped " + file_name_text(candidate.path) + ": ";
    char text[128];
    switch (candidate.result) {
        case RomCheck::accepted:
            return line + "accepted";
        case RomCheck::not_a_file:
            return line + "not a file";
        case RomCheck::cannot_open:
            return line + "cannot be opened: " + candidate.error;
        case RomCheck::wrong_size:
            std::snprintf(text, sizeof text, "wrong size (%ju bytes, the supported ROM has %ju)", candidate.size,
                          kSupportedRomSize);
            return line + text;
        case RomCheck::unreadable:
            return line + "unreadable (" + candidate.error + ")";
        case RomCheck::wrong_digest:
            if (digest == kNoRomDigest) {
                return line + "this build was made without a ROM digest (XXH3 " + digest_text(candidate.digest) + ")";
            }
            std::snprintf(text, sizeof text, "digest does not match (XXH3 %016" PRIx64 ", the supported ROM has %016" PRIx64 ")",
                          candidate.digest, digest);
            return line + text;
    }
    return line;
}

std::string no_rom_message(const std::filesystem::path& folder, std::uint64_t digest,
                           const std::vector<RomCandidate>& rejected, BuildCommands commands) {
    std::string message;
    for (const RomCandidate& candidate : rejected) {
        message += describe_rejected_rom(candidate, digest) + "\n";
    }
    if (digest != kNoRomDigest) {
        message += kNoRomText;
    } else {
        message += kNoDigestText;
        message += commands == BuildCommands::windows_cross_build ? ", on the Debian machine that builds it:\n\n"
                                                                  : ":\n\n";
        message += "xxhsum -H3 <your-rom>.z64\n" + build_commands(commands, "<those 16 hex digits>");
        for (const RomCandidate& candidate : rejected) {
            // The other refusals came before hashing and still hold digest 0. The command shown
            // takes the place of the one with the placeholder, which on the Windows route is the
            // second of three.
            if (candidate.result == RomCheck::wrong_digest) {
                message += "\nFor " + file_name_text(candidate.path) + ":\n" +
                           digest_command(commands, digest_text(candidate.digest));
            }
        }
        message += "\n";
    }
    std::u8string folder_text = folder.u8string();
    return message + "Game folder:\n" + std::string(folder_text.begin(), folder_text.end());
}

std::filesystem::path config_folder_for_rom(const std::filesystem::path& rom) {
    // A bare file name such as game.z64 has no parent, so the result is an empty path.
    return without_trailing_separator(rom.parent_path());
}

}  // namespace zentorik::app
