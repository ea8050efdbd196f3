/*
 * Uploads one framebuffer from rdram on the framebuffer worker, then applies the resulting
 * operations on the present worker. The methods lock textureMutex before touching the texture
 * pool, because both sides share it.
 */
#include "opal/screen_upload.hpp"

#include "opal/render_worker.hpp"
#include "opal/shader_library.hpp"

namespace Opal {

void ScreenFramebufferUploads::uploadShownFramebuffer(Framebuffer& framebuffer,
                                                      std::vector<FramebufferOperation>& operations,
                                                      std::uint64_t /*workloadId*/) {
    std::lock_guard<std::mutex> lock(textureMutex);
    RenderWorkerContext scope(framebufferWorker);
    // Emptied first so that entries from an earlier call do not carry over.
    dropped.clear();
    uploads.uploadFramebuffers(gfxFramebuffers, framebufferWorker, {&framebuffer}, textures, rdram, false, operations, dropped,
                               library);
}

void ScreenFramebufferUploads::apply(RenderWorker& presentWorker, FramebufferManager& framebuffers,
                                     RenderTargetManager& targets, const std::vector<FramebufferOperation>& operations,
                                     std::array<float, 2> resolutionScale) {
    // Tested before the lock, so a call without operations neither waits nor opens a worker scope.
    if (operations.empty()) return;
    std::lock_guard<std::mutex> lock(textureMutex);
    RenderWorkerContext scope(presentWorker);
    grown.clear();
    presentSide.applyOperationsAndRecord(framebuffers, presentWorker, textures, noSnapshot, library, nullptr, operations,
                                         resolutionScale, targets, grown, 0, library.highPrecisionColor);
}

void ScreenFramebufferUploads::release(const std::vector<FramebufferOperation>& operations) {
    if (operations.empty()) return;
    std::lock_guard<std::mutex> lock(textureMutex);
    // Only the first operation's texture id is released.
    textures.release(operations.front().textureId);
}

}  // namespace Opal
