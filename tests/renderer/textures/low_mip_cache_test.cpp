/*
 * Builds low-mip cache files in memory, one appended record at a time, and checks what
 * Opal::readLowMipCache makes of them. The tests go through readAll, which checks the reader's
 * verdict and hands back the parsed records. They cover level offsets and row widths, repeated
 * paths, and damaged records that must empty the whole result.
 */
#include <gtest/gtest.h>

#include "opal/textures/low_mip_cache.hpp"
#include "pack_fixtures.hpp"

namespace {

using namespace pack_fixtures;

// A wrong verdict is reported with the reader's reason but does not stop the caller, so tests
// check the record count before indexing.
std::vector<Opal::LowMipRecord> readAll(const Bytes& file, bool expectOk = true) {
    std::vector<Opal::LowMipRecord> records;
    std::string reason;
    EXPECT_EQ(Opal::readLowMipCache(file, records, reason), expectOk) << reason;
    return records;
}

// Offsets round up from the start of the file, not of the record. The second header takes 28 + 3 *
// 8 + 14 = 66 bytes and ends at 642, so its levels start at 1024; rounding within the record would
// give 576 + 512 = 1088.
TEST(LowMipCacheTest, LevelsStartAtTheNext512ByteOffsetWhereverTheRecordIs) {
    Bytes file;
    appendLowMip(file, rgbaLowMip("first.dds", 4, 4, 1));
    appendLowMip(file, rgbaLowMip("tex\\second.dds", 64, 32, 3));
    auto records = readAll(file);
    ASSERT_EQ(records.size(), 2u);
    const Opal::LowMipRecord& second = records[1];
    EXPECT_EQ(second.path, "tex/second.dds");
    EXPECT_EQ(second.format, rhi::PixelFormat::R8G8B8A8_UNORM);
    ASSERT_EQ(second.levels.size(), 3u);
    // first record: 28 + 8 + 9 bytes of header, level data at 512 (64 bytes); second header at 576.
    EXPECT_EQ(second.levels[0].offset, 1024u);
    EXPECT_EQ(second.levels[0].size, 64u * 32 * 4);
    EXPECT_EQ(second.levels[1].offset, 1024u + 8192);
    EXPECT_EQ(second.levels[1].width, 32u);
    EXPECT_EQ(second.levels[1].height, 16u);
    EXPECT_EQ(second.levels[1].rowWidth, 32u);
    EXPECT_EQ(second.levels[2].offset, 1024u + 8192 + 2048);
    // Only level bytes count, without header or padding.
    EXPECT_EQ(second.memorySize, 8192u + 2048 + 512);
    EXPECT_EQ(file[second.levels[1].offset], patternBytes(1, 2)[0]);
}

TEST(LowMipCacheTest, BlockCompressedRowsCountBlocks) {
    Bytes file;
    // BC1 16 x 8: four blocks of 8 bytes per row, two rows of blocks.
    appendLowMip(file, {"bc1.dds", 16, 8, 71, {64, 16}, {32, 16}});
    auto records = readAll(file);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].format, rhi::PixelFormat::BC1_UNORM);
    // Row width is in texels: a pitch of 32 bytes is four 8-byte blocks, each 4 texels wide, so
    // 16.
    EXPECT_EQ(records[0].levels[0].rowWidth, 16u);
    EXPECT_EQ(records[0].levels[1].rowWidth, 8u);
}

TEST(LowMipCacheTest, ALaterRecordOfTheSamePathReplacesTheEarlier) {
    Bytes file;
    appendLowMip(file, rgbaLowMip("same.dds", 4, 4, 1));
    appendLowMip(file, rgbaLowMip("other.dds", 2, 2, 1));
    appendLowMip(file, rgbaLowMip("same.dds", 8, 8, 2));
    auto records = readAll(file);
    ASSERT_EQ(records.size(), 2u);
    // The replacement takes the earlier record's place in the order, ahead of other.dds.
    EXPECT_EQ(records[0].path, "same.dds");
    EXPECT_EQ(records[0].width, 8u);
}

// Any record that does not fit its file rejects the whole file.
TEST(LowMipCacheTest, InvalidRecordsRejectTheWholeFile) {
    auto good = [] { return rgbaLowMip("a.dds", 8, 8, 2); };
    struct Case {
        const char* name;
        // The good record's levels start at 1024 and 1536 and end at 1600, so the truncated level
        // case loses just its last byte.
        LowMipFixture record;
        std::size_t kept = SIZE_MAX;  // bytes of the second record left in the file
    } cases[] = {
        {"bad magic", [&] { auto r = good(); r.magic = 0x12345678; return r; }()},
        {"version 4", [&] { auto r = good(); r.version = 4; return r; }()},
        {"truncated level", good(), 1600 - 576 - 1},
        {"truncated header", good(), 20},
        {"truncated path", good(), 28 + 16 + 2},
        {"mip count beyond the arrays", [&] { auto r = good(); r.declaredMipCount = 0x40000000; return r; }()},
        {"more levels than the size allows", rgbaLowMip("a.dds", 2, 2, 3)},
        {"zero mips", rgbaLowMip("a.dds", 2, 2, 0)},
        {"unsupported format", [&] { auto r = good(); r.dxgiFormat = 29; return r; }()},
        {"huge size", [&] { auto r = good(); r.width = 1u << 20; return r; }()},
        {"pitch below a row", [&] { auto r = good(); r.rowPitches[0] = 8; return r; }()},
        {"size below its rows", [&] { auto r = good(); r.mipSizes[1] = 16; return r; }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file;
        appendLowMip(file, rgbaLowMip("first.dds", 4, 4, 1));
        // The kept counts are measured from this offset, where the second record starts.
        ASSERT_EQ(file.size(), 576u);
        appendLowMip(file, c.record);
        if (c.kept != SIZE_MAX) file.resize(576 + c.kept);
        // The valid first record must be dropped too.
        EXPECT_TRUE(readAll(file, false).empty());
    }
}

}  // namespace
