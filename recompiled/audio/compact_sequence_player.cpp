// The compact sequence player's handler: it acts on every event of its queue that is due (the
// sequence's own events, the note events it schedules for itself and the requests the music
// driver posts) and tells the synthesizer when it wants to be called again. The handler runs on
// the audio thread inside the audio-frame build; requests come from the other game threads, which
// run one at a time, so the queue needs no lock.
#include <cstdint>
#include <cstdio>
#include <initializer_list>

#include "audio/list_walk.hpp"
#include "audio/voice_updates.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"

using game::AudioEvent;
using game::CompactSequence;
using game::EventListItem;
using game::EventQueue;
using game::MidiEvent;
using game::NoteEvent;
using game::SequencePlayer;
using game::SynthVoice;
using game::VoiceState;

namespace {
namespace compact_sequence_player {

// The player's own event types beside the named ones of its record.
constexpr std::int16_t kSequenceStep = 0, kMetaMessage = 7, kChannelPriority = 12, kStop = 16, kScheduledNoteOff = 21;
// Lies between playing and stopped: no further sequence steps are scheduled, but queued events are
// still acted on until kStop ends the notes that are left.
constexpr std::int32_t kStopping = 2;
constexpr std::int32_t kAtEnd = 0x7FFFFFFF;  // posts behind every queued event
constexpr std::int32_t kKillTime = 50000;
constexpr std::uint8_t kMeta = 0xFF, kTempoMeta = 0x51;
// Microseconds per quarter note, which is 120 quarter notes a minute (60,000,000 / 500,000). It
// applies from the moment a sequence is set until its first tempo message.
constexpr float kDefaultTempo = 500000.0f;
constexpr std::int32_t kDefaultUsecPerTick = 488;
constexpr std::uint8_t kCentrePan = 64;
// Events one handler call takes at the same time before it decides the sequence no longer
// advances (a loop without time) and stops the player.
constexpr std::uint32_t kStallLimit = 1u << 14;

// The frame: callees' stack arguments, an event to post and the oscillator callbacks' value.
constexpr std::uint32_t kFrameSize = 0x40, kPostAt = 0x18, kValueAt = 0x28;

// The work of one handler call. It refers to the caller's frame and must not outlive it. Its
// methods share one event slot and one value slot there, so each is filled again right before use.
struct Handler {
    std::uint8_t* rdram;
    RegisterContext* ctx;
    const recomp::Frame& frame;
    SequencePlayer player;

    std::uint32_t queue() const { return player.events_address(); }
    // The event being acted on lives inside the player record, not in the frame, so it survives
    // from one handler call to the next.
    std::uint32_t next_event() const { return player.address() + SequencePlayer::kNextEventType; }

    void post(const AudioEvent& event, std::int32_t delta) const {
        recomp::call(rdram, ctx, func_80090E3C, queue(), event.address(), delta);
    }
    // Sets nothing but the type; the rest of the slot keeps whatever the frame held. That suits
    // the tick and stop events, whose handling reads no other field. An event with a payload needs
    // its fields filled in before it is posted.
    AudioEvent event_to_post(std::int16_t type) const {
        const AudioEvent event(rdram, frame.at(kPostAt));
        event.set_type(type);
        return event;
    }

    std::int16_t note_volume(const VoiceState& note) const {
        return recomp::call<std::int16_t>(rdram, ctx, func_8008F594, note.address(), player.address());
    }
    void send_volume(const VoiceState& note, std::int32_t ramp) const {
        recomp::call(rdram, ctx, func_800911E0, player.synth(), note.voice_address(), note_volume(note), ramp);
    }
    // For a change that arrives in the middle of an envelope segment: the new volume is reached
    // over the time the segment has left, so the segment still ends when it was due to.
    void send_volume_over_time_left(const VoiceState& note) const {
        send_volume(note, recomp::call<std::int32_t>(rdram, ctx, func_8008F570, note.address(), player.time()));
    }

    // Stops and frees a note's voice, stops its oscillators and returns the note to the free list.
    void end_note(const VoiceState& note) const {
        recomp::call(rdram, ctx, func_800910B0, player.synth(), note.voice_address());
        recomp::call(rdram, ctx, func_80091130, player.synth(), note.voice_address());
        // A queued oscillator step carries the note's address. Left in place, it would later write
        // tremolo or vibrato into a record that may already serve another note, so this comes
        // before the note is given back.
        if ((note.flags() & (VoiceState::kTremoloPending | VoiceState::kVibratoPending)) != 0) {
            recomp::call(rdram, ctx, func_80090A20, player.address(), note.address());
        }
        // Must stay last: the calls above still read the note's flags and voice address.
        recomp::call(rdram, ctx, func_8008F7F0, player.address(), note.voice_address());
    }

    void stop_request() const {
        // A second request while the player is already stopping does nothing, so the queue gets no
        // second kStop from here.
        if (player.state() != SequencePlayer::kPlaying) {
            return;
        }
        // These types would read on in the sequence or start and release notes. Envelope,
        // oscillator and note-end events are not in the list, because notes that are still fading
        // act on them until kStop.
        for (const std::int16_t type : std::initializer_list<std::int16_t>{kSequenceStep, kScheduledNoteOff, SequencePlayer::kMidiMessage}) {
            recomp::call(rdram, ctx, func_80090D20, queue(), type);
        }
        game::audio::ListWalk notes("A sequence player's note list", VoiceState::kSize);
        // The next link is read from the note after the loop body has run, so nothing called in
        // the body may unlink the note or give it back.
        for (std::uint32_t at = notes.step(player.first_voice()); at != 0;
             at = notes.step(VoiceState(rdram, at).next())) {
            const VoiceState note(rdram, at);
            if (recomp::call<std::int32_t>(rdram, ctx, func_8008F748, player.address(), note.voice_address(),
                                           kKillTime) != 0) {
                recomp::call(rdram, ctx, func_8008F61C, player.address(), note.voice_address(), kKillTime);
            }
        }
        // The state has to change before kStop comes up, since that event does its work only in
        // this state.
        player.set_state(kStopping);
        post(event_to_post(kStop), kAtEnd);
    }

    // An oscillator step: the update callback gives the next value and the time to the next step.
    void oscillator_step(const AudioEvent& event, bool vibrato) const {
        const NoteEvent step(rdram, event.address());
        // Oscillator events name the note record itself, whereas envelope and note-end events name
        // the synthesizer voice and reach the note through its client data.
        const VoiceState note(rdram, step.note());
        const std::int32_t delta = recomp::call_address<std::int32_t>(rdram, ctx, player.oscillator_update(),
                                                                      step.oscillator(), frame.at(kValueAt));
        const float value = recomp::load_f32(rdram, frame.at(kValueAt));
        if (vibrato) {
            note.set_vibrato(value);
            // Only vibrato events have their channel filled in when they are posted, so the
            // tremolo branch must not read it. The bend is looked up at every step and multiplied
            // in as at the note's start: pitch 1.5, vibrato 1.02 and bend 1.0 give 1.53.
            const game::ChannelState channel =
                game::ChannelState::element(rdram, player.channels(), step.channel());
            recomp::call(rdram, ctx, func_80091280, player.synth(), note.voice_address(),
                         note.pitch() * value * channel.pitch_bend());
        } else {
            // Stored before the volume is sent, because the volume is worked out from the note
            // record afresh.
            note.set_tremolo(recomp::float_to_byte(value));
            send_volume_over_time_left(note);
        }
        // The same event goes back with its note and oscillator state unchanged, so the oscillator
        // keeps itself running step by step until end_note stops it.
        post(event, delta);
    }

    void act(const AudioEvent& event) const {
        switch (event.type()) {
            case kSequenceStep:
                recomp::call(rdram, ctx, __CSPHandleNextSeqEvent, player.address());
                break;
            case SequencePlayer::kMidiMessage:
            // A scheduled note-off carries a full status byte (0x80 | channel), so it takes the
            // same path as a message from the sequence. It has a type of its own so that a tempo
            // change can find it in the queue.
            case kScheduledNoteOff:
                recomp::call(rdram, ctx, __CSPHandleMIDIMsg, player.address(), event.address());
                break;
            case SequencePlayer::kNoteEnd: {
                const SynthVoice voice(rdram, event.object());
                end_note(VoiceState(rdram, voice.client_data()));
                break;
            }
            case SequencePlayer::kEnvelopeStep: {
                const NoteEvent step(rdram, event.address());
                const VoiceState note(rdram, SynthVoice(rdram, step.note()).client_data());
                // Only the attack moves on to decay; a note in another phase keeps that phase.
                if (note.envelope_phase() == VoiceState::kAttack) {
                    note.set_envelope_phase(VoiceState::kDecay);
                }
                // End time and gain are set before the volume is sent, as the calculation is
                // handed the note. At player time 1,000,000 with a decay of 200,000 the segment
                // ends at 1,200,000, and the ramp sent to the voice is 200,000 long.
                note.set_envelope_end(player.time() + step.decay_time());
                note.set_envelope_gain(step.decay_volume());
                send_volume(note, step.decay_time());
                break;
            }
            case kMetaMessage:
                recomp::call(rdram, ctx, func_8000A670, player.address(), event.address());
                break;
            case SequencePlayer::kTickEvent:
                // The tick posts its own successor, which keeps the handler called once per frame
                // time even when no sequence plays.
                post(event_to_post(SequencePlayer::kTickEvent), player.frame_time());
                break;
            case SequencePlayer::kVolumeEvent: {
                player.set_volume(event.volume());
                game::audio::ListWalk notes("A sequence player's note list", VoiceState::kSize);
                for (std::uint32_t at = notes.step(player.first_voice()); at != 0;
                     at = notes.step(VoiceState(rdram, at).next())) {
                    send_volume_over_time_left(VoiceState(rdram, at));
                }
                break;
            }
            case kChannelPriority: {
                const game::PriorityEvent request(rdram, event.address());
                // A channel at or past the count is ignored, because its element would lie beyond
                // the player's channel array: with 16 channels, 15 is the last one accepted.
                if (request.channel() < player.channel_count()) {
                    game::ChannelState::element(rdram, player.channels(), request.channel())
                        .set_priority(request.priority());
                }
                break;
            }
            case SequencePlayer::kSequenceEvent:
                // The target must be set before the tempo call, which reads the sequence's tick
                // division through it.
                player.set_target(event.object());
                recomp::call(rdram, ctx, func_8000A8A0, player.address(), kDefaultTempo);
                if (player.bank() != 0) {
                    recomp::call(rdram, ctx, func_8008F4B4, player.address(), player.bank());
                }
                break;
            case SequencePlayer::kBankEvent:
                player.set_bank(event.object());
                recomp::call(rdram, ctx, func_8008F4B4, player.address(), player.bank());
                break;
            case SequencePlayer::kPlayEvent:
                // Scheduling only on the change to playing keeps a repeated play request from
                // queuing a second chain of sequence steps. The state is set first because
                // func_80009C0C does nothing in any other state.
                if (player.state() != SequencePlayer::kPlaying) {
                    player.set_state(SequencePlayer::kPlaying);
                    recomp::call(rdram, ctx, func_80009C0C, player.address());
                }
                break;
            case kStop:
                // A play request may have arrived while the player was stopping. The state is then
                // playing again, and the old kStop has no effect.
                if (player.state() == kStopping) {
                    game::audio::ListWalk notes("A sequence player's note list", VoiceState::kSize);
                    // Takes the head again each time instead of following next links, since
                    // end_note gives the record back and its link can no longer be used.
                    while (const std::uint32_t first = notes.step(player.first_voice())) {
                        end_note(VoiceState(rdram, first));
                    }
                    player.set_state(SequencePlayer::kStopped);
                }
                break;
            case SequencePlayer::kStopRequest:
                stop_request();
                break;
            case SequencePlayer::kTremoloStep:
                oscillator_step(event, false);
                break;
            case SequencePlayer::kVibratoStep:
                oscillator_step(event, true);
                break;
            default:
                break;  // the reader's own types and everything else
        }
    }
};

}  // namespace compact_sequence_player
}  // namespace

// Handles every event of the player that is due and returns the microseconds until it wants to be
// called again. An empty queue (every item taken) waits a frame and restarts the tick; a sequence
// that loops without time passing is reported and stopped.
void __CSPVoiceHandler(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace compact_sequence_player;
    const auto [player_addr] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, kFrameSize);
    const Handler handler{rdram, ctx, frame, SequencePlayer(rdram, player_addr)};
    const SequencePlayer& player = handler.player;
    const AudioEvent next(rdram, handler.next_event());
    std::int32_t delta = 0;
    std::uint32_t at_once = 0;
    // Acts first and fetches afterwards: the event in the player record was fetched by the
    // previous call and has come due now. If the following events have deltas 0, 0 and 3000, the
    // loop handles the first two at once and returns 3000 for the third.
    do {
        handler.act(next);
        delta = recomp::call<std::int32_t>(rdram, ctx, func_80090F60, handler.queue(), next.address());
        player.set_next_delta(delta);
        // A delta of 0 alone also means another event due now; only together with kNone does it
        // mean an empty queue. The tick is written straight into the player record, and the delta
        // is at least 1 so that the loop ends.
        if (delta == 0 && next.type() == AudioEvent::kNone) {
            next.set_type(SequencePlayer::kTickEvent);
            delta = player.frame_time() > 0 ? player.frame_time() : 1;
            player.set_next_delta(delta);
        }
        // The count starts anew with each handler call. Testing for equality makes the report and
        // the stop request happen once, while the loop goes on to work off what is still due.
        if (delta == 0 && ++at_once == kStallLimit) {
            std::fprintf(stderr, "A compact sequence does not advance; its player stops\n");
            handler.stop_request();
        }
    } while (delta == 0);
    // Moves the time to the moment the fetched event is due, so the next call sees that event's
    // own time in player.time(): 10,000 plus a delta of 3,000 gives 13,000.
    player.set_time(player.time() + delta);
    recomp::set_result(ctx, delta);
}

// Reads the sequence's next event and acts on it, then schedules the one after it.
void __CSPHandleNextSeqEvent(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace compact_sequence_player;
    const auto [player_addr] = recomp::args<std::uint32_t>(rdram, ctx);
    constexpr std::uint32_t kEventAt = 0x18;
    recomp::Frame frame(ctx, kEventAt + AudioEvent::kSize + 8);
    const SequencePlayer player(rdram, player_addr);
    // Without a sequence no further step is scheduled, so the chain of steps ends here.
    if (player.target() == 0) {
        return;
    }
    const AudioEvent event(rdram, frame.at(kEventAt));
    recomp::call(rdram, ctx, func_8008E0E4, player.target(), event.address());
    switch (event.type()) {
        case CompactSequence::kChannelMessage:
            recomp::call(rdram, ctx, __CSPHandleMIDIMsg, player_addr, event.address());
            recomp::call(rdram, ctx, func_80009C0C, player_addr);
            break;
        case CompactSequence::kTempo:
            // The tempo must change before the next event is scheduled, because func_80009C0C
            // converts its ticks with the current tick length.
            recomp::call(rdram, ctx, func_8000A670, player_addr, event.address());
            recomp::call(rdram, ctx, func_80009C0C, player_addr);
            break;
        case CompactSequence::kSequenceEnd: {
            // Unlike stop_request, this leaves scheduled note-offs in the queue, so the last notes
            // can end at their written length before kStop ends the rest.
            player.set_state(kStopping);
            event.set_type(kStop);
            recomp::call(rdram, ctx, func_80090E3C, player.events_address(), event.address(), kAtEnd);
            break;
        }
        case CompactSequence::kTrackEnd:
        case CompactSequence::kLoopStart:
        case CompactSequence::kLoopEnd:
            recomp::call(rdram, ctx, func_80009C0C, player_addr);
            break;
        // Nothing is scheduled here, so the sequence reads no further. A type that should let it
        // run on needs a case that calls func_80009C0C.
        default:
            break;
    }
}

// Schedules the sequence's next event while the player plays; nothing once no track is left.
void func_80009C0C(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace compact_sequence_player;
    const auto [player_addr] = recomp::args<std::uint32_t>(rdram, ctx);
    constexpr std::uint32_t kTicksAt = 0x18, kEventAt = 0x20;
    recomp::Frame frame(ctx, kEventAt + AudioEvent::kSize + 8);
    const SequencePlayer player(rdram, player_addr);
    if (player.state() != SequencePlayer::kPlaying || player.target() == 0) {
        return;
    }
    if (recomp::call<std::int32_t>(rdram, ctx, func_8008E7CC, player.target(), frame.at(kTicksAt)) == 0) {
        return;
    }
    const AudioEvent event(rdram, frame.at(kEventAt));
    event.set_type(kSequenceStep);
    // Ticks until the next event, turned into microseconds: 48 ticks at 488 each are 23,424.
    const std::int32_t ticks = recomp::load_s32(rdram, frame.at(kTicksAt));
    recomp::call(rdram, ctx, func_80090E3C, player.events_address(), event.address(), ticks * player.usec_per_tick());
}

// Sets the tick length from a tempo in microseconds per quarter note; 488 without a sequence.
void func_8000A8A0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace compact_sequence_player;
    const auto [player_addr, tempo] = recomp::args<std::uint32_t, float>(rdram, ctx);
    const SequencePlayer player(rdram, player_addr);
    if (player.target() == 0 || !recomp::console_memory_range_valid(player.target(), CompactSequence::kSize)) {
        player.set_usec_per_tick(kDefaultUsecPerTick);
        return;
    }
    const CompactSequence seq(rdram, player.target());
    // The fraction is cut off: at 480 ticks per quarter note, a tempo of 500,000 gives 1041.67 and
    // is stored as 1041.
    player.set_usec_per_tick(recomp::trunc_to_s32(tempo * seq.quarter_notes_per_tick()));
}

// A meta message: a tempo change sets the tick length and moves every pending note-off so that it
// still falls on the same tick. Without a previous tick length the note-offs keep their times.
void func_8000A670(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace compact_sequence_player;
    const auto [player_addr, event_addr] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x28);
    const SequencePlayer player(rdram, player_addr);
    const MidiEvent meta(rdram, event_addr);
    if (meta.status() != kMeta || meta.data1() != kTempoMeta) {
        return;
    }
    // Read before func_8000A8A0 overwrites it; the conversion of the note-offs below needs both
    // lengths.
    const std::int32_t old_usec = player.usec_per_tick();
    // Three bytes, highest first: 0x07, 0xA1, 0x20 give 0x07A120, or 500,000 microseconds.
    const std::int32_t tempo = meta.tempo(0) << 16 | meta.tempo(1) << 8 | meta.tempo(2);
    recomp::call(rdram, ctx, func_8000A8A0, player_addr, recomp::s32_to_f32(tempo));
    const std::int32_t new_usec = player.usec_per_tick();

    const EventQueue queue(rdram, player.events_address());
    std::uint32_t taken = 0;
    // Each item's delta counts from the item before it, so the running sum is the time from now to
    // the current item.
    std::int32_t sum = 0;
    game::audio::ListWalk events("A player's event queue", EventListItem::kSize);
    for (std::uint32_t at = events.step(queue.events()); at != 0;) {
        const EventListItem item(rdram, at);
        // The next link is fetched before the item is taken out and its links are changed.
        at = events.step(item.next());
        sum += item.delta();
        if (item.type() != kScheduledNoteOff) {
            continue;
        }
        if (at != 0) {
            const EventListItem later(rdram, at);
            // The follower takes over the removed delta and so keeps its time. With deltas 100,
            // 200 (a note-off) and 300, the last becomes 500 and is still due at 600.
            later.set_delta(later.delta() + item.delta());
        }
        sum -= item.delta();
        recomp::call(rdram, ctx, func_8008D2D0, item.address());
        // From here on the item holds its time from now instead of from its predecessor: 100 + 200
        // = 300 in that example. The order of the taken list therefore does not matter.
        item.set_delta(sum + item.delta());
        if (taken == 0) {
            // The first item taken becomes the head of a separate list. Its old links must go, or
            // the second walk would run on into the queue.
            item.set_next(0);
            item.set_prev(0);
            taken = item.address();
        } else {
            recomp::call(rdram, ctx, func_8008D300, item.address(), taken);
        }
    }
    game::audio::ListWalk notes_off("A player's event queue", EventListItem::kSize);
    for (std::uint32_t at = notes_off.step(taken); at != 0;) {
        const EventListItem item(rdram, at);
        at = notes_off.step(item.next());
        if (old_usec != 0) {
            // Dividing first gives whole ticks left, which the new length turns back into time:
            // 48,000 at 500 per tick is 96 ticks, and at 250 per tick becomes 24,000. A remainder
            // smaller than a tick is dropped.
            item.set_delta(new_usec * (item.delta() / old_usec));
        }
        recomp::call(rdram, ctx, func_8000A800, queue.address(), item.address());
    }
}

// Puts an item back into a queue by its delta from the present.
void func_8000A800(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [queue_addr, item_addr] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    const EventQueue queue(rdram, queue_addr);
    const EventListItem item(rdram, item_addr);
    recomp::call(rdram, ctx, func_8006CEB0);
    std::int32_t remaining = item.delta();
    // Starts at the queue's own list head, so an item that belongs first, or goes into an empty
    // queue, is linked behind the head like behind any other item.
    std::uint32_t position = queue.events_address();
    game::audio::ListWalk events("A player's event queue", EventListItem::kSize);
    for (std::uint32_t at = events.step(queue.events()); at != 0; at = events.step(EventListItem(rdram, at).next())) {
        const EventListItem later(rdram, at);
        // Strictly greater, so an item due at the same time as queued ones goes behind them.
        // Putting 300 into a queue with deltas 100 and 500 leaves 200 after the first; the 500
        // becomes 300, and the item goes between them with delta 200.
        if (later.delta() > remaining) {
            later.set_delta(later.delta() - remaining);
            break;
        }
        remaining -= later.delta();
        position = at;
    }
    item.set_delta(remaining);
    recomp::call(rdram, ctx, func_8008D300, item.address(), position);
    recomp::call(rdram, ctx, func_8006CEB0);
}

// Pans a voice: a pan update (centre while the game plays in mono) for its physical voice.
void func_800094C0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace compact_sequence_player;
    const auto [synth, voice, pan] = recomp::args<std::uint32_t, std::uint32_t, std::uint8_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    const bool stereo = game::kMusicChannelsRestored.load(rdram) != 0;
    // In mono the pan controller still stores pans other than the centre and passes a computed pan
    // on to here, so this override is what keeps sounding voices in the centre.
    const std::uint8_t value = stereo ? pan : kCentrePan;
    game::audio::send_update(rdram, ctx, synth, voice, game::VoiceUpdate::kSetPan, [&](const game::VoiceUpdate& update) {
        update.set_next(0);
        update.set_value(value);
    });
}
