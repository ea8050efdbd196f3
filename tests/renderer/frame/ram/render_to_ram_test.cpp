// Frames rendered to RAM: display lists run through the interpreter to their full sync, whose
// flush hands the frame's pairs to the render-to-RAM renderer; the RDRAM bytes the game would
// read afterwards are checked pixel by pixel. Lavapipe with the validation layers on
// (synchronization validation included): any message fails the test.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "../../interpreter/interpreter_fixture.hpp"
#include "../render_to_ram_fixture.hpp"
#include "opal/raster_shader_cache.hpp"
#include "opal/render_to_ram_renderer.hpp"
#include "opal/textures/texture_cache.hpp"
#include "opal/textures/texture_manager.hpp"
#include "support/gpu_device.hpp"
#include "support/shaded_frame_list.hpp"
#include "recomp/rdram.hpp"

using namespace Opal;

namespace {

const test::GpuBackend& backend() { return test::gpu_backends().front(); }
test::GpuDevice* gpu() { return test::shared_gpu_device(backend()); }

constexpr std::uint32_t kColorImage = 0x400000;  // past the fixture's microcodes and lists
constexpr std::uint32_t kSecondImage = 0x440000;
constexpr std::uint32_t kDepthImage = 0x500000;
constexpr std::uint32_t kRawCommands = 0x380000;
constexpr std::uint32_t kMatrices = 0x220000;  // the camera of the F3D frames
constexpr std::uint32_t kVertices = 0x230000;
constexpr std::uint32_t kKseg0 = 0x80000000u;  // the game's view of a physical address

// The shader library and raster shader cache of each sample count, made once for the process.
struct Shaders {
    std::unique_ptr<ShaderLibrary> library;
    std::unique_ptr<RasterShaderCache> cache;
};
Shaders g_shaders[2];  // one sample, four samples

Shaders& shaders(std::uint32_t sampleCount = 1) {
    Shaders& s = g_shaders[sampleCount > 1 ? 1 : 0];
    if (s.library == nullptr) {
        Multisampling multisampling;
        multisampling.sampleCount = sampleCount;
        s.library = std::make_unique<ShaderLibrary>(false, false);
        s.library->setupCommon(*gpu()->renderInterface, *gpu()->device);
        s.library->setupMultisampled(*gpu()->renderInterface, *gpu()->device, multisampling);
        s.cache = std::make_unique<RasterShaderCache>(1, 2);
        s.cache->setupUber(*gpu()->device, backend().shaderFormat, *s.library, multisampling);
        s.cache->uber()->join();
    }
    return s;
}

// Raw RDP commands. Fill cycle with the colour dither off, so that pixels go back to RAM exactly.
constexpr std::uint32_t kFillCycleNoDither = 0x2F000000 | 0x300000 | 0xC0;
using Words = std::vector<std::uint32_t>;
Words operator+(Words a, const Words& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
Words colorImage(std::uint32_t siz, std::uint32_t width, std::uint32_t address) {
    return {0x3F000000 | (siz << 19) | (width - 1), address};
}
Words scissor(std::uint32_t w, std::uint32_t h) { return {0x2D000000, ((w * 4) << 12) | (h * 4)}; }
Words fill(std::uint32_t color, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1) {
    return {0x37000000, color, 0x36000000 | (x1 << 14) | (y1 << 2), (x0 << 14) | (y0 << 2)};
}
const Words kFullSync = {0x29000000, 0};

class RenderToRAM : public test::InterpreterTest {
protected:
    std::unique_ptr<test::FramebufferWorker> framebufferWorker;
    std::unique_ptr<BufferUploader> drawDataUploader;
    std::unique_ptr<TextureCache> textureCache;
    std::unique_ptr<TextureManager> textureManager;
    std::unique_ptr<RenderToRAMFrameRenderer> toRAM;
    DebugToggles emulator;

    // The samples of the targets the frames are rendered into, as the user's anti-aliasing sets them.
    virtual std::uint32_t sampleCount() const { return 1; }

    void SetUp() override {
        ASSERT_NE(gpu(), nullptr) << "no Vulkan device with validation layers";
        gpu()->log.take();
        Shaders& s = shaders(sampleCount());
        rhi::RenderDevice& device = *gpu()->device;
        framebufferWorker = std::make_unique<test::FramebufferWorker>(*gpu());
        drawDataUploader = std::make_unique<BufferUploader>(device);
        textureCache = std::make_unique<TextureCache>(
            device, 1, TextureDecodePipeline{s.library->textureDecodePipeline.get(), s.library->textureDecodeLayout.get()});
        textureManager = std::make_unique<TextureManager>(*textureCache);
        toRAM = test::makeRenderToRAM(*framebufferWorker->worker, *s.library, *s.cache, state, textureCache.get(),
                                      [this] { return drawDataUploader.get(); }, emulator);
        if (sampleCount() > 1) {
            Multisampling multisampling;
            multisampling.sampleCount = sampleCount();
            toRAM->setMultisampling(multisampling.description());
        }

        emulator.renderToRAM = true;
        GraphicsStateSetup shared = state.shared();
        shared.renderDevice = &device;
        shared.drawDataUploader = drawDataUploader.get();
        shared.renderToRAMRenderer = toRAM.get();
        shared.debugToggles = &emulator;
        shared.textureUploads = textureManager.get();
        shared.textureCache = textureCache.get();
        state.setup(shared);
    }

    void TearDown() override {
        toRAM.reset();
        textureManager.reset();
        textureCache.reset();
        drawDataUploader.reset();
        framebufferWorker.reset();
        if (gpu() != nullptr) {
            for (const std::string& message : gpu()->log.take()) ADD_FAILURE() << "Validation: " << message;
        }
    }

    void runRDP(const Words& words) {
        std::memcpy(rdram + kRawCommands, words.data(), words.size() * 4);
        const std::uint8_t* first = rdram + kRawCommands;
        interpreter.runRDPCommands(kRawCommands, first, first + words.size() * 4);
    }

    // One F3D frame over the 320 x 240 colour image: the shaded frame's start, then the triangle of
    // the three vertices at kVertices with the camera at kMatrices, depth-tested, behind the
    // scissor's two words when given.
    void runTriangleFrame(const Words& scissor = {}) {
        test::stageShadedCamera(rdram, kMatrices);
        loadF3D();
        test::DisplayListBuilder frame = list();
        test::beginShadedDepthFrame(frame, kColorImage, kDepthImage);
        if (scissor.size() == 2) frame.raw(0xED000000 | scissor[0], scissor[1]);
        frame.moveMem(test::kMoveMemViewport, kMatrices + 128)
            .matrix(kMatrices, test::kMtxProjection | test::kMtxLoad)
            .matrix(kMatrices + 64, test::kMtxLoad)
            .setGeometryMode(0x205)  // depth buffer, shade, smooth shading
            .vertex(kVertices, 3, 0)
            .tri1(0, 1, 2)
            .fullSync()
            .end();
        interpreter.runDisplayList(kList, commandsAt(kList));
    }

    // A pixel as the game reads it: siz 2 a 16-bit word, siz 3 a 32-bit word.
    std::uint32_t pixel(std::uint32_t address, std::uint32_t siz, std::uint32_t width, std::uint32_t x,
                        std::uint32_t y) const {
        const std::uint32_t at = kKseg0 | (address + (y * width + x) * (siz == 3 ? 4 : 2));
        return siz == 3 ? recomp::load_u32(rdram, at) : recomp::load_u16(rdram, at);
    }
    void setPixel(std::uint32_t address, std::uint32_t siz, std::uint32_t width, std::uint32_t x, std::uint32_t y,
                  std::uint32_t value) {
        const std::uint32_t at = kKseg0 | (address + (y * width + x) * (siz == 3 ? 4 : 2));
        if (siz == 3) {
            recomp::store_u32(rdram, at, value);
        } else {
            recomp::store_u16(rdram, at, static_cast<std::uint16_t>(value));
        }
    }
};

// A pattern of pixels the CPU wrote: distinct per position, every bit pattern a pixel can hold.
std::uint32_t cpuPattern(std::uint32_t siz, std::uint32_t x, std::uint32_t y) {
    const std::uint32_t v = (x * 0x9E3779B1u) ^ (y * 0x85EBCA77u) ^ 0x5BD1E995u;
    return siz == 3 ? v : (v & 0xFFFFu);
}

class GpuEnvironment : public testing::Environment {
public:
    void TearDown() override {
        for (Shaders& s : g_shaders) {
            s.cache.reset();
            s.library.reset();
        }
        if (test::GpuDevice* device = gpu()) {
            for (const std::string& message : device->log.take()) ADD_FAILURE() << "At teardown: " << message;
        }
        test::release_shared_gpu_devices();
    }
};

}  // namespace

int main(int argc, char** argv) { return test::run_gpu_tests(argc, argv, new GpuEnvironment()); }

// A fill rectangle over part of a framebuffer the CPU filled: the rectangle's pixels hold the fill
// colour in RAM before the DP interrupt, every other pixel keeps the CPU's bytes.
TEST_F(RenderToRAM, AFillRectangleReachesRamAndKeepsTheOtherPixels) {
    struct Case {
        const char* name;
        std::uint32_t siz;
        std::uint32_t fillWord;
        std::uint32_t pixel;
    };
    const Case cases[] = {{"16-bit RGBA5551", 2, 0x07C107C1u, 0x07C1u}, {"32-bit RGBA8888", 3, 0x11AA44FFu, 0x11AA44FFu}};
    constexpr std::uint32_t kWidth = 32, kHeight = 16;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::uint32_t y = 0; y < kHeight; ++y) {
            for (std::uint32_t x = 0; x < kWidth; ++x) setPixel(kColorImage, c.siz, kWidth, x, y, cpuPattern(c.siz, x, y));
        }
        const std::uint64_t runs = toRAM->runsRendered();
        runRDP(scissor(kWidth, kHeight) + Words{kFillCycleNoDither, 0} + colorImage(c.siz, kWidth, kColorImage) +
               fill(c.fillWord, 8, 4, 23, 11) + kFullSync);
        EXPECT_EQ(toRAM->runsRendered(), runs + 1);
        std::uint32_t wrong = 0;
        for (std::uint32_t y = 0; y < kHeight; ++y) {
            for (std::uint32_t x = 0; x < kWidth; ++x) {
                const bool inside = x >= 8 && x <= 23 && y >= 4 && y <= 11;
                const std::uint32_t expected = inside ? c.pixel : cpuPattern(c.siz, x, y);
                const std::uint32_t got = pixel(kColorImage, c.siz, kWidth, x, y);
                if (got != expected && wrong++ < 8) {
                    ADD_FAILURE() << "(" << x << "," << y << ") " << std::hex << got << " != " << expected;
                }
            }
        }
        EXPECT_EQ(wrong, 0u);
    }
}

// A dithered fill (the framebuffer's dither pattern is the magic square) over part of a 16-bit
// picture the CPU wrote, frame after frame: the pixels no draw touched go back to RAM as they
// came, not a dither step brighter each frame.
TEST_F(RenderToRAM, PixelsNoDrawTouchedGoBackAsTheyCameWithTheDitherOn) {
    constexpr std::uint32_t kWidth = 32, kHeight = 16;
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        for (std::uint32_t x = 0; x < kWidth; ++x) setPixel(kColorImage, 2, kWidth, x, y, cpuPattern(2, x, y));
    }
    constexpr std::uint32_t kFillCycleMagicSquare = 0x2F000000 | 0x300000;
    for (int frame = 0; frame < 4; ++frame) {
        SCOPED_TRACE(frame);
        runRDP(scissor(kWidth, kHeight) + Words{kFillCycleMagicSquare, 0} + colorImage(2, kWidth, kColorImage) +
               fill(0x07C107C1u, 8, 4, 23, 11) + kFullSync);
        std::uint32_t wrong = 0;
        for (std::uint32_t y = 0; y < kHeight; ++y) {
            for (std::uint32_t x = 0; x < kWidth; ++x) {
                const bool inside = x >= 8 && x <= 23 && y >= 4 && y <= 11;
                const std::uint32_t expected = inside ? 0x07C1u : cpuPattern(2, x, y);
                const std::uint32_t got = pixel(kColorImage, 2, kWidth, x, y);
                if (got != expected && wrong++ < 8) {
                    ADD_FAILURE() << "(" << x << "," << y << ") " << std::hex << got << " != " << expected;
                }
            }
        }
        ASSERT_EQ(wrong, 0u);
    }
}

namespace {

// An F3D vertex at (x, y, z) with a colour.
void stageVertex(std::uint8_t* rdram, std::uint32_t address, std::int16_t x, std::int16_t y, std::int16_t z,
                 std::array<std::uint8_t, 4> rgba) {
    const auto hi = [](std::int16_t v) { return static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8); };
    const auto lo = [](std::int16_t v) { return static_cast<std::uint8_t>(v & 0xFF); };
    test::stageBytes(rdram, address,
                     {hi(x), lo(x), hi(y), lo(y), hi(z), lo(z), 0, 0, 0, 0, 0, 0, rgba[0], rgba[1], rgba[2], rgba[3]});
}

// Screen position of (x, y): the projection maps 160 x 120 units to the half picture, y up.
constexpr std::uint32_t screenX(int x) { return static_cast<std::uint32_t>(160 + x); }
constexpr std::uint32_t screenY(int y) { return static_cast<std::uint32_t>(120 - y); }

std::array<std::uint32_t, 3> rgb5(std::uint32_t p) { return {(p >> 11) & 31u, (p >> 6) & 31u, (p >> 1) & 31u}; }

}  // namespace

// A depth-tested shaded triangle through the vertex passes and the raster shaders: the colour
// image in RAM shows it over the cleared picture, and the depth image holds its depth.
TEST_F(RenderToRAM, AShadedTriangleReachesRamWithItsDepth) {
    stageVertex(rdram, kVertices + 0, -120, 100, 100, {0xFF, 0, 0, 0xFF});
    stageVertex(rdram, kVertices + 16, 40, 100, 100, {0, 0xFF, 0, 0xFF});
    stageVertex(rdram, kVertices + 32, -120, -60, 100, {0, 0, 0xFF, 0xFF});
    runTriangleFrame();

    const auto red = rgb5(pixel(kColorImage, 2, 320, screenX(-110), screenY(90)));
    EXPECT_GE(red[0], 24u);
    EXPECT_LE(red[2], 6u);
    const auto blue = rgb5(pixel(kColorImage, 2, 320, screenX(-115), screenY(-45)));
    EXPECT_GE(blue[2], 24u);
    EXPECT_LE(blue[0], 6u);
    EXPECT_EQ(pixel(kColorImage, 2, 320, screenX(140), screenY(-110)), 0x0001u) << "the cleared picture";
    EXPECT_EQ(pixel(kColorImage, 2, 320, 319, 239), 0x0001u);

    const std::uint32_t depthInside = pixel(kDepthImage, 2, 320, screenX(-100), screenY(80));
    EXPECT_LT(depthInside, 0xFFFCu) << std::hex << depthInside;
    EXPECT_EQ(pixel(kDepthImage, 2, 320, screenX(140), screenY(-110)), 0xFFFCu) << "the cleared depth";
}

// The game reads its frame back, writes pixels of its own with the CPU, and renders the next frame
// over it into two framebuffers: each pair is its own run (no GPU copies), the CPU's pixels and
// the first frame's survive where the second frame does not draw.
TEST_F(RenderToRAM, TheGameReadsItsFrameAndDrawsOverIt) {
    constexpr std::uint32_t kWidth = 16, kHeight = 8;
    constexpr std::uint32_t kRed = 0xF801u, kBlue = 0x003Fu, kGreen = 0x07C1u, kWhite = 0xFFFFu;
    const Words start = scissor(kWidth, kHeight) + Words{kFillCycleNoDither, 0};
    runRDP(start + colorImage(2, kWidth, kColorImage) + fill(kRed | kRed << 16, 0, 0, kWidth - 1, kHeight - 1) +
           kFullSync);
    ASSERT_EQ(pixel(kColorImage, 2, kWidth, 9, 6), kRed);

    setPixel(kColorImage, 2, kWidth, 0, 0, kBlue);
    setPixel(kColorImage, 2, kWidth, 15, 7, kGreen);
    const std::uint64_t runs = toRAM->runsRendered();
    runRDP(start + colorImage(2, kWidth, kColorImage) + fill(kWhite | kWhite << 16, 4, 2, 7, 5) +
           colorImage(2, kWidth, kSecondImage) + fill(kGreen | kGreen << 16, 0, 0, kWidth - 1, kHeight - 1) +
           kFullSync);
    EXPECT_EQ(toRAM->runsRendered(), runs + 2);
    EXPECT_EQ(pixel(kColorImage, 2, kWidth, 0, 0), kBlue) << "the CPU's pixel";
    EXPECT_EQ(pixel(kColorImage, 2, kWidth, 15, 7), kGreen) << "the CPU's pixel";
    EXPECT_EQ(pixel(kColorImage, 2, kWidth, 5, 3), kWhite);
    EXPECT_EQ(pixel(kColorImage, 2, kWidth, 10, 1), kRed) << "the first frame's fill";
    EXPECT_EQ(pixel(kSecondImage, 2, kWidth, 0, 0), kGreen);
    EXPECT_EQ(pixel(kSecondImage, 2, kWidth, 15, 7), kGreen);
}

// A later pair of the frame samples what an earlier one drew: four quadrants filled into an 8 x 8
// framebuffer, then loaded as an RGBA16 texture and drawn by a textured rectangle at twice its
// size into a second framebuffer. The second run sees the first one's pixels. Each texel is
// checked at the second of its two pixels in each direction, inside the texel.
TEST_F(RenderToRAM, ALaterPairTexturesWithAnEarlierPairsPixels) {
    constexpr std::uint32_t kSide = 8, kShown = 2 * kSide;
    constexpr std::uint32_t kQuadrant[4] = {0xF801u, 0x07C1u, 0x003Fu, 0xFFC1u};  // red, green, blue, yellow
    const auto quadrantOf = [](std::uint32_t s, std::uint32_t t) { return (t < 4 ? 0u : 2u) + (s < 4 ? 0u : 1u); };
    const std::uint32_t combineTexel0[2] = {
        0x3C000000u | 15u << 20 | 31u << 15 | 7u << 12 | 7u << 9 | 15u << 5 | 31u,
        15u << 28 | 15u << 24 | 7u << 21 | 7u << 18 | 1u << 15 | 7u << 12 | 6u << 9 | 1u << 6 | 7u << 3 | 6u};
    const std::uint32_t lower = (kSide - 1) << 2;
    const std::uint32_t halfTexelPerPixel = 512;
    Words frame = scissor(kShown, kShown) + Words{kFillCycleNoDither, 0} + colorImage(2, kSide, kColorImage);
    for (std::uint32_t q = 0; q < 4; ++q) {
        const std::uint32_t x0 = (q & 1) * 4, y0 = (q >> 1) * 4;
        frame = frame + fill(kQuadrant[q] | kQuadrant[q] << 16, x0, y0, x0 + 3, y0 + 3);
    }
    frame = frame + colorImage(2, kShown, kSecondImage) +
            Words{0x2F000000 | 0xC0, 0,  // 1-cycle, point sampled, no dither
                  combineTexel0[0], combineTexel0[1],
                  0x3D000000u | 2u << 19 | (kSide - 1), kColorImage,  // RGBA16, 8 texels wide
                  0x35000000u | 2u << 19 | 2u << 9, 7u << 24,         // load tile: 2 words a line
                  0x34000000u, 7u << 24 | lower << 12 | lower,        // LOADTILE 8 x 8
                  0x35000000u | 2u << 19 | 2u << 9, 0,                // render tile 0
                  0x32000000u, lower << 12 | lower,
                  0x24000000u | (kShown * 4) << 12 | (kShown * 4), 0, 0,
                  halfTexelPerPixel << 16 | halfTexelPerPixel} +
            kFullSync;
    runRDP(frame);
    std::uint32_t wrong = 0;
    for (std::uint32_t t = 0; t < kSide; ++t) {
        for (std::uint32_t s = 0; s < kSide; ++s) {
            ASSERT_EQ(pixel(kColorImage, 2, kSide, s, t), kQuadrant[quadrantOf(s, t)]) << s << "," << t;
            const std::uint32_t got = pixel(kSecondImage, 2, kShown, 2 * s + 1, 2 * t + 1);
            if (got != kQuadrant[quadrantOf(s, t)] && wrong++ < 8) {
                ADD_FAILURE() << "texel (" << s << "," << t << ") " << std::hex << got;
            }
        }
    }
    EXPECT_EQ(wrong, 0u);
}

// Three images loaded one after the other into TMEM word 0, each drawn at once by a texture
// rectangle of its own, frame after frame: every rectangle shows its own image, as TMEM stood at
// its draw, not the bytes the later (smaller) loads left in TMEM's first words. Texel (s, t) of
// image i is a colour of its own; the rectangles are drawn one texel a pixel.
TEST_F(RenderToRAM, EachTextureRectangleShowsTheImageLoadedBeforeIt) {
    struct Image {
        std::uint32_t width, height, x, y;
    };
    constexpr Image kImages[3] = {{16, 4, 0, 0}, {8, 4, 0, 8}, {8, 2, 16, 8}};
    constexpr std::uint32_t kWidth = 32, kHeight = 16, kTexels = 0x460000;
    const auto texel = [](std::uint32_t i, std::uint32_t s, std::uint32_t t) {
        return ((i * 8 + t + 1) << 11) | (s << 6) | ((i + 1) << 2) | 1u;  // RGBA5551, opaque
    };
    const std::uint32_t combineTexel0[2] = {
        0x3C000000u | 15u << 20 | 31u << 15 | 7u << 12 | 7u << 9 | 15u << 5 | 31u,
        15u << 28 | 15u << 24 | 7u << 21 | 7u << 18 | 1u << 15 | 7u << 12 | 6u << 9 | 1u << 6 | 7u << 3 | 6u};
    Words frame = scissor(kWidth, kHeight) + Words{kFillCycleNoDither, 0} + colorImage(2, kWidth, kColorImage) +
                  fill(0, 0, 0, kWidth - 1, kHeight - 1) +
                  Words{0x2F000000 | 0xC0, 0, combineTexel0[0], combineTexel0[1]};  // 1-cycle, point sampled
    for (std::uint32_t i = 0; i < 3; ++i) {
        const Image& m = kImages[i];
        const std::uint32_t source = kTexels + i * 0x1000;
        for (std::uint32_t t = 0; t < m.height; ++t) {
            for (std::uint32_t s = 0; s < m.width; ++s) setPixel(source, 2, m.width, s, t, texel(i, s, t));
        }
        const std::uint32_t words = m.width * 2 / 8;  // 8-byte TMEM words a row
        frame = frame + Words{0x3D000000u | 2u << 19 | (m.width - 1), source,          // RGBA16 image
                              0x35000000u | 2u << 19, 7u << 24,                        // load tile at word 0
                              0x33000000u, 7u << 24 | (m.width * m.height - 1) << 12 | (2047 + words) / words,
                              0x35000000u | 2u << 19 | words << 9, 0,                  // render tile 0
                              0x32000000u, (m.width - 1) << 14 | (m.height - 1) << 2,
                              0x24000000u | (m.x + m.width) << 14 | (m.y + m.height) << 2, m.x << 14 | m.y << 2, 0,
                              1024u << 16 | 1024u};
    }
    // The second frame's fill comes first with the tile range the first frame's last draw left.
    for (int run = 0; run < 2; ++run) {
        runRDP(frame + kFullSync);
        for (std::uint32_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(std::to_string(run) + ": image " + std::to_string(i));
            const Image& m = kImages[i];
            std::uint32_t wrong = 0;
            for (std::uint32_t t = 0; t < m.height; ++t) {
                for (std::uint32_t s = 0; s < m.width; ++s) {
                    const std::uint32_t got = pixel(kColorImage, 2, kWidth, m.x + s, m.y + t);
                    if (got != texel(i, s, t) && wrong++ < 8) {
                        ADD_FAILURE() << "texel (" << s << "," << t << ") " << std::hex << got << " != " << texel(i, s, t);
                    }
                }
            }
            EXPECT_EQ(wrong, 0u);
        }
    }
}

namespace {

// The fixture's frames rendered into targets of four samples, as 4x anti-aliasing renders them.
class RenderToRAMAtFourSamples : public RenderToRAM {
protected:
    std::uint32_t sampleCount() const override { return 4; }

    using PixelAt = std::function<std::uint32_t(std::uint32_t x, std::uint32_t y)>;

    // The picture behind the game's overscan scissor (16, 12)-(303, 227): every pixel inside is
    // the draw's colour, the edges' pixels whole, and every pixel outside keeps what it held.
    void expectOnlyTheScissorDrawn(std::uint32_t drawn, const PixelAt& kept) {
        std::uint32_t wrong = 0;
        for (std::uint32_t y = 0; y < 240; ++y) {
            for (std::uint32_t x = 0; x < 320; ++x) {
                const bool inside = x >= 16 && x < 303 && y >= 12 && y < 227;
                const std::uint32_t expected = inside ? drawn : kept(x, y);
                const std::uint32_t got = pixel(kColorImage, 2, 320, x, y);
                if (got != expected && wrong++ < 8) {
                    ADD_FAILURE() << "(" << x << "," << y << ") " << std::hex << got << " != " << expected;
                }
            }
        }
        EXPECT_EQ(wrong, 0u);
    }
};

constexpr std::uint32_t kOverscanUpperLeft = (64u << 12) | 48u, kOverscanLowerRight = (1212u << 12) | 908u;

}  // namespace

// A shaded triangle over the whole picture behind the overscan scissor, frame after frame: no
// sample of the pixels left of and above the scissor is drawn, so RAM keeps the cleared picture
// there, as it does at one sample.
TEST_F(RenderToRAMAtFourSamples, ATriangleOverThePictureDrawsNothingOutsideItsScissor) {
    stageVertex(rdram, kVertices + 0, -300, 300, 100, {0xFF, 0, 0, 0xFF});
    stageVertex(rdram, kVertices + 16, 900, 300, 100, {0xFF, 0, 0, 0xFF});
    stageVertex(rdram, kVertices + 32, -300, -900, 100, {0xFF, 0, 0, 0xFF});
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        runTriangleFrame({kOverscanUpperLeft, kOverscanLowerRight});
        expectOnlyTheScissorDrawn(0xF801u, [](std::uint32_t, std::uint32_t) { return 0x0001u; });
    }
}

// The game's screen fade: a one-cycle rectangle of the primitive colour over the whole picture
// behind the overscan scissor, over pixels the CPU wrote. Outside the scissor RAM keeps them.
TEST_F(RenderToRAMAtFourSamples, ARectangleOverThePictureKeepsThePixelsOutsideItsScissor) {
    for (std::uint32_t y = 0; y < 240; ++y) {
        for (std::uint32_t x = 0; x < 320; ++x) setPixel(kColorImage, 2, 320, x, y, cpuPattern(2, x, y));
    }
    const Words combinePrimitive = {0x3C000000u | 15u << 20 | 31u << 15 | 7u << 12 | 7u << 9 | 15u << 5 | 31u,
                                    15u << 28 | 15u << 24 | 7u << 21 | 7u << 18 | 3u << 15 | 7u << 12 | 3u << 9 |
                                        3u << 6 | 7u << 3 | 3u};
    runRDP(Words{0x2D000000u | kOverscanUpperLeft, kOverscanLowerRight, 0x2F000000u | 0xC0u, 0} +  // 1-cycle, no dither
           combinePrimitive + Words{0x3A000000u, 0xFF0000FFu} + colorImage(2, 320, kColorImage) +
           fill(0, 0, 0, 320, 240) + kFullSync);
    expectOnlyTheScissorDrawn(0xF801u, [](std::uint32_t x, std::uint32_t y) { return cpuPattern(2, x, y); });
}
