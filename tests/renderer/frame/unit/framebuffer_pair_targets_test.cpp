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

// The pair set-up over a small workload: managers without a device (targets are found or made,
// never grown, so no GPU object is needed).
class PairSetup : public ::testing::Test {
protected:
    FramebufferPair& addPair(std::uint32_t colorAddress, std::uint16_t width, std::int32_t bottomQuarters) {
        // The workload's pair storage holds framebufferPairCount pairs in use.
        if (workload.framebufferPairCount == workload.framebufferPairs.size()) workload.framebufferPairs.emplace_back();
        FramebufferPair& pair = workload.framebufferPairs[workload.framebufferPairCount++];
        pair.colorAddress = colorAddress;
        pair.colorSiz = 2;
        pair.colorWidth = width;
        pair.depthAddress = 0x00200000;
        pair.drawColorRect = QuarterPixelRect(0, 0, width * 4, bottomQuarters);
        return pair;
    }
    std::optional<PairTargets> setup(std::uint32_t pairIndex, const RenderTarget* interpolationTarget = nullptr,
                                     std::uint32_t interpolationIndex = 0) {
        return setupFramebufferPair({workload, settings, framebuffers, targets, interpolationTarget, interpolationIndex},
                                    pairIndex);
    }

    Workload workload;
    FrameSettings settings;
    FramebufferManager framebuffers;
    RenderTargetManager targets;
};

TEST_F(PairSetup, ColourAndDepthPairTakesScaledSizesAndKeys) {
    settings.resolutionScale = {2.0f, 2.0f, 0.0f, 0.0f};
    FramebufferPair& pair = addPair(0x00100000, 320, 239 * 4 + 1);  // a partial last row counts
    pair.depthWrite = true;
    const std::optional<PairTargets> t = setup(0);
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->framebufferHeight, 240u);
    ASSERT_NE(t->colorFramebuffer, nullptr);
    ASSERT_NE(t->depthFramebuffer, nullptr);
    EXPECT_EQ(t->depthFramebuffer->address, 0x00200000u);
    EXPECT_EQ(t->depthFramebuffer->siz, 2u);
    EXPECT_EQ(t->targetWidth, 640u);
    EXPECT_EQ(t->targetHeight, 480u);
    EXPECT_EQ((std::array<std::uint32_t, 9>{0x00100000, 320, 2, 1, 0x00200000, 320, 2, 2, 0}), t->pairKey());
    EXPECT_EQ(t->colorTarget, &targets.get(t->colorKey));
    EXPECT_EQ(t->depthTarget->resolutionScale[1], 2.0f);
    // A later pass finds the same records and targets.
    const std::optional<PairTargets> again = setup(0);
    EXPECT_EQ(again->colorTarget, t->colorTarget);
    EXPECT_EQ(again->depthFramebuffer, t->depthFramebuffer);
}

TEST_F(PairSetup, PairsThatDrewNothingOrDoNotExistAreSkipped) {
    addPair(0x00100000, 320, 0).drawColorRect = QuarterPixelRect();
    EXPECT_FALSE(setup(0).has_value());
    EXPECT_FALSE(setup(1).has_value());
    EXPECT_EQ(framebuffers.findFramebuffer(0x00100000), nullptr);
}

TEST_F(PairSetup, ColourImageUsedAsDepthHasOnlyADepthTarget) {
    FramebufferPair& pair = addPair(0x00300000, 320, 240 * 4);
    pair.flags = 1;
    const std::optional<PairTargets> t = setup(0);
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->colorFramebuffer, nullptr);
    EXPECT_EQ(t->colorTarget, nullptr);
    ASSERT_NE(t->depthFramebuffer, nullptr);
    EXPECT_EQ(t->depthFramebuffer->address, 0x00300000u);
    EXPECT_TRUE(t->colorKey.isNull());
    EXPECT_EQ(t->depthKey.usage, 2u);
    EXPECT_EQ(t->depthTarget->resolutionScale[0], 1.0f);  // the depth target is the main target
}

TEST_F(PairSetup, MainTargetTakesMisalignmentAndHalvedScaleOfTallImages) {
    // Scale y 3: scaled width 1280 against 960, a gap of 160, misalignment 2 and remainder 1.
    settings.resolutionScale = {4.0f, 3.0f, 0.0f, 0.0f};
    addPair(0x00100000, 320, 240 * 4);
    const std::optional<PairTargets> wide = setup(0);
    EXPECT_EQ(wide->misalignment, 2u);
    EXPECT_EQ(wide->colorTarget->horizontalMisalignment, 2u);
    EXPECT_EQ(wide->colorTarget->downsampleMisalignment, 1u);

    // 480 rows while the video interface shows 240: the scale and the multiplier are halved.
    settings.resolutionScale = {4.0f, 4.0f, 0.0f, 0.0f};
    settings.downsampleMultiplier = 2;
    workload.viFramebufferSize.height = 240;
    addPair(0x00400000, 320, 480 * 4);
    const std::optional<PairTargets> tall = setup(1);
    EXPECT_EQ(tall->scale[1], 2.0f);
    EXPECT_EQ(tall->colorTarget->downsampleFactor, 1u);
    EXPECT_EQ(tall->targetHeight, 960u);
}

TEST_F(PairSetup, TargetsAlreadyLargerKeepTheirSizeAndTheInterpolationTargetMarksTheKey) {
    addPair(0x00100000, 320, 240 * 4);
    RenderTarget& existing = targets.get({0x00100000, 320, 2, 1});
    existing.width = 1000;
    existing.height = 100;
    const std::optional<PairTargets> t = setup(0, &existing, 3);
    EXPECT_EQ(t->targetWidth, 1000u);
    EXPECT_EQ(t->targetHeight, 240u);
    EXPECT_EQ(t->keyInterpolationIndex, 3u);
    EXPECT_EQ(setup(0, nullptr, 3)->keyInterpolationIndex, 0u);
}

TEST_F(PairSetup, DrawnPairsRecordTheirUseOnlyWhereThePassTouchedThem) {
    settings.resolutionScale = {2.0f, 2.0f, 0.0f, 0.0f};
    FramebufferPair& pair = addPair(0x00100000, 320, 240 * 4);
    pair.depthRead = true;  // tests depth but does not write it
    pair.colorFmt = 0;
    pair.drawDepthRect = QuarterPixelRect(8, 8, 40, 40);
    const PairTargets t = *setup(0);
    markPairDrawn(t, pair, 7, false, false);
    EXPECT_EQ(t.colorFramebuffer->usage, 1);
    EXPECT_EQ(t.colorFramebuffer->lastUseTag, 7u);
    EXPECT_EQ(t.colorFramebuffer->drawRect, QuarterPixelRect(0, 0, 640 * 4, 480 * 4));
    EXPECT_EQ(t.depthFramebuffer->usage, 0);
    EXPECT_TRUE(t.depthFramebuffer->drawRect.isNull());

    // Drawn depth rows (or a depth write, or a last use as colour) bring the depth side along.
    markPairDrawn(t, pair, 8, true, false);
    EXPECT_EQ(t.depthFramebuffer->usage, 2);
    EXPECT_EQ(t.depthFramebuffer->fmt, 5u);
    EXPECT_EQ(t.depthFramebuffer->lastUseTag, 8u);
    EXPECT_EQ(t.depthFramebuffer->drawRect, QuarterPixelRect(16, 16, 80, 80));

    // A colour image used as depth records its drawn rectangle as depth.
    FramebufferPair& asDepth = addPair(0x00300000, 320, 120 * 4);
    asDepth.flags = 1;
    const PairTargets d = *setup(1);
    markPairDrawn(d, asDepth, 9, false, false);
    EXPECT_EQ(d.depthFramebuffer->usage, 2);
    EXPECT_EQ(d.depthFramebuffer->drawRect, QuarterPixelRect(0, 0, 640 * 4, 240 * 4));
}

TEST(FramebufferPairTargets, DebugRangesLimitPairsAndDrawCallsInPairOrder) {
    EXPECT_EQ(debugPairLimit(-1, 3), 3u);
    EXPECT_EQ(debugPairLimit(0, 3), 1u);  // only the first pair
    EXPECT_EQ(debugPairLimit(7, 3), 3u);  // never past the workload's pairs
    EXPECT_EQ(debugDrawLimit(-1, 12), 12u);
    EXPECT_EQ(debugDrawLimit(0, 12), 1u);

    // Pairs of 4, 0 and 5 draw calls under a limit of 6: 4, 0, then 2; past the limit nothing.
    const std::uint32_t counts[] = {4, 0, 5, 3};
    const std::uint32_t expected[] = {4, 0, 2, 0};
    std::uint32_t drawn = 0;
    for (std::size_t j = 0; j < 4; ++j) {
        EXPECT_EQ(pairDrawCallLimit(drawn, counts[j], 6), expected[j]) << "pair " << j;
        drawn += counts[j];
    }
    EXPECT_EQ(pairDrawCallLimit(0, 9, debugDrawLimit(0, 20)), 1u);  // the workload's first draw call only
}
