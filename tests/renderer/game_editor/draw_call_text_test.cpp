// The debugger's text forms of a draw call: name tables, combiner equations, blender analysis.
#include <gtest/gtest.h>

#include "opal/inspector/draw_call_text.hpp"
#include "opal/rsp_records.hpp"

namespace test {
namespace {

using namespace Opal;

TEST(DrawCallText, NameTablesFallBackToUnknown) {
    EXPECT_EQ(colorFormatText(1), "Unknown (1)");
    EXPECT_EQ(colorFormatText(4), "G_IM_FMT_I");
    EXPECT_EQ(pixelSizeText(4), "Unknown (4)");
    EXPECT_EQ(addressingText(3), "G_TX_MIRROR | G_TX_CLAMP");
}

TEST(DrawCallText, ChangeNamesGroupsAndViewportRectangles) {
    EXPECT_EQ(rectangleStepText("Dsdx", -1024), "Dsdx: 4294966272 (-1.000000)");
    EXPECT_EQ(rectangleStepText("Dtdy", 512), "Dtdy: 512 (0.500000)");
    EXPECT_STREQ(drawCallChangeName(26), "Extended");
    EXPECT_STREQ(drawCallChangeName(3), "Unknown");
    MatrixGroup group;
    group.id = 0x12;
    group.edit = 7;
    EXPECT_EQ(matrixGroupText(group),
              "0x00000012 (POS 2 ROT 2 SCA 2 SKEW 2 PERSP 2 VERT 0 TC 0 TILE 2 LOOKAT 2 ORDER 1 ASPECT 0 EDIT 7)");
    // Corners (t - r * s) * 4, halves away from zero, then ordered.
    EXPECT_EQ(viewportRect({160, -120, 1}, {160, 120, 0}, {1, -1, -1, 1}), (std::array<std::int32_t, 4>{0, 0, 1280, 960}));
    EXPECT_EQ(viewportRect({0.125f, 0.125f, 0}, {0, 0, 0}, {1, -1, -1, 1}), (std::array<std::int32_t, 4>{-1, -1, 1, 1}));
}

TEST(DrawCallText, CombinerEquationsNameEachInputWithItsSelector) {
    // Cycle 0: a = 1, b = 4, c = 3, d = 7 (colour); alpha a = 1, b = 7, c = 0, d = 6.
    const std::uint32_t w0 = (1u << 20) | (3u << 15) | (1u << 12) | (0u << 9);
    const std::uint32_t w1 = (4u << 28) | (7u << 15) | (7u << 12) | (6u << 9);
    const CombinerEquations e = combinerEquations(w0, w1, 0);
    EXPECT_EQ(e.color, "(C_TEXEL0(1) - C_SHADE(4)) * C_PRIMITIVE(3) + C_ZERO(7)");
    EXPECT_EQ(e.alpha, "(A_TEXEL0(1) - A_ZERO(7)) * A_LOD_FRACTION(0) + A_ONE(6)");
    // Cycle 1 multiplies by selector 15 (K5) and 31 (zero).
    EXPECT_NE(combinerEquations(15, 0, 1).color.find("C_K5(15)"), std::string::npos);
    EXPECT_NE(combinerEquations(31, 0, 1).color.find("C_ZERO(31)"), std::string::npos);
}

TEST(DrawCallText, BlenderAnalysis) {
    // Selectors packed P, A, M, B from the top: (p << 12) | (a << 8) | (m << 4) | b, spread below.
    auto cycle = [](std::uint32_t p, std::uint32_t a, std::uint32_t m, std::uint32_t b) {
        return (p << 12) | (a << 8) | (m << 4) | b;
    };
    auto spread = [](std::uint32_t c0, std::uint32_t c1) {
        auto part = [](std::uint32_t c, int n) { return (c >> (12 - 4 * n)) & 3; };
        std::uint32_t low = 0;
        for (int n = 0; n < 4; ++n) low |= part(c0, n) << (30 - 4 * n) | part(c1, n) << (28 - 4 * n);
        return low;
    };
    // One cycle without force: nothing computed, simple, no division.
    BlenderAnalysis r = analyzeBlender(spread(cycle(1, 0, 1, 1), 0));
    EXPECT_EQ(r.cyclesUsed, 1u);
    EXPECT_EQ(r.cyclesComputed, 0u);
    EXPECT_TRUE(r.simpleEmulation);
    // One forced cycle that can overflow and reads the framebuffer: not simple, approximation 0.
    r = analyzeBlender(spread(cycle(1, 0, 1, 1), 0) | (1u << 14));
    EXPECT_EQ(r.cyclesComputed, 1u);
    EXPECT_TRUE(r.cycles[0].numeratorCanOverflow);
    EXPECT_FALSE(r.simpleEmulation);
    EXPECT_EQ(r.approximation, 0u);
    // Two forced cycles: pass-through of the combiner, then fog-like blend over the framebuffer.
    const std::uint64_t twoCycle = std::uint64_t{1u << 20} << 32;
    r = analyzeBlender(twoCycle | spread(cycle(0, 0, 1, 0), cycle(0, 0, 1, 0)) | (1u << 14));
    EXPECT_EQ(r.cyclesUsed, 2u);
    EXPECT_EQ(r.cyclesComputed, 2u);
    EXPECT_FALSE(r.simpleEmulation);
    EXPECT_EQ(r.approximation, 1u);
    r = analyzeBlender(twoCycle | spread(cycle(2, 0, 1, 0), cycle(0, 1, 1, 0)) | (1u << 14));
    EXPECT_EQ(r.approximation, 2u);
    // Copy and fill cycles use no blender.
    EXPECT_EQ(analyzeBlender(std::uint64_t{2u << 20} << 32).cyclesUsed, 0u);
}

}  // namespace
}  // namespace test
