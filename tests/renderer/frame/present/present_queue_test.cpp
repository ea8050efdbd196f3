// The present queue on lavapipe under the test command's X server: records pushed as the screen
// updates push them are drawn into the swap chain of a real window and read back from the window
// (XGetImage). Any validation error or warning, synchronization validation included, fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "opal/present_queue.hpp"
#include "opal/shader_library.hpp"
#include "support/gpu_device.hpp"

// Xlib last: its macros (None, Bool, Status...) would otherwise clash with gtest.
#include "present_window.hpp"

using namespace Opal;

namespace {

test::GpuDevice* gpu() { return test::shared_gpu_device(test::gpu_backends().front()); }

class PresentQueueTest : public ::testing::Test {
protected:
    present_test::PresentWindow shown;
    Display* display = nullptr;
    Window window = 0;

    // The draw hook's colour (none: the present path's own black clear shows).
    std::mutex hookMutex;
    bool hookClears = false;
    rhi::Color hookColor;
    std::uint32_t hookCalls = 0;
    std::uint32_t resizedWidth = 0;
    std::uint32_t resizedHeight = 0;

    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "DISPLAY is not set: the present tests need an X server";
        ASSERT_NE(gpu(), nullptr) << "no Vulkan device with validation layers";
        gpu()->log.take();
        display = shown.display;
        ASSERT_NE(display, nullptr);
        shown.open(*gpu(), 320, 240);
        window = shown.window;
    }

    void TearDown() override {
        shown.close();
        for (const std::string& message : gpu()->log.take()) ADD_FAILURE() << "Validation: " << message;
    }

    PresentQueueSetup setupRecord() {
        PresentQueueSetup setup;
        setup.device = gpu()->device.get();
        setup.queue = gpu()->queue.get();
        setup.swapChain = shown.swapChain.get();
        setup.drawHook = [this](rhi::RenderCommandList& list, const rhi::RenderFramebuffer&) {
            std::lock_guard<std::mutex> lock(hookMutex);
            ++hookCalls;
            if (hookClears) list.clear_color(0, hookColor);
        };
        setup.swapChainResized = [this](std::uint32_t width, std::uint32_t height) {
            std::lock_guard<std::mutex> lock(hookMutex);
            resizedWidth = width;
            resizedHeight = height;
        };
        return setup;
    }

    void setHookColor(bool clears, rhi::Color color = {}) {
        std::lock_guard<std::mutex> lock(hookMutex);
        hookClears = clears;
        hookColor = color;
    }

    // Pushes one record as a screen update does and waits until the queue has presented it.
    static void presentFrame(PresentQueue& queue, std::uint64_t id) {
        PresentRecord& record = queue.writeSlot();
        record.presentId = id;
        record.workloadId = 0;
        record.represent = false;
        queue.push();
        queue.waitForPresentId(id);
    }

    std::uint32_t windowPixel(int x, int y) { return test::window_pixel(display, window, x, y); }

    // The window's pixel once the presentation has reached the X server (bounded wait).
    std::uint32_t shownPixel(int x, int y, std::uint32_t expected) {
        return test::wait_for_window_pixel(display, window, x, y, expected);
    }
};

}  // namespace

TEST_F(PresentQueueTest, PresentsClearedFramesToTheWindow) {
    PresentQueue queue;
    queue.setup(setupRecord());
    presentFrame(queue, 1);  // the first record resizes the swap chain, then draws
    {
        std::lock_guard<std::mutex> lock(hookMutex);
        EXPECT_EQ(resizedWidth, 320u);
        EXPECT_EQ(resizedHeight, 240u);
        EXPECT_EQ(hookCalls, 1u);
    }
    EXPECT_EQ(shownPixel(160, 120, 0x000000u), 0x000000u) << "the present path clears to black";

    setHookColor(true, {0.0f, 1.0f, 0.0f, 1.0f});
    presentFrame(queue, 2);
    EXPECT_EQ(shownPixel(160, 120, 0x00FF00u), 0x00FF00u);
    EXPECT_EQ(windowPixel(0, 0), 0x00FF00u);
    EXPECT_EQ(windowPixel(319, 239), 0x00FF00u);

    setHookColor(true, {0.0f, 0.0f, 1.0f, 1.0f});
    presentFrame(queue, 3);
    EXPECT_EQ(shownPixel(160, 120, 0x0000FFu), 0x0000FFu);
    EXPECT_EQ(queue.presentedId(), 3u);
    queue.stop();
    EXPECT_EQ(queue.cursors().done, 3u);
}

TEST_F(PresentQueueTest, FollowsAResizeOfTheWindow) {
    PresentQueue queue;
    queue.setup(setupRecord());
    setHookColor(true, {1.0f, 0.0f, 0.0f, 1.0f});
    presentFrame(queue, 1);
    XResizeWindow(display, window, 200, 120);
    XSync(display, False);
    std::uint64_t id = 2;
    for (; id < 200; ++id) {
        presentFrame(queue, id);
        std::lock_guard<std::mutex> lock(hookMutex);
        if (resizedWidth == 200) break;
    }
    {
        std::lock_guard<std::mutex> lock(hookMutex);
        EXPECT_EQ(resizedWidth, 200u);
        EXPECT_EQ(resizedHeight, 120u);
    }
    setHookColor(true, {1.0f, 1.0f, 0.0f, 1.0f});
    presentFrame(queue, id + 1);
    EXPECT_EQ(shownPixel(199, 119, 0xFFFF00u), 0xFFFF00u);
    EXPECT_EQ(windowPixel(0, 0), 0xFFFF00u);
}

TEST_F(PresentQueueTest, AnOlderRecordIsNotDrawnWhenANewerOneWaits) {
    // The hook holds the first frame until two more records are pushed.
    std::mutex gateMutex;
    std::condition_variable gate;
    bool open = false;
    int drawn = 0;
    PresentQueueSetup setup = setupRecord();
    setup.drawHook = [&](rhi::RenderCommandList&, const rhi::RenderFramebuffer&) {
        std::unique_lock<std::mutex> lock(gateMutex);
        ++drawn;
        gate.notify_all();
        gate.wait(lock, [&] { return open; });
    };
    PresentQueue queue;
    queue.setup(setup);
    const auto pushRecord = [&](std::uint64_t id) {
        PresentRecord& record = queue.writeSlot();
        record.presentId = id;
        record.workloadId = 0;
        queue.push();
    };
    pushRecord(1);
    {
        std::unique_lock<std::mutex> lock(gateMutex);
        gate.wait(lock, [&] { return drawn == 1; });
    }
    pushRecord(2);
    pushRecord(3);
    {
        std::lock_guard<std::mutex> lock(gateMutex);
        open = true;
    }
    gate.notify_all();
    queue.waitForPresentId(3);
    queue.waitForIdle();
    std::lock_guard<std::mutex> lock(gateMutex);
    EXPECT_EQ(drawn, 2) << "record 2 is skipped: record 3 was already waiting";
    EXPECT_EQ(queue.presentedId(), 3u);
}

// While the game runs below the target rate, each present waits until one target period after
// the previous one, on the queue's clock, which the test steps (nothing sleeps).
TEST_F(PresentQueueTest, PresentsArePacedToTheTargetRateWhileTheGameRunsBelowIt) {
    constexpr std::uint64_t kStart = 1000000000, kPeriod60 = 16666666, kMillisecond = 1000000;
    std::mutex clockMutex;
    std::uint64_t now = kStart;
    PresentRates rates{60, 30};
    std::vector<std::uint64_t> waits;
    PresentQueueSetup setup = setupRecord();
    setup.rates = [&] {
        std::lock_guard<std::mutex> lock(clockMutex);
        return rates;
    };
    setup.nanoseconds = [&] {
        std::lock_guard<std::mutex> lock(clockMutex);
        return now;
    };
    setup.sleepUntil = [&](std::uint64_t deadline) {
        std::lock_guard<std::mutex> lock(clockMutex);
        waits.push_back(deadline);
        now = std::max(now, deadline);
    };
    PresentQueue queue;
    queue.setup(setup);
    std::uint64_t id = 0;
    const auto presentAfter = [&](std::uint64_t elapsed, PresentRates next) {
        {
            std::lock_guard<std::mutex> lock(clockMutex);
            now += elapsed;
            rates = next;
        }
        presentFrame(queue, ++id);
        queue.waitForIdle();  // the swap (and its wait) is done
    };
    presentAfter(0, {60, 30});                  // the first present waits for nothing
    presentAfter(5 * kMillisecond, {60, 30});   // waits out the rest of the period
    presentAfter(40 * kMillisecond, {60, 30});  // late: its deadline has passed, no time is lost
    presentAfter(0, {60, 60});                  // the game keeps up: not paced
    presentAfter(0, {0, 30});                   // no target rate: not paced
    presentAfter(0, {120, 30});
    queue.stop();
    const std::uint64_t third = kStart + kPeriod60 + 40 * kMillisecond;
    EXPECT_EQ(waits, (std::vector<std::uint64_t>{kStart + kPeriod60, kStart + 2 * kPeriod60, third + 8333333}));
}

// The idle GPU work of the workload queue: a configuration that asks for it starts empty
// dispatches of the library's idle pipeline on the worker's queue.
TEST(WorkloadIdleWork, DispatchesOnceAConfigurationAsksForIt) {
    ASSERT_NE(gpu(), nullptr);
    gpu()->log.take();
    {
        ShaderLibrary library(false, false);
        library.setupCommon(*gpu()->renderInterface, *gpu()->device);
        ASSERT_NE(library.idlePipeline, nullptr);
        WorkloadQueue queue;
        WorkloadQueueSetup setup;
        setup.device = gpu()->device.get();
        setup.queue = gpu()->queue.get();
        setup.shaderLibrary = &library;
        setup.frameSettingsInputs = [] {
            FrameSettingsInputs inputs;
            inputs.newUserConfig = true;
            inputs.idleWorkActive = true;
            return inputs;
        };
        queue.setup(setup);
        EXPECT_EQ(queue.idleDispatchCount(), 0u);
        queue.writeSlot().workloadId = 1;
        queue.push();
        queue.waitForWorkloadId(1);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (queue.idleDispatchCount() < 3 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
        EXPECT_GE(queue.idleDispatchCount(), 3u);
        queue.stop();
    }
    for (const std::string& message : gpu()->log.take()) ADD_FAILURE() << "Validation: " << message;
}

int main(int argc, char** argv) { return test::run_gpu_tests(argc, argv); }
