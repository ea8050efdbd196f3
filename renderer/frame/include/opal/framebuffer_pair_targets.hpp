#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "opal/frame_pacing.hpp"
#include "opal/framebuffer_manager.hpp"
#include "opal/render_target.hpp"
#include "opal/workload.hpp"

// The size rules of a framebuffer pair's native render targets: how the resolution scale is
// adjusted for the pair and what size its targets take (pure functions; any thread), and the
// set-up that finds a pair's framebuffers and targets (the workload thread, under the shared
// resources' present mutex).
namespace Opal {

// Scaled sizes and the even-width rule are the render targets' (`computeScaledSize`,
// `makeScaledWidthEven` in render_target.hpp).

// The misalignment remainder a main target keeps: round(scale y) - misalignment, or 0.
std::int32_t misalignmentRemainder(float scaleY, std::uint32_t misalignment);

// A framebuffer at least one and a half times as tall as the video interface shows (360 rows when
// it shows none) is drawn at half the scale when that scale is at least 2: scale x and y are
// halved (kept at least 1) and the downsample multiplier with them (kept at least 1).
void limitTallFramebuffer(std::uint32_t framebufferHeight, std::uint32_t viHeight, std::array<float, 4>& scale,
                          std::uint32_t& downsampleMultiplier);


// What the pair set-up reads besides the pair: the workload thread's managers (under the shared
// resources' present mutex) and the call's interpolation target.
struct PairSetupContext {
    const Workload& workload;
    const FrameSettings& settings;
    FramebufferManager& framebuffers;
    RenderTargetManager& targets;
    const RenderTarget* interpolationTarget = nullptr;
    std::uint32_t interpolationIndex = 0;
};

// The framebuffers and native targets of one pair, recomputed by each pass.
struct PairTargets {
    std::array<float, 4> scale{1.0f, 1.0f, 0.0f, 0.0f};
    std::uint32_t downsampleMultiplier = 1;
    std::uint32_t framebufferWidth = 0;
    std::uint32_t framebufferHeight = 0;
    Framebuffer* colorFramebuffer = nullptr;
    Framebuffer* depthFramebuffer = nullptr;
    RenderTargetKey colorKey;
    RenderTargetKey depthKey;
    std::uint32_t keyInterpolationIndex = 0;  // non-zero when the colour target is the interpolation target
    RenderTarget* colorTarget = nullptr;
    RenderTarget* depthTarget = nullptr;
    std::uint32_t targetWidth = 0;
    std::uint32_t targetHeight = 0;
    std::uint32_t misalignment = 0;

    // The pair cache's key: the colour key, the depth key, the interpolation index.
    std::array<std::uint32_t, 9> pairKey() const;
};

// How far a frame renders under a debug range: pairs [0, pairLimit) and the first drawLimit draw
// calls of the workload, counted in pair order. A negative last index means no limit; the pair
// limit never exceeds the workload's pair count.
std::uint32_t debugPairLimit(std::int32_t lastPair, std::uint32_t pairCount);
std::uint32_t debugDrawLimit(std::int32_t lastDrawCall, std::uint32_t drawCallCount);
// The draw calls of a pair with pairDrawCalls of its own that may still be recorded once `drawn`
// calls of earlier pairs were counted.
std::uint32_t pairDrawCallLimit(std::uint32_t drawn, std::uint32_t pairDrawCalls, std::uint32_t drawLimit);

// Finds or creates the pair's framebuffer records and render targets (the targets are not grown)
// and sets the main target's scale, downsample multiplier and misalignment. Empty when the pair
// drew nothing.
std::optional<PairTargets> setupFramebufferPair(const PairSetupContext& context, std::uint32_t pairIndex);

// The bookkeeping after a pair's pass: the colour framebuffer (and the depth one where the pass
// touched it: depth RAM rows were drawn, it was last used as colour, or the pair writes depth)
// merges the pair's rectangle at the pair's scale into its modified rectangle and records the
// use, its format and the tag. depthWasColor is the depth framebuffer's usage before the pass.
void markPairDrawn(const PairTargets& targets, const FramebufferPair& pair, std::uint64_t tag, bool depthUploaded,
                   bool depthWasColor);

}  // namespace Opal
