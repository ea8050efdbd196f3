/*
 * Turns the application's shared resources into a workload renderer. The factory fills a setup
 * record, and the object it returns forwards its calls to one processor, adding a step of its own
 * only after a frame is rendered.
 */
#include <mutex>

#include "opal/application/application.hpp"
#include "opal/workload_processing.hpp"

namespace Opal {
namespace {

// The workload processing, followed by the hand-over of the frame's drawn colour addresses to
// the present path. "Opal Workload" only; the list is written under the present mutex, which the
// present path holds while it reads it.
class PublishingWorkloadRenderer final : public ApplicationWorkloadRenderer {
public:
    PublishingWorkloadRenderer(const WorkloadProcessorSetup& setup, std::vector<std::uint32_t>& recentlyDrawn)
        : processor(setup), presentMutex(*setup.presentMutex), recentlyDrawn(recentlyDrawn) {}

    void renderFrame(const WorkloadFrame& frame) override {
        // The processor is given this same mutex, and std::mutex cannot be locked twice by one
        // thread, so the lock below waits until processing has returned.
        processor.renderFrame(frame);
        std::lock_guard<std::mutex> lock(presentMutex);
        // Replaces the previous list instead of adding to it, so a frame without drawn addresses
        // leaves it empty.
        recentlyDrawn = frame.rendered.addresses;
    }
    BufferUploadSink* velocityUploader() override { return processor.velocityUploader(); }
    void resetTargets() override { processor.resetTargets(); }
    RenderTarget* interpolationTarget(std::uint32_t index) const override { return processor.interpolationTarget(index); }

private:
    WorkloadProcessor processor;
    // Borrowed, like the list below: both must outlive the renderer.
    std::mutex& presentMutex;
    std::vector<std::uint32_t>& recentlyDrawn;
};

}  // namespace

std::unique_ptr<ApplicationWorkloadRenderer> createWorkloadRenderer(const WorkloadRendererResources& resources) {
    WorkloadProcessorSetup setup;
    setup.device = resources.device;
    setup.queue = resources.queue;
    setup.shaderLibrary = resources.shaderLibrary;
    setup.shaderCache = resources.rasterShaderCache;
    setup.framebuffers = resources.framebuffers;
    setup.renderTargets = resources.renderTargets;
    setup.presentMutex = &resources.sharedResources->presentMutex;
    setup.slotDrawDataUploaders = resources.drawDataUploaders;
    setup.textureCache = resources.textureCache;
    {
        // The debug toggles are guarded by configurationMutex; the inner scope releases it before
        // the renderer is constructed.
        std::lock_guard<std::mutex> lock(resources.sharedResources->configurationMutex);
        setup.postBlendNoise = resources.sharedResources->debugToggles.postBlendNoise;
        setup.postBlendNoiseNegative = resources.sharedResources->debugToggles.postBlendNoiseNegative;
    }
    return std::make_unique<PublishingWorkloadRenderer>(setup, *resources.recentlyDrawn);
}

}  // namespace Opal
