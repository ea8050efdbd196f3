// The SDK's 2-D sprite library: the batch initialiser and finisher, the drawing routine that
// turns a SpriteRecord into a display list (mode changes, colours, a filled rectangle or the
// layout of its bitmap pieces), and the scissor and position setters. The mode word, the
// loaded-texels word and the scissor box are the library's state in RDRAM; the three rounding
// offsets are game data. Game-thread only.
#include <initializer_list>

#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/sdk_records.hpp"
#include "shared/gbi.hpp"

namespace {

using game::SpriteBitmap;
using game::SpriteRecord;
namespace gbi = game::gbi;
using gbi::ListWriter;

// Each drawing writes a separate display list through a ListWriter, whose write position is a word
// in RDRAM that the library's routines share by address. The drawing routine compares a sprite's
// attributes with the mode word, appends the mode commands that differ, then sends its colour and
// palette and either fills a rectangle or lays out its pieces. It records the new attributes for
// the next sprite and for the finisher. The lists therefore have to run in the order they were
// built, after the initialiser's commands, because each one relies on the modes the previous one
// left.
constexpr std::int32_t kScreenWidth = 320, kScreenHeight = 240;
// Palettes go in the upper half of texture memory, which starts at 64-bit word 256, so palette
// slot 0 loads at word 256 and slot 16 at word 272.
constexpr std::uint32_t kPaletteTmemWord = 256;
constexpr std::uint32_t kPaletteImage = gbi::texture_image(gbi::size_field(gbi::TexelSize::k16Bit));  // 16-bit entries
// The library's render modes: sprites, translucent sprites and the opaque mode it leaves behind.
constexpr std::uint32_t kRenderSprite = 0x0F0A7008, kRenderTranslucent = 0x00504240, kRenderOpaque = 0x0F0A4000;
constexpr gbi::Command kTextureOff = gbi::texture(false, gbi::kHalfScale, gbi::kHalfScale),
                       kTextureOn = gbi::texture(true, gbi::kHalfScale, gbi::kHalfScale);
constexpr std::uint32_t kYuvCoefficients0 = gbi::kSetConvert | 0x0015FD5D, kYuvCoefficients1 = 0x3B78E42A;
constexpr std::uint32_t kCombineTextureTimesPrim = 0xFC119623, kCombineTextureTimesPrimAlpha = 0xFF2FFFFF;
constexpr std::uint32_t kCombineYuv = 0xFC27FFFF, kCombineYuvAlpha = 0x7FFD7E38;
constexpr std::uint32_t kCombineYuvCopy = 0xFC17FE2F, kCombineYuvCopyAlpha = 0x77FCF87C;
constexpr std::uint32_t kWhiteAlphaOne = 0xFFFFFF01;

// Fractions are dropped toward zero, so the rounding offset added before each call decides which
// pixel an edge falls on.
std::int32_t trunc(float v) { return recomp::trunc_to_s32(v); }
float to_float(std::int32_t v) { return recomp::s32_to_f32(v); }

// The mode commands for one tracked attribute bit whose state differs between A and M.
void emit_mode_change(const ListWriter& list, std::uint16_t bit, bool set) {
    // The caller passes three bits, and the default case serves the remaining one, kHalfTexel,
    // which selects the averaging filter.
    switch (bit) {
    case SpriteRecord::kTranslucent:
        list.append(gbi::kRenderMode.set(set ? kRenderTranslucent : kRenderSprite));
        break;
    case SpriteRecord::kAlphaTest:
        // The threshold test compares against the blend colour's alpha, here 1, so texels with
        // alpha 0 are dropped. Switching the test off needs no new blend colour.
        if (set) {
            list.append(gbi::kBlendColour, kWhiteAlphaOne);
        }
        list.append(gbi::kAlphaCompare.set(set ? gbi::kAlphaCompareThreshold : gbi::kNoAlphaCompare));
        break;
    default:
        list.append(gbi::kTextureFilter.set(set ? gbi::kAverageFilter : gbi::kBilinearFilter));
        break;
    }
}

// Where a piece's texture starts within its first texel (s10.5), with the half-texel and
// fractional attributes.
std::int32_t texture_start(float screen_start, std::int32_t rounded, std::int32_t step, std::uint16_t attributes,
                           std::int16_t fraction) {
    // The step has 10 fraction bits, so 1024 is one texel per pixel; adding 16 and shifting by 5
    // rounds the product to 5 fraction bits. With an edge at 10.25 rounded to 11 and a step of
    // 1024, 0.75 * 1024 = 768 and (768 + 16) >> 5 = 24, or 24/32 of a texel. An edge rounded down
    // gives a negative start.
    std::int32_t start = (trunc((to_float(rounded) - screen_start) * to_float(step)) + 16) >> 5;
    // Half a texel is 16 in units of 1/32.
    if ((attributes & SpriteRecord::kHalfTexel) != 0) {
        start += 16;
    }
    if ((attributes & SpriteRecord::kFractional) != 0) {
        // The record's fraction is added unscaled, so it is already in 1/32 texel.
        start += fraction;
    }
    return start;
}

// The arguments of the bitmap drawer, in the registers and outgoing stack words it reads them from.
struct PieceCall {
    std::int32_t x0, y0, x1, y1, sstart, tstart;
    std::uint32_t piece, list_pointer, sprite;
    std::int32_t sstep, tstep;
};

void draw_piece(std::uint8_t* rdram, RegisterContext* ctx, const recomp::Frame& frame, const PieceCall& c) {
    // The callee takes arguments in t registers as well as a registers, so an ordinary argument
    // call would not reach it.
    recomp::set_registers(ctx, {{reg::a0, c.x0},
                                {reg::a1, c.y0},
                                {reg::a3, c.x1},
                                {reg::t3, c.y1},
                                {reg::t0, c.sstart},
                                {reg::t4, c.tstart},
                                {reg::t2, c.piece}});
    // These offsets belong to the frame the drawing routine opened, so that same frame must be
    // passed down. The first word is the address of the list's write pointer, not the write
    // position itself.
    recomp::store_u32(rdram, frame.at(0x00), c.list_pointer);
    recomp::store_u32(rdram, frame.at(0x04), c.sprite);
    recomp::store_s32(rdram, frame.at(0x24), c.sstep);
    recomp::store_s32(rdram, frame.at(0x28), c.tstep);
    recomp::call<void>(rdram, ctx, func_80092584);
}

// Lays the sprite's bitmap pieces out row by row and hands each piece with texels to the bitmap
// drawer.
void draw_pieces(std::uint8_t* rdram, RegisterContext* ctx, const recomp::Frame& frame, const SpriteRecord& sprite,
                 std::uint32_t list_pointer, float sx, float sy) {
    const std::uint16_t a = sprite.attributes();
    // Copy-cycle rectangles include their right and bottom edges, so those edges move in by one
    // pixel. YUV sprites never enter the copy cycle here, even with the copy attribute, and keep
    // their full edges.
    const bool trim = (a & SpriteRecord::kCopyMode) != 0 && sprite.texel_format() != SpriteRecord::kFormatYuv;
    const std::int32_t minus = trim ? 1 : 0;
    const float x = to_float(sprite.x()), y = to_float(sprite.y());
    // The step is the inverse of the scale, rounded to nearest: a scale of 2 gives trunc(512.5) =
    // 512, half a texel per pixel.
    const std::int32_t tstep = trunc(0.5f + 1024.0f / sy);
    std::int32_t row = 0, xt = 0, ex = 0, ey = 0;
    // This offset places only the first row's top and default bottom. Another one takes over
    // before the loop, and a third after each piece drawn.
    float k = game::kSpriteRoundingFirst.load(rdram);
    std::int32_t y0 = trunc(y + k);
    std::int32_t tstart = texture_start(y, y0, tstep, a, sprite.frac_t());
    std::int32_t y1 = trunc((to_float(sprite.row_height()) * sy + y) + k) - minus;

    const std::int32_t count = sprite.piece_count();
    // The count is tested first, so piece 0 is not read from an empty array.
    if (count < 1 || SpriteBitmap(rdram, sprite.pieces()).width() < 1) {
        return;
    }
    k = game::kSpriteRoundingPieces.load(rdram);
    for (std::int32_t i = 0; i < count; i++) {
        const SpriteBitmap piece = SpriteBitmap::element(rdram, sprite.pieces(), static_cast<std::uint32_t>(i));
        const std::int32_t width = piece.width();
        // A piece without width ends the array early, whatever the count says.
        if (width <= 0) {
            break;
        }
        // A piece that would pass the sprite's width opens the next row, while an exact fit stays.
        // With width 100 and pieces of 40, the third piece would reach 120 and wraps. A piece
        // wider than the whole sprite wraps even at the start of a row.
        if (sprite.width() < xt + width) {
            row += sprite.row_height();
            ey += sprite.expand_y();
            xt = 0;
            ex = 0;
            // Edges are computed from the unscaled row total instead of adding up scaled heights,
            // so rounding errors do not accumulate from row to row.
            const float fy0 = to_float(row) * sy + y;
            const float fy1 = to_float(row + sprite.row_height()) * sy + y;
            const std::int32_t r = trunc(fy0 + k);
            tstart = texture_start(fy0, r, tstep, a, sprite.frac_t());
            // The expansion is added in whole pixels after rounding, so it spreads the pieces
            // apart without changing the texture start.
            y0 = r + ey;
            y1 = trunc(fy1 + k) + ey - minus;
            // Layout stops once the new row would pass the sprite's height: with height 64 and
            // rows of 32, the row at 64 would end at 96. A piece height of 0 stands for the row
            // height.
            if (row + (piece.height() != 0 ? piece.height() : sprite.row_height()) > sprite.height()) {
                break;
            }
        }
        const std::int32_t sstep = trunc(1024.0f / sx + 0.5f);
        const float fx0 = to_float(xt) * sx + x;
        const float fx1 = to_float(xt + width) * sx + x;
        const std::int32_t r = trunc(fx0 + k);
        const std::int32_t x0 = r + ex;
        const std::int32_t sstart = texture_start(fx0, r, sstep, a, sprite.frac_s());
        const std::int32_t x1 = trunc(fx1 + k) + ex - minus;
        // A piece's own height replaces the row's bottom edge. The value persists, so later pieces
        // in the same row with height 0 use it too, until the next wrap.
        if (piece.height() != 0) {
            y1 = trunc((y + to_float(row + piece.height()) * sy) + k) + ey - minus;
        }
        // A piece without texels leaves a gap: nothing is drawn, but the position still moves on
        // by its width.
        if (piece.texels() != 0) {
            draw_piece(rdram, ctx, frame,
                       {x0, y0, x1, y1, sstart, tstart, piece.address(), list_pointer, sprite.address(), sstep, tstep});
            k = game::kSpriteRoundingAfterDraw.load(rdram);
        }
        xt += width;
        ex += sprite.expand_x();
    }
}

// The sprite without bitmaps: one filled rectangle in its colour, clipped to the scissor box.
void fill_sprite(const ListWriter& list, const game::SpriteScissor& box, const SpriteRecord& sprite, float sx, float sy) {
    std::int32_t x1 = sprite.x(), y1 = sprite.y();
    // Fill rectangles include their last pixel, hence the minus 1: x 10, width 20 and scale 1
    // cover 10 to 29.
    std::int32_t x2 = trunc((to_float(sprite.width()) * sx + to_float(sprite.x())) - 1.0f);
    std::int32_t y2 = trunc((to_float(sprite.y()) + to_float(sprite.height()) * sy) - 1.0f);
    // The box's left and top are inside it, its right and bottom just outside. A rectangle that
    // misses the box appends nothing.
    if (!(x1 < box.right() && y1 < box.bottom() && x2 >= box.left() && y2 >= box.top())) {
        return;
    }
    x1 = x1 < box.left() ? box.left() : x1;
    x2 = x2 > box.right() - 1 ? box.right() - 1 : x2;
    y1 = y1 < box.top() ? box.top() : y1;
    y2 = y2 > box.bottom() - 1 ? box.bottom() - 1 : y2;
    // Packs the colour as 5-5-5-1 bits, with the alpha bit set from 128 up. Opaque pure red
    // becomes 0xF801.
    const std::uint32_t c = ((sprite.red() & 0xF8u) << 8) | ((static_cast<std::uint32_t>(sprite.green()) << 3) & 0x7C0u) |
                            ((sprite.blue() >> 2) & 0x3Eu) | (sprite.alpha() >> 7);
    auto corner = [](std::int32_t px, std::int32_t py) {
        // Rectangle coordinates carry two fraction bits, so pixel 10 is sent as 40.
        return gbi::screen_xy(static_cast<std::uint32_t>(px) * 4, static_cast<std::uint32_t>(py) * 4);
    };
    list.append(kTextureOff);
    list.append(gbi::kCycleType.set(gbi::kFillCycle));
    list.append(gbi::kFillColour, gbi::fill_colour16(c));
    list.append(gbi::kFillRectangle | corner(x2, y2), corner(x1, y1));
    // One-cycle mode and texturing are restored because later sprites assume both.
    list.append(gbi::kCycleType.set(gbi::kOneCycle));
    list.append(kTextureOn);
}

}  // namespace

// Sprite batch initialiser: resets the mode word and the scissor box and appends the library's
// set-up commands to the list whose pointer is at a0.
void func_800949C0(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [pointer] = recomp::args<std::uint32_t>(rdram, ctx);
    // Zero matches the modes appended below (plain sprite rendering, no alpha test, bilinear
    // filter), so the first sprite sends commands only for the tracked bits it sets.
    game::kSpriteModeWord.store(rdram, 0);
    const game::SpriteScissor box(rdram, game::kSpriteScissor);
    box.set_left(0);
    box.set_top(0);
    box.set_right(kScreenWidth);
    box.set_bottom(kScreenHeight);
    const ListWriter list(rdram, pointer);
    list.append(gbi::kPipeSync);
    list.append(gbi::kCycleType.set(gbi::kOneCycle));
    list.append(kTextureOn);
    list.append(gbi::kAlphaCompare.set(gbi::kNoAlphaCompare));
    list.append(gbi::kTexturePerspective.set(gbi::kNoPerspective));
    list.append(gbi::kTextureFilter.set(gbi::kBilinearFilter));
    list.append(gbi::kTextureConvert.set(gbi::kFilterOnly));
    list.append(gbi::kTextureDetail.set(gbi::kDetailClamp));
    list.append(gbi::kTextureLod.set(gbi::kLodTile));
    list.append(gbi::kTextureLut.set(gbi::kNoLut));
    list.append(gbi::kRenderMode.set(kRenderSprite));
}

// Sprite batch finisher: turns texturing off, undoes the translucent and alpha-test modes the
// mode word records and ends the list whose pointer is at a0.
void func_800924D0(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [pointer] = recomp::args<std::uint32_t>(rdram, ctx);
    const ListWriter list(rdram, pointer);
    const std::uint16_t mode = game::kSpriteModeWord.load(rdram);
    list.append(kTextureOff);
    list.append(gbi::kCombineShade);
    // The mode word is only read here; the initialiser is what sets it back to 0.
    if ((mode & SpriteRecord::kTranslucent) != 0) {
        list.append(gbi::kRenderMode.set(kRenderOpaque));
    }
    if ((mode & SpriteRecord::kAlphaTest) != 0) {
        list.append(gbi::kAlphaCompare.set(gbi::kNoAlphaCompare));
    }
    list.append(gbi::kEndList);
}

// Sprite drawing: builds the display list of the SpriteRecord at a0 behind its next-list
// address; v0 = the list's start, or 0 for a hidden sprite.
void func_80093C54(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [sprite_addr] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x1A8);
    const SpriteRecord sprite(rdram, sprite_addr);
    const std::uint16_t a = sprite.attributes();
    // Leaving before any state is stored keeps the mode word true to the last sprite that produced
    // a list.
    if ((a & SpriteRecord::kHidden) != 0) {
        recomp::set_result(ctx, 0u);
        return;
    }
    game::kSpriteLoadedTexels.store(rdram, 0);
    // A nonzero next-list address places this list after the record's previous one, so drawing the
    // same record twice keeps both. Zero starts at the beginning of its buffer.
    const std::uint32_t start = sprite.next_list() != 0 ? sprite.next_list() : sprite.list_buffer();
    const std::uint32_t list_pointer = frame.at(0x1A0);
    recomp::store_u32(rdram, list_pointer, start);
    const ListWriter list(rdram, list_pointer);

    std::uint16_t m = game::kSpriteModeWord.load(rdram);
    // After a sprite whose modes were set externally, the current state is unknown. Inverting the
    // attributes makes every tracked bit differ, so all three modes are sent again.
    if ((m & SpriteRecord::kExternalModes) != 0) {
        m = static_cast<std::uint16_t>(~a);
    }
    // A sprite with external modes sends none itself. This test must come second, so that it
    // overrides the inversion above.
    if ((a & SpriteRecord::kExternalModes) != 0) {
        m = a;
    }
    if (m != a) {
        for (const std::uint16_t bit : {SpriteRecord::kTranslucent, SpriteRecord::kAlphaTest, SpriteRecord::kHalfTexel}) {
            if ((a & bit) != (m & bit)) {
                emit_mode_change(list, bit, (a & bit) != 0);
            }
        }
    }
    // The whole attribute word is stored, including the external flag, which the next sprite needs
    // to see.
    game::kSpriteModeWord.store(rdram, a);

    if ((a & SpriteRecord::kDepthSent) != 0) {
        list.append(gbi::kPrimDepth, static_cast<std::uint32_t>(sprite.depth()) << 16);
    }
    list.append(gbi::kPrimColour, gbi::rgba(sprite.red(), sprite.green(), sprite.blue(), sprite.alpha()));
    if (sprite.alpha() == 255) {
        list.append(gbi::kCombineTexelTimesPrimitive);
    } else {
        list.append(kCombineTextureTimesPrim, kCombineTextureTimesPrimAlpha);
    }
    const bool copy = (a & SpriteRecord::kCopyMode) != 0;
    const bool yuv = sprite.texel_format() == SpriteRecord::kFormatYuv;
    const bool indexed = sprite.texel_format() == SpriteRecord::kFormatColourIndexed;
    if (indexed) {
        const auto slot = static_cast<std::uint32_t>(sprite.palette_slot()) + kPaletteTmemWord;
        // The load command takes the last index, not the count: 16 entries give 15. The record
        // must hold at least one entry, or the unsigned subtraction wraps.
        const auto entries = static_cast<std::uint32_t>(sprite.palette_entries()) - 1;
        list.append(gbi::kTextureLut.set(gbi::kRgba16Lut));
        list.append(kPaletteImage, sprite.palette());
        list.append(gbi::kTileSync);
        list.append(gbi::set_tile(0, 0, slot), gbi::tile(gbi::kLoadingTile));
        list.append(gbi::kLoadSync);
        list.append(gbi::kLoadTlut, gbi::load_tlut(gbi::kLoadingTile, entries));
        list.append(gbi::kPipeSync);
        list.append(gbi::kLoadSync);
    }
    // Filtering and colour conversion each take a cycle, hence the two-cycle mode. The combiner
    // set here replaces the one chosen by alpha above.
    if (yuv && !copy) {
        list.append(gbi::kCycleType.set(gbi::kTwoCycle));
        list.append(gbi::kTextureFilter.set(gbi::kBilinearFilter));
        list.append(gbi::kTextureConvert.set(gbi::kFilterAndConvert));
        list.append(kYuvCoefficients0, kYuvCoefficients1);
        list.append(kCombineYuv, kCombineYuvAlpha);
    } else if (yuv) {
        // With the copy attribute the conversion works on point-sampled texels, without the
        // two-cycle switch.
        list.append(gbi::kTextureConvert.set(gbi::kConvertOnly));
        list.append(gbi::kTextureFilter.set(gbi::kPointFilter));
        list.append(kCombineYuvCopy, kCombineYuvCopyAlpha);
        list.append(kYuvCoefficients0, kYuvCoefficients1);
    }
    const bool scaled = (a & SpriteRecord::kScaled) != 0;
    const float sx = scaled ? sprite.scale_x() : 1.0f, sy = scaled ? sprite.scale_y() : 1.0f;

    if (sprite.pieces() == 0) {
        fill_sprite(list, game::SpriteScissor(rdram, game::kSpriteScissor), sprite, sx, sy);
    } else {
        if (copy && !yuv) {
            list.append(gbi::kCycleType.set(gbi::kCopyCycle));
        }
        draw_pieces(rdram, ctx, frame, sprite, list_pointer, sx, sy);
        if (copy) {
            list.append(gbi::kCycleType.set(gbi::kOneCycle));
        }
        if (yuv) {
            list.append(gbi::kCycleType.set(gbi::kOneCycle));
            list.append(gbi::kTextureFilter.set(gbi::kBilinearFilter));
            list.append(gbi::kTextureConvert.set(gbi::kFilterOnly));
        }
    }
    // Left on, the palette lookup would also apply to the next sprite's texels, even if they are
    // not indexed.
    if (indexed) {
        list.append(gbi::kTextureLut.set(gbi::kNoLut));
    }
    list.append(gbi::kEndList);
    // Read after the end command is appended, the pointer lies past the terminator, so the next
    // list cannot overwrite it.
    sprite.set_next_list(recomp::load_u32(rdram, list_pointer));
    recomp::set_result(ctx, start);
}

// Sprite scissor setter: a0 = left, a1 = right, a2 = top, a3 = bottom.
void func_80094AEC(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [left, right, top, bottom] = recomp::args<std::int32_t, std::int32_t, std::int32_t, std::int32_t>(rdram, ctx);
    const game::SpriteScissor box(rdram, game::kSpriteScissor);
    // The values are stored without comparison to the screen or to each other, and hold until the
    // next call or the batch initialiser.
    box.set_left(left);
    box.set_right(right);
    box.set_top(top);
    box.set_bottom(bottom);
}

// Sprite position setter: the low halves of a1 and a2 become the sprite's x and y.
void func_80094B10(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [sprite, x, y] = recomp::args<std::uint32_t, std::int16_t, std::int16_t>(rdram, ctx);
    const SpriteRecord record(rdram, sprite);
    // The halves are signed, so 0xFFFF places the sprite at -1. Lists already built keep their old
    // position, since coordinates are fixed when drawing.
    record.set_x(x);
    record.set_y(y);
}
