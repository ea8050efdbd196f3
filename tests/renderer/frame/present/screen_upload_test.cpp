// A screen update of a framebuffer the display lists drew and the CPU then rewrote: the graphics
// state uploads the framebuffer's RAM through the present path's screen uploads, and the present
// queue draws it into the render target it shows. Lavapipe under the test command's X server,
// read back with XGetImage; any validation message fails.
#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "opal/graphics_state.hpp"
#include "opal/present_queue.hpp"
#include "opal/render_worker.hpp"
#include "opal/screen_upload.hpp"
#include "opal/shader_library.hpp"
#include "support/gpu_device.hpp"

// Xlib last: its macros (None, Bool, Status...) would otherwise clash with gtest.
#include "present_window.hpp"
#include "opal/n64_memory.hpp"

using namespace Opal;

namespace {

constexpr std::uint32_t kRed = 0xFF0000u, kGreen = 0x00FF00u, kBlue = 0x0000FFu, kWhite = 0xFFFFFFu;
constexpr std::uint32_t kAddress = 0x100000;
constexpr std::uint32_t kRdramSize = 0x200000;

test::GpuDevice* gpu() { return test::shared_gpu_device(test::gpu_backends().front()); }

std::unique_ptr<ShaderLibrary>& uploadLibrary() {
    static std::unique_ptr<ShaderLibrary> library;
    return library;
}

class UploadLibraryRelease : public ::testing::Environment {
public:
    void TearDown() override { uploadLibrary().reset(); }
};
[[maybe_unused]] ::testing::Environment* const uploadLibraryRelease =
    ::testing::AddGlobalTestEnvironment(new UploadLibraryRelease);

VideoInterfaceRegisters ntsc(std::uint32_t type) {
    VideoInterfaceRegisters r;
    r.status = type;
    r.width = 320;
    r.origin = kAddress + 320 * (type == 2 ? 2 : 4);
    r.hStart = (108u << 16) | 748u;
    r.vStart = (37u << 16) | 511u;
    r.xScale = 0x200;
    r.yScale = 0x400;
    return r;
}

// Writes a 320 x 240 image of four quadrants (red, green / blue, white) as the game's CPU would:
// big-endian pixels.
void writeQuadrants(std::vector<std::uint8_t>& rdram, std::uint32_t bytesPerPixel) {
    const std::uint32_t colours16[4] = {0xF801, 0x07C1, 0x003F, 0xFFFF};
    const std::uint32_t colours32[4] = {0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0xFFFFFFFF};
    for (std::uint32_t y = 0; y < 240; ++y) {
        for (std::uint32_t x = 0; x < 320; ++x) {
            const std::uint32_t quadrant = (y < 120 ? 0 : 2) + (x < 160 ? 0 : 1);
            const std::uint32_t value = bytesPerPixel == 2 ? colours16[quadrant] : colours32[quadrant];
            for (std::uint32_t b = 0; b < bytesPerPixel; ++b) {
                const std::uint32_t at = kAddress + (y * 320 + x) * bytesPerPixel + b;
                Opal::n64::writeU8(rdram.data(), at, std::uint8_t(value >> (8 * (bytesPerPixel - 1 - b))));
            }
        }
    }
}

// Both sides of one framebuffer of pixel size siz: the frame renderer's record and red target
// (at twice the size) for the present path, and the graphics state's record of the same drawn
// framebuffer, whose RAM is still the zeros it was drawn over.
class ScreenUploads : public ::testing::Test {
protected:
    std::unique_ptr<present_test::PresentWindow> shown;
    FramebufferManager framebuffers;
    RenderTargetManager renderTargets;
    std::mutex targetLock;
    std::unique_ptr<RenderWorker> framebufferWorker;
    std::vector<std::uint8_t> rdram = std::vector<std::uint8_t>(kRdramSize);
    std::uint32_t mi = 0;
    std::unique_ptr<GraphicsState> state;
    std::unique_ptr<ScreenFramebufferUploads> uploads;
    std::unique_ptr<PresentQueue> queue;

    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "DISPLAY is not set: the present tests need an X server";
        ASSERT_NE(gpu(), nullptr) << "no Vulkan device with validation layers";
        gpu()->log.take();
        if (uploadLibrary() == nullptr) {
            uploadLibrary() = std::make_unique<ShaderLibrary>(false, false);
            uploadLibrary()->setupCommon(*gpu()->renderInterface, *gpu()->device);
            uploadLibrary()->setupMultisampled(*gpu()->renderInterface, *gpu()->device, Multisampling());
        }
        framebufferWorker = std::make_unique<RenderWorker>(*gpu()->device, "Framebuffer Graphics");
    }

    void TearDown() override {
        release();
        framebufferWorker.reset();
    }

    // Stops presenting and drops both sides (the worker stays); fails on any validation message.
    void release() {
        if (queue != nullptr) queue->stop();
        queue.reset();
        uploads.reset();
        state.reset();
        renderTargets.clear();
        framebuffers = FramebufferManager();
        if (shown != nullptr) shown->close();
        if (gpu() != nullptr) {
            for (const std::string& message : gpu()->log.take()) ADD_FAILURE() << "Validation: " << message;
        }
    }

    // started: the present thread runs from the start; otherwise startPresenting starts it.
    void open(std::uint8_t siz, bool started) {
        ShaderLibrary& library = *uploadLibrary();
        shown = std::make_unique<present_test::PresentWindow>();
        shown->open(*gpu(), 320, 240);
        framebuffers.getOrCreate(kAddress, siz, 320, 240).usage = 1;
        {
            RenderTarget& target = renderTargets.get({kAddress, 320, siz, 1});
            RenderWorkerContext scope(*framebufferWorker);
            target.ensureSize(*framebufferWorker, 640, 480);
            target.resolutionScale = {2.0f, 2.0f, 0.0f, 0.0f};
            target.clearColor(*framebufferWorker);
            framebufferWorker->commandList().clear_color(0, {1.0f, 0.0f, 0.0f, 1.0f});
        }
        state = std::make_unique<GraphicsState>(rdram.data(), &mi, [] {}, kRdramSize);
        Framebuffer& drawn = state->framebufferManager.getOrCreate(kAddress, siz, 320, 240);
        drawn.trackedBytes = 320 * 240 * (siz == 2 ? 2 : 4);
        drawn.ramHash = trackedDigest(drawn, {rdram.data(), kRdramSize});
        uploads = std::make_unique<ScreenFramebufferUploads>(*framebufferWorker, library, state->framebufferManager,
                                                             RdramWindow{rdram.data(), kRdramSize});
        GraphicsStateSetup setup;
        setup.screenUploader = uploads.get();
        state->setup(setup);
        queue = std::make_unique<PresentQueue>();
        state->setPresentQueue(queue.get());
        if (started) startPresenting();
    }

    void startPresenting() {
        PresentQueueSetup presentSetup;
        presentSetup.device = gpu()->device.get();
        presentSetup.queue = gpu()->queue.get();
        presentSetup.swapChain = shown->swapChain.get();
        presentSetup.shaderLibrary = uploadLibrary().get();
        presentSetup.targets.framebuffers = &framebuffers;
        presentSetup.targets.renderTargets = &renderTargets;
        presentSetup.targets.renderTargetLock = &targetLock;
        presentSetup.targets.recentlyDrawn = [] { return std::vector<std::uint32_t>{kAddress}; };
        presentSetup.screenUploads = uploads.get();
        queue->setup(presentSetup);
    }

    void waitForLastPresent() {
        ASSERT_NE(queue->lastPushed(), nullptr);
        queue->waitForPresentId(queue->lastPushed()->presentId);
    }
    std::uint32_t shownPixel(int x, int y, std::uint32_t expected) {
        return test::wait_for_window_pixel(shown->display, shown->window, x, y, expected);
    }
    void expectQuadrants() {
        EXPECT_EQ(shownPixel(240, 60, kGreen), kGreen);
        EXPECT_EQ(shownPixel(80, 60, kRed), kRed);
        EXPECT_EQ(shownPixel(80, 180, kBlue), kBlue);
        EXPECT_EQ(shownPixel(240, 180, kWhite), kWhite);
    }
};

}  // namespace

// The CPU writes four quadrants into the RAM of the shown framebuffer and the VI shows it: the
// window shows the CPU's image instead of the stale target, for a 16-bit and a 32-bit framebuffer.
TEST_F(ScreenUploads, ACPUWrittenImageOfADrawnFramebufferIsShown) {
    for (const std::uint32_t type : {2u, 3u}) {
        SCOPED_TRACE(type);
        open(static_cast<std::uint8_t>(type), true);
        state->updateScreen(ntsc(type), false);
        waitForLastPresent();
        EXPECT_EQ(shownPixel(240, 180, kRed), kRed) << "the drawn target, not the RAM";

        writeQuadrants(rdram, type == 2 ? 2 : 4);
        state->updateScreen(ntsc(type), false);
        ASSERT_FALSE(queue->lastPushed()->operations.empty());
        EXPECT_EQ(queue->lastPushed()->operations.front().kind, 1u);
        waitForLastPresent();
        expectQuadrants();
        const Framebuffer& drawn = *state->framebufferManager.findFramebuffer(kAddress);
        EXPECT_EQ(drawn.ramHash, trackedDigest(drawn, {rdram.data(), kRdramSize})) << "in step with the RAM";
        release();
        std::fill(rdram.begin(), rdram.end(), 0);
    }
}

// A record with the CPU's pixels that a newer record overtakes is not drawn, but its upload still
// reaches the target the newer one shows.
TEST_F(ScreenUploads, ASkippedRecordStillBringsTheCPUsPixels) {
    open(2, false);
    writeQuadrants(rdram, 2);
    state->updateScreen(ntsc(2), false);  // registers and RAM changed: uploaded
    ASSERT_FALSE(queue->lastPushed()->operations.empty());
    state->updateScreen(ntsc(2), true);  // forced, nothing new to upload
    EXPECT_TRUE(queue->lastPushed()->operations.empty());
    startPresenting();                   // the first record is taken with the second pending
    waitForLastPresent();
    expectQuadrants();
}
