// Text written straight into a 16-bit framebuffer of 320 pixels a row, 8x8 glyphs from the
// game's glyph table. The scheduler thread's debug overlay uses the plain printer; the other
// printers, blitters and the bar meter are part of the game but have no caller. Nothing checks
// coordinates, string lengths or the framebuffer's bounds.
#include "recompiled/game_symbols.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"

namespace {

constexpr std::uint32_t kRowBytes = 640, kGlyphRowBytes = 16, kGlyphSize = 8, kCellBytes = 16;
constexpr std::uint16_t kTransparent = 0x0001;

// Combines each of the glyph's 64 pixels with the framebuffer pixel under it.
template <typename Combine>
void blit(std::uint8_t* rdram, std::uint32_t pixel, std::uint8_t code, Combine combine) {
    const std::uint32_t glyph = game::kDebugGlyphs.load(rdram, code);
    for (std::uint32_t r = 0; r < kGlyphSize; r++) {
        for (std::uint32_t c = 0; c < kGlyphSize; c++) {
            const std::uint32_t at = pixel + kRowBytes * r + 2 * c;
            const std::uint16_t g = recomp::load_u16(rdram, glyph + kGlyphRowBytes * r + 2 * c);
            recomp::store_u16(rdram, at, combine(recomp::load_u16(rdram, at), g));
        }
    }
}

// Prints the zero-terminated string cell by cell from (x, y) with the blitter chosen for each
// character; blitters get the cell address and the character code (and the colour in a2).
template <typename BlitterFor>
void print(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t framebuffer, std::uint32_t x, std::uint32_t y,
           std::uint32_t text, std::uint32_t colour, BlitterFor blitter_for) {
    std::uint32_t cell = framebuffer + kRowBytes * y + 2 * x;
    for (std::uint32_t p = text;; p++) {
        const std::uint8_t ch = recomp::load_u8(rdram, p);
        if (ch == 0) {
            break;
        }
        if (RecompiledFunction* blitter = blitter_for(ch)) {
            recomp::call(rdram, ctx, blitter, cell, std::uint32_t{ch}, colour);
        }
        cell += kCellBytes;
    }
}

}  // namespace

// Glyph blitter: a0 cell, a1 character; copies the glyph.
void func_80002F20(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [pixel, code] = recomp::args<std::uint32_t, std::uint8_t>(rdram, ctx);
    blit(rdram, pixel, code, [](std::uint16_t, std::uint16_t g) { return g; });
}

// Keyed glyph blitter: a0 cell, a1 character; copies the glyph but its transparent pixels.
void func_80002FD4(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [pixel, code] = recomp::args<std::uint32_t, std::uint8_t>(rdram, ctx);
    blit(rdram, pixel, code, [](std::uint16_t p, std::uint16_t g) { return g == kTransparent ? p : g; });
}

// Single-colour glyph blitter: a0 cell, a1 character, a2 colour; the colour where the glyph is
// not transparent.
void func_80003128(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [pixel, code, colour] = recomp::args<std::uint32_t, std::uint8_t, std::uint32_t>(rdram, ctx);
    const recomp::Frame frame(ctx, 0);
    recomp::store_u32(rdram, frame.home(2), colour);
    const std::uint16_t c = recomp::low_half(colour);
    blit(rdram, pixel, code, [c](std::uint16_t p, std::uint16_t g) { return g == kTransparent ? p : c; });
}

// Masked glyph blitter: a0 cell, a1 character, a2 colour; ORs the glyph ANDed with the colour.
void func_80003288(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [pixel, code, colour] = recomp::args<std::uint32_t, std::uint8_t, std::uint32_t>(rdram, ctx);
    const recomp::Frame frame(ctx, 0);
    recomp::store_u32(rdram, frame.home(2), colour);
    const std::uint16_t c = recomp::low_half(colour);
    blit(rdram, pixel, code, [c](std::uint16_t p, std::uint16_t g) { return static_cast<std::uint16_t>(p | (g & c)); });
}

// Printer: a0 framebuffer, a1 x, a2 y, a3 string; copied glyphs.
void func_80003364(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [fb, x, y, text] = recomp::args<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    print(rdram, ctx, fb, x, y, text, 0, [](std::uint8_t) { return func_80002F20; });
}

// Printer: a0 framebuffer, a1 x, a2 y, a3 string; keyed glyphs.
void func_800033D4(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [fb, x, y, text] = recomp::args<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    print(rdram, ctx, fb, x, y, text, 0, [](std::uint8_t) { return func_80002FD4; });
}

// Printer: a0 framebuffer, a1 x, a2 y, a3 string, stack mode byte; copied (mode 0) or keyed glyphs.
void func_80003444(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [fb, x, y, text, mode] =
        recomp::args<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint8_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    RecompiledFunction* blitter = mode == 0 ? func_80002F20 : func_80002FD4;
    print(rdram, ctx, fb, x, y, text, 0, [blitter](std::uint8_t) { return blitter; });
}

// Colour printer: a0 framebuffer, a1 x, a2 y, a3 colour, stack string; a blank draws nothing.
void func_800034E8(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [fb, x, y, colour, text] =
        recomp::args<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    print(rdram, ctx, fb, x, y, text, colour,
          [](std::uint8_t ch) -> RecompiledFunction* { return ch == ' ' ? nullptr : func_80003128; });
}

// Masked printer: a0 framebuffer, a1 x, a2 y, a3 colour, stack string.
void func_80003580(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [fb, x, y, colour, text] =
        recomp::args<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    print(rdram, ctx, fb, x, y, text, colour, [](std::uint8_t) { return func_80003288; });
}

// Colour printer: a0 framebuffer, a1 x, a2 y, a3 colour, stack string and mode byte; single-colour
// (mode 0) or masked glyphs.
void func_80003608(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [fb, x, y, colour, text, mode] =
        recomp::args<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint8_t>(rdram,
                                                                                                             ctx);
    recomp::Frame frame(ctx, 0x20);
    RecompiledFunction* blitter = mode == 0 ? func_80003128 : func_80003288;
    print(rdram, ctx, fb, x, y, text, colour, [blitter](std::uint8_t) { return blitter; });
}

// Bar meter: a0 framebuffer, a1 its width in pixels, a2:a3 full scale, stack value, x, y, full
// length, height and colour; a bar of length x value / full scale pixels, rounded up.
void func_80002E30(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [fb, fb_width, full_scale, value, x, y, length, height, colour_word] =
        recomp::args<std::uint32_t, std::int32_t, std::uint64_t, std::uint64_t, std::int32_t, std::int32_t,
                     std::int32_t, std::int32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x28);
    const float scale = recomp::call<float>(rdram, ctx, __ull_to_f_recomp, full_scale);
    const float amount = recomp::call<float>(rdram, ctx, __ull_to_f_recomp, value);
    const float bar = (recomp::s32_to_f32(length) / scale) * amount;
    const std::uint16_t colour = recomp::low_half(colour_word);
    for (std::int32_t r = 0; r < height; r++) {
        if (!(bar > 0.0f)) {
            continue;
        }
        const std::uint32_t row = fb + 2 * static_cast<std::uint32_t>(fb_width * (y + r) + x);
        for (std::int32_t k = 0; recomp::s32_to_f32(k) < bar; k++) {
            recomp::store_u16(rdram, row + 2 * static_cast<std::uint32_t>(k), colour);
        }
    }
}
