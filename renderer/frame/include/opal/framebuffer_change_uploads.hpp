#pragma once

// The display lists' half of the framebuffers the CPU changed: at the start of a display list
// the graphics state hands in the framebuffers of its manager whose RAM changed; their RAM is
// uploaded (compared on the GPU with their last upload or download) into temporary textures of
// the workload being built, which the workload thread draws into the shared render targets
// through the kind-1 operations of the next pair.
//
// Threads: Gfx Thread only (inside GraphicsState::beginDisplayList), with the framebuffer worker,
// whose command list it begins, executes and waits for. The worker, the shader library and RDRAM
// outlive the object.

#include <cstdint>
#include <vector>

#include "opal/framebuffer_change_uploader.hpp"
#include "opal/framebuffer_operations.hpp"
#include "opal/temporary_textures.hpp"

namespace Opal {

class RenderWorker;
class ShaderLibrary;

// A workload's textures of CPU changes (Workload::changeTextures): the pool and the id of the
// workload whose operations name them. The Gfx Thread gives them back when it first fills the
// slot again under a new id; the workload thread only finds textures in it.
struct WorkloadTextures {
    std::uint64_t workloadId = 0;
    TemporaryTexturePool pool;
};

// The pool a workload's kind-1 operations name their textures in; null when it has none.
TemporaryTexturePool* changeTexturesOf(const Workload& workload);

class FramebufferChangeUploads final : public FramebufferChangeUploader {
public:
    FramebufferChangeUploads(RenderWorker& framebufferWorker, ShaderLibrary& library, const RdramWindow& rdram)
        : framebufferWorker(framebufferWorker), library(library), rdram(rdram) {}

    void uploadChangedFramebuffers(FramebufferManager& manager, const std::vector<Framebuffer*>& changed,
                                   Workload& workload, std::vector<FramebufferOperation>& operations,
                                   std::vector<std::uint32_t>& dropped) override;

private:
    RenderWorker& framebufferWorker;
    ShaderLibrary& library;
    RdramWindow rdram;
    FramebufferOperations uploads;
    std::vector<FramebufferOperation> uploaded;
};

}  // namespace Opal
