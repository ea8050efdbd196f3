/*
 * Loads vertices into the RSP's 256 slots, draws triangles from them and checks the arrays of the
 * frame being built. A slot holds an index into those arrays; loading appends vertices and points
 * the slots at them, and drawing copies the indices into faceIndices. Vertices that a triangle
 * already uses must therefore keep their values when a slot is reloaded or modified. Triangles
 * gather in a pending draw call, which has to be submitted before a test can read it from the
 * current projection.
 */
#include <cmath>

#include "rdp_fixture.hpp"

namespace test {
namespace {

using namespace Opal;

constexpr std::uint32_t kVertices = 0x500000;

// Vertices and triangles of the F3D family with identity matrices and a 320 x 240 viewport, so
// that a vertex (x, y) lands on screen at (160 + 160x, 120 - 120y).
class RSPGeometry : public RDPTest {
protected:
    RSPGeometry() : rsp(state.rsp) {
        loadF3D();
        rsp.applyMatrix(identityMatrix(), 0, kMtxProjection | kMtxLoad);
        rsp.applyMatrix(identityMatrix(), 0, kMtxLoad);
        // The stack entry is written directly, with no setter to notice it, so the changed flag on
        // the next line has to be raised by hand.
        rsp.viewportStack[0] = {{160, 120, 1}, 0, {160, 120, 0}, 0};
        rsp.viewportChanged = true;
        rdp.setColorImage(0, 2, 320, 0x100000);
        // Clears the bits left by reset, so that culling, lighting and texture generation start
        // switched off.
        rsp.clearGeometryMode(0xFFFFFFFF);
    }

    struct Vertex {
        std::int16_t x, y, z, s, t;
        std::uint8_t r, g, b, a;
    };
    // Packs the 16-byte vertex record with the high byte of a halfword first; bytes 6 and 7 are
    // unused here and stay zero. The cast to unsigned comes before the shift, so -64 is 0xFFC0 and
    // gives 0xFF, 0xC0.
    void stageVertex(std::uint32_t address, const Vertex& v) {
        auto hi = [](std::int16_t h) { return static_cast<std::uint8_t>(static_cast<std::uint16_t>(h) >> 8); };
        auto lo = [](std::int16_t h) { return static_cast<std::uint8_t>(h & 0xFF); };
        stageBytes(rdram, address, {hi(v.x), lo(v.x), hi(v.y), lo(v.y), hi(v.z), lo(v.z), 0, 0, hi(v.s), lo(v.s),
                                    hi(v.t), lo(v.t), v.r, v.g, v.b, v.a});
    }
    // Stages a right triangle facing the viewer at slots first.. first + 2 and loads it.
    void loadTriangle(std::uint32_t first = 0, std::uint32_t address = kVertices) {
        // On screen the corners are (160, 120), (160, 0) and (320, 120), which is where the areas
        // in the later tests come from.
        stageVertex(address, {0, 0, 0, 0, 0, 1, 2, 3, 4});
        stageVertex(address + 16, {0, 1, 0, 0, 0, 5, 6, 7, 8});
        stageVertex(address + 32, {1, 0, 0, 0, 0, 9, 10, 11, 12});
        rsp.loadVertices(address, 3, first);
    }
    WorkloadDrawData& data() { return frame().drawData; }

    RSPState& rsp;
};

TEST_F(RSPGeometry, LoadsMustFitTheVertexBuffer) {
    for (std::uint32_t i = 0; i < 7; ++i) stageVertex(kVertices + 16 * i, {static_cast<std::int16_t>(i), 0, 0, 0, 0, 0, 0, 0, 0});
    // 250 + 7 = 257 exceeds the 256 slots, so the whole load is dropped instead of cut short. From
    // 249 the last vertex lands exactly in slot 255.
    rsp.loadVertices(kVertices, 7, 250);
    EXPECT_EQ(data().vertexCount(), 0u);
    rsp.loadVertices(kVertices, 7, 249);
    ASSERT_EQ(data().vertexCount(), 7u);
    EXPECT_EQ(rsp.vertexIndices[255], 6u);
    EXPECT_EQ(data().positions[3 * 6], 6.0f);
    EXPECT_EQ(data().screenPositions[1][0], 320.0f);
    EXPECT_EQ(data().normColBytes.size(), 28u);
    state.rdramSize = 0x800000;
    // Two records need 32 bytes and end at 0x800010, 16 past the limit. Even the first record,
    // which would fit, is not loaded.
    rsp.loadVertices(0x7FFFF0u, 2, 0);  // records outside readable memory
    EXPECT_EQ(data().vertexCount(), 7u);
}

TEST_F(RSPGeometry, ReloadedSlotsGetNewIndicesAndDrawnTrianglesKeepTheOldOnes) {
    loadTriangle();
    rsp.drawIndexedTri(0, 1, 2);
    // The second load appends vertices 3 to 5 and leaves 0 to 2 in place for the first triangle.
    loadTriangle();
    rsp.drawIndexedTri(0, 1, 2);
    EXPECT_EQ(data().faceIndices, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5}));
}

TEST_F(RSPGeometry, TextureCoordinatesAreScaledOrGenerated) {
    // A scale of 0x8000 is one half and coordinates have 5 fraction bits, so 32 gives 32 / 32 *
    // 0.5 = 0.5 and -64 gives -1.
    rsp.setTexture(0, 0, 1, 0x8000, 0x8000);
    stageVertex(kVertices, {0, 0, 0, 32, -64, 0, 0, 0, 0});
    rsp.loadVertices(kVertices, 1, 0);
    EXPECT_EQ(data().texcoords, (std::vector<float>{0.5f, -1.0f}));
    rsp.setTexture(0, 0, 1, 2048, 2048);
    rsp.setGeometryMode(kGeometryLighting | kGeometryTextureGen);
    rsp.loadVertices(kVertices, 1, 0);
    // With generation on, the scale itself is stored for later use. Scaling s as above would have
    // given 32 / 32 * 2048 / 65536 = 0.03125.
    EXPECT_EQ(data().texcoords[2], 2048.0f);
    EXPECT_EQ(data().texcoords[3], 2048.0f);
}

TEST_F(RSPGeometry, ModifyVertexEditsInPlaceUntilDrawnThenCopies) {
    loadTriangle();
    // Offset 16 replaces the colour, one byte per channel from the top. No triangle uses the
    // vertex yet, so it is edited in place and the count stays 3.
    rsp.modifyVertex(0, 16, 0xFF00FF80u);
    EXPECT_EQ(data().vertexCount(), 3u);
    EXPECT_EQ((std::vector<std::uint8_t>(data().normColBytes.begin(), data().normColBytes.begin() + 4)),
              (std::vector<std::uint8_t>{255, 0, 255, 128}));
    EXPECT_EQ(data().lightCounts[0], 0);
    rsp.drawIndexedTri(0, 1, 2);
    // Offset 20 replaces the texture coordinates: 64 / 32 = 2, and 0xFFE0 is -32, giving -1. Slot
    // 1 has been drawn, so the edit goes to a copy at index 3.
    rsp.modifyVertex(1, 20, (64u << 16) | 0xFFE0u);
    ASSERT_EQ(data().vertexCount(), 4u);
    EXPECT_EQ(rsp.vertexIndices[1], 3u);
    EXPECT_EQ(data().texcoords[6], 2.0f);
    EXPECT_EQ(data().texcoords[7], -1.0f);
    EXPECT_EQ(data().texcoords[2], 0.0f);  // the drawn vertex keeps its values
    // Offset 24 sets the screen position in quarter pixels, so 40 and 80 become 10 and 20.
    rsp.modifyVertex(2, 24, (40u << 16) | 80u);  // also drawn: copied to index 4
    EXPECT_EQ(data().modifyPos, (std::vector<std::uint32_t>{8, (40u << 16) | 80u}));
    EXPECT_EQ(data().screenPositions[4][0], 10.0f);
    EXPECT_EQ(data().screenPositions[4][1], 20.0f);
    EXPECT_EQ(data().screenPositions[2][0], 320.0f);
    rsp.modifyVertex(300, 16, 0);  // outside the buffer: nothing
    EXPECT_EQ(data().vertexCount(), 5u);
}

TEST_F(RSPGeometry, OverridesReplacePositionsFromTheirArray) {
    constexpr std::uint32_t kFloats = 0x600000;
    for (std::uint32_t i = 0; i < 32; ++i) {
        const float f = static_cast<float>(i);
        std::memcpy(rdram + kFloats + 4 * i, &f, 4);
    }
    rsp.setVertexAddressPair(1, 0, kFloats, kVertices);
    // The vertex address lies 32 bytes, or two 16-byte records, past the paired base. With three
    // floats per vertex, reading starts at float 2 * 3 = 6.
    loadTriangle(0, kVertices + 32);  // k = 2: floats 6 onwards
    EXPECT_EQ((std::vector<float>(data().positions.begin(), data().positions.begin() + 4)),
              (std::vector<float>{6, 7, 8, 9}));
    state.rdramSize = 0x700000;
    // Vertex 2 would need the bytes from 0x700008 on, beyond the limit of 0x700000, so the load
    // falls back to the vertex records. They become vertices 3 to 5, and float 13 is the y of
    // vertex 4.
    rsp.setVertexAddressPair(1, 0, 0x6FFFF0u, kVertices);  // source outside readable memory
    loadTriangle(0, kVertices + 32);
    EXPECT_EQ(data().positions[13], 1.0f);  // the vertex's own y
    rsp.setVertexAddressPair(1, 5, kFloats, kVertices);  // no such override
    EXPECT_EQ(rsp.vertexOverrideAddress[1], 0u);
}

TEST_F(RSPGeometry, BranchZComparesScreenDepth) {
    stageVertex(kVertices, {0, 0, 0, 0, 0, 0, 0, 0, 0});
    // The compared depth is the screen z times 1024, here 0.25 * 1024 = 256, against the upper
    // half of the threshold word.
    rsp.viewportStack[0].translate[2] = 0.25f;  // screen z of the vertex
    rsp.loadVertices(kVertices, 1, 0);
    const GfxCommand* cursor = commandsAt(kList);
    rsp.branchZ(0x700000, 0, 255u << 16, &cursor);  // 255 < 256: not taken
    EXPECT_EQ(cursor, commandsAt(kList));
    rsp.branchZ(0x700000, 0, 257u << 16, &cursor);
    // A taken branch leaves the cursor one 8-byte command before the target, so that the step to
    // the next command lands on it.
    EXPECT_EQ(cursor, commandsAt(0x700000 - 8));
    cursor = commandsAt(kList);
    enhancements.f3dexForceBranch = true;
    rsp.branchZ(0x700000, 300, 0, &cursor);  // a slot outside the buffer never branches
    EXPECT_EQ(cursor, commandsAt(kList));
    rsp.branchZInteger(0x700000, 0, 0, &cursor);
    EXPECT_EQ(cursor, commandsAt(0x700000 - 8));
}

TEST_F(RSPGeometry, CullBitsDropOrReorderCorners) {
    struct Case {
        std::uint32_t mode;
        std::vector<std::uint32_t> faces;
    };
    for (const Case& c : {Case{0x3000, {}}, Case{0x1000, {2, 1, 0}}, Case{0x2000, {0, 1, 2}}}) {
        data().faceIndices.clear();
        rsp.clearGeometryMode(0xFFFFFFFF);
        rsp.setGeometryMode(c.mode);
        loadTriangle();
        // The loads keep appending, so the second case would otherwise draw vertices 3 to 5 and
        // give {5, 4, 3}. Pointing the slots back at 0 to 2 keeps the expected lists comparable.
        rsp.vertexIndices = {};
        rsp.vertexIndices[0] = 0;
        rsp.vertexIndices[1] = 1;
        rsp.vertexIndices[2] = 2;
        rsp.drawIndexedTri(0, 1, 2);
        EXPECT_EQ(data().faceIndices, c.faces) << std::hex << c.mode;
    }
    rsp.cullBothMask = rsp.cullFrontMask = 0;  // before the family's constants: every triangle drops
    rsp.clearGeometryMode(0xFFFFFFFF);
    data().faceIndices.clear();
    rsp.drawIndexedTri(0, 1, 2);
    EXPECT_TRUE(data().faceIndices.empty());
}

TEST_F(RSPGeometry, DrawnAreasFollowFacingScissorAndDepthUpdate) {
    rdp.setScissor(0, 0, 0, 1280, 960);
    loadTriangle();
    rsp.drawIndexedTri(0, 1, 2);  // faces away, but no cull bit is set
    // The corners span x 160 to 320 and y 0 to 120 in pixels, four times that in quarter pixels.
    // The depth area stays null until the depth update bit, 0x20, is set.
    EXPECT_EQ(pair().drawColorRect, (QuarterPixelRect{640, 0, 1280, 480}));
    EXPECT_TRUE(pair().drawDepthRect.isNull());
    rsp.setOtherMode(0, 0x20);
    rsp.drawIndexedTri(0, 2, 1);
    EXPECT_EQ(pair().drawDepthRect, (QuarterPixelRect{640, 0, 1280, 480}));

    rsp.setGeometryMode(0x2000);  // back faces culled: one facing away grows nothing
    // Areas accumulate over draws, so the earlier one must be emptied to show that the culled
    // triangle adds nothing.
    pair().drawColorRect.setEmpty();
    rsp.drawIndexedTri(0, 1, 2);
    EXPECT_TRUE(pair().drawColorRect.isNull());
    // The scissor ends at 100 quarter pixels, or pixel 25, while the triangle starts at pixel 160.
    rdp.setScissor(0, 0, 0, 100, 100);  // corners all outside: indices, but no drawn area
    const std::size_t faces = data().faceIndices.size();
    rsp.drawIndexedTri(0, 2, 1);
    EXPECT_EQ(data().faceIndices.size(), faces + 3);
    EXPECT_TRUE(pair().drawColorRect.isNull());
}

TEST_F(RSPGeometry, ATextureTileChangeStartsANewDrawCall) {
    loadTriangle();
    rsp.drawIndexedTri(0, 1, 2);
    rsp.drawIndexedTri(0, 1, 2);
    rsp.setTexture(2, 0, 1, 0x8000, 0x8000);
    rsp.drawIndexedTri(0, 1, 2);
    // The last triangle still sits in the pending call; without this the projection would hold
    // just the first call.
    state.submitPendingDrawCall();
    const Projection& p = pair().projections[pair().projectionCount - 1];
    ASSERT_EQ(p.drawCallCount, 2u);
    EXPECT_EQ(p.drawCalls[0].triangleCount, 2u);
    EXPECT_EQ(p.drawCalls[1].textureTile, 2);
    EXPECT_EQ(p.drawCalls[1].minWorldMatrix, p.drawCalls[1].maxWorldMatrix);
}

TEST_F(RSPGeometry, TrianglesOnVerticesOfAnEarlierFrameAreDropped) {
    loadTriangle();
    // Publishing starts an empty frame, but the slots still hold indices into the old one. Drawing
    // with them would refer to vertices the new arrays do not have.
    state.flush();
    rsp.drawIndexedTri(0, 1, 2);  // the slots' vertices were in the published frame
    rsp.drawTriangle(0, 0, 300, true);
    EXPECT_TRUE(data().faceIndices.empty());
    EXPECT_EQ(state.drawCall.triangleCount, 0u);
}

TEST_F(RSPGeometry, VertexDepthTestsMakeMarkerDrawCalls) {
    loadTriangle();
    rsp.drawIndexedTri(0, 1, 2);
    // Both ends of the test add a marker call of their own and split the triangles around them:
    // triangle, begin, triangle, end.
    rsp.beginVertexZTest(1);
    rsp.drawIndexedTri(0, 1, 2);
    rsp.endVertexZTest();
    state.submitPendingDrawCall();
    const Projection& p = pair().projections[pair().projectionCount - 1];
    ASSERT_EQ(p.drawCallCount, 4u);
    EXPECT_EQ(p.drawCalls[1].vertexTestState, 1);
    EXPECT_EQ(p.drawCalls[1].vertexTestIndex, 1u);
    EXPECT_EQ(p.drawCalls[3].vertexTestState, 2);
    EXPECT_EQ(frame().vertexTestCount, 3u);
}

}  // namespace
}  // namespace test
