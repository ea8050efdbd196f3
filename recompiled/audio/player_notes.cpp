// The notes of a sequence player: finding the bank sound for a key, taking and freeing note
// records, releasing a note, the events a note leaves in the player's queue, and the pitch,
// volume and pan arithmetic of a note. Both sequence players share these routines; they run on
// the audio thread inside the players' handlers.
#include <cstdint>

#include "audio/bank_records.hpp"
#include "audio/list_walk.hpp"
#include "audio/queued_events.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"

using game::AudioEvent;
using game::ChannelState;
using game::EventListItem;
using game::EventQueue;
using game::SequencePlayer;
using game::VoiceState;

namespace {
namespace player_notes {

constexpr std::uint32_t kWord = 4;
constexpr std::int32_t kDefaultRamp = 1000;  // microseconds

VoiceState note_of_voice(std::uint8_t* rdram, std::uint32_t voice) { return VoiceState(rdram, voice - VoiceState::kVoice); }

ChannelState channel_of(std::uint8_t* rdram, const SequencePlayer& player, std::uint32_t channel) {
    return ChannelState::element(rdram, player.channels(), channel);
}

}  // namespace player_notes
}  // namespace

// The sound of the channel's instrument whose key map holds both key and velocity, by halving
// over the instrument's sounds (sorted by key zone); 0 when none does. A channel without an
// instrument has none; a bank record that leads outside memory is reported and not followed.
void func_8008FAE0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace player_notes;
    const auto [player_addr, key, velocity, channel] =
        recomp::args<std::uint32_t, std::uint8_t, std::uint8_t, std::uint8_t>(rdram, ctx);
    const SequencePlayer player(rdram, player_addr);
    const std::uint32_t instrument_addr = channel_of(rdram, player, channel).instrument();
    recomp::set_result(ctx, 0u);
    if (instrument_addr == 0 || !game::audio::bank_record_valid(instrument_addr, game::Instrument::kSounds, "instrument")) {
        return;
    }
    const game::Instrument instrument(rdram, instrument_addr);
    std::int32_t low = 1, high = instrument.sound_count();
    if (high > 0 && !game::audio::bank_record_valid(instrument.sounds_address(), kWord * std::uint64_t(high), "sound list")) {
        return;
    }
    while (low <= high) {
        const std::int32_t middle = (low + high) / 2;
        const std::uint32_t sound_addr =
            recomp::load_u32(rdram, instrument.sounds_address() + kWord * static_cast<std::uint32_t>(middle - 1));
        if (!game::audio::bank_record_valid(sound_addr, game::Sound::kSize, "sound")) {
            return;
        }
        const std::uint32_t map_addr = game::Sound(rdram, sound_addr).key_map();
        if (!game::audio::bank_record_valid(map_addr, game::KeyMap::kDetune + 1, "key map")) {
            return;
        }
        const game::KeyMap map(rdram, map_addr);
        if (key >= map.key_min() && key <= map.key_max() && velocity >= map.velocity_min() &&
            velocity <= map.velocity_max()) {
            recomp::set_result(ctx, sound_addr);
            return;
        }
        if (key < map.key_min() || (velocity < map.velocity_min() && key <= map.key_max())) {
            high = middle - 1;
        } else {
            low = middle + 1;
        }
    }
}

// Takes a free note record for a key, velocity and channel onto the end of the sounding list;
// 0 when every note is sounding.
void func_8008FA70(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [player_addr, key, velocity, channel] =
        recomp::args<std::uint32_t, std::uint8_t, std::uint8_t, std::uint8_t>(rdram, ctx);
    const SequencePlayer player(rdram, player_addr);
    const std::uint32_t note_addr = player.free_voices();
    recomp::set_result(ctx, note_addr);
    if (note_addr == 0) {
        return;
    }
    const VoiceState note(rdram, note_addr);
    player.set_free_voices(note.next());
    note.set_next(0);
    if (player.first_voice() == 0) {
        player.set_first_voice(note_addr);
    } else {
        VoiceState(rdram, player.last_voice()).set_next(note_addr);
    }
    player.set_last_voice(note_addr);
    note.set_channel(channel);
    note.set_key(key);
    note.set_velocity(velocity);
    note.voice().set_client_data(note_addr);
}

// Cancels the note's pending tremolo and vibrato steps, stopping each oscillator, until the
// note has none left.
void func_80090A20(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [player_addr, note_addr] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x28);
    const SequencePlayer player(rdram, player_addr);
    const VoiceState note(rdram, note_addr);
    const EventQueue queue = player.events();
    game::audio::ListWalk events("A player's event queue", EventListItem::kSize);
    for (std::uint32_t at = events.step(queue.events()); at != 0;) {
        const EventListItem item(rdram, at);
        const std::uint32_t next = item.next();
        const game::NoteEvent event(rdram, game::audio::queued_event(rdram, at).address());
        const std::int16_t type = game::audio::queued_event(rdram, at).type();
        if ((type == SequencePlayer::kTremoloStep || type == SequencePlayer::kVibratoStep) && event.note() == note_addr) {
            recomp::call_address<void>(rdram, ctx, player.oscillator_stop(), event.oscillator());
            game::audio::drop_queued(rdram, ctx, queue, item);
            const std::uint8_t pending =
                type == SequencePlayer::kTremoloStep ? VoiceState::kTremoloPending : VoiceState::kVibratoPending;
            note.set_flags(note.flags() & ~pending);
            if (note.flags() == 0) {
                return;
            }
        }
        at = events.step(next);
    }
}

// The first sounding note of a key on a channel that has not been released; 0 when none is.
void func_8008F9FC(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [player_addr, key, channel] = recomp::args<std::uint32_t, std::uint8_t, std::uint8_t>(rdram, ctx);
    std::uint32_t found = 0;
    game::audio::ListWalk notes("A sequence player's note list", VoiceState::kSize);
    for (std::uint32_t at = notes.step(SequencePlayer(rdram, player_addr).first_voice()); at != 0;
         at = notes.step(VoiceState(rdram, at).next())) {
        const VoiceState note(rdram, at);
        if (note.key() == key && note.channel() == channel && note.note_phase() != VoiceState::kReleased &&
            note.note_phase() != VoiceState::kReleasedWhileSustained) {
            found = at;
            break;
        }
    }
    recomp::set_result(ctx, found);
}

// Releases the note of a voice over a time: a note still in its attack loses its envelope step;
// the voice fades to silence at priority 0 and a note-end event follows the release.
void func_8008F61C(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace player_notes;
    const auto [player_addr, voice, release_time] = recomp::args<std::uint32_t, std::uint32_t, std::int32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x30);
    const SequencePlayer player(rdram, player_addr);
    const VoiceState note = note_of_voice(rdram, voice);
    if (note.envelope_phase() == VoiceState::kAttack) {
        const EventQueue queue = player.events();
        game::audio::ListWalk events("A player's event queue", EventListItem::kSize);
        for (std::uint32_t at = events.step(queue.events()); at != 0;) {
            const EventListItem item(rdram, at);
            const std::uint32_t next = item.next();
            const AudioEvent event = game::audio::queued_event(rdram, at);
            if (event.type() == SequencePlayer::kEnvelopeStep && event.object() == voice) {
                game::audio::drop_queued(rdram, ctx, queue, item);
            }
            at = events.step(next);
        }
    }
    note.set_velocity(0);
    note.set_envelope_phase(VoiceState::kReleased);
    note.set_envelope_gain(0);
    note.set_envelope_end(player.time() + release_time);
    recomp::call(rdram, ctx, func_8009D7C0, player.synth(), voice, 0);
    recomp::call(rdram, ctx, func_800911E0, player.synth(), voice, 0, release_time);
    const AudioEvent end(rdram, frame.at(0x18));
    end.set_type(SequencePlayer::kNoteEnd);
    end.set_object(voice);
    recomp::call(rdram, ctx, func_80090E3C, player.events_address(), end.address(), release_time);
}

// Returns the note of a voice from the sounding list to the front of the free list; nothing
// when no sounding note holds the voice.
void func_8008F7F0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace player_notes;
    const auto [player_addr, voice] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    const SequencePlayer player(rdram, player_addr);
    const std::uint32_t note_addr = note_of_voice(rdram, voice).address();
    std::uint32_t previous = 0;
    game::audio::ListWalk notes("A sequence player's note list", VoiceState::kSize);
    for (std::uint32_t at = notes.step(player.first_voice()); at != 0;
         previous = at, at = notes.step(VoiceState(rdram, at).next())) {
        if (at != note_addr) {
            continue;
        }
        const VoiceState note(rdram, at);
        if (previous == 0) {
            player.set_first_voice(note.next());
        } else {
            VoiceState(rdram, previous).set_next(note.next());
        }
        if (player.last_voice() == at) {
            player.set_last_voice(previous);
        }
        note.set_next(player.free_voices());
        player.set_free_voices(at);
        return;
    }
}

// Whether a voice's note may be ended at a kill time: its note-end event due later is dropped
// (1); one due by then stays (0); without one the result is 1.
void func_8008F748(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [player_addr, voice, kill_time] = recomp::args<std::uint32_t, std::uint32_t, std::int32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    const EventQueue queue = SequencePlayer(rdram, player_addr).events();
    std::int32_t time = 0;
    game::audio::ListWalk events("A player's event queue", EventListItem::kSize);
    for (std::uint32_t at = events.step(queue.events()); at != 0; at = events.step(EventListItem(rdram, at).next())) {
        const EventListItem item(rdram, at);
        time += item.delta();
        const AudioEvent event = game::audio::queued_event(rdram, at);
        if (event.type() == SequencePlayer::kNoteEnd && event.object() == voice) {
            if (time <= kill_time) {
                recomp::set_result(ctx, 0);
                return;
            }
            game::audio::drop_queued(rdram, ctx, queue, item);
            break;
        }
    }
    recomp::set_result(ctx, 1);
}

// Microseconds until the note's envelope segment ends, or 1000 once it has ended.
void func_8008F570(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace player_notes;
    const auto [note_addr, now] = recomp::args<std::uint32_t, std::int32_t>(rdram, ctx);
    const std::int32_t left = VoiceState(rdram, note_addr).envelope_end() - now;
    recomp::set_result(ctx, left >= 0 ? left : kDefaultRamp);
}

// The note's pan: its channel's pan moved by its sound's own pan, within 0..127.
void func_8008F9B4(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace player_notes;
    const auto [note_addr, player_addr] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    const VoiceState note(rdram, note_addr);
    const std::int32_t pan = channel_of(rdram, SequencePlayer(rdram, player_addr), note.channel()).pan() - 64 +
                             game::Sound(rdram, note.sound()).sample_pan();
    recomp::set_result(ctx, pan < 0 ? 0 : pan > 127 ? 127 : pan);
}

// The note's volume: tremolo, velocity and envelope gain times channel, sound and player volume,
// in the game's 32-bit steps.
void func_8008F594(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace player_notes;
    const auto [note_addr, player_addr] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    const VoiceState note(rdram, note_addr);
    const SequencePlayer player(rdram, player_addr);
    const std::uint32_t a = (std::uint32_t{note.tremolo()} * note.velocity() * note.envelope_gain()) >> 6;
    const std::int32_t b = (std::int32_t{channel_of(rdram, player, note.channel()).volume()} *
                            game::Sound(rdram, note.sound()).sample_volume() * player.volume()) >>
                           14;
    const std::uint32_t product = a * static_cast<std::uint32_t>(b);
    recomp::set_result(ctx, static_cast<std::int16_t>(recomp::low_half(product >> 15)));
}

// The pitch ratio of a number of cents: the one-cent ratio of the game's data raised to it by
// repeated squaring.
void func_8008E980(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [cents] = recomp::args<std::int32_t>(rdram, ctx);
    float ratio = 1.0f;
    float x = recomp::load_f32(rdram, cents >= 0 ? game::kCentUpRatio : game::kCentDownRatio);
    // The magnitude as an unsigned count, so that the most negative value ends too.
    std::uint32_t left = cents >= 0 ? static_cast<std::uint32_t>(cents) : 0u - static_cast<std::uint32_t>(cents);
    while (left != 0) {
        if ((left & 1) != 0) {
            ratio = ratio * x;
        }
        x = x * x;
        left >>= 1;
    }
    recomp::set_result(ctx, ratio);
}
