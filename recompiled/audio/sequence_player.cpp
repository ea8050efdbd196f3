// The compact sequence player that plays each music player's sequence. Created once per music
// player by the main thread at start-up; from then on only the audio thread runs its handler,
// while the other game threads post requests into its event queue, one thread at a time.
#include <cstdio>

#include "audio/heap_allocation.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"

using game::SequencePlayer;
using game::SequencePlayerConfig;

namespace {

constexpr std::uint32_t kVoiceHandler = game::address_of::__CSPVoiceHandler;
constexpr std::int32_t kDefaultUsecPerTick = 488, kFrameTime = 16000;
constexpr std::uint16_t kAllChannels = 0x00FF;
constexpr std::int16_t kFullVolume = 0x7FFF;

}  // namespace

// Creates a sequence player from its configuration: channels, voice states and event queue from
// the configuration's heap, then joins the synthesizer's player list. A block the heap cannot give
// is reported and left empty, so nothing is written over the start of memory.
void func_80009560(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [player_addr, config_addr] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x30);
    const SequencePlayer player(rdram, player_addr);
    const SequencePlayerConfig config(rdram, config_addr);

    player.set_bank(0);
    player.set_target(0);
    player.set_channel_mask(kAllChannels);
    player.set_channel_count(config.channels());
    player.set_state(SequencePlayer::kStopped);
    player.set_volume(kFullVolume);
    player.set_time(0);
    player.set_usec_per_tick(kDefaultUsecPerTick);
    player.set_next_delta(0);
    player.set_next_event_type(SequencePlayer::kTickEvent);
    player.set_frame_time(kFrameTime);
    player.set_first_voice(0);
    player.set_last_voice(0);
    player.set_free_voices(0);
    player.set_oscillator_start(config.oscillator_start());
    player.set_oscillator_update(config.oscillator_update());
    player.set_oscillator_stop(config.oscillator_stop());
    player.set_synth(recomp::load_u32(rdram, game::kAudioLibraryGlobals));

    const std::uint32_t heap = config.heap();
    const std::uint32_t channels =
        game::audio::allocate(rdram, ctx, heap, config.channels(), game::ChannelState::kSize);
    if (channels == 0 && config.channels() != 0) {
        std::fprintf(stderr, "A sequence player's %u channels do not fit in the audio heap; it plays none\n",
                     unsigned{config.channels()});
        player.set_channel_count(0);
    }
    player.set_channels(channels);
    recomp::call(rdram, ctx, func_80090B24, player_addr);

    const std::int32_t voices = config.max_voices();
    const std::uint32_t states = game::audio::allocate(rdram, ctx, heap, voices, game::VoiceState::kSize);
    if (states == 0 && voices > 0) {
        std::fprintf(stderr, "A sequence player's %d voice states do not fit in the audio heap; it plays no notes\n",
                     voices);
    }
    for (std::int32_t i = 0; states != 0 && i < voices; i++) {
        const game::VoiceState state =
            game::VoiceState::element(rdram, states, static_cast<std::uint32_t>(i));
        state.set_next(player.free_voices());
        player.set_free_voices(state.address());
    }

    std::int32_t events = config.max_events();
    const std::uint32_t items = game::audio::allocate(rdram, ctx, heap, events, game::EventListItem::kSize);
    if (items == 0 && events > 0) {
        std::fprintf(stderr, "A sequence player's %d events do not fit in the audio heap; its requests are dropped\n",
                     events);
        events = 0;
    }
    recomp::call(rdram, ctx, func_80090FEC, player.events_address(), items, events);

    player.set_next(0);
    player.set_handler(kVoiceHandler);
    player.set_client_data(player_addr);
    recomp::call(rdram, ctx, func_80091060, player.synth(), player_addr);
}
