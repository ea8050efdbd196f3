// A player's event queue and the synthesizer's player list. A queue belongs to one player; game
// threads run one at a time, so neither needs a lock, and list changes are bracketed by the
// library's empty routine as the game does.
#include <cstdio>

#include "recomp/game_code.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_functions.hpp"

using game::EventQueue;

// Sets a queue up over count event items: empty lists, no events, every item on the free list.
void func_80090FEC(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [queue_addr, items, count] = recomp::args<std::uint32_t, std::uint32_t, std::int32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    const EventQueue queue(rdram, queue_addr);
    queue.set_free_list(0);
    queue.set_free_prev(0);
    queue.set_events(0);
    queue.set_events_prev(0);
    queue.set_count(0);
    for (std::int32_t i = 0; i < count; i++) {
        const std::uint32_t item = items + game::EventListItem::kSize * static_cast<std::uint32_t>(i);
        recomp::call(rdram, ctx, func_8008D300, item, queue.free_list_address());
    }
}

// Adds a player at the front of the synthesizer's player list, due at the current sample clock. A
// synthesizer word that leads outside memory (the library never set up) is reported and the player
// stays off the list.
void func_80091060(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [synth_addr, player_addr] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    if (!recomp::console_memory_range_valid(synth_addr, game::Synthesizer::kCurrentSamples + 4) ||
        !recomp::console_memory_range_valid(player_addr, game::AudioPlayer::kSize)) {
        std::fprintf(stderr, "The audio library's synthesizer at 0x%08X is not set up; player 0x%08X is not added\n",
                     synth_addr, player_addr);
        return;
    }
    const game::Synthesizer synth(rdram, synth_addr);
    const game::AudioPlayer player(rdram, player_addr);
    recomp::call(rdram, ctx, func_8006CEB0);
    player.set_sample_time(synth.current_samples());
    player.set_next(synth.players());
    synth.set_players(player_addr);
    recomp::call(rdram, ctx, func_8006CEB0);
}
