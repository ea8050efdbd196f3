// The MIDI sequence player: a synthesizer client that plays a standard MIDI sequence through a
// sound bank. Created once; from then on the audio thread runs its handler inside the
// synthesizer's frame building, while the player's owner posts requests into its event queue
// from the game threads, one thread at a time.
#include <cstdint>
#include <cstdio>

#include "audio/player_setup.hpp"
#include "audio/list_walk.hpp"
#include "recomp/game_code.hpp"
#include "recomp/report_once.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"

using game::AudioEvent;
using game::NoteEvent;
using game::SequencePlayer;
using game::SequencePlayerConfig;
using game::StandardSequence;
using game::StandardSequencePlayer;
using game::VoiceState;

namespace {
namespace midi_sequence_player {

// The handler's address in game memory. func_80090B94 hands it to the synthesizer when the player
// joins, so the handler is called by address and not through a C++ pointer.
constexpr std::uint32_t kVoiceHandler = game::address_of::__seqpVoiceHandler;
// Times are in microseconds: a frame time is 16 ms and a forced release 50 ms. kLast is the
// largest positive 32-bit delta and is used for the stop-now event.
constexpr std::int32_t kDefaultUsecPerTick = 488, kFrameTime = 16000, kStopReleaseUsec = 50000, kLast = 0x7FFFFFFF;
constexpr std::uint16_t kAllChannels = 0x00FF;
constexpr std::int16_t kFullVolume = 0x7FFF;

// The handler's frame: an event it reads or posts, and an oscillator's value.
constexpr std::uint32_t kHandlerFrame = 0x40, kEventAt = 0x18, kValueAt = 0x28;

// Built anew for one handler call, over the player's record in game memory. player and midi are
// two views of the same address, the second for the fields that only this kind of player has. The
// methods are const because they change game memory through the views and never the views
// themselves, so state that must outlive the call belongs in the record.
struct Handler {
    std::uint8_t* rdram;
    RegisterContext* ctx;
    const recomp::Frame& frame;
    SequencePlayer player;
    StandardSequencePlayer midi;

    std::uint32_t synth() const { return player.synth(); }
    VoiceState note_of_voice(std::uint32_t voice) const {
        return VoiceState(rdram, game::SynthVoice(rdram, voice).client_data());
    }
    std::int16_t note_volume(const VoiceState& note) const {
        return recomp::call<std::int16_t>(rdram, ctx, func_8008F594, note.address(), player.address());
    }
    // Sends the note's volume, reached by the end of its envelope segment.
    void send_volume(const VoiceState& note) const {
        // The envelope's end is stored as an absolute player time, so the routine needs the
        // current time to find how much of the segment is left.
        const std::int32_t ramp = recomp::call(rdram, ctx, func_8008F570, note.address(), player.time());
        recomp::call(rdram, ctx, func_800911E0, synth(), note.voice_address(), note_volume(note), ramp);
    }
    void post(std::uint32_t event_addr, std::int32_t delta) const {
        recomp::call(rdram, ctx, func_80090E3C, player.events_address(), event_addr, delta);
    }
    // Reuses the frame's event slot and sets only the type, so whatever event stood there loses
    // its type. sequence_step may call this only once it is done with the event it read.
    void post_type(std::int16_t type, std::int32_t delta) const {
        const AudioEvent event(rdram, frame.at(kEventAt));
        event.set_type(type);
        post(event.address(), delta);
    }
    // Keeps the sequence moving: each handled MIDI or tempo event asks for the next step. A path
    // that leaves this call out ends the chain.
    void schedule_step() const { recomp::call(rdram, ctx, func_8008F860, player.address()); }

    // Silences a voice's note at once and returns the note to the free list.
    void end_note(std::uint32_t voice) const {
        recomp::call(rdram, ctx, func_800910B0, synth(), voice);
        recomp::call(rdram, ctx, func_80091130, synth(), voice);
        // The note is found through the voice's client data, so the voice must still point to its
        // note here.
        const VoiceState note = note_of_voice(voice);
        if (note.flags() != 0) {
            recomp::call(rdram, ctx, func_80090A20, player.address(), note.address());
        }
        // Comes last because the calls above still use the note. It also takes the note off the
        // sounding list, which the loop in stop_now relies on to end.
        recomp::call(rdram, ctx, func_8008F7F0, player.address(), voice);
    }

    // Calls fn for each note on the player's list. The link to the next note is read before fn
    // runs, so fn may change or release the note it is given without breaking the walk.
    template <typename Fn>
    void for_sounding_notes(Fn fn) const {
        game::audio::ListWalk notes("A sequence player's note list", VoiceState::kSize);
        for (std::uint32_t at = notes.step(player.first_voice()); at != 0;) {
            const VoiceState note(rdram, at);
            at = notes.step(note.next());
            fn(note);
        }
    }

    void sequence_step() const {
        if (player.target() == 0) {
            return;
        }
        const AudioEvent event(rdram, frame.at(kEventAt));
        // This consumes one event: the reader moves the sequence past it and adds its delta to the
        // tick count.
        recomp::call(rdram, ctx, func_8009D234, player.target(), event.address());
        switch (event.type()) {
            case StandardSequence::kMidiEvent:
                recomp::call(rdram, ctx, __handleMIDIMsg, player.address(), event.address());
                schedule_step();
                break;
            case StandardSequence::kTempoEvent:
                // The event comes first and the player second here, the reverse of
                // __handleMIDIMsg. The tempo is handled before the next step is asked for, so that
                // step can be timed at the new tempo.
                recomp::call(rdram, ctx, func_8008F93C, event.address(), player.address());
                schedule_step();
                break;
            case StandardSequence::kEndEvent:
                // No further step is scheduled. Notes still sounding are left to finish until the
                // stop-now event comes due, and that event acts only if the state is still
                // kStopping.
                player.set_state(StandardSequencePlayer::kStopping);
                post_type(StandardSequencePlayer::kStopNow, kLast);
                break;
            default:
                break;
        }
    }

    void envelope_step(const NoteEvent& message) const {
        const VoiceState note = note_of_voice(message.voice());
        // Only a note in its attack moves on to decay; a note in any other phase keeps it.
        if (note.envelope_phase() == VoiceState::kAttack) {
            note.set_envelope_phase(VoiceState::kDecay);
        }
        // The gain must be stored before note_volume runs below, since the volume is worked out
        // from the note's record.
        note.set_envelope_gain(message.decay_volume());
        // Stored as an absolute time: at player time 100000 a decay of 20000 ends at 120000.
        // send_volume depends on this when the volume changes in mid-segment.
        note.set_envelope_end(player.time() + message.decay_time());
        recomp::call(rdram, ctx, func_800911E0, synth(), message.voice(), note_volume(note), message.decay_time());
    }

    void set_sequence(std::uint32_t sequence) const {
        player.set_target(sequence);
        if (sequence == 0) {
            player.set_usec_per_tick(kDefaultUsecPerTick);
        } else {
            const float tempo = game::kDefaultQuarterNoteUsec.load(rdram);
            // The opening of a sequence stores 1 / division as quarter notes per tick, so this
            // gives microseconds per tick, with the fraction dropped. With a division of 480, a
            // tempo of 500000 would give 1041.67, kept as 1041.
            player.set_usec_per_tick(
                recomp::trunc_to_s32(tempo * StandardSequence(rdram, sequence).quarter_notes_per_tick()));
        }
        // A bank that is already set is applied again for the new sequence; with no bank yet, the
        // bank event does it later.
        if (player.bank() != 0) {
            recomp::call(rdram, ctx, func_8008F4B4, player.address(), player.bank());
        }
    }

    void stop_now() const {
        // A play request that arrives while the player is stopping sets the state back to
        // kPlaying, and the pending stop-now event then does nothing.
        if (player.state() != StandardSequencePlayer::kStopping) {
            return;
        }
        game::audio::ListWalk notes("A sequence player's note list", VoiceState::kSize);
        // Takes the head of the list afresh each time instead of following links, because end_note
        // removes that note. The loop ends when the list is empty.
        while (const std::uint32_t first = notes.step(player.first_voice())) {
            end_note(VoiceState(rdram, first).voice_address());
        }
        // By now no note is left whose envelope end was measured on the old clock. The handler
        // still adds the next delta afterwards, so with the next event 16000 away the clock reads
        // 16000 when this call returns.
        player.set_time(0);
        player.set_state(SequencePlayer::kStopped);
    }

    void stop() const {
        if (player.state() != SequencePlayer::kPlaying) {
            return;
        }
        // Pending sequence steps and queued MIDI messages must not start new notes while the
        // player is stopping. Note-end and envelope events are not named here, as the sounding
        // notes still need them.
        recomp::call(rdram, ctx, func_80090D20, player.events_address(), StandardSequencePlayer::kSequenceStep);
        recomp::call(rdram, ctx, func_80090D20, player.events_address(), SequencePlayer::kMidiMessage);
        for_sounding_notes([&](const VoiceState& note) {
            if (recomp::call(rdram, ctx, func_8008F748, player.address(), note.voice_address(), kStopReleaseUsec) != 0) {
                recomp::call(rdram, ctx, func_8008F61C, player.address(), note.voice_address(), kStopReleaseUsec);
            }
        });
        // The same hand-over as at the end of the sequence: the state has to be kStopping by the
        // time the stop-now event is handled.
        player.set_state(StandardSequencePlayer::kStopping);
        post_type(StandardSequencePlayer::kStopNow, kLast);
    }

    // One oscillator step: the step routine gives the note's new value and the time of the next
    // step, after which the same message is posted again.
    template <typename Apply>
    void oscillator_step(const NoteEvent& message, Apply apply) const {
        // The step routine writes its result through a game address, so the value needs a slot in
        // the emulated stack frame; a C++ local would not do.
        const std::uint32_t value_addr = frame.at(kValueAt);
        const std::int32_t next = recomp::call_address<std::int32_t>(rdram, ctx, player.oscillator_update(),
                                                                     message.oscillator(), value_addr);
        apply(VoiceState(rdram, message.note()), recomp::load_f32(rdram, value_addr));
        // The same message goes back unchanged, so the next step finds the same note and
        // oscillator.
        post(message.address(), next);
    }

    void handle(const AudioEvent& event) const {
        // A second view of the same record, not a copy. The event's type decides which view's
        // fields have a meaning.
        const NoteEvent message(rdram, event.address());
        switch (event.type()) {
            case StandardSequencePlayer::kSequenceStep:
                sequence_step();
                break;
            case SequencePlayer::kMidiMessage:
                // A message from the queue does not schedule a sequence step, unlike one read from
                // the sequence. A step here would start a second chain.
                recomp::call(rdram, ctx, __handleMIDIMsg, player.address(), event.address());
                break;
            case SequencePlayer::kNoteEnd:
                end_note(message.voice());
                break;
            case SequencePlayer::kEnvelopeStep:
                envelope_step(message);
                break;
            case StandardSequencePlayer::kMetaMessage:
                recomp::call(rdram, ctx, func_8008F93C, event.address(), player.address());
                break;
            case SequencePlayer::kTickEvent:
                // The timer event posts its own successor, 16000 microseconds later by default,
                // which keeps the queue from running dry while nothing plays.
                post_type(SequencePlayer::kTickEvent, player.frame_time());
                break;
            case SequencePlayer::kVolumeEvent:
                player.set_volume(event.volume());
                // The new volume must be stored first, because send_volume works from the player's
                // record.
                for_sounding_notes([&](const VoiceState& note) { send_volume(note); });
                break;
            case StandardSequencePlayer::kLoopEvent: {
                const game::LoopEvent loop(rdram, event.address());
                midi.set_loop_start(loop.start());
                midi.set_loop_end(loop.end());
                midi.set_loop_count(loop.count());
                break;
            }
            case StandardSequencePlayer::kPriorityEvent: {
                const game::PriorityEvent request(rdram, event.address());
                game::ChannelState::element(rdram, player.channels(), request.channel()).set_priority(request.priority());
                break;
            }
            case SequencePlayer::kSequenceEvent:
                set_sequence(event.object());
                break;
            case SequencePlayer::kBankEvent:
                player.set_bank(event.object());
                recomp::call(rdram, ctx, func_8008F4B4, player.address(), event.object());
                break;
            case SequencePlayer::kPlayEvent:
                // A repeated play request is ignored. Each step schedules the next, so a second
                // chain would read the sequence's events too early.
                if (player.state() != SequencePlayer::kPlaying) {
                    player.set_state(SequencePlayer::kPlaying);
                    schedule_step();
                }
                break;
            case StandardSequencePlayer::kStopNow:
                stop_now();
                break;
            case SequencePlayer::kStopRequest:
                stop();
                break;
            case SequencePlayer::kTremoloStep:
                oscillator_step(message, [&](const VoiceState& note, float value) {
                    note.set_tremolo(recomp::float_to_byte(value));
                    send_volume(note);
                });
                break;
            case SequencePlayer::kVibratoStep:
                oscillator_step(message, [&](const VoiceState& note, float value) {
                    note.set_vibrato(value);
                    const float bend =
                        game::ChannelState::element(rdram, player.channels(), message.channel()).pitch_bend();
                    // The three factors multiply: vibrato 1.01, pitch 1.0 and bend 0.5 give a
                    // ratio of 0.505. The brackets fix the order of the multiplications and with
                    // it the rounding.
                    recomp::call(rdram, ctx, func_80091280, synth(), note.voice_address(),
                                 (note.vibrato() * note.pitch()) * bend);
                });
                break;
            default:
                break;
        }
    }
};

}  // namespace midi_sequence_player
}  // namespace

// Creates a MIDI sequence player from its configuration: channels, note records and event queue
// from the configuration's heap, then joins the synthesizer's player list with its first timer
// event current. A block the heap cannot give is reported and left empty, so nothing is written
// over the start of memory.
void func_80090B94(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace midi_sequence_player;
    const auto [player_addr, config_addr] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x28);
    const SequencePlayer player(rdram, player_addr);
    const StandardSequencePlayer midi(rdram, player_addr);
    const SequencePlayerConfig config(rdram, config_addr);

    player.set_bank(0);
    player.set_target(0);
    player.set_channel_mask(kAllChannels);
    player.set_usec_per_tick(kDefaultUsecPerTick);
    player.set_next_delta(0);
    player.set_state(SequencePlayer::kStopped);
    player.set_volume(kFullVolume);
    // Read once and kept, so the audio library's globals must be set up before a player is
    // created.
    player.set_synth(game::kAudioLibraryGlobals.load(rdram));
    player.set_frame_time(kFrameTime);
    player.set_time(0);
    midi.set_debug_flags(config.debug_flags());
    player.set_channel_count(config.channels());
    player.set_oscillator_start(config.oscillator_start());
    player.set_oscillator_update(config.oscillator_update());
    player.set_oscillator_stop(config.oscillator_stop());
    midi.set_loop_start(0);
    midi.set_loop_end(0);
    midi.set_loop_count(0);
    // The first handler call finds this timer event as the current one, and handling it posts the
    // next, which starts the timer chain.
    player.set_next_event_type(SequencePlayer::kTickEvent);

    constexpr const char* kName = "A MIDI sequence player";
    const std::uint32_t heap = config.heap();
    game::audio::set_up_channels(rdram, ctx, heap, player, config.channels(), kName);
    game::audio::set_up_voices(rdram, ctx, heap, player, config.max_voices(), kName);
    // Zero at both ends is the empty list, on which for_sounding_notes and stop_now do nothing.
    player.set_first_voice(0);
    player.set_last_voice(0);
    game::audio::set_up_events(rdram, ctx, heap, player.events_address(), config.max_events(), kName);
    // Must stay last: once joined, the audio thread may run the handler, which needs the channels,
    // notes and queue in place.
    game::audio::join_synthesizer(rdram, ctx, player.synth(), player_addr, kVoiceHandler);
}

// The player's handler, called by the synthesizer when the current event is due: handles it and
// every event due at the same moment, then returns the microseconds until the next one, which
// becomes the current event. A queue that has no event left (too small to keep the timer event)
// makes a timer event current a frame time later, so the handler never waits on nothing.
void __seqpVoiceHandler(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace midi_sequence_player;
    const auto [player_addr] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, kHandlerFrame);
    const Handler handler{rdram, ctx, frame, SequencePlayer(rdram, player_addr), StandardSequencePlayer(rdram, player_addr)};
    const SequencePlayer& player = handler.player;
    // A view of the event slot inside the player's record. Fetching the next event overwrites that
    // slot, so the loop handles a new event through the same view.
    const AudioEvent current = handler.midi.current_event();
    std::int32_t delta = 0;
    for (;;) {
        handler.handle(current);
        delta = recomp::call(rdram, ctx, func_80090F60, player.events_address(), current.address());
        if (current.type() == AudioEvent::kNone) {
            recomp::report_once("A MIDI sequence player's event queue is empty; it waits a frame time");
            current.set_type(SequencePlayer::kTickEvent);
            delta = player.frame_time();
        }
        if (delta != 0) {
            break;
        }
        player.set_next_delta(0);
    }
    player.set_next_delta(delta);
    // The clock is moved ahead to the moment the next event is due, so during handling
    // player.time() is the time of the event in hand. At 100000 with a delta of 16000, the next
    // call runs at 116000.
    player.set_time(player.time() + delta);
    recomp::set_result(ctx, delta);
}
