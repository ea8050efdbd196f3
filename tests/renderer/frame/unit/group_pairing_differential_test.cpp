// The indexed pairing of projection groups against the literal one (every combination of
// equal-key draw calls): random game frames of few keys, shared and mirrored transforms, equal
// scores, tiles of few layouts and texture hashes, look-ats and out-of-range indices are matched
// three times in a row both ways; every match record, velocity and output must be equal.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <random>

#include "opal/game_frame_matching.hpp"

namespace Opal {
namespace {

// Builds random but repeatable scenes, runs each through two matchers that differ in one flag, and
// demands equal results, bit for bit where floats are concerned. fillFrame turns a seed and a
// variation into a workload; MatchRun fills four of them, then matches each later one against its
// predecessor while a sink counts the uploads. The test walks the velocities and match records of
// both runs side by side. Both runs must get the same seed, and since velocities are read back
// from the workloads, each run owns its own set.
class NullSink final : public BufferUploadSink {
public:
    void submit(const std::vector<BufferUpload>& uploads) override { submitted += uploads.size(); }
    std::size_t submitted = 0;
};

// A random frame; `variation` > 0 moves it away from the frame of the same seed and 0 variation,
// so that consecutive frames of one scene resemble each other.
void fillFrame(Workload& workload, std::uint32_t seed, float variation) {
    // The scene generator depends on the seed alone, so counts, groups and draw order repeat in
    // each frame, while noise also depends on the variation. A scene draw must never hang on the
    // variation or on noise, or the later choices would shift and the frames would stop resembling
    // each other.
    std::mt19937 scene(seed);
    std::mt19937 noise(seed * 7919u + std::uint32_t(variation * 1000.0f));
    const auto pick = [](std::mt19937& r, std::uint32_t n) { return std::uint32_t(r() % n); };
    // Ranges from -variation to +variation; at variation 0 the result is zero, though a noise
    // value is still consumed.
    const auto jitter = [&] { return variation * (float(noise() % 2001) / 1000.0f - 1.0f); };
    // A choice of the scene that a later frame changes now and then.
    const auto vary = [&](std::uint32_t n) {
        // Drawn even when noise replaces it, which keeps the scene stream in step across frames.
        // About one choice in five is redrawn, and the redraw may land on the same value.
        const std::uint32_t v = pick(scene, n);
        return variation > 0.0f && noise() % 5 == 0 ? pick(noise, n) : v;
    };
    WorkloadDrawData& d = workload.drawData;
    d.clear();

    // Six groups share four ids, so each scene has at least one duplicate id.
    const std::uint32_t ids[] = {GameFrame::kDefaultGroupId, 0, 5, 7};
    for (std::uint32_t g = 0; g < 6; ++g) {
        MatrixGroup group;
        group.id = ids[pick(scene, 4)];
        group.order = std::uint8_t(pick(scene, 3));
        group.tile = std::uint8_t(vary(3));
        group.pos = std::uint8_t(pick(scene, 3));
        group.vert = std::uint8_t(pick(scene, 2));
        group.tc = std::uint8_t(pick(scene, 3));
        group.mode = std::uint8_t(pick(scene, 2));
        d.matrixGroups.push_back(group);
    }
    for (std::uint32_t t = 0; t < 2; ++t) {
        float4x4 view = identityMatrix();
        view[3][2] = -10.0f - float(t) + jitter() * 0.01f;
        float4x4 proj = identityMatrix();
        proj[2][3] = t == 0 ? 1.0f : 0.0f;
        d.viewTransforms.push_back(view);
        d.projTransforms.push_back(proj);
        d.viewProjTransforms.push_back(multiplyMatrix(view, proj));
        d.viewProjGroupIndices.push_back(pick(scene, 6));
    }

    // World transforms: few distinct places (equal scores), some mirrored, some degenerate.
    // A third of the scenes draw one model many times: one render state, one transform group,
    // so that a few sources hold many candidates.
    const bool oneModel = seed % 3 == 0;
    const std::uint32_t worlds = 8 + pick(scene, oneModel ? 80 : 40);
    for (std::uint32_t t = 0; t < worlds; ++t) {
        float4x4 m = identityMatrix();
        // Six places for at least eight transforms force repeats. The 40 places of a one-model
        // scene are all distinct, since the remainders by 7, 3 and 5 repeat together only after
        // 105; place 8, for example, becomes (1, 2, 3).
        const std::uint32_t place = pick(scene, oneModel ? 40 : 6);
        m[3] = {float(place % 7) + jitter(), float(place % 3) + jitter(), float(place % 5) + jitter(), 1.0f};
        // Values 8 to 11 fall to the default, so about a third keep the identity rotation. The
        // short rows probe underflow: 1e-20 squared is 1e-40, a subnormal float with few digits
        // left, while 1e-25 squared is 1e-50, which rounds to 0.
        switch (pick(scene, 12)) {
        case 0: m[0][0] = -1.0f; break;                                     // mirrored
        case 1: m[1] = {0.0f, 0.0f, 0.0f, 0.0f}; break;                    // a zero row: no orientation term
        case 2: m[0][1] = 0.5f + jitter(); break;
        case 3: m[2] = {1e-20f, 0.0f, 3e-20f, 0.0f}; break;                // a row too short to normalise well
        case 6: m[1] = {1e-25f, 1e-25f, 1e-25f, 0.0f}; break;              // one whose length is 0
        case 7: m[1] = {0.3f, 0.9f, 0.3f + jitter(), 0.0f}; break;
        case 4: m[1][1] = std::numeric_limits<float>::quiet_NaN(); break;
        case 5: m[0] = {4e18f, 0.0f, 0.0f, 0.0f}; break;                   // a row too long
        default: break;
        }
        // The largest float is about 3.4e38. 1e30 squared overflows by itself; 1.1e19 squared is
        // 1.21e38 and fits, but three of them add up to 3.63e38; 9e17 squared is 8.1e35 and stays
        // finite.
        switch (pick(scene, 14)) {
        case 0: m[3][0] = 1e30f; break;                            // a translation the distance cannot hold
        case 1: m[3] = {1.1e19f, 1.1e19f, 1.1e19f, 1.0f}; break;  // whose squares overflow only in their sum
        case 2: m[3][1] = -9e17f; break;
        default: break;
        }
        // The test for t > 0 also keeps pick from taking a remainder by zero. The copy includes
        // the jitter, so both transforms stay identical within a frame at any variation.
        if (t > 0 && pick(scene, 5) == 0) m = d.worldTransforms[pick(scene, t)];  // equal transforms: equal scores
        d.worldTransforms.push_back(m);
        d.worldGroupIndices.push_back(oneModel && pick(scene, 4) != 0 ? 6 : pick(scene, 7));  // 6: past the groups
        // Taken before this transform's vertices are appended; a transform may have none, and then
        // shares its start with the next one.
        d.worldVertexStarts.push_back(d.vertexCount());
        const std::uint32_t vertices = pick(scene, 4);
        for (std::uint32_t v = 0; v < vertices; ++v) {
            d.positions.insert(d.positions.end(), {float(v) + jitter(), float(t), 0.0f});
            d.texcoords.insert(d.texcoords.end(), {float(v) + jitter() * 40.0f, 0.0f});
            d.worldIndices.push_back(std::uint16_t(t));
        }
    }
    // Sized once the final vertex count is known, and zeroed so that entries the matching leaves
    // alone are equal in both runs.
    d.velocities.assign(d.positions.size(), 0.0f);
    d.texcoordVelocities.assign(d.texcoords.size(), 0.0f);

    const std::uint32_t tiles = 4 + pick(scene, 20);
    for (std::uint32_t t = 0; t < tiles; ++t) {
        RDPTile tile;
        tile.masks = vary(2) == 0 ? 32 : 0;
        tile.cms = std::int32_t(pick(scene, 4) == 0);
        tile.uls = float(pick(scene, 4) * 8) + jitter() * 4.0f;
        // Following uls keeps the extent at 124, so jitter scrolls the tile, by up to 3 at
        // variation 0.75, without resizing it.
        tile.lrs = tile.uls + 124.0f;
        d.rdpTiles.push_back(tile);
    }
    // The pick is redrawn at each check, so the list ends zero to two entries short: with 10 tiles
    // it can stop at t = 8 or 9 and must stop at 10, giving 8, 9 or 10 hashes.
    for (std::uint32_t t = 0; t + pick(scene, 3) < tiles; ++t) {  // some tiles without a hash
        DrawCallTile tile;
        tile.tmemHash = vary(3);
        d.drawCallTiles.push_back(tile);
    }
    const std::uint32_t lookAts = 1 + pick(scene, 6);
    for (std::uint32_t l = 0; l < lookAts; ++l) d.rspLookAts.push_back({{jitter(), 1.0f, 0.0f}, 0.0f, {0.0f, jitter(), 1.0f}, 0.0f});
    // With 3 look-ats the values are 0, 4, 8 and 12, and 12 / 4 = 3 is one past the last look-at.
    for (std::uint32_t v = 0; v < 16; ++v) d.lookAtIndices.push_back(std::uint16_t(4 * pick(scene, lookAts + 1)));
    for (std::uint32_t f = 0; f < 16; ++f) d.faceIndices.push_back(pick(scene, 18));

    workload.framebufferPairs.assign(2, FramebufferPair{});
    workload.framebufferPairCount = 2;
    const std::uint32_t calls = 1 + pick(scene, oneModel ? 120 : 70);
    for (std::uint32_t c = 0; c < calls; ++c) {
        FramebufferPair& pair = workload.framebufferPairs[pick(scene, 2)];
        const std::uint32_t transform = pick(scene, 2);
        const std::uint32_t type = pick(scene, 3) == 0 ? kProjectionOrthographic : kProjectionPerspective;
        // The first call of a pair always opens a projection, so no draw call is added to a pair
        // without one.
        if (pair.projectionCount == 0 || pick(scene, 6) == 0) pair.addProjection(transform, type);
        DrawCall call;
        // Can be worlds or worlds + 1, both past the last transform.
        const std::uint32_t first = pick(scene, worlds + 2);
        call.minWorldMatrix = std::uint16_t(first);
        // One time in eight the maximum lies below the minimum, an empty range; otherwise the
        // range spans one to three transforms and may run past the end.
        call.maxWorldMatrix = std::uint16_t(pick(scene, 8) == 0 && first > 0 ? first - 1 : first + pick(scene, 3));
        call.triangleCount = 1 + pick(scene, 2);
        // Five in six calls of a one-model scene use a single transform and the same triangle
        // count, which gives the pairing long lists of equal candidates.
        if (oneModel && pick(scene, 6) != 0) {
            call.maxWorldMatrix = call.minWorldMatrix;
            call.triangleCount = 2;
        }
        call.colorCombiner[0] = oneModel ? 0 : pick(scene, 3);
        call.otherMode[0] = oneModel ? 0 : pick(scene, 2);
        call.geometryMode = pick(scene, 2) == 0 ? 0x60000u : 0x20000u;
        // The value tiles itself is possible and lies past the last tile; with a count of 2, the
        // last valid index runs over the end as well.
        call.tileIndex = vary(tiles + 1);
        call.tileCount = pick(scene, 3);
        // Starts reach 16, the end of the sixteen face indices, so some calls read a range that is
        // partly or wholly outside.
        call.faceIndicesStart = vary(17);
        pair.addDrawCall(call);
    }
}

struct MatchRun {
    explicit MatchRun(bool literal) {
        // storage owns the workloads and ring only points at them, so the pointers hold for as
        // long as this object lives.
        for (int i = 0; i < 4; ++i) {
            storage[i] = std::make_unique<Workload>();
            ring[i] = storage[i].get();
        }
        for (GameFrame& frame : frames) frame.literalGroupPairing = literal;
    }
    // Frames of slots 3, 2, 1, 0 in turn, each matched against the one before.
    std::vector<MatchResult> play(std::uint32_t seed) {
        const std::uint32_t slots[4] = {3, 2, 1, 0};
        // Each frame departs from the same base scene by a growing amount, not from the frame
        // before it.
        for (std::uint32_t k = 0; k < 4; ++k) fillFrame(*ring[slots[k]], seed, 0.25f * float(k));
        std::vector<MatchResult> results;
        frames[0].build(ring, &slots[0], 1);
        for (std::uint32_t k = 1; k < 4; ++k) {
            // The two frames swap roles: k = 1 matches frames[1] against frames[0], k = 2 the
            // reverse, k = 3 as at first. Slot 1 therefore ends in frames[0] and slot 0 in
            // frames[1], which the test relies on when it picks records.
            GameFrame& current = frames[k & 1];
            current.build(ring, &slots[k], 1);
            results.push_back(current.matchWithPrevious(ring, frames[(k + 1) & 1], sink));
        }
        return results;
    }

    std::array<std::unique_ptr<Workload>, 4> storage;
    WorkloadRing ring{};
    GameFrame frames[2];
    NullSink sink;
};

// Compares bytes because a NaN is unequal to itself and 0 equals -0 under float comparison; the
// scenes contain NaN, and a differing sign of zero should count as a difference.
bool sameBits(const void* a, const void* b, std::size_t n) { return std::memcmp(a, b, n) == 0; }

void expectSameTransforms(const std::vector<TransformMatch>& x, const std::vector<TransformMatch>& y, const char* what) {
    // A fatal assertion leaves only this helper, which protects the indexing below; the caller
    // carries on until its own failure check.
    ASSERT_EQ(x.size(), y.size()) << what;
    for (std::size_t i = 0; i < x.size(); ++i) {
        EXPECT_EQ(x[i].matched, y[i].matched) << what << " " << i;
        EXPECT_EQ(x[i].matchIndex, y[i].matchIndex) << what << " " << i;
        EXPECT_TRUE(sameBits(&x[i].translationDelta, &y[i].translationDelta, sizeof(float4))) << what << " " << i;
        EXPECT_EQ(x[i].interpolatePosition, y[i].interpolatePosition) << what << " " << i;
        EXPECT_EQ(x[i].decompose, y[i].decompose) << what << " " << i;
        EXPECT_EQ(x[i].currentDecomposition, y[i].currentDecomposition) << what << " " << i;
    }
}

TEST(GroupPairing, TheIndexedPairingMatchesTheLiteralOneOnRandomFrames) {
    // Summed from the literal run over the last two frames of each seed, so that two runs agreeing
    // on finding nothing cannot pass.
    std::size_t worldMatches = 0, tileMatches = 0, lookAtMatches = 0;
    for (std::uint32_t seed = 1; seed <= 400; ++seed) {
        // New objects for each seed, so no match history leaks from one scene into the next.
        MatchRun literal(true), indexed(false);
        const std::vector<MatchResult> expected = literal.play(seed);
        const std::vector<MatchResult> actual = indexed.play(seed);
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        for (std::size_t k = 0; k < expected.size(); ++k) {
            EXPECT_EQ(expected[k].velocityUploadsSubmitted, actual[k].velocityUploadsSubmitted);
            EXPECT_EQ(expected[k].tilesChanged, actual[k].tilesChanged);
            EXPECT_EQ(expected[k].lookAtsChanged, actual[k].lookAtsChanged);
        }
        EXPECT_EQ(literal.sink.submitted, indexed.sink.submitted);
        // Slot 3 is left out: it holds the first frame, which has no predecessor to be matched
        // against.
        for (std::uint32_t slot : {2u, 1u, 0u}) {
            const WorkloadDrawData& dx = literal.ring[slot]->drawData;
            const WorkloadDrawData& dy = indexed.ring[slot]->drawData;
            EXPECT_TRUE(sameBits(dx.velocities.data(), dy.velocities.data(), dx.velocities.size() * sizeof(float)));
            EXPECT_TRUE(sameBits(dx.texcoordVelocities.data(), dy.texcoordVelocities.data(),
                                 dx.texcoordVelocities.size() * sizeof(float)));
        }
        // The last two frames keep their match records (slot 1's frame, then slot 0's).
        for (std::uint32_t slot : {1u, 0u}) {
            const GameFrame& frameX = literal.frames[slot == 1 ? 0 : 1];
            const GameFrame& frameY = indexed.frames[slot == 1 ? 0 : 1];
            const WorkloadMatch& x = frameX.workloadMatches[slot];
            const WorkloadMatch& y = frameY.workloadMatches[slot];
            ASSERT_TRUE(x.valid && y.valid);
            expectSameTransforms(x.viewProjTransforms, y.viewProjTransforms, "view-projection");
            expectSameTransforms(x.worldTransforms, y.worldTransforms, "world");
            ASSERT_EQ(x.tiles.size(), y.tiles.size());
            for (std::size_t i = 0; i < x.tiles.size(); ++i) {
                EXPECT_EQ(x.tiles[i].matched, y.tiles[i].matched) << "tile " << i;
                EXPECT_TRUE(sameBits(x.tiles[i].delta.data(), y.tiles[i].delta.data(), sizeof(float) * 4)) << "tile " << i;
                EXPECT_TRUE(sameBits(x.tiles[i].base.data(), y.tiles[i].base.data(), sizeof(float) * 4)) << "tile " << i;
                tileMatches += x.tiles[i].matched;
            }
            ASSERT_EQ(x.lookAts.size(), y.lookAts.size());
            for (std::size_t i = 0; i < x.lookAts.size(); ++i) {
                EXPECT_EQ(x.lookAts[i].matched, y.lookAts[i].matched) << "look-at " << i;
                EXPECT_TRUE(sameBits(&x.lookAts[i].deltaX, &y.lookAts[i].deltaX, sizeof(float4))) << "look-at " << i;
                lookAtMatches += x.lookAts[i].matched;
            }
            EXPECT_EQ(x.prevWorldUsed, y.prevWorldUsed);
            EXPECT_EQ(x.prevTileUsed, y.prevTileUsed);
            EXPECT_EQ(x.prevLookAtUsed, y.prevLookAtUsed);
            for (const TransformMatch& t : x.worldTransforms) worldMatches += t.matched;
        }
        // Stops at the first failing seed, which also catches fatal failures inside
        // expectSameTransforms and skips the totals, as they would be incomplete.
        if (testing::Test::HasFailure()) return;
    }
    // The frames exercise every kind of match.
    EXPECT_GT(worldMatches, 1000u);
    EXPECT_GT(tileMatches, 500u);
    EXPECT_GT(lookAtMatches, 200u);
}

}  // namespace
}  // namespace Opal
