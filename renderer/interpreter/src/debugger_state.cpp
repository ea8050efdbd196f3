/*
 * Lets the debugger find, select and colour draw calls of a recorded workload, and steer a free
 * camera. Picking walks pairs, projections and calls in frame order, turns what lies under the
 * cursor into depths and sorts them; call references are index triples, so they have to be checked
 * against the workload they are used with. The highlight pass writes colours into the workload's
 * calls. The camera functions keep the view matrix and its inverse in step, whichever of the two
 * they edit.
 */
#include "opal/debugger_state.hpp"

#include <algorithm>
#include <cmath>

#include "opal/color_conversions.hpp"
#include "opal/workload.hpp"

namespace Opal {

namespace {

// The depth is the sort key of a pick: the smallest comes first, as the call nearest the viewer.
struct Hit {
    CallReference call;
    float depth = 0.0f;
};

struct Corner {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// The triangle's depth under the cursor, or a negative value when the cursor misses it or the
// depth lies outside 0..1.
float triangleDepthAt(const Corner& p0, const Corner& p1, const Corner& p2, float x, float y) {
    // Solves cursor = p0 + u * (p1 - p0) + v * (p2 - p0). With p0 (0,0), p1 (4,0), p2 (0,4) and
    // the cursor at (1,1), the denominator is 16 and u = v = 0.25. Reversed winding flips the sign
    // of numerators and denominator alike, so triangles are hit from both sides.
    const float ax = p1.x - p0.x, ay = p1.y - p0.y;
    const float bx = p2.x - p0.x, by = p2.y - p0.y;
    const float denominator = ax * by - bx * ay;
    // A triangle without area, seen edge-on or collapsed, cannot be hit and would divide by zero.
    if (denominator == 0.0f) return -1.0f;
    const float px = x - p0.x, py = y - p0.y;
    const float u = (px * by - bx * py) / denominator;
    const float v = (ax * py - px * ay) / denominator;
    // Written as a negated test so that NaN coordinates count as a miss.
    if (!(u >= 0.0f && v >= 0.0f && u + v <= 1.0f)) return -1.0f;
    const float z = p0.z + u * (p1.z - p0.z) + v * (p2.z - p0.z);
    return (z >= 0.0f && z <= 1.0f) ? z : -1.0f;
}

// Corner c of triangle t of a call, or false when the frame's lists do not hold it.
bool cornerOf(const WorkloadDrawData& data, const Projection& projection, const DrawCall& call, std::uint32_t t,
              std::uint32_t c, Corner& out) {
    // The 64-bit arithmetic keeps large starts and triangle numbers from wrapping past the bounds
    // checks below.
    const std::uint64_t slot = 3ull * t + c;
    // 3D calls reach their vertices through the face indices and use the screen positions; the
    // others store three consecutive raw vertices per triangle.
    if (projection.is3D()) {
        const std::uint64_t face = std::uint64_t{call.faceIndicesStart} + slot;
        if (face >= data.faceIndices.size()) return false;
        const std::uint32_t vertex = data.faceIndices[face];
        if (vertex >= data.screenPositions.size()) return false;
        const float4& p = data.screenPositions[vertex];
        out = {p[0], p[1], p[2]};
        return true;
    }
    const std::uint64_t vertex = std::uint64_t{call.rawVertexStart} + slot;
    // Raw positions take four floats per vertex, and the whole vertex must be present. A start of
    // 6 with t = 1 and c = 2 gives vertex 11, floats 44 to 47, so the list needs at least 48.
    if (4 * vertex + 3 >= data.rawPositions.size()) return false;
    const float* p = &data.rawPositions[4 * vertex];
    out = {p[0], p[1], p[2]};
    return true;
}

// Picks a colour that depends on the group alone: calls sharing an id share a colour. Id 0 has one
// fixed colour, while id -1 is seeded by the matrix index instead, so that unnamed groups can be
// told apart. Unnamed groups vary mostly in blue, named ones mostly in red.
std::uint32_t groupColor(std::int32_t id, std::uint32_t matrixIndex) {
    const HighlightColors& colors = highlightColors();
    if (id == 0) return colors.ungrouped;
    std::uint32_t seed = id == -1 ? matrixIndex : static_cast<std::uint32_t>(id);
    const float r1 = randomUnitFloat(seed);
    const float r2 = randomUnitFloat(seed);
    if (id == -1) {
        const float4& base = colors.unnamedGroupBase;
        return packRGBA8({base[0], base[1] + 0.25f * r2, base[2] + 0.75f * r1, base[3]});
    }
    const float4& base = colors.groupBase;
    return packRGBA8({base[0] + 0.75f * r2, base[1] + 0.25f * r1, base[2], base[3]});
}

}  // namespace

const HighlightColors& highlightColors() {
    // Built once, on the first call. The values are matched to the members by position, so
    // reordering the struct's members means reordering these as well.
    static const HighlightColors colors{
        packRGBA8({1.0f, 0.0f, 1.0f, 0.5f}),    packRGBA8({0.25f, 0.75f, 0.25f, 0.5f}),
        packRGBA8({0.25f, 0.25f, 0.75f, 0.5f}), packRGBA8({0.75f, 0.25f, 0.25f, 0.5f}),
        packRGBA8({0.25f, 0.25f, 0.25f, 0.5f}), packRGBA8({0.25f, 0.25f, 0.25f, 0.5f}),
        {0.0f, 0.0f, 0.25f, 0.5f},              {0.25f, 0.0f, 0.0f, 0.5f},
    };
    return colors;
}

// Checks each level before indexing into it, against both the recorded count and the real list
// length, because the two are kept separately and either may be the smaller.
bool DebuggerState::exists(const Workload& workload, const CallReference& call) {
    if (call.pair >= workload.framebufferPairCount || call.pair >= workload.framebufferPairs.size()) return false;
    const FramebufferPair& pair = workload.framebufferPairs[call.pair];
    if (call.projection >= pair.projectionCount || call.projection >= pair.projections.size()) return false;
    const Projection& projection = pair.projections[call.projection];
    return call.call < projection.drawCallCount && call.call < projection.drawCalls.size();
}

// Replaces the picked calls with those under the cursor, nearest first, and returns true. When
// nothing is hit it returns false and leaves the previous picks as they were.
bool DebuggerState::pickCalls(const Workload& workload, std::array<float, 2> cursor) {
    // Rectangles are tested in quarter pixels: a cursor at 10.3 becomes 41. Triangles use the
    // unscaled cursor.
    const auto qx = static_cast<std::int32_t>(std::lround(cursor[0] * 4.0f));
    const auto qy = static_cast<std::int32_t>(std::lround(cursor[1] * 4.0f));
    const WorkloadDrawData& data = workload.drawData;
    const std::uint32_t pairCount = std::min<std::uint32_t>(workload.framebufferPairCount,
                                                            static_cast<std::uint32_t>(workload.framebufferPairs.size()));
    // The frame's number of calls is needed up front, to give rectangles a depth from their place
    // in the drawing order.
    std::uint32_t total = 0;
    for (std::uint32_t p = 0; p < pairCount; ++p) {
        const FramebufferPair& pair = workload.framebufferPairs[p];
        for (std::uint32_t j = 0; j < std::min<std::size_t>(pair.projectionCount, pair.projections.size()); ++j) {
            total += pair.projections[j].drawCallCount;
        }
    }
    std::vector<Hit> hits;
    std::uint32_t n = 0;
    for (std::uint32_t p = 0; p < pairCount; ++p) {
        const FramebufferPair& pair = workload.framebufferPairs[p];
        const std::uint32_t projections = std::min<std::uint32_t>(pair.projectionCount,
                                                                  static_cast<std::uint32_t>(pair.projections.size()));
        for (std::uint32_t j = 0; j < projections; ++j) {
            const Projection& projection = pair.projections[j];
            const std::uint32_t calls = std::min<std::uint32_t>(projection.drawCallCount,
                                                                static_cast<std::uint32_t>(projection.drawCalls.size()));
            for (std::uint32_t k = 0; k < calls; ++k, ++n) {
                const DrawCall& call = projection.drawCalls[k];
                if (projection.type == kProjectionRectangle) {
                    if (call.rect.contains(qx, qy)) {
                        // Later rectangles cover earlier ones, so their depth falls with the call
                        // number: among 10 calls the first gets 1.0 and the last 0.1. That stays
                        // within the 0..1 range of triangle depths, so both kinds sort together.
                        hits.push_back({{p, j, k}, 1.0f - static_cast<float>(n) / static_cast<float>(total)});
                    }
                    continue;
                }
                for (std::uint32_t t = 0; t < call.triangleCount; ++t) {
                    Corner c0, c1, c2;
                    if (!cornerOf(data, projection, call, t, 0, c0) || !cornerOf(data, projection, call, t, 1, c1) ||
                        !cornerOf(data, projection, call, t, 2, c2)) {
                        break;  // the frame's lists end before the call's triangles do
                    }
                    const float depth = triangleDepthAt(c0, c1, c2, cursor[0], cursor[1]);
                    if (depth >= 0.0f) {
                        hits.push_back({{p, j, k}, depth});
                        // One triangle under the cursor is enough to list the call, with that
                        // triangle's depth.
                        break;
                    }
                }
            }
        }
    }
    if (hits.empty()) return false;
    // A stable sort keeps calls of equal depth in drawing order.
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.depth < b.depth; });
    pickedCalls.clear();
    for (const Hit& hit : hits) {
        if (std::find(pickedCalls.begin(), pickedCalls.end(), hit.call) == pickedCalls.end()) {
            pickedCalls.push_back(hit.call);
        }
    }
    return true;
}

void DebuggerState::selectCall(const CallReference& call) {
    selected = call;
    // Both of these are choices within the previously selected call, so they are reset and do not
    // carry over to the new one.
    selectedLoadOperation = -1;
    selectedTextureTile = -1;
    focusPending = true;
}

void DebuggerState::enableFreeCamera(const Workload& workload, std::uint32_t pair, std::uint32_t projection) {
    // Enabled before the checks below: with indices the workload does not hold, the camera is
    // still switched on and keeps the matrices it already had.
    camera.freeCameraEnabled = true;
    camera.cameraWord = 0;
    if (pair >= workload.framebufferPairs.size() || projection >= workload.framebufferPairs[pair].projections.size()) {
        return;
    }
    // One index serves both the view and the projection list, hence the two bounds checks.
    const std::uint32_t t = workload.framebufferPairs[pair].projections[projection].transformsIndex;
    const WorkloadDrawData& data = workload.drawData;
    if (t >= data.viewTransforms.size() || t >= data.projTransforms.size()) return;
    camera.viewMatrix = data.viewTransforms[t];
    camera.inverseViewMatrix = invertMatrix(camera.viewMatrix);
    camera.projectionMatrix = data.projTransforms[t];
    camera.nearPlane = projectionNearPlane(camera.projectionMatrix);
    camera.farPlane = projectionFarPlane(camera.projectionMatrix);
    camera.fieldOfView = projectionFieldOfView(camera.projectionMatrix);
}

// Rewrites the highlight colour of the workload's calls according to the active view; native
// samplers take precedence over transform groups. It walks the full lists rather than the recorded
// counts.
void DebuggerState::applyHighlightColors(Workload& workload) const {
    const HighlightColors& colors = highlightColors();
    const WorkloadDrawData& data = workload.drawData;
    for (std::uint32_t p = 0; p < workload.framebufferPairs.size(); ++p) {
        FramebufferPair& pair = workload.framebufferPairs[p];
        for (std::uint32_t j = 0; j < pair.projections.size(); ++j) {
            Projection& projection = pair.projections[j];
            for (std::uint32_t k = 0; k < projection.drawCalls.size(); ++k) {
                // The hovered call keeps whatever highlight colour it already has.
                if (CallReference{p, j, k} == hovered) continue;
                DrawCall& call = projection.drawCalls[k];
                if (viewNativeSamplers) {
                    std::uint32_t native = 0;
                    for (std::uint32_t i = 0; i < call.tileCount; ++i) {
                        // A tile index beyond the list is counted as not native. With three tiles
                        // of which one is native, the call gets the someNative colour.
                        const std::size_t index = std::size_t{call.tileIndex} + i;
                        if (index < data.rdpTiles.size() && data.rdpTiles[index].nativeSampler != 0) ++native;
                    }
                    call.highlightColor = call.tileCount == 0          ? colors.noTiles
                                          : native == call.tileCount ? colors.allNative
                                          : native > 0               ? colors.someNative
                                                                     : colors.noneNative;
                } else if (viewTransformGroups && projection.is3D()) {
                    // The call's lowest world matrix stands for the whole call. If its group
                    // cannot be looked up, the id stays 0 and the call is coloured as ungrouped.
                    const std::uint32_t matrix = call.minWorldMatrix;
                    std::int32_t id = 0;
                    if (matrix < data.worldGroupIndices.size() &&
                        data.worldGroupIndices[matrix] < data.matrixGroups.size()) {
                        id = static_cast<std::int32_t>(data.matrixGroups[data.worldGroupIndices[matrix]].id);
                    }
                    call.highlightColor = groupColor(id, matrix);
                } else {
                    // Writing 0 clears a colour left by an earlier pass with a view switched on.
                    call.highlightColor = 0;
                }
            }
        }
    }
}

void translateCamera(DebuggerCamera& camera, const std::array<float, 3>& v) {
    // The product goes into a separate matrix so that the view matrix is not overwritten while it
    // is being read.
    float4x4 moved;
    multiplyMatrix(moved, camera.viewMatrix, translationMatrix({v[0], v[1], v[2], 1.0f}));
    camera.viewMatrix = moved;
    camera.inverseViewMatrix = invertMatrix(camera.viewMatrix);
}

// Turns the camera about its own position. Unlike translation, it edits the inverse and derives
// the view matrix from it afterwards.
void rotateCamera(DebuggerCamera& camera, float yaw, float pitch) {
    // M := Rx(pitch) x M x Ry(yaw) on the inverse's upper-left 3x3; the position row stays.
    auto rotation = [](int a, int b, float angle, bool yawAxis) {
        // Starts from identity and fills in the plane of axes a and b; the flag swaps the signs of
        // the sines. A yaw of 90 degrees gives row 0 = (0, 0, 1) and row 2 = (-1, 0, 0).
        std::array<std::array<float, 3>, 3> r{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
        const float c = std::cos(angle), s = std::sin(angle);
        r[a][a] = c;
        r[b][b] = c;
        r[a][b] = yawAxis ? s : -s;
        r[b][a] = yawAxis ? -s : s;
        return r;
    };
    const auto ry = rotation(0, 2, yaw, true);
    const auto rx = rotation(1, 2, pitch, false);
    std::array<std::array<float, 3>, 3> m{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = camera.inverseViewMatrix[i][j];
    auto multiply = [](const auto& a, const auto& b) {
        // Has to start at zero, as the loop adds to it.
        std::array<std::array<float, 3>, 3> out{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k) out[i][j] += a[i][k] * b[k][j];
        return out;
    };
    m = multiply(multiply(rx, m), ry);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) camera.inverseViewMatrix[i][j] = m[i][j];
    camera.viewMatrix = invertMatrix(camera.inverseViewMatrix);
}

// Prepares a preset from the call's key. The all-ones masks keep all bits of these four fields, so
// the filter starts at its narrowest for them and can be widened by clearing bits.
void DrawCallPresetEditor::openWithDrawCall(const DrawCallKey& key) {
    templatePreset.filter = key;
    templatePreset.mask.otherModeL = 0xFFFFFFFFu;
    templatePreset.mask.otherModeH = 0xFFFFFFFFu;
    templatePreset.mask.geometryMode = 0xFFFFFFFFu;
    templatePreset.mask.attribute = ~std::uint64_t{0};
    pending = true;
    focusRequested = true;
}

}  // namespace Opal
