/*
 * Follows RDP state from the commands that set it into the finished draw calls, their tiles and
 * loads, and the framebuffer pair that holds them. State changes wait until geometry arrives;
 * submitting the pending call then stores it in the current projection, and closing the pair takes
 * over what is still queued. The tests run on the RDP fixture, issue commands, draw a rectangle
 * and look at the recorded data. The last one works on a Projection directly.
 */
#include "rdp_fixture.hpp"

namespace test {
namespace {

using namespace Opal;

// Combiner words selecting TEXEL0 (colour a = 1) or TEXEL1 (colour a = 2) in one cycle.
constexpr std::uint32_t texelInCycle(std::uint32_t cycle, std::uint32_t texel) {
    // The selector is one above the texel number and sits at bit 20 for the first cycle or bit 5
    // for the second: TEXEL1 in the second cycle is 2 << 5 = 0x40.
    return cycle == 0 ? (1 + texel) << 20 : (1 + texel) << 5;
}

// Gives each test a 16-bit colour image 320 pixels wide and ways to reach the latest draw call and
// its tiles.
class DrawCallAssembly : public RDPTest {
protected:
    DrawCallAssembly() { rdp.setColorImage(0, 2, 320, 0x100000); }

    // Draws one rectangle and closes its draw call, which it returns.
    const DrawCall& drawRectangle() {
        // Corners are in quarter pixels, so 64 is 16 pixels, and 1024 is a step of one texel per
        // pixel.
        rdp.drawTexRect(0, 0, 64, 64, 0, 0, 0, 1024, 1024, false);
        state.submitPendingDrawCall();
        const Projection& last = pair().projections[pair().projectionCount - 1];
        // The reference points into storage that a further draw may move, so tests check a call
        // before drawing the next or look it up again.
        return last.drawCalls[last.drawCallCount - 1];
    }
    // The tiles of all draw calls share one list per frame and tileIndex is where this call's run
    // starts. The checked at() throws if a test asks past the end of that list.
    DrawCallTile& drawTile(const DrawCall& d, std::uint32_t i) { return frame().drawData.drawCallTiles.at(d.tileIndex + i); }
    RDPTile& gpuTile(const DrawCall& d, std::uint32_t i) { return frame().drawData.rdpTiles.at(d.tileIndex + i); }
};

TEST_F(DrawCallAssembly, ChangedStateIsTakenOverAtTheNextGeometry) {
    rdp.setPrimColor(0, 0, 0xFF0000FFu);
    rdp.setFillColor(0x1234);
    const DrawCall& first = drawRectangle();
    EXPECT_EQ(first.rdpParams.primColor, (std::array<float, 4>{1, 0, 0, 1}));
    EXPECT_EQ(first.fillColor, 0x1234u);
    EXPECT_EQ(first.instanceIndex, 0u);
    // Just the environment colour changes here, so the second call must copy the primitive colour
    // from the state kept since the first.
    rdp.setEnvColor(0x00FF00FFu);
    const DrawCall& second = drawRectangle();
    EXPECT_EQ(second.rdpParams.envColor, (std::array<float, 4>{0, 1, 0, 1}));
    EXPECT_EQ(second.rdpParams.primColor, (std::array<float, 4>{1, 0, 0, 1}));  // carried over
    EXPECT_EQ(second.instanceIndex, 1u);
    EXPECT_EQ(pair().projections[0].drawCalls[1].changesAtSubmit, 0u);
    EXPECT_EQ(state.changes, 0u);
}

TEST_F(DrawCallAssembly, SubmissionTakesTheMicrocodeFlagsOfTheRSP) {
    loadF3D();
    state.rsp.setNoN(1);
    const DrawCall& d = drawRectangle();
    EXPECT_TRUE(d.NoN);
    // These are F3D's geometry mode bits. Other microcodes place them elsewhere, F3DEX2 for one
    // uses 0x600 and 0x200000, so the masks have to travel with the call.
    EXPECT_EQ(d.cullMask, 0x3000u);
    EXPECT_EQ(d.smoothShadingMask, 0x200u);
}

TEST_F(DrawCallAssembly, ASubmitWithoutTrianglesChangesNothing) {
    state.beginS2DCommand(0x55);
    const std::uint32_t counter = frame().drawCallCounter;
    // Without pending triangles there is no call to record, so neither the frame's counter nor the
    // sprite command's count may move.
    state.submitPendingDrawCall();
    EXPECT_EQ(frame().drawCallCounter, counter);
    EXPECT_EQ(state.s2dCommand.callCount, 0u);
    drawRectangle();
    EXPECT_EQ(state.s2dCommand.callCount, 1u);
    EXPECT_EQ(state.s2dCommand.callIndex, 0u);
}

TEST_F(DrawCallAssembly, TileCountFollowsTheTexelsTheCombinerReads) {
    struct Case {
        std::uint32_t cycleType;
        std::uint32_t w0;
        std::uint32_t expectedTiles;
    };
    for (const Case c : {
             Case{1, texelInCycle(1, 1), 1},  // two-cycle: TEXEL1 in the second cycle is the first texel
             Case{1, texelInCycle(0, 1), 2},
             Case{0, texelInCycle(1, 1), 1},  // one-cycle, not strict: only TEXEL1 gives one tile
             Case{0, texelInCycle(0, 0), 0},  // one-cycle reads the second cycle's selectors
             Case{3, texelInCycle(0, 0), 0},  // fill
             Case{2, 0, 1},                   // copy
         }) {
        rdp.setTile(0, 0, 2, 8, 0, 0, 0, 0, 0, 0, 0, 0);
        rdp.setCombine(0xFC000000ull | c.w0);
        // The cycle type sits at bit 20: 0 is one-cycle, 1 two-cycle, 2 copy and 3 fill. Copy
        // reads a tile whatever the combiner says, and fill reads none.
        rdp.setOtherMode(c.cycleType << 20, 0);
        EXPECT_EQ(drawRectangle().tileCount, c.expectedTiles) << c.cycleType << " " << std::hex << c.w0;
        // Marks the texture state as changed so that the next case works out its tiles afresh.
        state.markStateChanged(DrawCallChange::Texture);
    }
}

TEST_F(DrawCallAssembly, TilesAreSetUpFromTheirDescriptors) {
    rdp.setCombine(0xFC000000ull | texelInCycle(1, 1) | texelInCycle(0, 1));
    rdp.setOtherMode(1u << 20, 0);
    // A line of 8 words is 64 bytes, or 32 texels of 16 bits, and TMEM word 16 is byte 128. Mask 5
    // wraps at 2^5 = 32. Shift 2 divides by 4, giving 0.25, while shifts above 10 multiply: 12
    // gives 2^(16 - 12) = 16.
    rdp.setTile(0, 0, 2, 8, 16, 3, 0, 0, 5, 0, 12, 2);  // masks 0, maskt 5 with wrap
    // The size gives the last texel in quarter units, so 31 * 4 means 32 texels.
    rdp.setTileSize(0, 0, 0, 31 * 4, 31 * 4);
    rdp.setTile(1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0);  // line 0: not valid
    const DrawCall& d = drawRectangle();
    ASSERT_EQ(d.tileCount, 2u);
    const DrawCallTile& tile = drawTile(d, 0);
    EXPECT_TRUE(tile.valid);
    EXPECT_EQ(tile.lineWidth, 32);
    EXPECT_EQ(tile.sampleWidth, 32);
    EXPECT_EQ(tile.sampleHeight, 32);
    const RDPTile& g = gpuTile(d, 0);
    EXPECT_EQ(g.cms, 2);  // no mask: clamps
    EXPECT_EQ(g.cmt, 0);
    EXPECT_EQ(g.maskt, 32);
    EXPECT_EQ(g.stride, 64);
    EXPECT_EQ(g.address, 128);
    EXPECT_EQ(g.shifts, 0.25f);
    EXPECT_EQ(g.shiftt, 16.0f);
    EXPECT_EQ(g.nativeSampler, 1 + 3 * 2 + 0u);  // clamp s, wrap t
    EXPECT_FALSE(drawTile(d, 1).valid);
    EXPECT_EQ(gpuTile(d, 1).stride, 0);
    // The rectangle's texels widen the tile's bounds.
    EXPECT_EQ(tile.minTexcoord, (std::array<std::int32_t, 2>{0, 0}));
    // The bounds follow what is drawn, 16 texels, and not the tile's full 32.
    EXPECT_EQ(tile.maxTexcoord, (std::array<std::int32_t, 2>{16, 16}));
}

TEST_F(DrawCallAssembly, TMEMLimitsDependOnTheTileFormat) {
    TileDescriptor rgba32{};
    rgba32.siz = 3;
    // 16 words are 128 bytes, so 32 rows take 4096 bytes, all of TMEM. A 16-bit tile just fits; a
    // 32-bit one is split across both halves of TMEM and does not, and the last argument lowers
    // the limit for the 16-bit tile as well.
    rgba32.line = 16;
    EXPECT_TRUE(tileExceedsTMEM(rgba32, 32, 32, false));
    TileDescriptor rgba16 = rgba32;
    rgba16.siz = 2;
    EXPECT_FALSE(tileExceedsTMEM(rgba16, 32, 32, false));
    EXPECT_TRUE(tileExceedsTMEM(rgba16, 32, 32, true));
}

TEST_F(DrawCallAssembly, EachDrawCallTakesTheLoadsBeforeIt) {
    rdp.setTextureImage(0, 2, 16, 0x400000);
    rdp.setTile(7, 0, 2, 4, 0, 0, 0, 0, 0, 0, 0, 0);
    // Loads are listed one by one even when identical. The first call covers entries 0 and 1, and
    // the second starts at 2 with the single load made in between.
    rdp.loadTile(7, 0, 0, 60, 60);
    rdp.loadTile(7, 0, 0, 60, 60);
    const DrawCall& first = drawRectangle();
    EXPECT_EQ(first.loadIndex, 0u);
    EXPECT_EQ(first.loadCount, 2u);
    rdp.loadTile(7, 0, 0, 60, 60);
    const DrawCall& second = drawRectangle();
    EXPECT_EQ(second.loadIndex, 2u);
    EXPECT_EQ(second.loadCount, 1u);
}

TEST_F(DrawCallAssembly, PairsCloseOnceAndCountTheirDrawCalls) {
    // Cycle type 3 is fill, the 2 at bit 6 picks the dither counter checked below, and 0x30 sets
    // both depth compare (0x10) and depth update (0x20).
    rdp.setOtherMode((3u << 20) | (2u << 6), 0x30);
    drawRectangle();
    FramebufferPair& p = pair();
    EXPECT_TRUE(p.depthRead);
    EXPECT_TRUE(p.depthWrite);
    EXPECT_TRUE(p.fillOnly);
    EXPECT_EQ(p.ditherCounts[2], 1u);
    // Operations still pending when the pair closes become its start operations, and the task's
    // start address is stored as its display list address.
    state.pendingOperations.push_back(makeFramebufferCopyOperation(9, {}));
    state.taskStart = 0x1234;
    state.closeFramebufferPair(kFlushEndOfLists);
    EXPECT_EQ(p.flushReason, kFlushEndOfLists);
    EXPECT_EQ(p.startOperations.size(), 1u);
    EXPECT_EQ(p.displayListAddress, 0x1234u);
    state.closeFramebufferPair(kFlushColorChanged);  // already closed: nothing
    EXPECT_EQ(p.flushReason, kFlushEndOfLists);
    EXPECT_EQ(frame().closedPairCount, 1u);
}

TEST_F(DrawCallAssembly, ProjectionsKeepStorageAndMergeOnlyRealScissors) {
    Projection projection;
    DrawCall d;
    d.scissorRect = {0, 0, 40, 40};
    projection.addDrawCall(d);
    // An empty scissor is inverted, and merging it must leave the drawn area alone.
    d.scissorRect.setEmpty();
    projection.addDrawCall(d);
    EXPECT_EQ(projection.drawRect, (QuarterPixelRect{0, 0, 40, 40}));
    d.scissorRect = {80, 80, 80, 90};  // zero width but not inverted: merged
    projection.addDrawCall(d);
    EXPECT_EQ(projection.drawRect, (QuarterPixelRect{0, 0, 80, 90}));
    // A reset sets the count to 0 but keeps the three stored calls for reuse, so drawCallCount and
    // not the vector's size tells how many are live.
    projection.reset();
    EXPECT_EQ(projection.drawCallCount, 0u);
    EXPECT_EQ(projection.drawCalls.size(), 3u);
    for (std::uint32_t type : {0u, 3u, 4u}) {
        projection.type = type;
        EXPECT_FALSE(projection.is3D());
    }
    projection.lights.reserve(2);
    projection.lights.resize(2);
    projection.lightCount = 2;
    projection.appendEntry({});
    // The list was full at 2; adding a third entry reserves 6, which leaves room for three more
    // before the next reallocation.
    EXPECT_EQ(projection.lights.capacity(), 6u);
    EXPECT_EQ(projection.lightCount, 3u);
}

}  // namespace
}  // namespace test
