/*
 * Matches the transforms, tiles and look-at vectors of a projection group with those of its
 * counterpart in the previous frame. matchProjectionGroup first pairs the view-projection
 * transforms by position, then reduces the draw calls of both groups to hashed keys and hands them
 * to one of two pairing routines. Draw calls with equal keys propose candidate pairs, and the
 * GroupPairing methods check and claim them. The matched and used flags in WorkloadMatch keep
 * tiles and look-ats one to one, and matches carry state over from the previous frame's match
 * where there is one.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <tuple>

#include <xxhash.h>

#include "group_pairing.hpp"
#include "platform/thread_scratch.hpp"

namespace Opal {

namespace {

using DrawCallMap = std::multimap<std::uint64_t, KeyedCall>;
using PairSet = std::set<std::pair<std::uint32_t, std::uint32_t>>;

// The per-thread scratch of the group matching; cleared per group, capacity kept.
struct GroupScratch {
    // These two lists are filled by matchProjectionGroup for whichever pairing routine runs.
    std::vector<KeyedCall> currentCalls;
    std::vector<KeyedCall> previousCalls;
    // The literal pairing's containers.
    DrawCallMap current;
    DrawCallMap previous;
    // As sets, these drop the duplicates that arise when several draw calls share a matrix or
    // tile, and they fix the order in which pairs are tried.
    PairSet worldPairs;
    PairSet tilePairs;
    PairSet lookAtPairs;
    // Current index, previous index, score.
    std::vector<std::tuple<std::uint32_t, std::uint32_t, float>> scores;
};
thread_local platform::ThreadScratch<GroupScratch> groupScratch;

float distance3(const float4& a, const float4& b) {
    const float x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
    return std::sqrt(x * x + y * y + z * z);
}

void addDrawCallKeys(std::vector<KeyedCall>& calls, std::uint32_t position, const Workload& workload,
                     const ProjectionIndex& p) {
    const Projection& projection = workload.framebufferPairs[p.pair].projections[p.projection];
    // The smaller of the two counts is used, so a stated count larger than the vector does not
    // read past its end.
    const std::uint32_t count = std::min<std::uint32_t>(projection.drawCallCount, std::uint32_t(projection.drawCalls.size()));
    for (std::uint32_t c = 0; c < count; ++c) {
        const DrawCallMatchKey k = drawCallKey(workload.drawData, projection.drawCalls[c], c, position);
        calls.push_back(KeyedCall{k.key, k.value, k.autoTile});
    }
}

// Undoes the packing of drawCallKey: the low 10 bits are the position in the group and the next 20
// the call index. A value of 0x1402 means call 5 of the projection at position 2. The group must
// be the one the value was built from.
const DrawCall& callOf(const Workload& workload, const ProjectionGroup& group, std::uint32_t value) {
    const ProjectionIndex& p = group[value & 0x3FFu];
    return workload.framebufferPairs[p.pair].projections[p.projection].drawCalls[(value >> 10) & 0xFFFFFu];
}

// Goes by the first vertex of the call alone. The stored entry is divided by 4 to get the index,
// so 9 gives look-at 2. Anything out of range gives the largest integer, which the bounds tests of
// matchLookAt then refuse.
std::uint32_t lookAtOf(const WorkloadDrawData& data, const DrawCall& call) {
    if (call.faceIndicesStart >= data.faceIndices.size()) return std::numeric_limits<std::uint32_t>::max();
    const std::uint32_t vertex = data.faceIndices[call.faceIndicesStart];
    return vertex < data.lookAtIndices.size() ? data.lookAtIndices[vertex] / 4u : std::numeric_limits<std::uint32_t>::max();
}

}  // namespace

// The tile's coordinates are left out on purpose: they are what may move between frames, and
// matchTile measures that movement.
bool sameTileLayout(const RDPTile& c, const RDPTile& p) {
    return c.fmt == p.fmt && c.siz == p.siz && c.stride == p.stride && c.masks == p.masks && c.maskt == p.maskt &&
           c.cms == p.cms && c.cmt == p.cmt && c.shifts == p.shifts && c.shiftt == p.shiftt;
}

// Covers the upper-left 3x3 part only. Its sign tells whether the transform mirrors.
float determinant3(const float4x4& m) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

float4 projectPoint(const float4& p, const float4x4& m) {
    float4 s{};
    for (int c = 0; c < 4; ++c) s[c] = p[0] * m[0][c] + p[1] * m[1][c] + p[2] * m[2][c] + p[3] * m[3][c];
    // With w close to zero the divide is skipped and the undivided coordinates are returned, which
    // avoids infinities.
    if (std::fabs(s[3]) >= 0.000001f) {
        for (int c = 0; c < 3; ++c) s[c] /= s[3];
    }
    return s;
}

DrawCallMatchKey drawCallKey(const WorkloadDrawData& data, const DrawCall& call, std::uint32_t callIndex,
                        std::uint32_t position) {
    DrawCallMatchKey k;
    std::uint32_t groupHash = 0;
    bool tile = false;
    bool world = false;
    for (std::uint32_t t = call.minWorldMatrix; t <= call.maxWorldMatrix; ++t) {
        const MatrixGroup& g = worldGroup(data, t);
        // The hash depends on order: ids 1 then 2 give 35, while 2 then 1 give 67. Calls using the
        // same groups in another order thus normally get different keys.
        groupHash = (groupHash * 33u) ^ g.id;
        tile = tile || g.tile != 0;
        // One qualifying matrix is enough to flag the whole call, so worldCandidate has to test
        // each matrix pair again.
        world = world || g.id == GameFrame::kDefaultGroupId || (g.id != 0 && g.order == 1);
        k.autoTile = k.autoTile || g.tile == 2;
    }
    const std::uint32_t words[7] = {call.colorCombiner[0], call.colorCombiner[1], call.otherMode[0], call.otherMode[1],
                                    call.geometryMode, call.triangleCount, groupHash};
    k.key = XXH3_64bits(words, sizeof(words));
    // Positions must stay below 1024 and call indices below 1048576 to survive the masks. That
    // takes 30 bits and leaves the top two for flags.
    k.value = (tile ? kTileFlag : 0u) | (world ? kWorldFlag : 0u) | ((callIndex & 0xFFFFFu) << 10) | (position & 0x3FFu);
    return k;
}

TransformDistances transformDistances(const float4x4& world, const float4x4& viewProj, const float4x4& prevWorld,
                                      const float4x4& prevViewProj, const TransformMatch* prevMatch) {
    constexpr float kLargest = std::numeric_limits<float>::max();
    TransformDistances r{kLargest, kLargest, kLargest, false};
    // Determinants of opposite sign mean one transform is mirrored and the other is not, and such
    // a pair is never valid. A zero determinant passes this test.
    if (determinant3(world) * determinant3(prevWorld) < 0.0f) return r;
    float4 predicted = prevWorld[3];
    if (prevMatch != nullptr) {
        // Assumes the previous movement goes on: an object at x 10 that last moved by 2 is
        // expected at 12, and is at distance 0 if found there.
        for (int i = 0; i < 3; ++i) predicted[i] += prevMatch->translationDelta[i];
    }
    r.translation = distance3(world[3], predicted);
    r.orientation = 0.0f;
    for (int row = 0; row < 3; ++row) {
        const float a = std::sqrt(world[row][0] * world[row][0] + world[row][1] * world[row][1] + world[row][2] * world[row][2]);
        const float b = std::sqrt(prevWorld[row][0] * prevWorld[row][0] + prevWorld[row][1] * prevWorld[row][1] +
                                  prevWorld[row][2] * prevWorld[row][2]);
        float dot = 0.0f;
        for (int c = 0; c < 3; ++c) dot += (world[row][c] / a) * (prevWorld[row][c] / b);
        // The rows are normalised, so scale does not count. Each row adds 0 for the same direction
        // and up to 2 for the opposite one, which makes the sum range from 0 to 6.
        r.orientation += 1.0f - dot;
    }
    // Unlike the translation distance, this uses the actual previous position, each point seen
    // through its own frame's view-projection.
    r.screen = distance3(projectPoint(world[3], viewProj), projectPoint(prevWorld[3], prevViewProj));
    r.valid = true;
    return r;
}

const DrawCall& GroupPairing::currentCall(std::uint32_t value) const { return callOf(workload, group, value); }
const DrawCall& GroupPairing::previousCall(std::uint32_t value) const {
    return callOf(prevWorkload, previousGroup, value);
}

// Both matrices need the same group id, which must be the default one or a nonzero id whose
// current group has order 1.
bool GroupPairing::worldCandidate(std::uint32_t a, std::uint32_t b) const {
    const MatrixGroup& ga = worldGroup(cur, a);
    return ga.id == worldGroup(prev, b).id &&
           (ga.id == GameFrame::kDefaultGroupId || (ga.id != 0 && ga.order == 1));
}

std::uint32_t GroupPairing::currentLookAt(const DrawCall& call) const { return lookAtOf(cur, call); }
std::uint32_t GroupPairing::previousLookAt(const DrawCall& call) const { return lookAtOf(prev, call); }

bool GroupPairing::worldScore(std::uint32_t a, std::uint32_t b, float& score) const {
    const TransformMatch* prevMatch = pm != nullptr && b < pm->worldTransforms.size() ? &pm->worldTransforms[b] : nullptr;
    const TransformDistances r = transformDistances(cur.worldTransforms[a], viewProj, prev.worldTransforms[b],
                                                    prevViewProj, prevMatch);
    if (!r.valid) return false;
    score = 0.0f;
    for (float v : {r.translation, r.orientation, r.screen}) {
        // The comparison is false for NaN and infinity, so a distance spoiled by a zero-length
        // matrix row is left out of the sum and does not upset the later sort.
        if (v < std::numeric_limits<float>::max()) score += v;
    }
    return true;
}

void GroupPairing::matchWorld(std::uint32_t a, std::uint32_t b) {
    pass.recordVelocityChange(w, pass.matchWorldTransform(w, pw, m, pm, a, b));
}

// Claims a pair of tiles, or returns false without changing anything if an index is out of range,
// either tile is taken or the layouts differ.
bool GroupPairing::matchTile(std::uint32_t a, std::uint32_t b) {
    if (a >= m.tiles.size() || b >= m.prevTileUsed.size() || b >= prev.rdpTiles.size() || m.tiles[a].matched ||
        m.prevTileUsed[b]) {
        return false;
    }
    const RDPTile& c = cur.rdpTiles[a];
    const RDPTile& p = prev.rdpTiles[b];
    if (!sameTileLayout(c, p)) return false;
    TileMatch& tm = m.tiles[a];
    // Brings over the earlier delta, which the loop below uses as its prediction. It also
    // overwrites the matched flag, which is therefore set after the loop.
    if (pm != nullptr && b < pm->tiles.size()) tm = pm->tiles[b];
    const float current[4] = {c.uls, c.ult, c.lrs, c.lrt};
    const float previous[4] = {p.uls, p.ult, p.lrs, p.lrt};
    bool moved = false;
    for (int k = 0; k < 4; ++k) {
        const float raw = current[k] - previous[k];
        moved = moved || raw != 0.0f;
        const bool s_axis = k % 2 == 0;
        const std::int32_t clampMirror = s_axis ? c.cms : c.cmt;
        const std::int32_t mask = s_axis ? c.masks : c.maskt;
        bool continues = false;
        // Only an axis with neither clamp nor mirror bits set can wrap. With a mask of 32 the
        // period is 128: a previous 126 with delta 4 predicts 130, which wraps to 2. A current
        // value of 2 therefore continues the scroll, and the delta stays 4 although the raw
        // difference is -124.
        if (clampMirror == 0) {
            const long period = long(mask) * 4;
            const long predicted = std::lround(previous[k] + tm.delta[k]);
            const long actual = std::lround(current[k]);
            if (period == 0) {
                continues = predicted == actual;
            } else {
                // The remainder of a negative number is negative in C++, so the period is added
                // once: -2 becomes 126 for a period of 128.
                const auto wrap = [period](long v) { return ((v % period) + period) % period; };
                continues = wrap(predicted) == wrap(actual);
            }
        }
        tm.base[k] = current[k] - tm.delta[k];
        // A new delta is accepted only below half a period, 64 for a mask of 32. A larger jump
        // keeps the earlier delta.
        if (!continues && std::fabs(raw) < float(mask) * 2) tm.delta[k] = raw;
    }
    tm.matched = true;
    m.prevTileUsed[b] = true;
    pass.result.tilesChanged = pass.result.tilesChanged || moved;
    return true;
}

// Follows the same claim rules as matchTile. The state copied from the previous match would
// overwrite matched, so the flag is set after the copy, and the deltas are then computed afresh.
bool GroupPairing::matchLookAt(std::uint32_t a, std::uint32_t b) {
    if (a >= m.lookAts.size() || b >= m.prevLookAtUsed.size() || b >= prev.rspLookAts.size() || m.lookAts[a].matched ||
        m.prevLookAtUsed[b]) {
        return false;
    }
    LookAtMatch& lm = m.lookAts[a];
    if (pm != nullptr && b < pm->lookAts.size()) lm = pm->lookAts[b];
    lm.matched = true;
    const RSPLookAt& c = cur.rspLookAts[a];
    const RSPLookAt& p = prev.rspLookAts[b];
    lm.deltaX = {c.x[0] - p.x[0], c.x[1] - p.x[1], c.x[2] - p.x[2], 0.0f};
    lm.deltaY = {c.y[0] - p.y[0], c.y[1] - p.y[1], c.y[2] - p.y[2], 0.0f};
    m.prevLookAtUsed[b] = true;
    pass.result.lookAtsChanged = true;
    return true;
}

// Every combination of equal-key draw calls into three ordered pair sets, then the world pairs by
// score (stable), the tile and look-at pairs in set order.
void pairLiterally(GroupPairing& g) {
    // The same scratch object holds the call lists gathered for this group, so only the pairing
    // containers are cleared here.
    GroupScratch& s = groupScratch.get();
    s.current.clear();
    s.previous.clear();
    s.worldPairs.clear();
    s.tilePairs.clear();
    s.lookAtPairs.clear();
    s.scores.clear();
    for (const KeyedCall& call : g.currentCalls) s.current.emplace(call.key, call);
    for (const KeyedCall& call : g.previousCalls) s.previous.emplace(call.key, call);

    for (const auto& [key, e] : s.current) {
        const auto [first, last] = s.previous.equal_range(key);
        for (auto f = first; f != last; ++f) {
            const DrawCall& dc = g.currentCall(e.value);
            const DrawCall& pdc = g.previousCall(f->second.value);
            // Matrix ranges pair by offset and must be equally long: matrices 4 to 6 against 10 to
            // 12 give the pairs 4-10, 5-11 and 6-12.
            if ((e.value & kWorldFlag) && (f->second.value & kWorldFlag) &&
                dc.maxWorldMatrix - dc.minWorldMatrix == pdc.maxWorldMatrix - pdc.minWorldMatrix) {
                for (std::uint32_t d = 0; dc.minWorldMatrix + d <= dc.maxWorldMatrix; ++d) {
                    const std::uint32_t a = dc.minWorldMatrix + d, b = pdc.minWorldMatrix + d;
                    if (g.worldCandidate(a, b)) s.worldPairs.emplace(a, b);
                }
            }
            if ((e.value & kTileFlag) && (f->second.value & kTileFlag) && dc.tileCount == pdc.tileCount) {
                for (std::uint32_t d = 0; d < dc.tileCount; ++d) {
                    const std::uint32_t a = dc.tileIndex + d, b = pdc.tileIndex + d;
                    // When both calls are marked autoTile, position alone is not enough and the
                    // tiles must have equal tmemHash values. An index without an entry rules the
                    // pair out.
                    if (e.autoTile && f->second.autoTile &&
                        (a >= g.cur.drawCallTiles.size() || b >= g.prev.drawCallTiles.size() ||
                         g.cur.drawCallTiles[a].tmemHash != g.prev.drawCallTiles[b].tmemHash)) {
                        continue;
                    }
                    s.tilePairs.emplace(a, b);
                }
            }
            // Both calls need all bits of the mask set, not just one of them.
            if ((dc.geometryMode & kLightingTexgen) == kLightingTexgen &&
                (pdc.geometryMode & kLightingTexgen) == kLightingTexgen) {
                s.lookAtPairs.emplace(g.currentLookAt(dc), g.previousLookAt(pdc));
            }
        }
    }

    for (const auto& [a, b] : s.worldPairs) {
        if (a >= g.cur.worldTransforms.size() || b >= g.prev.worldTransforms.size()) continue;
        float score = 0.0f;
        if (g.worldScore(a, b, score)) s.scores.emplace_back(a, b, score);
    }
    // Equal scores keep the set's order, lower current index first and then lower previous index,
    // so the outcome does not depend on the sort.
    std::stable_sort(s.scores.begin(), s.scores.end(),
                     [](const auto& x, const auto& y) { return std::get<2>(x) < std::get<2>(y); });
    for (const auto& [a, b, score] : s.scores) {
        // Pairs are claimed greedily from the lowest score. If 0-5 scores 1.0 and 1-5 scores 2.0,
        // transform 0 gets 5 and transform 1 has to find another partner further down.
        if (g.m.worldTransforms[a].matched || b >= g.m.prevWorldUsed.size() || g.m.prevWorldUsed[b]) continue;
        g.matchWorld(a, b);
    }
    // Refused pairs are simply passed over, so the first acceptable pair in set order wins each
    // tile or look-at.
    for (const auto& [a, b] : s.tilePairs) g.matchTile(a, b);
    for (const auto& [a, b] : s.lookAtPairs) g.matchLookAt(a, b);
}

void GameFrame::MatchPass::matchProjectionGroup(const ProjectionGroup& group, const ProjectionGroup& previousGroup) {
    if (group.empty() || previousGroup.empty()) return;
    // The workload is read from the first entry alone, so the entries of a group must all belong
    // to the same one.
    const std::uint32_t w = group.front().workload;
    const std::uint32_t pw = previousGroup.front().workload;
    const Workload& workload = *ring[w];
    const Workload& prevWorkload = *ring[pw];
    const WorkloadDrawData& cur = workload.drawData;
    const WorkloadDrawData& prev = prevWorkload.drawData;
    WorkloadMatch& m = frame.workloadMatches[w];
    if (!m.valid) return;  // a workload position the previous frame does not have
    const WorkloadMatch* pm = previousMatch(pw);
    GroupScratch& s = groupScratch.get();
    s.currentCalls.clear();
    s.previousCalls.clear();

    auto transformOf = [&](const ProjectionIndex& p) {
        return ring[p.workload]->framebufferPairs[p.pair].projections[p.projection].transformsIndex;
    };

    // View-projection transforms by position; the first that matches anchors the later ones.
    bool anchored = false;
    std::uint32_t anchor = 0;
    for (std::uint32_t k = 0; k < group.size(); ++k) {
        // Stands before the continue statements so that each projection contributes its draw
        // calls, including those without a counterpart.
        addDrawCallKeys(s.currentCalls, k, workload, group[k]);
        const std::uint32_t t = transformOf(group[k]);
        // Once there is an anchor, later projections copy its match and need no counterpart, so
        // they may lie beyond the end of previousGroup.
        if (anchored) {
            m.viewProjTransforms[t] = m.viewProjTransforms[anchor];
            continue;
        }
        if (k >= previousGroup.size()) continue;
        TransformMatch& tm = m.viewProjTransforms[t];
        // A transform that already has a match is kept as it is and becomes the anchor.
        if (tm.matched) {
            anchored = true;
            anchor = t;
            continue;
        }
        const std::uint32_t pt = transformOf(previousGroup[k]);
        MatrixGroup g = viewProjGroup(cur, t);
        bool matches = false;
        // The default id matches whatever holds the same position in the previous group. Other ids
        // must be nonzero and equal.
        if (g.id == kDefaultGroupId) {
            matches = true;
            g.pos = g.rot = g.scale = g.skew = 1;
            g.mode = 0;
        } else if (g.id != 0) {
            matches = g.id == viewProjGroup(prev, pt).id;
        }
        if (!matches) {
            // Clears leftover state, and the next position may still become the anchor.
            tm = TransformMatch{};
            continue;
        }
        // State is carried over before the checks below work on this match; without a previous
        // match they start from what it already holds.
        if (pm != nullptr && pt < pm->viewProjTransforms.size()) tm.takeStateOf(pm->viewProjTransforms[pt]);
        tm.checkPosition(prev.viewTransforms[pt], cur.viewTransforms[t], g.pos);
        tm.checkRotation(g.rot, g.scale, g.skew);
        tm.decomposeMatrix(cur.viewTransforms[t], g.mode != 0);
        tm.matchIndex = pt;
        tm.matched = true;
        anchored = true;
        anchor = t;
    }
    for (std::uint32_t k = 0; k < previousGroup.size(); ++k) {
        addDrawCallKeys(s.previousCalls, k, prevWorkload, previousGroup[k]);
    }

    // The two view-projection matrices are those of the first projection in each group, and
    // worldScore uses them for the screen distance of all pairs.
    GroupPairing pairing{*this,
                         w,
                         pw,
                         workload,
                         prevWorkload,
                         cur,
                         prev,
                         m,
                         pm,
                         group,
                         previousGroup,
                         cur.viewProjTransforms[transformOf(group.front())],
                         prev.viewProjTransforms[transformOf(previousGroup.front())],
                         s.currentCalls,
                         s.previousCalls};
    if (frame.literalGroupPairing) {
        pairLiterally(pairing);
    } else {
        pairIndexed(pairing);
    }
}

}  // namespace Opal
