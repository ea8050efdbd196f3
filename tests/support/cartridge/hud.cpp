/*
 * Lays out the data the play screen's display reads, in two independent halves. `write_hud_block`
 * stores the tile lists, draws the tiles into one shared bitmap table and builds a sprite, slots,
 * layer and grid for each panel. `write_hud_words` stores the addresses of those lists where the
 * game looks for them. Both halves take the addresses from the same constants, so they agree
 * without passing anything and may run in either order.
 */
#include "support/cartridge/hud.hpp"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>

#include "recomp/rdram.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/sdk_records.hpp"
#include "recompiled/world_records.hpp"
#include "support/cartridge/data_area.hpp"
#include "support/cartridge/images.hpp"

namespace test::cartridge {

namespace {
namespace hud {

constexpr std::uint32_t kTileSide = 16, kTileBytes = kTileSide * kTileSide / 2;
// A value is both the tile's index in the bitmap table and the number a tile list holds, so the
// order here fixes the table. The digits take 1 to 10, which is why the next mark starts at 11.
enum Tile : std::uint16_t {
    kBlank = 0, kFirstDigit = 1, kLivesMark = 11, kCounterMark = 12, kCameraOne = 13, kCameraTwo = 14,
    kFullHeart = 15, kEmptyHeart = 16, kTiles = 17,
};
constexpr std::uint16_t kEndOfList = 0xFFFF;

// The tile lists at the block's start, where the code sections' words point.
constexpr std::uint32_t kLists = game::kSceneData;
// The offsets are packed by hand. A one-tile list takes 4 bytes (tile and end mark), the ten
// digits take 20 (0x04 to 0x18) and the two camera lists take 8. A longer list must shift those
// after it and `kListsEnd`, where the allocated data begins.
constexpr std::uint32_t kBlankList = kLists, kDigitList = kLists + 0x04, kLivesList = kLists + 0x18,
                        kCounterList = kLists + 0x1C, kCameraLists = kLists + 0x20, kFullHeartList = kLists + 0x28,
                        kEmptyHeartList = kLists + 0x2C, kListsEnd = kLists + 0x30;

// The panels: health, counter, lives, camera picture and the extra counter, by their screen
// place (the anchor is the layer's top left corner) and their size in tiles.
struct PanelSpec {
    std::int16_t x, y;
    std::uint32_t columns, rows;
};
constexpr PanelSpec kPanels[5] = {{16, 16, 5, 1}, {16, 36, 5, 1}, {16, 204, 5, 1}, {288, 16, 1, 1}, {120, 60, 5, 8}};
constexpr std::uint32_t kPanelSlots = 5;  // the HUD fills five slots of each main panel
constexpr std::uint16_t kTranslucent = game::SpriteRecord::kTranslucent;
constexpr std::uint8_t kIntensityFormat = 4, kFourBitTexels = 0;

// Draws one tile, with the raster's indexes serving as intensities from 0 to 15. The blank matches
// no branch and stays all zero.
Raster tile(Tile t) {
    Raster r(kTileSide, kTileSide);
    // The dim copy goes first so that the bright strokes cover it where they overlap.
    const auto shadowed = [&](std::string_view text, std::uint32_t scale, std::int32_t x, std::int32_t y) {
        r.text(x + 1, y + 1, text, scale, 4);
        r.text(x, y, text, scale, 15);
    };
    if (t >= kFirstDigit && t < kFirstDigit + 10) {
        shadowed(std::string(1, static_cast<char>('0' + (t - kFirstDigit))), 2, 3, 1);
    } else if (t == kLivesMark) {
        r.fill(4, 2, 8, 8, 15);  // a head on shoulders
        r.fill(2, 11, 12, 4, 11);
    } else if (t == kCounterMark) {
        // A diamond twelve rows high: `half` runs 0 to 5 and back to 0, so the rows widen from 2
        // pixels at x = 7 to 12 pixels at x = 2, then narrow again.
        for (std::int32_t row = 0; row < 12; row++) {
            const std::int32_t half = row < 6 ? row : 11 - row;
            r.fill(7 - half, 2 + row, 2 + 2 * half, 1, 13);
        }
    } else if (t == kCameraOne || t == kCameraTwo) {
        shadowed(t == kCameraOne ? "C1" : "C2", 1, 2, 4);
    } else if (t == kFullHeart || t == kEmptyHeart) {
        const std::uint8_t ink = t == kFullHeart ? 14 : 6;
        r.fill(2, 3, 5, 5, ink);
        r.fill(9, 3, 5, 5, ink);
        // The rows under the two bumps shrink by a pixel on each side, from 12 wide to 2; the
        // seventh has width 0 and draws nothing.
        for (std::int32_t row = 0; row < 7; row++) r.fill(2 + row, 7 + row, 12 - 2 * row, 1, ink);
    }
    return r;
}

// Adds no end mark of its own: the caller puts `kEndOfList` last.
void store_list(std::uint8_t* rdram, std::uint32_t at, std::initializer_list<std::uint16_t> tiles) {
    for (const std::uint16_t t : tiles) {
        recomp::store_u16(rdram, at, t);
        at += 2;
    }
}

}  // namespace hud
}  // namespace

void write_hud_block(std::uint8_t* rdram) {
    using namespace hud;
    store_list(rdram, kBlankList, {kBlank, kEndOfList});
    // This list has no end mark, since it is a table with digit d at byte 2 * d; digit 9 ends
    // right where the lives list begins.
    for (std::uint16_t d = 0; d < 10; d++) recomp::store_u16(rdram, kDigitList + 2 * d, static_cast<std::uint16_t>(kFirstDigit + d));
    store_list(rdram, kLivesList, {kLivesMark, kEndOfList});
    store_list(rdram, kCounterList, {kCounterMark, kEndOfList});
    store_list(rdram, kCameraLists, {kCameraOne, kEndOfList});
    store_list(rdram, kCameraLists + 4, {kCameraTwo, kEndOfList});
    store_list(rdram, kFullHeartList, {kFullHeart, kEndOfList});
    store_list(rdram, kEmptyHeartList, {kEmptyHeart, kEndOfList});

    DataArea area(kListsEnd, game::kHudPanels);
    // The tile table: one bitmap record per tile, each its own 16 x 16 texels.
    const std::uint32_t table = area.take(game::SpriteBitmap::kSize * kTiles, 8);
    for (std::uint16_t t = 0; t < kTiles; t++) {
        const game::SpriteBitmap b = game::SpriteBitmap::element(rdram, table, t);
        b.set_width(kTileSide);
        b.set_image_width(kTileSide);
        b.set_s(0);
        b.set_t(0);
        // The indexed format is used only for its packing of two texels a byte. The sprites below
        // declare the texels as intensity, so no palette is stored.
        b.set_texels(store_texels(rdram, area, tile(static_cast<Tile>(t)), ImageFormat::kIndexed4));
        b.set_height(kTileSide);
        b.set_plane(0);
    }
    static_assert(kTileBytes == 128);
    for (std::uint32_t p = 0; p < 5; p++) {
        const PanelSpec& spec = kPanels[p];
        const game::HudPanel panel = game::HudPanel::element(rdram, game::kHudPanels, p);
        const game::SpriteRecord sprite(rdram, area.take(game::SpriteRecord::kSize, 8));
        sprite.set_scale_x(1.0f);
        sprite.set_scale_y(1.0f);
        sprite.set_red(255);
        sprite.set_green(255);
        sprite.set_blue(255);
        sprite.set_alpha(255);
        sprite.set_row_height(kTileSide);
        sprite.set_load_height(kTileSide);
        sprite.set_texel_format(kIntensityFormat);
        sprite.set_texel_size(kFourBitTexels);
        // The one-tile camera panel still gets five slots, as a smaller block would be overrun
        // when the HUD fills them; the extra counter gets 5 x 8 = 40.
        const std::uint32_t slots = std::max(kPanelSlots, spec.columns * spec.rows);
        const std::uint32_t tile_slots = area.take(game::SpriteBitmap::kSize * slots, 8);
        // Copies the table's first record, the blank tile, into every slot: the remainder keeps
        // the source offset inside that record. Each slot thus names valid texels before a list is
        // drawn into it.
        for (std::uint32_t i = 0; i < game::SpriteBitmap::kSize * slots; i += 4) {
            recomp::store_u32(rdram, tile_slots + i, recomp::load_u32(rdram, table + (i % game::SpriteBitmap::kSize)));
        }
        const game::SpriteLayer layer = panel.layer();
        layer.set_attributes(kTranslucent);
        // The layer is measured in pixels, the grid in tiles: five columns make a width of 80.
        layer.set_width(static_cast<std::int16_t>(kTileSide * spec.columns));
        layer.set_height(static_cast<std::int16_t>(kTileSide * spec.rows));
        layer.set_screen_x(spec.x);
        layer.set_screen_y(spec.y);
        layer.set_depth(0);
        layer.set_anchor_x(0);
        layer.set_anchor_y(0);
        layer.set_scale_x(1.0f);
        layer.set_scale_y(1.0f);
        layer.set_gap_x(0);
        layer.set_gap_y(0);
        layer.set_sprite(sprite.address());
        layer.set_tile_slots(tile_slots);
        const game::SpriteGrid grid = panel.grid();
        grid.set_columns(static_cast<std::uint16_t>(spec.columns));
        // The grid needs its own panel's layer, while the tile table is shared by all five panels.
        grid.set_layer(layer.address());
        grid.set_tiles(table);
    }
}

// Stores addresses only, so the words mean something only while the scene data block holds what
// `write_hud_block` wrote.
void write_hud_words(std::uint8_t* rdram) {
    using namespace hud;
    recomp::store_u32(rdram, game::kHudBlankList, kBlankList);
    recomp::store_u32(rdram, game::kHudDigitTiles, kDigitList);
    recomp::store_u32(rdram, game::kHudLivesMark, kLivesList);
    recomp::store_u32(rdram, game::kHudCounterMark, kCounterList);
    // The extra counter shows the same mark as the main one.
    recomp::store_u32(rdram, game::kHudExtraList, kCounterList);
    recomp::store_u32(rdram, game::kHudCameraPictures, kCameraLists);
    // The second camera list lies one 4-byte list after the first, matching the offset used when
    // the block is written.
    recomp::store_u32(rdram, game::kHudCameraPictures + 4, kCameraLists + 4);
    // The health icons: a full heart for each full 50, a part filled (shown full) and the empty one.
    for (std::uint32_t i = 0; i < 5; i++) recomp::store_u32(rdram, game::kHudHealthIcons + 4 * i, kFullHeartList);
    // The sixth entry, at byte 20 after five words, is the empty heart.
    recomp::store_u32(rdram, game::kHudHealthIcons + 20, kEmptyHeartList);
}

}  // namespace test::cartridge
