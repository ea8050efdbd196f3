#pragma once

// The present path's half of a screen update whose shown framebuffer the CPU rewrote after the
// display lists drew it: the Gfx Thread uploads the framebuffer's RAM (compared with its last
// upload or download) into a temporary texture of the present path and names it in a kind-1
// operation of the present record; the present thread draws that texture's changed pixels into
// the shared render target it shows, and releases the texture once the record is done.
//
// Threads and locks: uploadShownFramebuffer runs on the Gfx Thread inside a screen update, with
// the framebuffer worker (whose list it begins, executes and waits for); apply and release run on
// the present thread, apply under the render-target lock of the managers it is given. The
// temporary textures are shared by both sides under textureMutex (taken after the render-target
// lock). The worker, the shader library and the RDRAM outlive the object.

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

#include "opal/framebuffer_manager.hpp"
#include "opal/framebuffer_operations.hpp"
#include "opal/render_target.hpp"
#include "opal/temporary_textures.hpp"
#include "opal/video_interface.hpp"

namespace Opal {

class RenderWorker;
class ShaderLibrary;

class ScreenFramebufferUploads final : public ScreenFramebufferUploader {
public:
    // framebuffers: the graphics state's manager, whose records the screen updates hand in.
    ScreenFramebufferUploads(RenderWorker& framebufferWorker, ShaderLibrary& library, FramebufferManager& framebuffers,
                             const RdramWindow& rdram)
        : framebufferWorker(framebufferWorker), library(library), gfxFramebuffers(framebuffers), rdram(rdram) {}

    // Gfx Thread: framebuffer is the graphics state's record; operations receives one kind-1
    // operation naming the uploaded texture.
    void uploadShownFramebuffer(Framebuffer& framebuffer, std::vector<FramebufferOperation>& operations,
                                std::uint64_t workloadId) override;
    // Present thread, under the render-target lock: records the operations into the shared
    // targets (drawn at the frame settings' resolution scale) in one scoped use of the present worker.
    void apply(RenderWorker& presentWorker, FramebufferManager& framebuffers, RenderTargetManager& targets,
               const std::vector<FramebufferOperation>& operations, std::array<float, 2> resolutionScale);
    // Present thread: the texture a record's first operation names goes back to the pool.
    void release(const std::vector<FramebufferOperation>& operations);

private:
    RenderWorker& framebufferWorker;
    ShaderLibrary& library;
    FramebufferManager& gfxFramebuffers;
    RdramWindow rdram;
    std::mutex textureMutex;
    TemporaryTexturePool textures;
    FramebufferOperations uploads;      // Gfx Thread
    FramebufferOperations presentSide;  // present thread
    RamSnapshot noSnapshot;
    std::vector<std::uint32_t> dropped;
    std::vector<RenderTarget*> grown;
};

}  // namespace Opal
