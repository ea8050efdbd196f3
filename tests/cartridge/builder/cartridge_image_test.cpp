// The cartridge's image as a whole: its header, its blocks and the function list it names.
#include <gtest/gtest.h>

#include "recomp/rdram.hpp"
#include "recompiled/core_records.hpp"
#include "support/cartridge/cartridge.hpp"
#include "support/cartridge/rom_map.hpp"
#include "support/cartridge/writers.hpp"
#include "support/staging.hpp"

namespace {

using namespace test::cartridge;

// The function-local static builds the image on the first call, and later calls return that same
// object, so the tests using it must only read it.
const CartridgeImage& cartridge() {
    static const CartridgeImage image = build_cartridge();
    return image;
}

TEST(CartridgeImage, IsEightMebibytesWithAHeaderTheConsoleBoots) {
    const std::vector<std::uint8_t>& rom = cartridge().bytes();
    // Fatal on mismatch, because the header reads below index the bytes without a bounds check.
    ASSERT_EQ(rom.size(), kRomSize);
    EXPECT_EQ(test::read_be32(rom.data() + game::RomHeader::kPiTiming), game::RomHeader::kPiTimingWord);
    EXPECT_EQ(test::read_be32(rom.data() + game::RomHeader::kEntryPoint), boot_segment().destination);
    // Recomputed from the finished bytes; its two words are stored big-endian, the second four
    // bytes after the first.
    const auto checksum = boot_checksum(rom);
    EXPECT_EQ(test::read_be32(rom.data() + game::RomHeader::kChecksum), checksum[0]);
    EXPECT_EQ(test::read_be32(rom.data() + game::RomHeader::kChecksum + 4), checksum[1]);
    EXPECT_EQ(std::string(rom.begin() + game::RomHeader::kName, rom.begin() + game::RomHeader::kName + 8), "ZENTORIK");
}

TEST(CartridgeImage, TheBootSegmentIsTheCodeSectionsRange) {
    const RomBlock boot = boot_segment();
    EXPECT_EQ(boot.rom, 0x1000u);
    EXPECT_EQ(boot.destination, 0x80000400u);
    EXPECT_EQ(boot.rom_end(), rom::kMainData.rom);  // the main data follows the code and its data
}

TEST(CartridgeImage, BlocksMayNotOverlapNorLeaveTheRom) {
    CartridgeImage image;
    // The declared size sets the range, not the four bytes supplied: this block holds 0x100 to
    // 0x1FF.
    image.place_bytes({"first", 0x100, 0x100, 0}, std::vector<std::uint8_t>(4, 1));
    // Starts 16 bytes before the first block's end; with no contents, only the range can be
    // refused.
    EXPECT_THROW(image.place_bytes({"second", 0x1F0, 0x20, 0}, {}), std::logic_error);
    EXPECT_THROW(image.place_bytes({"past the end", kRomSize - 4, 8, 0}, {}), std::out_of_range);
    EXPECT_THROW(image.place_bytes({"too small", 0x400, 2, 0}, std::vector<std::uint8_t>(4)), std::length_error);
    // 0x180 + 0x80 = 0x200 ends exactly at the block's end, so it fits; one byte more yields null.
    EXPECT_NE(image.block_holding(0x180, 0x80), nullptr);
    EXPECT_EQ(image.block_holding(0x180, 0x81), nullptr);
}

}  // namespace
