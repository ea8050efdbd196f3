// The draw pool's runs: an object's model parts take one contiguous run of positions of the draw
// entry table, handed out from its front; a released run's records move to the table's end and
// every run above it moves down, with its object's link. Game-loop thread only (spawns, frees,
// the object manager).
#include "port_hooks/draw_distance_hooks.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"

namespace {

using game::GameObject;

constexpr std::int32_t kPositions = static_cast<std::int32_t>(zentorik::draw_distance::kPoolElements);
constexpr std::int32_t kReservedPositions = 32;  // taken only while the game is paused
constexpr std::uint8_t kPaused = 1;
constexpr std::int32_t kNoRun = 0xFFFF;

std::int16_t s16_of(std::int32_t v) { return static_cast<std::int16_t>(recomp::low_half(static_cast<std::uint32_t>(v))); }

std::uint32_t table_entry(std::uint8_t* rdram, std::uint32_t table, std::int32_t position) {
    return recomp::load_u32(rdram, table + 4 * static_cast<std::uint32_t>(position));
}
void set_table_entry(std::uint8_t* rdram, std::uint32_t table, std::int32_t position, std::uint32_t entry) {
    recomp::store_u32(rdram, table + 4 * static_cast<std::uint32_t>(position), entry);
}

}  // namespace

// Takes a run of a0 positions; v0 = its first position, or -1 when too few are free.
void func_8001F7FC(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [requested] = recomp::args<std::uint32_t>(rdram, ctx);
    const std::int16_t count = static_cast<std::int16_t>(recomp::low_half(requested));
    const std::uint16_t counter = game::kDrawPoolCounter.load(rdram);
    std::int16_t free = s16_of(kPositions - counter);
    if (game::PlayState(rdram, game::kPlayState).pause() != kPaused) {
        free = s16_of(free - kReservedPositions);
    }
    if (free < count) {
        recomp::set_result(ctx, -1);
        return;
    }
    game::kDrawPoolCounter.store(rdram, recomp::low_half(counter + static_cast<std::uint32_t>(count)));
    recomp::set_result(ctx, static_cast<std::int32_t>(s16_of(counter)));
}

// Gives back the run of a1 positions that starts at position a0.
void func_8001F878(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [first_word, count_word] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    const std::int32_t first = recomp::low_half(first_word), count = recomp::low_half(count_word);
    const std::uint32_t table = zentorik::draw_distance::first_table_address();
    const std::uint32_t scratch = zentorik::draw_distance::second_table_address();

    for (std::int32_t i = 0; i < count; i++) {
        set_table_entry(rdram, scratch, i, table_entry(rdram, table, first + i));
    }
    if (recomp::low_half(static_cast<std::uint32_t>(first + count)) < kPositions) {
        for (std::int32_t j = first + count; j < kPositions; j++) {
            set_table_entry(rdram, table, j - count, table_entry(rdram, table, j));
        }
    }
    for (std::int32_t i = 0; i < count; i++) {
        set_table_entry(rdram, table, kPositions - count + i, table_entry(rdram, scratch, i));
    }
    const std::uint16_t counter = game::kDrawPoolCounter.load(rdram);
    game::kDrawPoolCounter.store(rdram, recomp::low_half(counter - static_cast<std::uint32_t>(count)));

    for (std::uint32_t s = 0; s < game::kGameObjects.count(); s++) {
        const GameObject object = GameObject::element(rdram, game::kGameObjects, s);
        const auto run = static_cast<std::int32_t>(object.model());
        if (run >= first && object.in_use() != 0 && run != kNoRun) {
            object.set_model(static_cast<std::uint32_t>(run - count));
        }
    }
}
