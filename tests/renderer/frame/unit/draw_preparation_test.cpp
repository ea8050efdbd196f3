// Scissors, viewports, stretch and fill clears of draw preparation, with crafted rectangles.
#include <gtest/gtest.h>

#include <cmath>

#include "opal/color_conversions.hpp"
#include "opal/draw_preparation.hpp"

using namespace Opal;

namespace {
namespace draw_preparation_test {

// A rectangle in whole pixels.
QuarterPixelRect pixels(int left, int top, int right, int bottom) {
    // Edges are stored in quarters of a pixel, so pixels(100, 10, 140, 20) holds 400, 40, 560, 80.
    return {left * 4, top * 4, right * 4, bottom * 4};
}

// The width is fixed at 320, which puts the centre every squeeze falls back to at x = 160; the
// expected numbers below depend on it. A factor of 1 leaves positions alone whatever the anchor
// is.
HorizontalPlacement placement(float sx, float sy, float factor, float ext, float offset = 0.0f) {
    HorizontalPlacement p;
    p.scale = {sx, sy};
    p.fbWidth = 320;
    p.factor = factor;
    p.ext = ext;
    p.offset = offset;
    return p;
}

}  // namespace draw_preparation_test
}  // namespace

TEST(ScissorRect, WithoutOriginsIsTheScaledRectangle) {
    using namespace draw_preparation_test;
    // Left and right edges in whole pixels counted upward: 41 and 1021 quarter pixels are 11 and
    // 256; top and bottom 5.5 and 239.5 pixels.
    const QuarterPixelRect rect(41, 22, 1021, 958);
    // Horizontal edges are rounded up to whole pixels before scaling, vertical ones are not: 10.25
    // x 1.5 would floor to 15 instead of 16, and a top rounded to 6 would give 13.5 instead of
    // 12.375. The ext of 0.7 must have no effect, since neither edge has an origin.
    const ScissorRect s = computeScissorRect(rect, placement(1.5f, 2.25f, 1.0f, 0.7f), kNoOrigin, kNoOrigin);
    EXPECT_EQ(s, (ScissorRect{16, 12, 384, 539}));  // floor(16.5), nearest(12.375), ceil(384), nearest(538.875)
    EXPECT_EQ(computeScissorRect(QuarterPixelRect(), placement(2, 2, 1, 1), kNoOrigin, kNoOrigin),
              (ScissorRect{0, 0, 0, 0}));
}

TEST(ScissorRect, OriginsAnchorTheSqueezeTowardsTheWideEdges) {
    using namespace draw_preparation_test;
    // A 100..140 pixel rectangle squeezed by 0.75 around its anchors.
    const QuarterPixelRect rect = pixels(100, 10, 140, 20);
    // The anchor is 320 x origin / 1024 x ext + 160 x (1 - ext), and an edge lands at (x - anchor)
    // x 0.75 + anchor. Left edge at half extension: the anchor is 80, so 100 goes to 95 and 140 to
    // 125. With no extension the anchor is 160 again, which matches the rows without an origin.
    struct Case {
        const char* name;
        std::uint16_t origin;
        float ext;
        std::int32_t left, right;
    } cases[] = {
        {"no origin: the centre", kNoOrigin, 1.0f, 115, 145},
        {"centre origin stays at the centre", 512, 1.0f, 115, 145},
        {"centre origin at half extension", 512, 0.5f, 115, 145},
        {"left edge, full extension", 0, 1.0f, 75, 105},
        {"left edge, half extension", 0, 0.5f, 95, 125},
        {"left edge, no extension", 0, 0.0f, 115, 145},
        {"right edge, full extension", 1024, 1.0f, 155, 185},
    };
    for (const Case& c : cases) {
        // Both edges get the same origin, so the width is 40 x 0.75 = 30 in every row and only the
        // position moves.
        const ScissorRect s = computeScissorRect(rect, placement(1, 1, 0.75f, c.ext), c.origin, c.origin);
        EXPECT_EQ(s[0], c.left) << c.name;
        EXPECT_EQ(s[2], c.right) << c.name;
        // The squeeze is horizontal only; top and bottom keep their scaled values.
        EXPECT_EQ(s[1], 10) << c.name;
        EXPECT_EQ(s[3], 20) << c.name;
    }
}

TEST(ScissorRect, AnchoredEdgesSnapToTheScaleAndTakeTheOffset) {
    using namespace draw_preparation_test;
    // With a factor of 1 the anchors move nothing, so any difference from the plain scaled edges
    // comes from the snap and the offset.
    const QuarterPixelRect rect = pixels(101, 10, 141, 20);
    // Scale 3: floor(101 x 3) = 303 snaps to 303 - 0 - 2; right ceil(423) snaps to 423 - 0 - 2.
    const ScissorRect anchored = computeScissorRect(rect, placement(3, 3, 1, 1, 2.0f), 0, 1024);
    // The offset of 2 is taken from left and right but not from top and bottom, which stay at 10 x
    // 3 and 20 x 3.
    EXPECT_EQ(anchored, (ScissorRect{301, 30, 421, 60}));
    // Scale 2 with a left origin only: 202 - 0 - 1; the right edge is not snapped.
    const ScissorRect leftOnly = computeScissorRect(pixels(101, 0, 140, 1), placement(2, 2, 1, 1, 1.5f), 0, kNoOrigin);
    // Each edge follows its own origin. The left one loses the offset of 1.5 as a whole 1, while
    // the right one, without an origin, stays at 140 x 2 = 280.
    EXPECT_EQ(leftOnly[0], 201);
    EXPECT_EQ(leftOnly[2], 280);
    // An odd edge at scale 2: 3 x 2 = 6 -> snap keeps it; with sx 1.5 floor(4.5) = 4 stays 4 mod 2.
    const ScissorRect odd = computeScissorRect(pixels(3, 0, 5, 1), placement(1.5f, 2, 1, 1), 0, 0);
    // The scissor snaps to a whole-number step. A step of 1.5 would pull 4 down to 3, because 4
    // mod 1.5 is 1.
    EXPECT_EQ(odd[0], 4);
    EXPECT_EQ(odd[2], 8);  // ceil(7.5) = 8
}

TEST(Viewport, FollowsTheScissorRulesInFloats) {
    using namespace draw_preparation_test;
    // A viewport stores a size instead of far edges: the squeezed edges are 115 and 145, as for
    // the scissor, which leaves a width of 30.
    const rhi::Viewport plain = computeViewport(pixels(100, 10, 140, 20), placement(1, 1, 0.75f, 1), kNoOrigin, kNoOrigin);
    EXPECT_FLOAT_EQ(plain.x, 115.0f);
    EXPECT_FLOAT_EQ(plain.width, 30.0f);
    EXPECT_FLOAT_EQ(plain.y, 10.0f);
    EXPECT_FLOAT_EQ(plain.height, 10.0f);
    EXPECT_FLOAT_EQ(plain.minDepth, 0.0f);
    EXPECT_FLOAT_EQ(plain.maxDepth, 1.0f);
    // Anchors are not made integral: origin 100 at ext 0.5 is 320 x 100 / 1024 x 0.5 + 80.
    const double anchor = 320.0 * 100.0 / 1024.0 * 0.5 + 80.0;
    // The anchor is 95.625, so the edges scale to 146.72 and 176.72 and round to 147 and 177. Both
    // are multiples of 1.5, and the offset of 1 then gives x = 146 and width 30. An anchor cut to
    // 95 would round the left edge to 146 and snap it to 145.5.
    const rhi::Viewport anchored = computeViewport(pixels(100, 0, 140, 4), placement(1.5f, 1.5f, 0.5f, 0.5f, 1.0f), 100, 100);
    const double left = std::lround(((100 - anchor) * 0.5 + anchor) * 1.5);
    const double right = std::lround(((140 - anchor) * 0.5 + anchor) * 1.5);
    // Unlike the scissor, the viewport snaps to the fractional scale itself, hence fmod with 1.5.
    const double snappedLeft = left - std::fmod(left, 1.5) - 1.0;
    const double snappedRight = right - std::fmod(right, 1.5) - 1.0;
    EXPECT_FLOAT_EQ(anchored.x, static_cast<float>(snappedLeft));
    EXPECT_FLOAT_EQ(anchored.width, static_cast<float>(snappedRight - snappedLeft));
    EXPECT_FLOAT_EQ(anchored.height, 6.0f);
}

TEST(DrawPreparation, StretchOfTwoDimensionalElements) {
    using namespace draw_preparation_test;
    EXPECT_FLOAT_EQ(horizontalStretch(pixels(0, 0, 320, 240), 4 / 3.0f, 16 / 9.0f), (16 / 9.0f) / (4 / 3.0f));
    // 320 x 230 is about 4 % off the 4:3 shape and still counts as the game's picture; 320 x 120
    // has twice that aspect and does not.
    EXPECT_FLOAT_EQ(horizontalStretch(pixels(0, 0, 320, 230), 4 / 3.0f, 16 / 9.0f), (16 / 9.0f) / (4 / 3.0f));
    EXPECT_FLOAT_EQ(horizontalStretch(pixels(0, 0, 320, 120), 4 / 3.0f, 16 / 9.0f), 1.0f);  // not the game's shape
    // An empty rectangle has no aspect ratio, so the neutral factor 1 is expected.
    EXPECT_FLOAT_EQ(horizontalStretch(QuarterPixelRect(), 4 / 3.0f, 16 / 9.0f), 1.0f);
    EXPECT_TRUE(isWidePresentation(16 / 9.0f, 4 / 3.0f));
    // Half a percent wider than the game is not yet wide.
    EXPECT_FALSE(isWidePresentation(4 / 3.0f * 1.005f, 4 / 3.0f));
}

TEST(FillClear, ValueByTargetAndColourSize) {
    struct Case {
        const char* name;
        std::uint32_t highlight, fill;
        bool colorTarget;
        std::uint8_t siz;
        Color4 expected;
    } cases[] = {
        {"highlight wins", 0xFF00FF80u, 0x12345678u, false, 2, unpackRGBA32(0xFF00FF80u)},
        {"depth without a colour target", 0, 0xABCDFFFCu, false, 3, {decodeDepth18(0xFFFC), 0, 0, 0}},
        {"32-bit colour", 0, 0x11223344u, true, 3, unpackRGBA32(0x11223344u)},
        {"16-bit colour", 0, 0xF801F801u, true, 2, unpackRGBA5551(0xF801)},
    };
    // A highlight of 0 means none. In the depth row only the low half 0xFFFC of the fill word is
    // decoded, and the size of 3 does not turn it into a 32-bit colour.
    for (const Case& c : cases) {
        const Color4 value = fillClearValue(c.highlight, c.fill, c.colorTarget, c.siz);
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(value[i], c.expected[i]) << c.name << " " << i;
    }
    // The upper half of this fill word is zero, so a red of 1 shows that the low half is the one
    // decoded.
    EXPECT_FLOAT_EQ(fillClearValue(0, 0xF801, true, 2)[0], 1.0f);  // red of 0xF801
}

TEST(FillClear, RectangleOnAWidePair) {
    using namespace draw_preparation_test;
    const QuarterPixelRect pair = pixels(0, 0, 320, 240);
    HorizontalPlacement p = placement(2.0f * (16 / 9.0f) / (4 / 3.0f), 2.0f, 0.75f, 1.0f, 1.0f);
    // 320 x 2.667 is about 853.3, so the full-width clear ends at 853.
    const float nativeWidth = 320 * p.scale[0];

    FillClear most;
    most.fillRect = pixels(20, 20, 300, 220);  // 87.5 % x 83 %
    most.scissor = pair;
    most.pairRect = pair;
    most.wide = true;
    most.firstRectangleProjection = true;
    const ScissorRect full = fillClearRect(most, p, nativeWidth);
    EXPECT_EQ(full[0], 0);
    EXPECT_EQ(full[2], static_cast<std::int32_t>(std::lround(nativeWidth)));
    EXPECT_EQ(full[1], 40);
    EXPECT_EQ(full[3], 440);

    // Each condition of the full-width clear withdrawn: the clear is placed like a 2D element
    // (stretched around the centre) unless it spans the pair horizontally.
    HorizontalPlacement unstretched = p;
    // The reference for a clear that spans the pair: no squeeze towards the centre and no offset.
    unstretched.factor = 1.0f;
    unstretched.offset = 0.0f;
    FillClear narrow = most;
    narrow.fillRect = pixels(20, 20, 250, 220);  // 72 % wide
    // The left edge 20 is squeezed around 160 to 55 and scaled to 146, where the full-width clear
    // starts at 0.
    EXPECT_EQ(fillClearRect(narrow, p, nativeWidth), computeScissorRect(narrow.fillRect, p, kNoOrigin, kNoOrigin));
    FillClear notFirst = most;
    notFirst.firstRectangleProjection = false;
    EXPECT_EQ(fillClearRect(notFirst, p, nativeWidth), computeScissorRect(most.fillRect, p, kNoOrigin, kNoOrigin));
    FillClear scissored = most;
    scissored.scissor = pixels(10, 0, 320, 240);
    // A scissor that starts at 10 no longer covers the pair, which is enough to lose the
    // full-width clear.
    EXPECT_EQ(fillClearRect(scissored, p, nativeWidth)[0], computeScissorRect(most.fillRect, p, kNoOrigin, kNoOrigin)[0]);
    FillClear spanning = most;
    spanning.wide = false;
    spanning.fillRect = pixels(0, 20, 320, 220);
    // The fill reaches both sides of the pair, so it starts at 0; the squeeze would have moved its
    // left edge to 40 and then to 106.
    EXPECT_EQ(fillClearRect(spanning, p, nativeWidth),
              computeScissorRect(spanning.fillRect, unstretched, kNoOrigin, kNoOrigin));
    FillClear noColour = most;
    noColour.hasColorTarget = false;
    // The flag is set by default, which the full-width case above relies on.
    EXPECT_NE(fillClearRect(noColour, p, nativeWidth)[0], 0);
}
