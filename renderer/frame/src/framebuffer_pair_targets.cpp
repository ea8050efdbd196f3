/*
 * Turns one framebuffer pair of a workload into the framebuffers, render targets, scale and size
 * it is drawn with, and records afterwards what was drawn. setupFramebufferPair builds a
 * PairTargets and also writes the final scale and misalignment into the shared render targets.
 * markPairDrawn takes that result and updates the framebuffers' drawn area, usage and last-use
 * tag. The limit functions turn debug indices into counts of pairs and draw calls.
 */
#include "opal/framebuffer_pair_targets.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Opal {

// The result is negative when the misalignment exceeds the rounded scale, so the caller clamps it
// before storing it unsigned. A scale of 3 with a misalignment of 1 gives 2.
std::int32_t misalignmentRemainder(float scaleY, std::uint32_t misalignment) {
    if (misalignment == 0) return 0;
    return static_cast<std::int32_t>(std::lround(scaleY)) - static_cast<std::int32_t>(misalignment);
}

void limitTallFramebuffer(std::uint32_t framebufferHeight, std::uint32_t viHeight, std::array<float, 4>& scale,
                          std::uint32_t& downsampleMultiplier) {
    // With a VI height of 240 the limit is 360, the same as the fallback for an unknown height. A
    // 480-line framebuffer at scale 4 with multiplier 4 then drops to scale 2 and multiplier 2.
    const std::uint32_t limit = viHeight != 0 ? viHeight * 3 / 2 : 360;
    if (framebufferHeight < limit || scale[1] < 2.0f) return;
    scale[0] = std::max(1.0f, scale[0] * 0.5f);
    scale[1] = std::max(1.0f, scale[1] * 0.5f);
    downsampleMultiplier = std::max<std::uint32_t>(1, downsampleMultiplier / 2);
}


std::uint32_t debugPairLimit(std::int32_t lastPair, std::uint32_t pairCount) {
    // A negative index means no limit. Otherwise the index is inclusive, so lastPair 2 of 5 pairs
    // gives 3.
    if (lastPair < 0) return pairCount;
    return std::min(static_cast<std::uint32_t>(lastPair) + 1u, pairCount);
}

std::uint32_t debugDrawLimit(std::int32_t lastDrawCall, std::uint32_t drawCallCount) {
    // Unlike the pair limit this is not clamped to the count; pairDrawCallLimit does the clamping
    // for each pair.
    return lastDrawCall < 0 ? drawCallCount : static_cast<std::uint32_t>(lastDrawCall) + 1u;
}

std::uint32_t pairDrawCallLimit(std::uint32_t drawn, std::uint32_t pairDrawCalls, std::uint32_t drawLimit) {
    // Returning early keeps the unsigned subtraction below from wrapping. With 10 drawn, a limit
    // of 15 and 8 calls in the pair, 5 remain.
    if (drawn >= drawLimit) return 0;
    return std::min(pairDrawCalls, drawLimit - drawn);
}

std::array<std::uint32_t, 9> PairTargets::pairKey() const {
    return {colorKey.address, colorKey.width, colorKey.siz,   colorKey.usage, depthKey.address,
            depthKey.width,   depthKey.siz,   depthKey.usage, keyInterpolationIndex};
}

std::optional<PairTargets> setupFramebufferPair(const PairSetupContext& context, std::uint32_t pairIndex) {
    const Workload& workload = context.workload;
    // Both the stated count and the real vector size are checked, since either may be the smaller
    // one.
    if (pairIndex >= workload.framebufferPairCount || pairIndex >= workload.framebufferPairs.size()) {
        return std::nullopt;
    }
    const FramebufferPair& pair = workload.framebufferPairs[pairIndex];
    if (pair.drawColorRect.isEmpty()) return std::nullopt;

    PairTargets out;
    out.scale = {context.settings.resolutionScale[0], context.settings.resolutionScale[1], 0.0f, 0.0f};
    out.framebufferWidth = pair.colorWidth;
    out.framebufferHeight = static_cast<std::uint32_t>(std::max(0, pair.drawColorRect.bottom(true)));
    out.downsampleMultiplier = context.settings.downsampleMultiplier;
    // Must run before any size is computed, because the scaled size and the scale stored in the
    // targets come from the values it may halve.
    limitTallFramebuffer(out.framebufferHeight, workload.viFramebufferSize.height, out.scale,
                         out.downsampleMultiplier);

    // Bit 0: the colour image is a depth image.
    const bool colorIsDepth = (pair.flags & 1u) != 0;
    // When the colour image is itself a depth image, the pair gets a depth framebuffer at the
    // colour address and no colour framebuffer. Either way at least one of the two exists.
    if (pair.depthRead || pair.depthWrite || colorIsDepth) {
        const std::uint32_t depthAddress = colorIsDepth ? pair.colorAddress : pair.depthAddress;
        out.depthFramebuffer =
            &context.framebuffers.getOrCreate(depthAddress, 2, out.framebufferWidth, out.framebufferHeight);
    }
    if (!colorIsDepth) {
        out.colorFramebuffer = &context.framebuffers.getOrCreate(pair.colorAddress, pair.colorSiz,
                                                                 out.framebufferWidth, out.framebufferHeight);
    }

    if (out.colorFramebuffer != nullptr) {
        out.colorKey = {out.colorFramebuffer->address, out.colorFramebuffer->width, out.colorFramebuffer->siz, 1};
        out.colorTarget = &context.targets.get(out.colorKey);
        if (out.colorTarget == context.interpolationTarget) out.keyInterpolationIndex = context.interpolationIndex;
    }

    std::array<float, 2> scale2{out.scale[0], out.scale[1]};
    makeScaledWidthEven(out.framebufferWidth, scale2);
    // Only the horizontal scale is taken back from the width adjustment.
    out.scale[0] = scale2[0];
    const ScaledSize scaled = computeScaledSize(out.framebufferWidth, out.framebufferHeight, scale2);
    out.misalignment = scaled.misalignment;
    out.targetWidth = scaled.width;
    out.targetHeight = scaled.height;

    if (out.depthFramebuffer != nullptr) {
        out.depthKey = {out.depthFramebuffer->address, out.depthFramebuffer->width, out.depthFramebuffer->siz, 2};
        out.depthTarget = &context.targets.get(out.depthKey);
        out.depthTarget->resolutionScale = out.scale;
        // The pair's size never falls below that of a target it uses, so an existing larger target
        // keeps its dimensions.
        out.targetWidth = std::max(out.targetWidth, out.depthTarget->width);
        out.targetHeight = std::max(out.targetHeight, out.depthTarget->height);
    }
    if (out.colorTarget != nullptr) {
        out.targetWidth = std::max(out.targetWidth, out.colorTarget->width);
        out.targetHeight = std::max(out.targetHeight, out.colorTarget->height);
    }

    // The colour target carries the downsampling values; a pair that draws straight into a depth
    // image stores them in the depth target.
    RenderTarget* main = out.colorTarget != nullptr ? out.colorTarget : out.depthTarget;
    if (main != nullptr) {
        main->resolutionScale = out.scale;
        main->downsampleFactor = out.downsampleMultiplier;
        main->horizontalMisalignment = out.misalignment;
        main->downsampleMisalignment =
            static_cast<std::uint32_t>(std::max(0, misalignmentRemainder(out.scale[1], out.misalignment)));
    }
    return out;
}

void markPairDrawn(const PairTargets& targets, const FramebufferPair& pair, std::uint64_t tag, bool depthUploaded,
                   bool depthWasColor) {
    const auto record = [&](Framebuffer& framebuffer, const QuarterPixelRect& rect, std::int32_t usage,
                            std::uint8_t fmt) {
        QuarterPixelRect scaled;
        // Framebuffer rectangles are kept in scaled units and grow by merging, so earlier draws
        // stay covered.
        framebuffer.drawRect.merge(rect.scaled(targets.scale[0], targets.scale[1], scaled));
        framebuffer.usage = usage;
        framebuffer.fmt = fmt;
        framebuffer.lastUseTag = tag;
    };
    QuarterPixelRect depthRect;
    bool updateDepth = true;
    if (targets.colorFramebuffer != nullptr) {
        record(*targets.colorFramebuffer, pair.drawColorRect, 1, pair.colorFmt);
        depthRect = pair.drawDepthRect;
        // Depth that was merely read keeps its old rectangle and tag. Without a colour framebuffer
        // the depth image is what was drawn, so it is recorded with the colour rectangle.
        updateDepth = depthUploaded || depthWasColor || pair.depthWrite;
    } else {
        depthRect = pair.drawColorRect;
    }
    if (targets.depthFramebuffer != nullptr && updateDepth && !depthRect.isNull()) {
        record(*targets.depthFramebuffer, depthRect, 2, 5);
    }
}

}  // namespace Opal
