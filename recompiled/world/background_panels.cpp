// The screen background: the panoramic panels behind the stage, scrolled by the camera's heading
// and elevation, the 2 x 2 panels that cover the screen each drawn by the tile emitter, which
// breaks an image into tiles of texture loads and rectangles. In this port the front-end's wide
// screen hook stands in the background's place of the emitter call and draws the panels beside
// them as well. Game-loop thread only, while the frame's display list is built.
//
// An emitter call with tiles of no width or height would never end; it is reported once and draws
// nothing.
#include <algorithm>

#include "port_hooks/widescreen_hooks.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "recompiled/world_records.hpp"
#include "shared/game_objects.hpp"
#include "shared/gbi.hpp"
#include "shared/routines.hpp"

namespace gbi = game::gbi;

namespace {
namespace background {

constexpr std::int32_t kNoSet = -1;
constexpr std::int32_t kQuarter = 90;
constexpr float kQuarterTurn = 90.0f, kFullTurn = 360.0f;
constexpr std::int32_t kScreenWidth = 320, kScreenHeight = 240;
constexpr std::uint32_t kColumns = game::BackgroundPanel::kColumns, kRows = game::BackgroundPanel::kRows;
// The panel image and how it is drawn.
constexpr std::uint32_t kColourIndexed = 2, kEightBitTexels = 1;
constexpr std::int32_t kPanelWidth = 88, kPanelHeight = 60, kTile = 32, kFirstColumn = 1;
constexpr float kEnlargement = 4.0f;

// The texel sizes the emitter knows.
constexpr std::uint32_t kFourBitTexels = 0;
// On this hardware palettes live in the upper half of texture memory, which starts at word 256 of
// 512. An 8-bit tile must therefore fit into the lower 2048 bytes; 34 x 34 texels at 40 bytes a
// row take 1360.
constexpr std::uint32_t kPaletteTmem = 256;
// This is the screen height of 240 in quarter pixels.
constexpr std::int32_t kBottomAtScreenEnd = 960;

// Stands in for the emitter call with the caller's registers, as the hook takes them.
void background_hook_call(std::uint8_t* rdram, RegisterContext* ctx) { zentorik::widescreen::draw_background_hook(rdram, ctx); }

std::uint32_t box(std::int32_t s, std::int32_t t) {
    return gbi::screen_xy(static_cast<std::uint32_t>(s), static_cast<std::uint32_t>(t));
}

// One tile's texture load, for the emitter's texel size.
struct TileLoad {
    // The four bounds below are whole texels counted from the image's corner, with the last column
    // and row included. Sizes other than 0 and 1 are handled as 16-bit texels.
    std::uint32_t format, size, width, image, palette, palette_number;
    std::int32_t uls, lrs, ult, lrt;
};

void load_tile(std::uint8_t* rdram, std::uint32_t cursor, const TileLoad& l) {
    const std::uint32_t format = gbi::format_field(l.format);
    const bool four_bit = l.size == kFourBitTexels, eight_bit = l.size == kEightBitTexels;
    const std::uint32_t size_bits = gbi::size_field(four_bit || eight_bit ? gbi::TexelSize::k8Bit : gbi::TexelSize::k16Bit);
    // Four-bit images are loaded as 8-bit ones, two texels to a byte, because the hardware's tile
    // load doesn't take 4-bit texels. Hence the halved width.
    const std::uint32_t image_width = four_bit ? (l.width >> 1) : l.width;
    // A row's length in texture memory is counted in 64-bit words, rounded up. For 34 texels
    // (bounds 0 and 33) that is 17 bytes or 3 words at 4 bits, 34 bytes or 5 words at 8 bits, and
    // 68 bytes or 9 words at 16 bits.
    std::int32_t line = 0;
    if (four_bit) {
        line = (((l.lrs - l.uls + 1) >> 1) + 7) >> 3;
    } else if (eight_bit) {
        line = (l.lrs - l.uls + 8) >> 3;
    } else {
        line = ((l.lrs - l.uls) * 2 + 9) >> 3;
    }
    const auto line_words = static_cast<std::uint32_t>(line);
    const gbi::ListWriter list(rdram, cursor);
    if (eight_bit) {
        // The 256 palette entries are 16-bit colours, so they are loaded as a 16-bit image
        // whatever the texel size. The loading tile is used for the palette first and then set
        // anew for the texels; the syncs keep each change from overtaking work still under way.
        list.append(gbi::texture_image(gbi::size_field(gbi::TexelSize::k16Bit)), l.palette);
        list.append(gbi::kTileSync);
        list.append(gbi::set_tile(0, 0, kPaletteTmem), gbi::tile(gbi::kLoadingTile));
        list.append(gbi::kLoadSync);
        list.append(gbi::kLoadTlut, gbi::load_tlut(gbi::kLoadingTile, 255));
        list.append(gbi::kPipeSync);
        list.append(gbi::kTextureLut.set(gbi::kRgba16Lut));
    }
    // Load bounds are in quarter texels of the loading size. Texel 32 of a 4-bit image is byte 16,
    // and 16 * 4 equals 32 * 2.
    const std::int32_t s_scale = four_bit ? 2 : 4;
    list.append(gbi::texture_image(format | size_bits, image_width), l.image);
    list.append(gbi::set_tile(format | size_bits, line_words, 0), gbi::clamped_tile(gbi::kLoadingTile));
    list.append(gbi::kLoadSync);
    list.append(gbi::kLoadTile | box(l.uls * s_scale, l.ult * 4), gbi::tile(gbi::kLoadingTile) | box(l.lrs * s_scale, l.lrt * 4));
    list.append(gbi::kPipeSync);
    // The render tile reads the loaded bytes at their true size again, so its bounds below use a
    // factor of 4 for 4-bit images too.
    const std::uint32_t render_size_bits = four_bit ? 0 : size_bits;
    const std::uint32_t palette = eight_bit ? l.palette_number : 0;
    list.append(gbi::set_tile(format | render_size_bits, line_words, 0), gbi::clamped_tile(gbi::kRenderTile, palette));
    // The hardware subtracts the tile's upper left bound from the texture coordinates, which is
    // why the emitter can count them from the image's corner and not from the loaded piece.
    list.append(gbi::kSetTileSize | box(l.uls * 4, l.ult * 4), gbi::tile(gbi::kRenderTile) | box(l.lrs * 4, l.lrt * 4));
}

// Negative positions become 0: -10 gives 0 and 80 gives 320. The product is cut to 16 bits, so
// positions must stay at or below 8191.
std::int32_t quarter_pixels(std::int32_t v) { return std::max<std::int32_t>(static_cast<std::int16_t>(v * 4), 0); }

}  // namespace background
}  // namespace

// The frame's background: the state display list, then the 2 x 2 panels that cover the screen
// for the camera's heading and elevation, each through the wide-screen hook.
void func_80080B48(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [cursor] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x68);
    // The loop below overwrites s0 and s1 for the hook, and the MIPS calling convention has a
    // function hand these back to its caller unchanged.
    const recomp::CalleeSaved saved(ctx);
    const std::int32_t set = game::kBackgroundSet.load(rdram);
    if (set == background::kNoSet) {
        return;
    }
    const game::CameraState cam(rdram, game::kCameraState);
    // The difference runs from the target back to the eye, opposite to the direction of view.
    const float dx = cam.eye(0) - cam.target(0), dy = cam.eye(1) - cam.target(1), dz = cam.eye(2) - cam.target(2);
    const float across = game::square_root(rdram, ctx, dz * dz + dx * dx);
    const double scale = game::kBackgroundAngleScale.load(rdram);
    const float elevation = recomp::call<float>(rdram, ctx, func_8000B038, dy, across);
    float pitch = game::times_plus(elevation, scale, game::kBackgroundPitchOffset.load(rdram));
    // One turn at most is taken off, and only above 360: 365 becomes 5, while 360 itself stays.
    if (pitch > background::kFullTurn) {
        pitch -= background::kFullTurn;
    }
    const float direction = recomp::call<float>(rdram, ctx, func_8000B038, dx, dz);
    const float heading =
        recomp::f64_to_f32(game::kBackgroundHeadingOffset.load(rdram) - recomp::f32_to_f64(direction) * scale);
    gbi::append(rdram, cursor, gbi::kCallList, game::kBackgroundStateList);

    // Each angle is split into whole quarter turns, which choose the panels, and a rest, which
    // scrolls them. A heading of 200 gives quarter 2 and a rest of 20, so 70 degrees are left;
    // their pixels less the screen width give the first panel's left edge.
    const std::int32_t qh = recomp::trunc_to_s32(heading) / background::kQuarter;
    const std::int32_t qp = recomp::trunc_to_s32(pitch) / background::kQuarter;
    const auto origin = [](float angle, std::int32_t quarters, float pixels, std::int32_t screen) {
        const float into = background::kQuarterTurn - (angle - recomp::s32_to_f32(quarters * background::kQuarter));
        return recomp::s32_to_f32(recomp::trunc_to_s32(into * pixels) - screen);
    };
    const float x0 = origin(heading, qh, game::kBackgroundPixelsX.load(rdram), background::kScreenWidth);
    const float y0 = origin(pitch, qp, game::kBackgroundPixelsY.load(rdram), background::kScreenHeight);
    // The order matters. With these sizes the emitter draws two rows of three tiles, 384 x 256
    // pixels, while the panels lie only 320 x 240 apart, so each later neighbour has to cover the
    // overrun of the one before.
    for (std::int32_t j = 0; j < 2; j++) {
        for (std::int32_t i = 0; i < 2; i++) {
            // The remainder keeps the dividend's sign in C++. The added 4 and 3 keep the indices
            // from going negative for quarters down to -4 and -3.
            const std::int32_t column = (qh + 4 + j) % static_cast<std::int32_t>(background::kColumns);
            const std::int32_t row = (qp + i + 3) % static_cast<std::int32_t>(background::kRows);
            const std::uint32_t entry_address = game::kBackgroundPanels + static_cast<std::uint32_t>(
                                                    row * static_cast<std::int32_t>(background::kColumns) + column) *
                                                    game::BackgroundPanel::kSize;
            const game::BackgroundPanel panel(rdram, entry_address);
            // Drawing normally skips the image's row 0. It is included only for the upper panel
            // when that comes from the first row of panels and the set is not 0.
            const std::int32_t first_row = i == 0 && row == 0 && set != 0 ? 0 : 1;
            recomp::set_registers(ctx, {{reg::v0, entry_address}, {reg::s0, i}, {reg::s1, j}});
            // The arguments follow the emitter's own order, so both can read the same call.
            recomp::call<void>(rdram, ctx, background::background_hook_call, cursor, panel.image(), background::kColourIndexed,
                               background::kEightBitTexels, background::kPanelWidth, background::kPanelHeight,
                               background::kTile, background::kTile, background::kFirstColumn, first_row,
                               background::kScreenWidth, background::kScreenHeight,
                               x0 + recomp::s32_to_f32(background::kScreenWidth * j),
                               y0 + recomp::s32_to_f32(background::kScreenHeight * i), background::kEnlargement,
                               background::kEnlargement, panel.palette(), 0u);
        }
    }
}

// The tile emitter: an image drawn in tiles of TW x TH texels from its first column and row, each
// tile's texture load (with one texel of border) and its enlarged rectangle, clipped to the view.
void func_8008010C(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [cursor, image, format, size, width, height, tile_width, tile_height, first_column, first_row,
                view_width, view_height, x, y, scale_x, scale_y, palette, palette_number] =
        recomp::args<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::int32_t, std::int32_t, std::int32_t,
                     std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, float, float, float, float,
                     std::uint32_t, std::uint32_t>(rdram, ctx);
    // The image's height plays no part: the view height and the scale decide where the rows end.
    static_cast<void>(height);
    if (tile_width < 1 || tile_height < 1) {
        game::objects::report_once("func_8008010C: tiles without width or height; the image is not drawn");
        return;
    }
    // The limits are in texels. A view of 320 at scale 4 gives 80, so tiles start at columns 1, 33
    // and 65.
    const float column_limit = recomp::s32_to_f32(view_width) / scale_x;
    const float row_limit = recomp::s32_to_f32(view_height) / scale_y;
    // The texture step per pixel has 10 fractional bits and is rounded to nearest: scale 4 gives
    // 256, a quarter of a texel.
    const std::int32_t dsdx = recomp::trunc_to_s32(1024.0f / scale_x + 0.5f);
    const std::int32_t dtdy = recomp::trunc_to_s32(0.5f + 1024.0f / scale_y);
    std::int32_t ys = recomp::trunc_to_s32(y);
    for (std::int32_t r = first_row; recomp::s32_to_f32(r) < row_limit; r += tile_height) {
        std::int32_t t = recomp::trunc_to_s32(32.0f * (recomp::s32_to_f32(r) - 0.5f));
        std::int32_t xs = recomp::trunc_to_s32(x);
        for (std::int32_t c = first_column; recomp::s32_to_f32(c) < column_limit; c += tile_width) {
            // The border gives texture filtering real neighbours at the tile's edges: the tile at
            // column 33 loads columns 32 to 65. At column 0 there is none to the left, and the far
            // side is limited by the view size.
            const background::TileLoad load{format, size, static_cast<std::uint32_t>(width), image, palette, palette_number,
                                            std::max(c - 1, 0), std::min(c + tile_width, view_width - 1),
                                            std::max(r - 1, 0), std::min(r + tile_height, view_height - 1)};
            background::load_tile(rdram, cursor, load);

            float right = recomp::s32_to_f32(xs) + recomp::s32_to_f32(tile_width) * scale_x;
            const float view_right = recomp::s32_to_f32(view_width + xs - c);
            if (!(right < view_right)) {
                right = view_right;
            }
            const std::int32_t xr = background::quarter_pixels(std::min(recomp::trunc_to_s32(right), background::kScreenWidth));
            float bottom = recomp::s32_to_f32(ys) + recomp::s32_to_f32(tile_height) * scale_y;
            const float view_bottom = recomp::s32_to_f32(view_height + ys - r);
            if (view_bottom < bottom) {
                bottom = view_bottom;
            }
            const std::int32_t yb_pixels = recomp::trunc_to_s32(bottom);
            // The lower edge is limited to the screen while still in whole pixels, and one above
            // the screen becomes 0.
            const std::int32_t yb = std::max(yb_pixels < background::kScreenHeight ? yb_pixels * 4 : background::kBottomAtScreenEnd, 0);
            gbi::append(rdram, cursor, gbi::kTextureRectangle | background::box(xr, yb),
                        background::box(background::quarter_pixels(xs), background::quarter_pixels(ys)));
            // Texture coordinates have 5 fractional bits and start half a texel early, so column 1
            // gives 16.
            std::int32_t s = recomp::trunc_to_s32(32.0f * (recomp::s32_to_f32(c) - 0.5f));
            std::int32_t tt = t;
            // The rectangle's left edge was held at 0, so the texture has to skip the hidden part.
            // With xs at -72 and a step of 256 the shift gives -576, which moves s on by 18
            // texels, the 72 pixels at scale 4.
            if (xs * 4 < 0) {
                s -= (dsdx * xs * 4) >> 7;
            }
            if (ys * 4 < 0) {
                tt -= (dtdy * ys * 4) >> 7;
            }
            // These two commands carry the rest of the rectangle command and must follow it
            // directly.
            gbi::append(rdram, cursor, gbi::kRdpHalf1, gbi::halves(static_cast<std::uint32_t>(s), static_cast<std::uint32_t>(tt)));
            gbi::append(rdram, cursor, gbi::kRdpHalf2,
                        static_cast<std::uint32_t>(dsdx) << 16 | static_cast<std::uint32_t>(dtdy));
            // The step uses the tile's full width and not the clipped one, so clipping never moves
            // the next tile. The position is cut to whole pixels each time: at scale 1.1 a
            // 32-texel tile moves it from 0 to 35.
            xs = recomp::trunc_to_s32(recomp::s32_to_f32(xs) + recomp::s32_to_f32(tile_width) * scale_x);
        }
        ys = recomp::trunc_to_s32(recomp::s32_to_f32(ys) + recomp::s32_to_f32(tile_height) * scale_y);
    }
}
