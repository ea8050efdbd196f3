// The frame renderer's threads on a device that is lost (the Vulkan back end's seam makes the next
// submission fail with VK_ERROR_DEVICE_LOST, as a driver reset does), on lavapipe and a window of
// the test command's X server, on a device of the test's own.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "opal/present_queue.hpp"
#include "opal/shader_library.hpp"
#include "opal/workload_queue.hpp"
#include "rhi/vulkan/vulkan_interface.hpp"
#include "support/gpu_device.hpp"

// Xlib last: its macros (None, Bool, Status...) would otherwise clash with gtest.
#include "present_window.hpp"

using namespace Opal;

namespace {

// Counts the frames the workload thread hands over; draws nothing.
class CountingRenderer final : public WorkloadRenderer {
public:
    void renderFrame(const WorkloadFrame&) override { ++frames; }
    void resetTargets() override {}
    std::atomic<std::uint32_t> frames{0};
};

// Polls a condition that one of the renderer's threads makes true (bounded).
template <typename Condition>
bool eventually(Condition condition) {
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         std::chrono::steady_clock::now() < deadline; std::this_thread::yield()) {
        if (condition()) return true;
    }
    return condition();
}

}  // namespace

// Once the device is lost the workload and present threads draw nothing more and the idle work
// stops, without a busy loop; every workload and present record is still taken, waited for and
// published, so that the game's frames go on; the loss is said once.
TEST(LostDevice, TheQueuesGoOnWithoutDrawingAndTheIdleWorkStops) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "DISPLAY is not set: the present tests need an X server";
    std::unique_ptr<test::GpuDevice> gpu = test::make_gpu_device(test::gpu_backends().front());
    ASSERT_NE(gpu, nullptr) << "no Vulkan device with validation layers";
    {
        ShaderLibrary library(false, false);
        library.setupCommon(*gpu->renderInterface, *gpu->device);
        ASSERT_NE(library.idlePipeline, nullptr);
        present_test::PresentWindow shown;
        shown.open(*gpu, 320, 240);

        std::atomic<std::uint32_t> drawn{0};
        CountingRenderer renderer;
        PresentQueue presents;
        WorkloadQueue workloads;
        PresentQueueSetup presentSetup;
        presentSetup.device = gpu->device.get();
        presentSetup.queue = gpu->queue.get();
        presentSetup.swapChain = shown.swapChain.get();
        presentSetup.workloadQueue = &workloads;
        presentSetup.drawHook = [&](rhi::RenderCommandList&, const rhi::RenderFramebuffer&) { ++drawn; };
        WorkloadQueueSetup workloadSetup;
        workloadSetup.device = gpu->device.get();
        workloadSetup.queue = gpu->queue.get();
        workloadSetup.shaderLibrary = &library;
        workloadSetup.presentQueue = &presents;
        workloadSetup.renderer = &renderer;
        workloadSetup.frameSettingsInputs = [] {
            FrameSettingsInputs inputs;  // every workload brings a configuration that asks for idle work
            inputs.newUserConfig = true;
            inputs.idleWorkActive = true;
            return inputs;
        };
        presents.setup(presentSetup);
        workloads.setup(workloadSetup);

        // One game frame: its workload, then the screen update that shows it.
        std::uint64_t id = 0;
        const auto frames = [&](std::uint64_t count) {
            for (std::uint64_t last = id + count; id < last;) {
                ++id;
                Workload& workload = workloads.writeSlot();
                workload.workloadId = id;
                workload.awaitedPresentId = id - 1;
                workloads.push();
                PresentRecord& record = presents.writeSlot();
                record.presentId = id;
                record.workloadId = id;
                presents.push();
                presents.waitForPresentId(id);
            }
            workloads.waitForIdle();
            presents.waitForIdle();
        };
        frames(2);
        EXPECT_EQ(drawn.load(), 2u);
        EXPECT_EQ(renderer.frames.load(), 2u);
        EXPECT_TRUE(eventually([&] { return workloads.idleDispatchCount() > 0; }));

        testing::internal::CaptureStderr();
        rhi::lose_vulkan_device_at_next_submission(*gpu->device);
        frames(20);  // whichever thread submits next finds the device lost
        EXPECT_TRUE(gpu->device->is_device_lost());
        EXPECT_TRUE(eventually([&] { return !workloads.idleWorkRunning(); })) << "the idle work stops";
        const std::uint32_t drawnBefore = drawn, renderedBefore = renderer.frames;
        frames(30);
        EXPECT_EQ(drawn.load(), drawnBefore) << "nothing is drawn on a lost device";
        EXPECT_EQ(renderer.frames.load(), renderedBefore);
        EXPECT_FALSE(workloads.idleWorkRunning()) << "a new configuration turns no idle work on";
        EXPECT_EQ(presents.presentedId(), id);
        EXPECT_EQ(workloads.processedWorkloadId(), id);
        presents.stop();
        workloads.stop();
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "vkQueueSubmit failed with error code 0xFFFFFFFC.\n"
                  "The graphics device was lost: nothing more is submitted to it.\n");
        shown.close();
    }
    for (const std::string& message : gpu->log.take()) ADD_FAILURE() << "Validation: " << message;
}
