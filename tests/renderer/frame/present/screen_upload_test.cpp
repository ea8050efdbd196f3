// A screen update of a framebuffer the display lists drew and the CPU then rewrote: the graphics
// state uploads the framebuffer's RAM through the present path's screen uploads, and the present
// queue draws it into the render target it shows. Lavapipe under the test command's X server,
// read back with XGetImage; any validation message fails.
#include <gtest/gtest.h>

#include <cstdlib>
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
// big-endian pixels, console byte a at host byte a ^ 3.
void writeQuadrants(std::vector<std::uint8_t>& rdram, std::uint32_t bytesPerPixel) {
    const std::uint32_t colours16[4] = {0xF801, 0x07C1, 0x003F, 0xFFFF};
    const std::uint32_t colours32[4] = {0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0xFFFFFFFF};
    for (std::uint32_t y = 0; y < 240; ++y) {
        for (std::uint32_t x = 0; x < 320; ++x) {
            const std::uint32_t quadrant = (y < 120 ? 0 : 2) + (x < 160 ? 0 : 1);
            const std::uint32_t value = bytesPerPixel == 2 ? colours16[quadrant] : colours32[quadrant];
            for (std::uint32_t b = 0; b < bytesPerPixel; ++b) {
                const std::uint32_t at = kAddress + (y * 320 + x) * bytesPerPixel + b;
                rdram[at ^ 3u] = std::uint8_t(value >> (8 * (bytesPerPixel - 1 - b)));
            }
        }
    }
}

}  // namespace

// The frame renderer left a red target (at twice the size) for the framebuffer; the CPU then
// writes four quadrants into its RAM and the VI shows it: the window shows the CPU's image, for
// a 16-bit and a 32-bit framebuffer.
TEST(ScreenUploads, ACPUWrittenImageOfADrawnFramebufferIsShown) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "DISPLAY is not set: the present tests need an X server";
    ASSERT_NE(gpu(), nullptr) << "no Vulkan device with validation layers";
    gpu()->log.take();
    if (uploadLibrary() == nullptr) {
        uploadLibrary() = std::make_unique<ShaderLibrary>(false, false);
        uploadLibrary()->setupCommon(*gpu()->renderInterface, *gpu()->device);
        uploadLibrary()->setupMultisampled(*gpu()->renderInterface, *gpu()->device, Multisampling());
    }
    ShaderLibrary& library = *uploadLibrary();
    for (const std::uint32_t type : {2u, 3u}) {
        SCOPED_TRACE(type);
        const std::uint8_t siz = static_cast<std::uint8_t>(type);
        const std::uint32_t bytesPerPixel = type == 2 ? 2 : 4;
        present_test::PresentWindow shown;
        shown.open(*gpu(), 320, 240);

        // The present path's side: the frame renderer's record and target of the framebuffer.
        FramebufferManager framebuffers;
        RenderTargetManager renderTargets;
        std::mutex targetLock;
        framebuffers.getOrCreate(kAddress, siz, 320, 240).usage = 1;
        RenderWorker framebufferWorker(*gpu()->device, "Framebuffer Graphics");
        {
            RenderTarget& target = renderTargets.get({kAddress, 320, siz, 1});
            RenderWorkerContext scope(framebufferWorker);
            target.ensureSize(framebufferWorker, 640, 480);
            target.resolutionScale = {2.0f, 2.0f, 0.0f, 0.0f};
            target.clearColor(framebufferWorker);
            framebufferWorker.commandList().clear_color(0, {1.0f, 0.0f, 0.0f, 1.0f});
        }

        // The Gfx Thread's side: the graphics state's record of the same framebuffer.
        std::vector<std::uint8_t> rdram(kRdramSize);
        std::uint32_t mi = 0;
        GraphicsState state(rdram.data(), &mi, [] {}, kRdramSize);
        Framebuffer& drawn = state.framebufferManager.getOrCreate(kAddress, siz, 320, 240);
        drawn.trackedBytes = 320 * 240 * bytesPerPixel;
        drawn.ramHash = trackedDigest(drawn, {rdram.data(), kRdramSize});
        ScreenFramebufferUploads uploads(framebufferWorker, library, state.framebufferManager,
                                         {rdram.data(), kRdramSize});
        GraphicsStateSetup setup;
        setup.screenUploader = &uploads;
        state.setup(setup);

        PresentQueue queue;
        PresentQueueSetup presentSetup;
        presentSetup.device = gpu()->device.get();
        presentSetup.queue = gpu()->queue.get();
        presentSetup.swapChain = shown.swapChain.get();
        presentSetup.shaderLibrary = &library;
        presentSetup.targets.framebuffers = &framebuffers;
        presentSetup.targets.renderTargets = &renderTargets;
        presentSetup.targets.renderTargetLock = &targetLock;
        presentSetup.targets.recentlyDrawn = [] { return std::vector<std::uint32_t>{kAddress}; };
        presentSetup.screenUploads = &uploads;
        queue.setup(presentSetup);
        state.setPresentQueue(&queue);

        state.updateScreen(ntsc(type), false);
        ASSERT_NE(queue.lastPushed(), nullptr);
        queue.waitForPresentId(queue.lastPushed()->presentId);
        EXPECT_EQ(test::wait_for_window_pixel(shown.display, shown.window, 80, 60, kRed), kRed)
            << "the drawn target, not the RAM";

        writeQuadrants(rdram, bytesPerPixel);
        state.updateScreen(ntsc(type), false);
        EXPECT_TRUE(queue.lastPushed()->operations.empty() || queue.lastPushed()->operations.front().kind == 1);
        queue.waitForPresentId(queue.lastPushed()->presentId);
        EXPECT_EQ(test::wait_for_window_pixel(shown.display, shown.window, 80, 60, kRed), kRed);
        EXPECT_EQ(test::wait_for_window_pixel(shown.display, shown.window, 240, 60, kGreen), kGreen);
        EXPECT_EQ(test::wait_for_window_pixel(shown.display, shown.window, 80, 180, kBlue), kBlue);
        EXPECT_EQ(test::wait_for_window_pixel(shown.display, shown.window, 240, 180, kWhite), kWhite);
        EXPECT_EQ(drawn.ramHash, trackedDigest(drawn, {rdram.data(), kRdramSize})) << "in step with the RAM";
        queue.stop();
        state.setPresentQueue(nullptr);
        shown.close();
        for (const std::string& message : gpu()->log.take()) ADD_FAILURE() << "Validation: " << message;
    }
}
