/*
 * Blends the current frame's matrices, tiles and look-at vectors with those of matched earlier
 * workloads, at weights taken from an InterpolationContext, and queues the results for upload.
 * Each interpolate function writes into lists held by the workload's own draw data; the uploader
 * method of the same kind then passes pointers to those lists to its sink, so blending has to come
 * first. View and projection matrices are handled per projection group, where the aspect
 * correction and the debug camera are applied as well. Matrices without a match fall back to the
 * current frame's values.
 */
#include "opal/transform_interpolation.hpp"

#include <algorithm>
#include <cmath>

#include "match_pass.hpp"
#include "opal/draw_buffer_slots.hpp"

namespace Opal {

namespace {

constexpr std::uint32_t kUploadUsage = 4;

// Hamilton product a * b with w stored last, at index 3. Operand order matters.
float4 multiplyQuaternion(const float4& a, const float4& b) {
    return {a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1], a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
            a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3], a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]};
}

float dot4(const float4& a, const float4& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3]; }

// Brings a mirrored decomposition's rotation next to the other one's: the half turn about X, Y or
// Z that lies closest, with the two scale components across that axis negated.
void alignMirrored(DecomposedTransform& from, const DecomposedTransform& to) {
    // The absolute value is taken because q and -q are the same rotation. Starting from the
    // unturned rotation means a half turn is chosen only when it lies strictly closer.
    float best = std::fabs(dot4(from.rotation, to.rotation));
    int bestAxis = -1;
    float4 bestRotation = from.rotation;
    for (int axis = 0; axis < 3; ++axis) {
        float4 halfTurn{};
        halfTurn[axis] = 1.0f;
        const float4 candidate = multiplyQuaternion(from.rotation, halfTurn);
        const float d = std::fabs(dot4(candidate, to.rotation));
        if (d > best) {
            best = d;
            bestAxis = axis;
            bestRotation = candidate;
        }
    }
    if (bestAxis < 0) return;
    from.rotation = bestRotation;
    for (int k = 0; k < 3; ++k) {
        // A half turn about X negates Y and Z, so negating those two scale components offsets it:
        // axis 0 turns scale (-1, 1, 1) into (-1, -1, -1). Two sign changes leave the sign of the
        // product as it was, so the mirroring itself stays.
        if (k != bestAxis) from.scale[k] = -from.scale[k];
    }
}

// The view matrix is multiplied by the projection in row-vector order, so the first column alone
// produces clip-space x; y, z and w are left untouched.
void scaleFirstColumn(float4x4& m, float a) {
    for (float4& row : m) row[0] *= a;
}

struct IntRect {
    long left, top, right, bottom;
};

// The automatic aspect correction: a wide viewport with the default origin spanning its pair.
bool needsAutomaticAspect(const Workload& workload, const FramebufferPair& pair, const Projection& projection,
                          std::uint32_t t) {
    const WorkloadDrawData& d = workload.drawData;
    if (t >= d.rspViewports.size() || t >= d.viewportOrigins.size() || std::size_t(t) * 4 + 3 >= d.viewportClipRatios.size()) {
        return false;
    }
    const RSPViewport& vp = d.rspViewports[t];
    const std::int16_t* k = &d.viewportClipRatios[std::size_t(t) * 4];
    // Corners are worked out in quarter pixels to match the draw rectangle: translate 160, scale
    // 160 and ratios 1 and -1 give x from 0 to 1280, which is 320 pixels.
    const long x0 = std::lround((vp.translate[0] - k[0] * vp.scale[0]) * 4);
    const long y0 = std::lround((vp.translate[1] - k[1] * vp.scale[1]) * 4);
    const long x1 = std::lround((vp.translate[0] - k[2] * vp.scale[0]) * 4);
    const long y1 = std::lround((vp.translate[1] - k[3] * vp.scale[1]) * 4);
    const QuarterPixelRect& s = projection.drawRect;
    // Either corner may be the smaller one, depending on the signs of ratio and scale, so each
    // axis is sorted before it is cut to the projection's draw rectangle.
    const IntRect r{std::max(std::min(x0, x1), long(s.ulx)), std::max(std::min(y0, y1), long(s.uly)),
                    std::min(std::max(x0, x1), long(s.lrx)), std::min(std::max(y0, y1), long(s.lry))};
    if (r.left >= r.right || r.top >= r.bottom) return false;
    if (d.viewportOrigins[t] != 2048) return false;
    if (r.left > pair.drawColorRect.ulx || r.right < pair.drawColorRect.lrx) return false;
    // Adding 3 before the shift rounds up to whole pixels: 1280 gives 320 and 1281 gives 321. A
    // square area does not count as wide.
    const long width = ((r.right + 3) >> 2) - ((r.left + 3) >> 2);
    const long height = ((r.bottom + 3) >> 2) - ((r.top + 3) >> 2);
    return width > height;
}

void interpolateProjectionGroup(const InterpolationContext& context, const ProjectionGroup& group,
                                std::uint32_t groupIndex) {
    for (const ProjectionIndex& c : group) {
        Workload& workload = *context.ring[c.workload];
        WorkloadDrawData& d = workload.drawData;
        const FramebufferPair& pair = workload.framebufferPairs[c.pair];
        const Projection& projection = pair.projections[c.projection];
        if (projection.drawRect.ulx > projection.drawRect.lrx || projection.drawRect.uly > projection.drawRect.lry) continue;
        const std::uint32_t t = projection.transformsIndex;
        const WorkloadMatch& m = context.current.workloadMatches[c.workload & 3u];
        const bool camera = hasDebugCamera(context);
        const TransformMatch* tm = nullptr;
        // While the debug camera is active no match is used in any group, so the current and
        // previous lists get equal matrices.
        if (m.valid && !camera && t < m.viewProjTransforms.size() && m.viewProjTransforms[t].matched) {
            tm = &m.viewProjTransforms[t];
        }

        const std::uint8_t aspectMode = viewProjGroup(d, t).aspect;
        float a = 1.0f;
        // Mode 2 forces the correction, mode 0 leaves the choice to needsAutomaticAspect, and
        // other values keep a at 1. With an aspectRatioScale of 1.25, a becomes 0.8 and x is
        // squeezed by that much.
        if (aspectMode == 2 || (aspectMode == 0 && needsAutomaticAspect(workload, pair, projection, t))) {
            a = 1.0f / context.aspectRatioScale;
        }

        auto& lists = d.projectionInterpolation;
        // Starting again from the game's matrices keeps the aspect factor from being multiplied in
        // twice when two projections share index t.
        lists[kInterpolatedView][t] = d.viewTransforms[t];
        lists[kInterpolatedProj][t] = d.projTransforms[t];
        lists[kInterpolatedViewProj][t] = d.viewProjTransforms[t];
        // Orthographic groups are numbered from 0 too, so the index alone could pick one of them;
        // the type check rules that out.
        if (camera && projection.type == kProjectionPerspective && groupIndex == context.debugCamera->groupIndex) {
            lists[kInterpolatedView][t] = context.debugCamera->view;
            lists[kInterpolatedProj][t] = context.debugCamera->projection;
        }
        scaleFirstColumn(lists[kInterpolatedProj][t], a);
        // Copies, because the list entries they come from are overwritten below while both are
        // still needed.
        const float4x4 p = lists[kInterpolatedProj][t];
        const float4x4 v = lists[kInterpolatedView][t];
        if (tm != nullptr) {
            const WorkloadDrawData& prev = context.ring[m.prevWorkload]->drawData;
            const float4x4& prevView = prev.viewTransforms[tm->matchIndex];
            // Both lists blend the same two game frames and differ only in the weight, so the
            // previous list describes an earlier point of the same movement.
            lists[kInterpolatedView][t] = tm->interpolate(context.curFrameWeight, prevView, v, true);
            lists[kPrevView][t] = tm->interpolate(context.prevFrameWeight, prevView, v, true);
            if (tm->interpolatePosition || tm->interpolateRotation) {
                float4x4 prevProj = prev.projTransforms[tm->matchIndex];
                // The earlier projection is stored without the correction, so it gets the current
                // factor before blending; otherwise the picture's width would shift with the
                // weight.
                scaleFirstColumn(prevProj, a);
                lists[kInterpolatedProj][t] = lerpMatrix(prevProj, p, context.curFrameWeight);
                lists[kPrevProj][t] = lerpMatrix(prevProj, p, context.prevFrameWeight);
            } else {
                lists[kInterpolatedProj][t] = p;
                lists[kPrevProj][t] = p;
            }
        } else {
            lists[kPrevView][t] = v;
            lists[kPrevProj][t] = p;
        }
        multiplyMatrix(lists[kInterpolatedViewProj][t], lists[kInterpolatedView][t], lists[kInterpolatedProj][t]);
        multiplyMatrix(lists[kPrevViewProj][t], lists[kPrevView][t], lists[kPrevProj][t]);
    }
}

}  // namespace

// Works in one of two ways: a blend of matrix parts taken from the two arguments, or a blend of
// the stored decompositions that is then recomposed, in which case from and to are not read.
float4x4 TransformMatch::interpolate(float weight, const float4x4& from, const float4x4& to, bool spherical) const {
    const DecomposedTransform& older = decomposition[currentDecomposition == 0 ? 1 : 0];
    const DecomposedTransform& newer = decomposition[currentDecomposition];
    if (!decompose || !older.valid || !newer.valid) {
        return lerpTransformParts(from, to, interpolatePosition, interpolateRotation, interpolatePerspective, weight);
    }
    // A copy, since alignMirrored rewrites rotation and scale and the stored entry has to stay
    // unchanged for the next weight.
    DecomposedTransform f = older;
    if (f.flipped != newer.flipped) alignMirrored(f, newer);
    const DecomposedTransform dt = lerpDecomposedTransform(f, newer, weight, interpolatePosition, interpolateRotation,
                                                           interpolateScale, interpolateSkew, interpolatePerspective,
                                                           spherical);
    return composeTransform(dt.rotation, dt.scale, dt.skew, dt.translation, dt.perspective);
}

DebugCamera debugCameraOf(const DebuggerCamera& camera) {
    return {camera.freeCameraEnabled, camera.cameraWord, camera.viewMatrix, camera.projectionMatrix};
}

bool hasDebugCamera(const InterpolationContext& context) {
    return context.debugCamera != nullptr && context.debugCamera->active;
}

void interpolateViewProjTransforms(const InterpolationContext& context) {
    for (std::uint32_t w : context.current.workloads) {
        WorkloadDrawData& d = context.ring[w]->drawData;
        auto& lists = d.projectionInterpolation;
        // Filling all six lists first gives them the size the group pass needs to write by index,
        // and leaves the game's matrices in place for transforms that no projection refers to.
        lists[kInterpolatedView] = lists[kPrevView] = d.viewTransforms;
        lists[kInterpolatedProj] = lists[kPrevProj] = d.projTransforms;
        lists[kInterpolatedViewProj] = lists[kPrevViewProj] = d.viewProjTransforms;
    }
    for (std::uint32_t i = 0; i < context.current.perspectiveGroups.size(); ++i) {
        interpolateProjectionGroup(context, context.current.perspectiveGroups[i], i);
    }
    for (std::uint32_t i = 0; i < context.current.orthographicGroups.size(); ++i) {
        interpolateProjectionGroup(context, context.current.orthographicGroups[i], i);
    }
}

// The list kInverseWorld is filled from this, so it holds transposed inverses and not plain ones.
float4x4 inverseTranspose(const float4x4& m) {
    const float4x4 inverse = invertMatrix(m);
    float4x4 result;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) result[r][c] = inverse[c][r];
    }
    return result;
}

void interpolateWorldTransforms(const InterpolationContext& context) {
    for (std::uint32_t w : context.current.workloads) {
        WorkloadDrawData& d = context.ring[w]->drawData;
        auto& lists = d.worldInterpolation;
        // The lists are rebuilt with one entry per world transform, so index i means the same
        // transform in each list filled below. uploadWorldTransforms relies on this when it uses a
        // single count.
        for (auto& list : lists) list.clear();
        const WorkloadMatch& m = context.current.workloadMatches[w & 3u];
        for (std::uint32_t i = 0; i < d.worldTransforms.size(); ++i) {
            const float4x4& cur = d.worldTransforms[i];
            if (m.valid && i < m.worldTransforms.size() && m.worldTransforms[i].matched) {
                const TransformMatch& tm = m.worldTransforms[i];
                const float4x4& prev = context.ring[m.prevWorkload]->drawData.worldTransforms[tm.matchIndex];
                const float4x4 c = tm.interpolate(context.curFrameWeight, prev, cur, true);
                lists[kInterpolatedWorld].push_back(c);
                lists[kInverseWorld].push_back(inverseTranspose(c));
                lists[kPrevWorld].push_back(tm.interpolate(context.prevFrameWeight, prev, cur, true));
            } else {
                // Without a match the same matrix serves as current and previous, so the transform
                // shows no motion.
                lists[kInterpolatedWorld].push_back(cur);
                lists[kInverseWorld].push_back(inverseTranspose(cur));
                lists[kPrevWorld].push_back(cur);
            }
        }
    }
}

void interpolateTiles(const InterpolationContext& context) {
    for (std::uint32_t w : context.current.workloads) {
        const WorkloadMatch& m = context.current.workloadMatches[w & 3u];
        if (!m.valid) continue;
        WorkloadDrawData& d = context.ring[w]->drawData;
        // A fresh copy each time, so another weight for the same workload starts from the game's
        // coordinates and not from blended ones.
        d.interpolatedRdpTiles = d.rdpTiles;
        for (std::uint32_t i = 0; i < d.interpolatedRdpTiles.size() && i < m.tiles.size(); ++i) {
            const TileMatch& tm = m.tiles[i];
            if (!tm.matched) continue;
            RDPTile& tile = d.interpolatedRdpTiles[i];
            float* coordinates[4] = {&tile.uls, &tile.ult, &tile.lrs, &tile.lrt};
            // Weight 0 gives the base and weight 1 the tile's own coordinate: base 10, current 14
            // and weight 0.25 give 11. The order of the pointers has to match the order of base.
            for (int k = 0; k < 4; ++k) {
                *coordinates[k] = (*coordinates[k] - tm.base[k]) * context.curFrameWeight + tm.base[k];
            }
        }
    }
}

void interpolateLookAts(const InterpolationContext& context) {
    // The share of the movement to take back: at weight 0.75 a delta of 0.4 moves x from 1.0 to
    // 0.9.
    const float back = 1.0f - context.curFrameWeight;
    for (std::uint32_t w : context.current.workloads) {
        const WorkloadMatch& m = context.current.workloadMatches[w & 3u];
        if (!m.valid) continue;
        WorkloadDrawData& d = context.ring[w]->drawData;
        d.interpolatedLookAts = d.rspLookAts;
        for (std::uint32_t i = 0; i < d.interpolatedLookAts.size() && i < m.lookAts.size(); ++i) {
            const LookAtMatch& lm = m.lookAts[i];
            if (!lm.matched) continue;
            RSPLookAt& l = d.interpolatedLookAts[i];
            for (int k = 0; k < 3; ++k) {
                l.x[k] -= back * lm.deltaX[k];
                l.y[k] -= back * lm.deltaY[k];
            }
        }
    }
}

// Only pointers are recorded, so the source list and the target buffer must stay in place until
// the sink has consumed them.
void InterpolationUploader::add(const void* source, std::uint64_t count, std::uint64_t stride, StagedBuffer& target) {
    BufferUpload u;
    u.source = source;
    u.first = 0;
    u.end = count;
    u.stride = stride;
    u.usageFlags = kUploadUsage;
    u.target = &target;
    uploads.push_back(std::move(u));
}

// Without a sink nothing is sent. The list is kept after a submission, until the next upload call
// clears it.
void InterpolationUploader::submit() {
    if (sink != nullptr) sink->submit(uploads);
}

void InterpolationUploader::uploadViewProjTransforms(const InterpolationContext& context) {
    uploads.clear();
    for (std::uint32_t w : context.current.workloads) {
        WorkloadDrawData& d = context.ring[w]->drawData;
        // interpolateViewProjTransforms has to have run: the count comes from the game's list and
        // the pointer from the interpolated one, which that function makes equally long.
        add(d.projectionInterpolation[kInterpolatedViewProj].data(), d.viewProjTransforms.size(), sizeof(float4x4),
            d.buffers[DrawBufferSlot::kInterpolatedViewProjTransforms]);
    }
    submit();
}

void InterpolationUploader::uploadWorldTransforms(const InterpolationContext& context) {
    uploads.clear();
    for (std::uint32_t w : context.current.workloads) {
        WorkloadDrawData& d = context.ring[w]->drawData;
        const std::uint64_t count = d.worldTransforms.size();
        add(d.worldInterpolation[kInterpolatedWorld].data(), count, sizeof(float4x4),
            d.buffers[DrawBufferSlot::kInterpolatedWorldTransforms]);
        add(d.worldInterpolation[kPrevWorld].data(), count, sizeof(float4x4), d.buffers[DrawBufferSlot::kPrevWorldTransforms]);
        add(d.worldInterpolation[kInverseWorld].data(), count, sizeof(float4x4),
            d.buffers[DrawBufferSlot::kInverseWorldTransforms]);
    }
    submit();
}

void InterpolationUploader::uploadTiles(const InterpolationContext& context) {
    uploads.clear();
    for (std::uint32_t w : context.current.workloads) {
        // interpolateTiles skips the same workloads, so their interpolated lists may be empty or
        // left from earlier.
        if (!context.current.workloadMatches[w & 3u].valid) continue;
        WorkloadDrawData& d = context.ring[w]->drawData;
        add(d.interpolatedRdpTiles.data(), d.rdpTiles.size(), sizeof(RDPTile), d.buffers[DrawBufferSlot::kRDPTiles]);
    }
    if (!uploads.empty()) submit();
}

void InterpolationUploader::uploadLookAts(const InterpolationContext& context) {
    uploads.clear();
    for (std::uint32_t w : context.current.workloads) {
        if (!context.current.workloadMatches[w & 3u].valid) continue;
        WorkloadDrawData& d = context.ring[w]->drawData;
        add(d.interpolatedLookAts.data(), d.rspLookAts.size(), sizeof(RSPLookAt), d.buffers[DrawBufferSlot::kRSPLookAts]);
    }
    // The list is empty when no workload had a valid match; a caller can test for that before it
    // waits on the sink.
    if (!uploads.empty()) submit();
}

}  // namespace Opal
