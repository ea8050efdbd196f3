// The compact sequence player that plays each music player's sequence. Created once per music
// player by the main thread at start-up; from then on only the audio thread runs its handler,
// while the other game threads post requests into its event queue, one thread at a time.
#include "audio/player_setup.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"

using game::SequencePlayer;
using game::SequencePlayerConfig;

namespace {
namespace sequence_player {

constexpr std::uint32_t kVoiceHandler = game::address_of::__CSPVoiceHandler;
constexpr std::int32_t kDefaultUsecPerTick = 488, kFrameTime = 16000;
constexpr std::uint16_t kAllChannels = 0x00FF;
constexpr std::int16_t kFullVolume = 0x7FFF;

}  // namespace sequence_player
}  // namespace

// Creates a sequence player from its configuration: channels, voice states and event queue from
// the configuration's heap, then joins the synthesizer's player list. A block the heap cannot give
// is reported and left empty, so nothing is written over the start of memory.
void func_80009560(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace sequence_player;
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
    player.set_synth(game::kAudioLibraryGlobals.load(rdram));

    constexpr const char* kName = "A sequence player";
    const std::uint32_t heap = config.heap();
    game::audio::set_up_channels(rdram, ctx, heap, player, config.channels(), kName);
    game::audio::set_up_voices(rdram, ctx, heap, player, config.max_voices(), kName);
    game::audio::set_up_events(rdram, ctx, heap, player.events_address(), config.max_events(), kName);
    game::audio::join_synthesizer(rdram, ctx, player.synth(), player_addr, kVoiceHandler);
}
