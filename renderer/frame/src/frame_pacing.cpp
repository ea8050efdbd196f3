/*
 * Derives each workload's aspect, scale and target rate, then decides how many frames to generate,
 * how to weight them and when to drop one. planFrames adds the target rate to an accumulator once
 * per workload, and nextGeneratedFrame consumes the game rate once per frame, so the remainder
 * carries over to the next workload. Both share the caller's FramePacing, so their calls have to
 * stay in that order. FrameDeadline holds the time budget of one workload and is independent of
 * the accumulators.
 */
#include "opal/frame_pacing.hpp"

#include <algorithm>

namespace Opal {

FrameSettings computeFrameSettings(const FramebufferSize& vi, const FrameSettingsInputs& in) {
    FrameSettings s;
    float gameAspect = 4.0f / 3.0f;
    std::uint32_t referenceHeight = 240;
    if (vi.height != 0) {
        gameAspect = static_cast<float>(vi.width) / static_cast<float>(vi.height);
        // The floor of 60 keeps a tiny framebuffer height from producing a huge integer scale
        // below.
        referenceHeight = std::max<std::uint32_t>(vi.height, 60);
    }
    const bool swapChainKnown = in.swapChainWidth != 0 && in.swapChainHeight != 0;
    const float swapChainAspect =
        swapChainKnown ? static_cast<float>(in.swapChainWidth) / static_cast<float>(in.swapChainHeight) : 0.0f;

    float targetAspect = gameAspect;
    if (in.aspectRatio == AspectMode::Expand && swapChainKnown) {
        // Expanding can widen the picture but not narrow it: a window narrower than the game keeps
        // the game's aspect.
        targetAspect = std::max(gameAspect, swapChainAspect);
    } else if (in.aspectRatio == AspectMode::Manual) {
        targetAspect = static_cast<float>(in.aspectTarget);
    }

    float extFraction = 0.0f;
    if (in.extAspectRatio == AspectMode::Expand) {
        extFraction = 1.0f;
    } else if (in.extAspectRatio == AspectMode::Manual && swapChainKnown) {
        const float extended = static_cast<float>(in.extAspectTarget) - gameAspect;
        const float target = targetAspect - gameAspect;
        if (extended > 0.0f && target > 0.0f) {
            // The share of the added width that is used: game 4:3, target 21:9 and extended 16:9
            // give 0.444 / 1.0 = 0.444. When either aspect is no wider than the game's, the share
            // stays 0.
            extFraction = std::clamp(extended / target, 0.0f, 1.0f);
        }
    }

    float scale = 1.0f;
    if (in.resolution == ResolutionMode::WindowIntegerScale && in.swapChainHeight != 0) {
        // Rounds up so that the picture is at least as tall as the window: 1080 over 240 gives 5,
        // which renders 1200 lines.
        const std::uint32_t steps = (in.swapChainHeight + referenceHeight - 1) / referenceHeight;
        scale = static_cast<float>(std::max<std::uint32_t>(1, steps));
    } else if (in.resolution == ResolutionMode::Manual) {
        scale = static_cast<float>(in.resolutionMultiplier);
    }

    s.gameAspect = gameAspect;
    s.targetAspect = targetAspect;
    s.extAspectFraction = extFraction;
    s.aspectRatioScale = targetAspect / gameAspect;
    // The horizontal scale also carries the widening: scale 5 from 4:3 to 16:9 becomes 6.67 across
    // and 5 down.
    s.resolutionScale = {s.aspectRatioScale * scale, scale, 0.0f, 0.0f};
    s.downsampleMultiplier = in.downsampleMultiplier;

    s.targetRate = 0;
    if (in.refreshRate == RefreshRateMode::Display) {
        s.targetRate = in.displayRefreshRate;
    } else if (in.refreshRate == RefreshRateMode::Manual) {
        s.targetRate = in.refreshRateTarget;
        // A manual rate is capped at the display's; a display rate of 0 means unknown and sets no
        // cap.
        if (in.displayRefreshRate != 0 && in.displayRefreshRate < s.targetRate) {
            s.targetRate = in.displayRefreshRate;
        }
    }
    s.debugToggleA = in.debugToggles[0] != 0;
    s.debugToggleB = in.debugToggles[1] != 0;
    return s;
}

// Requiring a non-zero game rate here also protects planFrames, which divides by it when
// generation is on.
bool frameGenerationOn(bool rerender, std::uint32_t gameRate, std::uint32_t targetRate, bool displayedKeyEmpty) {
    return !rerender && gameRate != 0 && targetRate > gameRate && !displayedKeyEmpty;
}

FramePlan planFrames(FramePacing& pacing, std::uint32_t gameRate, std::uint32_t targetRate, bool generation) {
    FramePlan plan;
    plan.deltaTime = gameRate != 0 ? 1.0f / static_cast<float>(gameRate) : 1.0f / 30.0f;
    if (targetRate == 0) {
        return plan;  // the accumulators are left as they are
    }
    const bool ratesChanged = gameRate != pacing.pacedGameRate || targetRate != pacing.pacedTargetRate;
    // Old remainders mean nothing at other rates, and clearing them while generation is off lets
    // it start again from zero.
    if (!generation || ratesChanged) {
        pacing.accumulated = 0;
        pacing.consumed = 0;
        pacing.pacedGameRate = gameRate;
        pacing.pacedTargetRate = targetRate;
    }
    if (!generation) {
        return plan;
    }
    pacing.accumulated += targetRate;
    const std::int64_t owed = static_cast<std::int64_t>(pacing.accumulated) - static_cast<std::int64_t>(pacing.consumed);
    // Whole frames owed; the rest waits for the next workload. From 25 to 60, successive workloads
    // get 2, 2, 3, 2 and 3 frames, 12 for 5. Each planned frame, drawn or dropped, has to pass
    // through nextGeneratedFrame, or it is owed again.
    plan.frameCount = static_cast<std::uint32_t>(owed / static_cast<std::int64_t>(gameRate));
    plan.deltaTime = 1.0f / static_cast<float>(targetRate);
    return plan;
}

namespace {

// Position between the previous game frame at 0 and the current one at 1. The clamp matters when a
// remainder was carried: at 25 to 60 the second workload starts with (50 + 60 - 120) / 60, which
// is below zero.
float weightOf(const FramePacing& pacing, std::uint32_t targetRate) {
    const std::int64_t difference = static_cast<std::int64_t>(pacing.consumed) + targetRate -
                                    static_cast<std::int64_t>(pacing.accumulated);
    return std::clamp(static_cast<float>(difference) / static_cast<float>(targetRate), 0.0f, 1.0f);
}

}  // namespace

// prev is where the last generated frame stood and cur where this one stands: from 20 to 60 the
// pairs are 0 and 0.33, 0.33 and 0.67, 0.67 and 1.
FrameWeights nextGeneratedFrame(FramePacing& pacing, std::uint32_t gameRate, std::uint32_t targetRate) {
    FrameWeights weights;
    weights.prev = weightOf(pacing, targetRate);
    pacing.consumed += gameRate;
    weights.cur = weightOf(pacing, targetRate);
    return weights;
}

std::uint32_t interpolationTargetsNeeded(std::uint32_t frameCount, bool generation, std::uint32_t sampleCount) {
    if (frameCount == 0) return 0;
    // One frame can use the normal targets, so three frames need two more. Generated frames with
    // multisampling need a target each, three here.
    return !generation || sampleCount < 2 ? frameCount - 1 : frameCount;
}

// At rate 20 the budget is 50000 microseconds; a workload taken 5000 ago has 45000 left, or 15000
// for each of three frames. A late workload gets a negative remainder, which drops every frame
// after the first.
FrameDeadline FrameDeadline::start(std::uint32_t gameRate, std::int64_t microsecondsSinceTaken,
                                   std::uint32_t frameCount) {
    FrameDeadline deadline;
    deadline.budget = gameRate != 0 ? 1000000 / static_cast<std::int64_t>(gameRate) : 0;
    deadline.remaining = deadline.budget - microsecondsSinceTaken;
    deadline.perFrame = frameCount != 0 ? deadline.remaining / static_cast<std::int64_t>(frameCount) : 0;
    return deadline;
}

// Frame 0 is always kept, and a budget of 0 means no deadline. With the numbers above, frame 2 is
// dropped once 30000 has elapsed, or earlier when the average frame time no longer fits: 29000 +
// 17000 exceeds 45000.
bool FrameDeadline::dropsFrame(std::uint32_t i, std::int64_t elapsed, std::int64_t processingTime,
                               std::uint32_t processed) const {
    if (i == 0 || budget == 0) return false;
    const std::int64_t average = processed != 0 ? processingTime / processed : 0;
    return elapsed > static_cast<std::int64_t>(i) * perFrame || average + elapsed > remaining;
}

}  // namespace Opal
