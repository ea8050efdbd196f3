// Sprite layers: a picture made of a grid of equal tiles, its tiles written through its grid
// (single tiles, tile lists, numbers) and the layer drawn through the sprite library into the
// frame's display list, placed by an anchor and a scale. Game-loop thread only (the HUD and the
// test screen's counters, while the frame's list is built).
//
// Tile lists are game data: a list without its end mark is read for at most 1,024 tiles, and a
// tile slot or table entry outside the game's memory is skipped, a digit's tile outside it taken
// as tile 0 (each reported once). A zero tile
// size ends the process through the break trap, as the game's division does.
#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/sdk_records.hpp"
#include "recompiled/world_records.hpp"
#include "shared/game_division.hpp"
#include "shared/game_objects.hpp"
#include "shared/gbi.hpp"

using game::SpriteGrid;
using game::SpriteLayer;
using game::SpriteRecord;

namespace {
namespace sprite_layer {

constexpr std::uint32_t kTileBytes = game::SpriteBitmap::kSize;
constexpr std::uint32_t kMaxListTiles = 1024;
constexpr std::uint32_t kNumberDigits = 5, kZeroTile = 0;
constexpr std::int32_t kCommandsPerTile = 12, kListCommands = 24;

// Copies tile number tile of the grid's table into slot slot of its layer.
void copy_tile(std::uint8_t* rdram, const SpriteGrid& grid, std::uint32_t slot, std::uint32_t tile) {
    const std::uint32_t from = grid.tiles() + kTileBytes * tile;
    const std::uint32_t to = SpriteLayer(rdram, grid.layer()).tile_slots() + kTileBytes * slot;
    if (!recomp::rdram_range_valid(from, kTileBytes) || !recomp::rdram_range_valid(to, kTileBytes)) {
        game::objects::report_once("sprite layer: a tile or tile slot lies outside the game's memory; it is skipped");
        return;
    }
    for (std::uint32_t i = 0; i < kTileBytes; i += 4) {
        recomp::store_u32(rdram, to + i, recomp::load_u32(rdram, from + i));
    }
}

std::int16_t halve(std::int32_t v) { return static_cast<std::int16_t>(v / 2); }

// The screen position of a layer's axis: its anchor on screen less the anchor scaled, less half
// the gaps.
std::int16_t place(std::int16_t screen, std::int16_t anchor, float scale, std::int32_t gaps) {
    return static_cast<std::int16_t>(recomp::trunc_to_s32(recomp::s32_to_f32(screen - anchor) -
                                                          (scale - 1.0f) * recomp::s32_to_f32(anchor) -
                                                          recomp::s32_to_f32(halve(gaps))));
}

}  // namespace sprite_layer
}  // namespace

// Fills a3 (a tile number) of grid a0's table into a2 slots of its layer from slot a1.
void func_80080F4C(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [grid_address, first, count, tile] =
        recomp::args<std::uint32_t, std::uint16_t, std::uint16_t, std::uint16_t>(rdram, ctx);
    const SpriteGrid grid(rdram, grid_address);
    for (std::uint32_t i = 0; i < count; i++) {
        sprite_layer::copy_tile(rdram, grid, first + i, tile);
    }
}

// Writes the tile list a1 into grid a0 from column a2, row a3: rows wrap at the grid's columns,
// 0xFFFE starts the next row, 0xFFFF ends the list.
void func_80080FCC(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [grid_address, list, first_column, first_row] =
        recomp::args<std::uint32_t, std::uint32_t, std::uint16_t, std::uint16_t>(rdram, ctx);
    const SpriteGrid grid(rdram, grid_address);
    const SpriteLayer layer(rdram, grid.layer());
    std::uint32_t column = first_column, row = first_row;
    for (std::uint32_t i = 0; i < sprite_layer::kMaxListTiles; i++) {
        const std::uint32_t at = list + 2 * i;
        if (!recomp::rdram_range_valid(at, 2)) {
            game::objects::report_once("sprite layer: a tile list leaves the game's memory; it is cut there");
            return;
        }
        const std::uint16_t tile = recomp::load_u16(rdram, at);
        if (tile == SpriteGrid::kEndOfList) {
            return;
        }
        if (column >= grid.columns()) {
            column = 0;
            row++;
        }
        if (tile == SpriteGrid::kNextRow) {
            column = 0;
            row++;
            continue;
        }
        const std::int32_t tile_size = SpriteRecord(rdram, layer.sprite()).row_height();
        const std::int32_t per_row = game::divide_s32(layer.width(), tile_size, game::address_of::func_80080FCC);
        sprite_layer::copy_tile(rdram, grid, static_cast<std::uint32_t>(static_cast<std::int32_t>(row) * per_row) + column, tile);
        column++;
    }
    game::objects::report_once("sprite layer: a tile list has no end mark; its first 1024 tiles are written");
}

// Writes the value on the stack (five digits, leading zeros as tile 0) into grid a0 at column
// a2, row a3, with the digit tiles of table a1.
void func_800810EC(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [grid_address, digits, column, row, value_word] =
        recomp::args<std::uint32_t, std::uint32_t, std::uint16_t, std::uint16_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x30);
    const std::uint32_t list = frame.at(0x18);
    std::uint32_t value = recomp::low_half(value_word);
    // A digit's tile from the table; an entry outside the game's memory gives tile 0.
    const auto digit_tile = [&, table = digits](std::uint32_t digit) -> std::uint16_t {
        const std::uint32_t at = table + 2 * digit;
        if (!recomp::rdram_range_valid(at, 2)) {
            game::objects::report_once("sprite layer: a digit's tile lies outside the game's memory; tile 0 is used");
            return sprite_layer::kZeroTile;
        }
        return recomp::load_u16(rdram, at);
    };
    std::uint16_t tiles[sprite_layer::kNumberDigits];
    for (std::uint32_t i = 0; i < sprite_layer::kNumberDigits; i++) {
        const std::uint16_t divisor = game::kNumberDivisors.load(rdram, i);
        const std::uint32_t quotient =
            static_cast<std::uint32_t>(game::divide_s32(static_cast<std::int32_t>(value), divisor, game::address_of::func_800810EC));
        value %= divisor;
        tiles[i] = digit_tile(quotient);
    }
    const std::uint16_t zero = digit_tile(0);
    for (std::uint32_t i = 0; i + 1 < sprite_layer::kNumberDigits && tiles[i] == zero; i++) {
        tiles[i] = sprite_layer::kZeroTile;
    }
    for (std::uint32_t i = 0; i < sprite_layer::kNumberDigits; i++) {
        recomp::store_u16(rdram, list + 2 * i, tiles[i]);
    }
    recomp::store_u16(rdram, list + 2 * sprite_layer::kNumberDigits, SpriteGrid::kEndOfList);
    recomp::call<void>(rdram, ctx, func_80080FCC, grid_address, list, std::uint32_t{column}, std::uint32_t{row});
}

// Draws grid a1's layer at the frame's list pointer word a0.
void func_80080F10(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [pointer_word, grid_address] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    const std::uint32_t local = frame.at(0x18);
    recomp::store_u32(rdram, local, recomp::load_u32(rdram, pointer_word));
    recomp::call<void>(rdram, ctx, func_80081214, local, SpriteGrid(rdram, grid_address).layer());
    recomp::store_u32(rdram, pointer_word, recomp::load_u32(rdram, local));
}

// Draws layer a1 through the sprite library at the list pointer word a0: the library's set-up,
// the layer copied into its sprite record and placed by its anchor, a call of the sprite's list,
// and the library's closing commands without their end-of-list command.
void func_80081214(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [pointer_word, layer_address] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x28);
    const SpriteLayer layer(rdram, layer_address);
    const SpriteRecord sprite(rdram, layer.sprite());
    const std::uint32_t vram = game::address_of::func_80081214;
    recomp::call<void>(rdram, ctx, func_800949C0, pointer_word);
    sprite.set_pieces(layer.tile_slots());
    sprite.set_list_buffer(layer.list_buffer());
    sprite.set_next_list(layer.list_buffer());
    sprite.set_attributes(layer.attributes());
    sprite.set_width(layer.width());
    sprite.set_height(layer.height());
    const std::int32_t tile_size = sprite.row_height();
    const std::int32_t gaps_x = layer.gap_x() * game::divide_s32(layer.width(), tile_size, vram);
    const std::int32_t gaps_y = layer.gap_y() * game::divide_s32(layer.height(), tile_size, vram);
    sprite.set_x(sprite_layer::place(layer.screen_x(), layer.anchor_x(), layer.scale_x(), gaps_x));
    sprite.set_y(sprite_layer::place(layer.screen_y(), layer.anchor_y(), layer.scale_y(), gaps_y));
    sprite.set_depth(layer.depth());
    sprite.set_scale_x(layer.scale_x());
    sprite.set_scale_y(layer.scale_y());
    sprite.set_expand_x(layer.gap_x());
    sprite.set_expand_y(layer.gap_y());
    const game::SpriteBitmap first_tile(rdram, layer.tile_slots());
    const std::int32_t tiles = game::divide_s32(layer.height(), first_tile.height(), vram) *
                               game::divide_s32(layer.width(), first_tile.width(), vram);
    sprite.set_piece_count(static_cast<std::int16_t>(tiles));
    sprite.set_list_length(static_cast<std::int16_t>(tiles * sprite_layer::kCommandsPerTile + sprite_layer::kListCommands));
    const std::uint32_t list = recomp::call<std::uint32_t>(rdram, ctx, func_80093C54, sprite.address());
    game::gbi::append(rdram, pointer_word, game::gbi::kCallList, list);
    recomp::call<void>(rdram, ctx, func_800924D0, pointer_word);
    recomp::store_u32(rdram, pointer_word, recomp::load_u32(rdram, pointer_word) - 8);
}

// The layer's attribute flags.
void func_8008151C(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [layer, flags] = recomp::args<std::uint32_t, std::uint16_t>(rdram, ctx);
    SpriteLayer(rdram, layer).set_attributes(flags);
}

// The layer's width and height.
void func_80081528(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [layer, width, height] = recomp::args<std::uint32_t, std::int16_t, std::int16_t>(rdram, ctx);
    SpriteLayer(rdram, layer).set_width(width);
    SpriteLayer(rdram, layer).set_height(height);
}

// The layer's anchor on screen and its depth.
void func_8008153C(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [layer, x, y, depth] = recomp::args<std::uint32_t, std::int16_t, std::int16_t, std::int16_t>(rdram, ctx);
    SpriteLayer(rdram, layer).set_screen_x(x);
    SpriteLayer(rdram, layer).set_screen_y(y);
    SpriteLayer(rdram, layer).set_depth(depth);
}

// The anchor inside the layer's picture.
void func_80081558(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [layer, x, y] = recomp::args<std::uint32_t, std::int16_t, std::int16_t>(rdram, ctx);
    SpriteLayer(rdram, layer).set_anchor_x(x);
    SpriteLayer(rdram, layer).set_anchor_y(y);
}

// The layer's scales (float bits).
void func_8008156C(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [layer, x, y] = recomp::args<std::uint32_t, float, float>(rdram, ctx);
    SpriteLayer(rdram, layer).set_scale_x(x);
    SpriteLayer(rdram, layer).set_scale_y(y);
}

// The gaps between the layer's tiles.
void func_80081580(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [layer, x, y] = recomp::args<std::uint32_t, std::int16_t, std::int16_t>(rdram, ctx);
    SpriteLayer(rdram, layer).set_gap_x(x);
    SpriteLayer(rdram, layer).set_gap_y(y);
}

// The layer's sprite record.
void func_80081594(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [layer, sprite] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    SpriteLayer(rdram, layer).set_sprite(sprite);
}

// The layer's tile slots.
void func_8008159C(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [layer, slots] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    SpriteLayer(rdram, layer).set_tile_slots(slots);
}
