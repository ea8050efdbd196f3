#pragma once

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

#include "opal/framebuffer_operations.hpp"
#include "opal/framebuffer_pair_targets.hpp"
#include "opal/framebuffer_renderer.hpp"
#include "opal/render_target.hpp"

// The first walk over a workload's framebuffer pairs: the native targets of every pair are grown
// to the pair's size, each pair's start and end framebuffer operations are prepared, and every
// colour target is paired with a depth target (the pair's own, else a spare one kept here) that is
// then grown to the colour target's size. Targets whose textures were recreated are listed in
// resizedTargets and their framebuffer objects dropped from the pair cache.
//
// Threads: the workload thread only, under the shared resources' present mutex (the framebuffer
// and render-target managers are the shared ones). The object lives as long as the workload
// queue's renderer; the spare depth target is made at the first pair without a depth image and
// only grows.
namespace Opal {

class RenderWorker;

class PairTargetPasses {
public:
    struct TargetPair {
        RenderTarget* color = nullptr;
        RenderTarget* depth = nullptr;
    };

    // Pairs [firstPair, pairLimit) of the context's workload; pairs past the workload's end are
    // ignored.
    void prepareTargets(RenderWorker& worker, const PairSetupContext& context, std::uint32_t pairLimit,
                        FramebufferOperations& operations, RenderTargetPairCache& pairCache,
                        std::uint32_t firstPair = 0);

    // The depth target a pair without a depth image draws with (null until the first such pair).
    RenderTarget* spareDepthTarget() const { return dummyDepthTarget.get(); }

    // The recording parameters of pair pairIndex that every path that records pairs gives: its
    // targets as set up now (the spare depth target when it has no depth image), the pair cache's
    // framebuffers of the two, the shader cache; the frame-wide members keep their defaults.
    // Nothing when the pair has no targets to draw into.
    std::optional<FramebufferRenderer::PairParams> pairParams(const PairSetupContext& context, std::uint32_t pairIndex,
                                                              RenderTargetPairCache& pairCache, RenderWorker& worker,
                                                              const RasterShaderCache* shaderCache) const;

    // Scratch of the last prepareTargets, kept so that its storage is reused.
    std::unordered_set<RenderTarget*> resizedTargets;
    std::vector<TargetPair> targetPairs;

private:
    void applyOperations(RenderWorker& worker, const PairSetupContext& context,
                         const std::vector<FramebufferOperation>& pairOperations, const std::array<float, 4>& scale,
                         FramebufferOperations& operations);

    std::unique_ptr<RenderTarget> dummyDepthTarget;
    std::vector<RenderTarget*> grownByOperations;
};

}  // namespace Opal
