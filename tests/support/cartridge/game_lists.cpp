/*
 * Builds display lists in a console image by appending two-word commands at a moving cursor. Each
 * drawing method encodes its arguments with the gbi helpers and hands the words to `command`, the
 * one place that writes and advances; as each returns the list itself, calls chain in the order
 * the commands run. Nothing here checks for room, so the caller reserves eight bytes a command
 * beforehand and closes the list with `end_list`.
 */
#include "support/cartridge/game_lists.hpp"

#include "recomp/rdram.hpp"

namespace test::cartridge {

namespace gbi = game::gbi;

namespace {

constexpr std::uint32_t kViewportBytes = 16;
constexpr std::uint32_t kRgba16 = gbi::format_bits(gbi::ImageFormat::kRgba, gbi::TexelSize::k16Bit);
// The last texel index one block load can name: 2048 texels of 16 bits fill the 4 KB texture
// memory.
constexpr std::uint32_t kMaxLoadTexels = 2047;

// Rounds up to the next power of two: 16 gives 4, 20 gives 5, and both 0 and 1 give 0.
std::uint32_t log2_of(std::uint32_t v) {
    std::uint32_t n = 0;
    while ((1u << n) < v) n++;
    return n;
}

}  // namespace

GameList& GameList::command(std::uint32_t w0, std::uint32_t w1) {
    recomp::store_u32(rdram_, cursor_, w0);
    recomp::store_u32(rdram_, cursor_ + 4, w1);
    cursor_ += 8;
    return *this;
}

GameList& GameList::viewport(std::uint32_t viewport) {
    return command(gbi::move_memory(gbi::kViewportSlot, kViewportBytes), physical(viewport));
}
GameList& GameList::matrix(std::uint32_t matrix, std::uint32_t params) {
    return command(gbi::matrix(params), physical(matrix));
}
GameList& GameList::pop_matrix() { return command(gbi::kPopMatrix, 0); }
GameList& GameList::set_geometry(std::uint32_t bits) { return command(gbi::kSetGeometryMode, bits); }
GameList& GameList::clear_geometry(std::uint32_t bits) { return command(gbi::kClearGeometryMode, bits); }
GameList& GameList::texture(bool on, std::uint16_t scale_s, std::uint16_t scale_t) {
    const gbi::Command setting = gbi::texture(on, scale_s, scale_t);
    return command(setting.w0, setting.w1);
}
GameList& GameList::vertices(std::uint32_t vertices, std::uint32_t count, std::uint32_t first) {
    return command(gbi::vertices(count, first), physical(vertices));
}
GameList& GameList::triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    return command(gbi::kTriangle, gbi::triangle(a, b, c));
}
GameList& GameList::call(std::uint32_t list) { return command(gbi::kCallList, list); }
GameList& GameList::end_list() { return command(gbi::kEndList, 0); }

GameList& GameList::pipe_sync() { return command(gbi::kPipeSync, 0); }
// The field gives only the command word; the value goes in unshifted, so it must already stand at
// the field's bit position.
GameList& GameList::other_mode_h(ModeField field, std::uint32_t value) {
    return command(field.command(), value);
}
GameList& GameList::other_mode_l(ModeField field, std::uint32_t value) {
    return command(field.command(), value);
}
GameList& GameList::combine(const gbi::Command& setting) { return command(setting.w0, setting.w1); }
// Takes whole pixels and stores quarter pixels: a right edge of 320 becomes 1280.
GameList& GameList::scissor(std::uint32_t left, std::uint32_t top, std::uint32_t right, std::uint32_t bottom) {
    return command(gbi::kScissor | gbi::screen_xy(left * 4, top * 4), gbi::screen_xy(right * 4, bottom * 4));
}
GameList& GameList::prim_colour(std::uint32_t rgba) { return command(gbi::kPrimColour, rgba); }

// Loads through one tile and draws through another. A wrapped 4 x 4 texture gives a last texel of
// 15, one word per line, a step of 2048 and masks of 2.
GameList& GameList::load_rgba16(std::uint32_t texels, std::uint32_t width, std::uint32_t height, bool wrap) {
    const std::uint32_t count = std::min(width * height - 1, kMaxLoadTexels);
    const std::uint32_t words_per_line = std::max(1u, (2 * width) / 8);
    // The reciprocal of the words per line in 1.11 fixed point, rounded up: 32 texels are 8 words,
    // so 2055 / 8 = 256.
    const std::uint32_t step = (kMaxLoadTexels + words_per_line) / words_per_line;
    const std::uint32_t line = (2 * width + 7) / 8;
    const std::uint32_t mode = wrap ? gbi::kWrap : gbi::kClamp;
    // A mask is the count of coordinate bits kept before the image repeats, so a wrapped side must
    // be a power of two.
    const std::uint32_t mask_s = wrap ? log2_of(width) : 0, mask_t = wrap ? log2_of(height) : 0;
    command(gbi::texture_image(kRgba16), texels);
    command(gbi::set_tile(kRgba16, 0, 0), gbi::tile(gbi::kLoadingTile));
    command(gbi::kLoadSync, 0);
    command(gbi::kLoadBlock, gbi::load_block(gbi::kLoadingTile, count, step));
    // The load must finish before the tile settings change for drawing.
    command(gbi::kPipeSync, 0);
    command(gbi::set_tile(kRgba16, line, 0), gbi::tile_attributes(gbi::kRenderTile, 0, {mode, mask_t}, {mode, mask_s}));
    return command(gbi::kSetTileSize, gbi::tile_corner(gbi::kRenderTile, (width - 1) * 4, (height - 1) * 4));
}

GameList& GameList::texture_rectangle(std::uint32_t left, std::uint32_t top, std::uint32_t right,
                                      std::uint32_t bottom, std::uint32_t s, std::uint32_t t, std::uint32_t step_s,
                                      std::uint32_t step_t) {
    // The bottom right corner comes first, and the two half commands must follow directly, as they
    // carry the rest of the rectangle.
    command(gbi::kTextureRectangle | gbi::screen_xy(right * 4, bottom * 4), gbi::screen_xy(left * 4, top * 4));
    command(gbi::kRdpHalf1, gbi::halves(s, t));
    return command(gbi::kRdpHalf2, gbi::halves(step_s, step_t));
}

void store_vertex(std::uint8_t* rdram, std::uint32_t at, std::int16_t x, std::int16_t y, std::int16_t z, std::int16_t s,
                  std::int16_t t, std::uint32_t rgba) {
    recomp::store_s16(rdram, at + 0, x);
    recomp::store_s16(rdram, at + 2, y);
    recomp::store_s16(rdram, at + 4, z);
    // The halfword between position and texture coordinates is cleared, as the vertex has no use
    // for it here.
    recomp::store_u16(rdram, at + 6, 0);
    recomp::store_s16(rdram, at + 8, s);
    recomp::store_s16(rdram, at + 10, t);
    recomp::store_u32(rdram, at + 12, rgba);
}

}  // namespace test::cartridge
