/*
 * Turns vertex and triangle command words into vertex loads on state->rsp and calls to
 * drawIndexedTriangle. A handler reads the command at *cursor and leaves the cursor in place.
 * Triangles carry only slot numbers, so the vertex command that fills those slots has to run
 * first.
 */
#include "opal/gbi_handlers.hpp"
#include "opal/graphics_state.hpp"

// The vertex and triangle commands of the F3D layout and its variants. Triangle indices are stored
// times 10 (variant C: times 5) and divided back with unsigned division.
namespace Opal {

namespace {

constexpr std::uint32_t kF3DIndexScale = 10;
constexpr std::uint32_t kVariantCIndexScale = 5;

std::uint32_t byteAt(std::uint32_t word, unsigned shift) { return (word >> shift) & 0xFF; }

// The top byte of the word is ignored. With scale 10, 0x000A141E holds 10, 20 and 30 and draws
// slots 1, 2 and 3.
void drawScaledTriangle(GraphicsState* state, std::uint32_t word, std::uint32_t scale) {
    drawIndexedTriangle(state, byteAt(word, 16) / scale, byteAt(word, 8) / scale, byteAt(word, 0) / scale);
}

// Splits the quad along its a-c diagonal. Both triangles start at a and keep the stored corner
// order, so they wind the same way.
void drawScaledQuad(GraphicsState* state, std::uint32_t w1, std::uint32_t scale) {
    const std::uint32_t a = byteAt(w1, 24) / scale;
    const std::uint32_t c = byteAt(w1, 8) / scale;
    drawIndexedTriangle(state, a, byteAt(w1, 16) / scale, c);
    drawIndexedTriangle(state, a, c, byteAt(w1, 0) / scale);
}

}  // namespace

// Each step takes a and b from the low byte of w1 and c from the low nibble of w0. A remainder of
// zero in w1 ends the list: w1=0x4310 with w0=0x52 gives (0,1,2) and (3,4,5), then stops.
Tri4Triangles decodeF3DTri4(std::uint32_t w0, std::uint32_t w1) {
    Tri4Triangles result;
    for (; result.count < 4 && w1 != 0; ++result.count, w1 >>= 8, w0 >>= 4) {
        result.triangles[result.count] = {w1 & 0xF, (w1 >> 4) & 0xF, w0 & 0xF};
    }
    return result;
}

void handleF3DVertex(GraphicsState* state, const GfxCommand** cursor) {
    // The four-bit count is stored minus one, so 0 loads one vertex and 15 loads sixteen.
    state->rsp.loadVertices((*cursor)->w1, (*cursor)->fieldW0(20, 4) + 1, (*cursor)->fieldW0(16, 4));
}

void handleF3DTri1(GraphicsState* state, const GfxCommand** cursor) {
    drawScaledTriangle(state, (*cursor)->w1, kF3DIndexScale);
}

void handleF3DQuad(GraphicsState* state, const GfxCommand** cursor) {
    drawScaledQuad(state, (*cursor)->w1, kF3DIndexScale);
}

void handleF3DTri4(GraphicsState* state, const GfxCommand** cursor) {
    const Tri4Triangles t = decodeF3DTri4((*cursor)->w0, (*cursor)->w1);
    for (std::uint32_t i = 0; i < t.count; ++i) {
        drawIndexedTriangle(state, t.triangles[i].a, t.triangles[i].b, t.triangles[i].c);
    }
}

void handleF3DVariantBVertex(GraphicsState* state, const GfxCommand** cursor) {
    state->rsp.loadVerticesWithColorBase((*cursor)->w1, (*cursor)->fieldW0(20, 4) + 1, (*cursor)->fieldW0(16, 4));
}

void handleF3DVariantBColorBase(GraphicsState* state, const GfxCommand** cursor) {
    state->rsp.setVertexColorBase((*cursor)->w1);
}

void handleF3DVariantCVertex(GraphicsState* state, const GfxCommand** cursor) {
    // Here the count is stored as it is, without the minus one, and the first slot is scaled: a
    // byte of 15 means slot 3.
    state->rsp.loadVertices((*cursor)->w1, (*cursor)->fieldW0(9, 7), (*cursor)->fieldW0(16, 8) / kVariantCIndexScale);
}

void handleF3DVariantCTri1(GraphicsState* state, const GfxCommand** cursor) {
    drawScaledTriangle(state, (*cursor)->w1, kVariantCIndexScale);
}

void handleF3DVariantCTri2(GraphicsState* state, const GfxCommand** cursor) {
    drawScaledTriangle(state, (*cursor)->w0, kVariantCIndexScale);
    drawScaledTriangle(state, (*cursor)->w1, kVariantCIndexScale);
}

void handleF3DVariantCQuad(GraphicsState* state, const GfxCommand** cursor) {
    drawScaledQuad(state, (*cursor)->w1, kVariantCIndexScale);
}

}  // namespace Opal
