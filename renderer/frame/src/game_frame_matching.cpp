/*
 * Pairs the transforms and projections of a frame with those of the previous frame and derives
 * per-vertex position and texture coordinate velocities from the pairs. build must run first: it
 * groups similar projections and clears old results. matchWithPrevious then matches world
 * transforms by group id, matches projection groups by matrix distance, and submits changed
 * velocity lists for upload. The id index it reads from the previous frame is filled by that
 * frame's own matchWithPrevious, so frames have to be matched in sequence. Velocities are written
 * straight into the current workload's draw data.
 */
#include "opal/game_frame_matching.hpp"

#include <algorithm>
#include <cmath>
#include <tuple>

#include <rhi/render_interface.hpp>
#include <xxhash.h>

#include "match_pass.hpp"
#include "opal/draw_buffer_slots.hpp"
#include "platform/thread_scratch.hpp"

namespace Opal {

namespace {

// Lower bound for divisors in checkPosition, so that a zero movement does not divide by zero.
constexpr float kTiny = 0.000001f;

// Uses x, y and z only; the fourth component is ignored.
float length3(const float4& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// No bounds are checked here. The index must come from build, and the ring must still hold the
// same workloads.
const Projection& projectionAt(const WorkloadRing& ring, const ProjectionIndex& p) {
    return ring[p.workload]->framebufferPairs[p.pair].projections[p.projection];
}

const float4x4& viewOf(const WorkloadRing& ring, const ProjectionIndex& p) {
    return ring[p.workload]->drawData.viewTransforms[projectionAt(ring, p).transformsIndex];
}

const float4x4& projOf(const WorkloadRing& ring, const ProjectionIndex& p) {
    return ring[p.workload]->drawData.projTransforms[projectionAt(ring, p).transformsIndex];
}

// Start and count are in elements of width floats. The range is cut to the list: with 30 floats,
// start 8, count 5 and width 3, it begins at float 24 and hashes the 6 that remain. A start past
// the end hashes zero bytes, so two such ranges compare equal.
std::uint64_t blockHash(const std::vector<float>& list, std::uint32_t start, std::uint32_t count, std::uint32_t width) {
    const std::size_t first = std::size_t(start) * width;
    const std::size_t n = std::min(list.size() - std::min(list.size(), first), std::size_t(count) * width);
    return XXH3_64bits(n == 0 ? nullptr : list.data() + first, n * sizeof(float));
}

// Vertices [start, end) of world transform t.
std::pair<std::uint32_t, std::uint32_t> vertexRange(const WorkloadDrawData& data, std::uint32_t t) {
    const std::uint32_t count = data.vertexCount();
    const std::uint32_t start = std::min(data.worldVertexStarts[t], count);
    // A transform's vertices end where the next one's begin, and the last transform runs to the
    // vertex count. With starts {0, 12, 12} and 20 vertices, transform 1 is empty and transform 2
    // covers 12 to 20. The final max keeps the size from wrapping below zero if the starts are out
    // of order.
    const std::uint32_t end =
        t + 1 < data.worldVertexStarts.size() ? std::min(data.worldVertexStarts[t + 1], count) : count;
    return {start, std::max(start, end)};
}

// The per-thread scratch of the frame map.
struct FrameMapScratch {
    // Index of the current group, index of the previous group, and the distance between them.
    std::vector<std::tuple<std::uint32_t, std::uint32_t, float>> distances;
    std::vector<bool> used;
    std::vector<bool> previousUsed;
    std::map<std::uint32_t, GameFrame::MatchPass::VelocityChange> velocityChanges;
};
// mapProjectionGroups reuses the distance and flag lists but must leave velocityChanges alone,
// because the running MatchPass collects into that map during the same match.
thread_local platform::ThreadScratch<FrameMapScratch> frameMapScratch;

}  // namespace

// A transform without an entry falls back to group 0, and a group index outside the list falls
// back to a default-constructed group. Callers therefore always get a usable reference, though it
// may point into the workload's own list.
const MatrixGroup& viewProjGroup(const WorkloadDrawData& data, std::uint32_t transform) {
    static const MatrixGroup fallback;
    const std::uint32_t g = transform < data.viewProjGroupIndices.size() ? data.viewProjGroupIndices[transform] : 0;
    return g < data.matrixGroups.size() ? data.matrixGroups[g] : fallback;
}

const MatrixGroup& worldGroup(const WorkloadDrawData& data, std::uint32_t transform) {
    static const MatrixGroup fallback;
    const std::uint32_t g = transform < data.worldGroupIndices.size() ? data.worldGroupIndices[transform] : 0;
    return g < data.matrixGroups.size() ? data.matrixGroups[g] : fallback;
}

// Carries the motion history and interpolation choices over, but not matchIndex or matched, which
// describe a single frame's pairing. It has to run before the checks, since checkPosition compares
// against the carried translationDelta.
void TransformMatch::takeStateOf(const TransformMatch& previous) {
    decomposition = previous.decomposition;
    currentDecomposition = previous.currentDecomposition;
    translationDelta = previous.translationDelta;
    interpolatePosition = previous.interpolatePosition;
    interpolateRotation = previous.interpolateRotation;
    interpolateScale = previous.interpolateScale;
    interpolateSkew = previous.interpolateSkew;
    interpolatePerspective = previous.interpolatePerspective;
    decompose = previous.decompose;
}

void TransformMatch::checkPosition(const float4x4& prev, const float4x4& cur, std::uint8_t mode) {
    // Mode 1 forces interpolation on, and any other value except 2 forces it off. Both drop the
    // stored movement, so a later switch to mode 2 starts without history.
    if (mode != 2) {
        interpolatePosition = mode == 1;
        translationDelta = {};
        return;
    }
    float4 d;
    for (int i = 0; i < 4; ++i) d[i] = cur[3][i] - prev[3][i];
    const float len = length3(d);
    // This is a reference to the member, so translationDelta may only be overwritten at the end,
    // after the old movement has been used.
    const float4& old = translationDelta;
    const float plen = std::max(kTiny, length3(old));
    const float dlen = std::max(kTiny, len);
    // Cosine of the angle between this frame's movement and the previous one: 1 for the same
    // direction, 0 when either movement is zero.
    const float c = (d[0] / dlen) * (old[0] / plen) + (d[1] / dlen) * (old[1] / plen) + (d[2] / dlen) * (old[2] / plen);
    // Dividing by the cosine penalises turns. After a move of 10 units, 12 units in the same
    // direction give q = 12 and a ratio of 1.2, so the position is interpolated. The same 12 units
    // backwards have a negative cosine, which is raised to kTiny; q becomes 12 million and the
    // move is treated as a jump. A standstill gives q = 0 and passes.
    const float q = len / std::max(kTiny, c);
    interpolatePosition = q < 5.0f || q / plen < 10.0f;
    translationDelta = d;
}

// Value 1 switches a component on. Value 2 for scale or skew takes effect only when rotation is 2
// as well: rotation 1 with scale 2 leaves scale interpolation off.
void TransformMatch::checkRotation(std::uint8_t rotation, std::uint8_t scale, std::uint8_t skew) {
    interpolateScale = scale == 1;
    interpolateSkew = skew == 1;
    if (rotation == 2) {
        interpolateRotation = true;
        interpolateScale = interpolateScale || scale == 2;
        interpolateSkew = interpolateSkew || skew == 2;
    } else {
        interpolateRotation = rotation == 1;
    }
}

void TransformMatch::decomposeMatrix(const float4x4& matrix, bool flag) {
    // Writes to the slot that is not current, so the decomposition taken over from the previous
    // frame survives in the other one. When the flag is off, a default value is stored and the
    // slots still swap.
    const std::uint8_t slot = currentDecomposition == 0 ? 1 : 0;
    decomposition[slot] = flag ? DecomposedTransform(matrix) : DecomposedTransform();
    currentDecomposition = slot;
    decompose = flag;
}

bool GameFrame::sameProjectionGroup(const WorkloadRing& ring, const ProjectionGroup& group,
                                    const ProjectionIndex& candidate) const {
    // Candidates are compared with the first member only, so a group cannot drift away step by
    // step through a chain of small differences.
    const ProjectionIndex& first = group.front();
    // Projections of the same framebuffer pair share their targets, so only their matrices need
    // comparing.
    if (first.workload != candidate.workload || first.pair != candidate.pair) {
        const FramebufferPair& a = ring[first.workload]->framebufferPairs[first.pair];
        const FramebufferPair& b = ring[candidate.workload]->framebufferPairs[candidate.pair];
        // The depth address counts only when both pairs use depth; otherwise a difference in it
        // says nothing about whether they draw to the same picture.
        const bool bothUseDepth = (a.depthRead || a.depthWrite) && (b.depthRead || b.depthWrite);
        if (bothUseDepth && a.depthAddress != b.depthAddress) return false;
        if (a.colorAddress != b.colorAddress || a.colorFmt != b.colorFmt || a.colorSiz != b.colorSiz ||
            a.colorWidth != b.colorWidth) {
            return false;
        }
    }
    return matrixDifference(viewOf(ring, first), viewOf(ring, candidate)) <= kGroupTolerance &&
           matrixDifference(projOf(ring, first), projOf(ring, candidate)) <= kGroupTolerance;
}

void GameFrame::build(const WorkloadRing& ring, const std::uint32_t* slots, std::uint32_t count) {
    matched = false;
    perspectiveGroups.clear();
    orthographicGroups.clear();
    workloads.assign(slots, slots + count);
    for (std::uint32_t w : workloads) {
        // The per-workload arrays have four slots, and the mask keeps the index within 0 to 3.
        transformGroupIndex[w & 3u].clear();
        ungroupedWorldTransforms[w & 3u].clear();
    }
    for (std::uint32_t w : workloads) {
        const Workload& workload = *ring[w];
        const std::uint32_t pairCount = std::min<std::uint32_t>(workload.framebufferPairCount,
                                                                std::uint32_t(workload.framebufferPairs.size()));
        for (std::uint32_t f = 0; f < pairCount; ++f) {
            const FramebufferPair& pair = workload.framebufferPairs[f];
            const std::uint32_t projectionCount =
                std::min<std::uint32_t>(pair.projectionCount, std::uint32_t(pair.projections.size()));
            for (std::uint32_t p = 0; p < projectionCount; ++p) {
                const std::uint32_t type = pair.projections[p].type;
                // Other projection types join no group and so take no part in projection matching.
                if (type != kProjectionPerspective && type != kProjectionOrthographic) continue;
                auto& groups = type == kProjectionPerspective ? perspectiveGroups : orthographicGroups;
                const ProjectionIndex index{w, f, p};
                // The first group that accepts the projection wins, so the result depends on the
                // order of workloads, pairs and projections. A group is created with its first
                // member and is never empty, which sameProjectionGroup relies on when it calls
                // front.
                auto found = std::find_if(groups.begin(), groups.end(),
                                          [&](const ProjectionGroup& g) { return sameProjectionGroup(ring, g, index); });
                if (found == groups.end()) {
                    groups.push_back({index});
                } else {
                    found->push_back(index);
                }
            }
        }
    }
    // Clears every match record, so a workload that later finds no counterpart remains invalid
    // instead of keeping an old pairing.
    for (WorkloadMatch& m : workloadMatches) m = WorkloadMatch{};
}

// Pairs current transform a with previous transform b and returns which velocity lists need an
// upload. Both indices must be in range, because neither is checked before use. The transform
// match stands even if the vertices turn out not to be comparable.
GameFrame::MatchPass::VelocityChange GameFrame::MatchPass::matchWorldTransform(std::uint32_t w, std::uint32_t pw,
                                                                               WorkloadMatch& m,
                                                                               const WorkloadMatch* pm,
                                                                               std::uint32_t a, std::uint32_t b) {
    WorkloadDrawData& cur = ring[w]->drawData;
    const WorkloadDrawData& prev = ring[pw]->drawData;
    TransformMatch& tm = m.worldTransforms[a];
    // Without a previous match record the state stays at its defaults, and the checks below start
    // with no history.
    if (pm != nullptr && b < pm->worldTransforms.size()) tm.takeStateOf(pm->worldTransforms[b]);
    const MatrixGroup& g = worldGroup(cur, a);
    tm.checkPosition(prev.worldTransforms[b], cur.worldTransforms[a], g.pos);
    tm.checkRotation(g.rot, g.scale, g.skew);
    tm.setPerspective(g.persp);
    tm.decomposeMatrix(cur.worldTransforms[a], g.mode != 0);
    tm.matchIndex = b;
    tm.matched = true;
    m.prevWorldUsed[b] = true;

    VelocityChange change;
    const auto [start, end] = vertexRange(cur, a);
    const auto [pstart, pend] = vertexRange(prev, b);
    const std::uint32_t n = end - start;
    // With different vertex counts there is no one-to-one pairing to subtract, so no velocities
    // are written.
    if (n != pend - pstart) return change;
    bool positionsDiffer = false;
    // Positions are also hashed when tc is 2, because that mode drops texture coordinate
    // velocities as soon as the positions differ.
    if (g.vert != 0 || g.tc == 2) {
        positionsDiffer = blockHash(cur.positions, start, n, 3) != blockHash(prev.positions, pstart, n, 3);
        // Both lists are checked up to the end of their range before the subtraction. Equal
        // positions need no deltas, so they raise no upload.
        if (g.vert != 0 && positionsDiffer && cur.velocities.size() >= std::size_t(end) * 3 &&
            prev.positions.size() >= std::size_t(pstart + n) * 3) {
            for (std::size_t i = 0; i < std::size_t(n) * 3; ++i) {
                cur.velocities[std::size_t(start) * 3 + i] =
                    cur.positions[std::size_t(start) * 3 + i] - prev.positions[std::size_t(pstart) * 3 + i];
            }
            change.positions = true;
        }
    }
    if (g.tc != 0) {
        // Set before the skip test, so the texture coordinate list is uploaded for any nonzero tc,
        // even if no new deltas are written here.
        change.texcoords = true;
        const bool skip = (g.tc == 2 && positionsDiffer) ||
                          blockHash(cur.texcoords, start, n, 2) == blockHash(prev.texcoords, pstart, n, 2);
        if (!skip && cur.texcoordVelocities.size() >= std::size_t(end) * 2 &&
            cur.texcoords.size() >= std::size_t(end) * 2 && prev.texcoords.size() >= std::size_t(pstart + n) * 2) {
            for (std::size_t v = 0; v < n; ++v) {
                for (std::size_t k = 0; k < 2; ++k) {
                    float d = cur.texcoords[(start + v) * 2 + k] - prev.texcoords[(pstart + v) * 2 + k];
                    const float wrap = frame.texcoordWrap[k];
                    // Takes the shorter way round a wrapping texture. With a wrap of 32, a step
                    // from 0.5 to 31.5 gives 31, which rounds to one whole wrap and becomes -1. A
                    // wrap of zero or less disables this.
                    if (wrap > 0.0f && std::fabs(d) > wrap / 2) d -= float(std::lround(d / wrap)) * wrap;
                    cur.texcoordVelocities[(start + v) * 2 + k] = d;
                }
            }
        }
    }
    return change;
}

// Merges by OR, so a later transform cannot cancel an upload that an earlier one asked for. Empty
// changes add no entry, which lets matchWithPrevious treat an empty map as nothing to upload.
void GameFrame::MatchPass::recordVelocityChange(std::uint32_t w, VelocityChange change) {
    if (!change.positions && !change.texcoords) return;
    VelocityChange& entry = velocityChanges[w];
    entry.positions = entry.positions || change.positions;
    entry.texcoords = entry.texcoords || change.texcoords;
}

// Greedy one-to-one pairing by the summed projection and view differences of the groups' first
// members. With distances 0-1 at 0.1, 1-1 at 0.2, 0-0 at 0.5 and 1-0 at 0.9, it takes 0-1 and then
// 1-0. There is no upper limit on the distance, and surplus groups on either side stay unmatched.
void GameFrame::MatchPass::mapProjectionGroups(const std::vector<ProjectionGroup>& groups,
                                               const std::vector<ProjectionGroup>& previousGroups) {
    FrameMapScratch& s = frameMapScratch.get();
    s.distances.clear();
    for (std::uint32_t i = 0; i < groups.size(); ++i) {
        for (std::uint32_t j = 0; j < previousGroups.size(); ++j) {
            const float d = matrixDifference(projOf(ring, groups[i].front()), projOf(ring, previousGroups[j].front())) +
                            matrixDifference(viewOf(ring, groups[i].front()), viewOf(ring, previousGroups[j].front()));
            s.distances.emplace_back(i, j, d);
        }
    }
    // The stable sort keeps equal distances in the order they were added, so ties go to the lower
    // current index and then the lower previous one, with the same result on each run.
    std::stable_sort(s.distances.begin(), s.distances.end(),
                     [](const auto& x, const auto& y) { return std::get<2>(x) < std::get<2>(y); });
    s.used.assign(groups.size(), false);
    s.previousUsed.assign(previousGroups.size(), false);
    for (const auto& [i, j, d] : s.distances) {
        if (s.used[i] || s.previousUsed[j]) continue;
        s.used[i] = true;
        s.previousUsed[j] = true;
        matchProjectionGroup(groups[i], previousGroups[j]);
    }
}

MatchResult GameFrame::matchWithPrevious(const WorkloadRing& ring, const GameFrame& previous,
                                         BufferUploadSink& uploader) {
    MatchResult result;
    matched = true;
    FrameMapScratch& scratch = frameMapScratch.get();
    scratch.velocityChanges.clear();
    MatchPass pass{ring, *this, previous, result, scratch.velocityChanges};

    // Workloads are paired by their position in the two frames. If one frame has more, the surplus
    // is not matched.
    for (std::size_t i = 0; i < workloads.size() && i < previous.workloads.size(); ++i) {
        const std::uint32_t w = workloads[i] & 3u;
        const std::uint32_t pw = previous.workloads[i] & 3u;
        WorkloadMatch& m = workloadMatches[w];
        const WorkloadDrawData& cur = ring[w]->drawData;
        const WorkloadDrawData& prev = ring[pw]->drawData;
        m.prevWorkload = pw;
        m.valid = true;
        m.viewProjTransforms.assign(cur.viewProjTransforms.size(), TransformMatch{});
        m.worldTransforms.assign(cur.worldTransforms.size(), TransformMatch{});
        m.tiles.assign(cur.rdpTiles.size(), TileMatch{});
        m.lookAts.assign(cur.rspLookAts.size(), LookAtMatch{});
        // The flags for used entries are sized by the previous workload, unlike the match lists
        // above, which follow the current one.
        m.prevWorldUsed.assign(prev.worldTransforms.size(), false);
        m.prevTileUsed.assign(prev.rdpTiles.size(), false);
        m.prevLookAtUsed.assign(prev.rspLookAts.size(), false);

        auto& index = transformGroupIndex[w];
        auto& ungrouped = ungroupedWorldTransforms[w];
        index.clear();
        ungrouped.clear();
        for (std::uint32_t t = 0; t < cur.worldTransforms.size(); ++t) {
            const MatrixGroup& g = worldGroup(cur, t);
            // Default-id transforms are left out entirely, and those with id 0 are only listed as
            // ungrouped. Of the rest, only groups with order 0 are matched through the id index.
            if (g.id == kDefaultGroupId) continue;
            if (g.id == 0) {
                ungrouped.push_back(t);
            } else if (g.order == 0) {
                index.emplace(g.id, t);
            }
        }

        const WorkloadMatch* pm = pass.previousMatch(pw);
        // A merge of the two ordered indexes: the k-th transform of an id pairs with the k-th previous one.
        const auto& previousIndex = previous.transformGroupIndex[pw];
        auto a = index.begin();
        auto b = previousIndex.begin();
        MatchPass::VelocityChange raised;
        // With current ids 5, 5, 9 and previous ids 5, 9, 9, the first 5 pairs with the 5, the
        // second 5 is passed over, and the 9 pairs with the first previous 9. Leftovers on either
        // side stay unmatched.
        while (a != index.end() && b != previousIndex.end()) {
            if (a->first < b->first) {
                ++a;
            } else if (b->first < a->first) {
                ++b;
            } else {
                // prevWorldUsed has one flag per previous world transform, so this check also
                // covers the matrix lookup inside matchWorldTransform.
                if (b->second < m.prevWorldUsed.size()) {
                    const auto change = pass.matchWorldTransform(w, pw, m, pm, a->second, b->second);
                    raised.positions = raised.positions || change.positions;
                    raised.texcoords = raised.texcoords || change.texcoords;
                }
                ++a;
                ++b;
            }
        }
        pass.recordVelocityChange(w, raised);
        for (std::uint32_t t : ungrouped) m.worldTransforms[t] = TransformMatch{};
    }

    // Perspective groups are paired only with perspective ones and orthographic only with
    // orthographic ones. This comes before the uploads are gathered, so the velocity map is read
    // only once matching is over.
    pass.mapProjectionGroups(perspectiveGroups, previous.perspectiveGroups);
    pass.mapProjectionGroups(orthographicGroups, previous.orthographicGroups);

    if (!scratch.velocityChanges.empty()) {
        const auto r32f = static_cast<std::uint32_t>(rhi::PixelFormat::R32_FLOAT);
        std::vector<BufferUpload> uploads;
        for (const auto& [w, change] : scratch.velocityChanges) {
            WorkloadDrawData& data = ring[w]->drawData;
            // Describes a whole list, not just the changed ranges. Since the stride is one float,
            // the end is counted in floats and not in vertices. The source points into the
            // workload's vector, which must not be resized while the uploader may still read it.
            auto add = [&](const std::vector<float>& list, std::uint32_t slot) {
                BufferUpload u;
                u.source = list.data();
                u.first = 0;
                u.end = list.size();
                u.stride = sizeof(float);
                u.usageFlags = rhi::BufferFlag::FORMATTED;
                u.viewFormats = {r32f};
                u.target = &data.buffers[slot];
                uploads.push_back(std::move(u));
            };
            if (change.positions) add(data.velocities, DrawBufferSlot::kVelocities);
            if (change.texcoords) add(data.texcoordVelocities, DrawBufferSlot::kTexcoordVelocities);
        }
        uploader.submit(uploads);
        // Tells the caller that an upload was submitted through the sink; it is not set when the
        // map is empty.
        result.velocityUploadsSubmitted = true;
    }
    return result;
}

}  // namespace Opal
