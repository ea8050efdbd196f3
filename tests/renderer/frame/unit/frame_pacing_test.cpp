// Frame settings and pacing: the frames each workload produces, their weights and deadlines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "opal/frame_pacing.hpp"
#include "opal/present_queue.hpp"

using namespace Opal;

namespace {

// cur is the fraction of the workload's span that the frame reaches, and prev is the fraction
// reached by the frame before it. Two frames therefore run 0 to 0.5 and 0.5 to 1.
struct Frame {
    float prev;
    float cur;
};

// The weights of each workload's frames over a run of workloads at (rate, target), with frame
// generation on; remainders carry the owed fraction into the next workload.
std::vector<std::vector<Frame>> generate(FramePacing& pacing, std::uint32_t rate, std::uint32_t target,
                                         int workloads) {
    std::vector<std::vector<Frame>> result;
    for (int w = 0; w < workloads; ++w) {
        // Plan once per workload, then take exactly frameCount frames. Planning adds the target
        // rate to the accumulators and each frame uses up the game rate, so taking fewer or more
        // frames would falsify the remainder carried onwards.
        const FramePlan plan = planFrames(pacing, rate, target, true);
        // With generation on, the time step is that of the target rate, not of the game rate.
        EXPECT_FLOAT_EQ(plan.deltaTime, 1.0f / static_cast<float>(target));
        std::vector<Frame>& frames = result.emplace_back();
        for (std::uint32_t i = 0; i < plan.frameCount; ++i) {
            const FrameWeights weights = nextGeneratedFrame(pacing, rate, target);
            frames.push_back({weights.prev, weights.cur});
        }
    }
    return result;
}

void expectCurWeights(const std::vector<Frame>& frames, const std::vector<float>& expected) {
    // The size has to match before the loop indexes expected. ASSERT returns from this helper
    // only, so the calling test carries on after a failure.
    ASSERT_EQ(frames.size(), expected.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_FLOAT_EQ(frames[i].cur, expected[i]) << "frame " << i;
        // The first frame has no predecessor here and is compared with itself, so its prev is left
        // unchecked. Every later frame must start where the one before it ended.
        EXPECT_FLOAT_EQ(frames[i].prev, i == 0 ? frames[i].prev : frames[i - 1].cur) << "frame " << i;
    }
}

}  // namespace

TEST(FramePacing, ThirtyToSixtyGivesTwoFramesPerWorkload) {
    FramePacing pacing;
    // 60 divides evenly by 30, so nothing is carried over and all three workloads must look the
    // same.
    for (const std::vector<Frame>& frames : generate(pacing, 30, 60, 3)) {
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_FLOAT_EQ(frames[0].prev, 0.0f);
        EXPECT_FLOAT_EQ(frames[0].cur, 0.5f);
        EXPECT_FLOAT_EQ(frames[1].prev, 0.5f);
        EXPECT_FLOAT_EQ(frames[1].cur, 1.0f);
    }
    // Frame 0 goes to the normal targets unless multisampled; frame 1 to interpolation target 0.
    EXPECT_EQ(interpolationTargetsNeeded(2, true, 1), 1u);
    // With 4 samples frame 0 cannot use the normal targets either, so both frames need an
    // interpolation target.
    EXPECT_EQ(interpolationTargetsNeeded(2, true, 4), 2u);
    // Without generation no target is needed, even when multisampled.
    EXPECT_EQ(interpolationTargetsNeeded(1, false, 4), 0u);
}

TEST(FramePacing, TwentyToSixtyGivesThirds) {
    FramePacing pacing;
    for (const std::vector<Frame>& frames : generate(pacing, 20, 60, 2)) {
        expectCurWeights(frames, {1.0f / 3.0f, 2.0f / 3.0f, 1.0f});
    }
}

TEST(FramePacing, ThirtyTo144CarriesTheRemainder) {
    FramePacing pacing;
    const auto workloads = generate(pacing, 30, 144, 2);
    // 144 / 30 gives 4 frames and leaves 24 owed.
    expectCurWeights(workloads[0], {30 / 144.0f, 60 / 144.0f, 90 / 144.0f, 120 / 144.0f});
    // The 24 owed put the first frame at 30 - 24 = 6, and 24 + 144 = 168 is enough for 5 frames.
    expectCurWeights(workloads[1], {6 / 144.0f, 36 / 144.0f, 66 / 144.0f, 96 / 144.0f, 126 / 144.0f});
    // Two workloads add 288 and nine frames use 270, which leaves 18.
    EXPECT_EQ(pacing.accumulated - pacing.consumed, 18u);
}

TEST(FramePacing, ChangingARateRestartsTheAccumulators) {
    FramePacing pacing;
    generate(pacing, 30, 144, 1);  // leaves a remainder of 24
    const auto workloads = generate(pacing, 20, 144, 1);
    // With the old remainder of 24 it would be 168 / 20, which is 8 frames.
    EXPECT_EQ(workloads[0].size(), 7u);  // 144 / 20 from zero, not (144 + 24) / 20
    EXPECT_EQ(pacing.pacedGameRate, 20u);
}

TEST(FramePacing, WithoutGenerationOneFrame) {
    struct Case {
        const char* name;
        bool rerender;
        std::uint32_t rate, target;
        bool displayedKeyEmpty;
        float deltaTime;
    } cases[] = {
        {"target below rate", false, 60, 30, false, 1 / 60.0f},
        {"target equals rate", false, 60, 60, false, 1 / 60.0f},
        {"re-render", true, 30, 60, false, 1 / 30.0f},
        {"unknown game rate", false, 0, 60, false, 1 / 30.0f},
        {"no displayed framebuffer", false, 30, 60, true, 1 / 30.0f},
        {"no target", false, 20, 0, false, 1 / 20.0f},
    };
    for (const Case& c : cases) {
        // The accumulators start with leftovers, and the stored rates already equal the ones
        // passed in, so the restart checked below cannot come from a change of rate.
        FramePacing pacing{500, 100, c.rate, c.target};
        const bool generation = frameGenerationOn(c.rerender, c.rate, c.target, c.displayedKeyEmpty);
        EXPECT_FALSE(generation) << c.name;
        const FramePlan plan = planFrames(pacing, c.rate, c.target, generation);
        EXPECT_EQ(plan.frameCount, 1u) << c.name;
        // Without generation the step follows the game rate even when a higher target is set, as
        // in the re-render row. An unknown game rate counts as 30.
        EXPECT_FLOAT_EQ(plan.deltaTime, c.deltaTime) << c.name;
        // A target of 0 leaves the accumulators as they are; any other target restarts them.
        EXPECT_EQ(pacing.accumulated, c.target == 0 ? 500u : 0u) << c.name;
    }
    // The same rates as the re-render and no-framebuffer rows, with neither condition present, do
    // turn generation on.
    EXPECT_TRUE(frameGenerationOn(false, 30, 60, false));
}

TEST(FrameDeadline, DropsGeneratedFramesThatWouldComeTooLate) {
    // 30 fps: 33333 us per game frame; the workload started 3333 us late, so 30000 remain for
    // two frames, 15000 each.
    const FrameDeadline deadline = FrameDeadline::start(30, 3333, 2);
    EXPECT_EQ(deadline.budget, 33333);
    EXPECT_EQ(deadline.remaining, 30000);
    EXPECT_EQ(deadline.perFrame, 15000);
    EXPECT_FALSE(deadline.dropsFrame(0, 99999, 99999, 0)) << "frame 0 is never dropped";
    // Using exactly the share of 15000 is still in time; one microsecond more, as in the next
    // check, is not.
    EXPECT_FALSE(deadline.dropsFrame(1, 15000, 10000, 1));
    EXPECT_TRUE(deadline.dropsFrame(1, 15001, 0, 1)) << "past its share";
    // 10000 spent plus an average of 20001 makes 30001, one more than the 30000 that remain,
    // although the frame is within its own share.
    EXPECT_TRUE(deadline.dropsFrame(1, 10000, 20001, 1)) << "the average frame would overrun the budget";

    // 33333 - 40000 leaves -6667, so generated frames are dropped even when no time has been spent
    // on them.
    const FrameDeadline late = FrameDeadline::start(30, 40000, 3);
    EXPECT_LT(late.remaining, 0);
    EXPECT_TRUE(late.dropsFrame(1, 0, 0, 1));
    EXPECT_TRUE(late.dropsFrame(2, 0, 0, 1));

    // A game rate of 0 gives no budget to measure against. That means no deadline, so even a full
    // second drops nothing.
    const FrameDeadline unknown = FrameDeadline::start(0, 1000000, 1);
    EXPECT_EQ(unknown.budget, 0);
    EXPECT_FALSE(unknown.dropsFrame(3, 1000000, 1000000, 1));
}

TEST(FrameSettings, GameAspectAndReferenceHeight) {
    FrameSettingsInputs in;
    in.resolution = ResolutionMode::WindowIntegerScale;
    in.swapChainWidth = 1920;
    in.swapChainHeight = 1080;
    struct Case {
        FramebufferSize vi;
        float gameAspect;
        float scale;
    } cases[] = {
        {{0, 0}, 4.0f / 3.0f, 5.0f},      // no picture: 4/3 and 240 rows, ceil(1080 / 240)
        {{320, 240}, 4.0f / 3.0f, 5.0f},
        {{320, 40}, 8.0f, 18.0f},         // reference height at least 60
        {{640, 480}, 4.0f / 3.0f, 3.0f},  // ceil(1080 / 480)
    };
    // The 320 x 40 picture keeps its real aspect of 8, but its scale is taken from 60 rows: 1080 /
    // 60 = 18 instead of 1080 / 40 = 27.
    for (const Case& c : cases) {
        const FrameSettings s = computeFrameSettings(c.vi, in);
        EXPECT_FLOAT_EQ(s.gameAspect, c.gameAspect) << c.vi.height;
        EXPECT_FLOAT_EQ(s.resolutionScale[1], c.scale) << c.vi.height;
        EXPECT_FLOAT_EQ(s.resolutionScale[0], c.scale) << "original aspect: no stretch";
        EXPECT_EQ(s.resolutionScale[2], 0.0f);
    }
    in.swapChainHeight = 0;
    // Without a window height there is nothing to fit, and the scale falls back to 1.
    EXPECT_FLOAT_EQ(computeFrameSettings({320, 240}, in).resolutionScale[1], 1.0f);
    in.resolution = ResolutionMode::Manual;
    in.resolutionMultiplier = 2.5;
    // The manual multiplier is used unrounded and works with the window height still at 0.
    EXPECT_FLOAT_EQ(computeFrameSettings({320, 240}, in).resolutionScale[1], 2.5f);
    // 7 is not a known mode and also ends at a scale of 1.
    in.resolution = 7;
    EXPECT_FLOAT_EQ(computeFrameSettings({320, 240}, in).resolutionScale[1], 1.0f);
}

TEST(FrameSettings, AspectTargetsAndTheirStretch) {
    const FramebufferSize vi{320, 240};
    struct Case {
        const char* name;
        std::uint32_t aspect, ext;
        std::uint32_t swapWidth, swapHeight;
        double extTarget;
        float targetAspect, extFraction;
    } cases[] = {
        {"original", AspectMode::Original, AspectMode::Original, 1920, 1080, 2.0, 4 / 3.0f, 0.0f},
        {"expand", AspectMode::Expand, AspectMode::Expand, 1920, 1080, 2.0, 16 / 9.0f, 1.0f},
        {"expand on a narrow window", AspectMode::Expand, AspectMode::Original, 1000, 1000, 2.0, 4 / 3.0f, 0.0f},
        {"expand without a swap chain", AspectMode::Expand, AspectMode::Manual, 0, 0, 2.0, 4 / 3.0f, 0.0f},
        {"manual", AspectMode::Manual, AspectMode::Manual, 1920, 1080, 1.5, 2.0f, (1.5f - 4 / 3.0f) / (2 - 4 / 3.0f)},
        {"extended beyond the target", AspectMode::Manual, AspectMode::Manual, 1920, 1080, 3.0, 2.0f, 1.0f},
        {"extended below the game", AspectMode::Manual, AspectMode::Manual, 1920, 1080, 1.0, 2.0f, 0.0f},
        {"unknown values", 9, 9, 1920, 1080, 2.0, 4 / 3.0f, 0.0f},
    };
    // The fraction is (extended - game) / (target - game), held between 0 and 1; the manual row
    // gives 0.25. When the target equals the game's 4:3 the divisor is zero and 0 is expected,
    // even with an extended aspect of 2.0. Expand never goes below the game's aspect, so a square
    // window keeps 4:3.
    for (const Case& c : cases) {
        FrameSettingsInputs in;
        in.resolution = ResolutionMode::Manual;
        in.resolutionMultiplier = 3.0;
        in.aspectRatio = c.aspect;
        in.aspectTarget = 2.0;
        in.extAspectRatio = c.ext;
        in.extAspectTarget = c.extTarget;
        in.swapChainWidth = c.swapWidth;
        in.swapChainHeight = c.swapHeight;
        const FrameSettings s = computeFrameSettings(vi, in);
        EXPECT_FLOAT_EQ(s.targetAspect, c.targetAspect) << c.name;
        EXPECT_NEAR(s.extAspectFraction, c.extFraction, 1e-6) << c.name;
        EXPECT_FLOAT_EQ(s.aspectRatioScale, c.targetAspect / (4 / 3.0f)) << c.name;
        // Only the width takes the stretch: expand at 16:9 gives 1.333 x 3 = 4 across and 3 down.
        EXPECT_FLOAT_EQ(s.resolutionScale[0], s.aspectRatioScale * 3.0f) << c.name;
        EXPECT_FLOAT_EQ(s.resolutionScale[1], 3.0f) << c.name;
    }
}

TEST(FrameSettings, TargetRate) {
    struct Case {
        std::uint32_t mode, display, manual, expected;
    } cases[] = {
        {RefreshRateMode::Original, 144, 240, 0},
        {RefreshRateMode::Display, 144, 240, 144},
        {RefreshRateMode::Manual, 144, 240, 144},  // lowered to the display's rate
        {RefreshRateMode::Manual, 0, 240, 240},    // the display's rate is unknown
        {RefreshRateMode::Manual, 144, 90, 90},
        {5, 144, 240, 0},
    };
    // A rate of 0 means no target, which planFrames answers with a single frame. The unknown mode
    // 5 gives the same result as Original.
    for (const Case& c : cases) {
        FrameSettingsInputs in;
        in.refreshRate = c.mode;
        in.displayRefreshRate = c.display;
        in.refreshRateTarget = c.manual;
        in.downsampleMultiplier = 2;
        in.debugToggles = {1, 0};
        const FrameSettings s = computeFrameSettings({320, 240}, in);
        EXPECT_EQ(s.targetRate, c.expected) << c.mode << " " << c.display << " " << c.manual;
        EXPECT_EQ(s.downsampleMultiplier, 2u);
        EXPECT_TRUE(s.debugToggleA);
        EXPECT_FALSE(s.debugToggleB);
    }
}

// The present thread's skips: a record with a newer one waiting is skipped while the queue catches
// up, but a renderer that always finds the next record waiting (slower than the VI) still draws
// every third record instead of none.
TEST(PresentSkips, SkipsForANewerRecordButNeverMoreThanTwoInARow) {
    // One object serves the whole run, because it has to remember how many records were skipped in
    // a row.
    Opal::PresentSkips skips;
    std::string drawn;
    // The six waiting records in the middle give two skips and a draw, twice over. The record
    // after them has nothing newer waiting and is drawn at once, and the last one is skipped
    // again.
    for (const bool newerWaiting : {false, true, false, true, true, true, true, true, true, false, true}) {
        drawn += skips.draws(newerWaiting) ? 'D' : '.';
    }
    EXPECT_EQ(drawn, "D.D..D..DD.");
}
