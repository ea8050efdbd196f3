#include <algorithm>
#include <cmath>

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
    std::array<std::uint32_t, 3> corners = (gm & cullBothMask) == cullFrontMask
                                               ? std::array<std::uint32_t, 3>{c, b, a}
                                               : std::array<std::uint32_t, 3>{a, b, c};
    std::array<std::uint32_t, 3> indices = corners;
    {
        // Slots outside the buffer and vertices that this frame's lists do not hold (a slot last
        // loaded before the frame began) would reach past the per-vertex lists: such a triangle
        // is dropped.
        const std::uint32_t vertexCount = state->workload().drawData.vertexCount();
        for (std::uint32_t& i : indices) {
            if (!raw) {
                if (i >= kVertexSlots) return;
                i = vertexIndices[i];
            }
            if (i >= vertexCount) return;
        }
    }
    RDP& rdp = state->rdp;
    rdp.applyFramebufferChange();
    Workload& w = state->workload();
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
    WorkloadDrawData& data = w.drawData;
    for (std::uint32_t i : indices) {
        rdp.extendTexcoordBounds(data.texcoords[2 * i], data.texcoords[2 * i + 1]);
        data.faceIndices.push_back(i);
        d.minWorldMatrix = std::min(d.minWorldMatrix, data.worldIndices[i]);
        d.maxWorldMatrix = std::max(d.maxWorldMatrix, data.worldIndices[i]);
    }
    bool facing = true;
    if ((gm & cullBothMask) != 0) {
        const float4& p0 = data.screenPositions[indices[0]];
        const float4& p1 = data.screenPositions[indices[1]];
        const float4& p2 = data.screenPositions[indices[2]];
        const float cross = (p1[1] - p0[1]) * (p2[0] - p0[0]) - (p2[1] - p0[1]) * (p1[0] - p0[0]);
        facing = cross >= 0.0f;  // false for NaN
    }
    const QuarterPixelRect& scissor = rdp.scissor();
    if (facing && !scissor.isNull()) {
        FramebufferPair& pair = w.currentFramebufferPair();
        pair.scissorRect.merge(scissor);
        QuarterPixelRect triangle;
        for (std::uint32_t i : indices) {
            const float4& p = data.screenPositions[i];
            triangle.ulx = std::min(triangle.ulx, toQuarterPixels(static_cast<double>(p[0]) * 4.0));
            triangle.uly = std::min(triangle.uly, toQuarterPixels(static_cast<double>(p[1]) * 4.0));
            triangle.lrx = std::max(triangle.lrx, toQuarterPixels(std::ceil(static_cast<double>(p[0])) * 4.0));
            triangle.lry = std::max(triangle.lry, toQuarterPixels(std::ceil(static_cast<double>(p[1])) * 4.0));
        }
        const RSPViewport& vp = viewportStack[viewportStackSize - 1];
        const auto edge = [](float t, std::int16_t ratio, float s) {
            return roundedQuarterPixels((static_cast<double>(t) - ratio * static_cast<double>(s)) * 4.0);
        };
        const std::int32_t x0 = edge(vp.translate[0], clipRatios[0], vp.scale[0]);
        const std::int32_t y0 = edge(vp.translate[1], clipRatios[1], vp.scale[1]);
        const std::int32_t x1 = edge(vp.translate[0], clipRatios[2], vp.scale[0]);
        const std::int32_t y1 = edge(vp.translate[1], clipRatios[3], vp.scale[1]);
        const QuarterPixelRect viewport(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1));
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

}  // namespace Opal
