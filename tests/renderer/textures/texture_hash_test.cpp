#include <gtest/gtest.h>
#include <xxhash.h>

#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "opal/textures/texture_hash.hpp"

namespace {

using Opal::TileDescriptor;
using Ranges = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

struct Tmem {
    std::array<std::uint8_t, 4096> bytes{};
    Tmem() {
        for (std::size_t i = 0; i < bytes.size(); i++) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
};

TileDescriptor tile(std::uint8_t fmt, std::uint8_t siz, std::uint16_t line, std::uint16_t tmem = 0,
                    std::uint8_t palette = 0) {
    TileDescriptor t;
    t.fmt = fmt;
    t.siz = siz;
    t.line = line;
    t.tmem = tmem;
    t.palette = palette;
    return t;
}

template <typename T>
void appendNumber(std::vector<std::uint8_t>& out, T value) {
    for (std::size_t i = 0; i < sizeof(T); i++) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The XXH3 of the TMEM ranges followed by the parameters, as the stream is written (streamed, for
// tiles whose ranges add up to far more bytes than TMEM holds).
std::uint64_t expectedHash(const Tmem& tmem, const Ranges& ranges, const TileDescriptor& t, std::uint16_t width,
                           std::uint16_t height, std::uint32_t tlut) {
    XXH3_state_t* state = XXH3_createState();
    XXH3_64bits_reset(state);
    for (auto [a, b] : ranges) XXH3_64bits_update(state, tmem.bytes.data() + a, b - a);
    std::vector<std::uint8_t> numbers;
    appendNumber(numbers, width);
    appendNumber(numbers, height);
    appendNumber(numbers, tlut);
    appendNumber(numbers, t.line);
    appendNumber(numbers, t.siz);
    appendNumber(numbers, t.fmt);
    XXH3_64bits_update(state, numbers.data(), numbers.size());
    const std::uint64_t digest = XXH3_64bits_digest(state);
    XXH3_freeState(state);
    return digest;
}

struct HashCase {
    const char* name;
    TileDescriptor tile;
    std::uint16_t width, height;
    std::uint32_t tlut;
    std::vector<std::uint32_t> versions;
    Ranges ranges;
};

class TextureHashStreams : public ::testing::TestWithParam<HashCase> {};

TEST_P(TextureHashStreams, HashExactlyTheBytesOfEachVersion) {
    const HashCase& c = GetParam();
    Tmem tmem;
    const std::uint64_t expected = expectedHash(tmem, c.ranges, c.tile, c.width, c.height, c.tlut);
    for (std::uint32_t version : c.versions) {
        EXPECT_EQ(Opal::hashTMEM(tmem.bytes.data(), c.tile, c.width, c.height, c.tlut, version), expected)
            << "version " << version;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, TextureHashStreams,
    ::testing::Values(
        // RGBA16 8x4, rows back to back: one range in every version.
        HashCase{"contiguous", tile(0, 2, 2), 8, 4, 0, {0, 1, 2, 3, 4, 5}, {{0, 64}}},
        // A stride above the row bytes: one range over the gaps before version 2, rows after it.
        HashCase{"stride_v01", tile(0, 2, 1), 3, 4, 0, {0, 1}, {{0, 30}}},
        HashCase{"stride_v23", tile(0, 2, 1), 3, 4, 0, {2, 3}, {{0, 6}, {8, 14}, {16, 22}, {24, 30}}},
        // Odd rows of 6 bytes: [a, a + 2) then [a + 4, a + 8).
        HashCase{"odd_rows_6", tile(0, 2, 1), 3, 4, 0, {4, 5}, {{0, 6}, {8, 10}, {12, 16}, {16, 22}, {24, 26}, {28, 32}}},
        // Odd rows of 3 bytes: [a + 4, a + 7).
        HashCase{"odd_rows_3", tile(4, 1, 1), 3, 2, 0, {4, 5}, {{0, 3}, {12, 15}}},
        // Past the end of TMEM: the rest from 0, never longer than the start address.
        HashCase{"wrap_contiguous", tile(0, 2, 4, 510), 16, 1, 0, {0, 5}, {{4080, 4096}, {0, 16}}},
        HashCase{"wrap_rows", tile(0, 2, 6, 505), 20, 2, 0, {2, 5}, {{4040, 4080}, {4088, 4096}, {0, 32}}},
        // RGBA32: the row bytes of 16-bit texels, then the same ranges in the upper half.
        HashCase{"rgba32", tile(0, 3, 1), 4, 2, 0, {0, 5}, {{0, 16}, {2048, 2064}}},
        // Palettes: the whole area of a CI8 or the 128 bytes of a CI4's block before version 5.
        HashCase{"ci8_v4", tile(2, 1, 1), 8, 2, 0x8000, {0, 4}, {{0, 16}, {2048, 4096}}},
        HashCase{"ci4_v4", tile(2, 0, 1, 0, 3), 16, 1, 0x8000, {0, 4}, {{0, 8}, {2048 + 384, 2048 + 512}}},
        // A palette texture wraps at 4096 in versions 0 to 2 and within the lower half from version 3.
        HashCase{"palette_wrap_v0", tile(2, 1, 1, 255), 8, 2, 0x8000, {0, 2}, {{2040, 2056}, {2048, 4096}}},
        HashCase{"palette_wrap_v3", tile(2, 1, 1, 255), 8, 2, 0x8000, {3, 4}, {{2040, 2048}, {0, 8}, {2048, 4096}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextureHash, VersionFiveHashesOnlyThePaletteEntriesTheTexelsUse) {
    Tmem tmem;
    // A CI8 texture of 16 texels using only indices 0 and 255.
    for (int i = 0; i < 16; i++) tmem.bytes[i] = (i % 2) != 0 ? 255 : 0;
    const TileDescriptor ci8 = tile(2, 1, 1);
    EXPECT_EQ(Opal::hashTMEM(tmem.bytes.data(), ci8, 8, 2, 0x8000, 5),
              expectedHash(tmem, {{0, 16}, {2048, 2056}, {2048 + 8 * 255, 4096}}, ci8, 8, 2, 0x8000));
    EXPECT_EQ(Opal::hashTMEM(tmem.bytes.data(), ci8, 8, 2, 0x8000, 4),
              expectedHash(tmem, {{0, 16}, {2048, 4096}}, ci8, 8, 2, 0x8000));

    // A CI4 texture marks both nibbles of each byte: 0x21 and 0x43 use indices 1 to 4 of block 2.
    tmem.bytes[0] = 0x21;
    tmem.bytes[1] = 0x43;
    const TileDescriptor ci4 = tile(2, 0, 1, 0, 2);
    EXPECT_EQ(Opal::hashTMEM(tmem.bytes.data(), ci4, 4, 1, 0xC000, 5),
              expectedHash(tmem, {{0, 2}, {2048 + 256 + 8, 2048 + 256 + 40}}, ci4, 4, 1, 0xC000));
}

TEST(TextureHash, EveryParameterChangesTheHashOfTheSameBytes) {
    Tmem tmem;
    const TileDescriptor base = tile(0, 2, 2);
    const std::uint64_t reference = Opal::hashTMEM(tmem.bytes.data(), base, 8, 4, 0, 5);
    TileDescriptor line = base, siz = base, fmt = base;
    line.line = 3;
    siz.siz = 1;
    fmt.fmt = 3;
    const std::uint64_t variants[] = {
        Opal::hashTMEM(tmem.bytes.data(), base, 4, 4, 0, 5), Opal::hashTMEM(tmem.bytes.data(), base, 8, 3, 0, 5),
        Opal::hashTMEM(tmem.bytes.data(), base, 8, 4, 0x8000, 5), Opal::hashTMEM(tmem.bytes.data(), line, 8, 4, 0, 5),
        Opal::hashTMEM(tmem.bytes.data(), siz, 8, 4, 0, 5), Opal::hashTMEM(tmem.bytes.data(), fmt, 8, 4, 0, 5)};
    for (std::uint64_t variant : variants) EXPECT_NE(variant, reference);
}

// Rows, start addresses and palettes far past TMEM hash only bytes inside it, clipped by the
// wrap rules: a row longer than the texture's part of TMEM is one turn from its start ([a, T)
// then [0, a)), and a palette past the end is left out. Run under the address sanitizer too.
TEST(TextureHash, HostileTilesStayInsideTMEM) {
    Tmem tmem;
    // RGBA32 (T = 2048), 65535 rows of 131070 bytes, 524280 bytes apart, from 0xFFFF * 8 = 2040.
    const TileDescriptor huge = tile(0, 3, 0xFFFF, 0xFFFF);
    const Ranges oneTurn{{2040, 2048}, {0, 2040}, {2048 + 2040, 4096}, {2048, 2048 + 2040}};
    Ranges lower, upper;
    for (std::uint32_t row = 0; row < 0xFFFF; row++) {
        const std::uint32_t start = (2040u + 2048u * 256u - 8u * row) % 2048u;  // each row 8 bytes lower
        lower.push_back({start, 2048});
        lower.push_back({0, start});
        upper.push_back({2048 + start, 4096});
        upper.push_back({2048, 2048 + start});
    }
    Ranges rows = lower;
    rows.insert(rows.end(), upper.begin(), upper.end());
    // CI4 with height 0 and palette 255 (at byte 34688, past TMEM): the texels' part, no palette.
    const TileDescriptor paletteBeyond = tile(2, 0, 0, 0, 255);
    // CI8 rows of 65535 bytes from the last TMEM word: one turn, then the whole palette half.
    const TileDescriptor lastWord = tile(2, 1, 1, 511);
    for (std::uint32_t version = 0; version <= 5; version++) {
        SCOPED_TRACE(version);
        EXPECT_EQ(Opal::hashTMEM(tmem.bytes.data(), huge, 0xFFFF, 0xFFFF, 0, version),
                  expectedHash(tmem, version < 2 ? oneTurn : rows, huge, 0xFFFF, 0xFFFF, 0));
        const std::uint32_t half = version < 3 ? 4096 : 2048;  // a palette texture's part from version 3
        EXPECT_EQ(Opal::hashTMEM(tmem.bytes.data(), paletteBeyond, 0xFFFF, 0, 0x8000, version),
                  expectedHash(tmem, {{0, half}}, paletteBeyond, 0xFFFF, 0, 0x8000));
        // Every index occurs in the texels, so version 5 hashes the whole palette as well.
        const std::uint32_t start = 4088 % half;
        EXPECT_EQ(Opal::hashTMEM(tmem.bytes.data(), lastWord, 0xFFFF, 3, 0xC000, version),
                  expectedHash(tmem, {{start, half}, {0, start}, {2048, 4096}}, lastWord, 0xFFFF, 3, 0xC000));
    }
}

TEST(TextureHash, RangeAndPathHashesEndWithTheirNumbers) {
    Tmem tmem;
    std::vector<std::uint8_t> range(tmem.bytes.begin() + 2048, tmem.bytes.begin() + 2304);
    appendNumber(range, std::uint16_t{2048});
    appendNumber(range, std::uint16_t{256});
    EXPECT_EQ(Opal::hashTMEMRange(tmem.bytes.data(), 2048, 256), XXH3_64bits(range.data(), range.size()));

    std::vector<std::uint8_t> path;
    appendNumber(path, std::uint32_t{3});
    for (char c : std::string("tex/a.png")) path.push_back(static_cast<std::uint8_t>(c));
    EXPECT_EQ(Opal::hashPathWithPrefix(3, "tex/a.png"), XXH3_64bits(path.data(), path.size()));
}

}  // namespace
