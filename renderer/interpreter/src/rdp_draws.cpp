/*
 * Rectangles pass through drawRect, while decodeRDPTriangles turns one command of edge
 * coefficients into three vertices for drawTriangles. Both routes apply a framebuffer change,
 * record their projection and submit the pending draw call if state changed before they append
 * vertices and raise triangleCount, so the new triangles count towards the right draw call. They
 * also widen the drawn areas of the framebuffer pair, which checkFramebufferRead later compares
 * with the memory a load reads.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "opal/draw_call_changes.hpp"
#include "opal/graphics_state.hpp"

// The RDP's draws: fill and texture rectangles and raw triangles become vertices in the frame's
// raw vertex lists and triangles of the draw call under construction. Nothing is rasterised here.
namespace Opal {

namespace {

constexpr std::uint32_t kZUpdate = 0x20;

// Upper-left, upper-right, lower-left, lower-right, upper-right, lower-left.
constexpr float kRectPositions[6][4] = {{-1, 1, 0, 1}, {1, 1, 0, 1}, {-1, -1, 0, 1},
                                        {1, -1, 0, 1}, {1, 1, 0, 1}, {-1, -1, 0, 1}};

// ((extent * 4 * step + start * 128) >> 7) / 32 texels, in integers before the shift.
float texelAt(std::int64_t extent, std::int32_t step, std::int32_t start) {
    // With a step of 1024 (one texel per pixel), an extent of 8 and a start of 32, this is (32768
    // + 4096) >> 7 = 288, or 9 texels. The 64-bit operands keep the product from overflowing.
    return static_cast<float>((extent * 4 * step + static_cast<std::int64_t>(start) * 128) >> 7) * 0.03125f;
}

// The scissor is merged even when nothing of the draw falls inside it; the drawn areas grow by the
// clipped part alone, and the depth area just when the draw updates depth.
void growDrawnAreas(FramebufferPair& pair, const QuarterPixelRect& scissor, const QuarterPixelRect& drawn,
                    std::uint32_t otherModeLow) {
    pair.scissorRect.merge(scissor);
    QuarterPixelRect inside;
    scissor.intersection(drawn, inside);
    if (!inside.isNull()) {
        pair.drawColorRect.merge(inside);
        if ((otherModeLow & kZUpdate) != 0) {
            pair.drawDepthRect.merge(inside);
        }
    }
}

}  // namespace

// The pending draw call is submitted first so that it lands in the pair being closed. The change
// flags are cleared last because the flush reason is read from them; colour wins when both are
// set.
void RDP::startFramebufferPair() {
    GraphicsState& gs = *graphicsState;
    gs.submitPendingDrawCall();
    gs.closeFramebufferPair(colorImageChanged ? kFlushColorChanged : kFlushDepthChanged);
    gs.workload().addFramebufferPair(colorImage.address, colorImage.fmt, colorImage.siz, colorImage.width,
                                     depthImageAddress);
    colorImageChanged = false;
    depthImageChanged = false;
    markChanged(DrawCallChange::FramebufferImages);
}

// Widens the texel range of each tile of the current draw call to take in one coordinate pair.
// Callers pass two opposite corners in turn.
void RDP::extendTexcoordBounds(float s, float t) {
    const DrawCall& d = graphicsState->drawCall;
    if (d.tileCount == 0) {
        return;
    }
    auto toInt = [](float v) {
        // Casting a float outside the int32 range is undefined, so such values are clamped first.
        // The negated test also catches NaN, which ends up as the minimum.
        if (!(v > -2147483648.0f && v < 2147483648.0f)) return v > 0 ? std::numeric_limits<std::int32_t>::max()
                                                                      : std::numeric_limits<std::int32_t>::min();
        return static_cast<std::int32_t>(v);
    };
    // The low bound drops the fraction and the high bound rounds up, so 3.5 widens the range to 3
    // and 4.
    const std::int32_t sLow = toInt(s), tLow = toInt(t), sHigh = toInt(std::ceil(s)), tHigh = toInt(std::ceil(t));
    std::vector<DrawCallTile>& tiles = graphicsState->workload().drawData.drawCallTiles;
    for (std::uint32_t i = 0; i < d.tileCount && d.tileIndex + i < tiles.size(); ++i) {
        DrawCallTile& tile = tiles[d.tileIndex + i];
        tile.minTexcoord = {std::min(tile.minTexcoord[0], sLow), std::min(tile.minTexcoord[1], tLow)};
        tile.maxTexcoord = {std::max(tile.maxTexcoord[0], sHigh), std::max(tile.maxTexcoord[1], tHigh)};
    }
}

void RDP::drawFillRect(std::int32_t ulx, std::int32_t uly, std::int32_t lrx, std::int32_t lry) {
    drawFillRectAligned(ulx, uly, lrx, lry, rectAlign);
}

void RDP::drawFillRectAligned(std::int32_t ulx, std::int32_t uly, std::int32_t lrx, std::int32_t lry,
                              const ExtendedAlignment& align) {
    // Reversed corners are refused here, before the rounding below or the alignment offsets in
    // drawRect can turn them into a visible rectangle.
    if (lrx < ulx || lry < uly) {
        return;
    }
    // These cycle types cover whole pixels, so the lower-right corner moves to the last quarter of
    // its pixel: 40 becomes 43. drawRect rounds the upper-left corner down to match.
    if (cycleType() >= 2) {
        lrx |= 3;
        lry |= 3;
    }
    drawRect(ulx, uly, lrx, lry, 0, 0, 0, 0, false, align);
}

void RDP::drawTexRect(std::int32_t ulx, std::int32_t uly, std::int32_t lrx, std::int32_t lry, std::uint8_t tile,
                      std::int16_t s, std::int16_t t, std::int16_t dsdx, std::int16_t dtdy, bool flip) {
    drawTexRectAligned(ulx, uly, lrx, lry, tile, s, t, dsdx, dtdy, flip, rectAlign);
}

void RDP::drawTexRectAligned(std::int32_t ulx, std::int32_t uly, std::int32_t lrx, std::int32_t lry,
                             std::uint8_t tile, std::int16_t s, std::int16_t t, std::int16_t dsdx, std::int16_t dtdy,
                             bool flip, const ExtendedAlignment& align) {
    DrawCall& d = graphicsState->drawCall;
    // The change is marked before drawRect runs, as submitIfStateChanged there decides on a new
    // draw call.
    if (!d.textureOn || d.textureTile != tile || d.textureLevels != 1) {
        d.textureOn = true;
        d.textureTile = tile;
        d.textureLevels = 1;
        markChanged(DrawCallChange::Texture);
    }
    // In this cycle type the horizontal step counts four pixels at a time, so 4096 becomes 1024,
    // which texelAt reads as one texel per pixel. The vertical step is left as it is.
    if (cycleType() == 2) {
        lrx |= 3;
        lry |= 3;
        dsdx = static_cast<std::int16_t>(dsdx >> 2);
    }
    drawRect(ulx, uly, lrx, lry, s, t, dsdx, dtdy, flip, align);
}

// Places the rectangle in quarter pixels, opens a draw call for it and appends two triangles. The
// vertices span the full -1 to 1 range, and the real extent travels in d.rect.
void RDP::drawRect(std::int32_t ulx, std::int32_t uly, std::int32_t lrx, std::int32_t lry, std::int16_t s,
                   std::int16_t t, std::int16_t dsdx, std::int16_t dtdy, bool flip, const ExtendedAlignment& a) {
    GraphicsState& gs = *graphicsState;
    const QuarterPixelRect sc = scissor();
    if (cycleType() >= 2) {
        ulx &= ~3;
        uly &= ~3;
    }
    ulx += a.ulxOffset;
    uly += a.ulyOffset;
    lrx += a.lrxOffset;
    lry += a.lryOffset;
    const HostOptions* enhancements = gs.shared().hostOptions;
    // A right or bottom edge at most 4 quarter pixels (one pixel) from the scissor's edge snaps to
    // it, on either side, provided the rectangle starts before that edge. The 64-bit difference
    // cannot overflow.
    if (enhancements != nullptr && enhancements->fixRectLR && rectMode != 2 && !sc.isNull()) {
        if (std::abs(static_cast<std::int64_t>(sc.lrx) - lrx) < 5 && ulx < sc.lrx) lrx = sc.lrx;
        if (std::abs(static_cast<std::int64_t>(sc.lry) - lry) < 5 && uly < sc.lry) lry = sc.lry;
    }
    // An origin is a fraction of the image width in 1024ths: width 320 and origin 512 move the
    // edge by 320 * 512 * 4 / 1024 = 640 quarter pixels, or 160 pixels. Origins of 2048 and above
    // leave the edge alone.
    if (a.rightOrigin < 2048) lrx += static_cast<std::int32_t>(colorImage.width) * a.rightOrigin * 4 / 1024;
    if (a.leftOrigin < 2048) ulx += static_cast<std::int32_t>(colorImage.width) * a.leftOrigin * 4 / 1024;
    const QuarterPixelRect r(ulx, uly, lrx, lry);
    if (r.isEmpty()) {
        return;
    }
    // The framebuffer change comes before the pair is looked up, so the rectangle is booked to the
    // pair that is current afterwards. The pending draw call is submitted every time, so
    // rectangles are not batched with earlier geometry.
    applyFramebufferChange();
    gs.submitPendingDrawCall();
    Workload& w = gs.workload();
    FramebufferPair& pair = w.currentFramebufferPair();
    if (!pair.lastProjectionIs(0, kProjectionRectangle)) {
        pair.addProjection(0, kProjectionRectangle);
    }
    if (!sc.isNull()) {
        growDrawnAreas(pair, sc, r, otherMode.low);
    }
    const bool changed = gs.submitIfStateChanged();
    DrawCall& d = gs.drawCall;
    d.minWorldMatrix = d.maxWorldMatrix = 0;
    d.rect = r;
    d.rectDsdx = dsdx;
    d.rectDtdy = dtdy;
    d.rectLeftOrigin = a.leftOrigin;
    d.rectRightOrigin = a.rightOrigin;
    d.rectMode = rectMode;
    // The rectangle's fields are filled in before this call, so the draw state is updated with
    // them in place.
    if (changed) {
        gs.updateDrawState();
    }

    WorkloadDrawData& data = w.drawData;
    // Six vertices are added with four position floats and four zero colour floats each; the
    // twelve texture floats below keep the three lists in step.
    for (const auto& p : kRectPositions) {
        data.rawPositions.insert(data.rawPositions.end(), p, p + 4);
        data.rawColors.insert(data.rawColors.end(), 4, 0.0f);
    }
    std::int64_t extS = r.width(true, true);
    std::int64_t extT = r.height(true, true);
    // A flipped rectangle runs s down its height and t across its width, so the extents trade
    // places.
    if (flip) std::swap(extS, extT);
    // A top edge that is not on a whole pixel shifts t by one vertical step: with dtdy at 1024
    // this is 32 * 0.03125 = 1 texel.
    const float adj = (uly & 3) != 0 ? static_cast<float>(dtdy >> 5) * 0.03125f : 0.0f;
    const float s0 = static_cast<float>(s) * 0.03125f;
    const float t0 = static_cast<float>(t) * 0.03125f + adj;
    const float s1 = texelAt(extS, dsdx, s);
    const float t1 = texelAt(extT, dtdy, t) + adj;
    // The upper-right and lower-left corners, in the vertex order of kRectPositions. Flipping
    // swaps which of the two takes the far s and which the far t.
    const float second[2] = {flip ? s0 : s1, flip ? t1 : t0};
    const float third[2] = {flip ? s1 : s0, flip ? t0 : t1};
    const float coords[12] = {s0, t0, second[0], second[1], third[0], third[1], s1, t1,
                              second[0], second[1], third[0], third[1]};
    data.rawTexcoords.insert(data.rawTexcoords.end(), coords, coords + 12);
    d.triangleCount += 2;

    // The triangles are already appended at this point; what follows affects the tiles' texel
    // ranges alone. With no clipping to account for, the two opposite corners give the whole
    // range.
    if (rectMode == 2 || sc.isNull() || sc.containsRect(r)) {
        extendTexcoordBounds(s0, t0);
        extendTexcoordBounds(s1, t1);
        return;
    }
    QuarterPixelRect inside;
    sc.intersection(r, inside);
    if (inside.isNull()) {
        return;
    }
    // For a clipped rectangle the range covers the visible texels. If the scissor cuts 16 pixels
    // off the left, with a step of 1024 and s at 0, the range starts at texel 16 instead of 0.
    std::int64_t dl = inside.left(true) - r.left(true), dt = inside.top(true) - r.top(true);
    std::int64_t dr = inside.right(true) - r.left(true), db = inside.bottom(true) - r.top(true);
    if (flip) {
        std::swap(dl, dt);
        std::swap(dr, db);
    }
    extendTexcoordBounds(texelAt(dl, dsdx, s), texelAt(dt, dtdy, t) + adj);
    extendTexcoordBounds(texelAt(dr, dsdx, s), texelAt(db, dtdy, t) + adj);
}

// Expects three vertices per triangle, with x and y in pixels and texcoords as s, t pairs. Unlike
// drawRect it lets triangles join the current draw call while the projection and state stay the
// same.
void RDP::drawTriangles(std::uint32_t count, const float4* positions, const float* texcoords, const float4* colors,
                        std::uint8_t tile, std::uint8_t levels) {
    GraphicsState& gs = *graphicsState;
    DrawCall& d = gs.drawCall;
    // The command holds the level count less one, so a field of 0 means one level, the same value
    // drawTexRectAligned sets.
    const auto levelCount = static_cast<std::uint8_t>(levels + 1);
    if (!d.textureOn || d.textureTile != tile || d.textureLevels != levelCount) {
        d.textureOn = true;
        d.textureTile = tile;
        d.textureLevels = levelCount;
        markChanged(DrawCallChange::Texture);
    }
    applyFramebufferChange();
    Workload& w = gs.workload();
    FramebufferPair& pair = w.currentFramebufferPair();
    // The pending draw call must go out before the new projection is added, or it would be counted
    // under that one.
    if (!pair.lastProjectionIs(0, kProjectionTriangle)) {
        gs.submitPendingDrawCall();
        pair.addProjection(0, kProjectionTriangle);
    }
    if (gs.submitIfStateChanged()) {
        d.minWorldMatrix = d.maxWorldMatrix = 0;
        gs.updateDrawState();
    } else {
        d.minWorldMatrix = d.maxWorldMatrix = 0;
    }
    WorkloadDrawData& data = w.drawData;
    const std::uint32_t vertices = count * 3;
    for (std::uint32_t i = 0; i < vertices; ++i) {
        data.rawPositions.insert(data.rawPositions.end(), positions[i].begin(), positions[i].end());
        data.rawColors.insert(data.rawColors.end(), colors[i].begin(), colors[i].end());
        data.rawTexcoords.insert(data.rawTexcoords.end(), texcoords + 2 * i, texcoords + 2 * i + 2);
    }
    d.triangleCount += count;
    const QuarterPixelRect sc = scissor();
    if (sc.isNull() || vertices == 0) {
        return;
    }
    QuarterPixelRect bounds;
    for (std::uint32_t i = 0; i < vertices; ++i) {
        const double x = positions[i][0], y = positions[i][1];
        // Upper-left edges drop to a quarter pixel and lower-right edges rise to a whole pixel: x
        // = 10.3 gives 41 on the left and 44 on the right. The drawn area thus errs on the large
        // side for screen positions.
        bounds.ulx = std::min(bounds.ulx, toQuarterPixels(std::trunc(4.0 * x)));
        bounds.uly = std::min(bounds.uly, toQuarterPixels(std::trunc(4.0 * y)));
        bounds.lrx = std::max(bounds.lrx, toQuarterPixels(4.0 * std::ceil(x)));
        bounds.lry = std::max(bounds.lry, toQuarterPixels(4.0 * std::ceil(y)));
    }
    growDrawnAreas(pair, sc, bounds, otherMode.low);
}

namespace {

// Reads a signed 16.16 value: 0x00018000 gives 1.5.
float fixed16(std::uint32_t v) { return static_cast<float>(static_cast<std::int32_t>(v)) * (1.0f / 65536.0f); }
// The command keeps integer and fraction halves in separate words, two values to a word. With ints
// 0x0001FFFF and fracs 0x80000000, the high pair gives 1.5 and the low pair 0xFFFF0000, or -1.
float combined(std::uint32_t ints, std::uint32_t fracs, bool high) {
    const std::uint32_t i = high ? ints >> 16 : ints & 0xFFFF;
    const std::uint32_t f = high ? fracs >> 16 : fracs & 0xFFFF;
    return fixed16((i << 16) | f);
}
float highHalves(std::uint32_t ints, std::uint32_t fracs) { return combined(ints, fracs, true); }

}  // namespace

// Decodes at most one triangle and draws it. Returns the address after the command, or the command
// itself when its opcode is not a triangle's or its length exceeds maxWords (in 64-bit words);
// nothing is drawn then and the scratch lists are left empty.
const std::uint64_t* decodeRDPTriangles(GraphicsState* state, const std::uint64_t* command, std::uint32_t maxWords) {
    RDP& rdp = state->rdp;
    rdp.triangleCommands.clear();
    const std::uint64_t* next = command;
    // A command lies in memory as host-order 32-bit words, the first word first.
    auto wordAt = [](const std::uint64_t* p, std::uint32_t k) {
        std::uint32_t w;
        // Copying the bytes avoids reading a 64-bit object through a 32-bit pointer.
        std::memcpy(&w, reinterpret_cast<const std::uint8_t*>(p) + 4 * k, 4);
        return w;
    };
    const std::uint32_t opcode = (wordAt(command, 0) >> 24) & 0x3F;
    if (opcode >= 0x08 && opcode <= 0x0F && rdp.commandWordLengths[opcode] <= maxWords) {
        rdp.triangleCommands.push_back(reinterpret_cast<const GfxCommand*>(command));
        next = command + rdp.commandWordLengths[opcode];
    }
    const std::size_t vertices = 3 * rdp.triangleCommands.size();
    rdp.trianglePositions.resize(vertices);
    rdp.triangleColors.resize(vertices);
    if (rdp.triangleTexcoords.capacity() < 2 * vertices) {
        rdp.triangleTexcoords.reserve(3 * vertices);
    }
    rdp.triangleTexcoords.resize(2 * vertices);
    if (rdp.triangleCommands.empty()) {
        return next;
    }
    auto c = [&](std::uint32_t k) { return wordAt(command, k); };
    const std::uint32_t c0 = c(0);
    // These are the low three bits of the opcode: 0x08 has no extra blocks and 0x0F has shade,
    // texture and depth, in that order.
    const bool shade = (c0 >> 26) & 1, texture = (c0 >> 25) & 1, depth = (c0 >> 24) & 1;
    const auto levels = static_cast<std::uint8_t>((c0 >> 19) & 7);
    const auto tile = static_cast<std::uint8_t>((c0 >> 16) & 7);
    // The y values are signed quarter pixels, so 41 gives 10.25. The cast to int16 keeps the sign
    // for points above the screen.
    const float YL = static_cast<float>(static_cast<std::int16_t>(c0 & 0xFFFF)) * 0.25f;
    const float YH = static_cast<float>(static_cast<std::int16_t>(c(1) & 0xFFFF)) * 0.25f;
    const float YM = static_cast<float>(static_cast<std::int16_t>(c(1) >> 16)) * 0.25f;
    const float XL = fixed16(c(2));
    const float XH = fixed16(c(4));
    const float DxHDy = fixed16(c(5));
    // XH is the major edge's x at the whole scanline holding the top vertex, not at the vertex
    // itself, so distances along the edge are measured from Y0.
    const float Y0 = std::floor(YH);
    auto xH = [&](float y) { return XH + DxHDy * (y - Y0); };
    // The order follows the vertices: top, bottom, middle. The first two lie on the major edge and
    // the middle one lies dx2 to its side, so it alone needs the horizontal slope as well.
    const float e[3] = {YH - Y0, YL - Y0, YM - Y0};
    const float dx2 = XL - xH(YM);
    float4* pos = rdp.trianglePositions.data();
    float4* col = rdp.triangleColors.data();
    float* tex = rdp.triangleTexcoords.data();
    pos[0] = {xH(YH), YH, 0.0f, 1.0f};
    pos[1] = {xH(YL), YL, 0.0f, 1.0f};
    pos[2] = {XL, YM, 0.0f, 1.0f};
    // Index, in 32-bit words, of the next optional block. The edge coefficients fill the first 8
    // words, and each block present moves it on by 16, so the blocks must be read in command
    // order.
    std::uint32_t block = 8;
    for (int i = 0; i < 3; ++i) col[i] = {};
    if (shade) {
        const float base[4] = {combined(c(8), c(12), true), combined(c(8), c(12), false),
                               combined(c(9), c(13), true), combined(c(9), c(13), false)};
        const float dx[4] = {combined(c(10), c(14), true), combined(c(10), c(14), false),
                             combined(c(11), c(15), true), combined(c(11), c(15), false)};
        const float de[4] = {combined(c(16), c(20), true), combined(c(16), c(20), false),
                             combined(c(17), c(21), true), combined(c(17), c(21), false)};
        const float scale = 1.0f / 255.0f;
        // Each channel starts from its value at Y0 and follows the major edge: with base 100, de 2
        // and e 10 it is 120, then divided by 255.
        for (int i = 0; i < 3; ++i) {
            for (int ch = 0; ch < 4; ++ch) {
                float v = base[ch] + de[ch] * e[i];
                if (i == 2) v += dx[ch] * dx2;
                col[i][ch] = v * scale;
            }
        }
        block += 16;
    }
    for (int i = 0; i < 6; ++i) tex[i] = 0.0f;
    if (texture) {
        auto t = [&](std::uint32_t k) { return c(block + k); };
        const float S = combined(t(0), t(4), true), T = combined(t(0), t(4), false), W = highHalves(t(1), t(5));
        const float DsDx = combined(t(2), t(6), true), DtDx = combined(t(2), t(6), false);
        const float DwDx = highHalves(t(3), t(7));
        const float DsDe = combined(t(8), t(12), true), DtDe = combined(t(8), t(12), false);
        const float DwDe = highHalves(t(9), t(13));
        const bool perspective = (rdp.otherMode.high >> 19) & 1;
        for (int i = 0; i < 3; ++i) {
            float s = S + DsDe * e[i], tt = T + DtDe * e[i], w = W + DwDe * e[i];
            if (i == 2) {
                s += DsDx * dx2;
                tt += DtDx * dx2;
                w += DwDx * dx2;
            }
            // With w = 32768 and s = 16384 the coordinate is 0.5 * 1024 = 512, and the position
            // gets w = 2000. Without perspective the position's w stays 1 and the coordinate is
            // just s / 16.
            if (perspective) {
                pos[i][3] = 65536000.0f / w;
                tex[2 * i] = s / w * 1024.0f;
                tex[2 * i + 1] = tt / w * 1024.0f;
            } else {
                tex[2 * i] = s * 1024.0f / 16384.0f;
                tex[2 * i + 1] = tt * 1024.0f / 16384.0f;
            }
        }
        block += 16;
    }
    if (depth) {
        auto z = [&](std::uint32_t k) {
            // Depth is a signed 32-bit fraction of 2^31: 0x40000000 gives 0.5.
            return static_cast<float>(static_cast<std::int32_t>(c(block + k))) * (1.0f / 2147483648.0f);
        };
        const float Z = z(0), DzDx = z(1), DzDe = z(2);
        for (int i = 0; i < 3; ++i) {
            pos[i][2] = Z + DzDe * e[i] + (i == 2 ? DzDx * dx2 : 0.0f);
        }
    }
    rdp.drawTriangles(1, pos, tex, col, tile, levels);
    return next;
}

}  // namespace Opal
