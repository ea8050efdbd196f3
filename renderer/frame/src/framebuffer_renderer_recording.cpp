/*
 * Uploads a frame's index list and constants, writes the descriptors its raster draws read, and
 * replays the prepared command list into render passes. beginPasses records copies, compute work
 * and barriers ahead of the passes; recordPass then opens one pass and hands its groups to
 * replayGroup. A command's position in commandList is also its render index in the push constants
 * and its key for texture sets, so the parallel lists must keep the same order. Replay caches the
 * bound pipeline, buffers, scissor, texture set and depth variant, so code that changes one of
 * these on the command list must update or reset its cache too.
 */
#include <algorithm>
#include <cmath>

#include "opal/draw_buffer_slots.hpp"
#include "opal/framebuffer_renderer.hpp"
#include "opal/render_target.hpp"
#include "opal/render_worker.hpp"
#include "opal/rsp_world.hpp"
#include "opal/textures/texture_cache.hpp"

// The frame's own uploads, the opening of its passes and the replay of the prepared commands.
namespace Opal {

namespace {

// True only when bits 10 and 11 are both set: 0xC00 gives 3 and passes, while 0x800 gives 2 and
// does not.
bool zModeDecalBits(std::uint32_t omL) { return ((omL >> 10) & 3u) == 3u; }


}  // namespace

void FramebufferRenderer::snapshotTextureCache(TextureCache& cache) { textureBindings->snapshot(cache); }

// Turns the draw call tiles into GPU tiles through textureBindings. With a cache, each lookup goes
// to useTexture together with the frame number; without one, the lookup is handed over in its
// default-constructed state. The lambda captures the cache as a raw pointer, so the cache must
// outlive any use of the lookup.
void FramebufferRenderer::resolveTextures(const DrawCallTile* tiles, std::size_t count, GPUTile* gpuTiles,
                                          const FramebufferManager* framebuffers, TextureCache* cache,
                                          std::uint64_t frame) {
    TextureLookup lookup;
    if (cache != nullptr) {
        lookup = [cache, frame](std::uint64_t hash, TextureUse& use) { return cache->useTexture(hash, frame, use); };
    }
    textureBindings->resolve(tiles, count, gpuTiles, framebuffers, lookup);
}

// Both uploads describe their source by raw pointer, one into indexList and one to the frameParams
// member. Neither may be reallocated or rewritten while the uploader can still be reading;
// waitForUploads is the point where this class waits for it.
void FramebufferRenderer::uploadBuffers(RenderWorker& worker, Workload& workload) {
    std::vector<BufferUpload> uploads(2);
    uploads[0].source = indexList.data();
    uploads[0].first = 0;
    uploads[0].end = indexList.size();
    uploads[0].stride = sizeof(RenderIndices);
    uploads[0].usageFlags = rhi::BufferFlag::STORAGE;
    uploads[0].target = &renderIndicesBuffer;
    uploads[1].source = &frameParams;
    uploads[1].first = 0;
    uploads[1].end = 1;
    uploads[1].stride = sizeof(FrameParams);
    uploads[1].usageFlags = rhi::BufferFlag::CONSTANT;
    uploads[1].target = &frameParamsBuffer;
    uploader.submit(worker, uploads);

    // One tile range per command, parallel to commandList. Commands that are not draws, and draws
    // without an entry in indexList, get the empty range {0, 0}, so every command index is still
    // valid for writeDescriptors.
    drawTileRanges.resize(commandList.size());
    for (std::size_t i = 0; i < commandList.size(); ++i) {
        const std::uint32_t kind = commandList[i].kind;
        const bool draw = kind == DrawCommand::kIndexedDraw || kind == DrawCommand::kTriangleDraw ||
                          kind == DrawCommand::kRectangleDraw;
        drawTileRanges[i] = draw && i < indexList.size()
                                ? std::array<std::uint32_t, 2>{indexList[i].rdpTileIndex, indexList[i].rdpTileCount}
                                : std::array<std::uint32_t, 2>{0, 0};
    }
    textureBindings->writeDescriptors(drawTileRanges);

    using B = RasterDrawDescriptorSet;
    rhi::RenderDescriptorSet* set = drawSet.get();
    // The tile and parameter buffers belong to the workload, unlike the two buffers uploaded
    // above, which belong to the renderer. All of them pass through bufferOr before being bound.
    WorkloadDrawData& data = workload.drawData;
    set->set_buffer(drawSet.descriptorIndex(B::kFrameParams), bufferOr(frameParamsBuffer), sizeof(FrameParams));
    writeStructuredBuffer(set, drawSet.descriptorIndex(B::kRenderIndices), bufferOr(renderIndicesBuffer),
                  sizeof(RenderIndices));
    writeStructuredBuffer(set, drawSet.descriptorIndex(B::kRDPParams), bufferOr(data.buffers[DrawBufferSlot::kRDPParams]),
                  sizeof(RDPParams));
    writeStructuredBuffer(set, drawSet.descriptorIndex(B::kRDPTiles), bufferOr(data.buffers[DrawBufferSlot::kRDPTiles]),
                  sizeof(RDPTile));
    writeStructuredBuffer(set, drawSet.descriptorIndex(B::kGPUTiles), bufferOr(data.buffers[DrawBufferSlot::kGPUTiles]), sizeof(RasterGPUTile));
    writeStructuredBuffer(set, drawSet.descriptorIndex(B::kDynamicRenderParams),
                  bufferOr(data.buffers[DrawBufferSlot::kRenderParams]), sizeof(RenderParams));

    // The vertex test needs both the screen positions in output 0 and the filtered index buffer in
    // output 6. Its descriptor set is created the first time both exist; until then vertexTestSet
    // stays null and replayGroup skips vertex test commands.
    const TransformOutput& filtered = workload.transformOutputs[6];
    if (filtered.buffer != nullptr && workload.transformOutputs[0].buffer != nullptr) {
        if (vertexTestSet == nullptr) vertexTestSet = std::make_unique<RSPVertexTestDescriptorSet>(&device);
        rhi::RenderDescriptorSet* test = vertexTestSet->get();
        writeStructuredBuffer(test, RSPVertexTestDescriptorSet::screenPos, workload.transformOutputs[0].buffer.get(), 16);
        writeStructuredBuffer(test, RSPVertexTestDescriptorSet::srcFaceIndices,
                      bufferOr(data.buffers[DrawBufferSlot::kFaceIndices]), 4);
        writeStructuredBuffer(test, RSPVertexTestDescriptorSet::dstFaceIndices, filtered.buffer.get(), 4);
    }
}

void FramebufferRenderer::beginPasses(RenderWorker& worker, const std::vector<BufferUploader*>& uploaders,
                                      DrawBufferSets* drawSets, RSPWorld* world, Workload& workload) {
    rhi::RenderCommandList& list = worker.commandList();
    // Room for exactly the three one-time transitions below: colour dummy, depth dummy and empty
    // texture. A fourth one needs a larger array.
    rhi::TextureBarrier first[3];
    std::uint32_t count = 0;
    // The flag is set as soon as the barrier is queued, so each placeholder changes layout once
    // and not again in later frames. If a texture is recreated, its flag has to be cleared, or the
    // new one would never leave its initial layout.
    if (!colorDummyTransitioned && colorDummy != nullptr) {
        first[count++] = {colorDummy.get(), rhi::TextureLayout::SHADER_READ};
        colorDummyTransitioned = true;
    }
    if (!depthDummyTransitioned && depthDummy != nullptr) {
        first[count++] = {depthDummy.get(), rhi::TextureLayout::DEPTH_READ};
        depthDummyTransitioned = true;
    }
    if (!emptyTextureTransitioned) {
        first[count++] = {emptyTexture.get(), rhi::TextureLayout::SHADER_READ};
        emptyTextureTransitioned = true;
    }
    if (count > 0) list.barriers(rhi::BarrierStage::GRAPHICS | rhi::BarrierStage::COMPUTE, nullptr, 0, first, count);

    // Barriers that precede the copies are recorded for all uploaders before the first copy, and
    // the copies come before any barrier that follows them. The barriers after the copies of the
    // passed uploaders are recorded ahead of the compute work, so that drawSets and world see the
    // uploaded data in a readable state.
    for (BufferUploader* u : uploaders) u->recordBarriersBefore(worker);
    uploader.recordBarriersBefore(worker);
    for (BufferUploader* u : uploaders) u->recordCopies(worker);
    uploader.recordCopies(worker);
    for (BufferUploader* u : uploaders) u->recordBarriersAfter(worker);
    if (drawSets != nullptr) {
        // The first three transform outputs are handed over by address, so the workload has to
        // stay in place during the call.
        const VertexOutputs outputs = {&workload.transformOutputs[0], &workload.transformOutputs[1],
                                       &workload.transformOutputs[2]};
        drawSets->record(worker, library, outputs);
    }
    if (world != nullptr) world->recordDispatch(worker, library, workload);
    uploader.recordBarriersAfter(worker);
    // Remembered for waitForUploads, which takes no arguments. The uploaders must therefore stay
    // alive until that wait has returned.
    passUploaders = uploaders;
    // The textures are moved here, ahead of the passes, for both graphics and compute, because
    // replayGroup binds texture sets without recording any texture barriers for them.
    const std::vector<rhi::TextureBarrier>& pending = textureBindings->pendingBarriers();
    if (!pending.empty()) {
        list.barriers(rhi::BarrierStage::GRAPHICS | rhi::BarrierStage::COMPUTE, nullptr, 0, pending.data(),
                      static_cast<std::uint32_t>(pending.size()));
    }
}

void FramebufferRenderer::waitForUploads() {
    uploader.wait();
    for (BufferUploader* u : passUploaders) u->wait();
}

// Binds everything a raster draw needs apart from pipeline, scissor, vertex and index buffers and
// push constants. It runs at the start of a group and again after a compute dispatch. Set 3
// follows the depth variant, so the variant passed in must match the framebuffer currently set.
void FramebufferRenderer::setGraphicsState(rhi::RenderCommandList& list, PassResources& pass, std::uint32_t variant) {
    list.set_graphics_pipeline_layout(rasterLayout);
    list.set_graphics_descriptor_set(drawSet.get(), 0);
    // Asks with ~0u instead of a command index, so the set is not tied to one draw. Storing it in
    // boundTextureSet lets replayGroup skip rebinding when a draw resolves to the same set.
    boundTextureSet = textureBindings->setForDraw(~0u);
    if (boundTextureSet != nullptr) {
        list.set_graphics_descriptor_set(boundTextureSet, 1);
        list.set_graphics_descriptor_set(boundTextureSet, 2);
    }
    list.set_graphics_descriptor_set(variant == 0 ? pass.setB->get() : pass.setA->get(), 3);
    list.set_viewports(&pass.viewport);
}

// Variant 0 draws with depth writes (framebuffer 0, set B), variant 1 with read-only depth
// (framebuffer 1, set A, which samples the depth target). True when the variant changed.
bool FramebufferRenderer::switchVariant(RenderWorker& worker, PassResources& pass, std::uint32_t& variant,
                                        std::uint32_t wanted) {
    if (variant == wanted) return false;
    rhi::RenderCommandList& list = worker.commandList();
    // The depth texture changes layout before the matching framebuffer is set, because the layout
    // has to agree with how the framebuffer uses depth: writable for 0, read-only for 1.
    const rhi::TextureBarrier barrier = {pass.depthTarget->texture.get(),
                                         wanted == 0 ? rhi::TextureLayout::DEPTH_WRITE : rhi::TextureLayout::DEPTH_READ};
    list.barriers(rhi::BarrierStage::GRAPHICS, nullptr, 0, &barrier, 1);
    list.set_framebuffer(wanted == 0 ? pass.framebuffer : pass.readOnlyDepthFramebuffer);
    variant = wanted;
    // Passes without a colour target never went through setGraphicsState, so there is no raster
    // set 3 to replace.
    if (pass.colorTarget != nullptr) {
        list.set_graphics_descriptor_set(variant == 0 ? pass.setB->get() : pass.setA->get(), 3);
    }
    return true;
}

void FramebufferRenderer::recordPass(RenderWorker& worker, std::uint32_t passIndex) {
    PassResources& pass = *passes[passIndex];
    rhi::RenderCommandList& list = worker.commandList();
    std::vector<rhi::TextureBarrier> barriers;
    // Targets that this pass samples are made readable in the same batch that makes its own colour
    // and depth targets writable, before the framebuffer is set.
    for (RenderTarget* sampled : pass.sampledTargets) {
        barriers.push_back({sampled->currentTexture(), rhi::TextureLayout::SHADER_READ});
    }
    if (pass.colorTarget != nullptr) barriers.push_back({pass.colorTarget->texture.get(), rhi::TextureLayout::COLOR_WRITE});
    barriers.push_back({pass.depthTarget->texture.get(), rhi::TextureLayout::DEPTH_WRITE});
    list.barriers(rhi::BarrierStage::GRAPHICS, nullptr, 0, barriers.data(), static_cast<std::uint32_t>(barriers.size()));
    list.set_framebuffer(pass.framebuffer);
    // Matches the DEPTH_WRITE barrier and the framebuffer set just above. The variable must always
    // mirror the real state, since switchVariant returns early when it already equals the wanted
    // variant.
    std::uint32_t variant = 0;
    for (std::uint32_t entry : pass.entries) {
        // A group can end in variant 1, after a decal draw or a vertex test. Each entry starts
        // again with writable depth, so it does not inherit read-only depth from the group before
        // it.
        if (variant != 0) switchVariant(worker, pass, variant, 0);
        replayGroup(worker, pass, pass.groups[entry], variant);
    }
    list.set_framebuffer(nullptr);
    // Marked once the framebuffer is released, so that later readers know these targets hold new
    // contents to resolve.
    if (pass.colorTarget != nullptr) pass.colorTarget->markNeedsResolve();
    pass.depthTarget->markNeedsResolve();
}

// Replays the commands of one group in order, emitting state changes only where a command differs
// from the one before. The variant is passed by reference because draws and vertex tests may
// switch it, and recordPass needs to know where the group ended.
void FramebufferRenderer::replayGroup(RenderWorker& worker, PassResources& pass, const std::vector<std::uint32_t>& group,
                                      std::uint32_t& variant) {
    rhi::RenderCommandList& list = worker.commandList();
    const bool hasColor = pass.colorTarget != nullptr;
    if (hasColor) setGraphicsState(list, pass, variant);
    // These caches start with values that no recorded draw can match, so the first draw binds its
    // buffers, scissor and pipeline. The zero scissor works because empty scissors are rejected
    // before the comparison.
    std::uint32_t currentKind = DrawCommand::kNothing;
    bool currentFiltered = false;
    const rhi::RenderPipeline* currentPipeline = nullptr;
    ScissorRect currentScissor{0, 0, 0, 0};
    const rhi::InputSlot slots[3] = {{0, 16}, {1, 8}, {2, 16}};

    for (std::uint32_t index : group) {
        const DrawCommand& c = commandList[index];
        switch (c.kind) {
        case DrawCommand::kIndexedDraw:
        case DrawCommand::kTriangleDraw:
        case DrawCommand::kRectangleDraw: {
            const bool filtered = (c.flags & DrawCommand::kFilteredIndices) != 0;
            // Indexed draws also rebind when they change between filtered and plain face indices.
            // For the other kinds the flag has no effect, since they use no index buffer.
            if (c.kind != currentKind || (c.kind == DrawCommand::kIndexedDraw && filtered != currentFiltered)) {
                if (c.kind == DrawCommand::kIndexedDraw) {
                    list.set_vertex_buffers(0, pass.vertices3D.data(), 3, slots);
                    list.set_index_buffer(filtered ? &pass.filteredIndices : &pass.faceIndices);
                } else {
                    list.set_vertex_buffers(0, pass.verticesDirect.data(), 3, slots);
                }
                currentKind = c.kind;
                currentFiltered = filtered;
            }
            // A pass without a colour target has no raster state to draw with: the raster
            // pipelines write a colour attachment. Its draws record nothing.
            if (!hasColor || c.scissor[0] >= c.scissor[2] || c.scissor[1] >= c.scissor[3]) break;
            // Decal is tested first, so 0xC20 selects read-only depth although bit 0x20 is set. A
            // draw with neither property keeps the current variant, which avoids a barrier and a
            // framebuffer change.
            if (zModeDecalBits(c.params.omL)) {
                switchVariant(worker, pass, variant, 1);
            } else if ((c.params.omL & 0x20u) != 0) {
                switchVariant(worker, pass, variant, 0);
            }
            if (c.scissor != currentScissor) {
                const rhi::Rect rect{c.scissor[0], c.scissor[1], c.scissor[2], c.scissor[3]};
                list.set_scissors(&rect);
                currentScissor = c.scissor;
            }
            if (c.pipeline != currentPipeline && c.pipeline != nullptr) {
                list.set_pipeline(c.pipeline);
                currentPipeline = c.pipeline;
            }
            // A draw without a pipeline records nothing. The check above keeps the cached pipeline
            // intact for the next draw.
            if (c.pipeline == nullptr) break;
            rhi::RenderDescriptorSet* textures = textureBindings->setForDraw(index);
            if (textures != boundTextureSet && textures != nullptr) {
                list.set_graphics_descriptor_set(textures, 1);
                list.set_graphics_descriptor_set(textures, 2);
                boundTextureSet = textures;
            }
            // Records one draw per repetition, with repeatFirst and repeatLast both included: 0 to
            // 2 gives three draws, and a last value below the first gives none. It is a lambda so
            // that the noise step can issue the same draws with other pipelines.
            const auto drawRepetitions = [&] {
                for (std::int32_t i = c.repeatFirst; i <= c.repeatLast; ++i) {
                    RasterParams push;
                    push.renderIndex = index;
                    push.setScissor(c.scissor);
                    push.screenScale[0] = c.screenScale[0];
                    push.screenScale[1] = c.screenScale[1];
                    push.screenOffset[0] = c.screenOffset[0];
                    push.screenOffset[1] = c.screenOffset[1];
                    // Repetition replaces only the horizontal scale and offset; the vertical
                    // placement is the same for each copy.
                    if (c.repeatStep > 0.0f) {
                        const std::array<float, 2> placement = repetitionPlacement(c, i, pass.viewport.width);
                        push.screenScale[0] = placement[0];
                        push.screenOffset[0] = placement[1];
                    }
                    // Has to follow the repetition step, because it converts the placement chosen
                    // there using the pass resolution. The result holds both scales first and then
                    // both offsets.
                    if (c.kind == DrawCommand::kIndexedDraw) {
                        const std::array<float, 4> p = screenPixelPlacement({push.screenScale[0], push.screenScale[1]},
                                                                            {push.screenOffset[0], push.screenOffset[1]},
                                                                            pass.resolution);
                        push.screenScale[0] = p[0];
                        push.screenScale[1] = p[1];
                        push.screenOffset[0] = p[2];
                        push.screenOffset[1] = p[3];
                    }
                    list.set_graphics_push_constants(0, &push, 0, sizeof(push));
                    if (c.kind == DrawCommand::kIndexedDraw) {
                        list.draw_indexed_instanced(c.triangleCount * 3, 1, c.first, 0, 0);
                    } else {
                        list.draw_instanced(c.triangleCount * 3, 1, c.first, 0);
                    }
                }
            };
            drawRepetitions();
            // Noise is drawn over the ordinary result by repeating the same geometry: with
            // pipeline 2 alone when only negative noise is wanted, otherwise with pipelines 0 and
            // 1 in turn. Null pipelines are skipped.
            if ((c.flags & DrawCommand::kNoise) != 0) {
                const rhi::RenderPipeline* const* noise = noisePipelines;
                if ((c.flags & DrawCommand::kNegativeNoiseOnly) != 0) {
                    if (noise[2] != nullptr) {
                        list.set_pipeline(noise[2]);
                        drawRepetitions();
                    }
                } else {
                    for (const rhi::RenderPipeline* p : {noise[0], noise[1]}) {
                        if (p == nullptr) continue;
                        list.set_pipeline(p);
                        drawRepetitions();
                    }
                }
                // A noise pipeline may now be bound. Without this reset, a following draw with the
                // same pipeline as this one would skip set_pipeline and be drawn with the noise
                // pipeline.
                currentPipeline = nullptr;
            }
            break;
        }
        case DrawCommand::kClear: {
            const RenderTarget* target = hasColor ? pass.colorTarget : pass.depthTarget;
            // A clear never reaches outside the target (the pass's render area).
            const auto w = static_cast<std::int32_t>(target->width), h = static_cast<std::int32_t>(target->height);
            const rhi::Rect rect{std::clamp(c.clearRect[0], 0, w), std::clamp(c.clearRect[1], 0, h),
                                 std::clamp(c.clearRect[2], 0, w), std::clamp(c.clearRect[3], 0, h)};
            // On a 320 by 240 target, {-8, 0, 400, 240} clamps to {0, 0, 320, 240} and counts as
            // whole, so no rectangle is passed. A rectangle entirely outside clamps to an empty
            // one and is skipped.
            const bool whole = rect.left == 0 && rect.top == 0 && rect.right == w && rect.bottom == h;
            if (!whole && (rect.left >= rect.right || rect.top >= rect.bottom)) break;
            if (hasColor) {
                list.clear_color(0, rhi::Color{c.clearValue[0], c.clearValue[1], c.clearValue[2], c.clearValue[3]},
                                 whole ? nullptr : &rect, whole ? 0 : 1);
            } else {
                // In a pass without colour, the first clear value is the depth; stencil is left
                // untouched.
                list.clear_depth_stencil(true, false, c.clearValue[0], 0, whole ? nullptr : &rect, whole ? 0 : 1);
            }
            break;
        }
        case DrawCommand::kVertexTest: {
            if (filteredIndexBuffer == nullptr || vertexTestSet == nullptr) break;
            // Set A samples the depth target, so depth has to be read-only before the dispatch.
            // The variant stays at 1 afterwards until a draw or the next entry changes it back.
            switchVariant(worker, pass, variant, 1);
            // The dispatch writes the filtered indices that later indexed draws read. The buffer
            // is made writable before it and readable again after it, so those draws wait for the
            // finished result.
            rhi::BufferBarrier toWrite = {filteredIndexBuffer, rhi::BufferAccess::WRITE};
            list.barriers(rhi::BarrierStage::COMPUTE, &toWrite, 1, nullptr, 0);
            // Single-sampled and multisampled depth need different shaders, so pipeline and layout
            // are chosen by the same condition and must stay a pair.
            const bool multisampled = hasColor && pass.colorTarget->multisampling.sampleCount > 1;
            list.set_pipeline(multisampled ? library.rspVertexTestZMultisamplePipeline.get()
                                           : library.rspVertexTestZPipeline.get());
            list.set_compute_pipeline_layout(multisampled ? library.rspVertexTestZMultisampleLayout.get()
                                                          : library.rspVertexTestZLayout.get());
            list.set_compute_push_constants(0, &c.testConstants);
            list.set_compute_descriptor_set(vertexTestSet->get(), 0);
            list.set_compute_descriptor_set(pass.setA->get(), 1);
            list.dispatch(1, 1, 1);
            rhi::BufferBarrier toRead = {filteredIndexBuffer, rhi::BufferAccess::READ};
            list.barriers(rhi::BarrierStage::GRAPHICS, &toRead, 1, nullptr, 0);
            // The test has bound a compute pipeline and its own sets. The graphics sets are bound
            // again, and clearing the cached pipeline and kind makes the next draw bind its
            // pipeline and buffers afresh.
            if (hasColor) setGraphicsState(list, pass, variant);
            currentPipeline = nullptr;
            currentKind = DrawCommand::kNothing;
            break;
        }
        default:
            break;
        }
    }
}

}  // namespace Opal
