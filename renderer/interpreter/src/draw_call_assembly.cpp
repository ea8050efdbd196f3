/*
 * Keeps one draw call in step with the changing state and files it, with its tiles and texture
 * loads, into the current framebuffer pair. updateDrawState copies the state whose bit is set in
 * changes, and rebuilds the tile range when texture, combiner or mode state moved.
 * submitPendingDrawCall adds the call to the pair if it holds triangles, then clears only some
 * per-call parts, so colours and modes carry over to the next call. closeFramebufferPair ends the
 * pair: it looks up the colour and depth framebuffers, works out whether a sync is needed and
 * records how many bytes were drawn. Updating has to come before submitting, because the call is
 * filed as it stands.
 */
#include <algorithm>

#include "opal/draw_call_changes.hpp"
#include "opal/graphics_state.hpp"

// Turns the field-by-field RSP and RDP state into whole draw calls: the change mask, the draw call
// under construction, its texture tiles and load range, and the framebuffer pairs they gather in.
namespace Opal {

namespace {

// The width has to stay below 32, since shifting 1u by 32 is undefined.
std::uint32_t bits(std::uint32_t word, unsigned shift, unsigned width) { return (word >> shift) & ((1u << width) - 1u); }

// Whether cycle k of the combiner reads texel x.
bool cycleReadsTexel(std::uint32_t w0, std::uint32_t w1, std::uint32_t k, std::uint32_t x) {
    // One-cycle mode takes its inputs from the second cycle's fields, so usesTexel passes k = 1
    // for it.
    const bool second = k == 1;
    const std::uint32_t colorA = second ? bits(w0, 5, 4) : bits(w0, 20, 4);
    const std::uint32_t colorB = second ? bits(w1, 24, 4) : bits(w1, 28, 4);
    const std::uint32_t colorC = second ? bits(w0, 0, 5) : bits(w0, 15, 5);
    const std::uint32_t colorD = second ? bits(w1, 6, 3) : bits(w1, 15, 3);
    const std::uint32_t alphaA = second ? bits(w1, 21, 3) : bits(w0, 12, 3);
    const std::uint32_t alphaB = second ? bits(w1, 3, 3) : bits(w1, 12, 3);
    const std::uint32_t alphaC = second ? bits(w1, 18, 3) : bits(w0, 9, 3);
    const std::uint32_t alphaD = second ? bits(w1, 0, 3) : bits(w1, 9, 3);
    // In all eight inputs, value 1 selects texel 0 and value 2 selects texel 1.
    const std::uint32_t texel = 1 + x;
    for (std::uint32_t selector : {colorA, colorB, colorC, colorD, alphaA, alphaB, alphaC, alphaD}) {
        if (selector == texel) return true;
    }
    // Colour input C is wider than the others and can also select a texel's alpha: 8 for texel 0,
    // 9 for texel 1. That needs the texture just as much as its colour does.
    return colorC == 8 + x;
}

// max(1, (lr - ul + 4) / 4) under clamping (or without a mask), else no limit; then the mask's.
std::uint16_t sampleExtent(std::uint16_t ul, std::uint16_t lr, std::uint8_t mask, std::uint8_t cm) {
    // Tile corners are in quarter texels and inclusive: ul 0 and lr 124 give (124 - 0 + 4) / 4 =
    // 32 texels. An lr below ul still gives 1. With mask 0 this branch always computes an extent,
    // so at least one of the two limits is real.
    const std::int32_t clampExtent =
        (mask == 0 || (cm & 2) != 0) ? std::max<std::int32_t>(1, (static_cast<std::int32_t>(lr) - ul + 4) / 4) : 0xFFFF;
    // The cap at 15 keeps the largest extent, 32768, within the 16-bit result.
    const std::int32_t maskExtent = mask > 0 ? (1 << std::min<std::uint8_t>(mask, 15)) : 0xFFFF;
    return static_cast<std::uint16_t>(std::min(clampExtent, maskExtent));
}

// Tells whether a plain wrap, mirror or clamp sampler can reproduce this axis. Clamping combined
// with a mask works only when the clamp edge falls on the mask's edge: ul 0, lr 124 and mask 5
// give 32 on both sides and fit, while lr 252 gives 64 against 32 and does not.
bool axisFitsNatively(std::uint16_t ul, std::uint16_t lr, std::uint8_t mask, std::uint8_t cm) {
    if (mask == 0 || (cm & 2) == 0) return true;
    return ((static_cast<std::int32_t>(lr) + 4) >> 2) - (ul >> 2) == (1 << std::min<std::uint8_t>(mask, 15));
}

// Bit 1 is clamp and bit 0 mirror. Clamp wins when both are set, so modes 2 and 3 share code 2.
std::uint32_t samplerCode(std::int32_t cm) {
    const std::int32_t mode = cm & 3;
    return mode == 0 ? 0u : (mode == 1 ? 1u : 2u);
}

}  // namespace

// Shifts 1 to 10 divide the coordinate and 11 to 15 multiply it: 2 gives 0.25, 11 gives 32 and 15
// gives 2. Zero, or a value above 15, leaves the scale at 1.
float shiftScale(std::uint8_t shift) {
    if (shift >= 1 && shift <= 10) return 1.0f / static_cast<float>(1u << shift);
    if (shift >= 11 && shift <= 15) return static_cast<float>(1u << (16 - shift));
    return 1.0f;
}

// Reports whether the combiner needs the given tile. With strict off, one-cycle mode folds both
// texels onto tile 0, so a call that reads only texel 1 still gets one tile and never a second.
bool usesTexel(std::uint32_t w0, std::uint32_t w1, const OtherMode& otherMode, std::uint32_t texel, bool strict) {
    const std::uint32_t cycle = (otherMode.high >> 20) & 3;
    // Copy mode bypasses the combiner and takes its texels from the first tile.
    if (cycle == 2) {
        return texel == 0;
    }
    if (strict || cycle != 0) {
        // Fill mode samples no texture.
        if (cycle == 3) return false;
        const std::uint32_t cycles = cycle == 1 ? 2 : 1;
        for (std::uint32_t h = 0; h < cycles; ++h) {
            const std::uint32_t k = cycles == 1 ? 1 : h;
            // In the second of two cycles the texel inputs are swapped: selector texel 0 there
            // means tile 1, so tile 1 is looked for as texel 1 in the first cycle and texel 0 in
            // the second.
            const std::uint32_t x = h == 0 ? texel : 1 - texel;
            if (cycleReadsTexel(w0, w1, k, x)) return true;
        }
        return false;
    }
    if (texel == 0) {
        return cycleReadsTexel(w0, w1, 1, 0) || cycleReadsTexel(w0, w1, 1, 1);
    }
    return false;
}

bool tileExceedsTMEM(const TileDescriptor& t, std::uint32_t w, std::uint32_t h, bool tlut) {
    const std::uint32_t limit = ((t.siz == 3 && t.fmt == 0) || tlut) ? 2048 : 4096;
    return limit < t.line * 8u * (h - 1u) + ((w << std::min<std::uint32_t>(t.siz, 2)) >> 1);
}

// Setting kAllDrawCallChanges makes the next updateDrawState load the real state over these
// defaults.
void GraphicsState::resetDrawState() {
    changes = kAllDrawCallChanges;
    DrawCall& d = drawCall;
    // Minimum above maximum marks an empty matrix range, so the first index folded in replaces
    // both ends.
    d.minWorldMatrix = 0xFFFF;
    d.maxWorldMatrix = 0;
    d.triangleCount = 0;
    d.rect.setEmpty();
    d.scissorRect.setEmpty();
    d.rectDsdx = d.rectDtdy = 0;
    d.rectLeftOrigin = d.rectRightOrigin = d.scissorLeftOrigin = d.scissorRightOrigin = 2048;
    d.rectMode = d.scissorMode = 0;
    d.textureOn = false;
    d.textureTile = d.textureLevels = 0;
    d.geometryMode = 0;
    d.tileIndex = d.tileCount = d.loadIndex = d.loadCount = 0;
    d.colorCombiner = {};
    d.otherMode = {};
    d.rdpParams.primColor = {};
    d.rdpParams.primLOD = {};
    d.rdpParams.primDepth = {};
    d.rdpParams.envColor = d.rdpParams.fogColor = d.rdpParams.blendColor = {};
    d.fillColor = 0;
    d.cullMask = 0;
    d.NoN = false;
    d.vertexTestState = 0;
    d.extendedFlags = 0;
    d.changesAtSubmit = 0;
}

// The combiner and other mode are copied ahead of the tile setup, which reads them back from the
// draw call rather than from the RDP.
void GraphicsState::updateDrawState() {
    DrawCall& d = drawCall;
    RDPParams& p = d.rdpParams;
    const std::uint32_t c = changes;
    bool modeChanged = false;
    if (bitIsSet(c, DrawCallChange::Combine)) {
        const std::uint64_t combine = rdp.combine();
        // The low half of the 64-bit combine value is the command's w0 and the high half its w1,
        // the order usesTexel expects.
        d.colorCombiner = {static_cast<std::uint32_t>(combine), static_cast<std::uint32_t>(combine >> 32)};
        modeChanged = true;
    }
    if (bitIsSet(c, DrawCallChange::OtherMode)) {
        d.otherMode = {rdp.otherMode.low, rdp.otherMode.high};
        modeChanged = true;
    }
    if (bitIsSet(c, DrawCallChange::GeometryMode)) d.geometryMode = rsp.geometryMode();
    if (bitIsSet(c, DrawCallChange::PrimColor)) {
        // Each stack's depth counts its entries, so it has to be at least 1 here. The LOD stack
        // has no depth of its own and moves with the primitive colour.
        p.primColor = rdp.primColorStack[rdp.primColorDepth - 1];
        const float4& lod = rdp.primLODStack[rdp.primColorDepth - 1];
        p.primLOD = {lod[0], lod[1]};
    }
    if (bitIsSet(c, DrawCallChange::PrimDepth)) {
        const float4& depth = rdp.primDepthStack[rdp.primDepthDepth - 1];
        p.primDepth = {depth[0], depth[1]};
    }
    if (bitIsSet(c, DrawCallChange::EnvColor)) p.envColor = rdp.envColorStack[rdp.envColorDepth - 1];
    if (bitIsSet(c, DrawCallChange::FogColor)) p.fogColor = rdp.fogColorStack[rdp.fogColorDepth - 1];
    if (bitIsSet(c, DrawCallChange::FillColor)) d.fillColor = rdp.fillColorStack[rdp.fillColorDepth - 1];
    if (bitIsSet(c, DrawCallChange::BlendColor)) p.blendColor = rdp.blendColorStack[rdp.blendColorDepth - 1];
    if (bitIsSet(c, DrawCallChange::Convert)) p.convertK = rdp.convertK;
    if (bitIsSet(c, DrawCallChange::Key)) {
        p.keyCenter = {rdp.keyCenter[0], rdp.keyCenter[1], rdp.keyCenter[2]};
        p.keyScale = {rdp.keyScale[0], rdp.keyScale[1], rdp.keyScale[2]};
    }
    if (bitIsSet(c, DrawCallChange::Scissor)) {
        const std::int32_t level = rdp.scissorDepth - 1;
        d.scissorRect = rdp.scissorStack[level];
        d.scissorMode = rdp.scissorModeStack[level];
        d.scissorLeftOrigin = rdp.scissorLeftOrigin[level];
        d.scissorRightOrigin = rdp.scissorRightOrigin[level];
    }
    // The number of tiles depends on the combiner and the cycle type, so a change in either
    // rebuilds them even when no texture state moved.
    if (bitIsSet(c, DrawCallChange::Texture) || modeChanged) {
        setUpTextureTiles();
    }
    if (bitIsSet(c, DrawCallChange::ObjRenderMode)) d.objRenderMode = rsp.objRenderMode;
    if (bitIsSet(c, DrawCallChange::Extended)) {
        d.vertexTestState = rsp.vertexTestZState;
        d.vertexTestIndex = rsp.vertexTestZIndex;
    }
    if (bitIsSet(c, DrawCallChange::ExtendedFlags)) d.extendedFlags = rdp.extendedFlags;
    // Clearing the mask last means that bits found at submission were raised after this update.
    changes = 0;
}

// Appends a fresh tile range for the draw call, fills the CPU and GPU descriptions of each tile
// side by side, and then extends the call's range of texture loads. Both tile lists share one
// index, so they have to grow together.
void GraphicsState::setUpTextureTiles() {
    DrawCall& d = drawCall;
    Workload& w = workload();
    WorkloadDrawData& data = w.drawData;
    const OtherMode mode{d.otherMode[0], d.otherMode[1]};
    std::uint32_t n = 0;
    // With texture LOD enabled the level count decides, whatever the combiner reads.
    if ((mode.high & 0x10000) != 0) {
        n = d.textureLevels;
    } else if (usesTexel(d.colorCombiner[0], d.colorCombiner[1], mode, 1, false)) {
        n = 2;
    } else if (usesTexel(d.colorCombiner[0], d.colorCombiner[1], mode, 0, false)) {
        n = 1;
    }
    d.tileCount = n;
    // A call without tiles takes an empty range at the list's end: a range kept from an earlier
    // call (or workload) would let the flush's replay hash later calls' tiles before their loads.
    d.tileIndex = static_cast<std::uint32_t>(data.rdpTiles.size());
    if (n > 0) {
        // Both lists are grown before the loop takes references into them, as growing later could
        // move the elements. The max keeps a list that is already longer from being cut.
        data.rdpTiles.resize(std::max<std::size_t>(data.rdpTiles.size(), d.tileIndex + n));
        data.drawCallTiles.resize(std::max<std::size_t>(data.drawCallTiles.size(), d.tileIndex + n));
    }
    const std::uint32_t tlut = mode.high & 0xC000;
    for (std::uint32_t i = 0; i < n; ++i) {
        // There are eight tile descriptors, and the index wraps: tile 7 with two tiles uses slots
        // 7 and 0.
        const std::uint32_t slot = (d.textureTile + i) & 7;
        const TileDescriptor& t = rdp.tiles[slot];
        DrawCallTile& D = data.drawCallTiles[d.tileIndex + i];
        RDPTile& G = data.rdpTiles[d.tileIndex + i];
        // A tile without a line stride has no rows to address, so its slot stays in the range but
        // is marked invalid.
        if (t.line == 0) {
            D.valid = false;
            continue;
        }
        D.valid = true;
        D.tile = t;
        D.tileCopyReinterpret = false;
        D.tileCopySiz = D.tileCopyFmt = 0;
        // The texcoord bounds start inverted, as an empty range.
        D.minTexcoord = {0x7FFFFFFF, 0x7FFFFFFF};
        D.maxTexcoord = {static_cast<std::int32_t>(0x80000000u), static_cast<std::int32_t>(0x80000000u)};
        D.tlut = tlut;
        const bool rgba32 = t.siz == 3 && t.fmt == 0;
        D.lineWidth = static_cast<std::uint16_t>(t.line << (4 - std::min<std::uint8_t>(t.siz, 3) + (rgba32 ? 1 : 0)));
        D.sampleWidth = sampleExtent(t.uls, t.lrs, t.masks, t.cms);
        D.sampleHeight = sampleExtent(t.ult, t.lrt, t.maskt, t.cmt);
        D.rawTMEM = tileExceedsTMEM(t, D.sampleWidth, D.sampleHeight, tlut != 0);
        G = {};
        G.fmt = t.fmt;
        G.siz = t.siz;
        G.stride = t.line * 8;
        G.address = t.tmem * 8;
        G.palette = t.palette;
        // The GPU tile holds the mask as a size in texels, with 0 for no mask: mask 5 becomes 32.
        G.masks = t.masks == 0 ? 0 : (1 << std::min<std::uint8_t>(t.masks, 15));
        G.maskt = t.maskt == 0 ? 0 : (1 << std::min<std::uint8_t>(t.maskt, 15));
        G.shifts = shiftScale(t.shifts);
        G.shiftt = shiftScale(t.shiftt);
        G.uls = t.uls;
        G.ult = t.ult;
        // Without a mask there is nothing to repeat, so the axis clamps whatever its mode bits
        // say.
        G.cms = t.cms | (t.masks == 0 ? 2 : 0);
        G.cmt = t.cmt | (t.maskt == 0 ? 2 : 0);
        if (d.textureOn) {
            G.lrs = t.lrs;
            G.lrt = t.lrt;
        } else {
            // With texturing off the tile shrinks to its upper-left corner and clamps there, so
            // every coordinate lands on the same texel.
            G.lrs = t.uls;
            G.lrt = t.ult;
            G.cms |= 2;
            G.cmt |= 2;
        }
        const bool nativeFit = axisFitsNatively(t.uls, t.lrs, t.masks, t.cms) &&
                               axisFitsNatively(t.ult, t.lrt, t.maskt, t.cmt);
        // The TMEM words the tile can sample, and whether a framebuffer copy covers them.
        const std::uint32_t start = (rgba32 || tlut != 0) ? (t.tmem & 0xFFu) : t.tmem;
        const std::uint32_t limit = rgba32 ? 256 : 512;
        const std::uint32_t end =
            start + (((D.sampleHeight - 1u) * t.line * 8u + ((static_cast<std::uint32_t>(D.sampleWidth)
                                                              << std::min<std::uint32_t>(t.siz, 2)) >> 1)) >> 3);
        // A range running past the end of its TMEM area is looked up as the whole area instead,
        // because it wraps around.
        const bool whole = end > limit;
        const OverlappingTile copy = framebufferManager.findOverlappingTile(
            whole ? 0 : start, whole ? limit : end, D.lineWidth, t.siz, t.fmt, tlut != 0, t.palette);
        D.readsFramebuffer = copy.overlap;
        const DebugToggles* emulator = setupObjects.debugToggles;
        // A GPU copy needs the toggles object, its copyWithGPU switch and a copy with a width.
        // Without all three the tile takes the path through TMEM.
        if (emulator != nullptr && emulator->copyWithGPU && copy.width != 0) {
            D.tmemHash = copy.textureId;
            D.usesTileCopy = true;
            D.tileCopyWidth = static_cast<std::uint16_t>(copy.width);
            D.tileCopyHeight = static_cast<std::uint16_t>(copy.height);
            D.tileCopyReinterpret = copy.reinterpret || tlut != 0;
            D.tileCopySiz = copy.siz;
            D.tileCopyFmt = copy.fmt;
            G.nativeSampler = 0;
        } else {
            D.usesTileCopy = false;
            D.tmemHash = rdp.tileOverrides[slot] != nullptr ? *rdp.tileOverrides[slot] : 0;
            // The texels come from a framebuffer but not through a GPU copy, so the pair has to be
            // synchronised.
            if (copy.overlap) {
                w.currentFramebufferPair().syncRequired = true;
            }
            // Codes 1 to 9 name the pair of axis modes, and 0 means no native sampler: wrap on s
            // with clamp on t gives 1 + 3 * 0 + 2 = 3.
            G.nativeSampler = nativeFit ? 1 + 3 * samplerCode(G.cms) + samplerCode(G.cmt) : 0;
        }
    }
    const auto loads = static_cast<std::uint32_t>(data.loadOperations.size());
    UploadRange& given = data.ranges[kRangeLoads];
    // given.count is the number of loads already handed to draw calls. With 5 loads, 3 of them
    // given and 1 held by this call, loadCount becomes 3 and loadIndex 2, so the range stays
    // contiguous and ends at the newest load.
    d.loadCount += loads - static_cast<std::uint32_t>(given.count);
    d.loadIndex = loads - d.loadCount;
    given.count = loads;
}

void GraphicsState::submitPendingDrawCall() {
    ++drawCallSubmissions;
    DrawCall& d = drawCall;
    // An empty call is dropped but keeps its loads, which go to the next call that has triangles.
    if (d.triangleCount == 0) {
        return;
    }
    Workload& w = workload();
    FramebufferPair& pair = w.currentFramebufferPair();
    // These RSP values have no copy step in updateDrawState and are taken at submission instead.
    d.cullMask = rsp.cullBothMask;
    d.smoothShadingMask = rsp.shadingSmoothMask;
    d.NoN = rsp.noN != 0;
    d.changesAtSubmit = changes;
    d.instanceIndex = w.drawCallCounter++;
    // A draw call has to belong to a projection, so a pair without one gets a default.
    if (pair.projectionCount == 0) {
        pair.addProjection(0, kProjectionTriangle);
    }
    pair.addDrawCall(d);
    // Only the first call of the S2D command records its position, and later ones just raise the
    // count. This has to follow addDrawCall, because the index is read from the projection's
    // updated count.
    if (s2dCommand.tileOverride != 0) {
        if (s2dCommand.callCount == 0) {
            const Projection& last = pair.projections[pair.projectionCount - 1];
            s2dCommand.pairIndex = w.currentFramebufferPairIndex();
            s2dCommand.projectionIndex = pair.projectionCount - 1;
            s2dCommand.callIndex = last.drawCallCount - 1;
        }
        ++s2dCommand.callCount;
    }
    // The calls that open and close the vertex test are not counted themselves. Those between them
    // add three vertices per triangle.
    if (d.vertexTestState == 1) {
        vertexTestActive = true;
    } else if (d.vertexTestState == 2) {
        vertexTestActive = false;
    } else if (vertexTestActive) {
        w.vertexTestCount += 3 * d.triangleCount;
    }
    d.rectDsdx = d.rectDtdy = 0;
    d.loadIndex = d.loadCount = 0;
    d.minWorldMatrix = 0xFFFF;
    d.maxWorldMatrix = 0;
    d.triangleCount = 0;
}

void GraphicsState::movePendingOperations(FramebufferPair& pair) {
    pair.startOperations.insert(pair.startOperations.end(), pendingOperations.begin(), pendingOperations.end());
    pair.discards.insert(pair.discards.end(), pendingDiscards.begin(), pendingDiscards.end());
    pendingOperations.clear();
    pendingDiscards.clear();
}

// Does nothing when every pair is already closed, so a repeated call is harmless.
void GraphicsState::closeFramebufferPair(std::uint32_t reason) {
    Workload& w = workload();
    if (w.closedPairCount >= w.framebufferPairCount) {
        return;
    }
    const std::uint32_t index = w.currentFramebufferPairIndex();
    FramebufferPair& pair = w.framebufferPairs[index];
    pair.flushReason = reason;
    movePendingOperations(pair);
    Framebuffer* color = nullptr;
    std::uint32_t colorWidth = pair.colorWidth;
    std::uint32_t rows = 0;
    if (!pair.drawColorRect.isEmpty()) {
        rows = static_cast<std::uint32_t>(std::max(0, pair.drawColorRect.bottom(true)));
        // For a draw of under two rows the image width says little about the memory touched, so
        // the drawn right edge limits it.
        if (rows < 2) {
            colorWidth = std::min<std::uint32_t>(colorWidth, std::max(0, pair.drawColorRect.right(true)));
        }
        color = &framebufferManager.getOrCreate(pair.colorAddress, pair.colorSiz, colorWidth, rows);
        // The change flags are read before they are cleared, or the sync request would be lost.
        pair.colorSyncRequired = color->widthChanged || color->sizChanged || color->overlapped;
        color->clearChangeFlags();
        color->accumulateDitherCounts(pair.ditherCounts);
    }
    Framebuffer* depth = nullptr;
    std::uint32_t depthWidth = 0;
    if (pair.depthRead || pair.depthWrite) {
        if (!pair.drawDepthRect.isNull()) {
            depthWidth = pair.colorWidth;
            if (rows < 2) {
                depthWidth = std::min<std::uint32_t>(depthWidth, std::max(0, pair.drawDepthRect.right(true)));
            }
        }
        // Depth is 16-bit and shares the colour image's width. The colour pointer is held across
        // this lookup, so adding a framebuffer must not move existing ones.
        depth = &framebufferManager.getOrCreate(pair.depthAddress, 2, pair.colorWidth, rows);
        pair.depthSyncRequired = depth->widthChanged || depth->sizChanged || depth->overlapped;
        depth->clearChangeFlags();
        depth->usedAsDepth = true;
        if (index > 0) {
            FramebufferPair& previous = w.framebufferPairs[index - 1];
            // A pair that only filled this address as a 16-bit colour image was clearing the depth
            // buffer, and is flagged for it.
            if (previous.fillOnly && previous.colorAddress == pair.depthAddress && previous.colorSiz == 2) {
                previous.flags |= 1;
            }
        }
    }
    if (pair.colorSyncRequired || pair.depthSyncRequired) {
        pair.syncRequired = true;
    }
    // Colour and depth of one pair share a tag, so neither counts as used later than the other.
    const std::uint64_t tag = framebufferManager.nextTag();
    auto stamp = [&](Framebuffer& f, std::uint32_t width, std::uint8_t fmt) {
        // Computed in 64 bits so that large sizes cannot overflow: 320 by 240 at size 2 gives 240
        // * 640 = 153600 bytes.
        const std::uint64_t e64 = static_cast<std::uint64_t>(f.height) * ((static_cast<std::uint64_t>(width) << f.siz) >> 1);
        const auto e = static_cast<std::uint32_t>(std::min<std::uint64_t>(e64, 0xFFFFFFFFull));
        f.trackedBytes = std::max(f.trackedBytes, e);
        // The bytes just drawn no longer count as changed by the CPU, and the count stops at zero
        // instead of wrapping.
        f.cpuChangedBytes = f.cpuChangedBytes > e ? f.cpuChangedBytes - e : 0;
        f.lastUseTag = tag;
        f.fmt = fmt;
        framebufferManager.markOverlapping(f, f.address, static_cast<std::uint32_t>(std::min<std::uint64_t>(
                                                             0xFFFFFFFFull, static_cast<std::uint64_t>(f.address) + e)));
    };
    if (color != nullptr) {
        stamp(*color, colorWidth, pair.colorFmt);
    }
    // Depth that was only read, or that has no drawn area, keeps its old tracking.
    if (pair.depthWrite && depth != nullptr && depthWidth != 0) {
        stamp(*depth, depthWidth, 5);
    }
    if (pair.syncRequired) {
        framebufferManager.resetTileRegions();
    }
    pair.displayListAddress = taskStart;
    pair.displayListCounter = dlCounter;
    // Both images are marked changed so that later drawing looks at them afresh, even at the same
    // addresses.
    rdp.colorImageChanged = true;
    rdp.depthImageChanged = true;
    ++w.closedPairCount;
}

}  // namespace Opal
