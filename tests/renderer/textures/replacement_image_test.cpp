/*
 * Checks how DDS and PNG bytes become an image laid out for upload: rows padded to a pitch of 256
 * bytes and levels placed at aligned offsets in one staging buffer. The first tests compare layout
 * numbers and a few copied bytes with values worked out from the fixtures. Others cover the choice
 * of pixel format from a DDS header, and the last feeds in broken or unsupported files and reads
 * the message printed for each.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "opal/textures/replacement_image.hpp"
#include "pack_fixtures.hpp"

namespace {

using namespace pack_fixtures;
using rhi::PixelFormat;

// The name passed in is fixed, which lets the caller check the start of the message. PNG data goes
// through under the same dds name, so the format has to be judged from the bytes.
std::optional<Opal::ReplacementImage> decodeQuietly(const Bytes& bytes, std::string* messages = nullptr) {
    testing::internal::CaptureStderr();
    auto image = Opal::decodeReplacementImage(bytes, "pack/tex.dds");
    std::string captured = testing::internal::GetCapturedStderr();
    if (messages != nullptr) *messages = captured;
    return image;
}

// Takes a copy, so the caller's file stays whole. Meant for cutting: a larger size would append
// zeros.
Bytes prefix(Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

TEST(ReplacementImageTest, BlockCompressedLevelsLieAtPitchedRowsAndAlignedOffsets) {
    DdsFixture fixture{30, 30, 5, "DXT1"};
    fixture.bitsPerBlock = 64;
    fixture.blockSize = 4;
    Bytes file = makeDds(fixture);
    auto image = Opal::decodeReplacementImage(file, "bc1.dds");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->format, PixelFormat::BC1_UNORM);
    // Both sides are rounded up to whole 4 x 4 blocks, 30 to 32. Smaller levels derive from the
    // rounded size, which is why level 4 below is 32 >> 4 = 2 wide and not 1.
    EXPECT_EQ(image->width, 32u);
    EXPECT_EQ(image->height, 32u);
    ASSERT_EQ(image->mipLevels, 5u);
    const Opal::ReplacementImageMip& top = image->mips[0];
    EXPECT_EQ(top.rowBytes, 64u);
    EXPECT_EQ(top.rowPitch, 256u);
    EXPECT_EQ(top.rows, 8u);
    // The pitch expressed in texels: 256 bytes hold 32 blocks of 8 bytes, each 4 texels wide, so
    // 128.
    EXPECT_EQ(top.rowWidth, 4u * 256 / 8);
    EXPECT_EQ(image->mips[1].offset, 2048u);  // 8 rows of 256 bytes, already a multiple of 512
    EXPECT_EQ(image->mips[2].offset, 3072u);  // level 1: 4 rows of 256 bytes
    EXPECT_EQ(image->mips[4].width, 2u);
    // The last level is a single row of 256 bytes, and the total ends there without padding to the
    // next multiple of 512.
    EXPECT_EQ(image->memorySize, image->mips[4].offset + 256u);
    // Row 1 of level 1 holds the file's bytes of that row: level 0 is 8 x 8 blocks of 8 bytes.
    const std::uint8_t* pixels = file.data() + 128;
    // In the file the rows are packed: level 0 takes 512 bytes and a row of level 1 takes 4 blocks
    // of 8 bytes, so its row 1 starts at 544. In staging the same row lies one pitch after the
    // level's offset.
    EXPECT_EQ(std::memcmp(image->staging.data() + 2048 + 256, pixels + 512 + 32, 32), 0);
    EXPECT_EQ(image->staging[2048 + 32], 0);  // the pitch padding stays zero
}

TEST(ReplacementImageTest, HeaderFormatsAndMipCounts) {
    // A mip count of 0 in the header is read as one level.
    DdsFixture dxt5{8, 8, 0, "DXT5"};
    dxt5.bitsPerBlock = 128;
    dxt5.blockSize = 4;
    auto image = Opal::decodeReplacementImage(makeDds(dxt5), "dxt5.dds");
    ASSERT_TRUE(image);
    // Render formats are numbered differently from DXGI formats: 61 is BC3_UNORM here, while
    // DXGI's 61 maps to 50 in the table below.
    EXPECT_EQ(static_cast<std::uint32_t>(image->format), 61u);  // BC3_UNORM
    EXPECT_EQ(image->mipLevels, 1u);

    auto extended = Opal::decodeReplacementImage(makeDds({16, 8, 3}), "rgba.dds");
    ASSERT_TRUE(extended);
    EXPECT_EQ(extended->format, PixelFormat::R8G8B8A8_UNORM);
    EXPECT_EQ(extended->mips[2].width, 4u);
    EXPECT_EQ(extended->mips[2].height, 2u);
    EXPECT_EQ(extended->mips[2].rowWidth, 64u);

    struct Mapping {
        std::uint32_t dxgi, format;
    } mappings[] = {{2, 2}, {27, 19}, {28, 20}, {29, 0}, {31, 22}, {41, 34}, {61, 50}, {71, 55}, {85, 0},
                    {87, 24}, {88, 0}, {98, 73}, {100, 0}};
    for (const Mapping& m : mappings) {
        EXPECT_EQ(static_cast<std::uint32_t>(Opal::ddsFormatToRenderFormat(m.dxgi)), m.format) << m.dxgi;
    }
}

TEST(ReplacementImageTest, LegacyBitMasksChooseTheirFormat) {
    struct Case {
        std::uint32_t flag, bits, red, green, blue, alpha, dxgi;
    } cases[] = {
        {0x40, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, 28}, {0x40, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 87},
        {0x40, 24, 0xFF0000, 0xFF00, 0xFF, 0x1234, 88},     {0x20000, 8, 0xFF, 0, 0, 0xFF00, 49},
        {0x2, 8, 0, 0, 0, 0xFF, 65},                        {0x80000, 16, 0xFF, 0xFF00, 0, 0, 51},
        {0x40, 32, 0xF, 0, 0, 0, 0},
    };
    // Starts from a header with a four-character code and overwrites its pixel format fields in
    // place. The offsets count from the start of the file, magic included. Only the header is
    // parsed, so the pixel data need not fit the new format.
    for (const Case& c : cases) {
        Bytes file = makeDds({4, 4, 1, "XXXX"});
        auto put = [&](std::size_t offset, std::uint32_t value) { std::memcpy(file.data() + offset, &value, 4); };
        put(80, c.flag);
        put(88, c.bits);
        put(92, c.red);
        put(96, c.green);
        put(100, c.blue);
        put(104, c.alpha);
        Opal::DDSDescriptor descriptor;
        ASSERT_TRUE(Opal::parseDDSHeader(file, descriptor));
        EXPECT_EQ(descriptor.dxgiFormat, c.dxgi) << c.flag << " " << c.bits;
    }
}

TEST(ReplacementImageTest, PngRowsArePitchedTo256Bytes) {
    auto image = Opal::decodeReplacementImage(makePng(100, 50), "a.png");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->format, PixelFormat::R8G8B8A8_UNORM);
    // A row of 100 texels takes 400 bytes, rounded up to 512, which is 128 texels. Fifty such rows
    // make the 25600 bytes below.
    EXPECT_EQ(image->mips[0].rowPitch, 512u);
    EXPECT_EQ(image->mips[0].rows, 50u);
    EXPECT_EQ(image->mips[0].rowWidth, 128u);
    EXPECT_EQ(image->memorySize, 25600u);
    const std::uint8_t* texel = image->staging.data() + 7 * 512 + 3 * 4;  // (3, 7)
    EXPECT_EQ(std::vector<std::uint8_t>(texel, texel + 4), (std::vector<std::uint8_t>{3, 7, 10, 255}));

    auto wide = Opal::decodeReplacementImage(makePng(3, 2, 16), "wide.png");
    ASSERT_TRUE(wide);
    const std::uint8_t* second = wide->staging.data() + 256 + 4;  // (1, 1)
    EXPECT_EQ(std::vector<std::uint8_t>(second, second + 4), (std::vector<std::uint8_t>{1, 1, 2, 255}));
}

// Hostile and unsupported files give no image and one message naming the file.
TEST(ReplacementImageTest, HostileFilesAreRejectedCleanly) {
    // Sets the block size to match DXT1, so that makeDds writes the right amount of data and each
    // case fails only for the reason it names.
    auto bc1 = [](std::uint32_t w, std::uint32_t h, std::uint32_t mips) {
        DdsFixture f{w, h, mips, "DXT1"};
        f.bitsPerBlock = 64;
        f.blockSize = 4;
        return f;
    };
    // Works on its own copy of the fixture, so each case states just its difference.
    auto with = [](DdsFixture f, auto change) {
        change(f);
        return makeDds(f);
    };
    Bytes hugePng = makePng(2, 2);
    // PNG stores the width big-endian in bytes 16 to 19, so these become 0, 1, 0, 2.
    hugePng[16] = 0;
    hugePng[17] = 1;  // width 65538, the header CRC no longer matters to the size check
    struct Case {
        const char* name;
        Bytes file;
        const char* reason;
    } cases[] = {
        {"header cut", prefix(makeDds({}), 100), "truncated"},
        {"extended header cut", prefix(makeDds({}), 140), "truncated"},
        {"data one byte short", with(bc1(30, 30, 5), [](DdsFixture& f) { f.missingBytes = 1; }), "shorter"},
        {"huge", with(bc1(4, 4, 1), [](DdsFixture& f) { f.width = 1u << 20; f.missingBytes = SIZE_MAX; }), "larger"},
        {"too many mips", makeDds({4, 4, 4}), "mip levels"},
        {"volume by flag", with({}, [](DdsFixture& f) { f.fourCC = "DXT1"; f.headerFlags = 0x800000; }), "volume"},
        {"volume by dimension", with({}, [](DdsFixture& f) { f.resourceDimension = 4; }), "volume"},
        {"cube", with(bc1(4, 4, 1), [](DdsFixture& f) { f.caps2 = 0xFE00; }), "cube"},
        {"cube missing a face", with(bc1(4, 4, 1), [](DdsFixture& f) { f.caps2 = 0x7E00; }), "face"},
        {"extended cube", with({}, [](DdsFixture& f) { f.miscFlags = 4; }), "cube"},
        {"srgb format", with({}, [](DdsFixture& f) { f.dxgiFormat = 29; }), "not supported"},
        {"png cut", prefix(makePng(8, 8), 60), ""},
        {"huge png", hugePng, "larger"},
        {"gif", bytesOf("GIF89a........"), "neither"},
        {"jpeg", Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 0}, "neither"},
        {"empty", Bytes{}, "neither"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string messages;
        EXPECT_FALSE(decodeQuietly(c.file, &messages));
        EXPECT_THAT(messages, ::testing::StartsWith("Replacement image pack/tex.dds is not loaded: "));
        EXPECT_THAT(messages, ::testing::HasSubstr(c.reason));
        // One newline means one message of one line for each file, even where several things are
        // wrong with it.
        EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 1);
    }
}

}  // namespace
