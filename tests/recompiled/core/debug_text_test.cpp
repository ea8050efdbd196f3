// The framebuffer debug text: what each glyph blitter does with a transparent pixel, where the
// printers put their cells, and the bar meter's length.
#include <string>

#include <gtest/gtest.h>

#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

namespace {

class DebugTextTest : public RdramTest {
protected:
    static constexpr std::uint32_t kFb = 0x80400000, kGlyphA = 0x80500000, kGlyphB = 0x80500100, kText = 0x80510000;
    RegisterContext ctx = test::context_with_stack(kTestStackTop);
    DebugTextTest() {
        // 'A': every pixel 0x7C00 but pixel (1, 0), which is transparent; 'B': every pixel 0x0F0F.
        for (std::uint32_t i = 0; i < 64; i++) {
            recomp::store_u16(rdram, kGlyphA + 2 * i, i == 1 ? 0x0001 : 0x7C00);
            recomp::store_u16(rdram, kGlyphB + 2 * i, 0x0F0F);
        }
        recomp::store_u32(rdram, game::kDebugGlyphs + 4 * 'A', kGlyphA);
        recomp::store_u32(rdram, game::kDebugGlyphs + 4 * 'B', kGlyphB);
        recomp::store_u32(rdram, game::kDebugGlyphs + 4 * ' ', kGlyphB);
        fill(0x0030);
    }
    void fill(std::uint16_t v) {
        for (std::uint32_t i = 0; i < 320 * 24; i++) {
            recomp::store_u16(rdram, kFb + 2 * i, v);
        }
    }
    std::uint16_t pixel(std::uint32_t x, std::uint32_t y) const { return recomp::load_u16(rdram, kFb + 640 * y + 2 * x); }
    void text(const char* s) {
        for (std::uint32_t i = 0;; i++) {
            recomp::store_u8(rdram, kText + i, static_cast<std::uint8_t>(s[i]));
            if (s[i] == 0) {
                break;
            }
        }
    }
};

TEST_F(DebugTextTest, TheTransparentPixelByBlitter) {
    struct Case {
        RecompiledFunction* blitter;
        std::uint16_t transparent_result, solid_result;
    } cases[] = {{func_80002F20, 0x0001, 0x7C00},
                 {func_80002FD4, 0x0030, 0x7C00},
                 {func_80003128, 0x0030, 0x1234},
                 {func_80003288, 0x0030 | (0x0001 & 0x1235), 0x0030 | (0x7C00 & 0x1235)}};
    for (const Case& c : cases) {
        fill(0x0030);
        const std::uint32_t colour = c.blitter == func_80003288 ? 0xAAAA1235u : 0xAAAA1234u;  // the low half counts
        recomp::call(rdram, &ctx, c.blitter, kFb + 640 * 2 + 2 * 3, std::uint32_t{'A'}, colour);
        EXPECT_EQ(pixel(4, 2), c.transparent_result);
        EXPECT_EQ(pixel(3, 2), c.solid_result);
        EXPECT_EQ(pixel(10, 9), c.solid_result);  // the last glyph pixel (7, 7)
        EXPECT_EQ(pixel(11, 9), 0x0030);
        EXPECT_EQ(pixel(3, 10), 0x0030);
    }
}

TEST_F(DebugTextTest, PrintersFillOneCellPerCharacter) {
    text("ABA");
    recomp::call(rdram, &ctx, func_80003364, kFb, 5u, 3u, kText);
    EXPECT_EQ(pixel(4, 3), 0x0030);
    EXPECT_EQ(pixel(5, 3), 0x7C00);
    EXPECT_EQ(pixel(13, 10), 0x0F0F);
    EXPECT_EQ(pixel(5 + 24 - 1, 3 + 7), 0x7C00);  // x to x + 8n - 1 over 8 rows
    EXPECT_EQ(pixel(5 + 24, 3), 0x0030);
    EXPECT_EQ(pixel(5, 11), 0x0030);

    fill(0x0030);
    text("A A");
    recomp::call(rdram, &ctx, func_800034E8, kFb, 0u, 0u, 0x00005555u, kText);  // a blank draws nothing
    EXPECT_EQ(pixel(0, 0), 0x5555);
    EXPECT_EQ(pixel(8, 0), 0x0030);
    EXPECT_EQ(pixel(16, 0), 0x5555);

    fill(0x0030);
    recomp::call(rdram, &ctx, func_80003608, kFb, 0u, 0u, 0x00005555u, kText, 1u);  // masked: the blank too
    EXPECT_EQ(pixel(8, 0), 0x0030 | (0x0F0F & 0x5555));
    fill(0x0030);
    recomp::call(rdram, &ctx, func_80003444, kFb, 0u, 0u, kText, 0x100u);  // mode 0 by its low byte: copies
    EXPECT_EQ(pixel(1, 0), 0x0001);
}

TEST_F(DebugTextTest, TheBarMeterCoversTheCeilingOfItsLength) {
    // 10 of 40 over a full length of 30: 7.5 pixels, so 8 are drawn, on each of 2 rows.
    fill(0);
    recomp::Frame frame(&ctx, 0x30);
    recomp::call(rdram, &ctx, func_80002E30, kFb, 320, std::uint64_t{40}, std::uint64_t{10}, 4, 2, 30, 2, 0x0000ABCDu);
    for (std::uint32_t k = 0; k < 10; k++) {
        EXPECT_EQ(pixel(4 + k, 2), k < 8 ? 0xABCD : 0) << k;
        EXPECT_EQ(pixel(4 + k, 3), k < 8 ? 0xABCD : 0) << k;
    }
    EXPECT_EQ(pixel(4, 4), 0);
}

}  // namespace
