#pragma once

#include <cstdint>
#include <cstdio>

#include "audio/heap_allocation.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_functions.hpp"

// What the creation of the two sequence players and the sound player shares: blocks from the
// configuration's heap for the channels, voice states and event queue, and the player's place on
// the synthesizer's player list. A block the heap cannot give is reported under the player's name
// ("A sequence player") and left empty, so nothing is written over the start of memory. Main
// thread, while the audio library is set up.
namespace game::audio {

// The player's channel states, count of them; a heap that cannot give them leaves it none.
inline void set_up_channels(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t heap, const SequencePlayer& player,
                            std::uint8_t count, const char* name) {
    const std::uint32_t channels = allocate(rdram, ctx, heap, count, ChannelState::kSize);
    if (channels == 0 && count != 0) {
        std::fprintf(stderr, "%s's %u channels do not fit in the audio heap; it plays none\n", name, unsigned{count});
        player.set_channel_count(0);
    }
    player.set_channels(channels);
    recomp::call(rdram, ctx, func_80090B24, player.address());
}

// The player's voice states, count of them, linked into its free list (first given last).
inline void set_up_voices(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t heap, const SequencePlayer& player,
                          std::int32_t count, const char* name) {
    const std::uint32_t states = allocate(rdram, ctx, heap, count, VoiceState::kSize);
    if (states == 0 && count > 0) {
        std::fprintf(stderr, "%s's %d voice states do not fit in the audio heap; it plays no notes\n", name, count);
    }
    player.set_free_voices(0);
    for (std::int32_t i = 0; states != 0 && i < count; i++) {
        const VoiceState state = VoiceState::element(rdram, states, static_cast<std::uint32_t>(i));
        state.set_next(player.free_voices());
        player.set_free_voices(state.address());
    }
}

// count event list items made the free items of the event queue at queue; a heap that cannot give
// them leaves the queue none, and the player's requests are dropped.
inline void set_up_events(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t heap, std::uint32_t queue,
                          std::int32_t count, const char* name) {
    const std::uint32_t items = allocate(rdram, ctx, heap, count, EventListItem::kSize);
    if (items == 0 && count > 0) {
        std::fprintf(stderr, "%s's %d events do not fit in the audio heap; its requests are dropped\n", name, count);
        count = 0;
    }
    recomp::call(rdram, ctx, func_80090FEC, queue, items, count);
}

// Puts the player whose node is at player on the synthesizer's player list, with its handler and
// itself as the handler's client data.
inline void join_synthesizer(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t synth, std::uint32_t player,
                             std::uint32_t handler) {
    const AudioPlayer node(rdram, player);
    node.set_next(0);
    node.set_handler(handler);
    node.set_client_data(player);
    recomp::call(rdram, ctx, func_80091060, synth, player);
}

}  // namespace game::audio
