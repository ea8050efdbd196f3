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
    std::uint64_t uploadRawTMEM(const std::uint8_t*, std::uint32_t, std::uint32_t, std::uint64_t) override {
        return 0xBAD;
    }
    void evictUnused(std::uint64_t workloadId) override { evictions.push_back(workloadId); }
    std::vector<std::uint64_t> evictions;
};

// Two workload slots: the one published last stays readable while the next one is filled.
struct TwoSlots : WorkloadQueueInterface {
    std::array<Workload, 2> slots;
    std::size_t write = 0;
    Workload& writeSlot() override { return slots[write]; }
    void push() override { write ^= 1; }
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
    TwoSlots ring;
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

}  // namespace
}  // namespace test
