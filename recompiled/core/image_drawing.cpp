// 2-D images drawn as texture rectangles: the image pools, their drawing order, one image with its
// texel and palette loads, and the screen-fade overlay. Called by the frame's display-list build
// on the game-loop thread; the draw-order scratch list is shared by both pools, one drawing at a
// time.
#include <algorithm>
#include <cstdio>
#include <optional>

#include "recompiled/core_records.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "recomp/game_code.hpp"
#include "recomp/report_once.hpp"
#include "recompiled/game_functions.hpp"
#include "shared/gbi.hpp"

namespace gbi = game::gbi;
using game::GamePool;
using game::ImageElement;
using game::ScreenFade;

namespace {

// The bytes of an element the drawing reads (up to its shown byte).
constexpr std::uint32_t kElementBytes = ImageElement::kVisible + 1;

// The element an image pool's handle designates, or none when its word leads outside the console's
// memory (a pool given a record the game's data does not hold): such an element sorts as key 0 and
// is not drawn, reported once.
std::optional<ImageElement> element_of(std::uint8_t* rdram, const GamePool& pool, std::uint8_t handle) {
    const std::uint32_t address = recomp::load_u32(rdram, pool.elements() + 4 * handle);
    if (!recomp::console_memory_range_valid(address, kElementBytes)) {
        char text[128];
        std::snprintf(text, sizeof text, "Image pool at 0x%08X: handle %u leads to 0x%08X, outside memory; not drawn",
                      pool.address(), unsigned{handle}, address);
        recomp::report_once("image pool element outside memory", text);
        return std::nullopt;
    }
    return ImageElement(rdram, address);
}
std::uint8_t sort_key_of(std::uint8_t* rdram, const GamePool& pool, std::uint8_t handle) {
    const auto e = element_of(rdram, pool, handle);
    return e ? e->sort_key() : 0;
}
std::uint8_t drawn_handle(std::uint8_t* rdram, std::uint32_t position) {
    return game::kImageDrawOrder.load(rdram, position);
}

// Load commands: tile 7 loads at TMEM 0 (texels) or 256 (palette); tile 0 renders, clamped.
constexpr std::uint32_t kRgba16 = gbi::format_bits(gbi::ImageFormat::kRgba, gbi::TexelSize::k16Bit);
constexpr std::uint32_t kIndexed16 = gbi::format_bits(gbi::ImageFormat::kColourIndexed, gbi::TexelSize::k16Bit),
                        kIndexed8 = gbi::format_bits(gbi::ImageFormat::kColourIndexed, gbi::TexelSize::k8Bit),
                        kIndexed4 = gbi::format_bits(gbi::ImageFormat::kColourIndexed, gbi::TexelSize::k4Bit);
constexpr std::uint32_t kPaletteTmem = 256;
constexpr std::uint32_t kTlut256 = gbi::load_tlut(gbi::kLoadingTile, 255), kTlut16 = gbi::load_tlut(gbi::kLoadingTile, 15);
constexpr std::int32_t kMaxLoadTexels = 2047;

// The load-block count, step and render-tile line of one image.
struct LoadShape {
    std::uint32_t count, step, line;
};
LoadShape load_shape(std::uint32_t format, std::int32_t width, std::int32_t height) {
    std::int32_t texel_words, words_per_line, line;
    if (format == ImageElement::kIndexed8) {
        texel_words = (width * height + 1) >> 1;
        words_per_line = std::max(1, width / 8);
        line = (width + 7) >> 3;
    } else if (format == ImageElement::kIndexed4) {
        texel_words = (width * height + 3) >> 2;
        words_per_line = std::max(1, width / 16);
        line = ((width >> 1) + 7) >> 3;
    } else {
        texel_words = width * height;
        words_per_line = std::max(1, (2 * width) / 8);
        line = ((2 * width) + 7) >> 3;
    }
    return {static_cast<std::uint32_t>(std::min(texel_words - 1, kMaxLoadTexels)) & 0xFFF,
            static_cast<std::uint32_t>((kMaxLoadTexels + words_per_line) / words_per_line) & 0xFFF,
            static_cast<std::uint32_t>(line) & 0x1FF};
}

void append_palette_load(std::uint8_t* rdram, std::uint32_t cursor, std::uint32_t palette, std::uint32_t tlut) {
    gbi::append(rdram, cursor, gbi::texture_image(kRgba16), palette);
    gbi::append(rdram, cursor, gbi::kTileSync, 0);
    gbi::append(rdram, cursor, gbi::set_tile(0, 0, kPaletteTmem), gbi::tile(gbi::kLoadingTile));
    gbi::append(rdram, cursor, gbi::kLoadSync, 0);
    gbi::append(rdram, cursor, gbi::kLoadTlut, tlut);
    gbi::append(rdram, cursor, gbi::kPipeSync, 0);
    gbi::append(rdram, cursor, gbi::kTextureLut.set(gbi::kRgba16Lut));
}

void append_texel_load(std::uint8_t* rdram, std::uint32_t cursor, std::uint32_t image_format,
                       std::uint32_t load_tile_format, std::uint32_t render_tile_format, std::uint32_t texels,
                       std::int32_t width, std::int32_t height, const LoadShape& shape) {
    gbi::append(rdram, cursor, gbi::texture_image(image_format), texels);
    gbi::append(rdram, cursor, gbi::set_tile(load_tile_format, 0, 0), gbi::clamped_tile(gbi::kLoadingTile));
    gbi::append(rdram, cursor, gbi::kLoadSync, 0);
    gbi::append(rdram, cursor, gbi::kLoadBlock, gbi::load_block(gbi::kLoadingTile, shape.count, shape.step));
    gbi::append(rdram, cursor, gbi::kPipeSync, 0);
    gbi::append(rdram, cursor, gbi::set_tile(render_tile_format, shape.line, 0), gbi::clamped_tile(gbi::kRenderTile));
    gbi::append(rdram, cursor, gbi::kSetTileSize,
                gbi::tile_corner(gbi::kRenderTile, static_cast<std::uint32_t>((width - 1) * 4),
                                 static_cast<std::uint32_t>((height - 1) * 4)));
}

// The texture start (s, t in 10.5) and steps (5.10) of a rectangle by its flip byte.
struct Steps {
    std::uint32_t start, steps;
};
Steps flip_steps(std::uint32_t flip, std::int32_t width, std::int32_t height) {
    const std::uint32_t s_end = static_cast<std::uint32_t>(width - 1) << 21;
    const std::uint32_t t_end = static_cast<std::uint32_t>(height - 1) << 5;
    if ((flip & 0x02) != 0) {
        return {t_end, 0x0400FC00};
    }
    if ((flip & 0x01) != 0) {
        return {s_end, 0xFC000400};
    }
    if ((flip & 0x04) != 0) {
        return {s_end | (t_end & 0xFFFF), 0xFC00FC00};
    }
    return {0, 0x04000400};
}

}  // namespace

// Fade overlay: a0 cursor, a1 fade record; while a fade shows, draws its overlay list at the
// fade's level (opaque once a full cover has finished).
void func_80014358(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [cursor, fade_addr] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    const ScreenFade fade(rdram, fade_addr);
    if (fade.state() == ScreenFade::kIdle) {
        return;
    }
    gbi::append(rdram, cursor, gbi::kPipeSync, 0);
    gbi::append(rdram, cursor, gbi::kPrimColour, gbi::rgba(0xFF, 0xFF, 0xFF, fade.alpha()));
    const bool covered = fade.state() == ScreenFade::kFinishedCovered && fade.kind() != ScreenFade::kPartial &&
                         fade.direction() == ScreenFade::kTowardsCovered;
    gbi::append(rdram, cursor, gbi::kRenderMode.set(covered ? gbi::kOpaqueSurface : gbi::kTranslucentSurface));
    gbi::append(rdram, cursor, gbi::kCallList, fade.display_list());
}

// Drawing order: a0 image pool; sorts the scratch list of its handles by sort key, keeping the
// order of equal keys.
void func_80014440(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [pool_addr] = recomp::args<std::uint32_t>(rdram, ctx);
    const GamePool pool(rdram, pool_addr);
    const std::int32_t n = pool.in_use();
    for (std::int32_t pass = 0; pass < n; pass++) {
        for (std::int32_t at = n - 1; at > pass; at--) {
            const std::uint8_t here = drawn_handle(rdram, at), before = drawn_handle(rdram, at - 1);
            if (sort_key_of(rdram, pool, here) < sort_key_of(rdram, pool, before)) {
                game::kImageDrawOrder.store(rdram, at, before);
                recomp::store_u8(rdram, game::kImageDrawOrder + at - 1, here);
            }
        }
    }
}

// One image: a0 cursor, a1 set-up list or 0, a2 texels, a3 palette, then on the stack format,
// width, height, x, y, two values not read, alpha, flip byte and load flags; one texture
// rectangle with the loads its flags ask for.
void func_800144D4(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [cursor, setup, texels, palette, format, width, height, x, y, unread1, unread2, alpha, flip, load] =
        recomp::args<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::int32_t,
                     std::int32_t, std::int32_t, std::int32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                     std::uint32_t, std::uint32_t>(rdram, ctx);
    (void)unread1;
    (void)unread2;
    recomp::Frame frame(ctx, 0x98);
    if (setup != 0) {
        gbi::append(rdram, cursor, gbi::kCallList, setup);
    }
    gbi::append(rdram, cursor, gbi::kPrimColour, gbi::rgba(0xFF, 0xFF, 0xFF, alpha));
    const LoadShape shape = load_shape(format, width, height);
    const bool load_palette = (load & ImageElement::kLoadPalette) != 0;
    const bool load_texels = (load & ImageElement::kLoadTexels) != 0;
    if (format == ImageElement::kIndexed8 || format == ImageElement::kIndexed4) {
        const bool eight = format == ImageElement::kIndexed8;
        if (load_palette) {
            append_palette_load(rdram, cursor, palette, eight ? kTlut256 : kTlut16);
        }
        if (load_texels) {
            append_texel_load(rdram, cursor, kIndexed16, kIndexed16, eight ? kIndexed8 : kIndexed4, texels, width,
                              height, shape);
        }
    } else if (load_texels) {
        gbi::append(rdram, cursor, gbi::kTextureLut.set(gbi::kNoLut));
        append_texel_load(rdram, cursor, kRgba16, kRgba16, kRgba16, texels, width, height, shape);
    }
    gbi::append(rdram, cursor,
                gbi::kTextureRectangle | gbi::screen_xy(static_cast<std::uint32_t>((x + width) * 4),
                                                        static_cast<std::uint32_t>((y + height) * 4)),
                gbi::screen_xy(static_cast<std::uint32_t>(x * 4), static_cast<std::uint32_t>(y * 4)));
    const Steps steps = flip_steps(flip, width, height);
    gbi::append(rdram, cursor, gbi::kRdpHalf1, steps.start);
    gbi::append(rdram, cursor, gbi::kRdpHalf2, steps.steps);
}

// Image pool: a0 cursor, a1 pool; draws every visible image of the pool in drawing order, a tiled
// element once per tile of its grid.
void func_80014ECC(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [cursor_addr, pool_addr] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0xB8);
    const std::uint32_t cursor = cursor_addr;
    const GamePool pool(rdram, pool_addr);
    const std::uint32_t n = pool.in_use();
    for (std::uint32_t i = 0; i < n; i++) {
        game::kImageDrawOrder.store(rdram, i, recomp::load_u8(rdram, pool.handles() + i));
    }
    recomp::call(rdram, ctx, func_80014440, pool_addr);
    for (std::uint32_t i = 0; i < n; i++) {
        const auto element = element_of(rdram, pool, drawn_handle(rdram, i));
        if (!element || element->visible() == 0) {
            continue;
        }
        const ImageElement& e = *element;
        const std::uint32_t setup = e.setup_list() == pool.skipped_setup_list() ? 0 : e.setup_list();
        auto draw = [&](std::uint32_t x, std::uint32_t y, std::uint32_t value1, std::uint32_t value2) {
            recomp::call(rdram, ctx, func_800144D4, cursor, setup, e.texels(), e.palette(), std::uint32_t{e.format()},
                         std::uint32_t{e.width()}, std::uint32_t{e.height()}, x, y, value1, value2,
                         std::uint32_t{e.alpha()}, std::uint32_t{e.flip()}, std::uint32_t{e.load_flags()});
        };
        if ((e.flip() >> 4) == 0) {
            draw(e.x(), e.y(), e.right(), e.bottom());
            continue;
        }
        for (std::uint32_t r = 0; r < e.rows(); r++) {
            const std::uint32_t y = recomp::low_half(e.y() + r * e.height());
            for (std::uint32_t c = 0; c < e.columns(); c++) {
                const std::uint32_t x = e.x() + c * e.width();
                draw(x, y, x + e.width(), r == 0 ? std::uint32_t{e.bottom()} + e.height() : y + e.height());
            }
        }
    }
}
