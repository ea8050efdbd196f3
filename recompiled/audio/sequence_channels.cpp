// The MIDI channel states of a sequence player: the reset of every channel at creation and of one
// channel's performance values. They run on whichever game thread owns the player at the time
// (the main thread at creation, the audio thread afterwards).
#include "recomp/game_code.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_functions.hpp"

using game::ChannelState;
using game::SequencePlayer;

namespace {

constexpr std::uint8_t kCentrePan = 64, kFullVolume = 127, kDefaultPriority = 5;
constexpr std::int16_t kDefaultBendRange = 200;  // cents
constexpr float kNoBend = 1.0f;

}  // namespace

// Resets one channel's performance state: no effect, centred, full volume, no sustain, no bend.
void func_8008F434(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [player_addr, channel] = recomp::args<std::uint32_t, std::uint8_t>(rdram, ctx);
    const ChannelState state =
        ChannelState::element(rdram, SequencePlayer(rdram, player_addr).channels(), channel);
    state.set_fx_id(0);
    state.set_fx_mix(0);
    state.set_pan(kCentrePan);
    state.set_volume(kFullVolume);
    state.set_priority(kDefaultPriority);
    state.set_sustain(0);
    state.set_bend_range(kDefaultBendRange);
    state.set_pitch_bend(kNoBend);
}

// Resets every channel of the player: no instrument and the performance reset.
void func_80090B24(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [player_addr] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    const SequencePlayer player(rdram, player_addr);
    for (std::uint32_t c = 0; c < player.channel_count(); c++) {
        ChannelState::element(rdram, player.channels(), c).set_instrument(0);
        recomp::call(rdram, ctx, func_8008F434, player_addr, c);
    }
}
