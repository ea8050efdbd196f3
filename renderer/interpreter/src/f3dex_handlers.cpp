/*
 * Decodes both layouts into calls on state->rsp, with F3DEX2 handlers undoing that layout's
 * different packing so that the same rsp methods serve both. Triangles from here and from other
 * families end in drawIndexedTriangle, the single entry to the rsp's indexed drawing. Microcode
 * loads and depth branches take two commands: an earlier one leaves an address in state->rdpHalf1,
 * which the handler here combines with its own words. The current family table supplies what
 * differs between variants, namely the push bit and the feature flags.
 */
#include <algorithm>

#include "opal/display_list_interpreter.hpp"
#include "opal/gbi_handlers.hpp"
#include "opal/graphics_state.hpp"

// The command handlers of the F3DEX and F3DEX2 layouts, and the microcode-load and branch
// commands they share with other families. Vertex indices in these layouts are stored times 2;
// the 7-bit fields read here are the indices already halved.
namespace Opal {

namespace {

enum F3DEX2MoveWordIndex : std::uint32_t {
    kF3DEX2MoveWordMatrix = 0,
    kF3DEX2MoveWordLightCount = 2,
    kF3DEX2MoveWordClipRatio = 4,
    kF3DEX2MoveWordSegment = 6,
    kF3DEX2MoveWordFog = 8,
    kF3DEX2MoveWordLightColor = 10,
    kF3DEX2MoveWordForceMatrix = 12,
};

enum F3DEX2MoveMemIndex : std::uint32_t {
    kMoveMemViewport = 8,
    kMoveMemLight = 10,
    kMoveMemMatrix = 14,
};

std::uint32_t vertexIndex(std::uint32_t word, unsigned shift) { return (word >> shift) & 0x7F; }

// Each shift starts one bit above its byte, which does the halving: 0x00020406 draws vertices 1, 2
// and 3.
void drawTriangleOf(GraphicsState* state, std::uint32_t word) {
    drawIndexedTriangle(state, vertexIndex(word, 17), vertexIndex(word, 9), vertexIndex(word, 1));
}

// Matrix parameters with the family's push bit flipped: F3DEX2 layouts push when the bit is clear.
std::uint8_t plainMatrixParams(const GraphicsState* state, std::uint32_t params) {
    const GBIFamilyTable* family = state->currentFamily();
    // Without a current family the mask is 0 and the parameters pass unchanged. Otherwise XOR
    // flips just the push bit, so rsp.matrix can read the result as it reads F3D parameters.
    const std::uint32_t push = family != nullptr ? family->constant(kMatrixPush) : 0;
    return static_cast<std::uint8_t>((params ^ push) & 0xFFu);
}

}  // namespace

void drawIndexedTriangle(GraphicsState* state, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    state->rsp.drawIndexedTri(a, b, c);
}

void handleLoadUcode(GraphicsState* state, const GfxCommand** cursor) {
    // Without an interpreter there is nothing to switch, and the command is ignored.
    if (state->interpreter != nullptr) {
        state->interpreter->loadUcode((*cursor)->w1, state->rdpHalf1, false);
    }
}

// The cursor itself is handed on, because a taken branch has to change where reading continues.
// rdpHalf1 must already hold the target.
void handleBranchZ(GraphicsState* state, const GfxCommand** cursor) {
    state->rsp.branchZ(state->rdpHalf1, static_cast<std::uint16_t>((*cursor)->fieldW0(1, 11)), (*cursor)->w1,
               cursor);
}

// Differs from handleBranchZ in the narrower 7-bit vertex field and in calling the integer
// comparison.
void handleF3DZEX2BranchZ(GraphicsState* state, const GfxCommand** cursor) {
    state->rsp.branchZInteger(state->rdpHalf1, static_cast<std::uint16_t>((*cursor)->fieldW0(1, 7)),
                      (*cursor)->w1, cursor);
}

// The vertex and the attribute offset are separate fields here, where the F3D move word derives
// both from one byte offset.
void handleModifyVertex(GraphicsState* state, const GfxCommand** cursor) {
    state->rsp.modifyVertex(static_cast<std::uint16_t>((*cursor)->fieldW0(1, 15)),
                    static_cast<std::uint16_t>((*cursor)->fieldW0(16, 8)), (*cursor)->w1);
}

// --- F3DEX ------------------------------------------------------------------------------------

void handleF3DEXVertex(GraphicsState* state, const GfxCommand** cursor) {
    state->rsp.loadVertices((*cursor)->w1, (*cursor)->fieldW0(10, 6), (*cursor)->fieldW0(17, 7));
}

void handleF3DEXTri1(GraphicsState* state, const GfxCommand** cursor) { drawTriangleOf(state, (*cursor)->w1); }

void handleF3DEXTri2(GraphicsState* state, const GfxCommand** cursor) {
    drawTriangleOf(state, (*cursor)->w0);
    drawTriangleOf(state, (*cursor)->w1);
}

// Both triangles share the a-c diagonal and keep the corner order, as in the F3D quad.
void handleF3DEXQuad(GraphicsState* state, const GfxCommand** cursor) {
    const std::uint32_t w1 = (*cursor)->w1;
    const std::uint32_t a = vertexIndex(w1, 25);
    const std::uint32_t c = vertexIndex(w1, 9);
    drawIndexedTriangle(state, a, vertexIndex(w1, 17), c);
    drawIndexedTriangle(state, a, c, vertexIndex(w1, 1));
}

// --- F3DEX2 -----------------------------------------------------------------------------------

void handleF3DEX2Vertex(GraphicsState* state, const GfxCommand** cursor) {
    // The command stores the slot after the last one, not the first: n=4 with end=10 fills slots 6
    // to 9.
    const std::uint32_t n = (*cursor)->fieldW0(12, 8);
    const std::uint32_t end = (*cursor)->fieldW0(1, 7);
    // An end below the count gives a first index past the slots, which the RSP refuses.
    state->rsp.loadVertices((*cursor)->w1, n, end - n);
}

// The indices sit in w0, whereas F3DEX keeps them in w1.
void handleF3DEX2Tri1(GraphicsState* state, const GfxCommand** cursor) { drawTriangleOf(state, (*cursor)->w0); }

// This quad is already stored as two complete triangles, one in each word, so the two-triangle
// handler fits unchanged.
void handleF3DEX2Quad(GraphicsState* state, const GfxCommand** cursor) { handleF3DEXTri2(state, cursor); }

void handleF3DEX2Special1(GraphicsState* state, const GfxCommand** cursor) {
    const GBIFamilyTable* family = state->currentFamily();
    // The command acts only for families that carry kHFlag and only when the low byte is 1;
    // otherwise it does nothing.
    if (family != nullptr && (family->flags & kHFlag) != 0 && (*cursor)->fieldW0(0, 8) == 1) {
        state->rsp.recomputeCombinedMatrix();
    }
}

void handleF3DEX2Texture(GraphicsState* state, const GfxCommand** cursor) {
    const GfxCommand& c = **cursor;
    // The enable field is seven bits starting at bit 1, where F3D reads the whole low byte.
    state->rsp.setTexture(static_cast<std::uint8_t>(c.fieldW0(8, 3)), static_cast<std::uint8_t>(c.fieldW0(11, 3)),
                          static_cast<std::uint8_t>(c.fieldW0(1, 7)), static_cast<std::uint16_t>(c.fieldW1(16, 16)),
                          static_cast<std::uint16_t>(c.fieldW1(0, 16)));
}

// w1 is a byte size and a matrix takes 64 bytes: 128 pops two, and less than 64 asks for none.
void handleF3DEX2PopMatrix(GraphicsState* state, const GfxCommand** cursor) { state->rsp.popMatrix((*cursor)->w1 >> 6); }

void handleF3DEX2GeometryMode(GraphicsState* state, const GfxCommand** cursor) {
    state->rsp.modifyGeometryMode((*cursor)->fieldW0(0, 24), (*cursor)->w1);
}

void handleF3DEX2Matrix(GraphicsState* state, const GfxCommand** cursor) {
    state->rsp.matrix((*cursor)->w1, plainMatrixParams(state, (*cursor)->fieldW0(0, 8)));
}

// Index and offset trade places compared with F3D: the index is in bits 16 to 23 and the offset in
// the low 16 bits.
void handleF3DEX2MoveWord(GraphicsState* state, const GfxCommand** cursor) {
    const GfxCommand& c = **cursor;
    const std::uint32_t offset = c.fieldW0(0, 16);
    switch (c.fieldW0(16, 8)) {
        case kF3DEX2MoveWordMatrix: state->rsp.modifyMatrixElement(static_cast<std::uint16_t>(offset), c.w1); break;
        // Lights are 24 bytes apart here and no extra entry is counted, so 72 means 3 lights.
        case kF3DEX2MoveWordLightCount: state->rsp.setLightCount(c.w1 / 24); break;
        case kF3DEX2MoveWordClipRatio:
            // An offset below 4 wraps to a huge index, which the RSP ignores.
            state->rsp.setClipRatio((offset - 4) >> 3, static_cast<std::int16_t>(c.fieldW1(0, 16)));
            break;
        case kF3DEX2MoveWordSegment: state->rsp.setSegment(c.fieldW0(2, 4), c.w1); break;
        case kF3DEX2MoveWordFog:
            state->rsp.setFog(static_cast<std::int16_t>(c.fieldW1(16, 16)), static_cast<std::int16_t>(c.fieldW1(0, 16)));
            break;
        case kF3DEX2MoveWordLightColor: state->rsp.setLightColor(offset / 24, c.w1); break;
        // A zero word marks the combined matrix as changed, and a nonzero word clears that mark.
        case kF3DEX2MoveWordForceMatrix: state->rsp.setModelViewProjectionChanged(c.w1 == 0); break;
        default: break;
    }
}

void handleF3DEX2MoveMem(GraphicsState* state, const GfxCommand** cursor) {
    const GfxCommand& c = **cursor;
    switch (c.fieldW0(0, 8)) {
        case kMoveMemViewport: state->rsp.setViewport(c.w1); break;
        case kMoveMemLight: {
            // The field holds the byte offset divided by 8, and an entry is 24 bytes. Entries 0
            // and 1 are the look-at vectors, so lights begin at 2: a field of 6 gives 48 / 24 = 2,
            // which is light 0. The mask keeps the offset within one byte, so n is at most 10.
            const std::uint32_t n = ((c.fieldW0(8, 8) * 8) & 0xFFu) / 24;
            if (n < 2) {
                state->rsp.setLookAt(n, c.w1);
            } else {
                state->rsp.setLight(n - 2, c.w1);  // the RSP ignores slots past its last light
            }
            break;
        }
        case kMoveMemMatrix: state->rsp.forceMatrix(c.w1); break;
        default: break;
    }
}

// The low byte y is the width minus one, and x counts down from the top of the word, so the shift
// is 31 - y - x. With y=2 and x=26 this gives width 3 at shift 3. The maximum keeps a negative
// shift from becoming a huge unsigned number.
void handleF3DEX2SetOtherModeL(GraphicsState* state, const GfxCommand** cursor) {
    const std::int32_t x = static_cast<std::int32_t>((*cursor)->fieldW0(8, 8));
    const std::int32_t y = static_cast<std::int32_t>((*cursor)->fieldW0(0, 8));
    state->rsp.setOtherModeL(static_cast<std::uint32_t>(y + 1), static_cast<std::uint32_t>(std::max(0, 31 - y - x)),
                             (*cursor)->w1);
}

// Uses the same width and shift conversion as handleF3DEX2SetOtherModeL, applied to the high word.
void handleF3DEX2SetOtherModeH(GraphicsState* state, const GfxCommand** cursor) {
    const std::int32_t x = static_cast<std::int32_t>((*cursor)->fieldW0(8, 8));
    const std::int32_t y = static_cast<std::int32_t>((*cursor)->fieldW0(0, 8));
    state->rsp.setOtherModeH(static_cast<std::uint32_t>(y + 1), static_cast<std::uint32_t>(std::max(0, 31 - y - x)),
                             (*cursor)->w1);
}

void resetF3DEX2TaskState(GraphicsState* state) { state->rsp.resetClipRatio(2); }

}  // namespace Opal
