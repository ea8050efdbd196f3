// The compact sequence player's handling of one channel message. It differs from the MIDI
// sequence player's handling in three ways: a note-on carries its length in ticks and schedules
// its own note-off, and while the game plays in mono (its stereo word 0) every note starts at the
// centre pan and a centre pan controller leaves the channel's stored pan as it is. Everything
// else is the MIDI player's handling, on the same player record. Audio thread only (inside the
// compact player's handler).
#include <cstdint>

#include "audio/bank_records.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"

using game::AudioEvent;
using game::MidiEvent;
using game::SequencePlayer;
using game::VoiceState;

namespace {
namespace compact_midi {

constexpr std::uint8_t kNoteOff = 0x80, kNoteOn = 0x90, kController = 0xB0, kPanController = 10;
constexpr std::uint8_t kCentre = 64, kPedalDown = 64;
constexpr std::int16_t kScheduledNoteOff = 21;
constexpr float kNoTremolo = 127.0f, kNoVibrato = 1.0f;
// The frame: callees' stack arguments, an event to post, a voice configuration, an oscillator's
// state word and its first value.
constexpr std::uint32_t kFrameSize = 0x48, kEventAt = 0x20, kConfigAt = 0x30, kOscillatorAt = 0x38, kValueAt = 0x3C;

bool stereo(std::uint8_t* rdram) { return game::kMusicChannelsRestored.load(rdram) != 0; }

struct NoteOn {
    std::uint8_t* rdram;
    RegisterContext* ctx;
    const recomp::Frame& frame;
    SequencePlayer player;
    std::uint8_t channel, key, velocity;

    void post(std::int32_t delta) const {
        recomp::call(rdram, ctx, func_80090E3C, player.events_address(), frame.at(kEventAt), delta);
    }

    // Starts an oscillator of the note: the time of its first step (0: none), the value preset.
    std::int32_t oscillator(std::uint8_t type, std::uint8_t rate, std::uint8_t depth, std::uint8_t delay, float preset) const {
        recomp::store_f32(rdram, frame.at(kValueAt), preset);
        if (type == 0 || player.oscillator_start() == 0) {
            return 0;
        }
        return recomp::call_address<std::int32_t>(rdram, ctx, player.oscillator_start(), frame.at(kOscillatorAt),
                                                  frame.at(kValueAt), type, rate, depth, delay);
    }

    void post_oscillator(std::int16_t type, const VoiceState& note, std::int32_t delta) const {
        const game::NoteEvent event(rdram, frame.at(kEventAt));
        AudioEvent(rdram, event.address()).set_type(type);
        event.set_note(note.address());
        event.set_oscillator(recomp::load_u32(rdram, frame.at(kOscillatorAt)));
        if (type == SequencePlayer::kVibratoStep) {
            event.set_channel(channel);
        }
        post(delta);
    }

    void start(std::uint32_t duration) const {
        if (player.state() != SequencePlayer::kPlaying) {
            return;
        }
        const std::uint32_t sound_address =
            recomp::call<std::uint32_t>(rdram, ctx, func_8008FAE0, player.address(), key, velocity, channel);
        if (sound_address == 0 || !game::audio::bank_record_valid(game::Sound(rdram, sound_address).envelope(),
                                                                  game::Envelope::kDecayVolume + 1, "envelope")) {
            return;
        }
        const std::uint32_t note_address =
            recomp::call<std::uint32_t>(rdram, ctx, func_8008FA70, player.address(), key, velocity, channel);
        if (note_address == 0) {
            return;
        }
        const game::ChannelState state = game::ChannelState::element(rdram, player.channels(), channel);
        const game::VoiceConfig config(rdram, frame.at(kConfigAt));
        config.set_priority(state.priority());
        config.set_effect_bus(0);
        config.set_unity_pitch(0);
        const VoiceState note(rdram, note_address);
        recomp::call(rdram, ctx, func_800913F8, player.synth(), note.voice_address(), config.address());

        const game::Sound sound(rdram, sound_address);
        const game::KeyMap map(rdram, sound.key_map());
        const game::Envelope envelope(rdram, sound.envelope());
        note.set_envelope_phase(VoiceState::kAttack);
        note.set_sound(sound_address);
        note.set_note_phase(state.sustain() >= kPedalDown ? VoiceState::kSustained : VoiceState::kHeld);
        const auto cents = static_cast<std::int16_t>((key - map.base_key()) * 100 + map.detune());
        note.set_pitch(recomp::call<float>(rdram, ctx, func_8008E980, std::int32_t{cents}));
        note.set_envelope_gain(envelope.attack_volume());
        note.set_flags(0);
        note.set_envelope_end(player.time() + envelope.attack_time());

        const game::Instrument instrument(rdram, state.instrument());
        if (const std::int32_t t = oscillator(instrument.tremolo(0), instrument.tremolo(1), instrument.tremolo(2),
                                              instrument.tremolo(3), kNoTremolo)) {
            post_oscillator(SequencePlayer::kTremoloStep, note, t);
            note.set_flags(note.flags() | VoiceState::kTremoloPending);
        }
        note.set_tremolo(recomp::float_to_byte(recomp::load_f32(rdram, frame.at(kValueAt))));
        if (const std::int32_t t = oscillator(instrument.vibrato(0), instrument.vibrato(1), instrument.vibrato(2),
                                              instrument.vibrato(3), kNoVibrato)) {
            post_oscillator(SequencePlayer::kVibratoStep, note, t);
            note.set_flags(note.flags() | VoiceState::kVibratoPending);
        }
        note.set_vibrato(recomp::load_f32(rdram, frame.at(kValueAt)));

        const std::uint8_t pan =
            stereo(rdram) ? recomp::call<std::uint8_t>(rdram, ctx, func_8008F9B4, note.address(), player.address()) : kCentre;
        const std::int16_t volume = recomp::call<std::int16_t>(rdram, ctx, func_8008F594, note.address(), player.address());
        recomp::call(rdram, ctx, func_80091540, player.synth(), note.voice_address(), sound.wave_table(),
                     (state.pitch_bend() * note.pitch()) * note.vibrato(), volume, pan, state.fx_mix(),
                     envelope.attack_time());

        const game::NoteEvent decay(rdram, frame.at(kEventAt));
        AudioEvent(rdram, decay.address()).set_type(SequencePlayer::kEnvelopeStep);
        decay.set_note(note.voice_address());
        decay.set_decay_time(envelope.decay_time());
        decay.set_decay_volume(envelope.decay_volume());
        post(envelope.attack_time());

        if (duration != 0) {
            const MidiEvent off(rdram, frame.at(kEventAt));
            AudioEvent(rdram, off.address()).set_type(kScheduledNoteOff);
            off.set_status(static_cast<std::uint8_t>(kNoteOff | channel));
            off.set_data1(key);
            off.set_data2(0);
            post(player.usec_per_tick() * static_cast<std::int32_t>(duration));
        }
    }
};

// The pan controller: the channel's stored pan (kept for a centre pan in mono), then every
// sounding note of the channel gets its pan through the game's pan setter.
void pan_controller(std::uint8_t* rdram, RegisterContext* ctx, const SequencePlayer& player, std::uint8_t channel,
                    std::uint8_t value) {
    if (stereo(rdram) || value != kCentre) {
        game::ChannelState::element(rdram, player.channels(), channel).set_pan(value);
    }
    for (std::uint32_t at = player.first_voice(); at != 0; at = VoiceState(rdram, at).next()) {
        const VoiceState note(rdram, at);
        if (note.channel() == channel) {
            const auto pan = recomp::call<std::uint8_t>(rdram, ctx, func_8008F9B4, note.address(), player.address());
            recomp::call(rdram, ctx, func_800094C0, player.synth(), note.voice_address(), pan);
        }
    }
}

}  // namespace compact_midi
}  // namespace

// Handles one channel message of event a1 for the compact player a0: note-ons with their own
// note-offs and the mono pan rules here, every other message as the MIDI player does.
void __CSPHandleMIDIMsg(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [player_address, event_address] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, compact_midi::kFrameSize);
    const MidiEvent event(rdram, event_address);
    const std::uint8_t status = event.status(), kind = status & 0xF0, channel = status & 0x0F;
    const SequencePlayer player(rdram, player_address);
    if (kind == compact_midi::kNoteOn && event.data2() != 0) {
        const compact_midi::NoteOn note_on{rdram, ctx, frame, player, channel, event.data1(), event.data2()};
        note_on.start(event.duration());
    } else if (kind == compact_midi::kController && event.data1() == compact_midi::kPanController) {
        compact_midi::pan_controller(rdram, ctx, player, channel, event.data2());
    } else {
        recomp::call(rdram, ctx, __handleMIDIMsg, player_address, event_address);
    }
}
