// The size rules of a framebuffer pair's native targets.
#include <gtest/gtest.h>

#include "opal/framebuffer_pair_targets.hpp"

using namespace Opal;

// The scale x that makeScaledWidthEven leaves for a width and a scale x.
float evenWidthScale(std::uint32_t width, float scaleX) {
    std::array<float, 2> scale{scaleX, 1.0f};
    makeScaledWidthEven(width, scale);
    return scale[0];
}

TEST(FramebufferPairTargets, EvenWidthScale) {
    EXPECT_FLOAT_EQ(evenWidthScale(319, 1.5f), 480.0f / 319.0f);  // 478.5 rounds to 479, made even
    EXPECT_FLOAT_EQ(evenWidthScale(320, 2.25f), 2.25f);           // 720 is even already
    EXPECT_FLOAT_EQ(evenWidthScale(3, 0.1f), 2.0f / 3.0f);         // at least one pixel, then even
    EXPECT_FLOAT_EQ(evenWidthScale(320, 100.0f), 16384.0f / 320.0f);
}

TEST(FramebufferPairTargets, ScaledSizeAndMisalignment) {
    // Scale y 3 with a scaled width of 1280 and u = 960: d = 160, misalignment (3 - 1) mod 3.
    const ScaledSize size = computeScaledSize(320, 240, {4.0f, 3.0f});
    EXPECT_EQ(size.width, 1280u);
    EXPECT_EQ(size.height, 720u);
    EXPECT_EQ(size.misalignment, 2u);
    EXPECT_EQ(misalignmentRemainder(3.0f, size.misalignment), 1);

    const ScaledSize uniform = computeScaledSize(320, 240, {2.0f, 2.0f});
    EXPECT_EQ(uniform.misalignment, 0u);
    EXPECT_EQ(misalignmentRemainder(2.0f, 0), 0);

    const ScaledSize clamped = computeScaledSize(10000, 1, {2.0f, 0.1f});
    EXPECT_EQ(clamped.width, 16384u);
    EXPECT_EQ(clamped.height, 1u);
    EXPECT_EQ(clamped.misalignment, 0u);  // step max(1, round(0.1)) = 1

    // Halves round away from zero: 2.5 x 1 and 0.5 x 3 rows.
    const ScaledSize halves = computeScaledSize(1, 3, {2.5f, 0.5f});
    EXPECT_EQ(halves.width, 3u);
    EXPECT_EQ(halves.height, 2u);
}

TEST(FramebufferPairTargets, TallFramebuffersAreDrawnAtHalfScale) {
    struct Case {
        std::uint32_t height, viHeight;
        float scale;
        std::uint32_t multiplier;
        float expectedScale;
        std::uint32_t expectedMultiplier;
    } cases[] = {
        {480, 240, 4.0f, 2, 2.0f, 1},  // limit 360
        {480, 240, 4.0f, 1, 2.0f, 1},  // a multiplier of 1 stays 1
        {480, 240, 1.5f, 2, 1.5f, 2},  // below scale 2: nothing halved
        {359, 240, 4.0f, 4, 4.0f, 4},
        {360, 0, 2.0f, 4, 1.0f, 2},    // no picture shown: limit 360
        {359, 0, 2.0f, 4, 2.0f, 4},
        {720, 480, 3.0f, 4, 1.5f, 2},  // limit 720
    };
    for (const Case& c : cases) {
        std::array<float, 4> scale{c.scale * 1.5f, c.scale, 0.0f, 0.0f};
        std::uint32_t multiplier = c.multiplier;
        limitTallFramebuffer(c.height, c.viHeight, scale, multiplier);
        EXPECT_FLOAT_EQ(scale[1], c.expectedScale) << c.height << " / " << c.viHeight;
        EXPECT_FLOAT_EQ(scale[0], c.expectedScale == c.scale ? c.scale * 1.5f : std::max(1.0f, c.scale * 0.75f));
        EXPECT_EQ(multiplier, c.expectedMultiplier) << c.height << " / " << c.viHeight;
    }
}
