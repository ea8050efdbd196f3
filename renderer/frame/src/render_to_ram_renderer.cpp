/*
 * Draws a frame's framebuffer pairs on the GPU and writes the result back into console memory
 * before returning. A frame starts with beginFrame taking the texture lock, may go through several
 * renderPairs runs, each preceded by beginFrame without the lock, and closes with endFrame. Each
 * run loads images from RAM into targets, records passes and downloads, waits for the GPU and then
 * copies the pixels out. The flag drawBuffersRecorded makes the first run alone process the
 * frame's vertices, while loadedThisRun tracks which images the run has already loaded.
 */
#include "opal/render_to_ram_renderer.hpp"

#include <algorithm>

#include "opal/draw_buffer_slots.hpp"
#include "opal/framebuffer.hpp"
#include "opal/framebuffer_change_uploads.hpp"
#include "opal/textures/texture_cache.hpp"

namespace Opal {

namespace {

// Describes an upload of a full list, with count in elements and not bytes. Only pointers are
// kept, so the source list and the target buffer must stay in place until the upload is done.
BufferUpload wholeList(const void* source, std::uint64_t count, std::uint64_t stride, StagedBuffer& target) {
    BufferUpload upload;
    upload.source = source;
    upload.end = count;
    upload.stride = stride;
    upload.usageFlags = rhi::BufferFlag::STORAGE;
    upload.target = &target;
    return upload;
}

// The frame is drawn at the console's own size: no scale, no downsampling, no aspect change.
const FrameSettings& nativeSettings() {
    static const FrameSettings settings;
    return settings;
}

}  // namespace

RenderToRAMFrameRenderer::RenderToRAMFrameRenderer(const RenderToRAMSetup& setup) : setupRecord(setup) {
    RenderWorker& worker = *setup.worker;
    rhi::RenderDevice& device = worker.device();
    renderer = std::make_unique<FramebufferRenderer>(worker, *setup.shaderLibrary);
    drawBufferSets = std::make_unique<DrawBufferSets>(device);
    transformUploader = std::make_unique<BufferUploader>(device);
    tileUploader = std::make_unique<BufferUploader>(device);
    pairCache = std::make_unique<RenderTargetPairCache>(device);
    // Set before any target is requested, because the manager hands this value to each target when
    // it creates it.
    targets.setHighPrecisionColor(setup.shaderLibrary->highPrecisionColor);
}

// Gives the texture lock back if a frame was begun but not ended. The pair cache goes before the
// targets, since its entries hold pointers to them and framebuffers made from their textures.
RenderToRAMFrameRenderer::~RenderToRAMFrameRenderer() {
    if (textureLockHeld && setupRecord.textureCache != nullptr) setupRecord.textureCache->decrementLock();
    pairCache.reset();
    targets.clear();
    renderer.reset();
}

// The sample count is fixed when a target is created, so the existing targets are thrown away,
// along with the cached pairs, passes and dummies that depend on them. They are built again by the
// next run.
void RenderToRAMFrameRenderer::setMultisampling(const rhi::MultisamplingDescription& multisampling) {
    pairCache->clear();
    targets.clear();
    targets.setMultisampling(multisampling);
    pairPasses = PairTargetPasses();
    renderer->releaseDummies();
}

// Looks up a colour target (usage 1) without creating one, and returns null if there is none.
// Overrides are not consulted, and the pointer is good only until the targets are cleared.
RenderTarget* RenderToRAMFrameRenderer::colorTargetOf(std::uint32_t address, std::uint32_t width, std::uint32_t siz) {
    const RenderTargetKey key{address, width, siz, 1};
    auto it = targets.targets.find(key.hash());
    return it == targets.targets.end() ? nullptr : it->second.get();
}

// Fills the buffers meant for interpolated matrices with the frame's own matrices, as the vertex
// passes read their transforms from those slots.
void RenderToRAMFrameRenderer::uploadTransforms(Workload& frame) {
    WorkloadDrawData& data = frame.drawData;
    scratchUploads.clear();
    scratchUploads.push_back(wholeList(data.viewProjTransforms.data(), data.viewProjTransforms.size(), sizeof(float4x4),
                                       data.buffers[DrawBufferSlot::kInterpolatedViewProjTransforms]));
    scratchUploads.push_back(wholeList(data.worldTransforms.data(), data.worldTransforms.size(), sizeof(float4x4),
                                       data.buffers[DrawBufferSlot::kInterpolatedWorldTransforms]));
    transformUploader->submit(*setupRecord.worker, scratchUploads);
}

void RenderToRAMFrameRenderer::beginFrame(Workload& frame, bool takeTextureLock) {
    RenderWorker& worker = *setupRecord.worker;
    if (takeTextureLock) {
        // The flush's first run: the vertex passes of the whole frame run once, with its own
        // matrices (no interpolation).
        drawBuffersRecorded = false;
        uploadTransforms(frame);
        frame.clearTransformCountsA();
        WorkloadDrawData& data = frame.drawData;
        const VertexOutputs outputs = {&frame.transformOutputs[0], &frame.transformOutputs[1],
                                       &frame.transformOutputs[2]};
        drawBufferSets->bind(worker, data,
                             data.buffers[DrawBufferSlot::kInterpolatedViewProjTransforms].deviceBuffer.get(),
                             data.buffers[DrawBufferSlot::kInterpolatedWorldTransforms].deviceBuffer.get(), outputs,
                             0.0f, 1.0f);
        // The flag keeps the count balanced: a repeated call takes no second lock, and endFrame or
        // the destructor gives back exactly one.
        if (setupRecord.textureCache != nullptr && !textureLockHeld) {
            setupRecord.textureCache->incrementLock();
            textureLockHeld = true;
        }
    }
    // Temporaries of the previous run can be released here because renderPairs waits for the GPU
    // before it returns.
    temporaryTextures.releaseAll();
    operations.resetCounter();
    renderer->beginFrame(worker, 0, frame.ditherNoiseStrength, targets.multisampling);
}

// Works in two sweeps over the range: the first hands every pair's draw parameters to the
// renderer, the second records the passes with their RAM loads and downloads. Buffers and textures
// are prepared in between, and the call blocks until the pixels are in RAM.
void RenderToRAMFrameRenderer::renderPairs(Workload& w, std::uint32_t first, std::uint32_t end) {
    RenderWorker& worker = *setupRecord.worker;
    FramebufferManager& framebuffers = *setupRecord.framebuffers;
    ShaderLibrary& library = *setupRecord.shaderLibrary;
    // Limited by both the stated pair count and the vector's real size, so an end beyond the frame
    // is cut back; an empty range returns before anything is recorded.
    end = std::min({end, w.framebufferPairCount, static_cast<std::uint32_t>(w.framebufferPairs.size())});
    if (first >= end) return;
    const PairSetupContext context{w, nativeSettings(), framebuffers, targets, nullptr, 0};
    pairPasses.prepareTargets(worker, context, end, operations, *pairCache, first);

    const DebugToggles* toggles = setupRecord.debugToggles;
    for (std::uint32_t j = first; j < end; ++j) {
        std::optional<FramebufferRenderer::PairParams> pair =
            pairPasses.pairParams(context, j, *pairCache, worker, setupRecord.shaderCache);
        if (!pair.has_value()) continue;
        FramebufferRenderer::PairParams& params = *pair;
        params.postBlendNoise = toggles != nullptr && toggles->postBlendNoise;
        params.postBlendNoiseNegative = toggles != nullptr && toggles->postBlendNoiseNegative;
        params.maxDrawCalls = w.framebufferPairs[j].drawCallCount;
        renderer->recordFramebufferPair(params);
    }

    TextureCache* textureCache = setupRecord.textureCache;
    if (textureCache != nullptr) {
        // The snapshot comes after the wait so that it includes textures whose upload was still
        // running.
        textureCache->waitForUploads();
        renderer->snapshotTextureCache(*textureCache);
    }
    uploadersToWait.clear();
    // Draw data and transforms are uploaded once per frame, so only the first run has to wait for
    // them.
    if (!drawBuffersRecorded) {
        BufferUploader* drawData = setupRecord.drawDataUploader ? setupRecord.drawDataUploader() : nullptr;
        if (drawData != nullptr) uploadersToWait.push_back(drawData);
        uploadersToWait.push_back(transformUploader.get());
    }
    WorkloadDrawData& data = w.drawData;
    if (!data.gpuTiles.empty()) {
        // The shorter list sets the count, as both are read with the same index.
        const std::size_t tileCount = std::min(data.gpuTiles.size(), data.drawCallTiles.size());
        // Textures are resolved before the tile list is uploaded, so that the GPU gets the tiles
        // with their resolved entries.
        renderer->resolveTextures(data.drawCallTiles.data(), tileCount, data.gpuTiles.data(), &framebuffers,
                                  textureCache, w.id);
        scratchUploads.clear();
        scratchUploads.push_back(wholeList(data.gpuTiles.data(), data.gpuTiles.size(), sizeof(GPUTile),
                                           data.buffers[DrawBufferSlot::kGPUTiles]));
        tileUploader->submit(worker, scratchUploads);
        uploadersToWait.push_back(tileUploader.get());
    }

    rhi::RenderCommandList& commands = worker.commandList();
    commands.begin();
    renderer->uploadBuffers(worker, w);
    // Passing the sets only on the first run is what keeps the vertex passes from being repeated
    // in later runs.
    renderer->beginPasses(worker, uploadersToWait, drawBuffersRecorded ? nullptr : drawBufferSets.get(), nullptr, w);
    drawBuffersRecorded = true;

    // Each framebuffer this run draws is downloaded after its pair's pass, in pair order.
    struct Download {
        Framebuffer* framebuffer;
        std::uint32_t width;
        std::uint32_t rows;
    };
    std::vector<Download> downloads;
    loadedThisRun.clear();
    // Counts passes, not pairs: a skipped pair does not advance it. The pairs drawn here have to
    // be the ones recorded in the sweep above, in the same order, or a pass would get another
    // pair's draws.
    std::uint32_t passIndex = 0;
    for (std::uint32_t j = first; j < end; ++j) {
        const FramebufferPair& pair = w.framebufferPairs[j];
        // Start and end operations are recorded even for a pair that is not drawn, since later
        // pairs may depend on them.
        operations.recordOperations(framebuffers, worker, temporaryTextures, emptySnapshot, library, nullptr,
                                    pair.startOperations, targets, 0, targets.highPrecisionColor, changeTexturesOf(w));
        const std::optional<PairTargets> t = setupFramebufferPair(context, j);
        // A pair without its own depth image borrows the spare depth target; if there is none
        // either, the pair is not drawn.
        RenderTarget* depth = t.has_value() && t->depthTarget != nullptr ? t->depthTarget : pairPasses.spareDepthTarget();
        if (t.has_value() && depth != nullptr) {
            if (t->colorFramebuffer != nullptr && t->colorTarget != nullptr) {
                prepareTarget(*t->colorFramebuffer, *t->colorTarget, 1, pair.colorFmt);
            }
            bool depthUploaded = false;
            bool depthWasColor = false;
            if (t->depthFramebuffer != nullptr && t->depthTarget != nullptr) {
                // Read before the pair is marked as drawn, so it tells how the memory was used up
                // to this pair.
                depthWasColor = t->depthFramebuffer->usage == 1;
                depthUploaded = prepareTarget(*t->depthFramebuffer, *t->depthTarget, 2, 5);
            }
            renderer->recordPass(worker, passIndex++);
            markPairDrawn(*t, pair, framebuffers.nextTag(), depthUploaded, depthWasColor);
            if (t->colorFramebuffer != nullptr && t->colorTarget != nullptr) {
                Framebuffer& color = *t->colorFramebuffer;
                queueDownload(color, worker, *t->colorTarget, color.width, 0, color.height, pair.colorFmt, 0, library);
                downloads.push_back({&color, color.width, color.height});
            }
            // Depth goes back only where the pair wrote it (a download drops the low delta bits).
            const bool depthWritten = pair.depthWrite || t->colorFramebuffer == nullptr;
            if (t->depthFramebuffer != nullptr && t->depthTarget != nullptr && depthWritten) {
                Framebuffer& depthImage = *t->depthFramebuffer;
                queueDownload(depthImage, worker, *t->depthTarget, depthImage.width, 0, depthImage.height, 5, 0,
                              library);
                downloads.push_back({&depthImage, depthImage.width, depthImage.height});
            }
        }
        operations.recordOperations(framebuffers, worker, temporaryTextures, emptySnapshot, library, nullptr,
                                    pair.endOperations, targets, 0, targets.highPrecisionColor, changeTexturesOf(w));
    }
    commands.end();
    // The recorded commands read buffers that the uploaders fill, so those uploads have to finish
    // before the list is submitted.
    renderer->waitForUploads();
    worker.execute();
    // Readback memory holds the downloaded pixels only once the GPU is done, so the copies into
    // RAM have to come after this wait.
    worker.wait();

    // Copied in pair order, so where two images overlap in RAM the later pair's pixels remain.
    for (const Download& d : downloads) copyReadbackToRam(*d.framebuffer, setupRecord.rdram, d.width, 0, d.rows);
    for (const Download& d : downloads) storageOf(*d.framebuffer).keepLatestUpload();
    renderer->countDraw();
    ++runs;
}

// Gives back the texture lock and resets the frame's state; the next frame has to begin with
// beginFrame taking the lock, which uploads its transforms.
void RenderToRAMFrameRenderer::endFrame() {
    if (textureLockHeld && setupRecord.textureCache != nullptr) setupRecord.textureCache->decrementLock();
    textureLockHeld = false;
    drawBuffersRecorded = false;
    renderer->nextFrame();
}

// A target before its pair draws. At the first use of the framebuffer in a run the target takes
// the whole RAM image (cleared first): the CPU may have written it since the last run, and RAM is
// what the earlier runs left, so pixels the frame does not draw go back into RAM unchanged. A
// later pair of the same run that uses the memory otherwise (colour after depth) converts the
// target of the last use instead. True when RAM rows were drawn into the target.
bool RenderToRAMFrameRenderer::prepareTarget(Framebuffer& fb, RenderTarget& target, std::int32_t usage,
                                             std::uint8_t fmt) {
    RenderWorker& gpu = *setupRecord.worker;
    ShaderLibrary& library = *setupRecord.shaderLibrary;
    if (std::find(loadedThisRun.begin(), loadedThisRun.end(), &fb) == loadedThisRun.end()) {
        loadedThisRun.push_back(&fb);
        if (usage == 2) {
            target.clearDepth(gpu);
        } else {
            target.clearColor(gpu);
        }
        // Counts nothing as loaded, so that loadMissingRows takes the full height from RAM.
        fb.loadedRows = 0;
        loadMissingRows(fb, target, usage, fmt);
        return true;
    }
    loadMissingRows(fb, target, usage, fmt);  // a later pair of the run may reach further down
    if (fb.usageConflicts(usage)) {
        // The key uses the framebuffer's last usage, so it finds the target that holds the newest
        // pixels. get creates an empty target when none exists, hence the check below.
        RenderTarget& last = targets.get({fb.address, fb.width, fb.siz, static_cast<std::uint32_t>(fb.usage)});
        if (!last.isEmpty()) {
            target.copyFromTarget(gpu, last, 0, 0, std::min(last.width, target.width),
                                  std::min(last.height, target.height), library);
        }
    }
    return false;
}

// Loads only the rows below those already taken: with 200 rows loaded and a height of 240 it draws
// 40 rows starting at row 200. Rows loaded earlier are not touched, as they may have been drawn
// over since.
void RenderToRAMFrameRenderer::loadMissingRows(Framebuffer& fb, RenderTarget& target, std::int32_t usage,
                                               std::uint8_t fmt) {
    if (fb.loadedRows >= fb.height) return;
    const std::uint32_t rowStart = fb.loadedRows;
    const std::uint32_t rows = fb.height - rowStart;
    RenderWorker& gpu = *setupRecord.worker;
    TemporaryTexture* ram = uploadRamToTemporary(fb, gpu, temporaryTextures, usage, fmt, setupRecord.rdram, rowStart,
                                                 rows, *setupRecord.shaderLibrary);
    if (ram != nullptr) target.drawTexture(gpu, *ram, fb.width, rows, rowStart, *setupRecord.shaderLibrary);
    // Set even when no temporary was returned, so the same rows are not requested again in this
    // run.
    fb.loadedRows = fb.height;
}

}  // namespace Opal
