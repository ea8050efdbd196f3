// The sprite library's bitmap drawer: clips one bitmap piece against the scissor box, loads its
// texels into TMEM (unless they were the last loaded within this sprite) and emits its texture
// rectangle. Called only by the sprite drawing routine, with its arguments in a0, a1, a3, t0,
// t2, t3, t4 and the caller's stack. Game-thread only.
#include <algorithm>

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

constexpr std::uint32_t kClampBoth = gbi::clamped_tile(gbi::kRenderTile);       // palette 0, clamp in s and t
constexpr std::uint32_t kLoadTileClamp = gbi::clamped_tile(gbi::kLoadingTile);  // tile 7, clamp in s and t
constexpr std::uint32_t kMaxLoadUnits = 0x7FF;
constexpr std::uint32_t kIntensity8 = gbi::format_bits(gbi::ImageFormat::kIntensity, gbi::TexelSize::k8Bit);
constexpr std::uint32_t kYuvPlaneTmem = 256;
constexpr std::uint8_t kSize16 = 2;

// The texel-size fields of the image, the load tile and the render tile for one texel size.
struct LoadSizes {
    std::uint32_t image, load, tile;
};
constexpr std::uint32_t k4 = gbi::size_field(gbi::TexelSize::k4Bit), k8 = gbi::size_field(gbi::TexelSize::k8Bit),
                        k16 = gbi::size_field(gbi::TexelSize::k16Bit), k32 = gbi::size_field(gbi::TexelSize::k32Bit);
constexpr LoadSizes kSizes[4] = {{k16, k16, k4}, {k16, k16, k8}, {k16, k16, k16}, {k32, k32, k32}};

// Texel words per 64-bit TMEM line step (at least 1 word per row).
std::uint32_t dxt_for(std::int32_t row_words) {
    const std::int32_t words = row_words < 1 ? 1 : row_words;
    return static_cast<std::uint32_t>((2047 + words) / words);
}

std::uint32_t load_block(std::int32_t count, std::uint32_t dxt) {
    const std::int32_t units = std::min<std::int32_t>(count - 1, kMaxLoadUnits);
    return gbi::load_block(gbi::kLoadingTile, static_cast<std::uint32_t>(units), dxt);
}

void set_tile_size(const ListWriter& list, std::int32_t w, std::int32_t h) {
    list.append(gbi::kSetTileSize, gbi::tile_corner(gbi::kRenderTile, static_cast<std::uint32_t>((w - 1) * 4),
                                                    static_cast<std::uint32_t>((h - 1) * 4)));
}

// The seven-command load of a piece's texels into TMEM word 0 and the render tile over them.
void load_texels(const ListWriter& list, std::uint32_t texels, std::uint32_t format, const LoadSizes& size,
                 std::int32_t count, std::uint32_t dxt, std::int32_t line, std::int32_t w, std::int32_t h) {
    list.append(gbi::texture_image(format | size.image), texels);
    list.append(gbi::set_tile(format | size.load, 0, 0), kLoadTileClamp);
    list.append(gbi::kLoadSync);
    list.append(gbi::kLoadBlock, load_block(count, dxt));
    list.append(gbi::kPipeSync);
    list.append(gbi::set_tile(format | size.tile, static_cast<std::uint32_t>(line), 0), kClampBoth);
    set_tile_size(list, w, h);
}

// The split load of a YUV piece's plane p: the 8-bit block at TMEM word 256, then the rows of
// the plane from the bottom up.
void load_yuv_plane(const ListWriter& list, std::uint32_t texels, std::uint32_t format, std::int32_t w,
                    std::int32_t h, std::int32_t plane) {
    const std::uint32_t dxt = dxt_for(w >> 3);
    list.append(gbi::texture_image(kIntensity8), texels);
    list.append(gbi::set_tile(kIntensity8, 0, kYuvPlaneTmem), kLoadTileClamp);
    list.append(gbi::kLoadSync);
    list.append(gbi::kLoadBlock, load_block(w * h, dxt));
    list.append(gbi::kLoadSync);
    const std::uint32_t base = texels + static_cast<std::uint32_t>(((w * h) / 2) * plane);
    for (std::int32_t k = 0; k <= h / 2; k++) {
        std::uint32_t src = base + static_cast<std::uint32_t>((h / 2 - k - 2) * w);
        std::int32_t tmem = (h - 2 - 2 * k) * (w >> 3);
        std::int32_t len = 3 * w;
        if (tmem < 0) {
            src += static_cast<std::uint32_t>(-tmem * 8);
            len = 3 * w + tmem * 8;
            tmem = 0;
        }
        if (k == 0) {
            len = 2 * w;
        }
        list.append(gbi::texture_image(kIntensity8), src);
        list.append(gbi::set_tile(kIntensity8, 0, static_cast<std::uint32_t>(tmem)), kLoadTileClamp);
        list.append(gbi::kLoadSync);
        list.append(gbi::kLoadBlock, load_block(len, dxt));
        list.append(gbi::kLoadSync);
    }
    list.append(gbi::set_tile(format | k16, static_cast<std::uint32_t>((w + 7) >> 3), 0), kClampBoth);
    set_tile_size(list, w, h);
}

void load_piece(const ListWriter& list, const SpriteRecord& sprite, const SpriteBitmap& piece) {
    const std::int32_t w = piece.image_width(), h = sprite.load_height();
    const std::uint32_t format = gbi::format_field(sprite.texel_format());
    const bool interleaved = (sprite.attributes() & SpriteRecord::kPreInterleaved) != 0;
    const std::uint8_t size = sprite.texel_size();
    const std::uint32_t texels = piece.texels();
    if (size == kSize16 && sprite.texel_format() == SpriteRecord::kFormatYuv) {
        if (!interleaved && piece.plane() != 0) {
            load_yuv_plane(list, texels, format, w, h, piece.plane());
        } else {
            load_texels(list, texels, format, kSizes[kSize16], w * h, interleaved ? 0 : dxt_for((2 * w) >> 3),
                        (w + 7) >> 3, w, h);
        }
        return;
    }
    struct Shape {
        std::int32_t count, row_words, line;
    };
    Shape shape;
    switch (size) {
    case 0:
        shape = {(w * h + 3) >> 2, w >> 4, ((w >> 1) + 7) >> 3};
        break;
    case 1:
        shape = {(w * h + 1) >> 1, w >> 3, (w + 7) >> 3};
        break;
    case 2:
        shape = {w * h, (2 * w) >> 3, (2 * w + 7) >> 3};
        break;
    case 3:
        shape = {w * h, (4 * w) >> 3, (2 * w + 7) >> 3};
        break;
    default:
        return;  // no load commands for another texel size
    }
    load_texels(list, texels, format, kSizes[size], shape.count, interleaved ? 0 : dxt_for(shape.row_words), shape.line,
                w, h);
}

std::uint32_t coordinates(std::int32_t x, std::int32_t y) {
    return gbi::screen_xy(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
}

}  // namespace

// Bitmap drawer: a0 = x0, a1 = y0, a3 = x1, t3 = y1 (pixels), t0 and t4 = the s and t start
// offsets, t2 = the SpriteBitmap; the caller's sp+0x00 = the list pointer's address, sp+0x04 =
// the SpriteRecord, sp+0x24 and sp+0x28 = sstep and tstep.
void func_80092584(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [x0, y0, x1, y1, s_offset, t_offset, piece_addr] =
        recomp::registers<std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                          std::uint32_t>(ctx, reg::a0, reg::a1, reg::a3, reg::t3, reg::t0, reg::t4, reg::t2);
    const std::uint32_t list_pointer = recomp::stack_word(rdram, ctx, 0x00);
    const SpriteRecord sprite(rdram, recomp::stack_word(rdram, ctx, 0x04));
    const auto sstep = static_cast<std::int32_t>(recomp::stack_word(rdram, ctx, 0x24));
    const auto tstep = static_cast<std::int32_t>(recomp::stack_word(rdram, ctx, 0x28));
    recomp::Frame frame(ctx, 0x1F0);
    recomp::store_u32(rdram, frame.home(2), piece_addr);

    const game::SpriteScissor box(rdram, game::kSpriteScissor);
    if (x0 >= box.right() || y0 >= box.bottom() || x1 < box.left() || y1 < box.top()) {
        return;
    }
    const SpriteBitmap piece(rdram, piece_addr);
    std::int32_t X0 = x0 * 4, S = s_offset + piece.s() * 32;
    if (x0 < box.left()) {
        X0 = box.left() * 4;
        S += ((box.left() - x0) * sstep) >> 5;
    }
    std::int32_t Y0 = y0 * 4, T = piece.t() * 32 + t_offset;
    if (y0 < box.top()) {
        Y0 = box.top() * 4;
        T = t_offset + (((box.top() - y0) * tstep) >> 5) + piece.t() * 32;
    }
    const std::int32_t X1 = (x1 < box.right() ? x1 : box.right()) * 4;
    const std::int32_t Y1 = (y1 < box.bottom() ? y1 : box.bottom()) * 4;

    const ListWriter list(rdram, list_pointer);
    if (piece.texels() != game::kSpriteLoadedTexels.load(rdram)) {
        load_piece(list, sprite, piece);
        game::kSpriteLoadedTexels.store(rdram, piece.texels());
    }
    const bool copy = (sprite.attributes() & SpriteRecord::kCopyMode) != 0 &&
                      sprite.texel_format() != SpriteRecord::kFormatYuv;
    const std::int32_t dsdx = copy ? sstep * 4 : sstep;
    list.append(gbi::kTextureRectangle | coordinates(X1, Y1), coordinates(X0, Y0));
    list.append(gbi::kRdpHalf1, gbi::halves(static_cast<std::uint32_t>(S), static_cast<std::uint32_t>(T)));
    list.append(gbi::kRdpHalf2, gbi::halves(static_cast<std::uint32_t>(dsdx), static_cast<std::uint32_t>(tstep)));
    list.append(gbi::kPipeSync);
}
