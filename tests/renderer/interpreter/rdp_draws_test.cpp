/*
 * Drives rectangles and triangles through the RDP state and checks the geometry they leave in the
 * frame. Vertices go into the frame's raw lists at once, while a draw call stays pending in the
 * state until it is submitted, so tests submit before they look at recorded calls. Recorded calls
 * are grouped into projections, and projections into framebuffer pairs that open when drawing
 * follows an image change. Some tests call the RDP methods directly; others feed encoded commands
 * through the interpreter to cover decoding as well. Rectangle edges are in quarter pixels, so 40
 * means pixel 10.
 */
#include <cmath>

#include "opal/gbi_handlers.hpp"
#include "rdp_fixture.hpp"

namespace test {
namespace {
namespace rdp_draws_test {

using namespace Opal;

// Cycle types as they stand in the high other mode word, which setOtherMode takes as its first
// argument.
constexpr std::uint32_t kFillCycle = 3u << 20;
constexpr std::uint32_t kCopyCycle = 2u << 20;

class RDPDraws : public RDPTest {
protected:
    RDPDraws() { rdp.setColorImage(0, 2, 320, 0x100000); }

    // Sees submitted calls only, so submitPendingDrawCall() has to come first. The pair must
    // already have a projection with a draw call in it, since both counts are reduced by one to
    // form an index.
    const DrawCall& lastDrawCall() {
        const FramebufferPair& p = pair();
        const Projection& last = p.projections[p.projectionCount - 1];
        return last.drawCalls[last.drawCallCount - 1];
    }
    // Texture coordinate pair i of the frame's raw lists.
    std::array<float, 2> texcoord(std::size_t i) {
        // Works without submitting, because coordinates are appended while the call is still
        // pending. Each rectangle adds six pairs, one for each vertex of its two triangles.
        return {frame().drawData.rawTexcoords[2 * i], frame().drawData.rawTexcoords[2 * i + 1]};
    }
};

// Fill mode adds three quarter pixels to the lower right corner: 1276 becomes 1279 and 956 becomes
// 959. Rounded outwards to whole pixels, that is 320 by 240.
TEST_F(RDPDraws, FillModeRectanglesIncludeTheirLowerRightPixel) {
    rdp.setOtherMode(kFillCycle, 0);
    rdp.drawFillRect(0, 0, 1276, 956);
    state.submitPendingDrawCall();
    const DrawCall& d = lastDrawCall();
    EXPECT_EQ(d.rect, (QuarterPixelRect{0, 0, 1279, 959}));
    EXPECT_EQ(d.rect.width(true, true), 320);
    EXPECT_EQ(d.rect.height(true, true), 240);
    EXPECT_EQ(d.triangleCount, 2u);
    // Two triangles of three vertices with four floats each.
    EXPECT_EQ(frame().drawData.rawPositions.size(), 24u);
    EXPECT_TRUE(pair().fillOnly);
    EXPECT_EQ(pair().drawColorRect, (QuarterPixelRect{0, 0, 1279, 959}));
}

TEST_F(RDPDraws, InvertedOrEmptyRectanglesDrawNothing) {
    rdp.drawFillRect(100, 100, 96, 200);  // inverted
    rdp.drawFillRect(100, 100, 100, 200);  // zero width in one-cycle mode
    EXPECT_EQ(pair().projectionCount, 0u);
    EXPECT_TRUE(frame().drawData.rawPositions.empty());
    EXPECT_TRUE(rdp.colorImageChanged);  // no pair was opened
}

// A step of 1024 is one texel per pixel. Copy mode is given 4096, which is divided by four, and
// the corner also gains three quarter pixels, so 28 becomes 31 and the row is 8 pixels wide.
TEST_F(RDPDraws, CopyModeStepsFourTexelsPerPixel) {
    rdp.setOtherMode(kCopyCycle, 0);
    rdp.drawTexRect(0, 0, 28, 0, 0, 0, 0, 4096, 1024, false);
    state.submitPendingDrawCall();
    EXPECT_EQ(lastDrawCall().rectDsdx, 1024);
    EXPECT_EQ(lastDrawCall().rect, (QuarterPixelRect{0, 0, 31, 3}));
    EXPECT_EQ(texcoord(3), (std::array<float, 2>{8.0f, 1.0f}));  // 8 pixels by 1 texel each
}

// The edge snaps when it is four quarter pixels or less from the scissor: 1276 is 4 away from 1280
// and moves, while 1275 is 5 away and stays.
TEST_F(RDPDraws, LowerRightSnapsToAScissorOnePixelAway) {
    enhancements.fixRectLR = true;
    rdp.setScissor(0, 0, 0, 1280, 960);
    struct Case {
        std::int32_t lrx;
        std::int32_t expected;
    };
    for (const Case c : {Case{1276, 1280}, Case{1275, 1275}}) {
        rdp.drawFillRect(0, 0, c.lrx, 100);
        state.submitPendingDrawCall();
        EXPECT_EQ(lastDrawCall().rect.lrx, c.expected) << c.lrx;
    }
    rdp.setRectMode(2);  // turns snapping off
    rdp.drawFillRect(0, 0, 1276, 100);
    state.submitPendingDrawCall();
    EXPECT_EQ(lastDrawCall().rect.lrx, 1276);
}

// The image is 320 pixels wide, or 1280 quarter pixels, so the right edge lands on 1280 + 40 =
// 1320. The left edge has no origin set and stays at 0.
TEST_F(RDPDraws, RightOriginMovesTheRightEdgeByTheImageWidth) {
    ExtendedAlignment align;
    align.rightOrigin = 1024;
    rdp.setRectAlign(align);
    rdp.drawFillRect(0, 0, 40, 40);
    state.submitPendingDrawCall();
    EXPECT_EQ(lastDrawCall().rect, (QuarterPixelRect{0, 0, 1320, 40}));
    EXPECT_EQ(lastDrawCall().rectRightOrigin, 1024);
}

TEST_F(RDPDraws, TextureCoordinatesFollowStepsFractionsAndFlip) {
    // 4 x 2 pixels at one texel per pixel from (1, 2) texels; uly has a fractional part.
    rdp.drawTexRect(0, 2, 16, 10, 3, 32, 64, 1024, 1024, false);
    // 1024 >> 5 is 32, and 32 x 0.03125 is 1.0, so the fractional uly moves both rows by one
    // texel: 2 becomes 3 and 4 becomes 5.
    const float adj = (1024 >> 5) * 0.03125f;
    EXPECT_EQ(texcoord(0), (std::array<float, 2>{1.0f, 2.0f + adj}));
    EXPECT_EQ(texcoord(1), (std::array<float, 2>{5.0f, 2.0f + adj}));  // upper right
    EXPECT_EQ(texcoord(2), (std::array<float, 2>{1.0f, 4.0f + adj}));  // lower left: 2 whole rows
    EXPECT_EQ(texcoord(3), (std::array<float, 2>{5.0f, 4.0f + adj}));
    // Read from the pending call, as nothing has been submitted yet.
    EXPECT_EQ(state.drawCall.textureTile, 3);
    EXPECT_TRUE(state.drawCall.textureOn);

    // With flip set, moving right advances the second coordinate and moving down the first: 4
    // pixels across give 4.0 and 2 rows give 2.0. The first rectangle used pairs 0 to 5, so this
    // one starts at 6.
    rdp.drawTexRect(0, 0, 16, 8, 3, 0, 0, 1024, 1024, true);
    EXPECT_EQ(texcoord(7), (std::array<float, 2>{0.0f, 4.0f}));  // upper right reads down the texture
    EXPECT_EQ(texcoord(8), (std::array<float, 2>{2.0f, 0.0f}));
    EXPECT_EQ(texcoord(9), (std::array<float, 2>{2.0f, 4.0f}));
}

TEST_F(RDPDraws, EachRectangleIsADrawCallButRawTrianglesShareOne) {
    rdp.drawTexRect(0, 0, 16, 16, 0, 0, 0, 1024, 1024, false);
    rdp.drawTexRect(0, 0, 16, 16, 0, 0, 0, 1024, 1024, false);
    std::vector<std::uint32_t> triangle = {0x08000000u | 40, (4u << 16) | 4, 10u << 16, 0, 2u << 16, 0, 0, 0};
    std::vector<std::uint32_t> both = triangle;
    both.insert(both.end(), triangle.begin(), triangle.end());
    runRaw(both);
    state.submitPendingDrawCall();
    // Switching from rectangles to triangles opens a second projection, while the two rectangles
    // share the first as separate calls.
    ASSERT_EQ(pair().projectionCount, 2u);
    EXPECT_EQ(projection(0).type, kProjectionRectangle);
    EXPECT_EQ(projection(0).drawCallCount, 2u);
    EXPECT_EQ(projection(0).drawCalls[1].triangleCount, 2u);
    EXPECT_EQ(projection(1).type, kProjectionTriangle);
    EXPECT_EQ(projection(1).drawCallCount, 1u);
    EXPECT_EQ(projection(1).drawCalls[0].triangleCount, 2u);
}

TEST_F(RDPDraws, PlainRawTriangleHasFlatVertices) {
    // YL = 10, YM = 1, YH = 1; XL = 8, XH = 2, DxHDy = 0.5.
    runRaw({0x08000000u | 40, (4u << 16) | 4, 8u << 16, 0, 2u << 16, 0x8000u, 0, 0});
    const WorkloadDrawData& d = frame().drawData;
    ASSERT_EQ(d.rawPositions.size(), 12u);
    EXPECT_EQ((std::vector<float>(d.rawPositions.begin(), d.rawPositions.end())),
              (std::vector<float>{2, 1, 0, 1, 6.5f, 10, 0, 1, 8, 1, 0, 1}));
    EXPECT_EQ(d.rawTexcoords, std::vector<float>(6, 0.0f));
    EXPECT_EQ(d.rawColors, std::vector<float>(12, 0.0f));
}

TEST_F(RDPDraws, ShadedTexturedDepthTriangleInterpolatesAlongTheMajorEdge) {
    std::vector<std::uint32_t> c(44, 0);
    // The 44 words are 8 for the edges, 16 for shade, 16 for texture and 4 for depth, so the
    // blocks begin at words 8, 24 and 40.
    c[0] = 0x0F000000u | 4;  // shade, texture, depth; YL = 1
    c[1] = 0;                // YM = YH = 0
    c[8] = (255u << 16) | 0;  // R 255, G 0
    c[16] = (0u << 16) | 255;  // DgDe = 255 per line
    // Texture block at word 24: S = 16384 (1.0 texel * 1024 / 16384 = 1024 / 16 ...), W unused.
    c[24] = (16384u << 16);
    // Depth block at word 40: Z = 0.5, DzDe = 0.25.
    c[40] = 0x40000000u;
    // Depth is scaled by 2^31: 0x40000000 is 0.5 and 0x20000000 adds 0.25 per line, which gives
    // the vertex one line down 0.75.
    c[42] = 0x20000000u;
    runRaw(c);
    const WorkloadDrawData& d = frame().drawData;
    ASSERT_EQ(d.rawColors.size(), 12u);
    EXPECT_EQ(d.rawColors[0], 1.0f);
    EXPECT_EQ(d.rawColors[1], 0.0f);
    EXPECT_FLOAT_EQ(d.rawColors[5], 1.0f);  // p1 lies one line down: G grows by 255
    EXPECT_EQ(d.rawTexcoords[0], 1024.0f);
    EXPECT_FLOAT_EQ(d.rawPositions[2], 0.5f);
    EXPECT_FLOAT_EQ(d.rawPositions[6], 0.75f);
    EXPECT_EQ(state.drawCall.textureTile, 0);
}

// The cut after 12 bytes falls in the middle of the second 64-bit word. The interpreter has to
// keep the incomplete words between calls and draw nothing until the remaining 20 bytes arrive.
TEST_F(RDPDraws, ARawTriangleSplitAcrossBuffersDrawsOnceComplete) {
    const std::vector<std::uint32_t> words = {0x08000000u | 40, (4u << 16) | 4, 8u << 16, 0, 2u << 16, 0x8000u, 0, 0};
    std::memcpy(rdram + kRaw, words.data(), words.size() * 4);
    const std::uint8_t* first = rdram + kRaw;
    interpreter.runRDPCommands(kRaw, first, first + 12);
    EXPECT_TRUE(frame().drawData.rawPositions.empty());
    interpreter.runRDPCommands(kRaw + 12, first + 12, first + 32);
    ASSERT_EQ(frame().drawData.rawPositions.size(), 12u);
    EXPECT_EQ(frame().drawData.rawPositions[4], 6.5f);
}

TEST_F(RDPDraws, ATruncatedTriangleDrawsNothing) {
    // Starts with no words held over, so the final check shows that the decoder itself kept none
    // of the short input.
    rdp.triangleCommands.clear();
    std::vector<std::uint64_t> words(4, 0);
    words[0] = 0x0C000000u;  // a 12-word triangle given 4 words
    decodeRDPTriangles(&state, words.data(), 4);
    EXPECT_TRUE(rdp.triangleCommands.empty());
    EXPECT_TRUE(frame().drawData.rawPositions.empty());
}

// The drawn area is the rectangle cut to the scissor, but vertices are recorded even when nothing
// of it remains.
TEST_F(RDPDraws, ScissorBoundsTheDrawnAreasAndDepthNeedsZUpdate) {
    rdp.setScissor(0, 0, 0, 400, 400);
    rdp.drawFillRect(800, 800, 900, 900);  // outside: geometry, but no drawn area
    EXPECT_EQ(frame().drawData.rawPositions.size(), 24u);
    EXPECT_TRUE(pair().drawColorRect.isNull());
    EXPECT_EQ(pair().scissorRect, (QuarterPixelRect{0, 0, 400, 400}));
    rdp.drawFillRect(100, 100, 800, 800);
    EXPECT_EQ(pair().drawColorRect, (QuarterPixelRect{100, 100, 400, 400}));
    EXPECT_TRUE(pair().drawDepthRect.isNull());
    // 0x20 in the low word enables depth updates. The depth area then covers this rectangle alone,
    // because the earlier ones were drawn without that bit.
    rdp.setOtherMode(0, 0x20);
    rdp.drawFillRect(0, 0, 40, 40);
    EXPECT_EQ(pair().drawDepthRect, (QuarterPixelRect{0, 0, 40, 40}));
}

TEST_F(RDPDraws, AnImageChangeOpensOnePairAtTheNextDraw) {
    rdp.drawFillRect(0, 0, 40, 40);
    EXPECT_EQ(frame().framebufferPairCount, 1u);
    // Both images change before the next draw, and the changes are held until then, so they cost
    // one new pair and not two.
    rdp.setColorImage(0, 2, 320, 0x200000);
    rdp.setDepthImage(0x300000);
    EXPECT_EQ(frame().framebufferPairCount, 1u);
    rdp.drawFillRect(0, 0, 40, 40);
    ASSERT_EQ(frame().framebufferPairCount, 2u);
    EXPECT_EQ(frame().closedPairCount, 1u);
    // The depth image changed as well, but the colour change is the reason recorded.
    EXPECT_EQ(frame().framebufferPairs[0].flushReason, kFlushColorChanged);
    EXPECT_EQ(pair().colorAddress, 0x200000u);
    EXPECT_EQ(pair().depthAddress, 0x300000u);
    // A change without draws reuses the empty pair.
    rdp.setColorImage(0, 2, 320, 0x400000);
    // Opens the third pair without drawing. The next change finds that pair empty and gives it the
    // new address, so the count stays at 3.
    rdp.applyFramebufferChange();
    state.submitPendingDrawCall();
    rdp.setColorImage(0, 2, 320, 0x500000);
    rdp.applyFramebufferChange();
    EXPECT_EQ(frame().framebufferPairCount, 3u);
    EXPECT_EQ(pair().colorAddress, 0x500000u);
}

// In the display list the texture start and the steps come in two commands after the rectangle.
// Here 32 and 64 are in 1/32 texels, giving 1.0 and 2.0, and the top byte of the second word
// selects tile 2.
TEST_F(RDPDraws, TexRectCommandsReadTheirTrailingWords) {
    loadF3D();
    list()
        .raw(0xE4000000u | (64 << 12) | 64, 0x02000000u)
        .raw(0xB4000000u, (32u << 16) | 64)
        .raw(0xB3000000u, (1024u << 16) | 512)
        .end();
    run(kList);
    state.submitPendingDrawCall();
    EXPECT_EQ(state.drawCall.textureTile, 2);
    EXPECT_EQ(lastDrawCall().rectDsdx, 1024);
    EXPECT_EQ(lastDrawCall().rectDtdy, 512);
    EXPECT_EQ(texcoord(0), (std::array<float, 2>{1.0f, 2.0f}));

    // The raw form carries the same values in four consecutive words. Pair 6 is the second
    // rectangle's upper left corner, where its flip has no effect yet.
    runRaw({0x25000000u | (64 << 12) | 64, 0x01000000u, (32u << 16), (1024u << 16) | 1024});
    EXPECT_EQ(state.drawCall.textureTile, 1);
    EXPECT_EQ(texcoord(6), (std::array<float, 2>{1.0f, 0.0f}));
}

TEST_F(RDPDraws, ATexRectWhoseTailLeavesMemoryEndsTheList) {
    loadF3D();
    // Memory ends right after the first 8-byte command, so the two commands with the trailing
    // words lie outside it. The handler sets the cursor to null, which stops the list, and draws
    // nothing from partial data.
    state.rdramSize = kList + 8;
    const GfxCommand* cursor = commandsAt(kList);
    list().raw(0xE4000000u | (64 << 12) | 64, 0);
    handleRDPTexRect(&state, &cursor);
    EXPECT_EQ(cursor, nullptr);
    EXPECT_TRUE(frame().drawData.rawPositions.empty());
}

// The check can fail only while the pair holds a single draw call. Fill mode fails whatever the
// blender bits are, clearing the m1b field makes the match pass, and bit 0x4000 makes no
// difference.
TEST_F(RDPDraws, BlenderCheckFailsOnASingleMatchingRectangle) {
    struct Case {
        std::uint32_t low;
        std::uint32_t high;
        bool passes;
    };
    // Cycle 0 blender: m1b 3, m2a 2, m2b 1.
    constexpr std::uint32_t kMatch = (3u << 26) | (2u << 22) | (1u << 18) | 0x4000;
    for (const Case c : {Case{kMatch, 0, false}, Case{kMatch & ~(3u << 26), 0, true}, Case{0, kFillCycle, false},
                         Case{kMatch & ~0x4000u, 0, false}}) {
        FramebufferPair p;
        p.reset();
        p.addProjection(0, kProjectionRectangle);
        DrawCall d;
        d.otherMode = {c.low, c.high};
        p.addDrawCall(d);
        EXPECT_EQ(p.passesBlenderCheck(), c.passes) << std::hex << c.low;
        // With a second draw call the pair passes, even for the settings that failed on their own.
        p.addDrawCall(d);
        EXPECT_TRUE(p.passesBlenderCheck());
    }
}

}  // namespace rdp_draws_test
}  // namespace
}  // namespace test
