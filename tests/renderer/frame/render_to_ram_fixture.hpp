#pragma once

// The Gfx Thread's GPU side as the frame tests build it on the shared test device: the
// "Framebuffer Graphics" worker (its own command list and fence on the device's queue) and the
// render-to-RAM renderer over the graphics state's framebuffers and RDRAM.

#include <functional>
#include <memory>

#include "opal/buffer_uploader.hpp"
#include "opal/graphics_state.hpp"
#include "opal/raster_shader_cache.hpp"
#include "opal/render_to_ram_renderer.hpp"
#include "opal/render_worker.hpp"
#include "support/gpu_device.hpp"

namespace test {

struct FramebufferWorker {
    std::unique_ptr<rhi::RenderCommandList> list;
    std::unique_ptr<rhi::RenderCommandFence> fence;
    std::unique_ptr<Opal::RenderWorker> worker;

    explicit FramebufferWorker(GpuDevice& gpu)
        : list(gpu.queue->create_command_list()), fence(gpu.device->create_command_fence()),
          worker(std::make_unique<Opal::RenderWorker>(*gpu.device, *gpu.queue, *list, *fence, "Framebuffer Graphics")) {}
};

inline std::unique_ptr<Opal::RenderToRAMFrameRenderer> makeRenderToRAM(
    Opal::RenderWorker& worker, Opal::ShaderLibrary& library, const Opal::RasterShaderCache& cache,
    Opal::GraphicsState& state, Opal::TextureCache* textures, std::function<Opal::BufferUploader*()> drawDataUploader,
    const Opal::DebugToggles& emulator) {
    Opal::RenderToRAMSetup setup;
    setup.worker = &worker;
    setup.shaderLibrary = &library;
    setup.shaderCache = &cache;
    setup.framebuffers = &state.framebufferManager;
    setup.rdram = {state.rdram, state.rdramSize};
    setup.drawDataUploader = std::move(drawDataUploader);
    setup.debugToggles = &emulator;
    setup.textureCache = textures;
    return std::make_unique<Opal::RenderToRAMFrameRenderer>(setup);
}

}  // namespace test
