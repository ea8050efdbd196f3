// The MIDI sequence player's handling of one MIDI channel message: notes start and end, and
// channel changes reach the channel's sounding notes as voice operations. Called by the player's
// voice handler on the audio thread for each MIDI event it takes from its queue.
#include <cstdint>

#include "audio/bank_records.hpp"
#include "audio/list_walk.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_functions.hpp"

using game::AudioEvent;
using game::ChannelState;
using game::Envelope;
using game::MidiEvent;
using game::NoteEvent;
using game::SequencePlayer;
using game::VoiceState;

namespace {
namespace midi_messages {

// Message kinds sit in the high four bits of the status byte, so compare them only after masking
// with 0xF0; the low four bits carry the channel.
enum : std::uint8_t {
    kNoteOff = 0x80,
    kNoteOn = 0x90,
    kKeyPressure = 0xA0,
    kController = 0xB0,
    kProgramChange = 0xC0,
    kChannelPressure = 0xD0,
    kPitchBend = 0xE0,
};
enum : std::uint8_t { kVolume = 7, kPan = 10, kPriority = 16, kSustain = 64, kEffectMix = 91 };
// Pedal values from 64 up count as down and 63 or less as up, both for new notes and for pedal
// changes.
constexpr std::uint8_t kPedalDown = 64;
// The 14-bit bend value that means no bend; it is also the divisor that scales a bend to the
// channel's range.
constexpr std::int32_t kBendCentre = 8192;
constexpr std::uint32_t kWord = 4;
// Values a note gets when no oscillator runs: a vibrato of 1.0 leaves the pitch product unchanged.
constexpr float kNoTremolo = 127.0f, kNoVibrato = 1.0f;

// The frame of the handler: the stack arguments of its callees, then an event to post, a voice
// configuration, an oscillator's state word and its first value.
constexpr std::uint32_t kFrameSize = 0x48, kEventAt = 0x20, kConfigAt = 0x30, kOscillatorAt = 0x38, kValueAt = 0x3C;

// Context for one message. It holds a reference to the caller's frame, so it must not outlive that
// frame; its methods are const yet write game memory through the record views.
struct Handler {
    std::uint8_t* rdram;
    RegisterContext* ctx;
    const recomp::Frame& frame;
    SequencePlayer player;
    std::uint8_t channel;

    ChannelState channel_state() const { return ChannelState::element(rdram, player.channels(), channel); }
    std::uint32_t synth() const { return player.synth(); }
    Envelope envelope_of(const VoiceState& note) const {
        return Envelope(rdram, game::Sound(rdram, note.sound()).envelope());
    }

    // Calls fn for every sounding note of the channel, in the order they started.
    template <typename Fn>
    void for_channel_notes(Fn fn) const {
        // The next link is read only after fn returns, so fn must leave the note linked in the
        // list.
        game::audio::ListWalk notes("A sequence player's note list", VoiceState::kSize);
        for (std::uint32_t at = notes.step(player.first_voice()); at != 0;
             at = notes.step(VoiceState(rdram, at).next())) {
            const VoiceState note(rdram, at);
            if (note.channel() == channel) {
                fn(note);
            }
        }
    }

    std::int16_t note_volume(const VoiceState& note) const {
        return recomp::call<std::int16_t>(rdram, ctx, func_8008F594, note.address(), player.address());
    }
    std::uint8_t note_pan(const VoiceState& note) const {
        return recomp::call<std::uint8_t>(rdram, ctx, func_8008F9B4, note.address(), player.address());
    }
    // Sends the note's volume, reached by the end of its envelope segment.
    void send_volume(const VoiceState& note) const {
        // The ramp is worked out from the player's present time, so a change in mid-segment is
        // given a length for this moment and not the one from the segment's start.
        const std::int32_t ramp = recomp::call(rdram, ctx, func_8008F570, note.address(), player.time());
        recomp::call(rdram, ctx, func_800911E0, synth(), note.voice_address(), note_volume(note), ramp);
    }
    void release(const VoiceState& note) const {
        recomp::call(rdram, ctx, func_8008F61C, player.address(), note.voice_address(), envelope_of(note).release_time());
    }
    std::uint32_t find_note(std::uint8_t key) const {
        return recomp::call<std::uint32_t>(rdram, ctx, func_8008F9FC, player.address(), key, channel);
    }
    // Posts the event staged in the frame after a delta.
    void post(std::int32_t delta) const {
        recomp::call(rdram, ctx, func_80090E3C, player.events_address(), frame.at(kEventAt), delta);
    }

    // A key release does not always end the note. With the pedal down the note is only marked and
    // keeps sounding until the pedal comes up; otherwise its release starts at once. A key with no
    // note is ignored.
    void key_release(std::uint8_t key) const {
        const std::uint32_t found = find_note(key);
        if (found == 0) {
            return;
        }
        const VoiceState note(rdram, found);
        if (note.note_phase() == VoiceState::kSustained) {
            note.set_note_phase(VoiceState::kReleasedWhileSustained);
            return;
        }
        note.set_note_phase(VoiceState::kReleased);
        release(note);
    }

    // Starts an oscillator (type, rate, depth, delay) for a note: the time of its first step, 0
    // when none is to run. The value is preset and the routine may overwrite it.
    std::int32_t start_oscillator(std::uint8_t type, std::uint8_t rate, std::uint8_t depth, std::uint8_t delay,
                                  float preset) const {
        // The preset goes in before the early return, because note_on reads this slot afterwards
        // whether or not an oscillator started.
        recomp::store_f32(rdram, frame.at(kValueAt), preset);
        if (type == 0 || player.oscillator_start() == 0) {
            return 0;
        }
        // The start routine is reached through an address held in the player record, and it
        // receives frame slots for its state word and first value.
        return recomp::call_address<std::int32_t>(rdram, ctx, player.oscillator_start(), frame.at(kOscillatorAt),
                                                  frame.at(kValueAt), type, rate, depth, delay);
    }
    // Posts a note's oscillator step after a delta.
    void post_oscillator_step(std::int16_t type, const VoiceState& note, std::int32_t delta) const {
        // Takes the state word left by the latest start_oscillator call, so it must run before
        // another oscillator is started: both share one slot.
        const NoteEvent event(rdram, frame.at(kEventAt));
        AudioEvent(rdram, event.address()).set_type(type);
        event.set_note(note.address());
        event.set_oscillator(recomp::load_u32(rdram, frame.at(kOscillatorAt)));
        if (type == SequencePlayer::kVibratoStep) {
            event.set_channel(channel);
        }
        post(delta);
    }

    void note_on(std::uint8_t key, std::uint8_t velocity) const {
        // Only new notes need a playing player; key releases and controller changes are handled in
        // any state.
        if (player.state() != SequencePlayer::kPlaying) {
            return;
        }
        const std::uint32_t sound_addr =
            recomp::call<std::uint32_t>(rdram, ctx, func_8008FAE0, player.address(), key, velocity, channel);
        // The envelope is checked up to its decay volume, the furthest byte needed to start a
        // note, before a note is taken. Returning here therefore leaves nothing to give back.
        if (sound_addr == 0 ||
            !game::audio::bank_record_valid(game::Sound(rdram, sound_addr).envelope(), Envelope::kDecayVolume + 1,
                                            "envelope")) {
            return;
        }
        // Priority, pedal, bend and effect mix come from the channel, so controller messages that
        // arrived earlier shape this note.
        const ChannelState state = channel_state();
        const game::VoiceConfig config(rdram, frame.at(kConfigAt));
        config.set_priority(state.priority());
        config.set_effect_bus(0);
        config.set_unity_pitch(0);
        const std::uint32_t note_addr =
            recomp::call<std::uint32_t>(rdram, ctx, func_8008FA70, player.address(), key, velocity, channel);
        if (note_addr == 0) {
            return;
        }
        const VoiceState note(rdram, note_addr);
        recomp::call(rdram, ctx, func_800913F8, synth(), note.voice_address(), config.address());

        const game::Sound sound(rdram, sound_addr);
        const game::KeyMap map(rdram, sound.key_map());
        const Envelope envelope(rdram, sound.envelope());
        note.set_sound(sound_addr);
        note.set_envelope_phase(VoiceState::kAttack);
        // A note struck with the pedal already down starts as sustained, so that its key release
        // is deferred as for notes that were sounding when the pedal went down.
        note.set_note_phase(state.sustain() >= kPedalDown ? VoiceState::kSustained : VoiceState::kHeld);
        // Distance from the sample's base key in cents, 100 to a key: key 64 on base key 60 with a
        // detune of 5 gives 4 * 100 + 5 = 405.
        const std::int16_t cents = static_cast<std::int16_t>((key - map.base_key()) * 100 + map.detune());
        note.set_pitch(recomp::call<float>(rdram, ctx, func_8008E980, std::int32_t{cents}));
        note.set_envelope_gain(envelope.attack_volume());
        // Cleared before the oscillators start, since each one that runs adds its own pending flag
        // below.
        note.set_flags(0);
        // The attack ends at this player time; the envelope step posted at the end of this method
        // is due after the same delay.
        note.set_envelope_end(player.time() + envelope.attack_time());

        const game::Instrument instrument(rdram, state.instrument());
        // A nonzero result is the delay to the first tremolo step; with 0 no step is posted and
        // the flag stays clear, but the tremolo value is still stored.
        if (const std::int32_t t = start_oscillator(instrument.tremolo(0), instrument.tremolo(1), instrument.tremolo(2),
                                                    instrument.tremolo(3), kNoTremolo);
            t != 0) {
            post_oscillator_step(SequencePlayer::kTremoloStep, note, t);
            note.set_flags(note.flags() | VoiceState::kTremoloPending);
        }
        note.set_tremolo(recomp::float_to_byte(recomp::load_f32(rdram, frame.at(kValueAt))));
        // Reuses the frame slots of the tremolo, whose state word is already in its posted event
        // and whose value is already in the note.
        if (const std::int32_t t = start_oscillator(instrument.vibrato(0), instrument.vibrato(1), instrument.vibrato(2),
                                                    instrument.vibrato(3), kNoVibrato);
            t != 0) {
            post_oscillator_step(SequencePlayer::kVibratoStep, note, t);
            note.set_flags(note.flags() | VoiceState::kVibratoPending);
        }
        note.set_vibrato(recomp::load_f32(rdram, frame.at(kValueAt)));

        // The vibrato value must be in the note by now. pitch_bend forms the same product in the
        // same grouping, so keep the two alike or a bend would shift the note for another reason
        // than the bend.
        const float pitch = (note.pitch() * state.pitch_bend()) * note.vibrato();
        recomp::call(rdram, ctx, func_80091540, synth(), note.voice_address(), sound.wave_table(), pitch,
                     note_volume(note), note_pan(note), state.fx_mix(), envelope.attack_time());

        // The staging slot can be filled again because posting copies the event into a queue item.
        const NoteEvent step(rdram, frame.at(kEventAt));
        AudioEvent(rdram, step.address()).set_type(SequencePlayer::kEnvelopeStep);
        // This event names the note by its voice address, while the oscillator steps carry the
        // address of the note record itself.
        step.set_note(note.voice_address());
        step.set_decay_time(envelope.decay_time());
        step.set_decay_volume(envelope.decay_volume());
        // Due as the attack ends, carrying the decay time and volume for the next segment.
        post(envelope.attack_time());
    }

    // Each case stores the value in the channel first, then updates the notes already sounding
    // where the change applies to them.
    void controller(std::uint8_t number, std::uint8_t value) const {
        const ChannelState state = channel_state();
        switch (number) {
            case kVolume:
                state.set_volume(value);
                for_channel_notes([&](const VoiceState& note) {
                    // A note whose envelope is in its release gets no new volume, so this message
                    // does not replace the ramp it is on.
                    if (note.envelope_phase() != VoiceState::kReleased) {
                        send_volume(note);
                    }
                });
                break;
            case kPan:
                state.set_pan(value);
                for_channel_notes([&](const VoiceState& note) {
                    recomp::call(rdram, ctx, func_800094C0, synth(), note.voice_address(), note_pan(note));
                });
                break;
            case kPriority:
                // Sounding notes keep the priority they were given; the new one is read when the
                // next note starts.
                state.set_priority(value);
                break;
            case kSustain:
                state.set_sustain(value);
                // Traced for one note: value 127 turns held into sustained, a key release then
                // marks it released while sustained, and value 0 makes it released and starts its
                // release. If the key is still down at value 0, the note returns to held and
                // sounds on.
                for_channel_notes([&](const VoiceState& note) {
                    const std::uint8_t phase = note.note_phase();
                    if (phase == VoiceState::kReleased) {
                        return;
                    }
                    if (value >= kPedalDown) {
                        // Notes already sustained, or waiting for the pedal, need no change when
                        // another pedal-down value arrives.
                        if (phase == VoiceState::kHeld) {
                            note.set_note_phase(VoiceState::kSustained);
                        }
                    } else if (phase == VoiceState::kSustained) {
                        note.set_note_phase(VoiceState::kHeld);
                    } else if (phase == VoiceState::kReleasedWhileSustained) {
                        note.set_note_phase(VoiceState::kReleased);
                        release(note);
                    }
                });
                break;
            case kEffectMix:
                state.set_fx_mix(value);
                for_channel_notes([&](const VoiceState& note) {
                    recomp::call(rdram, ctx, func_80091630, synth(), note.voice_address(), value);
                });
                break;
            default:
                break;
        }
    }

    // A program of the player's bank for the channel; a number beyond the bank, an empty entry or
    // a player without a bank changes nothing.
    void program_change(std::uint8_t program) const {
        // The bank's header must be readable before its instrument count can be used for the range
        // check below.
        if (player.bank() == 0 || !game::audio::bank_record_valid(player.bank(), game::Bank::kInstruments, "bank")) {
            return;
        }
        const game::Bank bank(rdram, player.bank());
        // Only an address is formed here; nothing is read from it until the program has passed the
        // count check. Program 5 lies 5 * 4 = 20 bytes into the list.
        const std::uint32_t entry = bank.instruments_address() + kWord * program;
        if (program >= bank.instrument_count() || !game::audio::bank_record_valid(entry, kWord, "instrument list")) {
            return;
        }
        const std::uint32_t instrument = recomp::load_u32(rdram, entry);
        if (instrument != 0) {
            recomp::call(rdram, ctx, func_8008F3E0, player.address(), instrument, channel);
        }
    }

    void pitch_bend(std::uint8_t low, std::uint8_t high) const {
        const ChannelState state = channel_state();
        // Joins two 7-bit halves, low one first, and centres them: high 64 and low 0 give 0, high
        // 96 and low 0 give 4096.
        const std::int32_t value = (high * 128 + low) - kBendCentre;
        // Multiplies before dividing to keep the fraction. With a range of 200, a value of 4096
        // gives 100 cents and -8192 gives -200; the top value, 8191, truncates to 199.
        const std::int32_t cents = state.bend_range() * value / kBendCentre;
        const float ratio = recomp::call<float>(rdram, ctx, func_8008E980, cents);
        // Kept in the channel so that notes started later are bent too.
        state.set_pitch_bend(ratio);
        // Works from each note's unbent pitch, so successive bends replace one another and do not
        // add up.
        for_channel_notes([&](const VoiceState& note) {
            recomp::call(rdram, ctx, func_80091280, synth(), note.voice_address(), (note.pitch() * ratio) * note.vibrato());
        });
    }
};

}  // namespace midi_messages
}  // namespace

// Handles one MIDI channel message of a MIDI event for the player: notes, key and channel
// pressure, controllers, program changes and pitch bend; other messages are ignored.
void __handleMIDIMsg(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace midi_messages;
    const auto [player_addr, event_addr] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, kFrameSize);
    const MidiEvent event(rdram, event_addr);
    const std::uint8_t status = event.status();
    // Status 0x93, for example, splits into channel 3 here and note-on, 0x90, in the switch.
    const Handler handler{rdram, ctx, frame, SequencePlayer(rdram, player_addr), static_cast<std::uint8_t>(status & 0x0F)};
    const std::uint8_t data1 = event.data1(), data2 = event.data2();
    switch (status & 0xF0) {
        case kNoteOff:
            handler.key_release(data1);
            break;
        case kNoteOn:
            // A note-on with velocity 0 counts as a key release, as MIDI defines it.
            if (data2 == 0) {
                handler.key_release(data1);
            } else {
                handler.note_on(data1, data2);
            }
            break;
        case kKeyPressure:
            if (const std::uint32_t found = handler.find_note(data1); found != 0) {
                const VoiceState note(rdram, found);
                // The pressure overwrites the velocity the key was struck with, and the volume is
                // then worked out again; a key with no note is ignored.
                note.set_velocity(data2);
                handler.send_volume(note);
            }
            break;
        case kController:
            handler.controller(data1, data2);
            break;
        case kProgramChange:
            handler.program_change(data1);
            break;
        case kChannelPressure:
            // Channel pressure has one data byte, so the value is data1 and it goes to each
            // sounding note of the channel.
            handler.for_channel_notes([&](const VoiceState& note) {
                note.set_velocity(data1);
                handler.send_volume(note);
            });
            break;
        case kPitchBend:
            handler.pitch_bend(data1, data2);
            break;
        default:
            break;
    }
}
