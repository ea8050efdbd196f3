// The reader of compact sequences: up to sixteen tracks of MIDI-like events in one block, packed
// with back-references to earlier bytes and with loop markers whose counters live in the data.
// Each CompactSequence is read by the one thread that plays it (the audio thread for a music
// player, the game-loop thread when the music driver computes a marker); nothing here locks.
//
// Sequence data is outside data: every byte is taken only from the console's memory. A track
// whose reading leaves that memory ends there, reported on stderr, as if it held an end of track.
#include <cstdint>
#include <cstdio>

#include "recomp/game_code.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "shared/float_steps.hpp"

using game::AudioEvent;
using game::CompactSequence;
using game::CompactSequenceHeader;
using game::CompactSequenceMarker;
using game::MidiEvent;

namespace {
namespace compact_sequence_reader {

constexpr std::uint32_t kTracks = CompactSequenceHeader::kTracks;
constexpr std::uint8_t kCode = 0xFE, kMeta = 0xFF, kStatusBit = 0x80, kMoreBit = 0x80, kGroupBits = 0x7F;
enum : std::uint8_t { kTempoMeta = 0x51, kTrackEndMeta = 0x2F, kLoopStartMeta = 0x2E, kLoopEndMeta = 0x2D };
enum : std::uint8_t { kProgramChange = 0xC0, kChannelPressure = 0xD0, kNoteOn = 0x90 };
constexpr std::uint8_t kEndlessLoop = 0xFF;
constexpr std::uint32_t kLoopEndBytes = 6, kTempoBytes = 3;
// Events read for a marker without the ticks moving before the search gives up (a sequence that
// loops for ever without time passing).
constexpr std::uint32_t kMarkerStallLimit = 1u << 12;

// One pass over a sequence's reading state. `outside` is set when a byte the pass needs lies
// outside the console's memory; such a byte reads as 0.
struct Reader {
    std::uint8_t* rdram;
    CompactSequence seq;
    bool outside = false;

    std::uint8_t fetch(std::uint32_t addr) {
        if (!recomp::console_memory_range_valid(addr, 1)) {
            outside = true;
            return 0;
        }
        return recomp::load_u8(rdram, addr);
    }

    // The track's next byte: from its back-reference while one is being copied, else from the
    // track itself, where a code byte starts a literal or a back-reference.
    std::uint8_t next_byte(std::uint32_t t) {
        if (seq.copy_count(t) != 0) {
            const std::uint32_t from = seq.copy_from(t);
            seq.set_copy_from(t, from + 1);
            seq.set_copy_count(t, static_cast<std::uint8_t>(seq.copy_count(t) - 1));
            return fetch(from);
        }
        const std::uint32_t at = seq.track(t);
        const std::uint8_t b = fetch(at);
        seq.set_track(t, at + 1);
        if (b != kCode || outside) {
            return b;
        }
        const std::uint8_t hi = fetch(at + 1);
        if (hi == kCode) {
            seq.set_track(t, at + 2);
            return kCode;
        }
        const std::uint8_t lo = fetch(at + 2);
        const std::uint8_t length = fetch(at + 3);
        seq.set_track(t, at + 4);
        const std::uint32_t from = at - (std::uint32_t{hi} << 8 | lo);
        seq.set_copy_from(t, from + 1);
        seq.set_copy_count(t, static_cast<std::uint8_t>(length - 1));
        return fetch(from);
    }

    // A variable-length number: seven bits a byte, most significant first.
    std::uint32_t next_number(std::uint32_t t) {
        std::uint32_t value = 0;
        std::uint8_t b = 0;
        do {
            b = next_byte(t);
            value = value << 7 | (b & kGroupBits);
        } while ((b & kMoreBit) != 0 && !outside);
        return value;
    }

    std::uint32_t division() {
        const std::uint32_t at = seq.data() + CompactSequenceHeader::kDivision;
        return recomp::console_memory_range_valid(at, 4) ? recomp::load_u32(rdram, at) : 0;
    }

    void end_track(std::uint32_t t, const AudioEvent& event) {
        seq.set_track_mask(seq.track_mask() & ~(1u << t));
        event.set_type(seq.track_mask() == 0 ? CompactSequence::kSequenceEnd : CompactSequence::kTrackEnd);
    }

    // Loop end: its six bytes lie at the track pointer itself. The current count is rewritten in
    // the data, so the loop is ready again once it has played out.
    void loop_end(std::uint32_t t) {
        const std::uint32_t p = seq.track(t);
        if (!recomp::console_memory_range_valid(p, kLoopEndBytes)) {
            outside = true;
            return;
        }
        const std::uint8_t count = recomp::load_u8(rdram, p), current = recomp::load_u8(rdram, p + 1);
        if (current == 0) {
            recomp::store_u8(rdram, p + 1, count);
            seq.set_track(t, p + kLoopEndBytes);
            return;
        }
        if (current != kEndlessLoop) {
            recomp::store_u8(rdram, p + 1, static_cast<std::uint8_t>(current - 1));
        }
        std::uint32_t distance = 0;
        for (std::uint32_t i = 2; i < kLoopEndBytes; i++) distance = distance << 8 | recomp::load_u8(rdram, p + i);
        seq.set_track(t, p + kLoopEndBytes - distance);
    }

    // Reads track t's event into the event record; false when the track ended.
    bool read_event(std::uint32_t t, const AudioEvent& event) {
        const MidiEvent midi(rdram, event.address());
        std::uint8_t first = next_byte(t);
        if (first == kMeta && !outside) {
            const std::uint8_t meta = next_byte(t);
            switch (meta) {
                case kTempoMeta:
                    event.set_type(CompactSequence::kTempo);
                    midi.set_status(kMeta);
                    midi.set_data1(kTempoMeta);
                    for (std::uint32_t i = 0; i < kTempoBytes; i++) midi.set_tempo(i, next_byte(t));
                    seq.set_running_status(t, 0);
                    break;
                case kTrackEndMeta:
                    end_track(t, event);
                    return false;
                case kLoopStartMeta:
                    next_byte(t);
                    next_byte(t);
                    event.set_type(CompactSequence::kLoopStart);
                    seq.set_running_status(t, 0);
                    break;
                case kLoopEndMeta:
                    loop_end(t);
                    event.set_type(CompactSequence::kLoopEnd);
                    seq.set_running_status(t, 0);
                    break;
                default:
                    break;  // no other meta event occurs; the record keeps its type
            }
            return true;
        }
        std::uint8_t status = seq.running_status(t);
        if ((first & kStatusBit) != 0) {
            status = first;
            seq.set_running_status(t, status);
            first = next_byte(t);
        }
        event.set_type(CompactSequence::kChannelMessage);
        midi.set_status(status);
        midi.set_data1(first);
        const std::uint8_t kind = status & 0xF0;
        midi.set_data2(kind == kProgramChange || kind == kChannelPressure ? 0 : next_byte(t));
        if (kind == kNoteOn) {
            midi.set_duration(next_number(t));
        }
        return true;
    }

    // Takes off every playing track's pending delta the delta last returned, once.
    void settle_deltas() {
        if (seq.delta_pending() == 0) {
            return;
        }
        for (std::uint32_t t = 0; t < kTracks; t++) {
            if ((seq.track_mask() & (1u << t)) != 0) {
                seq.set_track_delta(t, seq.track_delta(t) - seq.last_delta());
            }
        }
    }

    void initialise(std::uint32_t data) {
        seq.set_data(data);
        seq.set_track_mask(0);
        seq.set_ticks(0);
        seq.set_last_delta(0);
        seq.set_delta_pending(1);
        const bool header_valid = recomp::console_memory_range_valid(data, CompactSequenceHeader::kSize);
        if (!header_valid) {
            std::fprintf(stderr, "A compact sequence at 0x%08X lies outside the console's memory; it has no tracks\n",
                         data);
        }
        const CompactSequenceHeader header(rdram, data);
        for (std::uint32_t t = 0; t < kTracks; t++) {
            seq.set_running_status(t, 0);
            seq.set_copy_from(t, 0);
            seq.set_copy_count(t, 0);
            seq.set_track_delta(t, 0);
            const std::uint32_t offset = header_valid ? header.track_offset(t) : 0;
            seq.set_track(t, offset == 0 ? 0 : data + offset);
            if (offset != 0) {
                seq.set_track_mask(seq.track_mask() | 1u << t);
                seq.set_track_delta(t, next_number(t));
                drop_track_if_outside(t);
            }
        }
        seq.set_quarter_notes_per_tick(
            recomp::f64_to_f32(1.0 / recomp::f32_to_f64(recomp::u32_to_f32(division()))));
    }

    void drop_track_if_outside(std::uint32_t t) {
        if (outside) {
            std::fprintf(stderr, "Track %u of the compact sequence at 0x%08X runs outside the console's memory; it ends there\n",
                         t, seq.data());
            seq.set_track_mask(seq.track_mask() & ~(1u << t));
            outside = false;
        }
    }
};

// Copies a reading position between a sequence and a marker (either way; the delta flag is not
// part of a position).
template <typename From, typename To>
void copy_position(const From& from, const To& to) {
    to.set_track_mask(from.track_mask());
    to.set_ticks(from.ticks());
    to.set_last_delta(from.last_delta());
    for (std::uint32_t t = 0; t < kTracks; t++) {
        to.set_track(t, from.track(t));
        to.set_copy_from(t, from.copy_from(t));
        to.set_copy_count(t, from.copy_count(t));
        to.set_running_status(t, from.running_status(t));
        to.set_track_delta(t, from.track_delta(t));
    }
}

}  // namespace compact_sequence_reader
}  // namespace

// Sets a sequence's reading state up at the start of the block of sequence data.
void func_8008E3DC(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace compact_sequence_reader;
    const auto [seq_addr, data] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    Reader{rdram, CompactSequence(rdram, seq_addr)}.initialise(data);
}

// The ticks until the sequence's next event, through the u32 at a1; 0 when no track plays.
void func_8008E7CC(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace compact_sequence_reader;
    const auto [seq_addr, out] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    const CompactSequence seq(rdram, seq_addr);
    if (seq.track_mask() == 0) {
        recomp::set_result(ctx, 0);
        return;
    }
    Reader reader{rdram, seq};
    reader.settle_deltas();
    std::uint32_t smallest = 0xFFFFFFFF;
    for (std::uint32_t t = 0; t < kTracks; t++) {
        if ((seq.track_mask() & (1u << t)) != 0 && seq.track_delta(t) < smallest) {
            smallest = seq.track_delta(t);
        }
    }
    seq.set_delta_pending(0);
    seq.set_last_delta(smallest);
    recomp::store_u32(rdram, out, smallest);
    recomp::set_result(ctx, 1);
}

// Reads the sequence's next event, the earliest of its playing tracks (the lowest track on ties).
// With no track playing it gives a sequence end at 0 ticks.
void func_8008E0E4(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace compact_sequence_reader;
    const auto [seq_addr, event_addr] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    const CompactSequence seq(rdram, seq_addr);
    const AudioEvent event(rdram, event_addr);
    const MidiEvent midi(rdram, event_addr);
    Reader reader{rdram, seq};
    reader.settle_deltas();
    std::uint32_t chosen = kTracks;
    for (std::uint32_t t = 0; t < kTracks; t++) {
        if ((seq.track_mask() & (1u << t)) != 0 && (chosen == kTracks || seq.track_delta(t) < seq.track_delta(chosen))) {
            chosen = t;
        }
    }
    if (chosen == kTracks) {
        event.set_type(CompactSequence::kSequenceEnd);
        midi.set_ticks(0);
        seq.set_last_delta(0);
        seq.set_delta_pending(1);
        return;
    }
    const std::uint32_t delta = seq.track_delta(chosen);
    if (reader.read_event(chosen, event)) {
        seq.set_track_delta(chosen, seq.track_delta(chosen) + reader.next_number(chosen));
    }
    if (reader.outside) {  // the event, or the delta after it, runs outside: the track ends here
        reader.drop_track_if_outside(chosen);
        event.set_type(seq.track_mask() == 0 ? CompactSequence::kSequenceEnd : CompactSequence::kTrackEnd);
    }
    midi.set_ticks(static_cast<std::int32_t>(delta));
    seq.set_ticks(seq.ticks() + delta);
    seq.set_last_delta(delta);
    seq.set_delta_pending(1);
}

// The next byte of track a1, through the track's back-references.
void func_8008DFC0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace compact_sequence_reader;
    const auto [seq_addr, track] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    Reader reader{rdram, CompactSequence(rdram, seq_addr)};
    recomp::set_result(ctx, reader.next_byte(track % kTracks));
}

// One variable-length number of a track; the sequence and track come in t2 and t3.
void func_8008E084(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace compact_sequence_reader;
    const auto [seq_addr, track] = recomp::registers<std::uint32_t, std::uint32_t>(ctx, reg::t2, reg::t3);
    Reader reader{rdram, CompactSequence(rdram, seq_addr)};
    recomp::set_result(ctx, reader.next_number(track % kTracks));
}

// The reading position just before the first event at or after the given ticks (or before the
// sequence's end), computed over a reading state of its own.
void func_8008E4F0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace compact_sequence_reader;
    const auto [seq_addr, marker_addr, target] = recomp::args<std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    constexpr std::uint32_t kStateAt = 0x18, kEventAt = kStateAt + CompactSequence::kSize;
    recomp::Frame frame(ctx, kEventAt + AudioEvent::kSize + 8);
    const CompactSequence seq(rdram, seq_addr);
    const CompactSequence search(rdram, frame.at(kStateAt));
    const AudioEvent event(rdram, frame.at(kEventAt));
    const CompactSequenceMarker marker(rdram, marker_addr);
    recomp::call(rdram, ctx, func_8008E3DC, search.address(), seq.data());
    std::uint32_t stalled = 0, last_ticks = 0;
    do {
        copy_position(search, marker);
        recomp::call(rdram, ctx, func_8008E0E4, search.address(), event.address());
        stalled = search.ticks() == last_ticks ? stalled + 1 : 0;
        last_ticks = search.ticks();
        if (stalled == kMarkerStallLimit) {
            std::fprintf(stderr, "The compact sequence at 0x%08X loops without time passing; its marker stops at tick %u\n",
                         seq.data(), last_ticks);
            break;
        }
    } while (event.type() != CompactSequence::kSequenceEnd && search.ticks() < target);
}

// Saves the sequence's reading position into a marker.
void func_8008DE80(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace compact_sequence_reader;
    const auto [seq_addr, marker_addr] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    copy_position(CompactSequence(rdram, seq_addr), CompactSequenceMarker(rdram, marker_addr));
}

// Puts a saved reading position back; the delta flag stays as it is.
void func_8008DF20(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace compact_sequence_reader;
    const auto [seq_addr, marker_addr] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    copy_position(CompactSequenceMarker(rdram, marker_addr), CompactSequence(rdram, seq_addr));
}

// The ticks the sequence has read so far.
void func_8008E65C(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [seq_addr] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::set_result(ctx, CompactSequence(rdram, seq_addr).ticks());
}

// The ticks a number of seconds lasts at a tempo (microseconds per quarter note).
void func_8008E664(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace compact_sequence_reader;
    const auto [seq_addr, seconds, tempo] = recomp::args<std::uint32_t, float, std::uint32_t>(rdram, ctx);
    Reader reader{rdram, CompactSequence(rdram, seq_addr)};
    const double usec = recomp::f32_to_f64(seconds) * game::kCompactSecondsToTicksUsec.load(rdram);
    const double ticks = recomp::u32_to_f64(reader.division()) * usec / recomp::u32_to_f64(tempo);
    recomp::set_result(ctx, recomp::trunc_to_u32(ticks));
}

// The seconds a number of ticks lasts at a tempo (microseconds per quarter note).
void func_8008E760(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace compact_sequence_reader;
    const auto [seq_addr, ticks, tempo] = recomp::args<std::uint32_t, std::int32_t, std::uint32_t>(rdram, ctx);
    Reader reader{rdram, CompactSequence(rdram, seq_addr)};
    const float usec = recomp::s32_to_f32(ticks) * recomp::u32_to_f32(tempo);
    const double per_second = recomp::f32_to_f64(recomp::u32_to_f32(reader.division())) *
                              game::kCompactTicksToSecondsUsec.load(rdram);
    recomp::set_result(ctx, game::divided_by(usec, per_second));
}
