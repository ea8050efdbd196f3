/*
 * Checks the state the RSP keeps between draws: matrices, segments, viewports, lights, fog, modes
 * and texture settings. Commands come in by direct call or through a display list that the
 * interpreter runs, and both ways end in the same RSPState. Loads and edits change the live state
 * first; addProjection and appendLightingRecords later copy it into the draw data of the workload,
 * adding records when something has changed and reusing the earlier ones otherwise. Image
 * addresses and the other mode are also passed on to the RDP, which keeps its own copy.
 */
#include <algorithm>
#include <cmath>

#include "interpreter_fixture.hpp"

namespace test {
namespace {

using namespace Opal;

class RSP : public InterpreterTest {
protected:
    // Loads the command table of the family before the test body, since the tests feed its
    // commands to the interpreter.
    void SetUp() override { loadF3D(); }
    RSPState& rsp = state.rsp;
    WorkloadDrawData& drawData() { return state.workload().drawData; }
};

// Matrices start as zero and not as identity, so a multiply before the first load yields zero.
// Tests that multiply load a matrix first.
TEST_F(RSP, MatricesAreZeroAfterReset) {
    rsp.reset();
    EXPECT_EQ(rsp.modelViewProj, float4x4{});
    EXPECT_EQ(rsp.modelViewStack[0], float4x4{});
    EXPECT_EQ(rsp.viewProjStack[0], float4x4{});
    EXPECT_EQ(rsp.geometryMode(), 0x00800000u);
    EXPECT_EQ(rsp.otherMode().high, 0x00080CFFu);
    EXPECT_EQ(rsp.clipRatios, (std::array<std::int16_t, 4>{1, 1, -1, -1}));
}

TEST_F(RSP, SegmentTranslation) {
    rsp.setSegment(2, 0x00100000);
    // Bits 24 to 27 pick the segment: 2 gives 0x00100000 + 0x13, and the masked form then clears
    // the low 3 bits. For 0x80123456 the segment is 0, whose base is zero here.
    EXPECT_EQ(rsp.segmentedToPhysical(0x02000013), 0x00100010u);
    EXPECT_EQ(rsp.segmentedToPhysicalUnmasked(0x02000013), 0x00100013u);
    EXPECT_EQ(rsp.segmentedToPhysical(0x80123456), 0x00123450u);
    state.setExtendedAddressing(true);
    // Extended addressing keeps the low bits in the masked form, and the unmasked form leaves the
    // address whole, top bit included.
    EXPECT_EQ(rsp.segmentedToPhysical(0x80123456), 0x00123456u);
    EXPECT_EQ(rsp.segmentedToPhysicalUnmasked(0x80123456), 0x80123456u);
    // The base may carry the top bit as well: 0x80000000 + 0x101 loses it after the addition and
    // gives 0x101.
    rsp.setSegment(3, 0x80000000);
    EXPECT_EQ(rsp.segmentedToPhysical(0x03000101), 0x00000101u);
}

TEST_F(RSP, ModelviewPushSaturatesAtThirtyTwo) {
    Matrix4 scale2 = identity4();
    scale2[0][0] = 2;
    stageFixedMatrix(rdram, 0x210000, scale2);
    rsp.matrix(0x210000, kMtxLoad);
    // The first 31 pushes fill the stack from 1 to 32. The other 9 no longer push but still
    // multiply the top entry, so the load and 40 multiplies give 2 to the power 41.
    for (int i = 0; i < 40; ++i) rsp.matrix(0x210000, kMtxPush);  // push and multiply
    EXPECT_EQ(rsp.modelViewStackSize, 32);
    EXPECT_EQ(rsp.modelViewStack[31][0][0], std::ldexp(1.0f, 41));
    EXPECT_EQ(rsp.modelViewPhysicalAddresses[31], 0x210000u);
    // Asking for more pops than there are entries stops at one, so the stack is never left empty.
    rsp.popMatrix(100);
    EXPECT_EQ(rsp.modelViewStackSize, 1);
    EXPECT_TRUE(rsp.modelViewProjChanged);
}

TEST_F(RSP, ProjectionLoadsSplitOnlyMixedW) {
    Matrix4 ortho = identity4();
    ortho[0][0] = 0.5f;
    ortho[3][3] = 0;  // m33 = 0: kept whole
    stageFixedMatrix(rdram, 0x210000, ortho);
    rsp.matrix(0x210000, kMtxProjection | kMtxLoad);
    EXPECT_EQ(rsp.viewStack[0], identityMatrix());
    EXPECT_EQ(rsp.projStack[0][0][0], 0.5f);
    EXPECT_TRUE(rsp.projectionChanged);

    // With both m23 and m33 nonzero, the matrix is divided into a projection whose m33 is 0 and a
    // view. Their product must still be the loaded matrix, so m33 of viewProjStack stays 0.5.
    Matrix4 mixed = identity4();
    mixed[2][3] = -1;
    mixed[3][3] = 0.5f;
    mixed[0][2] = 0.25f;
    mixed[0][3] = -0.5f;
    stageFixedMatrix(rdram, 0x210040, mixed);
    rsp.matrix(0x210040, kMtxProjection | kMtxLoad);
    EXPECT_EQ(rsp.projStack[0][2][3], -1.0f);
    EXPECT_EQ(rsp.projStack[0][3][3], 0.0f);
    EXPECT_EQ(rsp.viewProjStack[0][3][3], 0.5f);
}

TEST_F(RSP, ProjectionMultiplyRoutesAffineIntoTheView) {
    // Multiplying needs a loaded base, as the stacks hold zero after reset.
    rsp.applyMatrix(identityMatrix(), 0, kMtxProjection | kMtxLoad);
    const float4x4 translate = translationMatrix({1, 2, 3, 1});
    rsp.applyMatrix(translate, 0, kMtxProjection);
    EXPECT_EQ(rsp.viewStack[0], translate);
    EXPECT_EQ(rsp.projStack[0], identityMatrix());
    float4x4 twice = identityMatrix();
    twice[0][0] = 2;
    // A nonzero entry in the last column makes w depend on x, so this factor cannot be a plain
    // view transform and goes to the projection.
    twice[0][3] = 1;  // not affine
    rsp.applyMatrix(twice, 0, kMtxProjection);
    EXPECT_EQ(rsp.projStack[0], twice);
    rsp.applyMatrix(identityMatrix(), 0, kMtxProjection);  // the identity also goes to the projection
    EXPECT_EQ(rsp.viewStack[0], translate);
}

TEST_F(RSP, MatrixWordEditSetsIntegerHalvesOfTheCombinedMatrix) {
    // Offsets 0 to 0x1F hold the integer halves, two elements to a word, and 0x20 to 0x3F the
    // fractions. 0x00010002 thus sets m00 to 1 and m01 to 2; the fractions, zero since reset, are
    // kept.
    rsp.modifyMatrixElement(0, 0x00010002);
    EXPECT_EQ(rsp.modelViewProj[0][0], 1.0f);
    EXPECT_EQ(rsp.modelViewProj[0][1], 2.0f);
    EXPECT_TRUE(rsp.modelViewProjForced);
    // 0x24 is the second fraction word, for m02 and m03. Its upper half 0x8000 is 0x8000 / 65536 =
    // 0.5.
    rsp.modifyMatrixElement(0xFFC0 + 0x24, 0x80000000);  // projection top, fraction of m02
    EXPECT_EQ(rsp.viewProjStack[0][0][2], 0.5f);
    EXPECT_TRUE(rsp.projectionChanged);
}

TEST_F(RSP, ForcedMatrixSkipsTheRestOfItsCommands) {
    Matrix4 m = identity4();
    m[3][0] = 7;
    stageFixedMatrix(rdram, 0x210000, m);
    // The three raw words would set geometry bits 1, 2 and 4 if they ran. The matrix command takes
    // them as its own remaining parts, so the low four bits end as 8 and not 15.
    list().moveMem(kMoveMemMatrix, 0x210000).raw(0xB7000000, 1).raw(0xB7000000, 2).raw(0xB7000000, 4).setGeometryMode(8).end();
    run(kList);
    EXPECT_TRUE(rsp.modelViewProjForced);
    EXPECT_EQ(rsp.modelViewProj[3][0], 7.0f);
    EXPECT_EQ(rsp.geometryMode() & 0xF, 8u);
}

TEST_F(RSP, ViewportAndItsAlignment) {
    // Scale and translation are stored in quarter pixels, so 640 and 480 become 160 and 120, while
    // depth is divided by 1024.
    stageViewport(rdram, 0x210000, {640, 480, 511, 0}, {640, 480, 511, 0});
    list().moveMem(kMoveMemViewport, 0x210000).end();
    run(kList);
    const RSPViewport& v = rsp.viewportStack[0];
    EXPECT_EQ(v.scale, (float3{160, 120, 511 / 1024.0f}));
    EXPECT_EQ(v.translate, (float3{160, 120, 511 / 1024.0f}));
    // The image width feeds the alignment, and the alignment takes effect at the next setViewport,
    // so both come before it. The x translation becomes (640 + 1280 + 4) / 4 = 481 and y (480 - 8)
    // / 4 = 118.
    state.rdp.colorImage.width = 320;
    rsp.setViewportAlign(1024, 4, -8);
    rsp.setViewport(0x210000);
    EXPECT_EQ(v.translate[0], (640 + 320 * 1024 * 4 / 1024 + 4) * 0.25f);
    EXPECT_EQ(v.translate[1], (480 - 8) * 0.25f);
    EXPECT_EQ(rsp.viewportOriginStack[0], 1024);
}

TEST_F(RSP, TwoProjectionLoadsMakeOneProjectionEntry) {
    stageFixedMatrix(rdram, 0x210000, identity4());
    rsp.matrix(0x210000, kMtxProjection | kMtxLoad);
    rsp.matrix(0x210000, kMtxProjection | kMtxLoad);
    rsp.setClipRatio(2, -3);
    rsp.addProjection(rsp.getProjectionType());
    // Nothing has changed since the call before, so this one must add no second entry.
    rsp.addProjection(rsp.getProjectionType());
    const WorkloadDrawData& d = drawData();
    EXPECT_EQ(d.viewProjTransforms.size(), 2u);  // the default and one entry
    EXPECT_EQ(d.rspViewports.size(), 2u);
    EXPECT_EQ(d.viewportClipRatios.size(), 8u);
    // A viewport entry takes four ratios, so index 6 is element 2 of the second entry, the one set
    // above.
    EXPECT_EQ(d.viewportClipRatios[6], -3);
    EXPECT_EQ(rsp.vertexViewProjIndex, 1);
    EXPECT_EQ(state.workload().currentFramebufferPair().projectionCount, 2u);
    const auto& addresses = state.workload().transformAddresses;
    EXPECT_EQ(std::count_if(addresses.begin(), addresses.end(), [](const auto& a) { return a.first == 0x210000; }), 1);
    EXPECT_EQ(rsp.getProjectionType(), 2u);
}

TEST_F(RSP, ExtendedMatrixGroupsEditOnlyEditableRecords) {
    stageFixedMatrix(rdram, 0x210000, identity4());
    MatrixGroup editable;
    // The edit permission is copied into the record when the projection is added. It must be set
    // beforehand for the edit by address to reach that record.
    editable.edit = 1;
    rsp.matrixGroup(5, true, true, editable);
    EXPECT_EQ(rsp.projectionGroupStackSize, 2);
    rsp.matrix(0x210000, kMtxProjection | kMtxLoad);
    rsp.addProjection(1);
    MatrixGroup changed;
    changed.pos = 0;
    rsp.editMatrixGroupByAddress(0x210000, true, changed);
    const auto& groups = drawData().matrixGroups;
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[1].id, 5u);
    // The edit changes the position setting and leaves the id of 5 from the original group.
    EXPECT_EQ(groups[1].pos, 0);
    rsp.popMatrixGroup(9, true);
    EXPECT_EQ(rsp.projectionGroupStackSize, 1);
}

TEST_F(RSP, LightsFromMoveWordsAndMoveMemory) {
    stageLight(rdram, 0x210000, {255, 128, 0, 0, 255, 128, 0, 0, 127, 0, 0, 0, 0, 0, 0, 0});
    stageLight(rdram, 0x210010, {10, 20, 30, 0, 10, 20, 30, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    stageLight(rdram, 0x210020, {40, 50, 60, 0, 40, 50, 60, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    list()
        .moveMem(kMoveMemLight0, 0x210000)
        .moveMem(kMoveMemLight0 + 2, 0x210010)
        .moveMem(kMoveMemLight0 + 4, 0x210020)
        .moveWord(kMoveWordLightCount, 0, (2 + 1) << 5)
        .setGeometryMode(kGeometryLighting)
        .end();
    run(kList);
    rsp.appendLightingRecords();
    const auto& lights = drawData().rspLights;
    ASSERT_EQ(lights.size(), 3u);
    EXPECT_EQ(lights[0].posDir, (float3{127, 0, 0}));
    EXPECT_EQ(lights[0].col[1], 128 / 255.0f);
    EXPECT_EQ(lights[2].col, (float3{40 / 255.0f, 50 / 255.0f, 60 / 255.0f}));
    EXPECT_EQ(rsp.vertexLightCount, 3);
    EXPECT_TRUE(bitIsSet(state.changes, DrawCallChange::Lights));
    rsp.appendLightingRecords();  // unchanged: reuses the records
    EXPECT_EQ(lights.size(), 3u);
    EXPECT_EQ(rsp.vertexLightIndex, 0);
}

TEST_F(RSP, PointLightsNeedTheFlagTheModeAndAConstantTerm) {
    interpreter.currentGBI->pointLighting = true;
    // A point light reads its position as signed halfwords from byte 8: 0x0100 is 256, 0xFFFE is
    // -2 and 0x0005 is 5. The attenuation terms sit in bytes 3, 7 and 14.
    stageLight(rdram, 0x210000, {1, 2, 3, 9, 1, 2, 3, 7, 0x01, 0x00, 0xFF, 0xFE, 0x00, 0x05, 6, 0});
    stageLight(rdram, 0x210010, {1, 2, 3, 0, 1, 2, 3, 0, 5, 0, 0, 0, 0, 0, 0, 0});
    rsp.setLight(0, 0x210000);
    rsp.setLight(1, 0x210010);
    rsp.setLightCount(1);
    rsp.setGeometryMode(kGeometryLighting | kGeometryPointLighting);
    rsp.appendLightingRecords();
    const auto& lights = drawData().rspLights;
    ASSERT_EQ(lights.size(), 2u);
    EXPECT_EQ(lights[0].posDir, (float3{256, -2, 5}));
    EXPECT_EQ(lights[0].kc, 9u);
    EXPECT_EQ(lights[0].kl, 7u);
    EXPECT_EQ(lights[0].kq, 6u);
    // With a zero constant term the same bytes are read as a signed byte direction, so byte 8
    // alone gives x = 5.
    EXPECT_EQ(lights[1].posDir, (float3{5, 0, 0}));  // kc 0: directional
    EXPECT_EQ(lights[1].kc, 0u);
}

TEST_F(RSP, LightColourWordAndLookAtAndFog) {
    // The colour is written to both copies in the light, bytes 0 to 2 and 4 to 6. Bytes 3 and 7
    // hold attenuation terms when the light is a point light.
    rsp.setLightColor(0, 0x80808000);
    EXPECT_EQ(rsp.lights[0].bytes[0], 128);
    EXPECT_EQ(rsp.lights[0].bytes[6], 128);
    EXPECT_EQ(rsp.lights[0].bytes[3], 0);
    EXPECT_EQ(rsp.lights[0].bytes[7], 0);
    stageLight(rdram, 0x210000, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    stageLight(rdram, 0x210010, {0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 4, 0, 0, 0, 0, 0});
    list().moveMem(kMoveMemLookAtX, 0x210000).moveMem(kMoveMemLookAtY, 0x210010).moveWord(kMoveWordFog, 0, 0x01000080).end();
    run(kList);
    // A zero vector stays zero instead of being divided by its length of 0. (0, 3, 4) has length 5
    // and becomes (0, 0.6, 0.8).
    EXPECT_EQ(rsp.lookAtX, (float3{0, 0, 0}));
    EXPECT_EQ(rsp.lookAtY, (float3{0, 0.6f, 0.8f}));
    // The fog word holds two halfwords, 0x0100 = 256 for the factor and 0x0080 = 128 for the
    // offset.
    EXPECT_EQ(rsp.fogMul, 256.0f);
    EXPECT_EQ(rsp.fogOffset, 128.0f);

    rsp.setGeometryMode(kGeometryTextureGen);
    rsp.appendLightingRecords();
    EXPECT_EQ(rsp.vertexLookAtIndex, 0);  // texture generation needs lighting
    EXPECT_EQ(rsp.vertexFogIndex, 0);
    rsp.setGeometryMode(kGeometryLighting | kGeometryTextureGenLinear | kGeometryFog);
    rsp.appendLightingRecords();
    EXPECT_EQ(rsp.vertexFogIndex, 1);
    // The two low bits are flags, 1 for generation and 2 for its linear form, so 3 still refers to
    // the first look-at record. Zero means none.
    EXPECT_EQ(rsp.vertexLookAtIndex, 1 | 2);
    ASSERT_EQ(drawData().rspLookAts.size(), 1u);
    EXPECT_EQ(drawData().rspLookAts[0].y, (float3{0, 0.6f, 0.8f}));
}

TEST_F(RSP, ClipRatiosAndSegmentsFromMoveWords) {
    // Ratio i sits at offset 4 + 8 * i, and the value is a signed halfword, so 0xFFFE is -2. The
    // viewport counts as changed because the ratios are recorded along with it.
    list().moveWord(kMoveWordClipRatio, 4 + 8 * 3, 0xFFFE).segment(15, 0x123458).end();
    run(kList);
    EXPECT_EQ(rsp.clipRatios[3], -2);
    EXPECT_TRUE(rsp.viewportChanged);
    EXPECT_EQ(rsp.segments[15], 0x123458u);
}

TEST_F(RSP, ModeState) {
    const std::uint32_t before = rsp.otherMode().high;
    // A width of 2 at shift 20 gives the mask 0x00300000; bits outside it must survive.
    rsp.setOtherModeH(2, 20, 0x00100000);
    EXPECT_EQ(rsp.otherMode().high, (before & ~0x00300000u) | 0x00100000u);
    EXPECT_EQ(state.rdp.otherMode.high, rsp.otherMode().high);
    // A width of 32 replaces the whole word. It is an edge case, since shifting a 32-bit one by 32
    // to build the mask is undefined in C++.
    rsp.setOtherModeL(32, 0, 0x12345678);
    EXPECT_EQ(rsp.otherMode().low, 0x12345678u);

    state.changes = 0;
    rsp.modifyGeometryMode(0xFFFFFFFF, 0);
    EXPECT_TRUE(bitIsSet(state.changes, DrawCallChange::GeometryMode));
    rsp.pushGeometryMode();
    rsp.setGeometryMode(kGeometryLighting);
    rsp.popGeometryMode();
    EXPECT_EQ(rsp.geometryMode() & kGeometryLighting, 0u);

    rsp.pushOtherMode();
    rsp.setOtherMode(0xAA, 0xBB);
    // The pop has to refresh the RDP's copy too, or the RDP would go on using 0xAA and 0xBB.
    rsp.popOtherMode();
    EXPECT_EQ(state.rdp.otherMode.high, rsp.otherMode().high);
    EXPECT_EQ(state.rdp.otherMode.low, 0x12345678u);

    list().texture(3, 0, 1, 0x8000, 0x4000).end();
    run(kList);
    EXPECT_EQ(rsp.textureLevels, 1);
    EXPECT_EQ(rsp.textureTile, 3);
    EXPECT_EQ(rsp.textureScaleS, 0x8000);

    const auto submits = state.drawCallSubmissions;
    // Setting the value it already has must not end the pending draw call. A new value submits it
    // first, so triangles gathered so far keep the old setting.
    rsp.setNoN(rsp.noN);
    EXPECT_EQ(state.drawCallSubmissions, submits);
    rsp.setNoN(1);
    EXPECT_EQ(state.drawCallSubmissions, submits + 1);
}

TEST_F(RSP, SegmentedImagesResolveBeforeTheRDPTakesThem) {
    // Segment 1 turns 0x01000040 into 0x300000 + 0x40. The segment command must come first,
    // because the address is resolved when the image command runs.
    list().segment(1, 0x300000).setColorImage(0, 2, 320, 0x01000040).end();
    run(kList);
    EXPECT_EQ(state.rdp.colorImage, (ColorImage{0x300040, 0, 2, 320}));
    EXPECT_TRUE(state.rdp.colorImageChanged);
}

}  // namespace
}  // namespace test
