// The requests a sequence player takes from the game's music driver: each posts one event, due
// at once, into the player's queue, which the player's handler takes on the audio thread. The
// requests are made on the game's threads; the runtime runs one game thread at a time.
#include <cstdint>

#include "recomp/game_code.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_functions.hpp"

using game::AudioEvent;
using game::SequencePlayer;

namespace {
namespace sequence_requests {

constexpr std::uint32_t kFrameSize = 0x28, kEventAt = 0x18;
constexpr std::uint8_t kControllerStatus = 0xB0, kPanController = 10;

// Posts the event that fill writes into the frame, with delta 0.
template <typename Fill>
void request(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t player_addr, std::int16_t type, Fill fill) {
    recomp::Frame frame(ctx, kFrameSize);
    const AudioEvent event(rdram, frame.at(kEventAt));
    event.set_type(type);
    fill(event);
    recomp::call(rdram, ctx, func_80090E3C, SequencePlayer(rdram, player_addr).events_address(), event.address(), 0);
}

void no_payload(const AudioEvent&) {}

}  // namespace sequence_requests
}  // namespace

// Asks the player to play.
void func_8008DE50(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace sequence_requests;
    const auto [player] = recomp::args<std::uint32_t>(rdram, ctx);
    request(rdram, ctx, player, SequencePlayer::kPlayEvent, no_payload);
}

// Asks the player to release its notes and stop.
void func_8008D0D0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace sequence_requests;
    const auto [player] = recomp::args<std::uint32_t>(rdram, ctx);
    request(rdram, ctx, player, SequencePlayer::kStopRequest, no_payload);
}

// Gives the player a sequence.
void func_8008E940(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace sequence_requests;
    const auto [player, sequence] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    request(rdram, ctx, player, SequencePlayer::kSequenceEvent, [sequence = sequence](const AudioEvent& e) { e.set_object(sequence); });
}

// Gives the player a sound bank.
void func_8008DD20(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace sequence_requests;
    const auto [player, bank] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    request(rdram, ctx, player, SequencePlayer::kBankEvent, [bank = bank](const AudioEvent& e) { e.set_object(bank); });
}

// Sets the player's volume.
void func_8008DE10(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace sequence_requests;
    const auto [player, volume] = recomp::args<std::uint32_t, std::int16_t>(rdram, ctx);
    request(rdram, ctx, player, SequencePlayer::kVolumeEvent, [volume = volume](const AudioEvent& e) { e.set_volume(volume); });
}

// Pans one MIDI channel of the player: a pan-controller message played at once.
void func_8008DCC0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace sequence_requests;
    const auto [player, channel, pan] = recomp::args<std::uint32_t, std::uint8_t, std::uint8_t>(rdram, ctx);
    request(rdram, ctx, player, SequencePlayer::kMidiMessage, [rdram, channel = channel, pan = pan](const AudioEvent& e) {
        const game::MidiEvent midi(rdram, e.address());
        midi.set_ticks(0);
        midi.set_status(static_cast<std::uint8_t>(kControllerStatus | channel));
        midi.set_data1(kPanController);
        midi.set_data2(pan);
    });
}

// ---- the standard MIDI sequence player's steps --------------------------------------------------

using game::StandardSequencePlayer;

// Posts the player's next sequence step after the sequence's next delta, going back to the loop
// start first when the step reaches the loop end and loops are left. Only while playing a sequence.
void func_8008F860(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [player_addr] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x30);
    const SequencePlayer player(rdram, player_addr);
    const StandardSequencePlayer loop(rdram, player_addr);
    if (player.state() != SequencePlayer::kPlaying || player.target() == 0) {
        return;
    }
    const std::uint32_t delta_addr = frame.at(0x2C);
    if (recomp::call(rdram, ctx, func_8009D610, player.target(), delta_addr) == 0) {
        return;
    }
    const std::int32_t delta = recomp::load_s32(rdram, delta_addr);
    if (loop.loop_count() != 0) {
        const std::int32_t ticks = recomp::call(rdram, ctx, func_8009D1D8, player.target());
        if (ticks + delta >= game::SequenceMarker(rdram, loop.loop_end()).ticks()) {
            recomp::call(rdram, ctx, func_8009D1BC, player.target(), loop.loop_start());
            if (loop.loop_count() != StandardSequencePlayer::kForever) {
                loop.set_loop_count(loop.loop_count() - 1);
            }
        }
    }
    const AudioEvent event(rdram, frame.at(0x18));
    event.set_type(StandardSequencePlayer::kNextEvent);
    recomp::call(rdram, ctx, func_80090E3C, player.events_address(), event.address(), delta * player.usec_per_tick());
}

// A tempo meta event sets the player's microseconds per tick from the sequence's quarter notes
// per tick (488 without a sequence); other events change nothing.
void func_8008F93C(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [event_addr, player_addr] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    constexpr std::uint8_t kMetaStatus = 0xFF, kTempo = 0x51;
    constexpr std::int32_t kDefaultUsecPerTick = 488;
    const game::MidiEvent event(rdram, event_addr);
    if (event.status() != kMetaStatus || event.data1() != kTempo) {
        return;
    }
    const std::int32_t tempo = (event.tempo(0) << 16) | (event.tempo(1) << 8) | event.tempo(2);
    const SequencePlayer player(rdram, player_addr);
    if (player.target() == 0) {
        player.set_usec_per_tick(kDefaultUsecPerTick);
        return;
    }
    const float quarter_notes = game::StandardSequence(rdram, player.target()).quarter_notes_per_tick();
    player.set_usec_per_tick(recomp::trunc_to_s32(recomp::s32_to_f32(tempo) * quarter_notes));
}
