/*
 * Sizes the render targets that a workload's framebuffer pairs draw into, then builds the
 * parameters for drawing one pair. prepareTargets walks a range of pairs, sizes their colour and
 * depth targets, prepares their operations and gathers the targets that changed in resizedTargets,
 * which it finally removes from the pair cache. pairParams sets a pair up again from the context
 * and takes its framebuffers from that cache, so it belongs after prepareTargets. Pairs without a
 * depth framebuffer share one dummy depth target.
 */
#include "opal/pair_target_passes.hpp"

#include <algorithm>

#include "opal/render_worker.hpp"

namespace Opal {

void PairTargetPasses::prepareTargets(RenderWorker& worker, const PairSetupContext& context, std::uint32_t pairLimit,
                                      FramebufferOperations& operations, RenderTargetPairCache& pairCache,
                                      std::uint32_t firstPair) {
    resizedTargets.clear();
    targetPairs.clear();
    const std::vector<FramebufferPair>& pairs = context.workload.framebufferPairs;
    // The smallest bound wins, which keeps pairs[j] in range: with a pairLimit of 10, a count of 4
    // and 6 stored pairs, the loop stops before index 4.
    const std::uint32_t limit =
        std::min({pairLimit, context.workload.framebufferPairCount, static_cast<std::uint32_t>(pairs.size())});
    for (std::uint32_t j = firstPair; j < limit; ++j) {
        const std::optional<PairTargets> pair = setupFramebufferPair(context, j);
        // A pair that cannot be set up still has its operations prepared below, with the scale
        // from the settings.
        std::array<float, 4> scale = context.settings.resolutionScale;
        if (pair.has_value()) {
            scale = pair->scale;
            if (pair->colorTarget != nullptr &&
                pair->colorTarget->ensureSize(worker, pair->targetWidth, pair->targetHeight)) {
                resizedTargets.insert(pair->colorTarget);
                pair->colorFramebuffer->loadedRows = 0;
            }
            if (pair->depthFramebuffer == nullptr) {
                if (dummyDepthTarget == nullptr) {
                    dummyDepthTarget = std::make_unique<RenderTarget>(0, 2, context.targets.multisampling,
                                                                      context.targets.highPrecisionColor);
                }
                if (dummyDepthTarget->ensureSize(worker, pair->targetWidth, pair->targetHeight)) {
                    resizedTargets.insert(dummyDepthTarget.get());
                }
                if (pair->colorTarget != nullptr) targetPairs.push_back({pair->colorTarget, dummyDepthTarget.get()});
            } else if (pair->depthTarget != nullptr) {
                if (pair->colorTarget != nullptr) targetPairs.push_back({pair->colorTarget, pair->depthTarget});
                if (pair->depthTarget->ensureSize(worker, pair->targetWidth, pair->targetHeight)) {
                    resizedTargets.insert(pair->depthTarget);
                    pair->depthFramebuffer->loadedRows = 0;
                }
            }
        }
        applyOperations(worker, context, pairs[j].startOperations, scale, operations);
        applyOperations(worker, context, pairs[j].endOperations, scale, operations);
    }

    // A colour target can change size after its depth partner was sized, through a later pair or
    // an operation. If pair 0 asks for 320 by 240 and pair 1 takes the same colour target to 320
    // by 480, this loop asks pair 0's depth target for 480 rows as well.
    for (const TargetPair& targets : targetPairs) {
        if (targets.depth->ensureSize(worker, targets.color->width, targets.color->height)) {
            resizedTargets.insert(targets.depth);
        }
    }
    // This waits until the set also holds the targets resized by operations and by the second
    // loop, so that pairParams does not get framebuffers made for an earlier size.
    for (RenderTarget* target : resizedTargets) pairCache.removeTarget(target);
}

void PairTargetPasses::applyOperations(RenderWorker& worker, const PairSetupContext& context,
                                       const std::vector<FramebufferOperation>& pairOperations,
                                       const std::array<float, 4>& scale, FramebufferOperations& operations) {
    if (pairOperations.empty()) return;
    // The list is reused between calls, so it is emptied first; its targets are then merged into
    // resizedTargets, which keeps collecting across pairs.
    grownByOperations.clear();
    operations.prepareOperations(context.framebuffers, worker, pairOperations, {scale[0], scale[1]}, context.targets,
                                 grownByOperations);
    resizedTargets.insert(grownByOperations.begin(), grownByOperations.end());
}

std::optional<FramebufferRenderer::PairParams> PairTargetPasses::pairParams(const PairSetupContext& context,
                                                                            std::uint32_t pairIndex,
                                                                            RenderTargetPairCache& pairCache,
                                                                            RenderWorker& worker,
                                                                            const RasterShaderCache* shaderCache) const {
    const std::optional<PairTargets> t = setupFramebufferPair(context, pairIndex);
    RenderTarget* depth = t.has_value() && t->depthTarget != nullptr ? t->depthTarget : spareDepthTarget();
    if (!t.has_value() || depth == nullptr) return std::nullopt;
    // The parameters take plain pointers from this cache entry, so they must not be used after the
    // entry is removed.
    RenderTargetPairCache::Entry& objects = pairCache.get(t->pairKey(), t->colorTarget, depth);
    FramebufferRenderer::PairParams params;
    params.worker = &worker;
    params.colorTarget = t->colorTarget;
    params.depthTarget = depth;
    params.framebuffer = objects.framebuffer.get();
    params.readOnlyDepthFramebuffer = objects.readOnlyDepthFramebuffer.get();
    params.workload = &context.workload;
    params.pairIndex = pairIndex;
    params.fbWidth = t->framebufferWidth;
    params.nativeWidth = t->targetWidth;
    params.nativeHeight = t->targetHeight;
    params.shaderCache = shaderCache;
    params.resolutionScale = t->scale;
    params.horizontalMisalignment = static_cast<float>(t->misalignment);
    return params;
}

}  // namespace Opal
