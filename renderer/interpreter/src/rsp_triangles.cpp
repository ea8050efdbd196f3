#include <algorithm>
#include <cmath>
#include <cstring>

#include "opal/draw_call_changes.hpp"
#include "opal/graphics_state.hpp"

// Triangles of the RSP: three per-frame vertex indices appended to the frame's face list inside
// the draw call under construction. The host neither clips nor transforms; it drops triangles
// whose faces the microcode would both cull, orders the corners so the GPU culls one winding, and
// grows the framebuffer pair's drawn areas from the vertices' screen positions.
namespace Opal {

namespace {

std::int32_t roundedQuarterPixels(double v) {
    return toQuarterPixels(std::round(v));  // halves away from zero
}

}  // namespace

void RSPState::drawTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c, bool raw) {
    const std::uint32_t gm = geometryMode();
    if ((gm & cullBothMask) == cullBothMask) {
        return;
    }
    const bool flipped = (gm & cullBothMask) == cullFrontMask;
    const std::uint32_t corners[3] = {flipped ? c : a, b, flipped ? a : c};
    // Slots outside the buffer and vertices that this frame's lists do not hold (a slot last
    // loaded before the frame began) would reach past the per-vertex lists: such a triangle is
    // dropped.
    Workload& w = state->workload();
    WorkloadDrawData& data = w.drawData;
    const std::uint32_t vertexCount = data.vertexCount();
    std::uint32_t indices[3];
    for (int k = 0; k < 3; ++k) {
        std::uint32_t i = corners[k];
        if (!raw) {
            if (i >= kVertexSlots) return;
            i = vertexIndices[i];
        }
        if (i >= vertexCount) return;
        indices[k] = i;
    }
    RDP& rdp = state->rdp;
    rdp.applyFramebufferChange();
    const std::uint32_t type = getProjectionType();
    if (!w.currentFramebufferPair().lastProjectionIs(vertexViewProjIndex, type)) {
        state->submitPendingDrawCall();
        addProjection(type);
    }
    DrawCall& d = state->drawCall;
    if (d.textureOn != (textureOn != 0) || d.textureTile != textureTile || d.textureLevels != textureLevels) {
        d.textureOn = textureOn != 0;
        d.textureTile = textureTile;
        d.textureLevels = textureLevels;
        state->markStateChanged(DrawCallChange::Texture);
    }
    if (state->submitIfStateChanged()) {
        state->updateDrawState();
    }
    if (!raw) {
        for (std::uint32_t slot : corners) usedVertices.set(slot);
    }
    data.faceIndices.insert(data.faceIndices.end(), indices, indices + 3);
    const bool tiled = d.tileCount != 0;
    for (std::uint32_t i : indices) {
        if (tiled) rdp.extendTexcoordBounds(data.texcoords[2 * i], data.texcoords[2 * i + 1]);
        d.minWorldMatrix = std::min(d.minWorldMatrix, data.worldIndices[i]);
        d.maxWorldMatrix = std::max(d.maxWorldMatrix, data.worldIndices[i]);
    }
    const float4& p0 = data.screenPositions[indices[0]];
    const float4& p1 = data.screenPositions[indices[1]];
    const float4& p2 = data.screenPositions[indices[2]];
    bool facing = true;
    if ((gm & cullBothMask) != 0) {
        const float cross = (p1[1] - p0[1]) * (p2[0] - p0[0]) - (p2[1] - p0[1]) * (p1[0] - p0[0]);
        facing = cross >= 0.0f;  // false for NaN
    }
    const QuarterPixelRect& scissor = rdp.scissor();
    if (facing && !scissor.isNull()) {
        FramebufferPair& pair = w.currentFramebufferPair();
        pair.scissorRect.merge(scissor);
        QuarterPixelRect triangle;
        for (const float4* p : {&p0, &p1, &p2}) {
            triangle.ulx = std::min(triangle.ulx, quarterPixelsOf((*p)[0]));
            triangle.uly = std::min(triangle.uly, quarterPixelsOf((*p)[1]));
            triangle.lrx = std::max(triangle.lrx, ceilQuarterPixelsOf((*p)[0]));
            triangle.lry = std::max(triangle.lry, ceilQuarterPixelsOf((*p)[1]));
        }
        const QuarterPixelRect& viewport = clippedViewport();
        QuarterPixelRect inScissor;
        QuarterPixelRect drawn;
        scissor.intersection(triangle, inScissor).intersection(viewport, drawn);
        if (!drawn.isNull()) {
            pair.drawColorRect.merge(drawn);
            if ((otherMode().low & 0x20) != 0) {
                pair.drawDepthRect.merge(drawn);
            }
        }
    }
    ++d.triangleCount;
}

const QuarterPixelRect& RSPState::clippedViewport() {
    const RSPViewport& vp = viewportStack[viewportStackSize - 1];
    // The inputs by their bits: equal bits give the same rectangle.
    ClippedViewport::Key key{};
    key.scale = {vp.scale[0], vp.scale[1]};
    key.translate = {vp.translate[0], vp.translate[1]};
    key.ratios = clipRatios;
    if (clippedViewportCache.valid && std::memcmp(&key, &clippedViewportCache.key, sizeof(key)) == 0) {
        return clippedViewportCache.rect;
    }
    const auto edge = [](float t, std::int16_t ratio, float s) {
        return roundedQuarterPixels((static_cast<double>(t) - ratio * static_cast<double>(s)) * 4.0);
    };
    const std::int32_t x0 = edge(vp.translate[0], clipRatios[0], vp.scale[0]);
    const std::int32_t y0 = edge(vp.translate[1], clipRatios[1], vp.scale[1]);
    const std::int32_t x1 = edge(vp.translate[0], clipRatios[2], vp.scale[0]);
    const std::int32_t y1 = edge(vp.translate[1], clipRatios[3], vp.scale[1]);
    clippedViewportCache = {QuarterPixelRect(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)), key,
                            true};
    return clippedViewportCache.rect;
}

}  // namespace Opal
