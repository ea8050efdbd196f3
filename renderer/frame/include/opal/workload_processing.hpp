#pragma once

// The workload thread's frame renderer: renders one frame of a workload into the native render
// targets of its framebuffer pairs with one command list on the "Workload Graphics" worker,
// submitted and waited for.
//
// Ownership and threads: the renderer's application makes the processor once the device, the
// shader library (set up, multisampled pipelines included), the raster shader cache (uber shader
// joined) and the shared managers exist, hands it to the workload queue's set-up, and destroys it
// after the queue stopped. renderFrame runs on "Opal Workload" only, with the shared resources'
// present mutex held for the whole frame (the present path reads the same managers). The
// processor owns its worker's command list and fence (on the given queue), the framebuffer
// renderer, the draw-buffer passes, the world pass, the pair passes and their pair cache.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "opal/buffer_uploader.hpp"
#include "opal/framebuffer_manager.hpp"
#include "opal/framebuffer_operations.hpp"
#include "opal/framebuffer_renderer.hpp"
#include "opal/pair_target_passes.hpp"
#include "opal/profiling_timer.hpp"
#include "opal/raster_shader_cache.hpp"
#include "opal/render_target.hpp"
#include "opal/render_worker.hpp"
#include "opal/rsp_processing.hpp"
#include "opal/rsp_world.hpp"
#include "opal/temporary_textures.hpp"
#include "opal/transform_interpolation.hpp"
#include "opal/workload_queue.hpp"

namespace Opal {

struct WorkloadProcessorSetup {
    rhi::RenderDevice* device = nullptr;
    rhi::RenderCommandQueue* queue = nullptr;  // shared with the present queue
    ShaderLibrary* shaderLibrary = nullptr;
    RasterShaderCache* shaderCache = nullptr;
    // The shared resources' managers and the mutex that guards them and the present path.
    FramebufferManager* framebuffers = nullptr;
    RenderTargetManager* renderTargets = nullptr;
    std::mutex* presentMutex = nullptr;
    // The uploader the flush submits each workload's draw data to: its copies are recorded into
    // the frame's command list.
    BufferUploader* drawDataUploader = nullptr;
    // Where the flush gives each workload slot an uploader of its own: the one of the frame's
    // slot, in drawDataUploader's place.
    std::array<BufferUploader*, WorkloadQueue::kSlotCount> slotDrawDataUploaders{};
    // The texture cache the draws' tiles resolve through (its lock is held over each frame); null:
    // draws sample an empty texture.
    TextureCache* textureCache = nullptr;
    bool postBlendNoise = false;
    bool postBlendNoiseNegative = false;
};

class WorkloadProcessor final : public WorkloadRenderer {
public:
    explicit WorkloadProcessor(const WorkloadProcessorSetup& setup);
    ~WorkloadProcessor() override;
    WorkloadProcessor(const WorkloadProcessor&) = delete;
    WorkloadProcessor& operator=(const WorkloadProcessor&) = delete;

    void renderFrame(const WorkloadFrame& frame) override;
    BufferUploadSink* velocityUploader() override { return velocityUploads.get(); }
    // Under the present mutex: empties the pair cache, the shared render-target and framebuffer
    // managers and releases the interpolation targets.
    void resetTargets() override;

    // The colour target a pair of the last frame drew, found by its key (null when none): the
    // present path's source. Under the present mutex.
    RenderTarget* colorTargetOf(std::uint32_t address, std::uint32_t width, std::uint32_t siz);

    // The targets generated frames draw the displayed framebuffer into, by interpolation index - 1;
    // made on first need and kept (under the present mutex).
    RenderTarget* interpolationTarget(std::uint32_t index) const {
        return index < interpolationTargets.size() ? interpolationTargets[index].get() : nullptr;
    }
    std::size_t interpolationTargetCount() const { return interpolationTargets.size(); }

    // GPU milliseconds of the last frame's command list, and of the last 120 frames.
    double lastGpuMilliseconds() const { return gpuMilliseconds; }
    const ProfilingTimer& gpuTimer() const { return gpuTimes; }
    const FramebufferRenderer& framebufferRenderer() const { return *renderer; }

private:
    void processWorkload(const WorkloadFrame& frame);
    void recordPairs(const PairSetupContext& context, std::uint32_t pairLimit, RenderTarget* resolveInto,
                     std::int32_t displayedPair);
    void syncWithRam(const Workload& workload, const std::vector<FramebufferOperation>& pairOperations,
                     std::uint32_t pairIndex);
    bool loadRamRows(Framebuffer& framebuffer, RenderTarget& target, const Workload& workload, std::uint32_t pairIndex,
                     std::int32_t usage, std::uint8_t fmt, bool cleared);
    void prepareColor(const PairTargets& targets, const Workload& workload, std::uint32_t pairIndex);
    bool prepareDepth(const PairTargets& targets, const Workload& workload, std::uint32_t pairIndex);
    // The matrices, tiles and look-ats of the frame's weights into the draw buffers; the uploaders
    // that ran join uploadersToWait.
    void uploadInterpolated(const WorkloadFrame& frame);
    RenderTarget* interpolationTargetFor(const WorkloadFrame& frame);

    WorkloadProcessorSetup setupRecord;
    std::unique_ptr<rhi::RenderCommandList> list;
    std::unique_ptr<rhi::RenderCommandFence> fence;
    std::unique_ptr<RenderWorker> worker;
    std::unique_ptr<rhi::RenderQueryPool> queryPool;
    std::unique_ptr<FramebufferRenderer> renderer;
    std::unique_ptr<DrawBufferSets> drawBufferSets;
    std::unique_ptr<RSPWorld> world;
    std::unique_ptr<BufferUploader> tileUploader;
    std::unique_ptr<BufferUploader> velocityUploads;
    // The four kinds of interpolated uploads, each on its own "Opal Buffer" thread: view-projection,
    // world, tiles, look-ats. Without a match the first two carry the game's own matrices.
    std::array<std::unique_ptr<BufferUploader>, 4> interpolationUploaders;
    std::array<InterpolationUploader, 4> interpolationUploads;
    std::vector<std::unique_ptr<RenderTarget>> interpolationTargets;
    std::unique_ptr<RenderTargetPairCache> pairCache;
    PairTargetPasses pairPasses;
    FramebufferOperations operations;
    TemporaryTexturePool temporaryTextures;
    std::vector<BufferUploader*> uploadersToWait;
    std::vector<BufferUpload> scratchUploads;
    double gpuMilliseconds = 0.0;
    ProfilingTimer gpuTimes{120};
};

}  // namespace Opal
