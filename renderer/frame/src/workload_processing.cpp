/*
 * Renders one workload for one frame, either the game's own or a generated one, and returns once
 * the GPU has finished. processWorkload gathers the uploads to wait for, prepares the render
 * targets and records the draws, then fills one command list in which recordPairs places each
 * framebuffer pair between its memory operations. prepareColor and prepareDepth settle what a
 * target holds before its pair draws: a clear, a copy from the last use of the same memory, or
 * rows from the RAM snapshot. Processing and resetting both take the present mutex when one is
 * set, since both change the shared targets and framebuffers.
 */
#include "opal/workload_processing.hpp"

#include <algorithm>
#include <cmath>

#include "opal/draw_buffer_slots.hpp"
#include "opal/framebuffer.hpp"
#include "opal/framebuffer_change_uploads.hpp"
#include "opal/textures/texture_cache.hpp"

namespace Opal {

namespace {

// The record keeps the raw source pointer and the address of the target, so both have to outlive
// the submission.
BufferUpload uploadOf(const void* source, std::uint64_t count, std::uint64_t stride, std::uint32_t flags,
                      StagedBuffer& target) {
    BufferUpload upload;
    upload.source = source;
    upload.first = 0;
    upload.end = count;
    upload.stride = stride;
    upload.usageFlags = flags;
    upload.target = &target;
    return upload;
}

// The last use's target of a framebuffer that is now used otherwise is copied into the new
// target over the framebuffer's modified rectangle; true when it was (the usage is then reset).
bool copyLastUse(RenderWorker& worker, RenderTargetManager& targets, Framebuffer& framebuffer, RenderTarget& into,
                 ShaderLibrary& library) {
    const RenderTargetKey key{framebuffer.address, framebuffer.width, framebuffer.siz,
                              static_cast<std::uint32_t>(framebuffer.usage)};
    RenderTarget& last = targets.get(key);
    if (last.isEmpty()) return false;
    const QuarterPixelRect& r = framebuffer.drawRect;
    // With an empty rectangle no pixels are copied, yet the usage is still reset and the result is
    // true.
    if (!r.isEmpty()) {
        // The edges are signed and may be negative; without the clamp a -1 would become 4294967295
        // in the cast.
        into.copyFromTarget(worker, last, static_cast<std::uint32_t>(std::max(0, r.left(false))),
                            static_cast<std::uint32_t>(std::max(0, r.top(false))),
                            static_cast<std::uint32_t>(std::max(0, r.width(false, true))),
                            static_cast<std::uint32_t>(std::max(0, r.height(false, true))), library);
    }
    framebuffer.resetUsage();
    return true;
}

}  // namespace

WorkloadProcessor::WorkloadProcessor(const WorkloadProcessorSetup& setup) : setupRecord(setup) {
    rhi::RenderDevice& device = *setup.device;
    // The command list and fence are made before the worker, which is given references to them,
    // and the renderer after the worker for the same reason.
    list = setup.queue->create_command_list();
    fence = device.create_command_fence();
    worker = std::make_unique<RenderWorker>(device, *setup.queue, *list, *fence, "Workload Graphics");
    queryPool = device.create_query_pool(2);
    renderer = std::make_unique<FramebufferRenderer>(*worker, *setup.shaderLibrary);
    drawBufferSets = std::make_unique<DrawBufferSets>(device);
    world = std::make_unique<RSPWorld>(device);
    tileUploader = std::make_unique<BufferUploader>(device);
    velocityUploads = std::make_unique<BufferUploader>(device);
    for (std::size_t i = 0; i < interpolationUploaders.size(); ++i) {
        interpolationUploaders[i] = std::make_unique<BufferUploader>(device);
        // Uploader i is the sink of upload list i, which lets one InterpolatedUpload value index
        // both arrays. The sink is a raw pointer; the uploader stays owned by this class.
        interpolationUploads[i].setSink(interpolationUploaders[i].get());
    }
    pairCache = std::make_unique<RenderTargetPairCache>(device);
}

WorkloadProcessor::~WorkloadProcessor() {
    // Released by hand so that these go before the remaining members, whatever the order of
    // declaration. The renderer was built on the worker, which has to outlive it.
    pairCache.reset();
    interpolationTargets.clear();
    renderer.reset();
}

void WorkloadProcessor::renderFrame(const WorkloadFrame& frame) { processWorkload(frame); }

void WorkloadProcessor::resetTargets() {
    std::unique_lock<std::mutex> present;
    // Without a mutex the lock object stays empty and nothing is locked. A std::mutex is not
    // recursive, so the caller must not already hold it.
    if (setupRecord.presentMutex != nullptr) present = std::unique_lock<std::mutex>(*setupRecord.presentMutex);
    // Targets, framebuffers and what was derived from them are dropped together under the lock, so
    // no later workload meets a cached pair whose targets are gone.
    pairCache->clear();
    setupRecord.renderTargets->clear();
    *setupRecord.framebuffers = FramebufferManager();
    interpolationTargets.clear();
    pairPasses = PairTargetPasses();
    renderer->releaseDummies();
}

RenderTarget* WorkloadProcessor::colorTargetOf(std::uint32_t address, std::uint32_t width, std::uint32_t siz) {
    const RenderTargetKey key{address, width, siz, 1};
    // Looked up with find, so an unknown key yields null and no target is made. The manager still
    // owns the result, which must not be kept across resetTargets.
    auto it = setupRecord.renderTargets->targets.find(key.hash());
    return it == setupRecord.renderTargets->targets.end() ? nullptr : it->second.get();
}

namespace {

enum InterpolatedUpload : std::size_t { kViewProjUpload, kWorldUpload, kTileUpload, kLookAtUpload };

}  // namespace

// The game frame's matrices at the frame's weights: view-projections when a projection may change
// (a corrected aspect, a matched previous frame, the debug camera), world matrices with their
// previous and inverse-transposed lists when the previous frame is matched, tiles and look-ats when
// the match found them moving. Without interpolation the game's own matrices are uploaded.
void WorkloadProcessor::uploadInterpolated(const WorkloadFrame& frame) {
    const DebugCamera camera = debugCameraOf(frame.workload.debuggerCamera);
    const InterpolationContext context{frame.ring,           frame.current,
                                       frame.previous,       frame.curFrameWeight,
                                       frame.prevFrameWeight, frame.settings.aspectRatioScale,
                                       &camera};
    const bool matchedBefore = frame.previous.matched;
    // A matched previous frame implies viewProj, so three cases remain: both kinds interpolated,
    // only view-projections, or neither. The tolerance treats a scale within a millionth of 1 as
    // no correction.
    const bool viewProj = std::abs(context.aspectRatioScale - 1.0f) > 1e-6f || matchedBefore || hasDebugCamera(context);
    if (viewProj) {
        interpolateViewProjTransforms(context);
        interpolationUploads[kViewProjUpload].uploadViewProjTransforms(context);
    }
    if (matchedBefore) {
        interpolateWorldTransforms(context);
        interpolationUploads[kWorldUpload].uploadWorldTransforms(context);
    }
    // Fills what the branches above left out, because drawBufferSets->bind is given both matrix
    // buffers in every case.
    if (!viewProj || !matchedBefore) {
        scratchUploads.clear();
        for (std::uint32_t slot : frame.current.workloads) {
            WorkloadDrawData& data = frame.ring[slot & 3u]->drawData;
            if (!viewProj) {
                scratchUploads.push_back(uploadOf(data.viewProjTransforms.data(), data.viewProjTransforms.size(),
                                                  sizeof(float4x4), rhi::BufferFlag::STORAGE,
                                                  data.buffers[DrawBufferSlot::kInterpolatedViewProjTransforms]));
            }
            if (!matchedBefore) {
                scratchUploads.push_back(uploadOf(data.worldTransforms.data(), data.worldTransforms.size(),
                                                  sizeof(float4x4), rhi::BufferFlag::STORAGE,
                                                  data.buffers[DrawBufferSlot::kInterpolatedWorldTransforms]));
            }
        }
        // The view-projection uploader carries them when it did not run, else the world one.
        interpolationUploaders[viewProj ? kWorldUpload : kViewProjUpload]->submit(*worker, scratchUploads);
    }
    // This uploader carries something in all three cases, the world uploader whenever viewProj is
    // set.
    uploadersToWait.push_back(interpolationUploaders[kViewProjUpload].get());
    if (viewProj || matchedBefore) uploadersToWait.push_back(interpolationUploaders[kWorldUpload].get());
    if (frame.match.tilesChanged) {
        interpolateTiles(context);
        interpolationUploads[kTileUpload].uploadTiles(context);
        // uploadTiles submits nothing when no workload has a valid match, and then there is
        // nothing to wait for.
        if (!interpolationUploads[kTileUpload].lastUploads().empty()) {
            uploadersToWait.push_back(interpolationUploaders[kTileUpload].get());
        }
    }
    if (frame.match.lookAtsChanged) {
        interpolateLookAts(context);
        interpolationUploads[kLookAtUpload].uploadLookAts(context);
        if (!interpolationUploads[kLookAtUpload].lastUploads().empty()) {
            uploadersToWait.push_back(interpolationUploaders[kLookAtUpload].get());
        }
    }
}

// The target a generated frame draws the displayed framebuffer into: made on first need with the
// displayed framebuffer's address, single-sampled, and kept for later workloads.
RenderTarget* WorkloadProcessor::interpolationTargetFor(const WorkloadFrame& frame) {
    // Index 0 is the game's own frame, which draws into its normal target. Without a displayed key
    // there is no framebuffer to replace.
    if (frame.interpolationIndex == 0 || frame.rendered.displayedKeyEmpty()) return nullptr;
    const std::uint32_t index = frame.interpolationIndex - 1;
    // Targets are numbered by interpolationIndex - 1 and gaps are filled on the way: index 3 on an
    // empty list makes entries 0, 1 and 2. Each has its own heap object, so earlier pointers stay
    // valid when the list grows.
    while (interpolationTargets.size() <= index) {
        interpolationTargets.push_back(std::make_unique<RenderTarget>(frame.rendered.displayedAddress, 1,
                                                                       rhi::MultisamplingDescription{},
                                                                       setupRecord.renderTargets->highPrecisionColor));
    }
    return interpolationTargets[index].get();
}

void WorkloadProcessor::processWorkload(const WorkloadFrame& frame) {
    std::unique_lock<std::mutex> present;
    // Held to the end of the function and so past worker->wait(): whoever takes the same mutex to
    // present does not meet a half-drawn target.
    if (setupRecord.presentMutex != nullptr) present = std::unique_lock<std::mutex>(*setupRecord.presentMutex);
    FramebufferManager& framebuffers = *setupRecord.framebuffers;
    RenderTargetManager& targets = *setupRecord.renderTargets;
    Workload& w = frame.workload;
    uploadersToWait.clear();
    // The flush filled this slot's draw-data uploader (one per slot, so the next workload's flush
    // never writes into the one being waited for); the single uploader is the fallback of tests.
    BufferUploader* drawData = setupRecord.slotDrawDataUploaders[frame.slot % WorkloadQueue::kSlotCount];
    if (drawData == nullptr) drawData = setupRecord.drawDataUploader;
    // Only for frame 0: the draw data is uploaded once per workload, and its further frames reuse
    // the same buffers.
    if (drawData != nullptr && frame.frameIndex == 0) uploadersToWait.push_back(drawData);
    if (frame.frameIndex == 0 && frame.match.velocityUploadsSubmitted) uploadersToWait.push_back(velocityUploads.get());
    // Comes before drawBufferSets->bind, which is given the device buffers that these uploads
    // fill.
    uploadInterpolated(frame);
    framebuffers.resetTrackedRegions();

    // A generated frame draws the displayed framebuffer into its interpolation target: every
    // lookup of that framebuffer's colour target during this frame yields it.
    RenderTarget* interpolation = interpolationTargetFor(frame);
    const RenderTargetKey displayedKey{frame.rendered.displayedAddress, frame.rendered.displayedWidth,
                                       frame.rendered.displayedPixelSize, 1};
    // An interpolation target has one sample, so it can stand in for the displayed target only
    // when the other targets are single-sampled too. With multisampling the pair is drawn into its
    // normal target and recordPairs copies the result over.
    const bool overridden = interpolation != nullptr && targets.multisampling.sampleCount < 2;
    if (overridden) targets.setOverride(displayedKey, interpolation);

    w.clearTransformCountsA();
    const VertexOutputs outputs = {&w.transformOutputs[0], &w.transformOutputs[1], &w.transformOutputs[2]};
    drawBufferSets->bind(*worker, w.drawData,
                         w.drawData.buffers[DrawBufferSlot::kInterpolatedViewProjTransforms].deviceBuffer.get(),
                         w.drawData.buffers[DrawBufferSlot::kInterpolatedWorldTransforms].deviceBuffer.get(), outputs,
                         frame.prevFrameWeight, frame.curFrameWeight);
    // The previous and inverse world matrices are uploaded only when the previous frame is
    // matched, so the world pass depends on the same condition.
    const bool worldPass = frame.previous.matched;
    if (worldPass) {
        w.clearTransformCountsB();
        world->update(w, frame.prevFrameWeight, frame.curFrameWeight);
    }

    const std::uint32_t pairCount =
        std::min<std::uint32_t>(w.framebufferPairCount, static_cast<std::uint32_t>(w.framebufferPairs.size()));
    const std::uint32_t pairLimit = debugPairLimit(w.debugRange[1], pairCount);
    const PairSetupContext context{w, frame.settings, framebuffers, targets, interpolation, frame.interpolationIndex};
    pairPasses.prepareTargets(*worker, context, pairLimit, operations, *pairCache);

    TextureCache* textureCache = setupRecord.textureCache;
    if (textureCache != nullptr) {
        // Paired with the decrementLock after the wait, so the cache stays locked for as long as
        // the GPU may read textures from the snapshot.
        textureCache->incrementLock();
        renderer->snapshotTextureCache(*textureCache);
    }
    for (std::uint32_t j = 0; j < pairLimit; ++j) framebuffers.removeFramebuffers(w.framebufferPairs[j].discards);
    // The last workload's textures can be released here, because its processWorkload call waited
    // for the GPU before it returned.
    temporaryTextures.releaseAll();
    operations.resetCounter();
    renderer->beginFrame(*worker, frame.ubershadersVisible ? 1u : 0u, w.ditherNoiseStrength,
                         targets.multisampling);

    // Draw records.
    const std::uint32_t drawLimit = debugDrawLimit(w.debugRange[3], w.drawCallCounter);
    std::uint32_t drawn = 0;
    for (std::uint32_t j = 0; j < pairLimit; ++j) {
        const FramebufferPair& pair = w.framebufferPairs[j];
        std::optional<FramebufferRenderer::PairParams> params =
            pairPasses.pairParams(context, j, *pairCache, *worker, setupRecord.shaderCache);
        if (params.has_value()) {
            params->gameAspect = frame.settings.gameAspect;
            params->targetAspect = frame.settings.targetAspect;
            params->extendedFraction = frame.settings.extAspectFraction;
            params->ubershadersOnly = frame.ubershadersOnly;
            params->postBlendNoise = setupRecord.postBlendNoise;
            params->postBlendNoiseNegative = setupRecord.postBlendNoiseNegative;
            params->maxDrawCalls = pairDrawCallLimit(drawn, pair.drawCallCount, drawLimit);
            renderer->recordFramebufferPair(*params);
        }
        // Counted for pairs without parameters too, so that drawLimit refers to positions in the
        // whole workload: after pairs of 30 and 20 calls, drawn is 50 even if the second was not
        // recorded.
        drawn += pair.drawCallCount;
    }

    if (!w.drawData.gpuTiles.empty()) {
        // The two lists may differ in length, so textures are resolved up to the shorter one,
        // while the upload below covers all of gpuTiles.
        const std::size_t tileCount = std::min(w.drawData.gpuTiles.size(), w.drawData.drawCallTiles.size());
        renderer->resolveTextures(w.drawData.drawCallTiles.data(), tileCount, w.drawData.gpuTiles.data(),
                                  &framebuffers, textureCache, w.id);
        scratchUploads.clear();
        scratchUploads.push_back(uploadOf(w.drawData.gpuTiles.data(), w.drawData.gpuTiles.size(), sizeof(GPUTile),
                                          rhi::BufferFlag::STORAGE, w.drawData.buffers[DrawBufferSlot::kGPUTiles]));
        tileUploader->submit(*worker, scratchUploads);
        uploadersToWait.push_back(tileUploader.get());
    }

    rhi::RenderCommandList& commands = worker->commandList();
    commands.begin();
    commands.reset_query_pool(queryPool.get(), 0, 2);
    commands.write_timestamp(queryPool.get(), 0);
    renderer->uploadBuffers(*worker, w);
    renderer->beginPasses(*worker, uploadersToWait, drawBufferSets.get(), worldPass ? world.get() : nullptr, w);
    // With the override set the draws already land in the interpolation target, so no copy is
    // asked for.
    recordPairs(context, pairLimit, overridden ? nullptr : interpolation, frame.rendered.displayedPairIndex);
    commands.write_timestamp(queryPool.get(), 1);
    commands.end();
    // The command list is submitted only after this wait, as its draws read the buffers that the
    // uploads fill.
    renderer->waitForUploads();
    worker->execute();
    // The steps below depend on this wait: the timestamps are complete, and the override and the
    // texture cache lock are no longer needed.
    worker->wait();
    queryPool->query_results();
    const std::uint64_t* stamps = queryPool->get_results();
    // Nanoseconds to milliseconds: a difference of 5000000 gives 5.0. The values are unsigned, so
    // an end before the start would wrap to a huge number; 0 is used instead.
    gpuMilliseconds = stamps[1] >= stamps[0] ? static_cast<double>(stamps[1] - stamps[0]) / 1000000.0 : 0.0;
    gpuTimes.addSample(gpuMilliseconds);

    if (overridden) targets.removeOverride(displayedKey);
    if (textureCache != nullptr) textureCache->decrementLock();

    renderer->countDraw();
    renderer->nextFrame();
}

// The pairs' passes in the command list, each between its framebuffer operations: clears and
// copies of earlier uses of the same memory, the RAM rows a target does not hold yet, the recorded
// draws, and the framebuffers' records.
void WorkloadProcessor::recordPairs(const PairSetupContext& context, std::uint32_t pairLimit, RenderTarget* resolveInto,
                                    std::int32_t displayedPair) {
    rhi::RenderCommandList& commands = worker->commandList();
    // Advances only for pairs that are drawn, so it falls behind j as soon as a pair is left out.
    std::uint32_t passIndex = 0;
    for (std::uint32_t j = 0; j < pairLimit; ++j) {
        const FramebufferPair& pair = context.workload.framebufferPairs[j];
        const std::optional<PairTargets> t = setupFramebufferPair(context, j);
        // The operations before and after a pair run even when it has no targets to draw into.
        syncWithRam(context.workload, pair.startOperations, j);
        // A pair without a depth target borrows the spare one and is left out only if that is
        // missing as well. The spare takes no part in the barriers below.
        RenderTarget* depth = t.has_value() && t->depthTarget != nullptr ? t->depthTarget : pairPasses.spareDepthTarget();
        if (t.has_value() && depth != nullptr) {
            if (t->colorFramebuffer != nullptr) prepareColor(*t, context.workload, j);
            bool depthUploaded = false;
            bool depthWasColor = false;
            if (t->depthFramebuffer != nullptr) {
                // Read before prepareDepth, which may reset the usage and so lose the fact that
                // this memory was last used as colour.
                depthWasColor = t->depthFramebuffer->usage == 1;
                depthUploaded = prepareDepth(*t, context.workload, j);
            }
            renderer->recordPass(*worker, passIndex++);
            rhi::TextureBarrier toRead[2];
            std::uint32_t count = 0;
            if (t->colorTarget != nullptr) toRead[count++] = {t->colorTarget->texture.get(), rhi::TextureLayout::SHADER_READ};
            if (t->depthTarget != nullptr) toRead[count++] = {t->depthTarget->texture.get(), rhi::TextureLayout::SHADER_READ};
            if (count > 0) commands.barriers(rhi::BarrierStage::GRAPHICS, nullptr, 0, toRead, count);
            // Multisampled: the displayed pair's target is resolved into the generated frame's target.
            if (resolveInto != nullptr && t->colorTarget != nullptr && static_cast<std::int32_t>(j) == displayedPair) {
                // Follows the barrier because the copy reads the colour target in its shader-read
                // layout. The size is matched first, as the interpolation target may still have
                // that of an earlier frame.
                resolveInto->ensureSize(*worker, t->colorTarget->width, t->colorTarget->height);
                resolveInto->copyTarget(*worker, *t->colorTarget, *setupRecord.shaderLibrary);
            }
            markPairDrawn(*t, pair, setupRecord.framebuffers->nextTag(), depthUploaded, depthWasColor);
        }
        syncWithRam(context.workload, pair.endOperations, j);
    }
}

// A pair's framebuffer operations, with the RAM rows its copies need from the workload's
// snapshot as it stood when pair j was built.
void WorkloadProcessor::syncWithRam(const Workload& w, const std::vector<FramebufferOperation>& pairOperations,
                                    std::uint32_t j) {
    RenderTargetManager& targets = *setupRecord.renderTargets;
    operations.recordOperations(*setupRecord.framebuffers, *worker, temporaryTextures, w.ramSnapshot,
                                *setupRecord.shaderLibrary, nullptr, pairOperations, targets, j,
                                targets.highPrecisionColor, changeTexturesOf(w));
}

// Rows [loadedRows, height) of a framebuffer from the workload's snapshot, drawn into its target
// through the change mask; true when a texture was drawn. A target that held none of the rows
// starts cleared, so rows the snapshot lacks are defined. Missing or failing uploads draw nothing;
// the rows count as loaded either way.
bool WorkloadProcessor::loadRamRows(Framebuffer& fb, RenderTarget& target, const Workload& w, std::uint32_t j,
                                    std::int32_t usage, std::uint8_t fmt, bool cleared) {
    if (fb.height <= fb.loadedRows) return false;
    // With height 240 and loadedRows 200, first is 200 and rows is 40: just the missing rows are
    // fetched, and they are drawn at that vertical offset.
    const std::uint32_t first = fb.loadedRows;
    const std::uint32_t rows = fb.height - first;
    if (first == 0 && !cleared) {
        if (usage == 2) {
            target.clearDepth(*worker);
        } else {
            target.clearColor(*worker);
        }
    }
    // Set before the upload can fail, so the next pair does not try the same rows again.
    fb.loadedRows = fb.height;
    TemporaryTexture* ram = uploadSnapshotRows(fb, *worker, w.ramSnapshot, temporaryTextures, usage, fmt, j, first,
                                               rows, *setupRecord.shaderLibrary);
    if (ram == nullptr) return false;
    target.drawTexture(*worker, *ram, fb.width, rows, first, *setupRecord.shaderLibrary);
    return true;
}

// The colour target before the pair draws: cleared when the pair clears, else brought over from
// the framebuffer's last use as depth; then the RAM rows it lacks.
void WorkloadProcessor::prepareColor(const PairTargets& t, const Workload& w, std::uint32_t j) {
    const FramebufferPair& pair = w.framebufferPairs[j];
    Framebuffer& fb = *t.colorFramebuffer;
    RenderTarget& target = *t.colorTarget;
    // A clear makes the old contents irrelevant, so the usage is reset without copying anything.
    if (pair.colorClear != 0) {
        fb.resetUsage();
    } else if (fb.usageConflicts(1)) {
        copyLastUse(*worker, *setupRecord.renderTargets, fb, target, *setupRecord.shaderLibrary);
    }
    if (pair.colorClear != 0) {
        target.clearColor(*worker);
        // Back to 0 so that loadRamRows considers the full height again. Its last argument then
        // keeps it from clearing the target a second time.
        fb.loadedRows = 0;
    }
    loadRamRows(fb, target, w, j, 1, pair.colorFmt, pair.colorClear != 0);
}

// Follows the steps of prepareColor with usage 2 for depth, and returns whether snapshot rows were
// drawn, which recordPairs passes on to markPairDrawn.
bool WorkloadProcessor::prepareDepth(const PairTargets& t, const Workload& w, std::uint32_t j) {
    const FramebufferPair& pair = w.framebufferPairs[j];
    Framebuffer& fb = *t.depthFramebuffer;
    RenderTarget& target = *t.depthTarget;
    // For a pair without a colour framebuffer the clear of its depth is read from colorClear, so
    // the flag depends on whether there is one.
    const bool clear = (t.colorFramebuffer != nullptr ? pair.depthClear : pair.colorClear) != 0;
    if (clear) {
        fb.resetUsage();
        target.clearDepth(*worker);
        fb.loadedRows = 0;
    } else if (fb.usageConflicts(2)) {
        copyLastUse(*worker, *setupRecord.renderTargets, fb, target, *setupRecord.shaderLibrary);
    }
    // Depth rows use the fixed format 5, where prepareColor takes the format from the pair.
    return loadRamRows(fb, target, w, j, 2, 5, clear);
}

}  // namespace Opal
