/*
 * Checks how a game frame is matched with the one before it and how the matches become in-between
 * transforms, tiles and look-at vectors. The fixture fills the draw data of ring slots,
 * GameFrame::build indexes a slot, and matchWithPrevious stores the pairings in workloadMatches.
 * The interpolation functions then read those records with the pacing weights and write their
 * result lists back into the slot's draw data, from where the uploader passes them to a sink. A
 * frame must be built before it is matched, and matched before anything is interpolated between it
 * and its predecessor.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "opal/frame_pacing.hpp"
#include "opal/game_frame_matching.hpp"
#include "opal/transform_interpolation.hpp"

namespace Opal {
namespace {

// The offset ends up in the last row of the matrix, which is why the tests read element [3][0] for
// x and [3][1] for y.
float4x4 translation(float x, float y = 0, float z = 0) { return translationMatrix({x, y, z, 1}); }

// Keeps a copy of each submitted list instead of uploading it. An empty list still adds an entry,
// so a test can tell an empty submission from none at all.
class RecordingSink final : public BufferUploadSink {
public:
    void submit(const std::vector<BufferUpload>& uploads) override { submissions.push_back(uploads); }
    std::vector<std::vector<BufferUpload>> submissions;
};

// Four workload slots with helpers to fill the draw data the matching reads.
class MatchingTest : public ::testing::Test {
protected:
    // The storage owns the workloads and the ring only points at them. The helpers and
    // GameFrame::build therefore see the same objects, addressed by slot number.
    MatchingTest() {
        for (auto& w : storage) w = std::make_unique<Workload>();
        for (int i = 0; i < 4; ++i) ring[i] = storage[i].get();
    }

    WorkloadDrawData& data(std::uint32_t w) { return ring[w]->drawData; }

    // Fresh draw data already holds a default group at index 0, so groups added here start at 1,
    // and a transform that names no group falls back to the default.
    std::uint32_t addGroup(std::uint32_t w, MatrixGroup g) {
        data(w).matrixGroups.push_back(g);
        return std::uint32_t(data(w).matrixGroups.size() - 1);
    }
    // A view-projection transform; returns its index.
    std::uint32_t addViewProj(std::uint32_t w, const float4x4& view, const float4x4& proj, std::uint32_t group = 0) {
        // These arrays run in parallel, one entry per transform, except for the clip ratios, which
        // take four. All of them must grow together or later indices would point at another
        // transform's data. Index 0 is seeded, so the first transform added to fresh data gets
        // index 1.
        WorkloadDrawData& d = data(w);
        d.viewTransforms.push_back(view);
        d.projTransforms.push_back(proj);
        d.viewProjTransforms.push_back(multiplyMatrix(view, proj));
        d.viewProjGroupIndices.push_back(group);
        d.rspViewports.push_back({});
        d.viewportOrigins.push_back(0);
        d.viewportClipRatios.insert(d.viewportClipRatios.end(), {1, 1, -1, -1});
        return std::uint32_t(d.viewTransforms.size() - 1);
    }
    std::uint32_t addWorld(std::uint32_t w, const float4x4& m, std::uint32_t group = 0) {
        WorkloadDrawData& d = data(w);
        d.worldTransforms.push_back(m);
        d.worldGroupIndices.push_back(group);
        // The transform's vertices begin at the current end of the vertex list. Call addWorld
        // before adding the vertices that belong to it.
        d.worldVertexStarts.push_back(d.vertexCount());
        return std::uint32_t(d.worldTransforms.size() - 1);
    }
    // Positions take three floats per vertex and texture coordinates two, so the two lists must
    // describe the same number of vertices. The velocity arrays are resized along with them,
    // leaving one slot for each component.
    void addVertices(std::uint32_t w, std::initializer_list<float> positions, std::initializer_list<float> texcoords) {
        WorkloadDrawData& d = data(w);
        d.positions.insert(d.positions.end(), positions);
        d.texcoords.insert(d.texcoords.end(), texcoords);
        for (std::size_t i = 0; i < positions.size() / 3; ++i) d.worldIndices.push_back(0);
        d.velocities.resize(d.positions.size());
        d.texcoordVelocities.resize(d.texcoords.size());
    }
    // A projection in a new or the last pair; returns (pair, projection).
    Projection& addProjection(std::uint32_t w, std::uint32_t transform, std::uint32_t type = kProjectionPerspective,
                              bool newPair = false, std::uint32_t colorAddress = 0x100000) {
        // A pair is opened when none is in use yet or when the caller asks for one; otherwise the
        // projection joins the last pair and colorAddress is ignored.
        Workload& wl = *ring[w];
        if (wl.framebufferPairCount == 0 || newPair) {
            wl.framebufferPairs.emplace_back();
            wl.framebufferPairs.back().colorAddress = colorAddress;
            wl.framebufferPairCount = std::uint32_t(wl.framebufferPairs.size());
        }
        FramebufferPair& pair = wl.framebufferPairs.back();
        pair.addProjection(transform, type);
        // In quarter pixels this is 320 x 240 pixels. A test that needs an empty rectangle
        // overwrites it through the returned reference.
        pair.projections[pair.projectionCount - 1].drawRect = QuarterPixelRect(0, 0, 1280, 960);
        return pair.projections[pair.projectionCount - 1];
    }
    // The call covers the world transforms from minWorld to maxWorld inclusive; equal values mean
    // a single transform. The returned reference points into the projection's list, so use it
    // before adding the next call.
    DrawCall& addDrawCall(Projection& p, std::uint16_t minWorld, std::uint16_t maxWorld) {
        DrawCall call;
        call.minWorldMatrix = minWorld;
        call.maxWorldMatrix = maxWorld;
        call.triangleCount = 2;
        p.addDrawCall(call);
        return p.drawCalls[p.drawCallCount - 1];
    }

    // Matches slot 1 against the empty slot 3 (so that slot 1 is indexed and its records are
    // valid), then slot 0 against slot 1.
    MatchResult match() {
        const std::uint32_t before = 3, prevSlot = 1, curSlot = 0;
        // The same GameFrame serves first as the empty predecessor of slot 1 and then as the
        // current frame, so it is reset here. This also lets a test call match() repeatedly after
        // changing the data.
        frames[0] = GameFrame{};
        frames[0].build(ring, &before, 1);
        frames[1].build(ring, &prevSlot, 1);
        frames[1].matchWithPrevious(ring, frames[0], sink);
        // Drops whatever matching slot 1 submitted, so the sink afterwards holds only the uploads
        // of the slot 0 match.
        sink.submissions.clear();
        frames[0].build(ring, &curSlot, 1);
        frames[0].texcoordWrap = texcoordWrap;
        return frames[0].matchWithPrevious(ring, frames[1], sink);
    }
    // Match records are indexed by ring slot, and match() builds the current frame from slot 0.
    // The reference shows new results after another match().
    const WorkloadMatch& m() const { return frames[0].workloadMatches[0]; }

    std::array<std::unique_ptr<Workload>, 4> storage;
    WorkloadRing ring{};
    // After match(), element 0 is the current frame and element 1 the previous one. A test that
    // continues to a third frame rebuilds element 1 and swaps the roles.
    GameFrame frames[2];
    RecordingSink sink;
    std::array<float, 2> texcoordWrap{};
};

TEST_F(MatchingTest, ProjectionsGroupWithinTheToleranceAndByTheirImages) {
    // nearView is 0.000001 away from the identity and still joins its group, while farView at
    // 0.0000011 does not. farView is only 0.0000001 from nearView, so closeness to a later member
    // of a group does not count.
    float4x4 nearView = identityMatrix(), farView = identityMatrix();
    nearView[3][0] = 0.000001f;
    farView[3][0] = 0.0000011f;
    const auto a = addViewProj(0, identityMatrix(), identityMatrix());
    const auto b = addViewProj(0, nearView, identityMatrix());
    const auto c = addViewProj(0, farView, identityMatrix());
    addProjection(0, a);
    addProjection(0, b);
    addProjection(0, c);
    addProjection(0, a, kProjectionOrthographic);
    // The rectangle projection appears in neither the perspective nor the orthographic groups.
    addProjection(0, a, kProjectionRectangle);
    const std::uint32_t slot = 0;
    frames[0].build(ring, &slot, 1);
    ASSERT_EQ(frames[0].perspectiveGroups.size(), 2u);
    EXPECT_EQ(frames[0].perspectiveGroups[0].size(), 2u);
    EXPECT_EQ(frames[0].orthographicGroups.size(), 1u);

    // Another pair with the same colour image but another depth image: one group only when a
    // side uses no depth.
    struct Case {
        bool firstUsesDepth, secondUsesDepth;
        std::size_t groups;
    };
    // The first pair uses depth through depthWrite and the second through depthRead, so either
    // flag counts as use. Different depth images split the group only when both pairs use theirs.
    for (const Case& k : {Case{true, true, 2}, Case{true, false, 1}, Case{false, false, 1}}) {
        ring[2]->framebufferPairs.clear();
        ring[2]->framebufferPairCount = 0;
        addProjection(2, a, kProjectionPerspective, true);
        addProjection(2, a, kProjectionPerspective, true);
        ring[2]->framebufferPairs[0].depthAddress = 0x200000;
        ring[2]->framebufferPairs[0].depthWrite = k.firstUsesDepth;
        ring[2]->framebufferPairs[1].depthAddress = 0x300000;
        ring[2]->framebufferPairs[1].depthRead = k.secondUsesDepth;
        const std::uint32_t s2 = 2;
        // Starting from fresh draw data gives the transform added next the index 1 again, the
        // index both projections refer to. Otherwise transforms would pile up from case to case.
        data(2) = WorkloadDrawData();
        addViewProj(2, identityMatrix(), identityMatrix());
        frames[0].build(ring, &s2, 1);
        EXPECT_EQ(frames[0].perspectiveGroups.size(), k.groups) << k.firstUsesDepth << k.secondUsesDepth;
    }
}

TEST_F(MatchingTest, FrameMapPairsNearestGroupsAndLeavesTheSurplusUnmatched) {
    // Current groups at x = 0, 10, 100; previous at 101, 1: 100 pairs with 101, 0 with 1, 10 stays.
    for (float x : {0.0f, 10.0f, 100.0f}) addProjection(0, addViewProj(0, translation(x), identityMatrix()));
    // The pairs 100 with 101 and 0 with 1 each have a distance of 1. The group at 10 is 9 away
    // from the previous 1, which is already taken. With index 0 seeded, the current groups are
    // transforms 1 to 3 and the previous ones 1 and 2.
    for (float x : {101.0f, 1.0f}) addProjection(1, addViewProj(1, translation(x), identityMatrix()));
    match();
    ASSERT_EQ(frames[0].perspectiveGroups.size(), 3u);
    ASSERT_TRUE(m().valid);
    EXPECT_TRUE(m().viewProjTransforms[1].matched);
    EXPECT_EQ(m().viewProjTransforms[1].matchIndex, 2u);
    EXPECT_FALSE(m().viewProjTransforms[2].matched);
    EXPECT_TRUE(m().viewProjTransforms[3].matched);
    EXPECT_EQ(m().viewProjTransforms[3].matchIndex, 1u);
}

TEST_F(MatchingTest, GroupAnchorsOnItsFirstMatchingProjection) {
    // Id 0 keeps a transform from being matched in its own right. All three projections have
    // identical matrices and form one group, so the first is passed over, the second becomes the
    // anchor and the third takes over the anchor's match.
    MatrixGroup never;
    never.id = 0;
    const auto g0 = addGroup(0, never);
    const auto first = addViewProj(0, identityMatrix(), identityMatrix(), g0);
    const auto second = addViewProj(0, identityMatrix(), identityMatrix());
    const auto third = addViewProj(0, identityMatrix(), identityMatrix(), g0);
    for (auto t : {first, second, third}) addProjection(0, t);
    for (int i = 0; i < 3; ++i) addProjection(1, addViewProj(1, identityMatrix(), identityMatrix()));
    match();
    EXPECT_FALSE(m().viewProjTransforms[first].matched);
    const TransformMatch& anchor = m().viewProjTransforms[second];
    ASSERT_TRUE(anchor.matched);
    EXPECT_TRUE(anchor.interpolatePosition && anchor.interpolateRotation && anchor.interpolateScale &&
                anchor.interpolateSkew);
    EXPECT_FALSE(anchor.decompose);
    EXPECT_TRUE(m().viewProjTransforms[third].matched);  // copies the anchor despite group id 0
    EXPECT_EQ(m().viewProjTransforms[third].matchIndex, anchor.matchIndex);
}

TEST_F(MatchingTest, WorldTransformsPairByIdInOrder) {
    // Three current transforms share id 7 with two previous ones. They pair in list order, first
    // with first and second with second, and the third finds no partner left.
    MatrixGroup byId;
    byId.id = 7;
    byId.order = 0;
    byId.pos = 1;
    for (std::uint32_t w : {0u, 1u}) {
        const auto g = addGroup(w, byId);
        for (int i = 0; i < (w == 0 ? 3 : 2); ++i) addWorld(w, translation(float(i)), g);
    }
    const MatchResult r = match();
    ASSERT_EQ(m().worldTransforms.size(), 4u);  // the seed, then the three of id 7
    EXPECT_EQ(m().worldTransforms[1].matchIndex, 1u);
    EXPECT_EQ(m().worldTransforms[2].matchIndex, 2u);
    EXPECT_TRUE(m().worldTransforms[1].matched && m().worldTransforms[2].matched);
    EXPECT_FALSE(m().worldTransforms[3].matched);
    EXPECT_FALSE(r.velocityUploadsSubmitted);  // vertex mode 0: no velocities
}

TEST(TransformMatchTest, PositionModeTwoFollowsThePreviousStep) {
    struct Case {
        float previousStep, move;
        bool interpolates;
    };
    // After no previous step, a tiny move of 0.000004 is still blended but 0.001 counts as a jump.
    // After a step of 2, a move of 19 passes and 21 does not, so the limit grows with the previous
    // motion.
    for (const Case& c : {Case{0, 0.000004f, true}, Case{0, 0.001f, false}, Case{2, 19, true}, Case{2, 21, false}}) {
        TransformMatch tm;
        tm.translationDelta = {c.previousStep, 0, 0, 0};
        tm.checkPosition(translation(0), translation(c.move), 2);
        EXPECT_EQ(tm.interpolatePosition, c.interpolates) << c.previousStep << " " << c.move;
        // The new step is recorded even when the move is refused, so it is there as the previous
        // step for the next check.
        EXPECT_FLOAT_EQ(tm.translationDelta[0], c.move);
    }
    TransformMatch tm;
    tm.checkRotation(2, 2, 0);
    EXPECT_TRUE(tm.interpolateRotation && tm.interpolateScale);
    EXPECT_FALSE(tm.interpolateSkew);
}

// Velocity is the current value minus the previous one. The first vertex moves from x 0 to 0.5;
// the second stays at 1, so its velocity is 0. The last texture coordinate goes from 5 to 6 and
// gives 1, whereas 31 is shortened by the wrap: 31 - 32 = -1.
TEST_F(MatchingTest, VelocitiesOfChangedVerticesAreComputedWrappedAndUploaded) {
    MatrixGroup moving;
    moving.id = 9;
    moving.order = 0;
    moving.vert = 1;
    moving.tc = 1;
    // match() copies this into the current frame between building and matching, so it has to be
    // set before match() is called.
    texcoordWrap = {32, 32};
    for (std::uint32_t w : {0u, 1u}) addWorld(w, identityMatrix(), addGroup(w, moving));
    addVertices(1, {0, 0, 0, 1, 1, 1}, {0, 0, 5, 5});
    addVertices(0, {0.5f, 0, 0, 1, 1, 1}, {31, 0, 5, 6});
    const MatchResult r = match();
    const WorkloadDrawData& d = data(0);
    EXPECT_FLOAT_EQ(d.velocities[0], 0.5f);
    EXPECT_FLOAT_EQ(d.velocities[3], 0.0f);
    EXPECT_FLOAT_EQ(d.texcoordVelocities[0], -1.0f);  // 31 across a wrap of 32
    EXPECT_FLOAT_EQ(d.texcoordVelocities[3], 1.0f);
    ASSERT_TRUE(r.velocityUploadsSubmitted);
    ASSERT_EQ(sink.submissions.size(), 1u);
    ASSERT_EQ(sink.submissions[0].size(), 2u);
    EXPECT_EQ(sink.submissions[0][0].target, &data(0).buffers[1]);
    EXPECT_EQ(sink.submissions[0][1].target, &data(0).buffers[3]);

    // A different vertex count skips the transform: nothing changes, nothing is uploaded.
    addVertices(0, {2, 2, 2}, {0, 0});
    // Slot 0 now has three vertices for the transform and slot 1 still two, so no vertex-by-vertex
    // difference exists. match() empties the sink before the current frame is matched, so the
    // check below cannot see the earlier upload.
    EXPECT_FALSE(match().velocityUploadsSubmitted);
    EXPECT_TRUE(sink.submissions.empty());
}

// Both frames draw through draw calls of equal keys over default-group world transforms.
class DrawCallMatchingTest : public MatchingTest {
protected:
    // Gives slots 0 and 1 an identity view-projection at index 1, the transform the tests pass to
    // addProjection. Slot 2 gets none, so a test that uses it must add its own.
    void SetUp() override {
        for (std::uint32_t w : {0u, 1u}) addViewProj(w, identityMatrix(), identityMatrix());
    }
};

TEST_F(DrawCallMatchingTest, EachWorldTransformTakesItsBestScoringCandidate) {
    // Three current and two previous draw calls of one key: the nearest previous transform wins.
    Projection& cur = addProjection(0, 1);
    // The current transforms 1, 2 and 3 lie at x 0, 10 and 20. In the previous frame, transform 1
    // lies at 19 and transform 2 at 1. The outer two each have a partner at distance 1, while 10
    // is 9 away from both and is left over.
    for (float x : {0.0f, 10.0f, 20.0f}) {
        const auto t = addWorld(0, translation(x));
        addDrawCall(cur, std::uint16_t(t), std::uint16_t(t));
    }
    Projection& prev = addProjection(1, 1);
    for (float x : {19.0f, 1.0f}) {
        const auto t = addWorld(1, translation(x));
        addDrawCall(prev, std::uint16_t(t), std::uint16_t(t));
    }
    match();
    EXPECT_EQ(m().worldTransforms[1].matchIndex, 2u);  // x 0 <- x 1
    EXPECT_TRUE(m().worldTransforms[1].matched);
    EXPECT_FALSE(m().worldTransforms[2].matched);
    EXPECT_EQ(m().worldTransforms[3].matchIndex, 1u);  // x 20 <- x 19
}

// A negative x axis flips the handedness, and no blend of rotations can lead from one handedness
// to the other. Although the two draw calls are otherwise alike, the distance result is marked
// invalid and the transform stays unmatched.
TEST_F(DrawCallMatchingTest, MirroredTransformsAreNoCandidates) {
    float4x4 mirrored = identityMatrix();
    mirrored[0][0] = -1;
    addDrawCall(addProjection(0, 1), std::uint16_t(addWorld(0, mirrored)), 1);
    addDrawCall(addProjection(1, 1), std::uint16_t(addWorld(1, identityMatrix())), 1);
    match();
    EXPECT_FALSE(m().worldTransforms[1].matched);
    EXPECT_FALSE(transformDistances(mirrored, identityMatrix(), identityMatrix(), identityMatrix(), nullptr).valid);
    const DrawCall empty;  // min above max: hash 0, no world flag
    // With an empty world range only the last two arguments contribute to the key: 3 * 1024 + 2 =
    // 3074.
    const DrawCallMatchKey k = drawCallKey(data(0), empty, 3, 2);
    EXPECT_EQ(k.value, (3u << 10) | 2u);
}

TEST_F(DrawCallMatchingTest, TilesPairWithEqualLayoutsAndKeepAWrappingStep) {
    MatrixGroup tiled;  // the default group with tile mode 1
    tiled.tile = 1;
    RDPTile tile;
    tile.masks = 32;  // a 32-texel wrap: 128 quarter texels
    tile.lrs = 64;
    // The lambda captures the tile by reference, so each call changes only uls and cms and keeps
    // the masks and lrs set above. It replaces the slot's tile list with this one tile, which is
    // why the draw call's tile index is 0.
    auto setup = [&](std::uint32_t w, float uls, std::int32_t cms) {
        const auto t = addWorld(w, identityMatrix(), addGroup(w, tiled));
        DrawCall& call = addDrawCall(addProjection(w, 1), std::uint16_t(t), std::uint16_t(t));
        call.tileIndex = 0;
        call.tileCount = 1;
        tile.uls = uls;
        tile.cms = cms;
        data(w).rdpTiles = {tile};
    };
    setup(1, 112, 0);
    setup(0, 120, 0);
    const MatchResult moved = match();
    ASSERT_TRUE(m().tiles[0].matched);
    EXPECT_TRUE(moved.tilesChanged);
    // The tile moved from 112 to 120 quarter texels, a step of 8.
    EXPECT_FLOAT_EQ(m().tiles[0].delta[0], 8);

    // The next game frame (slot 2) wraps to 0: the raw -120 is ignored and the step of 8 stays.
    addViewProj(2, identityMatrix(), identityMatrix());
    // From 120 to 0 the raw difference is -120, but across a wrap of 128 it is 128 - 120 = 8, the
    // same step as before. The base becomes 0 - 8 = -8, which is 120 seen one wrap earlier, so
    // blending continues forwards instead of running back across the texture.
    setup(2, 0, 0);
    const std::uint32_t next = 2;
    frames[1].build(ring, &next, 1);
    frames[1].matchWithPrevious(ring, frames[0], sink);
    const TileMatch& wrapped = frames[1].workloadMatches[2].tiles[0];
    ASSERT_TRUE(wrapped.matched);
    EXPECT_FLOAT_EQ(wrapped.delta[0], 8);
    EXPECT_FLOAT_EQ(wrapped.base[0], -8);

    data(0).rdpTiles[0].cms = 1;  // another clamp-mirror word: no pair
    // The comma operator runs match() first and only then reads the tile record, so the check sees
    // the result for the changed tile.
    EXPECT_FALSE((match(), m().tiles[0].matched));
}

TEST_F(DrawCallMatchingTest, LookAtsPairOnlyWithLightingAndTextureGeneration) {
    // With 0x20000 alone the look-at must stay unpaired; with 0x40000 set as well it is paired.
    // Clearing the pairs in each round keeps the draw calls of the first round out of the second.
    for (std::uint32_t geometry : {0x20000u, 0x60000u}) {
        for (std::uint32_t w : {0u, 1u}) {
            data(w).rspLookAts.assign(1, RSPLookAt{{w == 0 ? 1.0f : 0.0f, 0, 0}, 0, {0, 1, 0}, 0});
            data(w).lookAtIndices = {0};
            data(w).faceIndices = {0};
            ring[w]->framebufferPairs.clear();
            ring[w]->framebufferPairCount = 0;
            addDrawCall(addProjection(w, 1), 0, 0).geometryMode = geometry;
        }
        const MatchResult r = match();
        EXPECT_EQ(r.lookAtsChanged, geometry == 0x60000u);
        EXPECT_EQ(m().lookAts[0].matched, geometry == 0x60000u);
    }
    // This reads the result of the last round, the matched one: the x vector goes from 0 to 1, so
    // its delta is 1.
    EXPECT_FLOAT_EQ(m().lookAts[0].deltaX[0], 1.0f);
}

// --- interpolation

TEST_F(MatchingTest, WorldTransformsFollowThePacingWeights) {
    MatrixGroup byId;
    byId.id = 3;
    byId.order = 0;
    byId.pos = 1;
    byId.mode = 0;
    addWorld(1, translation(0), addGroup(1, byId));
    addWorld(0, translation(12), addGroup(0, byId));
    match();
    RecordingSink uploads;
    InterpolationUploader uploader(&uploads);
    struct Rate {
        std::uint32_t game, target;
        std::vector<float> translations;
    };
    // The transform moves from 0 to 12 between game frames. At 30 to 60 it is drawn halfway and
    // then at the end: 6, 12. At 20 to 60 it advances by thirds: 4, 8, 12. At equal rates there is
    // one frame, drawn at the current position.
    for (const Rate& rate : {Rate{30, 60, {6, 12}}, Rate{20, 60, {4, 8, 12}}, Rate{60, 60, {12}}}) {
        FramePacing pacing;
        const FramePlan plan = planFrames(pacing, rate.game, rate.target, rate.game < rate.target);
        ASSERT_EQ(plan.frameCount, rate.translations.size());
        float previousX = 0;
        for (float expected : rate.translations) {
            const FrameWeights weights = plan.frameCount > 1 ? nextGeneratedFrame(pacing, rate.game, rate.target)
                                                             : FrameWeights{};
            const InterpolationContext context{ring, frames[0], frames[1], weights.cur, weights.prev};
            interpolateWorldTransforms(context);
            const auto& lists = data(0).worldInterpolation;
            EXPECT_NEAR(lists[kInterpolatedWorld][1][3][0], expected, 1e-4) << rate.game;
            // The previous matrix of a generated frame is where the preceding generated frame drew
            // the object, not the previous game frame. A single frame has no such predecessor and
            // starts from 0.
            EXPECT_NEAR(lists[kPrevWorld][1][3][0], plan.frameCount > 1 ? previousX : 0.0f, 1e-4) << rate.game;
            // The inverse transpose: the translation's inverse in the last column.
            EXPECT_NEAR(lists[kInverseWorld][1][0][3], -expected, 1e-4);
            previousX = expected;
        }
    }
    // No weights are passed because the uploader sends the lists the last interpolation left in
    // the draw data. The end of 2 covers the seeded transform and the one added here.
    uploader.uploadWorldTransforms({ring, frames[0], frames[1]});
    ASSERT_EQ(uploads.submissions.size(), 1u);
    ASSERT_EQ(uploads.submissions[0].size(), 3u);
    EXPECT_EQ(uploads.submissions[0][2].target, &data(0).buffers[26]);
    EXPECT_EQ(uploads.submissions[0][2].end, 2u);
}

TEST_F(MatchingTest, ProjectionsAreCorrectedForTheAspectAndInterpolated) {
    MatrixGroup wide;
    wide.aspect = 2;
    for (std::uint32_t w : {0u, 1u}) {
        addProjection(w, addViewProj(w, translation(w == 0 ? 4.0f : 0.0f), identityMatrix(), addGroup(w, wide)));
    }
    match();
    // A weight of 0.5 puts the view at x 2, halfway between 0 and 4, and a previous weight of 0
    // leaves the previous view at 0. The aspect factor 4/3 scales projection x by 1 / (4/3) =
    // 0.75, so the combined matrix has 2 * 0.75 = 1.5.
    const InterpolationContext context{ring, frames[0], frames[1], 0.5f, 0.0f, 4.0f / 3.0f};
    interpolateViewProjTransforms(context);
    const auto& lists = data(0).projectionInterpolation;
    EXPECT_FLOAT_EQ(lists[kInterpolatedProj][1][0][0], 0.75f);
    EXPECT_FLOAT_EQ(lists[kPrevProj][1][0][0], 0.75f);
    EXPECT_NEAR(lists[kInterpolatedView][1][3][0], 2.0f, 1e-5);
    EXPECT_NEAR(lists[kPrevView][1][3][0], 0.0f, 1e-5);
    EXPECT_NEAR(lists[kInterpolatedViewProj][1][3][0], 1.5f, 1e-5);

    // With the workload's free camera nothing moves and the camera's view (not its inverse)
    // shows in the perspective group its camera word names, and only there.
    DebuggerCamera free;
    free.freeCameraEnabled = true;
    free.cameraWord = 1;
    free.viewMatrix = translation(0, 9);
    free.inverseViewMatrix = translation(0, -9);
    DebugCamera camera = debugCameraOf(free);
    // The scene has a single perspective group, number 0. A camera word of 1 names no group here,
    // so the view keeps its y of 0; a word of 0 replaces it with the camera's y of 9.
    interpolateViewProjTransforms({ring, frames[0], frames[1], 0.5f, 0.0f, 1.0f, &camera});
    EXPECT_FLOAT_EQ(lists[kInterpolatedView][1][3][1], 0.0f);
    free.cameraWord = 0;
    camera = debugCameraOf(free);
    interpolateViewProjTransforms({ring, frames[0], frames[1], 0.5f, 0.0f, 1.0f, &camera});
    EXPECT_FLOAT_EQ(lists[kInterpolatedView][1][3][1], 9.0f);
    // Equal previous and current views mean the free camera adds no apparent motion.
    EXPECT_EQ(lists[kPrevView][1], lists[kInterpolatedView][1]);

    RecordingSink uploads;
    InterpolationUploader uploader(&uploads);
    uploader.uploadViewProjTransforms({ring, frames[0], frames[1]});
    EXPECT_EQ(uploads.submissions.at(0).at(0).target, &data(0).buffers[24]);
    const GameFrame empty;
    uploader.uploadViewProjTransforms({ring, empty, frames[1]});  // an empty list is submitted too
    uploader.uploadTiles({ring, empty, frames[1]});               // an empty tile list is not
    uploader.uploadLookAts({ring, empty, frames[1]});
    ASSERT_EQ(uploads.submissions.size(), 2u);
    EXPECT_TRUE(uploads.submissions[1].empty());
}

// The transforms match through id 5, yet with position and rotation both off the projection is not
// blended. Halfway between 4 and 2 would be 3; both lists must hold the current 2 instead.
TEST_F(MatchingTest, AViewMatchWithoutPositionOrRotationKeepsTheCurrentProjection) {
    MatrixGroup still;
    still.id = 5;
    still.pos = 0;
    still.rot = 0;
    for (std::uint32_t w : {0u, 1u}) {
        float4x4 proj = identityMatrix();
        proj[0][0] = w == 0 ? 2.0f : 4.0f;
        addProjection(w, addViewProj(w, identityMatrix(), proj, addGroup(w, still)));
    }
    match();
    ASSERT_TRUE(m().viewProjTransforms[1].matched);
    interpolateViewProjTransforms({ring, frames[0], frames[1], 0.5f, 0.0f});
    EXPECT_FLOAT_EQ(data(0).projectionInterpolation[kInterpolatedProj][1][0][0], 2.0f);
    EXPECT_FLOAT_EQ(data(0).projectionInterpolation[kPrevProj][1][0][0], 2.0f);
}

TEST_F(MatchingTest, AutomaticAspectCorrectsOnlyWideViewportsSpanningTheirPair) {
    struct Case {
        float halfWidth;
        std::uint16_t origin;
        bool nullScissor;
        float expected;
    };
    // The first case has a viewport of 2 * 160 = 320 pixels, as wide as the pair's 1280 quarter
    // pixels, and is corrected to 0.75. Each other case changes one condition, the origin, the
    // width or the rectangle, and any one of them turns the correction off.
    for (const Case& c : {Case{160, 2048, false, 0.75f}, Case{160, 0, false, 1.0f}, Case{80, 2048, false, 1.0f},
                          Case{160, 2048, true, 1.0f}}) {
        *ring[0] = Workload();
        const auto t = addViewProj(0, identityMatrix(), identityMatrix());
        data(0).rspViewports[t].scale = {c.halfWidth, 120, 1};
        data(0).rspViewports[t].translate = {c.halfWidth, 120, 0};
        data(0).viewportOrigins[t] = c.origin;
        Projection& projection = addProjection(0, t);
        if (c.nullScissor) projection.drawRect = QuarterPixelRect();
        ring[0]->framebufferPairs[0].drawColorRect = QuarterPixelRect(0, 0, 1280, 960);
        const std::uint32_t slot = 0;
        frames[0].build(ring, &slot, 1);
        // No match has been made for this frame. A current weight of 1 draws the transform as it
        // stands, so only the aspect correction can change the projection.
        interpolateViewProjTransforms({ring, frames[0], frames[1], 1.0f, 0.0f, 4.0f / 3.0f});
        EXPECT_FLOAT_EQ(data(0).projectionInterpolation[kInterpolatedProj][t][0][0], c.expected)
            << c.halfWidth << " " << c.origin << " " << c.nullScissor;
    }
}

TEST_F(MatchingTest, MovingTilesAndLookAtsAreDrawnBehindTheirCurrentValues) {
    addProjection(0, 0);
    addProjection(1, 0);
    match();
    RDPTile tile;
    tile.uls = 100;
    tile.lrs = 200;
    data(0).rdpTiles = {tile};
    data(0).rspLookAts = {RSPLookAt{{1, 0, 0}, 7, {0, 1, 0}, 0}};
    WorkloadMatch& record = frames[0].workloadMatches[0];
    // The records are written by hand after match(), which would otherwise replace them. The first
    // four numbers are the step since the previous frame and the next four the position that step
    // started from.
    record.tiles = {TileMatch{{8, 0, 8, 0}, {92, 0, 192, 0}, true}};
    record.lookAts = {LookAtMatch{{0.5f, 0, 0, 0}, {}, true}};
    const InterpolationContext context{ring, frames[0], frames[1], 0.25f, 0.0f};
    interpolateTiles(context);
    interpolateLookAts(context);
    // At weight 0.25 the tile lags by three quarters of its step: 100 - 0.75 * 8 = 94, the same as
    // 92 + 0.25 * 8. The right edge follows with 200 - 6 = 194, so the tile keeps its size.
    EXPECT_FLOAT_EQ(data(0).interpolatedRdpTiles[0].uls, 94);
    EXPECT_FLOAT_EQ(data(0).interpolatedRdpTiles[0].lrs, 194);
    EXPECT_FLOAT_EQ(data(0).interpolatedLookAts[0].x[0], 1 - 0.75f * 0.5f);
    // The padding word is carried over unblended from the current look-at.
    EXPECT_FLOAT_EQ(data(0).interpolatedLookAts[0].xPadding, 7);
}

TEST(TransformMatchTest, MirroredDecompositionsTurnBeforeBlending) {
    float4x4 mirrored = identityMatrix();
    mirrored[1][1] = -1;  // scale y negative: a mirror
    TransformMatch tm;
    tm.interpolatePosition = tm.interpolateRotation = tm.interpolateScale = true;
    // The previous matrix is decomposed first and the current one second. Whatever turning the
    // decomposition needs for the mirror, weight 0 must rebuild the first matrix and weight 1 the
    // second, or objects would jump at the ends of the blend.
    tm.decomposeMatrix(mirrored, true);
    tm.decomposeMatrix(identityMatrix(), true);
    const float4x4 at0 = tm.interpolate(0.0f, mirrored, identityMatrix(), true);
    const float4x4 at1 = tm.interpolate(1.0f, mirrored, identityMatrix(), true);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(at0[r][c], mirrored[r][c], 1e-5) << r << c;
            EXPECT_NEAR(at1[r][c], identityMatrix()[r][c], 1e-5) << r << c;
        }
    }
}

}  // namespace
}  // namespace Opal
