#include "port_hooks/widescreen_hooks.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "port_hooks/game_hooks.hpp"
#include "port_hooks/heap_blocks.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/gbi.hpp"

namespace zentorik::widescreen {
namespace {

constexpr float kConsoleWidth = 320.0f, kMinWidth = 323.2f, kMaxWidth = 2048.0f;
constexpr float kTileWidth = 320.0f, kScreenCentre = 160.0f;
constexpr std::uint32_t kPhysicalMask = 0x1FFFFFFF;
using game::BackgroundPanel;
constexpr std::uint32_t kRowOffsetSlot = 0x30;  // the caller's stack float: the row's x offset
constexpr std::uint32_t kStackWords = 14;       // the emitter's stack arguments, from sp + 0x10
constexpr std::uint32_t kRepeatSlot = 0x24, kPaletteSlot = 0x40;

namespace gbi = game::gbi;
namespace extended = game::gbi::extended;
constexpr std::uint32_t kRectangleBytes = 24;  // the rectangle and its two companion commands
constexpr std::uint32_t kFramesBytes = game::kGfxFrames.count() * game::GfxFrame::kSize;

struct State {
    float frame_width = kConsoleWidth;
    std::array<std::uint32_t, 2> blocks{};
    std::uint32_t current_block = 0;
    std::uint32_t write_cursor = 0;
    bool overflow_reported = false;  // one report per game
};
State g_state;

float published_width() {
    const auto entry = game_hooks::hook_policy().logical_width;
    return entry != nullptr ? entry() : kConsoleWidth;
}

void draw_game_tiles(std::uint8_t* rdram, RegisterContext* ctx) { recomp::call<void>(rdram, ctx, func_8008010C); }

// The generated lists would leave their areas (or the game's list its frame record): this frame
// draws the game's own tiles from here on.
void fall_back(std::uint8_t* rdram, RegisterContext* ctx) {
    if (!g_state.overflow_reported) {
        g_state.overflow_reported = true;
        std::fprintf(stderr, "Wide-screen background lists do not fit; drawing the game's own tiles\n");
    }
    g_state.current_block = 0;
    draw_game_tiles(rdram, ctx);
}

std::int32_t floor_int(float v) { return recomp::trunc_to_s32(std::floor(v)); }
std::int32_t ceil_int(float v) { return recomp::trunc_to_s32(std::ceil(v)); }

// Runs the game's tile emitter for the panel of column j of the row into the block's scratch
// list, on its own stack inside the block; returns the scratch list's end.
std::uint32_t run_emitter(std::uint8_t* rdram, const RegisterContext* ctx, std::uint32_t block,
                          const BackgroundPanel& panel, std::int32_t j) {
    RegisterContext copy = *ctx;
    const std::uint32_t caller_sp = recomp::register_value(ctx, reg::sp), sp = block + kEmitterStack;
    recomp::set_registers(&copy, {{reg::a0, block + kScratchCell}, {reg::a1, panel.image()}, {reg::sp, sp}});
    for (std::uint32_t i = 0; i < kStackWords; i++) {
        recomp::store_u32(rdram, sp + 0x10 + 4 * i, recomp::load_u32(rdram, caller_sp + 0x10 + 4 * i));
    }
    recomp::store_f32(rdram, sp + kRowOffsetSlot, 0.0f);
    recomp::store_u32(rdram, sp + kPaletteSlot, panel.palette());
    if (j != 0) {
        recomp::store_u32(rdram, sp + kRepeatSlot, 1);
    }
    recomp::store_u32(rdram, block + kScratchCell, block + kScratchStart);
    recomp::call<void>(rdram, &copy, func_8008010C);
    return recomp::load_u32(rdram, block + kScratchCell);
}

// Copies the scratch list from start to end into words, every complete texture rectangle turned
// into the extended rectangle moved right by shift quarter pixels.
void translate_scratch(const std::uint8_t* rdram, std::uint32_t start, std::uint32_t end, std::int32_t shift,
                       std::vector<std::uint32_t>& words) {
    std::uint32_t at = start;
    while (at + 8 <= end) {
        const std::uint32_t w0 = recomp::load_u32(rdram, at), w1 = recomp::load_u32(rdram, at + 4);
        if (gbi::opcode(w0) == gbi::opcode(gbi::kTextureRectangle) && end - at >= kRectangleBytes) {
            const auto moved = [shift](std::uint32_t w) {
                const std::uint32_t x = (((w >> 12) & 0xFFF) + static_cast<std::uint32_t>(shift)) & 0xFFFF;
                return x << 16 | (w & 0xFFF);
            };
            words.insert(words.end(), {extended::kRectangle, extended::kRectangleOrigins | ((w1 >> 24) & 7), moved(w1), moved(w0),
                                       recomp::load_u32(rdram, at + 12), recomp::load_u32(rdram, at + 20)});
            at += kRectangleBytes;
        } else {
            words.insert(words.end(), {w0, w1});
            at += 8;
        }
    }
}

// The first call of a frame: the block of the frame record the game's list lies in, or 0 when the
// game's own tiles are to be drawn this frame.
// The offset of the game's display-list pointer p into the two frame records, when p and the
// bytes after it lie inside them.
std::optional<std::uint32_t> frame_offset(std::uint32_t p, std::uint32_t bytes) {
    const std::uint32_t offset = (p & kPhysicalMask) - (game::kGfxFrames & kPhysicalMask);
    if (offset >= kFramesBytes || kFramesBytes - offset < bytes) {
        return std::nullopt;
    }
    return offset;
}

std::uint32_t frame_block(std::uint8_t* rdram, std::uint32_t list_pointer_cell) {
    const float width = g_state.frame_width;
    if (!(width > kMinWidth && width <= kMaxWidth)) {
        return 0;
    }
    const std::optional<std::uint32_t> offset = frame_offset(recomp::load_u32(rdram, list_pointer_cell), 1);
    if (!offset) {
        return 0;
    }
    std::uint32_t& block = g_state.blocks[*offset / game::GfxFrame::kSize];
    if (block == 0) {
        block = game_hooks::allocate_zeroed_block(rdram, kBlockBytes);
    }
    return block;
}

}  // namespace

void draw_background_hook(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [row_counter, column_counter, list_pointer_cell, tile_entry] =
        recomp::registers<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>(ctx, reg::s0, reg::s1, reg::a0, reg::v0);
    if (row_counter == 0 && column_counter == 0) {
        g_state.frame_width = published_width();
        g_state.current_block = frame_block(rdram, list_pointer_cell);
        g_state.write_cursor = g_state.current_block;
    }
    const std::uint32_t block = g_state.current_block;
    if (block == 0) {
        draw_game_tiles(rdram, ctx);
        return;
    }
    if (column_counter != 0) {
        return;  // the row was drawn whole with its first tile
    }
    const std::uint32_t e = tile_entry - game::kBackgroundPanels;
    if (e >= game::kBackgroundPanels.count() * BackgroundPanel::kSize || e % BackgroundPanel::kSize != 0) {
        draw_game_tiles(rdram, ctx);
        return;
    }
    const std::uint32_t row_start = e / BackgroundPanel::kSize / BackgroundPanel::kColumns * BackgroundPanel::kColumns;
    const auto columns = static_cast<std::int32_t>(BackgroundPanel::kColumns);
    const std::int32_t column = static_cast<std::int32_t>(e / BackgroundPanel::kSize % BackgroundPanel::kColumns);
    const float x = recomp::load_f32(rdram, recomp::stack_address(ctx, kRowOffsetSlot));
    const float half = g_state.frame_width / 2.0f;
    const std::int32_t first = floor_int((kScreenCentre - half - x) / kTileWidth);
    const std::int32_t last = ceil_int((half + kScreenCentre - x) / kTileWidth) - 1;

    std::vector<std::uint32_t> words{extended::kAddressing, 0, extended::kRectangleMode, 2};
    for (std::int32_t j = first; j <= last; j++) {
        const std::int32_t wrapped = ((column + j) % columns + columns) % columns;
        const BackgroundPanel panel =
            BackgroundPanel::element(rdram, game::kBackgroundPanels, row_start + static_cast<std::uint32_t>(wrapped));
        const std::uint32_t end = run_emitter(rdram, ctx, block, panel, j);
        if (end < block + kScratchStart || end > block + kScratchEnd) {
            fall_back(rdram, ctx);
            return;
        }
        const std::int32_t shift =
            static_cast<std::int32_t>(std::lround((recomp::s32_to_f32(j * 320) + x) * 4.0f));
        translate_scratch(rdram, block + kScratchStart, end, shift, words);
    }
    words.insert(words.end(), {extended::kRectangleMode, 0, gbi::kEndList, 0});

    const std::uint32_t p = recomp::load_u32(rdram, list_pointer_cell);
    const std::uint32_t call[] = {extended::kEnable0, extended::kEnable1, extended::kAddressing, 1, gbi::kCallList, 0};
    const std::uint32_t bytes = static_cast<std::uint32_t>(words.size() * 4);
    if (g_state.write_cursor + bytes > block + kListsEnd || !frame_offset(p, sizeof(call))) {
        fall_back(rdram, ctx);
        return;
    }
    const std::uint32_t list = g_state.write_cursor;
    for (std::size_t i = 0; i < words.size(); i++) {
        recomp::store_u32(rdram, list + static_cast<std::uint32_t>(4 * i), words[i]);
    }
    g_state.write_cursor += bytes;

    for (std::uint32_t i = 0; i < 5; i++) {
        recomp::store_u32(rdram, p + 4 * i, call[i]);
    }
    recomp::store_u32(rdram, p + 20, list);
    recomp::store_u32(rdram, list_pointer_cell, p + sizeof(call));
}

void reset() { g_state = State{}; }

}  // namespace zentorik::widescreen
