/*
 * Each handler takes the command under the cursor, cuts out its bit fields and hands them to the
 * RDP object, which holds the state and does the work. The cursor is passed by address so that a
 * handler can use up further commands or end the list by clearing it, as the three-command texture
 * rectangles do. Fields shared by several commands are decoded by one helper, so a change there
 * reaches all of them.
 */
#include "opal/gbi_handlers.hpp"
#include "opal/graphics_state.hpp"

// The RDP's command handlers, installed in every family's table (GBI numbering) and in the raw
// RDP table: each decodes its fields and calls the RDP.
namespace Opal {

namespace {

std::uint8_t u8(std::uint32_t v) { return static_cast<std::uint8_t>(v); }
std::uint16_t u16(std::uint32_t v) { return static_cast<std::uint16_t>(v); }
// Narrowing through uint16 keeps the low 16 bits and reads them as signed: 0xFFE0 becomes -32, one
// texel to the left in drawRect's units of 1/32.
std::int16_t s16(std::uint32_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); }

// Corners are in quarter pixels, s and t in 1/32 texel, and the steps in 1/1024 texel per pixel.
struct TexRectFields {
    std::int32_t ulx, uly, lrx, lry;
    std::uint8_t tile;
    std::int16_t s, t, dsdx, dtdy;
};

// Covers what both layouts share. The lower-right corner sits in the first word and the upper-left
// in the second; each is 12 bits and unsigned, so it ranges from 0 to 4095. The texture fields
// stay zero until the caller fills them.
TexRectFields firstWord(const GfxCommand& c) {
    return {static_cast<std::int32_t>(c.fieldW1(12, 12)), static_cast<std::int32_t>(c.fieldW1(0, 12)),
            static_cast<std::int32_t>(c.fieldW0(12, 12)), static_cast<std::int32_t>(c.fieldW0(0, 12)),
            u8(c.fieldW1(24, 3)), 0, 0, 0, 0};
}

// The GBI layout spreads a texture rectangle over three commands; the cursor is left on the
// third. A rectangle whose tail lies outside readable memory ends the list.
void texRect(GraphicsState* state, const GfxCommand** cursor, bool flip) {
    const GfxCommand* c = *cursor;
    // The two following commands are checked before either is read. Clearing the cursor must come
    // with the return, since the rectangle has no usable texture fields.
    if (!state->isReadable(c + 1, 2 * sizeof(GfxCommand))) {
        state->reportDisplayListFault(DisplayListFault::OutsideMemory, state->taskStart);
        *cursor = nullptr;
        return;
    }
    TexRectFields f = firstWord(c[0]);
    // Each following command carries its payload in its second word: first s and t, then the two
    // steps.
    f.s = s16(c[1].w1 >> 16);
    f.t = s16(c[1].w1);
    f.dsdx = s16(c[2].w1 >> 16);
    f.dtdy = s16(c[2].w1);
    *cursor = c + 2;
    state->rdp.drawTexRect(f.ulx, f.uly, f.lrx, f.lry, f.tile, f.s, f.t, f.dsdx, f.dtdy, flip);
}

// The raw layout holds it in one 128-bit command.
void texRectWide(GraphicsState* state, const GfxCommand** cursor, bool flip) {
    // Here the second half of the command uses both of its words for payload. The cursor stays on
    // the first half, unlike in texRect.
    const GfxCommand* c = *cursor;
    TexRectFields f = firstWord(c[0]);
    f.s = s16(c[1].w0 >> 16);
    f.t = s16(c[1].w0);
    f.dsdx = s16(c[1].w1 >> 16);
    f.dtdy = s16(c[1].w1);
    state->rdp.drawTexRect(f.ulx, f.uly, f.lrx, f.lry, f.tile, f.s, f.t, f.dsdx, f.dtdy, flip);
}

}  // namespace

void handleRDPTexRect(GraphicsState* state, const GfxCommand** cursor) { texRect(state, cursor, false); }
void handleRDPTexRectFlip(GraphicsState* state, const GfxCommand** cursor) { texRect(state, cursor, true); }
void handleRDPTexRectWide(GraphicsState* state, const GfxCommand** cursor) { texRectWide(state, cursor, false); }
void handleRDPTexRectFlipWide(GraphicsState* state, const GfxCommand** cursor) { texRectWide(state, cursor, true); }

// Same corner layout as firstWord: lower-right in the first word, upper-left in the second.
void handleRDPFillRect(GraphicsState* state, const GfxCommand** cursor) {
    const GfxCommand& c = **cursor;
    state->rdp.drawFillRect(static_cast<std::int32_t>(c.fieldW1(12, 12)), static_cast<std::int32_t>(c.fieldW1(0, 12)),
                            static_cast<std::int32_t>(c.fieldW0(12, 12)), static_cast<std::int32_t>(c.fieldW0(0, 12)));
}

// Allows a command of up to 256 64-bit words and leaves the cursor on its start; the returned end
// address is not applied to it.
void handleRDPTriangle(GraphicsState* state, const GfxCommand** cursor) {
    decodeRDPTriangles(state, reinterpret_cast<const std::uint64_t*>(*cursor), 256);
}

void handleRDPSetKeyGB(GraphicsState* state, const GfxCommand** cursor) {
    const GfxCommand& c = **cursor;
    state->rdp.setKeyGB(u8(c.fieldW1(24, 8)), u8(c.fieldW1(16, 8)), u8(c.fieldW1(8, 8)), u8(c.fieldW1(0, 8)));
}

void handleRDPSetKeyR(GraphicsState* state, const GfxCommand** cursor) {
    const GfxCommand& c = **cursor;
    state->rdp.setKeyR(u8(c.fieldW1(8, 8)), u8(c.fieldW1(0, 8)));
}

void handleRDPSetConvert(GraphicsState* state, const GfxCommand** cursor) {
    const GfxCommand& c = **cursor;
    auto k = [](std::uint32_t v) { return static_cast<std::int32_t>(v); };
    // Six 9-bit values, the third split across the words: its upper 4 bits end the first word and
    // its lower 5 begin the second, so 0xA and 3 join to 10 * 32 + 3 = 323. They are passed on as
    // 0 to 511, without sign extension.
    state->rdp.setConvert(k(c.fieldW0(13, 9)), k(c.fieldW0(4, 9)), k((c.fieldW0(0, 4) << 5) | c.fieldW1(27, 5)),
                          k(c.fieldW1(18, 9)), k(c.fieldW1(9, 9)), k(c.fieldW1(0, 9)));
}

void handleRDPSetScissor(GraphicsState* state, const GfxCommand** cursor) {
    // The corners lie the other way round from the rectangles: upper-left in the first word,
    // lower-right in the second.
    const GfxCommand& c = **cursor;
    state->rdp.setScissor(u8(c.fieldW1(24, 2)), static_cast<std::int32_t>(c.fieldW0(12, 12)),
                          static_cast<std::int32_t>(c.fieldW0(0, 12)), static_cast<std::int32_t>(c.fieldW1(12, 12)),
                          static_cast<std::int32_t>(c.fieldW1(0, 12)));
}

void handleRDPSetPrimDepth(GraphicsState* state, const GfxCommand** cursor) {
    const GfxCommand& c = **cursor;
    state->rdp.setPrimDepth(u16(c.fieldW1(16, 16)), u16(c.fieldW1(0, 16)));
}

namespace {

// Field layout common to the three loads and the tile size command. The name last is neutral
// because a block load puts its dxt there, while the others put the lower edge.
struct LoadFields {
    std::uint8_t tile;
    std::uint16_t uls, ult, lrs, last;
};

LoadFields loadFields(const GfxCommand& c) {
    return {u8(c.fieldW1(24, 3)), u16(c.fieldW0(12, 12)), u16(c.fieldW0(0, 12)), u16(c.fieldW1(12, 12)),
            u16(c.fieldW1(0, 12))};
}

}  // namespace

void handleRDPLoadTLUT(GraphicsState* state, const GfxCommand** cursor) {
    const LoadFields f = loadFields(**cursor);
    state->rdp.loadTLUT(f.tile, f.uls, f.ult, f.lrs, f.last);
}

void handleRDPLoadBlock(GraphicsState* state, const GfxCommand** cursor) {
    const LoadFields f = loadFields(**cursor);
    state->rdp.loadBlock(f.tile, f.uls, f.ult, f.lrs, f.last);
}

void handleRDPLoadTile(GraphicsState* state, const GfxCommand** cursor) {
    const LoadFields f = loadFields(**cursor);
    state->rdp.loadTile(f.tile, f.uls, f.ult, f.lrs, f.last);
}

void handleRDPSetTileSize(GraphicsState* state, const GfxCommand** cursor) {
    const LoadFields f = loadFields(**cursor);
    state->rdp.setTileSize(f.tile, f.uls, f.ult, f.lrs, f.last);
}

void handleRDPSetTile(GraphicsState* state, const GfxCommand** cursor) {
    const GfxCommand& c = **cursor;
    // The arguments follow setTile's parameter order rather than bit order: the second word's bits
    // 8, 14, 4, 10 and 0 are read in that sequence, alternating between two groups. Sorting them
    // by position would swap settings.
    state->rdp.setTile(u8(c.fieldW1(24, 3)), u8(c.fieldW0(21, 3)), u8(c.fieldW0(19, 2)), u16(c.fieldW0(9, 9)),
                       u16(c.fieldW0(0, 9)), u8(c.fieldW1(20, 4)), u8(c.fieldW1(18, 2)), u8(c.fieldW1(8, 2)),
                       u8(c.fieldW1(14, 4)), u8(c.fieldW1(4, 4)), u8(c.fieldW1(10, 4)), u8(c.fieldW1(0, 4)));
}

void handleRDPSetFillColor(GraphicsState* state, const GfxCommand** cursor) { state->rdp.setFillColor((*cursor)->w1); }
void handleRDPSetFogColor(GraphicsState* state, const GfxCommand** cursor) { state->rdp.setFogColor((*cursor)->w1); }
void handleRDPSetBlendColor(GraphicsState* state, const GfxCommand** cursor) {
    state->rdp.setBlendColor((*cursor)->w1);
}
void handleRDPSetEnvColor(GraphicsState* state, const GfxCommand** cursor) { state->rdp.setEnvColor((*cursor)->w1); }

void handleRDPSetPrimColor(GraphicsState* state, const GfxCommand** cursor) {
    const GfxCommand& c = **cursor;
    // The low byte of the first word and the 5 bits above it go along with the colour, which fills
    // the second word.
    state->rdp.setPrimColor(u8(c.fieldW0(0, 8)), u8(c.fieldW0(8, 5)), c.w1);
}

void handleRDPSetCombine(GraphicsState* state, const GfxCommand** cursor) {
    const GfxCommand& c = **cursor;
    // The first word becomes the low half of the 64-bit value and the second the high half, so
    // users of the combine value must split it the same way.
    state->rdp.setCombine(static_cast<std::uint64_t>(c.w0) | (static_cast<std::uint64_t>(c.w1) << 32));
}

}  // namespace Opal
