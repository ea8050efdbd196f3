#pragma once

// The frame renderer's synchronous path for frames the game reads back: the flush hands it the
// frame's framebuffer pairs in runs (opal/frame_flush.hpp, RenderToRAMRenderer); each run is
// drawn at the console's own resolution into render targets of the framebuffers' size and format,
// executed, waited for, and its colour (and depth) framebuffers are written back into RDRAM with
// the console's byte order, so the CPU sees the frame before the DP interrupt.
//
// Threads and ownership: every call runs on the Gfx Thread, inside the flush. The renderer owns
// its framebuffer renderer, draw-buffer passes, render targets, pair cache, temporary textures and
// two uploaders (the frame's transforms and its GPU tiles); it borrows the framebuffer worker
// (whose command list only this path records on the Gfx Thread), the shader library, the raster
// shader cache (uber shader joined), the graphics state's framebuffer manager and the texture
// cache, which all outlive it. The frame's draw data was submitted by the flush to the uploader
// drawDataUploader names; the first run of a frame records its copies.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "opal/buffer_uploader.hpp"
#include "opal/frame_flush.hpp"
#include "opal/framebuffer_manager.hpp"
#include "opal/framebuffer_operations.hpp"
#include "opal/framebuffer_renderer.hpp"
#include "opal/pair_target_passes.hpp"
#include "opal/render_switches.hpp"
#include "opal/render_target.hpp"
#include "opal/render_worker.hpp"
#include "opal/rsp_processing.hpp"
#include "opal/temporary_textures.hpp"

namespace Opal {

class RasterShaderCache;
class TextureCache;

struct RenderToRAMSetup {
    RenderWorker* worker = nullptr;  // the framebuffer worker
    ShaderLibrary* shaderLibrary = nullptr;
    const RasterShaderCache* shaderCache = nullptr;
    FramebufferManager* framebuffers = nullptr;  // the graphics state's own
    RdramWindow rdram;
    TextureCache* textureCache = nullptr;  // null: draws sample an empty texture
    // The uploader that holds the frame's draw data (null when none was submitted).
    std::function<BufferUploader*()> drawDataUploader;
    const DebugToggles* debugToggles = nullptr;  // the post-blend noise switches; null: off
};

class RenderToRAMFrameRenderer final : public RenderToRAMRenderer {
public:
    explicit RenderToRAMFrameRenderer(const RenderToRAMSetup& setup);
    ~RenderToRAMFrameRenderer() override;
    RenderToRAMFrameRenderer(const RenderToRAMFrameRenderer&) = delete;
    RenderToRAMFrameRenderer& operator=(const RenderToRAMFrameRenderer&) = delete;

    void beginFrame(Workload& frame, bool takeTextureLock) override;
    void renderPairs(Workload& frame, std::uint32_t first, std::uint32_t end) override;
    void endFrame() override;

    // Gfx Thread, between frames: the targets take the raster pipelines' sample count (the
    // configured antialiasing); targets, framebuffer objects and dummies are made again.
    void setMultisampling(const rhi::MultisamplingDescription& multisampling);
    // The native colour target of a framebuffer this path drew (null when none).
    RenderTarget* colorTargetOf(std::uint32_t address, std::uint32_t width, std::uint32_t siz);
    // Runs rendered and written back since construction.
    std::uint64_t runsRendered() const { return runs; }

private:
    // The frame's own view-projection and world matrices into the buffers the vertex passes read.
    void uploadTransforms(Workload& frame);
    bool prepareTarget(Framebuffer& framebuffer, RenderTarget& target, std::int32_t usage, std::uint8_t fmt);
    // Draws rows [loadedRows, height) of the framebuffer's RAM into its target.
    void loadMissingRows(Framebuffer& framebuffer, RenderTarget& target, std::int32_t usage, std::uint8_t fmt);

    RenderToRAMSetup setupRecord;
    std::unique_ptr<FramebufferRenderer> renderer;
    std::unique_ptr<DrawBufferSets> drawBufferSets;
    std::unique_ptr<BufferUploader> transformUploader;
    std::unique_ptr<BufferUploader> tileUploader;
    std::unique_ptr<RenderTargetPairCache> pairCache;
    RenderTargetManager targets;
    PairTargetPasses pairPasses;
    FramebufferOperations operations;
    TemporaryTexturePool temporaryTextures;
    RamSnapshot emptySnapshot;
    std::vector<BufferUpload> scratchUploads;
    std::vector<BufferUploader*> uploadersToWait;
    std::vector<Framebuffer*> loadedThisRun;
    bool textureLockHeld = false;
    bool drawBuffersRecorded = false;  // the frame's vertex passes ran in an earlier run
    std::uint64_t runs = 0;
};

}  // namespace Opal
