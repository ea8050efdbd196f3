// The MIDI channel states of a sequence player: the reset of every channel at creation, of one
// channel's performance values, and the instruments a bank gives them. They run on whichever game
// thread owns the player at the time (the main thread at creation, the audio thread afterwards).
#include <cstdio>

#include "audio/bank_records.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_functions.hpp"

using game::ChannelState;
using game::SequencePlayer;

namespace {
namespace sequence_channels {

constexpr std::uint8_t kCentrePan = 64, kFullVolume = 127, kDefaultPriority = 5;
constexpr std::int16_t kDefaultBendRange = 200;  // cents
constexpr float kNoBend = 1.0f;
constexpr std::uint32_t kPercussionChannel = 9, kWord = 4;

}  // namespace sequence_channels
}  // namespace

// Resets one channel's performance state: no effect, centred, full volume, no sustain, no bend.
void func_8008F434(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace sequence_channels;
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

// Gives a channel an instrument and, from it, the channel's pan, volume, priority and bend range.
// An instrument that lies outside memory is reported and the channel keeps what it had.
void func_8008F3E0(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [player_addr, instrument_addr, channel] =
        recomp::args<std::uint32_t, std::uint32_t, std::uint8_t>(rdram, ctx);
    if (!game::audio::bank_record_valid(instrument_addr, game::Instrument::kSounds, "instrument")) {
        return;
    }
    const game::Instrument instrument(rdram, instrument_addr);
    const ChannelState state =
        ChannelState::element(rdram, SequencePlayer(rdram, player_addr).channels(), channel);
    state.set_instrument(instrument_addr);
    state.set_pan(instrument.pan());
    state.set_volume(instrument.volume());
    state.set_priority(instrument.priority());
    state.set_bend_range(instrument.bend_range());
}

// Sets every channel up from a bank: a reset and the bank's first instrument, and channel 9
// the bank's percussion instrument when it has one. A bank with no instrument among its entries,
// or whose list leads outside memory, is reported and changes nothing; a player with fewer than
// ten channels gets no percussion channel.
void func_8008F4B4(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace sequence_channels;
    const auto [player_addr, bank_addr] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x28);
    const SequencePlayer player(rdram, player_addr);
    if (!game::audio::bank_record_valid(bank_addr, game::Bank::kInstruments, "bank")) {
        return;
    }
    const game::Bank bank(rdram, bank_addr);
    const std::int32_t count = bank.instrument_count();
    if (count > 0 && !game::audio::bank_record_valid(bank.instruments_address(), kWord * std::uint64_t(count),
                                                     "instrument list")) {
        return;
    }
    std::uint32_t instrument = 0;
    for (std::int32_t i = 0; i < count && instrument == 0; i++) {
        instrument = recomp::load_u32(rdram, bank.instruments_address() + kWord * static_cast<std::uint32_t>(i));
    }
    if (instrument == 0) {
        std::fprintf(stderr, "The sound bank at 0x%08X has no instrument; its player's channels are not set up\n",
                     bank_addr);
        return;
    }
    for (std::uint32_t c = 0; c < player.channel_count(); c++) {
        recomp::call(rdram, ctx, func_8008F434, player_addr, c);
        recomp::call(rdram, ctx, func_8008F3E0, player_addr, instrument, c);
    }
    if (bank.percussion() != 0 && player.channel_count() > kPercussionChannel) {
        recomp::call(rdram, ctx, func_8008F434, player_addr, kPercussionChannel);
        recomp::call(rdram, ctx, func_8008F3E0, player_addr, bank.percussion(), kPercussionChannel);
    }
}
