// Display lists from the interpreter to a real window: the flush publishes each frame to the
// workload queue, whose thread renders it with the frame renderer into the native targets, and
// the present queue shows the displayed colour target in the swap chain of a window of the test
// command's X server, read back with XGetImage. Lavapipe with the validation layers on
// (synchronization validation included): any message fails the test. Textured draws go through
// the texture cache: the game's texture decoded on the GPU, or the replacement a loaded pack (or
// the current language's texture folder) holds for its hash.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <unistd.h>

#include "../../interpreter/interpreter_fixture.hpp"
#include "../render_to_ram_fixture.hpp"
#include "opal/pipeline_builders.hpp"
#include "opal/present_queue.hpp"
#include "opal/framebuffer_change_uploads.hpp"
#include "opal/n64_memory.hpp"
#include "opal/raster_shader_cache.hpp"
#include "opal/render_to_ram_renderer.hpp"
#include "opal/shader_constants.hpp"
#include "opal/transfer_descriptor_sets.hpp"
#include "opal/textures/texture_cache.hpp"
#include "opal/textures/texture_manager.hpp"
#include "opal/workload_processing.hpp"
#include "localization/languages.hpp"
#include "opal/textures/replacement_database.hpp"
#include "support/gpu_device.hpp"
#include "support/png_image.hpp"
#include "support/shaded_frame_list.hpp"

// Xlib last: its macros (None, Bool, Status...) would otherwise clash with gtest.
#include "support/x11_window.hpp"

using namespace Opal;

namespace {

const test::GpuBackend& backend() { return test::gpu_backends().front(); }
test::GpuDevice* gpu() { return test::shared_gpu_device(backend()); }

constexpr std::uint32_t kColorImage = 0x100000 + 0x300000;  // past the fixture's microcodes and lists
constexpr std::uint32_t kRawCommands = 0x380000;

// The shader library and raster shader cache, made once for the process (pipeline compilation is
// paid once).
struct Shaders {
    std::unique_ptr<ShaderLibrary> library;
    std::unique_ptr<RasterShaderCache> cache;
};
Shaders g_shaders;

// The flush's queue as these tests give it: the frame's texture uploads (with the replacements
// they find) are in the cache before the workload thread takes the frame, and the hashes of the
// frame's tiles are kept. Called on the test thread, which runs the flush.
class UploadsFirst final : public WorkloadQueueInterface {
public:
    UploadsFirst(WorkloadQueue& queue, TextureCache& cache) : queue(queue), cache(cache) {}
    Workload& writeSlot() override { return queue.writeSlot(); }
    void push() override {
        cache.waitForUploads();
        tileHashes.clear();
        for (const DrawCallTile& tile : queue.writeSlot().drawData.drawCallTiles) {
            if (tile.valid) tileHashes.push_back(tile.tmemHash);
        }
        queue.push();
    }
    std::vector<std::uint64_t> tileHashes;

private:
    WorkloadQueue& queue;
    TextureCache& cache;
};
Shaders& shaders() {
    Shaders& s = g_shaders;
    if (s.library == nullptr) {
        s.library = std::make_unique<ShaderLibrary>(false, false);
        s.library->setupCommon(*gpu()->renderInterface, *gpu()->device);
        s.library->setupMultisampled(*gpu()->renderInterface, *gpu()->device, Multisampling());
        s.cache = std::make_unique<RasterShaderCache>(1, 2);
        s.cache->setupUber(*gpu()->device, backend().shaderFormat, *s.library, Multisampling());
        s.cache->uber()->join();
    }
    return s;
}

class FrameToWindow : public test::InterpreterTest {
protected:
    Display* display = nullptr;
    Window window = 0;
    std::unique_ptr<rhi::RenderSwapChain> swapChain;
    std::mutex presentMutex;
    FramebufferManager framebuffers;
    RenderTargetManager renderTargets;
    std::unique_ptr<BufferUploader> drawDataUploader;
    std::unique_ptr<WorkloadProcessor> processor;
    std::unique_ptr<TransferDescriptorSet> viSet;
    std::unique_ptr<TextureCache> textureCache;
    std::unique_ptr<TextureManager> textureManager;
    std::unique_ptr<UploadsFirst> uploadsFirst;
    WorkloadQueue workloads;
    PresentQueue presents;
    std::uint64_t presentId = 0;
    std::uint64_t publishedWorkloads = 0;  // the flush numbers its workloads from 1
    std::uint32_t swapWidth = 320;
    std::uint32_t swapHeight = 240;
    std::uint32_t aspectRatio = AspectMode::Original;  // the frame settings' aspect mode
    std::uint32_t targetRate = 0;  // the frame settings' target rate; 0: none (under presentMutex)
    bool resetTargetsOnce = false;  // the next workload resets the targets (under presentMutex)
    // Whether the present path counts the game's colour image as shown (frame generation needs it).
    std::atomic<bool> colorImageShown{false};
    // Time stands still for the workload thread: no generated frame misses its deadline.
    std::atomic<bool> frozenClock{false};
    FrameProgressRecords frameProgress;
    // Inspects the window after a presented frame, on the present thread.
    std::function<void(const PresentRecord&, std::uint32_t)> onFramePresented;
    std::mutex onFramePresentedMutex;

    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "DISPLAY is not set: the window tests need an X server";
        ASSERT_NE(gpu(), nullptr) << "no Vulkan device with validation layers";
        gpu()->log.take();
        display = test::shared_display();
        ASSERT_NE(display, nullptr);
        // A grey window: no colour the frames draw, so that a check never passes before a present.
        window = test::open_mapped_window(display, swapWidth, swapHeight, 0x808080);
        rhi::SwapChainDescription desc;
        desc.window = {display, static_cast<std::uint64_t>(window)};
        desc.format = rhi::PixelFormat::B8G8R8A8_UNORM;
        desc.textureCount = 2;
        swapChain = gpu()->queue->create_swap_chain(desc);
        ASSERT_NE(swapChain, nullptr);

        Shaders& s = shaders();
        rhi::RenderDevice& device = *gpu()->device;
        drawDataUploader = std::make_unique<BufferUploader>(device);
        textureCache = std::make_unique<TextureCache>(
            device, 1, TextureDecodePipeline{s.library->textureDecodePipeline.get(), s.library->textureDecodeLayout.get()});
        textureManager = std::make_unique<TextureManager>(*textureCache);
        uploadsFirst = std::make_unique<UploadsFirst>(workloads, *textureCache);
        WorkloadProcessorSetup setup;
        setup.device = &device;
        setup.queue = gpu()->queue.get();
        setup.shaderLibrary = s.library.get();
        setup.shaderCache = s.cache.get();
        setup.framebuffers = &framebuffers;
        setup.renderTargets = &renderTargets;
        setup.presentMutex = &presentMutex;
        setup.drawDataUploader = drawDataUploader.get();
        setup.textureCache = textureCache.get();
        processor = std::make_unique<WorkloadProcessor>(setup);
        viSet = std::make_unique<TransferDescriptorSet>(
            DescriptorSets::videoInterface(s.library->nearestSamplers.borderBorder.get()), &device);

        GraphicsStateSetup shared = state.shared();
        shared.renderDevice = &device;
        shared.drawDataUploader = drawDataUploader.get();
        shared.textureUploads = textureManager.get();
        shared.textureCache = textureCache.get();
        state.setup(shared);
        state.setWorkloadQueue(uploadsFirst.get());

        WorkloadQueueSetup queueSetup;
        queueSetup.presentQueue = &presents;
        queueSetup.renderer = processor.get();
        queueSetup.frameSettingsInputs = [this] {
            FrameSettingsInputs inputs;
            std::lock_guard<std::mutex> lock(presentMutex);
            inputs.swapChainWidth = swapWidth;
            inputs.swapChainHeight = swapHeight;
            inputs.resolution = ResolutionMode::Original;
            inputs.aspectRatio = aspectRatio;
            inputs.refreshRate = targetRate != 0 ? RefreshRateMode::Manual : RefreshRateMode::Original;
            inputs.refreshRateTarget = targetRate;
            inputs.resetTargets = resetTargetsOnce;
            resetTargetsOnce = false;
            return inputs;
        };
        queueSetup.shownByPresent = [this](std::uint32_t address) {
            return colorImageShown.load() && address == kColorImage;
        };
        queueSetup.microseconds = [this]() -> std::int64_t {
            if (frozenClock) return 0;
            return std::chrono::duration_cast<std::chrono::microseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        };
        queueSetup.frameProgress = &frameProgress;
        workloads.setup(queueSetup);

        PresentQueueSetup presentSetup;
        presentSetup.device = &device;
        presentSetup.queue = gpu()->queue.get();
        presentSetup.swapChain = swapChain.get();
        presentSetup.workloadQueue = &workloads;
        presentSetup.drawHook = [this](rhi::RenderCommandList& list, const rhi::RenderFramebuffer&) { drawShown(list); };
        presentSetup.swapChainResized = [this](std::uint32_t w, std::uint32_t h) {
            std::lock_guard<std::mutex> lock(presentMutex);
            swapWidth = w;
            swapHeight = h;
        };
        presentSetup.frameProgress = &frameProgress;
        presentSetup.interpolationTarget = [this](std::uint32_t k) { return processor->interpolationTarget(k); };
        presentSetup.framePresented = [this](const PresentRecord& record, std::uint32_t frame) {
            std::lock_guard<std::mutex> lock(onFramePresentedMutex);
            if (onFramePresented) onFramePresented(record, frame);
        };
        presents.setup(presentSetup);
    }

    void TearDown() override {
        presents.stop();
        workloads.stop();
        if (gpu() != nullptr && gpu()->queue != nullptr) {
            processor.reset();
            viSet.reset();
            textureManager.reset();
            textureCache.reset();
            renderTargets.clear();
            framebuffers = FramebufferManager();
            drawDataUploader.reset();
        }
        swapChain.reset();
        if (display != nullptr && window != 0) {
            XDestroyWindow(display, window);
            XSync(display, False);
        }
        if (gpu() != nullptr) {
            for (const std::string& message : gpu()->log.take()) ADD_FAILURE() << "Validation: " << message;
        }
    }

    // The present thread's draw: the colour target of the game's colour image (a generated frame's
    // interpolation target), scaled to the swap chain, as the video interface would show it.
    void drawShown(rhi::RenderCommandList& list) {
        std::lock_guard<std::mutex> lock(presentMutex);
        const std::uint32_t frame = presents.frameBeingPresented();
        RenderTarget* target =
            frame == 0 ? processor->colorTargetOf(kColorImage, 320, 2) : processor->interpolationTarget(frame - 1);
        if (target == nullptr || target->isEmpty()) return;
        const ShaderLibrary& library = *shaders().library;
        viSet->get()->set_texture(0, target->currentTexture(), rhi::TextureLayout::SHADER_READ);
        list.set_pipeline(library.videoInterfaceNearestPipeline.get());
        list.set_graphics_pipeline_layout(library.videoInterfaceNearestLayout.get());
        list.set_graphics_descriptor_set(viSet->get(), 0);
        // The picture is 240 rows (the resolution is the console's); a widened one is as wide as its target.
        const float width = static_cast<float>(target->width), height = static_cast<float>(target->height);
        const VideoInterfaceCB constants = {{width, 240.0f}, {width, height}, 1.0f};
        list.set_graphics_push_constants(0, &constants);
        const rhi::Viewport viewport{0.0f, 0.0f, float(swapWidth), float(swapHeight), 0.0f, 1.0f};
        const rhi::Rect scissor{0, 0, static_cast<std::int32_t>(swapWidth), static_cast<std::int32_t>(swapHeight)};
        list.set_viewports(&viewport);
        list.set_scissors(&scissor);
        list.draw_instanced(3, 1, 0, 0);
    }

    // Runs raw RDP words (each command as its two 32-bit words) ending in a full sync, which
    // publishes the frame; then presents it and waits until the present queue has drawn it.
    void renderAndPresent(const std::vector<std::uint32_t>& words) {
        std::memcpy(rdram + kRawCommands, words.data(), words.size() * 4);
        const std::uint8_t* first = rdram + kRawCommands;
        interpreter.runRDPCommands(kRawCommands, first, first + words.size() * 4);
        ++publishedWorkloads;
        presentLatest();
    }

    // Presents the workload the flush published last and waits until the present queue drew it.
    void presentLatest() {
        PresentRecord& record = presents.writeSlot();
        record.presentId = ++presentId;
        record.workloadId = publishedWorkloads;
        record.represent = false;
        presents.push();
        presents.waitForPresentId(presentId);
    }

    // The window's pixel once the presentation has reached the X server (bounded wait).
    std::uint32_t shownPixel(int x, int y, std::uint32_t expected) {
        return test::wait_for_window_pixel(display, window, x, y, expected);
    }

    // A shaded, depth-tested frame of the quad of the four vertices at kVertices under the camera at
    // kMatrices and the model matrix at modelAddress (the depth image cleared or kept), published
    // and presented.
    void renderQuadFrame(std::uint32_t modelAddress, bool clearDepth);

    // Each channel within 8 of the expected one: 5-bit colours widen to 8 bits on the GPU with
    // some rounding, while a wrong colour differs by a whole channel.
    static bool near(std::uint32_t pixel, std::uint32_t expected) {
        for (int shift : {0, 8, 16}) {
            const int a = static_cast<int>((pixel >> shift) & 0xFF), b = static_cast<int>((expected >> shift) & 0xFF);
            if (std::abs(a - b) > 8) return false;
        }
        return true;
    }
};

// Raw RDP commands.
constexpr std::uint32_t kFillCycle = 0x2F000000 | 0x300000;
std::vector<std::uint32_t> scissor(std::uint32_t w, std::uint32_t h) {
    return {0x2D000000, ((w * 4) << 12) | (h * 4)};
}
std::vector<std::uint32_t> fillRect(std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1) {
    return {0x36000000 | (x1 << 14) | (y1 << 2), (x0 << 14) | (y0 << 2)};
}
std::vector<std::uint32_t> operator+(std::vector<std::uint32_t> a, const std::vector<std::uint32_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
const std::vector<std::uint32_t> kFullSync = {0x29000000, 0};

class WindowEnvironment : public testing::Environment {
public:
    void TearDown() override {
        g_shaders.cache.reset();
        g_shaders.library.reset();
        if (test::GpuDevice* device = gpu()) {
            for (const std::string& message : device->log.take()) ADD_FAILURE() << "At teardown: " << message;
        }
        test::release_shared_gpu_devices();
    }
};

}  // namespace

int main(int argc, char** argv) { return test::run_gpu_tests(argc, argv, new WindowEnvironment()); }

// Red in RGBA5551 over the whole picture, then a green square from (40, 40) to (79, 79).
const std::vector<std::uint32_t> kRedWithGreenSquare =
    scissor(320, 240) + std::vector<std::uint32_t>{kFillCycle, 0, 0x37000000, 0xF801F801} + fillRect(0, 0, 319, 239) +
    std::vector<std::uint32_t>{0x37000000, 0x07C107C1} + fillRect(40, 40, 79, 79) + kFullSync;

TEST_F(FrameToWindow, AFillRectangleFrameShowsItsColour) {
    state.rdp.setColorImage(0, 2, 320, kColorImage);
    renderAndPresent(kRedWithGreenSquare);
    EXPECT_EQ(shownPixel(200, 120, 0xFF0000u), 0xFF0000u);
    EXPECT_EQ(test::window_pixel(display, window, 0, 0), 0xFF0000u);
    EXPECT_EQ(test::window_pixel(display, window, 319, 239), 0xFF0000u);
    EXPECT_EQ(test::window_pixel(display, window, 60, 60), 0x00FF00u);
    EXPECT_EQ(test::window_pixel(display, window, 39, 60), 0xFF0000u);
}

namespace {

constexpr std::uint32_t kDepthImage = 0x500000;
constexpr std::uint32_t kMatrices = 0x220000;
constexpr std::uint32_t kVertices = 0x230000;

// An F3D vertex at (x, y, z) with a colour.
void stageVertex(std::uint8_t* rdram, std::uint32_t address, std::int16_t x, std::int16_t y, std::int16_t z,
                 std::array<std::uint8_t, 4> rgba) {
    const auto hi = [](std::int16_t v) { return static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8); };
    const auto lo = [](std::int16_t v) { return static_cast<std::uint8_t>(v & 0xFF); };
    test::stageBytes(rdram, address,
                     {hi(x), lo(x), hi(y), lo(y), hi(z), lo(z), 0, 0, 0, 0, 0, 0, rgba[0], rgba[1], rgba[2], rgba[3]});
}

// Screen position of (x, y): the projection maps 160 x 120 units to the half picture, y up.
constexpr int screenX(int x) { return 160 + x; }
constexpr int screenY(int y) { return 120 - y; }

void stageCamera(std::uint8_t* rdram) { test::stageShadedCamera(rdram, kMatrices); }

}  // namespace

void FrameToWindow::renderQuadFrame(std::uint32_t modelAddress, bool clearDepth) {
    test::DisplayListBuilder frame = list();
    test::beginShadedDepthFrame(frame, kColorImage, kDepthImage, clearDepth)
        .moveMem(test::kMoveMemViewport, kMatrices + 128)
        .matrix(kMatrices, test::kMtxProjection | test::kMtxLoad)
        .matrix(modelAddress, test::kMtxLoad)
        .setGeometryMode(0x205)
        .vertex(kVertices, 4, 0)
        .tri1(0, 1, 2)
        .tri1(0, 2, 3)
        .fullSync()
        .end();
    interpreter.runDisplayList(kList, commandsAt(kList));
    ++publishedWorkloads;
    presentLatest();
}

TEST_F(FrameToWindow, AShadedTrianglePairIsDepthTested) {
    stageCamera(rdram);
    // The near triangle, shaded red, green and blue at its corners, then a far white one that
    // overlaps it.
    stageVertex(rdram, kVertices + 0, -120, 100, 100, {0xFF, 0, 0, 0xFF});
    stageVertex(rdram, kVertices + 16, 40, 100, 100, {0, 0xFF, 0, 0xFF});
    stageVertex(rdram, kVertices + 32, -120, -60, 100, {0, 0, 0xFF, 0xFF});
    stageVertex(rdram, kVertices + 48, -40, 60, 500, {0xFF, 0xFF, 0xFF, 0xFF});
    stageVertex(rdram, kVertices + 64, 120, 60, 500, {0xFF, 0xFF, 0xFF, 0xFF});
    stageVertex(rdram, kVertices + 80, 120, -100, 500, {0xFF, 0xFF, 0xFF, 0xFF});

    loadF3D();
    test::DisplayListBuilder frame = list();
    test::beginShadedDepthFrame(frame, kColorImage, kDepthImage)
        .moveMem(test::kMoveMemViewport, kMatrices + 128)
        .matrix(kMatrices, test::kMtxProjection | test::kMtxLoad)
        .matrix(kMatrices + 64, test::kMtxLoad)
        .setGeometryMode(0x205)           // depth buffer, shade, smooth shading
        .vertex(kVertices, 6, 0)
        .tri1(0, 1, 2)
        .tri1(3, 4, 5)
        .fullSync()
        .end();
    interpreter.runDisplayList(kList, commandsAt(kList));
    ++publishedWorkloads;
    presentLatest();

    EXPECT_EQ(shownPixel(screenX(100), screenY(0), 0xFFFFFFu), 0xFFFFFFu) << "the far triangle alone";
    const std::uint32_t overlap = test::window_pixel(display, window, screenX(-20), screenY(50));
    EXPECT_NE(overlap, 0xFFFFFFu) << "the near triangle stays in front where they overlap";
    const std::uint32_t nearRed = test::window_pixel(display, window, screenX(-110), screenY(90));
    const std::uint32_t nearBlue = test::window_pixel(display, window, screenX(-115), screenY(-45));
    EXPECT_GT(nearRed >> 16, 0xC0u) << std::hex << nearRed;
    EXPECT_LT(nearRed & 0xFFu, 0x40u) << std::hex << nearRed;
    EXPECT_GT(nearBlue & 0xFFu, 0xC0u) << std::hex << nearBlue;
    EXPECT_LT(nearBlue >> 16, 0x40u) << std::hex << nearBlue;
    EXPECT_EQ(test::window_pixel(display, window, screenX(140), screenY(-110)), 0x000000u) << "the cleared picture";
}

TEST_F(FrameToWindow, FollowsAResizeOfTheWindow) {
    state.rdp.setColorImage(0, 2, 320, kColorImage);
    renderAndPresent(kRedWithGreenSquare);
    ASSERT_EQ(shownPixel(60, 60, 0x00FF00u), 0x00FF00u);
    XResizeWindow(display, window, 160, 120);
    XSync(display, False);
    // The swap chain follows on a later present; every frame shows the picture at the new size.
    for (int attempt = 0; attempt < 200; ++attempt) {
        renderAndPresent(kRedWithGreenSquare);
        std::lock_guard<std::mutex> lock(presentMutex);
        if (swapWidth == 160 && swapHeight == 120) break;
    }
    {
        std::lock_guard<std::mutex> lock(presentMutex);
        ASSERT_EQ(swapWidth, 160u);
        ASSERT_EQ(swapHeight, 120u);
    }
    renderAndPresent(kRedWithGreenSquare);
    EXPECT_EQ(shownPixel(30, 30, 0x00FF00u), 0x00FF00u) << "the square at half the size";
    EXPECT_EQ(test::window_pixel(display, window, 50, 30), 0xFF0000u);
    EXPECT_EQ(test::window_pixel(display, window, 159, 119), 0xFF0000u);
}

namespace {

constexpr std::uint32_t kModelMatrices = 0x221000;

// The columns of the row at y that show white, first and last; (-1, -1) when none does.
std::pair<int, int> whiteSpan(Display* display, Window window, int y) {
    int first = -1;
    int last = -1;
    for (int x = 0; x < 320; ++x) {
        if (test::window_pixel(display, window, x, y) != 0xFFFFFFu) continue;
        if (first < 0) first = x;
        last = x;
    }
    return {first, last};
}

constexpr std::uint32_t kTexture = 0x360000;
constexpr int kRectLeft = 32;
constexpr int kRectTop = 32;
constexpr int kTexelPixels = 8;  // the rectangle steps 1/8 texel per pixel

// The 8 x 8 texture: a four-colour checker in RGBA5551 whose colour changes from every texel to
// each neighbour, so that a texel off by one in s or t shows.
constexpr std::uint16_t kChecker16[4] = {0xF801, 0x07C1, 0x003F, 0xFFC1};  // red, green, blue, yellow
constexpr std::uint32_t kChecker24[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};
int checkerIndex(int s, int t) { return (s + 2 * t) % 4; }

// How a textured rectangle shows the checker: its texels a side, the pixels per texel, and
// whether its render tile reaches past what TMEM holds (drawn from raw TMEM by the shader).
struct TexturedRectangle {
    int texels = 8;
    int texelPixels = kTexelPixels;
    bool rawTMEM = false;
};

// The texture loaded with LOADTILE through tile 7 (RGBA16, r.texels a side at kTexture), then a
// 1-cycle textured rectangle from (x0, y0) to (x1, y1) in quarter pixels, drawn with tile 0 from
// texel (0, 0) on, step (in 1/1024 texel) a pixel.
std::vector<std::uint32_t> checkerRectangle(const TexturedRectangle& r, std::uint32_t x0, std::uint32_t y0,
                                            std::uint32_t x1, std::uint32_t y1, std::uint32_t step) {
    const std::uint32_t combineTexel0[2] = {
        0x3C000000u | 15u << 20 | 31u << 15 | 7u << 12 | 7u << 9 | 15u << 5 | 31u,
        15u << 28 | 15u << 24 | 7u << 21 | 7u << 18 | 1u << 15 | 7u << 12 | 6u << 9 | 1u << 6 | 7u << 3 | 6u};
    const auto texels = static_cast<std::uint32_t>(r.texels);
    const std::uint32_t lower = (texels - 1) << 2;  // the last texel in 10.2
    // A clamped tile 512 texels tall needs more than TMEM's 4096 bytes: no decoded texture fits it.
    const std::uint32_t renderLower = r.rawTMEM ? 511u << 2 : lower;
    const std::uint32_t line = texels * 2 / 8;  // 8-byte words a line
    return std::vector<std::uint32_t>{
        0x2F000000, 0,                                  // 1-cycle, point sampled
        combineTexel0[0], combineTexel0[1],
        0x3D000000u | 2u << 19 | (texels - 1), kTexture,  // RGBA16
        0x35000000u | 2u << 19 | line << 9, 7u << 24,   // load tile at TMEM 0
        0x34000000u, 7u << 24 | lower << 12 | lower,    // LOADTILE texels x texels
        0x35000000u | 2u << 19 | line << 9, 0,          // render tile 0
        0x32000000u, lower << 12 | renderLower,         // its size
        0x24000000u | x1 << 12 | y1, x0 << 12 | y0, 0, step << 16 | step};
}

// One texel per texelPixels x texelPixels block from (32, 32), showing each texel of the texture.
std::vector<std::uint32_t> texturedRectangleFrame(const TexturedRectangle& r = {}) {
    const std::uint32_t x0 = kRectLeft * 4, y0 = kRectTop * 4;
    const std::uint32_t x1 = (kRectLeft + r.texels * r.texelPixels) * 4, y1 = (kRectTop + r.texels * r.texelPixels) * 4;
    const std::uint32_t step = 1024 / static_cast<std::uint32_t>(r.texelPixels);
    return scissor(320, 240) + checkerRectangle(r, x0, y0, x1, y1, step) + kFullSync;
}

void stageChecker(std::uint8_t* rdram, int texels = 8) {
    for (int t = 0; t < texels; ++t) {
        for (int s = 0; s < texels; ++s) {
            const std::uint16_t texel = kChecker16[checkerIndex(s, t)];
            test::stageBytes(rdram, kTexture + static_cast<std::uint32_t>(t * texels + s) * 2,
                             {static_cast<std::uint8_t>(texel >> 8), static_cast<std::uint8_t>(texel & 0xFF)});
        }
    }
}

// The replacement image, size x size texels (8 is the game's texture's size): the checker's
// colours shifted by one (texel (s, t) gets the colour of (s + 1, t)).
std::vector<std::uint8_t> replacementPng(int size) {
    std::vector<std::uint8_t> rgba;
    for (int t = 0; t < size; ++t) {
        for (int s = 0; s < size; ++s) {
            const std::uint32_t c = kChecker24[checkerIndex(s + 1, t)];
            rgba.insert(rgba.end(), {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                                     static_cast<std::uint8_t>(c), 0xFF});
        }
    }
    return test::encode_png(static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(size), rgba);
}

// A pack folder with one replacement, size x size texels, for the texture of this hash.
void writeReplacementPack(const std::filesystem::path& folder, std::uint64_t hash, int size = 8) {
    std::filesystem::create_directories(folder / "textures");
    const std::string db = R"({"textures": [{"path": "textures/checker", "hashes": {"opal": ")" +
                           hashToString(hash) + R"("}, "operation": "stall"}]})";
    std::ofstream(folder / "opal.json", std::ios::binary) << db;
    const std::vector<std::uint8_t> png = replacementPng(size);
    std::ofstream(folder / "textures" / "checker.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

// The centre of texel (s, t) of an image of texels x texels drawn over the rectangle.
std::pair<int, int> blockCentre(int s, int t, int texels = 8) {
    const int pixels = 8 * kTexelPixels / texels;
    return {kRectLeft + s * pixels + pixels / 2, kRectTop + t * pixels + pixels / 2};
}

}  // namespace

// A game at 30 frames per second shown at 60: each workload is drawn twice, the first time at
// weight one half between the previous game frame and its own, then (into an interpolation
// target) at its own. A white quad 20 units wide moves 40 units to the right per game frame; once
// the game frames before have been matched, the workload's own (first) frame shows the quad
// halfway between its last two positions, the generated one at the game's position. Each shown
// frame is read back on the present thread right after its present, before the next one.
TEST_F(FrameToWindow, AnInterpolatedFrameShowsAMovingQuadHalfway) {
    {
        std::lock_guard<std::mutex> lock(presentMutex);
        targetRate = 60;
    }
    colorImageShown = true;
    frozenClock = true;
    std::mutex spansMutex;
    std::condition_variable spansShown;
    std::map<std::uint32_t, std::pair<int, int>> spans;  // by frame of the last record
    {
        std::lock_guard<std::mutex> lock(onFramePresentedMutex);
        onFramePresented = [&](const PresentRecord& record, std::uint32_t frame) {
            if (record.presentId != 3) return;
            const int column = frame == 0 ? screenX(-40) : screenX(-20);
            shownPixel(column, screenY(0), 0xFFFFFFu);
            const std::pair<int, int> span = whiteSpan(display, window, screenY(0));
            std::lock_guard<std::mutex> lock(spansMutex);
            spans[frame] = span;
            spansShown.notify_all();
        };
    }
    test::Matrix4 projection = test::identity4();
    projection[0][0] = 1.0f / 160.0f;
    projection[1][1] = 1.0f / 120.0f;
    projection[2][2] = 1.0f / 1000.0f;
    test::stageFixedMatrix(rdram, kMatrices, projection);
    test::stageViewport(rdram, kMatrices + 128, {640, 480, 511, 0}, {640, 480, 511, 0});
    const std::array<std::uint8_t, 4> white = {0xFF, 0xFF, 0xFF, 0xFF};
    stageVertex(rdram, kVertices + 0, -10, 30, 100, white);
    stageVertex(rdram, kVertices + 16, 10, 30, 100, white);
    stageVertex(rdram, kVertices + 32, 10, -30, 100, white);
    stageVertex(rdram, kVertices + 48, -10, -30, 100, white);
    loadF3D();

    const int positions[] = {-100, -60, -20};
    for (int k = 0; k < 3; ++k) {
        test::Matrix4 model = test::identity4();
        model[3][0] = static_cast<float>(positions[k]);
        const std::uint32_t modelAddress = kModelMatrices + 64 * static_cast<std::uint32_t>(k);
        test::stageFixedMatrix(rdram, modelAddress, model);
        state.setRefreshRateOverride(30);  // the game's rate, as its frame's extended command sets it
        renderQuadFrame(modelAddress, true);
        if (k == 1) {
            // The first match has no motion before it to compare with: the motion test keeps the
            // game's own position (columns 90 to 109).
            ASSERT_EQ(shownPixel(screenX(-60), screenY(0), 0xFFFFFFu), 0xFFFFFFu);
            const auto [first, last] = whiteSpan(display, window, screenY(0));
            EXPECT_NEAR(first, screenX(-70), 1);
            EXPECT_NEAR(last, screenX(-50) - 1, 1);
        }
    }
    // No X call here: the present thread reads the window back.
    {
        std::unique_lock<std::mutex> lock(spansMutex);
        ASSERT_TRUE(spansShown.wait_for(lock, std::chrono::seconds(10), [&] { return spans.size() == 2; }))
            << "both frames of the last game frame are presented";
    }
    // Halfway between -60 and -20: columns 110 to 129; then the game's own position, 130 to 149.
    EXPECT_NEAR(spans[0].first, screenX(-50), 1);
    EXPECT_NEAR(spans[0].second, screenX(-30) - 1, 1);
    EXPECT_NEAR(spans[1].first, screenX(-30), 1);
    EXPECT_NEAR(spans[1].second, screenX(-10) - 1, 1);
    EXPECT_TRUE(workloads.currentGameFrame().matched);
    {
        std::lock_guard<std::mutex> lock(onFramePresentedMutex);
        onFramePresented = nullptr;
    }

    // A target reset releases the interpolation targets with every other target; the next frame
    // (at the game's own rate) is drawn into new ones.
    {
        std::lock_guard<std::mutex> lock(presentMutex);
        ASSERT_GT(processor->interpolationTargetCount(), 0u);
        targetRate = 0;
        resetTargetsOnce = true;
    }
    renderQuadFrame(kModelMatrices, true);
    EXPECT_EQ(shownPixel(screenX(-100), screenY(0), 0xFFFFFFu), 0xFFFFFFu);
    std::lock_guard<std::mutex> lock(presentMutex);
    EXPECT_EQ(processor->interpolationTargetCount(), 0u);
}

class TexturedFrames : public FrameToWindow {
protected:
    std::filesystem::path scratch;

    void SetUp() override {
        FrameToWindow::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        scratch = std::filesystem::temp_directory_path() /
                  ("zento64-textured-" + std::to_string(::getpid()) + "-" +
                   testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(scratch);
        stageChecker(rdram);
        state.rdp.setColorImage(0, 2, 320, kColorImage);
    }
    void TearDown() override {
        FrameToWindow::TearDown();
        if (!scratch.empty()) std::filesystem::remove_all(scratch);
    }

    // The window's pixel once it is near the expected one, polled until a bounded deadline.
    std::uint32_t shownNear(int x, int y, std::uint32_t expected, std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        std::uint32_t pixel = test::window_pixel(display, window, x, y);
        while (!near(pixel, expected) && std::chrono::steady_clock::now() < deadline) {
            pixel = test::window_pixel(display, window, x, y);
        }
        return pixel;
    }

    // Every texel block of the rectangle (an image of texels x texels over it) against
    // colour(s, t), and the cleared picture around it.
    void expectBlocks(const std::function<std::uint32_t(int, int)>& colour, int texels = 8) {
        const auto [x0, y0] = blockCentre(0, 0, texels);
        const std::uint32_t first = shownNear(x0, y0, colour(0, 0), std::chrono::seconds(5));
        ASSERT_TRUE(near(first, colour(0, 0))) << std::hex << first << " for " << colour(0, 0);
        for (int t = 0; t < texels; ++t) {
            for (int s = 0; s < texels; ++s) {
                const auto [x, y] = blockCentre(s, t, texels);
                const std::uint32_t pixel = test::window_pixel(display, window, x, y);
                EXPECT_TRUE(near(pixel, colour(s, t))) << "texel " << s << ", " << t << ": " << std::hex << pixel;
            }
        }
        EXPECT_EQ(test::window_pixel(display, window, kRectLeft - 4, kRectTop - 4), 0x000000u);
        EXPECT_EQ(test::window_pixel(display, window, kRectLeft + 64 + 4, kRectTop + 64 + 4), 0x000000u);
    }
    static std::uint32_t gameColour(int s, int t) { return kChecker24[checkerIndex(s, t)]; }
    static std::uint32_t replacedColour(int s, int t) { return kChecker24[checkerIndex(s + 1, t)]; }

    // Renders the frame until the replacement (texels x texels) shows (its image is attached by an
    // upload batch after the pack loads), at most a bounded number of times.
    void renderUntilReplaced(int texels = 8) {
        const auto [x, y] = blockCentre(0, 0, texels);
        for (int attempt = 0; attempt < 20; ++attempt) {
            renderAndPresent(texturedRectangleFrame());
            if (near(shownNear(x, y, replacedColour(0, 0), std::chrono::milliseconds(250)), replacedColour(0, 0))) return;
        }
    }
    std::uint64_t checkerHash() {
        EXPECT_EQ(uploadsFirst->tileHashes.size(), 1u);
        return uploadsFirst->tileHashes.empty() ? 0 : uploadsFirst->tileHashes[0];
    }
};

// The picture widened to a 16:9 window ("Expand"), as the program's first start shows it.
class WideTexturedFrames : public TexturedFrames {
protected:
    WideTexturedFrames() {
        swapWidth = 640;
        swapHeight = 360;
        aspectRatio = AspectMode::Expand;
    }
};

// A 2D screen at the height of its fade, as the logo scene draws it: black, the white picture
// inside the overscan border (a fill over most of the picture, drawn across the widened target),
// then the fade over the whole picture behind the game's scissor, (16, 12)-(303, 227): a textured
// rectangle at step 0 (texel (0, 0), red, over all of it), here fully covering. The fade covers
// the widened columns beside the picture too, not only the stretched scissor's width.
TEST_F(WideTexturedFrames, AFadeOverThePictureCoversTheWidenedColumns) {
    const std::vector<std::uint32_t> frame =
        scissor(320, 240) + std::vector<std::uint32_t>{kFillCycle, 0, 0x37000000, 0x00010001} + fillRect(0, 0, 319, 239) +
        std::vector<std::uint32_t>{0x37000000, 0xFFFFFFFF} + fillRect(16, 12, 302, 226) +
        std::vector<std::uint32_t>{0x2D000000u | (16 * 4) << 12 | 12 * 4, (303u * 4) << 12 | 227 * 4} +
        checkerRectangle({}, 0, 0, 320 * 4, 240 * 4, 0) + kFullSync;
    renderAndPresent(frame);
    const std::uint32_t red = kChecker24[0];
    ASSERT_TRUE(near(shownNear(320, 180, red, std::chrono::seconds(5)), red)) << "the fade in the middle";
    for (const int x : {4, 636}) {
        const std::uint32_t pixel = test::window_pixel(display, window, x, 180);
        EXPECT_TRUE(near(pixel, red)) << "column " << x << ": " << std::hex << pixel;
    }
    EXPECT_EQ(test::window_pixel(display, window, 4, 4), 0x000000u) << "above the scissor";
}

TEST_F(TexturedFrames, ATexturedRectangleShowsEachTexelOfItsTexture) {
    renderAndPresent(texturedRectangleFrame());
    expectBlocks(gameColour);
    EXPECT_FALSE(processor->framebufferRenderer().textures().indexed()) << "lavapipe binds per draw";
}

// A tile larger than TMEM holds is drawn from the raw TMEM bytes, which the raster shader decodes
// itself: the same texels in their places.
TEST_F(TexturedFrames, ATileBeyondTMEMIsSampledFromRawTMEM) {
    renderAndPresent(texturedRectangleFrame({8, kTexelPixels, true}));
    expectBlocks(gameColour);
}

// At one texel per pixel every pixel centre lies on a texel's top-left corner, where the texture
// coordinate is a whole number: each pixel shows its own texel, none the one before.
TEST_F(TexturedFrames, AOneToOneRectangleShowsEveryTexelInItsPixel) {
    constexpr int kTexels = 32;
    stageChecker(rdram, kTexels);
    renderAndPresent(texturedRectangleFrame({kTexels, 1, false}));
    ASSERT_TRUE(near(shownNear(kRectLeft, kRectTop, gameColour(0, 0), std::chrono::seconds(5)), gameColour(0, 0)));
    std::string wrong;
    for (int t = 0; t < kTexels; ++t) {
        for (int s = 0; s < kTexels; ++s) {
            const std::uint32_t pixel = test::window_pixel(display, window, kRectLeft + s, kRectTop + t);
            if (!near(pixel, gameColour(s, t)) && wrong.size() < 400) {
                char text[64];
                snprintf(text, sizeof(text), "%d,%d:%06x/%06x ", s, t, pixel, gameColour(s, t));
                wrong += text;
            }
        }
    }
    EXPECT_EQ(wrong, "") << "texels out of place";
}

// The developer windows' switches as the workload thread reads them per workload: with the
// textured rectangle's specialised pipeline compiled, "Ubershaders Visible" changes nothing (the
// specialised pipeline draws); with "Ubershaders Only" too, the uber pipelines draw it and show
// their magenta cast; "Ubershaders Only" alone draws it with the uber pipelines unmarked.
TEST_F(TexturedFrames, TheUbershaderSwitchesChooseThePipelinesAndMarkTheUberOnes) {
    struct Requests final : ShaderRequestSink {
        void request(const RenderParams& params) override { shaders().cache->request(params); }
    } requests;
    GraphicsStateSetup shared = state.shared();
    shared.shaderRequests = &requests;
    state.setup(shared);
    renderAndPresent(texturedRectangleFrame());
    shaders().cache->waitForQueue();
    const auto [x, y] = blockCentre(0, 0);  // red
    const std::uint32_t magentaCast = 0xFF0080u;  // (red + magenta) / 2 at full red

    workloads.ubershadersVisible.exchange(1);
    renderAndPresent(texturedRectangleFrame());
    EXPECT_TRUE(near(shownNear(x, y, gameColour(0, 0), std::chrono::seconds(5)), gameColour(0, 0)));
    workloads.ubershadersOnly.exchange(1);
    renderAndPresent(texturedRectangleFrame());
    EXPECT_TRUE(near(shownNear(x, y, magentaCast, std::chrono::seconds(5)), magentaCast))
        << std::hex << test::window_pixel(display, window, x, y);
    workloads.ubershadersVisible.exchange(0);
    renderAndPresent(texturedRectangleFrame());
    expectBlocks(gameColour);
}

// A five-bit channel of 31 widens to 0xFF by bit replication, in the texture decode as in a fill,
// and the dither of the (dithered, 1-cycle) textured draw keeps full channels full: the yellow
// and red texels show exactly as the fills of the same colours beside them.
TEST_F(TexturedFrames, FullFiveBitChannelsShowAlikeInATextureAndAFill) {
    const std::vector<std::uint32_t> fills = scissor(320, 240) +
                                             std::vector<std::uint32_t>{kFillCycle, 0, 0x37000000, 0xFFC1FFC1} +
                                             fillRect(200, 32, 231, 63) +
                                             std::vector<std::uint32_t>{0x37000000, 0xF801F801} + fillRect(240, 32, 271, 63);
    std::vector<std::uint32_t> frame = texturedRectangleFrame();
    frame.insert(frame.end() - static_cast<std::ptrdiff_t>(kFullSync.size()), fills.begin(), fills.end());
    renderAndPresent(frame);
    ASSERT_EQ(shownPixel(210, 40, 0xFFFF00u), 0xFFFF00u);
    EXPECT_EQ(test::window_pixel(display, window, 250, 40), 0xFF0000u);
    for (int t = 0; t < 8; ++t) {
        for (int s = 0; s < 8; ++s) {
            if (gameColour(s, t) != 0xFFFF00u && gameColour(s, t) != 0xFF0000u) continue;
            for (const auto& [dx, dy] : {std::pair{-3, -3}, std::pair{0, 0}, std::pair{2, 3}}) {
                const auto [x, y] = blockCentre(s, t);
                EXPECT_EQ(test::window_pixel(display, window, x + dx, y + dy), gameColour(s, t)) << s << ", " << t;
            }
        }
    }
}

TEST_F(TexturedFrames, ALoadedPackShowsItsReplacementInsteadOfTheGamesTexture) {
    renderAndPresent(texturedRectangleFrame());
    expectBlocks(gameColour);
    writeReplacementPack(scratch / "pack", checkerHash());
    ASSERT_TRUE(textureCache->loadReplacementDirectory(ReplacementSource{scratch / "pack", {}}));
    renderUntilReplaced();
    expectBlocks(replacedColour);

    textureCache->setReplacementsEnabled(false);  // the game's own texture again
    renderAndPresent(texturedRectangleFrame());
    expectBlocks(gameColour);
}

// A replacement twice the game's texture's size: each texel of the game's texture stands for
// 2 x 2 of the replacement, and the rectangle shows all 16 x 16 of them, not its top-left quarter.
TEST_F(TexturedFrames, AReplacementTwiceTheSizeShowsWholeOverTheRectangle) {
    renderAndPresent(texturedRectangleFrame());
    expectBlocks(gameColour);
    writeReplacementPack(scratch / "pack", checkerHash(), 16);
    ASSERT_TRUE(textureCache->loadReplacementDirectory(ReplacementSource{scratch / "pack", {}}));
    renderUntilReplaced(16);
    expectBlocks(replacedColour, 16);
}

TEST_F(TexturedFrames, TheCurrentLanguagesTextureFolderReplacesTheGamesTexture) {
    renderAndPresent(texturedRectangleFrame());
    const std::uint64_t hash = checkerHash();
    namespace loc = zentorik::localization;
    const std::filesystem::path folder = scratch / "assets" / "localization";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "languages.json") << R"({"format_version": 1, "languages": [
        {"code": "ja", "name": "Japanese", "original": true}, {"code": "en", "name": "English", "font": "fonts/en.json"}]})";
    writeReplacementPack(folder / "en" / "textures", hash);
    loc::set_languages(loc::read_manifest(folder / "languages.json"), folder);
    ASSERT_TRUE(loc::localized_texture_folder(loc::current_language()).empty()) << "the original language has none";
    loc::select_language(loc::language_index("en"));
    const std::filesystem::path textures = loc::localized_texture_folder(loc::current_language());
    ASSERT_EQ(textures, folder / "en" / "textures");
    ASSERT_TRUE(textureCache->loadReplacementDirectory(ReplacementSource{textures, {}}));
    renderUntilReplaced();
    expectBlocks(replacedColour);
    loc::select_language(0);
}

// The CPU wrote a picture into a colour image the display lists drew before (the graphics state
// tracks it): blue rows above 120, red rows below, in RGBA5551 as RDRAM holds them. A later frame
// draws only a green square into that image without clearing it: the square shows over the
// picture, which reaches the target from the workload's RAM snapshot.
TEST_F(FrameToWindow, APictureTheCpuWroteShowsUnderAGameDraw) {
    Framebuffer& tracked = state.framebufferManager.getOrCreate(kColorImage, 2, 320, 240);
    tracked.trackedBytes = 240 * 640;
    for (std::uint32_t y = 0; y < 240; ++y) {
        const std::uint32_t pixel = y < 120 ? 0x003Fu : 0xF801u;
        for (std::uint32_t x = 0; x < 320; x += 2) {
            std::uint32_t word = (pixel << 16) | pixel;
            std::memcpy(rdram + kColorImage + (y * 320 + x) * 2, &word, 4);
        }
    }
    state.rdp.setColorImage(0, 2, 320, kColorImage);
    renderAndPresent(scissor(320, 240) + std::vector<std::uint32_t>{kFillCycle, 0, 0x37000000, 0x07C107C1} +
                     fillRect(40, 180, 79, 239) + kFullSync);
    EXPECT_EQ(shownPixel(60, 200, 0x00FF00u), 0x00FF00u);
    EXPECT_PRED2(near, test::window_pixel(display, window, 200, 60), 0x0000FFu);
    EXPECT_PRED2(near, test::window_pixel(display, window, 0, 119), 0x0000FFu);
    EXPECT_PRED2(near, test::window_pixel(display, window, 319, 120), 0xFF0000u);
    EXPECT_PRED2(near, test::window_pixel(display, window, 20, 239), 0xFF0000u);
    EXPECT_PRED2(near, test::window_pixel(display, window, 39, 200), 0xFF0000u);
}

// Frames rendered to RAM as well as to the window (the emulator's render-to-RAM setting): each
// flush draws the frame into RDRAM, so at the next display list the graphics state finds the
// framebuffers the CPU changed since and has their changes uploaded for the workload thread.
class FramesRenderedToRAM : public FrameToWindow {
protected:
    std::unique_ptr<test::FramebufferWorker> framebufferWorker;
    std::unique_ptr<RenderToRAMFrameRenderer> toRAM;
    std::unique_ptr<FramebufferChangeUploads> changes;
    DebugToggles emulator;

    void SetUp() override {
        FrameToWindow::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Shaders& s = shaders();
        framebufferWorker = std::make_unique<test::FramebufferWorker>(*gpu());
        toRAM = test::makeRenderToRAM(*framebufferWorker->worker, *s.library, *s.cache, state, textureCache.get(),
                                      [this] { return drawDataUploader.get(); }, emulator);
        changes = std::make_unique<FramebufferChangeUploads>(*framebufferWorker->worker, *s.library,
                                                             RdramWindow{rdram, state.rdramSize});
        emulator.renderToRAM = true;
        GraphicsStateSetup shared = state.shared();
        shared.renderToRAMRenderer = toRAM.get();
        shared.debugToggles = &emulator;
        shared.framebufferChanges = changes.get();
        state.setup(shared);
        state.rdp.setColorImage(0, 2, 320, kColorImage);
    }
    void TearDown() override {
        presents.stop();
        workloads.stop();
        toRAM.reset();
        changes.reset();
        framebufferWorker.reset();
        for (auto& entry : state.framebufferManager.framebuffers) entry.second.ramTransfer.reset();
        FrameToWindow::TearDown();
    }

    // The CPU's 16-bit pixel (RGBA5551) at (x, y) of the colour image.
    void writePixel(std::uint32_t x, std::uint32_t y, std::uint16_t pixel) {
        test::stageBytes(rdram, kColorImage + (y * 320 + x) * 2,
                         {static_cast<std::uint8_t>(pixel >> 8), static_cast<std::uint8_t>(pixel & 0xFF)});
    }
};

// A green square drawn into the colour image without clearing it.
const std::vector<std::uint32_t> kGreenSquareOnly =
    scissor(320, 240) + std::vector<std::uint32_t>{kFillCycle | 0xC0, 0, 0x37000000, 0x07C107C1} +
    fillRect(40, 180, 79, 219) + kFullSync;

// The renderer loaded a framebuffer (a red frame drawn and written back to RAM), then the CPU
// rewrites part of it: the next frame shows the CPU's rows (drawn into the target as the changed
// pixels of an upload) with the frame's own draw and the red it kept. When the CPU rewrites all
// of it, the framebuffer is forgotten and its next use takes the whole picture from RAM.
TEST_F(FramesRenderedToRAM, AFramebufferTheCpuRewritesShowsItsNewPixelsInTheNextFrame) {
    renderAndPresent(scissor(320, 240) + std::vector<std::uint32_t>{kFillCycle | 0xC0, 0, 0x37000000, 0xF801F801} +
                     fillRect(0, 0, 319, 239) + kFullSync);
    ASSERT_EQ(shownPixel(200, 105, 0xFF0000u), 0xFF0000u);
    ASSERT_EQ(Opal::n64::readU8(rdram, kColorImage + (105 * 320 + 200) * 2), 0xF8) << "the frame is in RAM";

    for (std::uint32_t y = 100; y < 110; ++y) {
        for (std::uint32_t x = 0; x < 320; ++x) writePixel(x, y, 0x003F);  // blue rows
    }
    renderAndPresent(kGreenSquareOnly);
    EXPECT_EQ(shownPixel(60, 200, 0x00FF00u), 0x00FF00u);
    EXPECT_EQ(test::window_pixel(display, window, 200, 105), 0x0000FFu) << "the CPU's rows";
    EXPECT_EQ(test::window_pixel(display, window, 0, 100), 0x0000FFu);
    EXPECT_EQ(test::window_pixel(display, window, 319, 109), 0x0000FFu);
    EXPECT_EQ(test::window_pixel(display, window, 200, 99), 0xFF0000u) << "what the target kept";
    EXPECT_EQ(test::window_pixel(display, window, 200, 110), 0xFF0000u);

    for (std::uint32_t y = 0; y < 240; ++y) {
        for (std::uint32_t x = 0; x < 320; ++x) writePixel(x, y, 0xFFC1);  // all yellow
    }
    renderAndPresent(kGreenSquareOnly);
    EXPECT_EQ(shownPixel(200, 105, 0xFFFF00u), 0xFFFF00u) << "the whole picture from RAM";
    EXPECT_EQ(test::window_pixel(display, window, 10, 10), 0xFFFF00u);
    EXPECT_EQ(test::window_pixel(display, window, 60, 200), 0x00FF00u);
}

// The CPU wrote the depth image (tracked by the graphics state): the nearest depth in the top
// half, the farthest in the bottom half. A frame clears only its colour image and draws a far,
// depth-tested white quad: it shows only where the depth from RAM lets it.
TEST_F(FrameToWindow, ADepthImageTheCpuWroteHidesWhatLiesBehindIt) {
    state.framebufferManager.getOrCreate(kDepthImage, 2, 320, 240).trackedBytes = 240 * 640;
    for (std::uint32_t y = 0; y < 240; ++y) {
        const std::uint32_t depth = y < 120 ? 0x0000u : 0xFFFCu;
        const std::uint32_t word = (depth << 16) | depth;
        for (std::uint32_t x = 0; x < 320; x += 2) std::memcpy(rdram + kDepthImage + (y * 320 + x) * 2, &word, 4);
    }
    stageCamera(rdram);
    const std::array<std::uint8_t, 4> white = {0xFF, 0xFF, 0xFF, 0xFF};
    stageVertex(rdram, kVertices + 0, -140, 110, 500, white);
    stageVertex(rdram, kVertices + 16, 140, 110, 500, white);
    stageVertex(rdram, kVertices + 32, 140, -110, 500, white);
    stageVertex(rdram, kVertices + 48, -140, -110, 500, white);

    loadF3D();
    renderQuadFrame(kMatrices + 64, false);

    EXPECT_EQ(shownPixel(screenX(0), screenY(-60), 0xFFFFFFu), 0xFFFFFFu) << "behind far RAM depth: shown";
    EXPECT_EQ(test::window_pixel(display, window, screenX(100), screenY(-100)), 0xFFFFFFu);
    EXPECT_EQ(test::window_pixel(display, window, screenX(0), screenY(60)), 0x000000u) << "behind near RAM depth";
    EXPECT_EQ(test::window_pixel(display, window, screenX(-130), screenY(100)), 0x000000u);
}
