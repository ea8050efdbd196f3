// A player's event queue and the synthesizer's player list. A queue belongs to one player; game
// threads run one at a time, so neither needs a lock, and list changes are bracketed by the
// library's empty routine as the game does.
#include <cstdint>
#include <cstdio>

#include "audio/list_walk.hpp"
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

// ---- posting and taking events ---------------------------------------------------------------
// Posts and takes run on the audio thread (the players' handlers) and on the game threads that
// post requests; the runtime runs one game thread at a time, and each list change is bracketed by
// the library's interrupt mask, the empty routine.

using game::AudioEvent;
using game::EventListItem;

namespace {

void link_after(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t item, std::uint32_t position) {
    recomp::call(rdram, ctx, func_8008D300, item, position);
}
void unlink(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t item) {
    recomp::call(rdram, ctx, func_8008D2D0, item);
}
void mask_interrupts(std::uint8_t* rdram, RegisterContext* ctx) { recomp::call(rdram, ctx, func_8006CEB0); }

constexpr std::int32_t kEndOfQueue = 0x7FFFFFFF;

}  // namespace

// Queues a copy of an event due delta microseconds after the present, behind every event due at
// the same time. With no free item the event is dropped; a delta of 0x7FFFFFFF queues it at the end.
void func_80090E3C(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [queue_addr, event, delta] = recomp::args<std::uint32_t, std::uint32_t, std::int32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x28);
    const EventQueue queue(rdram, queue_addr);
    mask_interrupts(rdram, ctx);
    const std::uint32_t item_addr = queue.free_list();
    if (item_addr == 0) {
        mask_interrupts(rdram, ctx);
        return;
    }
    const EventListItem item(rdram, item_addr);
    unlink(rdram, ctx, item_addr);
    recomp::call(rdram, ctx, func_8009D7D0, event, item_addr + EventListItem::kEvent, AudioEvent::kSize);

    std::int32_t remaining = delta;
    std::uint32_t previous = queue.events_address();
    game::audio::ListWalk events("A player's event queue", EventListItem::kSize);
    for (std::uint32_t at = events.step(queue.events()); at != 0; at = events.step(EventListItem(rdram, at).next())) {
        const EventListItem later(rdram, at);
        if (remaining < later.delta()) {
            item.set_delta(remaining);
            later.set_delta(later.delta() - remaining);
            link_after(rdram, ctx, item_addr, previous);
            mask_interrupts(rdram, ctx);
            return;
        }
        remaining -= later.delta();
        previous = at;
    }
    item.set_delta(delta == kEndOfQueue ? 0 : remaining);
    link_after(rdram, ctx, item_addr, previous);
    mask_interrupts(rdram, ctx);
}

// Takes the earliest event into the output record and returns its delta; an empty queue writes
// only the type (none) and returns 0.
void func_80090F60(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [queue_addr, event] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    const EventQueue queue(rdram, queue_addr);
    mask_interrupts(rdram, ctx);
    std::int32_t delta = 0;
    const std::uint32_t item_addr = queue.events();
    if (item_addr == 0) {
        AudioEvent(rdram, event).set_type(AudioEvent::kNone);
    } else {
        unlink(rdram, ctx, item_addr);
        recomp::call(rdram, ctx, func_8009D7D0, item_addr + EventListItem::kEvent, event, AudioEvent::kSize);
        link_after(rdram, ctx, item_addr, queue.free_list_address());
        delta = EventListItem(rdram, item_addr).delta();
    }
    mask_interrupts(rdram, ctx);
    recomp::set_result(ctx, delta);
}

// Drops every queued event of one type; the event after each dropped one keeps its time.
void func_80090D20(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [queue_addr, type] = recomp::args<std::uint32_t, std::int16_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x28);
    const EventQueue queue(rdram, queue_addr);
    mask_interrupts(rdram, ctx);
    game::audio::ListWalk events("A player's event queue", EventListItem::kSize);
    for (std::uint32_t at = events.step(queue.events()); at != 0;) {
        const EventListItem item(rdram, at);
        const std::uint32_t next = item.next();
        if (item.type() == type) {
            if (next != 0) {
                const EventListItem later(rdram, next);
                later.set_delta(later.delta() + item.delta());
            }
            unlink(rdram, ctx, at);
            link_after(rdram, ctx, at, queue.free_list_address());
        }
        at = events.step(next);
    }
    mask_interrupts(rdram, ctx);
}

// Drops every queued event.
void func_80090DCC(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [queue_addr] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    const EventQueue queue(rdram, queue_addr);
    mask_interrupts(rdram, ctx);
    game::audio::ListWalk events("A player's event queue", EventListItem::kSize);
    for (std::uint32_t at = events.step(queue.events()); at != 0;) {
        const std::uint32_t next = EventListItem(rdram, at).next();
        unlink(rdram, ctx, at);
        link_after(rdram, ctx, at, queue.free_list_address());
        at = events.step(next);
    }
    mask_interrupts(rdram, ctx);
}

// Copies count bytes forward, one at a time, at any alignment; a count of 0 or less copies none.
void func_8009D7D0(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [source, destination, count] = recomp::args<std::uint32_t, std::uint32_t, std::int32_t>(rdram, ctx);
    for (std::int32_t i = 0; i < count; i++) {
        const std::uint32_t at = static_cast<std::uint32_t>(i);
        recomp::store_u8(rdram, destination + at, recomp::load_u8(rdram, source + at));
    }
}
