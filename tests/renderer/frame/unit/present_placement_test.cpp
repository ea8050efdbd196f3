// The present path's pure rules: where the video-interface pass places a frame in the swap chain
// (aspect kept, centred, bars at two sides) with its constants, and which recently drawn
// framebuffer a present record shows.
#include <gtest/gtest.h>

#include "opal/present_framebuffers.hpp"
#include "opal/present_vi_pass.hpp"

using namespace Opal;

namespace {

// Checks two decisions of presentation with hand-computed cases: the rectangle and constants for
// drawing the video image, and the framebuffer to show. All cases start from one register set,
// which the tests expect to describe a 320 x 240 image, and change single fields of it. The
// framebuffer tests share a fixture whose manager, history and record feed the chooser, and they
// check both the returned framebuffer and the presented flags it leaves behind.
VideoInterfaceRegisters ntsc(std::uint32_t origin = 0x100280, std::uint32_t width = 320) {
    VideoInterfaceRegisters r;
    r.status = 2;
    r.origin = origin;
    r.width = width;
    r.hStart = (108u << 16) | 748u;
    r.vStart = (37u << 16) | 511u;
    r.xScale = 0x200;
    r.yScale = 0x400;
    return r;
}

}  // namespace

TEST(VideoOutputPlacement, FitsUniformlyAndCentresWithBarsAtTwoSides) {
    struct Case {
        const char* what;
        std::uint32_t outW, outH;
        std::array<float, 2> scale;
        std::uint32_t divisor;
        bool useVISize;
        rhi::Viewport viewport;
        rhi::Rect scissor;
    };
    // Each viewport is the source size times the smaller of the two output ratios, centred. First
    // case: min(1280 / 320, 720 / 240) = 3 gives 960 x 720, with (1280 - 960) / 2 = 160 at each
    // side. Second: 640 x 480 shrinks to 300 x 225 with 87.5 above, and the scissor edges 87.5 and
    // 312.5 round up to 88 and 313.
    const Case cases[] = {
        {"4:3 on 16:9: full height, bars left and right", 1280, 720, {1, 1}, 1, false, {160, 0, 960, 720, 0, 1},
         {160, 0, 1120, 720}},
        {"4:3 on a tall output: full width, bars above and below", 300, 400, {2, 2}, 1, false,
         {0, 87.5f, 300, 225, 0, 1}, {0, 88, 300, 313}},
        {"exact fit", 640, 480, {2, 2}, 1, false, {0, 0, 640, 480, 0, 1}, {0, 0, 640, 480}},
        {"downsampled by 2 still fits", 640, 480, {4, 4}, 2, false, {0, 0, 640, 480, 0, 1}, {0, 0, 640, 480}},
        {"a wide scale stretches the source before fitting", 800, 300, {2, 1}, 1, false,
         {0, 0, 800, 300, 0, 1}, {0, 0, 800, 300}},
        {"the VI's own size (320 x 240) with the flag", 960, 480, {1, 1}, 1, true, {160, 0, 640, 480, 0, 1},
         {160, 0, 800, 480}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VideoInterfaceSource source;
        source.scale = c.scale;
        source.divisor = c.divisor;
        rhi::Viewport viewport;
        rhi::Rect scissor;
        // Fatal, because the viewport and scissor hold no result to compare when nothing is
        // placed.
        ASSERT_TRUE(videoOutputPlacement(c.outW, c.outH, ntsc(), source, c.useVISize, viewport, scissor));
        EXPECT_FLOAT_EQ(viewport.x, c.viewport.x);
        EXPECT_FLOAT_EQ(viewport.y, c.viewport.y);
        EXPECT_FLOAT_EQ(viewport.width, c.viewport.width);
        EXPECT_FLOAT_EQ(viewport.height, c.viewport.height);
        EXPECT_EQ(scissor.left, c.scissor.left);
        EXPECT_EQ(scissor.top, c.scissor.top);
        EXPECT_EQ(scissor.right, c.scissor.right);
        EXPECT_EQ(scissor.bottom, c.scissor.bottom);
    }
}

// One dimension is zero in each call: the image height through yScale, the output width, then the
// source height as 240 x 0. Only the return value is checked, so callers must not count on the
// outputs after false.
TEST(VideoOutputPlacement, RegistersWithoutAnAreaOrAnEmptyOutputPlaceNothing) {
    VideoInterfaceRegisters noScale = ntsc();
    noScale.yScale = 0;
    rhi::Viewport viewport;
    rhi::Rect scissor;
    const VideoInterfaceSource source;
    EXPECT_FALSE(videoOutputPlacement(640, 480, noScale, source, true, viewport, scissor));
    EXPECT_FALSE(videoOutputPlacement(0, 480, ntsc(), source, false, viewport, scissor));
    VideoInterfaceSource flat;
    flat.scale = {1.0f, 0.0f};
    EXPECT_FALSE(videoOutputPlacement(640, 480, ntsc(), flat, false, viewport, scissor));
}

TEST(VideoInterfaceConstants, GiveTheVideoImageInTexturePixelsAndTheGamma) {
    VideoInterfaceSource source;
    source.scale = {3.0f, 3.0f};
    source.divisor = 2;
    // Differs from the 480 x 360 video image, so mixing up the two sizes would show; the texture
    // size is passed on without scale or divisor.
    source.textureWidth = 1024;
    source.textureHeight = 768;
    VideoInterfaceRegisters r = ntsc();
    VideoInterfaceCB cb = videoInterfaceConstants(r, source);
    EXPECT_FLOAT_EQ(cb.videoResolution[0], 480.0f);  // 320 x 3 / 2
    EXPECT_FLOAT_EQ(cb.videoResolution[1], 360.0f);  // 240 x 3 / 2
    EXPECT_FLOAT_EQ(cb.textureResolution[0], 1024.0f);
    EXPECT_FLOAT_EQ(cb.textureResolution[1], 768.0f);
    EXPECT_FLOAT_EQ(cb.gamma, 1.0f);
    // Status bit 8 alone switches the gamma from 1 to 1 / 2.2.
    r.status |= 8;
    EXPECT_FLOAT_EQ(videoInterfaceConstants(r, source).gamma, 1.0f / 2.2f);
}

// Three framebuffers drawn newest first at A, B, C; the VI names C (the candidate).
class ShownFramebufferChoice : public ::testing::Test {
protected:
    // The addresses lie 0x80000 bytes apart, more than a 320 x 240 image needs even at 4 bytes a
    // pixel (0x4B000), so the framebuffers never overlap.
    static constexpr std::uint32_t A = 0x200000, B = 0x180000, C = 0x100000;
    FramebufferManager manager;
    VideoInterfaceHistory history;
    PresentRecord record;
    std::vector<std::uint32_t> recent = {A, B, C};

    void SetUp() override {
        // All start out marked, so a test passes only if the choice clears the flags of the
        // others.
        for (const std::uint32_t address : recent) manager.getOrCreate(address, 2, 320, 240).presented = true;
        // The origin lies 640 bytes, one row of 320 pixels at 2 bytes, past the start of C, so it
        // has to be traced back to the framebuffer.
        record.vi = ntsc(C + 640);
    }
    Framebuffer* at(std::uint32_t address) { return manager.findFramebuffer(address); }
    Framebuffer* choose(bool singleFrame = true) {
        return chooseShownFramebuffer(manager, recent, record, history, at(C), singleFrame);
    }
    void expectOnlyMarked(std::uint32_t address) {
        for (const std::uint32_t a : recent) EXPECT_EQ(at(a)->presented, a == address) << std::hex << a;
    }
};

TEST_F(ShownFramebufferChoice, TheNewestFramebufferARecentViStateShowedWins) {
    history.push(ntsc(B + 640), 320);  // B was shown two VI changes ago
    // C matches too and is the later snapshot, yet B wins: the order of recent decides, not the
    // order of the history.
    history.push(ntsc(C + 640), 320);
    EXPECT_EQ(choose(), at(B)) << "B is newer than C among the drawn ones";
    expectOnlyMarked(B);
}

TEST_F(ShownFramebufferChoice, TheCandidateWinsWithoutAMatchingSnapshot) {
    struct Case {
        const char* what;
        VideoInterfaceRegisters snapshot;
        std::uint32_t snapshotWidth;
    };
    // Each snapshot names A, the newest framebuffer, and spoils one property; with all of them
    // intact A would win, as the last test shows.
    VideoInterfaceRegisters otherArea = ntsc(A + 640);
    otherArea.vStart = (40u << 16) | 500u;
    VideoInterfaceRegisters otherSize = ntsc(A + 640);
    otherSize.status = 3;
    const Case cases[] = {
        {"no history", {}, 0},
        {"another display area", otherArea, 320},
        {"another width at the time", ntsc(A + 640), 640},
        {"another pixel size", otherSize, 320},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        history = {};
        // A width of 0 marks the case that leaves the history empty.
        if (c.snapshotWidth != 0) history.push(c.snapshot, c.snapshotWidth);
        EXPECT_EQ(choose(), at(C));
        expectOnlyMarked(C);
    }
}

TEST_F(ShownFramebufferChoice, AnOverrideOrSeveralFramesTakeTheCandidate) {
    // This snapshot matches A fully, so only the override or the frame count can make C win.
    history.push(ntsc(A + 640), 320);
    record.overrideValid = true;
    EXPECT_EQ(choose(), at(C));
    expectOnlyMarked(C);
    record.overrideValid = false;
    EXPECT_EQ(choose(false), at(C));
    expectOnlyMarked(C);
    // With both conditions lifted the same history selects A, which shows that they alone held it
    // back, and the mark moves from C to A.
    EXPECT_EQ(choose(true), at(A));
    expectOnlyMarked(A);
}
