#include <array>
#include <string>
#include <vector>

#include "opal/frame_flush.hpp"
#include "rdp_fixture.hpp"

namespace test {
namespace {

using namespace Opal;

// Blender selectors of other mode low: cycle 0 and cycle 1 (P, A, M, B each), FORCE_BL.
constexpr std::uint32_t blender(std::uint32_t p0, std::uint32_t a0, std::uint32_t m0, std::uint32_t b0,
                                std::uint32_t p1, std::uint32_t a1, std::uint32_t m1, std::uint32_t b1) {
    return (p0 << 30) | (a0 << 26) | (m0 << 22) | (b0 << 18) | (p1 << 28) | (a1 << 24) | (m1 << 20) | (b1 << 16);
}
constexpr std::uint32_t kForceBlend = 0x4000;
constexpr std::uint32_t kOneCycle = 0;
constexpr std::uint32_t kTwoCycle = 1u << 20;

TEST(BlenderApproximation, FollowsTheCyclesThatBlend) {
    struct Case {
        const char* name;
        std::uint32_t low, high, approximation;
        bool simple;
    };
    const Case cases[] = {
        {"one cycle without FORCE_BL analyses nothing", blender(1, 0, 0, 1, 0, 0, 0, 0), kOneCycle, 0, true},
        {"plain alpha blend is simple", kForceBlend | blender(0, 0, 1, 0, 0, 0, 1, 0), kOneCycle, 0, true},
        {"one-cycle overflow over memory has no fast path", kForceBlend | blender(1, 0, 0, 1, 0, 0, 0, 0),
         kOneCycle, 0, false},
        {"two-cycle memory blend in both cycles", kForceBlend | blender(0, 0, 1, 0, 0, 0, 1, 0), kTwoCycle, 1,
         false},
        {"two-cycle with a fog first term", kForceBlend | blender(3, 0, 1, 0, 0, 0, 1, 0), kTwoCycle, 2, false},
        {"two-cycle, second alpha decides", kForceBlend | blender(0, 0, 1, 0, 0, 2, 1, 0), kTwoCycle, 2, false},
        {"two-cycle pass-through then plain colour", kForceBlend | blender(0, 3, 0, 0, 2, 0, 0, 0), kTwoCycle, 0,
         true},
        {"fill cycle analyses nothing", kForceBlend | blender(1, 0, 0, 1, 0, 0, 0, 0), 3u << 20, 0, true},
    };
    for (const Case& c : cases) {
        const BlenderApproximation b = approximateBlender(c.low, c.high);
        EXPECT_EQ(b.approximation, c.approximation) << c.name;
        EXPECT_EQ(b.simple, c.simple) << c.name;
    }
}

// A frame's tile lists with one draw call over tiles [0, count).
struct TileFrame {
    WorkloadDrawData data;
    DrawCall call;
    explicit TileFrame(std::uint32_t count) {
        data.rdpTiles.resize(count);
        data.drawCallTiles.resize(count);
        call.tileIndex = 0;
        call.tileCount = count;
    }
};

constexpr std::uint32_t kSamplerBits = (0xFFu << 9) | (0xFFu << 19);

TEST(RenderFlags, SamplerBitsComeFromTheFirstTwoTilesOrOnlyMatchingMipmaps) {
    TileFrame f(3);
    f.data.rdpTiles[0] = RDPTile{};
    f.data.rdpTiles[0].cms = 1;
    f.data.rdpTiles[0].cmt = 2;
    f.data.rdpTiles[0].nativeSampler = 5;
    f.data.rdpTiles[1].cms = 2;
    f.data.rdpTiles[1].cmt = 3;
    f.data.rdpTiles[1].nativeSampler = 9;
    f.data.rdpTiles[2] = f.data.rdpTiles[0];
    const RenderFlagOptions options;
    std::uint32_t flags = renderFlags(f.call, kProjectionPerspective, f.data, 0, options);
    EXPECT_EQ(flags & (kSamplerBits | (1u << 7)), (1u << 9) | (2u << 11) | (2u << 13) | (3u << 15) | (5u << 19) |
                                                       (9u << 23));
    f.call.otherMode[1] = 0x10000;  // LOD: tile 1 differs in its clamp, so no fixed sampler
    flags = renderFlags(f.call, kProjectionPerspective, f.data, 0, options);
    EXPECT_EQ(flags & (kSamplerBits | (1u << 7)), 1u << 7);
    f.data.rdpTiles[1] = f.data.rdpTiles[0];
    flags = renderFlags(f.call, kProjectionPerspective, f.data, 0, options);
    EXPECT_EQ(flags & (kSamplerBits | (1u << 7)), (1u << 9) | (2u << 11) | (1u << 13) | (2u << 15) | (5u << 19) |
                                                       (5u << 23));
    f.data.drawCallTiles[2].rawTMEM = true;
    EXPECT_NE(renderFlags(f.call, kProjectionPerspective, f.data, 0, options) & (1u << 8), 0u);
    f.call.tileCount = 0;  // no tiles: nothing from them
    EXPECT_EQ(renderFlags(f.call, kProjectionPerspective, f.data, 0, options) & (kSamplerBits | 0x180u), 0u);
}

TEST(RenderFlags, ProjectionFilterAndUpscaleBits) {
    TileFrame f(0);
    f.call.geometryMode = 0x3000;
    f.call.cullMask = 0x1000;
    f.call.smoothShadingMask = 0x200;
    f.call.NoN = true;
    RenderFlagOptions options;
    const std::uint32_t low = 0x1Fu | (1u << 27);
    EXPECT_EQ(renderFlags(f.call, kProjectionPerspective, f.data, 2, options) & (low | 0x60u),
              (1u << 1) | (1u << 2) | (1u << 27) | (2u << 5));
    // Rectangles: no culling, always smooth and NoN, upscaled only as asked.
    const DrawCall unitRect = [] {
        DrawCall d;
        d.rectDsdx = 1024;
        d.rectDtdy = -1024;
        return d;
    }();
    f.call = unitRect;
    EXPECT_EQ(renderFlags(f.call, kProjectionRectangle, f.data, 0, options) & low, 0xBu);
    options.upscale2DMode = 1;
    EXPECT_EQ(renderFlags(f.call, kProjectionRectangle, f.data, 0, options) & (1u << 27), 0u);
    f.call.rectDsdx = 2048;
    EXPECT_NE(renderFlags(f.call, kProjectionRectangle, f.data, 0, options) & (1u << 27), 0u);
    // Filtering: bit 4 without three-point filtering, or when the extended flags force it.
    f.call = unitRect;
    EXPECT_EQ(renderFlags(f.call, kProjectionTriangle, f.data, 0, options) & (1u << 4), 0u);
    f.call.extendedFlags = 4;
    EXPECT_NE(renderFlags(f.call, kProjectionTriangle, f.data, 0, options) & (1u << 4), 0u);
    f.call.extendedFlags = 2;
    f.call.otherMode[1] = 0x2000;
    EXPECT_NE(renderFlags(f.call, kProjectionTriangle, f.data, 0, options) & (1u << 4), 0u);
    f.call.extendedFlags = 0;
    options.threePointFiltering = false;
    EXPECT_NE(renderFlags(f.call, kProjectionTriangle, f.data, 0, options) & (1u << 4), 0u);
}

// A tile copy serves a tile only when it covers the sampled extent: the recorded texture
// coordinates, limited by a clamp to the tile's (lr - ul + 3) / 4 texels (an empty range keeps that
// limit) or by a wrapping mask to its size.
TEST(TextureTileCheck, ACopyCoveringTheSampledExtentReplacesRawTMEMElseItIsDropped) {
    struct Case {
        const char* name;
        std::uint8_t mask;  // 0: clamped
        std::int32_t minCoord, maxCoord;
        std::uint16_t copySize;
        bool copyKept, rawKept;
    };
    const Case cases[] = {
        {"coordinates past the clamp, a copy of the clamped size", 0, 0, 40, 15, true, false},
        {"coordinates past the clamp, a smaller copy", 0, 0, 40, 14, false, true},
        {"coordinates inside, a copy of their size", 0, 0, 8, 8, true, false},
        {"coordinates inside, a smaller copy", 0, 0, 8, 7, false, true},
        {"no coordinates recorded: the clamp-limited size", 0, 5, 4, 15, true, false},
        {"no coordinates recorded, a smaller copy", 0, 5, 4, 14, false, true},
        {"coordinates past a wrapping mask of 8", 3, 0, 40, 8, true, false},
        {"coordinates past a wrapping mask of 8, a smaller copy", 3, 0, 40, 7, false, true},
    };
    for (const Case& c : cases) {
        Workload w;
        DrawCallTile tile;
        tile.valid = true;
        tile.tile.cms = tile.tile.cmt = c.mask == 0 ? 2 : 0;
        tile.tile.masks = tile.tile.maskt = c.mask;
        tile.tile.lrs = tile.tile.lrt = 15 << 2;  // 10.2 fixed point
        tile.minTexcoord = {c.minCoord, c.minCoord};
        tile.maxTexcoord = {c.maxCoord, c.maxCoord};
        tile.usesTileCopy = tile.rawTMEM = true;
        tile.tileCopyWidth = tile.tileCopyHeight = c.copySize;
        w.drawData.drawCallTiles.push_back(tile);
        checkTextureTiles(w, false);
        EXPECT_EQ(w.drawData.drawCallTiles[0].usesTileCopy, c.copyKept) << c.name;
        EXPECT_EQ(w.drawData.drawCallTiles[0].rawTMEM, c.rawKept) << c.name;
        EXPECT_TRUE(w.warnings.empty()) << c.name;
    }
}

// Records what the flush asks of the shader cache and the texture manager.
struct Receivers : ShaderRequestSink, TextureUploadSink {
    std::vector<RenderParams> requests;
    std::vector<std::vector<std::uint8_t>> hashedTMEM;
    std::vector<std::uint64_t> overrides;
    void request(const RenderParams& params) override { requests.push_back(params); }
    void uploadHash(std::uint64_t hash, std::uint16_t, std::uint16_t, std::uint64_t) override {
        overrides.push_back(hash);
    }
    std::uint64_t uploadTMEM(const std::uint8_t* tmem, const TileDescriptor&, std::uint16_t, std::uint16_t,
                             std::uint32_t, std::uint64_t) override {
        hashedTMEM.emplace_back(tmem, tmem + 64);
        return 0x1000 + hashedTMEM.size();
    }
    std::uint64_t uploadRawTMEM(const std::uint8_t*, std::uint32_t start, std::uint32_t size, std::uint64_t) override {
        rawReads.push_back({start, size});
        return 0xBAD0000ull + start * 8192ull + size;  // the same range hashes the same
    }
    std::vector<std::array<std::uint32_t, 2>> rawReads;
    void evictUnused(std::uint64_t workloadId) override { evictions.push_back(workloadId); }
    std::vector<std::uint64_t> evictions;
};

class FrameFlush : public RDPTest {
protected:
    static constexpr std::uint32_t kTexture = 0x400000;

    FrameFlush() {
        state.setWorkloadQueue(&ring);
        GraphicsStateSetup setup = state.shared();
        setup.shaderRequests = &receivers;
        setup.textureUploads = &receivers;
        state.setup(setup);
        rdp.setColorImage(0, 2, 320, 0x100000);
        runRaw({0xFC000000u | (1u << 5), 0});  // colour from texel 0
    }
    // Loads 64 bytes of texture (byte k = k + seed, kept at its own address) into TMEM word 0 and
    // draws them with tile 0.
    void drawTexture(std::uint8_t seed) {
        const std::uint32_t source = kTexture + seed * 64u;
        for (std::uint32_t k = 0; k < 64; ++k) writeByte(source + k, static_cast<std::uint8_t>(k + seed));
        rdp.setTextureImage(0, 2, 1, source);
        rdp.setTile(7, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        rdp.loadBlock(7, 0, 0, 31, 0);
        rdp.setTile(0, 0, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0);
        rdp.setTileSize(0, 0, 0, 12, 12);
        rdp.drawTexRect(0, 0, 16, 16, 0, 0, 0, 1024, 1024, false);
    }
    Receivers receivers;
    TwoWorkloadSlots ring;
};

TEST_F(FrameFlush, ReplaysEachDrawCallsLoadsBeforeHashingItsTiles) {
    drawTexture(10);
    drawTexture(100);  // reloads the same TMEM: each draw call must see its own texels
    Workload& w = frame();
    state.flush();
    ASSERT_EQ(receivers.hashedTMEM.size(), 2u);
    EXPECT_EQ(receivers.hashedTMEM[0][0], 10);
    EXPECT_EQ(receivers.hashedTMEM[0][63], 73);
    EXPECT_EQ(receivers.hashedTMEM[1][0], 100);
    ASSERT_EQ(w.drawData.drawCallTiles.size(), 2u);
    EXPECT_EQ(w.drawData.drawCallTiles[0].tmemHash, 0x1001u);
    EXPECT_EQ(w.drawData.drawCallTiles[1].tmemHash, 0x1002u);
    EXPECT_EQ(w.drawData.gpuTiles.size(), 2u);
    EXPECT_EQ(rdp.loadHistory[0].textureImage.address, kTexture + 100 * 64);  // the last load of word 0
}

TEST_F(FrameFlush, FillDrawsGetRenderParamsButNoShaderRequest) {
    rdp.setOtherMode(3u << 20, 0);
    rdp.drawFillRect(0, 0, 40, 40);
    rdp.setOtherMode(0, 0);
    drawTexture(0);
    Workload& w = frame();
    state.flush();
    EXPECT_EQ(w.drawData.renderParams.size(), 2u);
    EXPECT_EQ(w.drawData.rdpParams.size(), 2u);
    ASSERT_EQ(receivers.requests.size(), 1u);
    EXPECT_EQ(receivers.requests[0].omH, 0u);
    EXPECT_NE(receivers.requests[0].flags & (1u << 17), 0u);  // samples texel 0
    EXPECT_EQ(w.warnings.size(), 0u);  // not in developer mode
}

TEST_F(FrameFlush, DeveloperModeWarnsOfInvertedClampsAndOddBlenders) {
    user.developerMode = true;
    rdp.setOtherMode(0, kForceBlend | blender(1, 0, 0, 1, 0, 0, 0, 0));
    rdp.setTextureImage(0, 2, 1, kTexture);
    rdp.setTile(0, 0, 2, 1, 0, 0, 0, 2, 0, 0, 0, 0);  // clamped in s
    rdp.setTileSize(0, 40, 0, 8, 12);
    rdp.drawTexRect(0, 0, 16, 16, 0, 0, 0, 1024, 1024, false);
    Workload& w = frame();
    state.flush();
    ASSERT_EQ(w.warnings.size(), 2u);
    EXPECT_EQ(w.warnings[0].kind, kWarningTextureTile);
    EXPECT_NE(w.warnings[0].message.find("horizontal clamp"), std::string::npos);
    EXPECT_EQ(w.warnings[0].message.rfind("Texture tile #0:", 0), 0u);
    EXPECT_EQ(w.warnings[1].kind, kWarningBlender);
    EXPECT_EQ(w.warnings[1].indices, (std::array<std::uint32_t, 3>{0, 0, 0}));
}

TEST_F(FrameFlush, AnEmptyFrameIsStillPublishedAndTheExtendedGBIEnds) {
    interpreter.extendedOpcode = 0x64;
    state.setRefreshRateOverride(50);
    Workload& w = frame();
    const std::uint64_t before = state.workloadId;
    state.flush();
    EXPECT_EQ(w.refreshRate, 50u);
    EXPECT_EQ(interpreter.extendedOpcode, 0);
    EXPECT_EQ(state.refreshRateOverride, 0xFFFF);
    EXPECT_EQ(state.workloadId, before + 1);
    EXPECT_EQ(w.framebufferPairCount, 0u);
    EXPECT_EQ(miRegister, 0x20u);
    EXPECT_EQ(receivers.evictions, std::vector<std::uint64_t>{w.id});  // textures idle before this frame
}

// A 16-bit VI that shows the framebuffer at 0x100000 from its second line.
VideoInterfaceRegisters shownVI() { return ntsc(2, 0x100000 + 320 * 2); }

TEST_F(FrameFlush, RenderFlagsCarryTheSampleCountAndColourPrecision) {
    struct Case {
        std::uint32_t antialiasing;  // the user's setting, taken at set-up
        std::uint32_t sampleCount;   // then the render targets' count (0: none given)
        bool highPrecision;
        std::uint32_t flagBits;      // bits 29 to 31
    };
    for (const Case& c : {Case{0, 0, false, 0}, Case{3, 0, false, 3u << 1}, Case{2, 2, true, (1u << 1) | 1u},
                          Case{1, 3, false, 1u << 1}, Case{0, 8, false, 3u << 1}}) {
        user.antialiasing = static_cast<Opal::UserConfiguration::Antialiasing>(c.antialiasing);
        state.setup(state.shared());
        if (c.sampleCount != 0) state.setSampleCount(c.sampleCount);
        state.setHighPrecisionColor(c.highPrecision);
        Workload& w = frame();
        drawTexture(0);
        state.flush();
        ASSERT_FALSE(w.drawData.renderParams.empty());
        EXPECT_EQ(w.drawData.renderParams.back().flags >> 29, c.flagBits) << c.antialiasing << " " << c.sampleCount;
    }
}

TEST_F(FrameFlush, TheWorkloadTakesTheFramebufferSizeOfAVisibleVI) {
    Workload& first = frame();
    state.flush();
    EXPECT_EQ(first.viFramebufferSize, FramebufferSize{});  // no VI shown yet
    const VideoInterfaceRegisters vi = shownVI();
    ASSERT_TRUE(vi.isVisible());
    state.updateScreen(vi, false);
    Workload& second = frame();
    state.flush();
    EXPECT_EQ(second.viFramebufferSize, vi.framebufferSize());
    EXPECT_NE(second.viFramebufferSize.width, 0u);
}

// Counts the frames queued for presentation.
struct Presents : PresentQueueInterface {
    PresentRecord slot;
    std::vector<std::uint64_t> workloadIds;
    PresentRecord& writeSlot() override { return slot; }
    void push() override { workloadIds.push_back(slot.workloadId); }
    bool presentsFromRDRAM() const override { return false; }
};

TEST_F(FrameFlush, PresentsEarlyOnlyAPairTheVIShowsThatIsNotAFade) {
    Presents presents;
    state.setPresentQueue(&presents);
    enhancements.presentationMode = 2;
    const VideoInterfaceRegisters vi = shownVI();
    state.updateScreen(vi, false);  // early presentation: only recorded
    ASSERT_TRUE(presents.workloadIds.empty());
    // A lone rectangle that only fades the screen is not a finished picture.
    rdp.setOtherMode(0, (3u << 26) | (2u << 22) | (1u << 18) | kForceBlend);
    rdp.drawFillRect(0, 0, 40, 40);
    state.flush();
    EXPECT_TRUE(presents.workloadIds.empty());
    drawTexture(0);
    drawTexture(1);  // a lone rectangle would count as a fade
    state.flush();
    ASSERT_EQ(presents.workloadIds.size(), 1u);
    EXPECT_EQ(presents.workloadIds[0], state.workloadCounter);  // the frame just published
    rdp.setColorImage(0, 2, 320, 0x180000);  // a framebuffer the VI does not show
    drawTexture(0);
    state.flush();
    EXPECT_EQ(presents.workloadIds.size(), 1u);
}

TEST(TileCopyTexelStep, TheUpperLeftFixNeedsWholePowerOfTwoStepsOverLargerPixels) {
    struct Case {
        std::uint8_t siz, copySiz;
        std::uint16_t uls;
        std::int16_t dsdx;
        bool fix;
        TileCopyTexelStep expected;
    };
    const TileCopyTexelStep none{};
    for (const Case& c : {
             Case{1, 2, 8, 2048, true, {false, -2, 0}},   // 2 texels in: not past the 2-texel ratio
             Case{1, 2, 12, 2048, true, {true, -2, 1}},   // 3 texels in
             Case{0, 2, 20, 4096, true, {true, -4, 1}},   // 4-bit over 16-bit: ratio 4, 5 texels in
             Case{1, 2, 8, 2048, false, none},            // the fix is off
             Case{2, 2, 8, 2048, true, none},             // same pixel size
             Case{2, 1, 8, 2048, true, none},             // smaller copy pixels
             Case{1, 2, 8, 1024, true, none},             // unit step
             Case{1, 2, 8, 3072, true, none},             // three texels: not a power of two
             Case{1, 2, 8, 2560, true, none},             // not whole texels
             Case{1, 2, 8, -2048, true, none},            // stepping backwards
             Case{1, 2, 6, 2048, true, none},             // uls not on a whole texel
         }) {
        DrawCallTile tile;
        tile.tile.siz = c.siz;
        tile.tileCopySiz = c.copySiz;
        tile.tile.uls = c.uls;
        const TileCopyTexelStep got = tileCopyTexelStep(tile, c.dsdx, c.fix);
        EXPECT_EQ(got.ulScaleS, c.expected.ulScaleS) << int{c.siz} << " " << c.uls << " " << c.dsdx;
        EXPECT_EQ(got.step, c.expected.step) << int{c.siz} << " " << c.uls << " " << c.dsdx;
        EXPECT_EQ(got.offset, c.expected.offset) << int{c.siz} << " " << c.uls << " " << c.dsdx;
    }
}

// A framebuffer drawn as 16-bit RGBA and read back as 8-bit intensity: the flush gives the draw
// a reinterpreted copy, once per frame for each copy, step and palette.
class TileCopyReinterpretation : public FrameFlush {
protected:
    static constexpr std::uint32_t kFramebuffer = 0x100000;

    TileCopyReinterpretation() {
        emulator.copyWithGPU = true;
        rdp.drawFillRect(0, 0, 1276, 36);                 // rows 0 to 9 of the framebuffer at 0x100000
        rdp.setColorImage(0, 2, 320, 0x200000);
        rdp.drawFillRect(0, 0, 40, 40);                   // closes that pair
        rdp.setTextureImage(0, 2, 320, kFramebuffer);
        rdp.setTile(7, 0, 2, 80, 0, 0, 0, 0, 0, 0, 0, 0);
        rdp.loadTile(7, 0, 0, 319 * 4, 4);                // two rows: a tile copy
    }
    // Draws the copy's bytes as 8-bit texels of format fmt with the given palette.
    void drawAsBytes(std::uint8_t fmt, std::uint8_t palette, std::uint16_t uls, std::int16_t dsdx) {
        rdp.setTile(0, fmt, 1, 80, 0, palette, 0, 0, 0, 0, 0, 0);
        rdp.setTileSize(0, uls, 0, 639 * 4, 4);
        rdp.drawTexRect(0, 0, 64, 8, 0, 0, 0, dsdx, 1024, false);
    }
    std::vector<FramebufferOperation> reinterpretations(const Workload& w) {
        std::vector<FramebufferOperation> out;
        for (std::uint32_t p = 0; p < w.framebufferPairCount; ++p) {
            for (const FramebufferOperation& op : w.framebufferPairs[p].startOperations) {
                if (op.kind == 3) out.push_back(op);
            }
        }
        return out;
    }
};

TEST_F(TileCopyReinterpretation, EachCopyStepAndPaletteIsReinterpretedOncePerFrame) {
    enhancements.reinterpretationFixULS = true;
    drawAsBytes(4, 0, 0, 1024);
    drawAsBytes(4, 0, 0, 1024);   // the same reading again: the cached texture
    drawAsBytes(4, 0, 8, 2048);   // two texels per pixel from texel 2: another step
    Workload& w = frame();
    // The tiles of the three draws (after the fill rectangles' own).
    const std::vector<DrawCallTile> before(w.drawData.drawCallTiles.end() - 3, w.drawData.drawCallTiles.end());
    const std::uint64_t copy = before[0].tmemHash;
    ASSERT_TRUE(before[0].usesTileCopy && before[0].tileCopyReinterpret);
    state.flush();

    const std::vector<FramebufferOperation> ops = reinterpretations(w);
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0].srcTextureId, copy);
    EXPECT_EQ(ops[0].srcSiz, 2);
    EXPECT_EQ(ops[0].srcFmt, 0);
    EXPECT_EQ(ops[0].dstSiz, 1);
    EXPECT_EQ(ops[0].dstFmt, 4);
    EXPECT_TRUE(ops[0].ulScaleS);
    EXPECT_EQ(ops[0].texelShift[0], 0);
    EXPECT_EQ(ops[0].texelMask[0], -1);
    EXPECT_EQ(ops[0].tlutHash, 0u);
    EXPECT_FALSE(ops[1].ulScaleS);
    EXPECT_EQ(ops[1].texelShift[0], -2);
    EXPECT_EQ(ops[1].texelMask[0], 0);
    const std::vector<DrawCallTile> tiles(w.drawData.drawCallTiles.end() - 3, w.drawData.drawCallTiles.end());
    EXPECT_EQ(tiles[0].tmemHash, ops[0].dstTextureId);
    EXPECT_EQ(tiles[1].tmemHash, ops[0].dstTextureId);
    EXPECT_EQ(tiles[2].tmemHash, ops[1].dstTextureId);
    EXPECT_NE(ops[0].dstTextureId, copy);
    EXPECT_NE(ops[0].dstTextureId, ops[1].dstTextureId);
    EXPECT_TRUE(receivers.hashedTMEM.empty());  // copies are not hashed from TMEM
    EXPECT_TRUE(state.framebufferManager.reinterpretCache.empty());  // per frame
}

TEST_F(TileCopyReinterpretation, PalettedReadsHashTheirPaletteInsideTMEM) {
    rdp.setOtherMode(0x8000, 0);  // TLUT of RGBA16 colours
    drawAsBytes(2, 0, 0, 1024);   // 8-bit: the whole upper half
    drawAsBytes(2, 3, 0, 1024);   // the palette number does not matter for 8-bit texels
    Workload& w = frame();
    state.flush();
    const std::vector<FramebufferOperation> ops = reinterpretations(w);
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].tlutFormat, 0x8000u);
    EXPECT_EQ(ops[0].tlutHash, 0xBAD0000ull + 2048 * 8192ull + 2048);
    ASSERT_EQ(receivers.rawReads.size(), 2u);
    EXPECT_EQ(receivers.rawReads[0], (std::array<std::uint32_t, 2>{2048, 2048}));
}

TEST_F(TileCopyReinterpretation, TheLastFourBitPaletteIsReadOnlyUpToTheEndOfTMEM) {
    rdp.setOtherMode(0x8000, 0);
    for (std::uint8_t palette : {0, 15}) {
        rdp.setTile(0, 2, 0, 80, 0, palette, 0, 0, 0, 0, 0, 0);
        rdp.setTileSize(0, 0, 0, 1279 * 4, 4);
        rdp.drawTexRect(0, 0, 64, 8, 0, 0, 0, 1024, 1024, false);
    }
    state.flush();
    ASSERT_EQ(receivers.rawReads.size(), 2u);
    EXPECT_EQ(receivers.rawReads[0], (std::array<std::uint32_t, 2>{2048, 256}));
    EXPECT_EQ(receivers.rawReads[1], (std::array<std::uint32_t, 2>{2048 + 15 * 128, 128}));
}

// Logs the render-to-RAM path's calls with the number of textures hashed before each.
struct RenderToRAMLog : RenderToRAMRenderer {
    explicit RenderToRAMLog(const Receivers& r) : receivers(r) {}
    void beginFrame(Workload&, bool lock) override { log(lock ? "begin+lock" : "begin"); }
    void renderPairs(Workload&, std::uint32_t first, std::uint32_t end) override {
        log("render " + std::to_string(first) + "-" + std::to_string(end));
    }
    void endFrame() override { log("end"); }
    void log(const std::string& what) { events.push_back(what + " @" + std::to_string(receivers.hashedTMEM.size())); }
    const Receivers& receivers;
    std::vector<std::string> events;
};

class RenderToRAM : public FrameFlush {
protected:
    RenderToRAM() {
        GraphicsStateSetup setup = state.shared();
        setup.renderToRAMRenderer = &renderer;
        state.setup(setup);
        emulator.renderToRAM = true;
    }
    // Three pairs of one textured draw each, the second one drawn into twice.
    void drawThreePairs() {
        drawTexture(1);
        rdp.setColorImage(0, 2, 320, 0x180000);
        drawTexture(2);
        drawTexture(3);
        rdp.setColorImage(0, 2, 320, 0x200000);
        drawTexture(4);
    }
    RenderToRAMLog renderer{receivers};
};

TEST_F(RenderToRAM, WithoutGPUCopiesEachPairIsRenderedBeforeTheNextOnesTexturesAreRead) {
    emulator.copyWithGPU = false;
    drawThreePairs();
    Workload& w = frame();
    state.ramMayHaveChanged = false;
    state.flush();
    EXPECT_EQ(renderer.events, (std::vector<std::string>{"begin+lock @0", "render 0-1 @1", "begin @1", "render 1-2 @3",
                                                         "begin @3", "render 2-3 @4", "end @4"}));
    EXPECT_FALSE(w.framebufferPairs[0].syncRequired);
    EXPECT_TRUE(w.framebufferPairs[2].syncRequired);
    EXPECT_TRUE(state.ramMayHaveChanged);
    EXPECT_EQ(receivers.evictions.size(), 1u);
}

TEST_F(RenderToRAM, WithGPUCopiesOnlyPairsThatReadRDRAMStartARun) {
    emulator.copyWithGPU = true;
    drawThreePairs();  // new framebuffers: each pair loads its RAM first
    state.flush();
    EXPECT_EQ(renderer.events, (std::vector<std::string>{"begin+lock @0", "render 0-1 @1", "begin @1", "render 1-2 @3",
                                                         "begin @3", "render 2-3 @4", "end @4"}));
    renderer.events.clear();
    drawThreePairs();  // the same framebuffers again, their RAM unchanged: one run
    state.flush();
    EXPECT_EQ(renderer.events, (std::vector<std::string>{"begin+lock @4", "render 0-3 @8", "end @8"}));
}

TEST_F(RenderToRAM, TheFlushWaitsForTheUberPipelinesBeforeAFramesDrawCallsAreRecorded) {
    // Set-up does not wait for them: each flush does, with its frame's draw calls closed and before
    // their textures are replayed and the frame is rendered here or handed to the workload thread.
    std::vector<std::size_t> waits;   // the draw calls of the frame being flushed at each wait
    std::vector<std::size_t> slots;   // the workload slot being written then
    GraphicsStateSetup setup = state.shared();
    setup.waitForUberPipelines = [&] {
        renderer.log("wait");
        waits.push_back(frame().drawData.renderParams.size());
        slots.push_back(ring.write);
    };
    state.setup(setup);
    emulator.copyWithGPU = true;
    drawThreePairs();
    const std::size_t published = ring.write;
    state.flush();
    EXPECT_EQ(renderer.events, (std::vector<std::string>{"wait @0", "begin+lock @0", "render 0-1 @1", "begin @1",
                                                         "render 1-2 @3", "begin @3", "render 2-3 @4", "end @4"}));
    emulator.renderToRAM = false;
    drawTexture(7);
    state.flush();  // for the workload thread: the wait comes before its textures and its publication
    EXPECT_EQ(renderer.events.back(), "wait @4");
    EXPECT_EQ(receivers.hashedTMEM.size(), 5u);
    EXPECT_EQ(waits, (std::vector<std::size_t>{4, 1}));
    EXPECT_EQ(slots, (std::vector<std::size_t>{published, published ^ 1}));  // each before its frame's push
    EXPECT_EQ(ring.write, published);  // two frames published
}

TEST_F(RenderToRAM, TheExtendedGBIOverrideDecidesForOneFrame) {
    state.setRenderToRAMOverride(0);
    drawThreePairs();
    state.flush();
    EXPECT_TRUE(renderer.events.empty());
    EXPECT_EQ(receivers.hashedTMEM.size(), 4u);  // the workload thread's path still hashes them
    emulator.renderToRAM = false;
    state.setRenderToRAMOverride(1);
    drawTexture(5);
    state.flush();
    EXPECT_EQ(renderer.events.size(), 3u);  // begin, render, end
    drawTexture(6);
    state.flush();  // the override ended with the last frame
    EXPECT_EQ(renderer.events.size(), 3u);
}

}  // namespace
}  // namespace test
