/*
 * Holds the RDP settings that draws depend on: images, tiles, colours, scissor, depth and mode
 * words. Setters write the top level of fixed-depth stacks, or plain fields, and report the kind
 * of change to GraphicsState through markChanged, while the colour and depth images raise flags of
 * their own. A push duplicates the top level, so nothing needs reporting until a setter or a pop
 * changes the visible value. Horizontal alignment is scaled by the width of the current colour
 * image, so that image has to be set before the scissor or a coordinate passed to applyOrigin.
 */
#include "opal/rdp_state.hpp"

#include "opal/draw_call_changes.hpp"
#include "opal/graphics_state.hpp"

namespace Opal {

namespace {

float4 unpackColor(std::uint32_t rgba) {
    return {static_cast<float>((rgba >> 24) & 0xFF) / 255.0f, static_cast<float>((rgba >> 16) & 0xFF) / 255.0f,
            static_cast<float>((rgba >> 8) & 0xFF) / 255.0f, static_cast<float>(rgba & 0xFF) / 255.0f};
}

// x clamped to [low, high]: above the maximum gives the maximum, else below the minimum the minimum.
std::int32_t clampEdge(std::int64_t x, std::int32_t low, std::int32_t high) {
    // Testing high first gives a defined result even when low exceeds high, which std::clamp does
    // not allow: with low 10 and high 5, x = 7 gives 5 and x = 3 gives 10.
    if (x > high) return high;
    if (x < low) return low;
    return static_cast<std::int32_t>(x);
}

// Duplicates the top level so that later setters edit the copy and a pop brings the old value
// back. depth counts the levels in use and must be at least 1, since depth - 1 is read as the top.
// A push on a full stack changes nothing.
template <typename Stack>
void push(Stack& stack, std::int32_t& depth) {
    if (depth < static_cast<std::int32_t>(kRDPStackDepth)) {
        stack[depth] = stack[depth - 1];
        ++depth;
    }
}

}  // namespace

RDP::RDP(GraphicsState* graphicsState) : graphicsState(graphicsState) {
    commandWordLengths.fill(1);
    // Triangle opcodes spell out their payload in the low three bits: four 64-bit words of edges,
    // plus eight for shade, eight for texture and two for depth. Opcode 0x08 takes 4 words, 0x0D
    // takes 4 + 8 + 2 = 14, and 0x0F takes 22.
    for (std::uint32_t op = 0x08; op <= 0x0F; ++op) {
        commandWordLengths[op] =
            static_cast<std::uint8_t>(4 + ((op & 4) ? 8 : 0) + ((op & 2) ? 8 : 0) + ((op & 1) ? 2 : 0));
    }
    // Both texture rectangle commands carry a second word with the texture coordinates and their
    // steps.
    commandWordLengths[0x24] = 2;
    commandWordLengths[0x25] = 2;
    for (QuarterPixelRect& r : scissorStack) r.setEmpty();
}

void RDP::markChanged(std::uint32_t kind) const { graphicsState->markStateChanged(kind); }

// Leaves both image flags false and reports nothing through markChanged, so a setDepthImage(0)
// right afterwards does not count as a change.
void RDP::reset() {
    TMEM.fill(0);
    textureImage = {};
    tiles.fill({});
    tileOverrides.fill(nullptr);
    colorImage = {};
    colorImageChanged = false;
    depthImageAddress = 0;
    depthImageChanged = false;
    loadHistory.assign(512, {});
    carryBuffer.fill(0);
    triangleCommands.clear();
    trianglePositions.clear();
    triangleColors.clear();
    triangleTexcoords.clear();
    resetDrawState();
}

// Rewinds the stacks to one level and rewrites only that level. Higher levels keep their old
// contents until a push overwrites them on the way to becoming the top.
void RDP::resetDrawState() {
    combineDepth = envColorDepth = primColorDepth = primDepthDepth = 1;
    blendColorDepth = fogColorDepth = fillColorDepth = scissorDepth = 1;
    otherMode = {};
    combineStack[0] = 0;
    envColorStack[0] = primColorStack[0] = primLODStack[0] = primDepthStack[0] = {};
    blendColorStack[0] = fogColorStack[0] = {};
    fillColorStack[0] = 0;
    keyCenter = keyScale = {};
    convertK = {};
    // Scissor edges are in quarter pixels, so 8192 stands for 2048 pixels.
    scissorStack[0] = {0, 0, 8192, 8192};
    scissorModeStack[0] = 0;
    // 2048 means that an edge has no origin: storeScissor and applyOrigin shift x only for origins
    // below it.
    scissorLeftOrigin[0] = scissorRightOrigin[0] = 2048;
    carryFilled = carryRemaining = 0;
    extendedFlags = 0;
    rectMode = 0;
    rectAlign = scissorAlign = ExtendedAlignment{};
}

void RDP::resetExtendedState() {
    scissorLeftOrigin[0] = scissorRightOrigin[0] = 2048;
    rectAlign = scissorAlign = ExtendedAlignment{};
    extendedFlags = 0;
    rectMode = 0;
}

// With extended addressing, a set top bit selects a direct address with all 31 lower bits kept;
// otherwise only 24 bits count. 0x81000000 becomes 0x01000000 in the first case and 0 in the
// second.
std::uint32_t RDP::imageAddress(std::uint32_t address) const {
    if (graphicsState->extendedAddressing && (address & 0x80000000u) != 0) {
        return address - 0x80000000u;
    }
    return address & 0xFFFFFFu;
}

// Repeating the current image leaves the flag alone. A new width does not move a scissor that is
// already stored, because storeScissor applied the width current at its own call.
void RDP::setColorImage(std::uint8_t fmt, std::uint8_t siz, std::uint16_t width, std::uint32_t address) {
    const ColorImage image = {imageAddress(address), fmt, siz, width};
    if (!(image == colorImage)) {
        colorImage = image;
        colorImageChanged = true;
    }
}

void RDP::setDepthImage(std::uint32_t address) {
    const std::uint32_t resolved = imageAddress(address);
    if (resolved != depthImageAddress) {
        depthImageAddress = resolved;
        depthImageChanged = true;
    }
}

void RDP::setTextureImage(std::uint8_t fmt, std::uint8_t siz, std::uint16_t width, std::uint32_t address) {
    textureImage = {imageAddress(address), fmt, siz, width};
    markChanged(DrawCallChange::Texture);
}

void RDP::setCombine(std::uint64_t command) {
    if (combineStack[combineDepth - 1] != command) {
        combineStack[combineDepth - 1] = command;
        markChanged(DrawCallChange::Combine);
    }
}

void RDP::setEnvColor(std::uint32_t rgba) {
    envColorStack[envColorDepth - 1] = unpackColor(rgba);
    markChanged(DrawCallChange::EnvColor);
}

void RDP::setPrimColor(std::uint8_t lodFraction, std::uint8_t minLevel, std::uint32_t rgba) {
    primColorStack[primColorDepth - 1] = unpackColor(rgba);
    float4& lod = primLODStack[primColorDepth - 1];
    // The factors are 1/256 and 1/32, so a lodFraction of 128 is stored as 0.5 and a minLevel of 8
    // as 0.25. Both share the depth counter of the primitive colour.
    lod[0] = static_cast<float>(lodFraction) * 0.00390625f;
    lod[1] = static_cast<float>(minLevel) * 0.03125f;
    markChanged(DrawCallChange::PrimColor);
}

void RDP::setBlendColor(std::uint32_t rgba) {
    blendColorStack[blendColorDepth - 1] = unpackColor(rgba);
    markChanged(DrawCallChange::BlendColor);
}

void RDP::setFogColor(std::uint32_t rgba) {
    fogColorStack[fogColorDepth - 1] = unpackColor(rgba);
    markChanged(DrawCallChange::FogColor);
}

void RDP::setFillColor(std::uint32_t value) {
    fillColorStack[fillColorDepth - 1] = value;
    markChanged(DrawCallChange::FillColor);
}

// Leaves the corners to setTileSize, so neither command erases what the other wrote. Only the low
// three bits select the tile: 9 addresses tile 1.
void RDP::setTile(std::uint8_t tile, std::uint8_t fmt, std::uint8_t siz, std::uint16_t line, std::uint16_t tmem,
                  std::uint8_t palette, std::uint8_t cmt, std::uint8_t cms, std::uint8_t maskt, std::uint8_t masks,
                  std::uint8_t shiftt, std::uint8_t shifts) {
    TileDescriptor& t = tiles[tile & 7];
    t.fmt = fmt;
    t.siz = siz;
    t.line = line;
    t.tmem = tmem;
    t.palette = palette;
    t.cmt = cmt;
    t.cms = cms;
    t.maskt = maskt;
    t.masks = masks;
    t.shiftt = shiftt;
    t.shifts = shifts;
    markChanged(DrawCallChange::Texture);
}

void RDP::setTileSize(std::uint8_t tile, std::uint16_t uls, std::uint16_t ult, std::uint16_t lrs, std::uint16_t lrt) {
    TileDescriptor& t = tiles[tile & 7];
    t.uls = uls;
    t.ult = ult;
    t.lrs = lrs;
    t.lrt = lrt;
    markChanged(DrawCallChange::Texture);
}

void RDP::setOtherMode(std::uint32_t high, std::uint32_t low) {
    if (high != otherMode.high || low != otherMode.low) {
        otherMode = {low, high};
        markChanged(DrawCallChange::OtherMode);
    }
}

void RDP::setPrimDepth(std::uint16_t z, std::uint16_t deltaZ) {
    float4& depth = primDepthStack[primDepthDepth - 1];
    // The top bit of z is dropped, so 0x7FFF maps to 1.0, while deltaZ uses its full 16 bits.
    depth[0] = static_cast<float>(z & 0x7FFF) * (1.0f / 32767.0f);
    depth[1] = static_cast<float>(deltaZ) * (1.0f / 65535.0f);
    markChanged(DrawCallChange::PrimDepth);
}

// Resolves alignment once and stores final edges, so later changes to the alignment or the image
// width have no effect on this level. The sums are 64-bit so that large coordinates plus offsets
// cannot overflow before clamping.
void RDP::storeScissor(std::uint8_t mode, std::int32_t ulx, std::int32_t uly, std::int32_t lrx, std::int32_t lry,
                       const ExtendedAlignment& a) {
    const std::int32_t level = scissorDepth - 1;
    QuarterPixelRect& s = scissorStack[level];
    const std::int64_t width = colorImage.width;
    std::int64_t x = static_cast<std::int64_t>(ulx) + a.ulxOffset;
    // Origins count in 1/1024 of the image width, and the factor 4 converts pixels to quarter
    // pixels. With width 320 and origin 512, x moves by 320 * 512 * 4 / 1024 = 640, which is 160
    // pixels.
    if (a.leftOrigin < 2048) x += width * a.leftOrigin * 4 / 1024;
    s.ulx = clampEdge(x, a.bounds.ulx, a.bounds.lrx);
    s.uly = clampEdge(static_cast<std::int64_t>(uly) + a.ulyOffset, a.bounds.uly, a.bounds.lry);
    x = static_cast<std::int64_t>(lrx) + a.lrxOffset;
    if (a.rightOrigin < 2048) x += width * a.rightOrigin * 4 / 1024;
    s.lrx = clampEdge(x, a.bounds.ulx, a.bounds.lrx);
    s.lry = clampEdge(static_cast<std::int64_t>(lry) + a.lryOffset, a.bounds.uly, a.bounds.lry);
    scissorModeStack[level] = mode;
    scissorLeftOrigin[level] = a.leftOrigin;
    scissorRightOrigin[level] = a.rightOrigin;
    markChanged(DrawCallChange::Scissor);
}

// Uses the standing scissorAlign, whereas setScissorWithAlignment applies its own alignment to one
// call and leaves the standing one as it is.
void RDP::setScissor(std::uint8_t mode, std::int32_t ulx, std::int32_t uly, std::int32_t lrx, std::int32_t lry) {
    storeScissor(mode, ulx, uly, lrx, lry, scissorAlign);
}

void RDP::setScissorWithAlignment(std::uint8_t mode, std::int32_t ulx, std::int32_t uly, std::int32_t lrx,
                                  std::int32_t lry, const ExtendedAlignment& align) {
    storeScissor(mode, ulx, uly, lrx, lry, align);
}

void RDP::setConvert(std::int32_t k0, std::int32_t k1, std::int32_t k2, std::int32_t k3, std::int32_t k4,
                     std::int32_t k5) {
    convertK = {k0, k1, k2, k3, k4, k5};
    markChanged(DrawCallChange::Convert);
}

void RDP::setKeyR(std::uint8_t centerR, std::uint8_t scaleR) {
    keyCenter[0] = static_cast<float>(centerR) / 255.0f;
    keyScale[0] = static_cast<float>(scaleR) / 255.0f;
    markChanged(DrawCallChange::Key);
}

void RDP::setKeyGB(std::uint8_t centerG, std::uint8_t scaleG, std::uint8_t centerB, std::uint8_t scaleB) {
    keyCenter[1] = static_cast<float>(centerG) / 255.0f;
    keyScale[1] = static_cast<float>(scaleG) / 255.0f;
    keyCenter[2] = static_cast<float>(centerB) / 255.0f;
    keyScale[2] = static_cast<float>(scaleB) / 255.0f;
    markChanged(DrawCallChange::Key);
}

void RDP::setExtendedFlag0(bool value) {
    extendedFlags = (extendedFlags & ~1u) | (value ? 1u : 0u);
    markChanged(DrawCallChange::ExtendedFlags);
}

void RDP::setExtendedField1(std::uint8_t value) {
    // The field sits in bits 1 and 2, between the two flags; a value of 3 sets 6, and higher bits
    // of value are dropped.
    extendedFlags = (extendedFlags & ~6u) | ((value & 3u) << 1);
    markChanged(DrawCallChange::ExtendedFlags);
}

void RDP::setExtendedFlag3(bool value) {
    extendedFlags = (extendedFlags & ~8u) | (value ? 8u : 0u);
    markChanged(DrawCallChange::ExtendedFlags);
}

void RDP::pushCombine() { push(combineStack, combineDepth); }
void RDP::pushEnvColor() { push(envColorStack, envColorDepth); }
void RDP::pushPrimColor() {
    // The LOD stack has no depth of its own, so its copy must be made before push advances
    // primColorDepth. The guard repeats the one in push to keep this write inside the array.
    if (primColorDepth < static_cast<std::int32_t>(kRDPStackDepth)) {
        primLODStack[primColorDepth] = primLODStack[primColorDepth - 1];
    }
    push(primColorStack, primColorDepth);
}
void RDP::pushBlendColor() { push(blendColorStack, blendColorDepth); }
void RDP::pushFogColor() { push(fogColorStack, fogColorDepth); }
void RDP::pushFillColor() { push(fillColorStack, fillColorDepth); }
// The mode and both origins travel with the rectangle under one depth, and are copied first
// because push advances it.
void RDP::pushScissor() {
    if (scissorDepth < static_cast<std::int32_t>(kRDPStackDepth)) {
        scissorModeStack[scissorDepth] = scissorModeStack[scissorDepth - 1];
        scissorLeftOrigin[scissorDepth] = scissorLeftOrigin[scissorDepth - 1];
        scissorRightOrigin[scissorDepth] = scissorRightOrigin[scissorDepth - 1];
    }
    push(scissorStack, scissorDepth);
}

namespace {
// The base level stays in place. The result lets callers report a change only when a different
// level has become the top.
bool pop(std::int32_t& depth) {
    if (depth < 2) return false;
    --depth;
    return true;
}
}  // namespace

void RDP::popCombine() { if (pop(combineDepth)) markChanged(DrawCallChange::Combine); }
void RDP::popEnvColor() { if (pop(envColorDepth)) markChanged(DrawCallChange::EnvColor); }
void RDP::popPrimColor() { if (pop(primColorDepth)) markChanged(DrawCallChange::PrimColor); }
void RDP::popBlendColor() { if (pop(blendColorDepth)) markChanged(DrawCallChange::BlendColor); }
void RDP::popFogColor() { if (pop(fogColorDepth)) markChanged(DrawCallChange::FogColor); }
void RDP::popFillColor() { if (pop(fillColorDepth)) markChanged(DrawCallChange::FillColor); }
void RDP::popScissor() { if (pop(scissorDepth)) markChanged(DrawCallChange::Scissor); }

// Stores the pointer, not the hash behind it, so the hash must outlive its use here or be cleared
// first; nullptr means no override.
void RDP::setTileOverride(std::uint8_t tile, const std::uint64_t* hash) {
    tileOverrides[tile & 7] = hash;
    markChanged(DrawCallChange::Texture);
}

void RDP::clearTileOverride(std::uint8_t tile) { setTileOverride(tile, nullptr); }

// Applies the same origin scaling as storeScissor, but without offsets or clamping. x is in
// quarter pixels.
std::int32_t RDP::applyOrigin(std::int32_t x, std::uint16_t origin) const {
    if (origin >= 2048) {
        return x;
    }
    return x + static_cast<std::int32_t>(colorImage.width) * origin * 4 / 1024;
}

}  // namespace Opal
