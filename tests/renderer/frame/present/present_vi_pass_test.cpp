// The present path's video-interface pass on lavapipe under the test command's X server: the
// displayed render target, or the framebuffer the registers name taken from RDRAM, drawn into
// the swap chain of a real window, scaled to fit and centred, and read back with XGetImage.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "opal/framebuffer.hpp"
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

constexpr std::uint32_t kRed = 0xFF0000u, kGreen = 0x00FF00u, kBlue = 0x0000FFu, kWhite = 0xFFFFFFu, kBlack = 0;
constexpr std::uint32_t kAddress = 0x100000;

test::GpuDevice* gpu() { return test::shared_gpu_device(test::gpu_backends().front()); }

// One library for the suite, made on first use and released before the shared device goes.
std::unique_ptr<ShaderLibrary>& sharedLibrary() {
    static std::unique_ptr<ShaderLibrary> library;
    return library;
}

ShaderLibrary* library() {
    std::unique_ptr<ShaderLibrary>& shared = sharedLibrary();
    if (shared == nullptr) {
        shared = std::make_unique<ShaderLibrary>(false, false);
        shared->setupCommon(*gpu()->renderInterface, *gpu()->device);
        shared->setupMultisampled(*gpu()->renderInterface, *gpu()->device, Multisampling());
    }
    return shared.get();
}

class LibraryRelease : public ::testing::Environment {
public:
    void TearDown() override { sharedLibrary().reset(); }
};
[[maybe_unused]] ::testing::Environment* const libraryRelease = ::testing::AddGlobalTestEnvironment(new LibraryRelease);

// NTSC registers of a 320 x 240 framebuffer at kAddress: type 2 (16-bit) or 3 (32-bit).
VideoInterfaceRegisters ntscRegisters(std::uint32_t type) {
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

// A 320 x 240 image of four quadrants (red, green / blue, white) as the host stores RDRAM.
std::vector<std::uint8_t> quadrantRam(std::uint32_t bytesPerPixel) {
    const std::uint32_t colours16[4] = {0xF801, 0x07C1, 0x003F, 0xFFFF};
    const std::uint32_t colours32[4] = {0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0xFFFFFFFF};
    std::vector<std::uint8_t> console(320 * 240 * bytesPerPixel);
    for (std::uint32_t y = 0; y < 240; ++y) {
        for (std::uint32_t x = 0; x < 320; ++x) {
            const std::uint32_t quadrant = (y < 120 ? 0 : 2) + (x < 160 ? 0 : 1);
            const std::uint32_t value = bytesPerPixel == 2 ? colours16[quadrant] : colours32[quadrant];
            for (std::uint32_t b = 0; b < bytesPerPixel; ++b) {
                console[(y * 320 + x) * bytesPerPixel + b] = std::uint8_t(value >> (8 * (bytesPerPixel - 1 - b)));
            }
        }
    }
    std::vector<std::uint8_t> host(console.size());
    Opal::n64::writeBytes(host.data(), 0, console.data(), console.size());
    return host;
}

class PresentViPassTest : public ::testing::Test {
protected:
    present_test::PresentWindow shown;
    Display* display = nullptr;
    Window window = 0;
    FramebufferManager framebuffers;
    RenderTargetManager renderTargets;
    std::mutex targetLock;
    std::vector<std::uint32_t> recent;
    std::mutex filterMutex;
    VideoInterfaceFilter filter{VideoInterfaceFilter::Nearest, false};
    std::uint64_t nextId = 1;

    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "DISPLAY is not set: the present tests need an X server";
        ASSERT_NE(gpu(), nullptr) << "no Vulkan device with validation layers";
        ASSERT_NE(library(), nullptr);
        gpu()->log.take();
        display = shown.display;
        ASSERT_NE(display, nullptr);
    }

    void TearDown() override {
        shown.close();
        for (const std::string& message : gpu()->log.take()) ADD_FAILURE() << "Validation: " << message;
    }

    void openWindow(unsigned width, unsigned height) {
        shown.open(*gpu(), width, height);
        window = shown.window;
    }

    PresentQueueSetup setupRecord(bool withFramebuffers) {
        PresentQueueSetup setup;
        setup.device = gpu()->device.get();
        setup.queue = gpu()->queue.get();
        setup.swapChain = shown.swapChain.get();
        setup.shaderLibrary = library();
        setup.filter = [this] {
            std::lock_guard<std::mutex> lock(filterMutex);
            return filter;
        };
        if (withFramebuffers) setup.targets.framebuffers = &framebuffers;
        setup.targets.renderTargets = &renderTargets;
        setup.targets.renderTargetLock = &targetLock;
        setup.targets.recentlyDrawn = [this] { return recent; };
        return setup;
    }

    void setFilter(std::uint32_t filtering) {
        std::lock_guard<std::mutex> lock(filterMutex);
        filter.filtering = filtering;
    }

    void presentFrame(PresentQueue& queue, const VideoInterfaceRegisters& registers,
                      std::vector<std::uint8_t> ramBytes = {}) {
        PresentRecord& record = queue.writeSlot();
        record.vi = registers;
        record.ramBytes = std::move(ramBytes);
        record.presentId = nextId;
        record.workloadId = 0;
        record.represent = false;
        queue.push();
        queue.waitForPresentId(nextId++);
    }

    // The window's pixel once the presentation has reached the X server (bounded wait).
    std::uint32_t shownPixel(int x, int y, std::uint32_t expected) {
        return test::wait_for_window_pixel(display, window, x, y, expected);
    }

    // A colour target drawn at twice the framebuffer's 320 x 240: red on the left, blue on the
    // right half, as the frame renderer leaves one for the framebuffer record at kAddress.
    void drawnTarget() {
        Framebuffer& record = framebuffers.getOrCreate(kAddress, 2, 320, 240);
        record.usage = 1;
        recent = {kAddress};
        RenderTarget& target = renderTargets.get({kAddress, 320, 2, 1});
        RenderWorker worker(*gpu()->device, "Test Graphics");
        {
            RenderWorkerContext scope(worker);
            target.ensureSize(worker, 640, 480);
            target.resolutionScale = {2.0f, 2.0f, 0.0f, 0.0f};
            target.clearColor(worker);
            const rhi::Rect left = {0, 0, 320, 480}, right = {320, 0, 640, 480};
            worker.commandList().clear_color(0, {1.0f, 0.0f, 0.0f, 1.0f}, &left, 1);
            worker.commandList().clear_color(0, {0.0f, 0.0f, 1.0f, 1.0f}, &right, 1);
        }
    }
};

}  // namespace

struct PlacedPixel {
    int x, y;
    std::uint32_t colour;
};

// The target shows at the 4:3 size that fits: bars at the sides of a wide window, at top and
// bottom of a tall one, and the framebuffer's halves where the scaled image puts them.
TEST_F(PresentViPassTest, PresentsTheDisplayedRenderTargetCentredAndScaledToFit) {
    struct Case {
        unsigned width, height;
        std::vector<PlacedPixel> pixels;
    };
    // 400 x 200: the image is 266.7 x 200 from x = 66.7; 200 x 300: 200 x 150 from y = 75.
    const Case cases[] = {
        {400, 200, {{30, 100, kBlack}, {64, 100, kBlack}, {70, 100, kRed}, {195, 100, kRed}, {205, 100, kBlue},
                    {330, 100, kBlue}, {336, 100, kBlack}, {390, 5, kBlack}}},
        {200, 300, {{100, 30, kBlack}, {100, 73, kBlack}, {50, 77, kRed}, {95, 222, kRed}, {105, 150, kBlue},
                    {100, 227, kBlack}, {100, 290, kBlack}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        openWindow(c.width, c.height);
        drawnTarget();
        {
            PresentQueue queue;
            queue.setup(setupRecord(true));
            presentFrame(queue, ntscRegisters(2));
            EXPECT_EQ(shownPixel(c.pixels[0].x, c.pixels[0].y, c.pixels[0].colour), c.pixels[0].colour);
            for (const PlacedPixel& p : c.pixels) {
                EXPECT_EQ(shownPixel(p.x, p.y, p.colour), p.colour) << "at " << p.x << ", " << p.y;
            }
            queue.stop();
        }
        EXPECT_TRUE(framebuffers.findFramebuffer(kAddress)->presented) << "the shown framebuffer is marked";
        shown.close();
        renderTargets.clear();
    }
}

// Without a framebuffer record at the registers' address the frame comes from the record's RDRAM
// bytes, 16-bit and 32-bit, 1:1 in a window of the framebuffer's size (each filter keeps the
// inside of a flat area).
TEST_F(PresentViPassTest, PresentsRdramFramebuffersWhenNoTargetHoldsThem) {
    openWindow(320, 240);
    PresentQueue queue;
    queue.setup(setupRecord(true));
    for (const std::uint32_t type : {2u, 3u}) {
        SCOPED_TRACE(type);
        setFilter(type == 2 ? VideoInterfaceFilter::Nearest : VideoInterfaceFilter::PixelScaling);
        presentFrame(queue, ntscRegisters(type), quadrantRam(type == 2 ? 2 : 4));
        EXPECT_EQ(shownPixel(80, 60, kRed), kRed);
        EXPECT_EQ(shownPixel(240, 60, kGreen), kGreen);
        EXPECT_EQ(shownPixel(80, 180, kBlue), kBlue);
        EXPECT_EQ(shownPixel(240, 180, kWhite), kWhite);
        if (type == 2) {  // nearest: exact up to the quadrants' and the image's edges
            EXPECT_EQ(shownPixel(0, 0, kRed), kRed);
            EXPECT_EQ(shownPixel(159, 119, kRed), kRed);
            EXPECT_EQ(shownPixel(160, 119, kGreen), kGreen);
            EXPECT_EQ(shownPixel(159, 120, kBlue), kBlue);
            EXPECT_EQ(shownPixel(319, 239, kWhite), kWhite);
        }
        // Between the two, a black frame: an invisible VI shows nothing.
        VideoInterfaceRegisters blank = ntscRegisters(type);
        blank.status = 0;
        presentFrame(queue, blank, quadrantRam(2));
        EXPECT_EQ(shownPixel(10, 10, kBlack), kBlack);
    }
    setFilter(VideoInterfaceFilter::Linear);
    presentFrame(queue, ntscRegisters(2), quadrantRam(2));
    EXPECT_EQ(shownPixel(80, 60, kRed), kRed);
    EXPECT_EQ(shownPixel(240, 60, kGreen), kGreen);
    // Damaged registers (no area, a size beyond any texture) and missing bytes draw nothing.
    VideoInterfaceRegisters noArea = ntscRegisters(2);
    noArea.yScale = 0;
    presentFrame(queue, noArea, quadrantRam(2));
    EXPECT_EQ(shownPixel(200, 200, kBlack), kBlack);
    VideoInterfaceRegisters huge = ntscRegisters(3);
    huge.width = 0x100000;
    presentFrame(queue, huge, quadrantRam(4));
    presentFrame(queue, ntscRegisters(3), {});
    EXPECT_EQ(shownPixel(200, 200, kBlack), kBlack);
    // Once a framebuffer record holds the address its target shows; the developer toggle shows
    // RDRAM again, in a target of the present path's own, so the renderer's target keeps its
    // pixels and its scale.
    drawnTarget();
    presentFrame(queue, ntscRegisters(2), quadrantRam(2));
    EXPECT_EQ(shownPixel(300, 230, kBlue), kBlue);
    queue.presentFromRam = true;
    presentFrame(queue, ntscRegisters(2), quadrantRam(2));
    EXPECT_EQ(shownPixel(300, 230, kWhite), kWhite);
    queue.presentFromRam = false;
    presentFrame(queue, ntscRegisters(2), quadrantRam(2));
    EXPECT_EQ(shownPixel(300, 230, kBlue), kBlue);
    EXPECT_EQ(shownPixel(10, 10, kRed), kRed);
    queue.stop();
}

// A record's operations bring the shown target in step with the RAM the CPU wrote before it is
// shown: its kind-1 operation draws the uploaded quadrants over the renderer's red and blue
// target, and its texture is free again once the record is done.
TEST_F(PresentViPassTest, ARecordsOperationsAreAppliedBeforeItsFrameShows) {
    openWindow(320, 240);
    drawnTarget();
    const std::vector<std::uint8_t> quadrants = quadrantRam(2);
    std::vector<std::uint8_t> rdram(kAddress + quadrants.size());
    std::copy(quadrants.begin(), quadrants.end(), rdram.begin() + kAddress);
    RenderWorker uploadWorker(*gpu()->device, "Test Upload");
    ScreenFramebufferUploads uploads(uploadWorker, *library(), framebuffers, RdramWindow{rdram.data(), rdram.size()});
    PresentQueue queue;
    PresentQueueSetup setup = setupRecord(true);
    setup.screenUploads = &uploads;
    queue.setup(setup);
    presentFrame(queue, ntscRegisters(2));
    EXPECT_EQ(shownPixel(240, 180, kBlue), kBlue);

    PresentRecord& record = queue.writeSlot();
    uploads.uploadShownFramebuffer(*framebuffers.findFramebuffer(kAddress), record.operations, 2);
    ASSERT_EQ(record.operations.size(), 1u);
    presentFrame(queue, ntscRegisters(2));
    EXPECT_EQ(shownPixel(80, 60, kRed), kRed);
    EXPECT_EQ(shownPixel(240, 60, kGreen), kGreen);
    EXPECT_EQ(shownPixel(80, 180, kBlue), kBlue);
    EXPECT_EQ(shownPixel(240, 180, kWhite), kWhite);
    queue.waitForIdle();
}
