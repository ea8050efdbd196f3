// The cartridge header: the PI timing word, the game's entry point, the boot checksum of the first
// MiB of code and data, and the image's name and codes.
#include <bit>
#include <string_view>

#include "recomp/rdram.hpp"
#include "recompiled/core_records.hpp"
#include "support/cartridge/writers.hpp"

namespace test::cartridge {

namespace {
namespace rom_header {

constexpr std::uint32_t kClockRate = 0x0000000F;
constexpr std::uint32_t kEntryPoint = 0x80000400;
constexpr std::uint32_t kLibraryRelease = 0x0000144B;
constexpr std::string_view kName = "ZENTORIK CARTRIDGE";
constexpr std::uint8_t kMedia = 'N', kRegion = 'J';
constexpr std::string_view kCartridgeId = "ZT";
constexpr std::uint32_t kChecksumSeed = 0xF8CA4DDC;
// Where the header is staged to be written through its record view (it is never loaded).
constexpr std::uint32_t kStaging = recomp::kKseg0Base;

// Assembles the word byte by byte, most significant first, so the result doesn't depend on the
// host's byte order. The indexing is unchecked: at + 3 must lie inside rom.
std::uint32_t be32(const std::vector<std::uint8_t>& rom, std::uint32_t at) {
    return (std::uint32_t{rom[at]} << 24) | (std::uint32_t{rom[at + 1]} << 16) | (std::uint32_t{rom[at + 2]} << 8) |
           rom[at + 3];
}

}  // namespace rom_header
}  // namespace

// Folds the range word by word into six running values, all wrapping modulo 2^32. The image must
// already reach kChecksumStart + kChecksumBytes, and the order of the updates matters, as later
// ones read t6 and t5 after they have changed.
std::array<std::uint32_t, 2> boot_checksum(const std::vector<std::uint8_t>& rom) {
    using namespace rom_header;
    std::uint32_t t1 = kChecksumSeed, t2 = kChecksumSeed, t3 = kChecksumSeed, t4 = kChecksumSeed, t5 = kChecksumSeed,
                  t6 = kChecksumSeed;
    const std::uint32_t start = game::RomHeader::kChecksumStart;
    for (std::uint32_t at = start; at < start + game::RomHeader::kChecksumBytes; at += 4) {
        const std::uint32_t d = be32(rom, at);
        // A sum smaller than t6 means the addition wrapped, so t4 counts the carries: 0xF8CA4DDC +
        // 0x10000000 gives 0x08CA4DDC and adds one. This has to be tested before t6 is updated.
        if (t6 + d < t6) t4++;
        t6 += d;
        t3 ^= d;
        // The word's own low five bits give the rotation: 0x00000104 turns left by 4 into
        // 0x00001040.
        const std::uint32_t r = std::rotl(d, static_cast<int>(d & 0x1F));
        t5 += r;
        t2 ^= t2 > d ? r : t6 ^ d;
        t1 += t5 ^ d;
    }
    return {t6 ^ t4 ^ t3, t5 ^ t2 ^ t1};
}

// Call this once the checksummed range is final: the sums are taken from the image's bytes as they
// stand, and later changes there would leave the stored words stale.
void write_rom_header(CartridgeImage& cartridge) {
    using namespace rom_header;
    const std::array<std::uint32_t, 2> checksum = boot_checksum(cartridge.bytes());
    ConsoleImage staging;
    const game::RomHeader header(staging.rdram(), kStaging);
    header.set_pi_timing(game::RomHeader::kPiTimingWord);
    header.set_clock_rate(kClockRate);
    header.set_entry_point(kEntryPoint);
    header.set_library_release(kLibraryRelease);
    header.set_checksum(0, checksum[0]);
    header.set_checksum(1, checksum[1]);
    for (std::uint32_t i = 0; i < game::RomHeader::kNameCount; i++) {
        // The name has 18 characters, so spaces fill the field from index 18 on.
        header.set_name(i, i < kName.size() ? static_cast<std::uint8_t>(kName[i]) : std::uint8_t{' '});
    }
    header.set_media(kMedia);
    header.set_cartridge_id(0, static_cast<std::uint8_t>(kCartridgeId[0]));
    header.set_cartridge_id(1, static_cast<std::uint8_t>(kCartridgeId[1]));
    header.set_region(kRegion);
    header.set_version(0);
    cartridge.place_bytes(rom::kHeader, staging.read(kStaging, game::RomHeader::kSize));
}

}  // namespace test::cartridge
