/*
 * Uploads framebuffers whose RAM changed into a texture pool owned by the workload and appends the
 * matching operations to the caller's list. Operations name textures by their id in that pool, so
 * recording them needs the same pool, obtained through changeTexturesOf.
 */
#include "opal/framebuffer_change_uploads.hpp"

#include "opal/render_worker.hpp"
#include "opal/shader_library.hpp"

namespace Opal {

// Null until the workload's first upload of changes.
TemporaryTexturePool* changeTexturesOf(const Workload& workload) {
    return workload.changeTextures != nullptr ? &workload.changeTextures->pool : nullptr;
}

void FramebufferChangeUploads::uploadChangedFramebuffers(FramebufferManager& manager,
                                                         const std::vector<Framebuffer*>& changed, Workload& workload,
                                                         std::vector<FramebufferOperation>& operations,
                                                         std::vector<std::uint32_t>& dropped) {
    if (changed.empty()) return;
    if (workload.changeTextures == nullptr) {
        workload.changeTextures = std::make_shared<WorkloadTextures>();
        workload.changeTextures->workloadId = workload.id;
    } else if (workload.changeTextures->workloadId != workload.id) {
        // The slot was restarted: the workload thread is done with the frame these belonged to.
        workload.changeTextures->pool.releaseAll();
        workload.changeTextures->workloadId = workload.id;
    }
    {
        RenderWorkerContext scope(framebufferWorker);
        uploads.uploadFramebuffers(manager, framebufferWorker, changed, workload.changeTextures->pool, rdram, true,
                                   uploaded, dropped, library);
    }
    // Appended, so operations already in the caller's list stay ahead. The uploaded list holds
    // this call's results alone, because uploadFramebuffers clears it first.
    operations.insert(operations.end(), uploaded.begin(), uploaded.end());
}

}  // namespace Opal
