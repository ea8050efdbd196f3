// The reader of standard MIDI sequences in memory (format 0, one track, ticks per quarter note):
// opening, one event at a time with delta times and running status, peeking at the next delta,
// markers that save and restore a read position for looping, and the conversions between
// seconds and ticks. The MIDI sequence player calls it on the audio thread; a sequence belongs to
// whoever gave it to the player. Multi-byte numbers are big-endian and read a byte at a time, so
// the data may start at any address. A byte outside the console's memory reads as 0, so a number
// that runs off the end of memory ends there.
#include <cstdint>

#include "recomp/game_code.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "shared/float_steps.hpp"

using game::AudioEvent;
using game::MidiEvent;
using game::SequenceMarker;
using game::StandardSequence;

namespace {
namespace midi_sequence_reader {

constexpr std::uint32_t kHeaderChunk = 0x4D546864, kTrackChunk = 0x4D54726B;  // "MThd", "MTrk"
constexpr std::uint8_t kMetaStatus = 0xFF, kTempoMeta = 0x51, kEndOfTrackMeta = 0x2F;
constexpr std::uint8_t kStatusBit = 0x80, kProgramChange = 0xC, kChannelPressure = 0xD;
constexpr std::uint16_t kSmpteDivision = 0x8000;

std::uint8_t read_byte(std::uint8_t* rdram, const StandardSequence& sequence) {
    const std::uint32_t at = sequence.position();
    sequence.set_position(at + 1);
    return recomp::console_memory_range_valid(at, 1) ? recomp::load_u8(rdram, at) : 0;
}

// Whether the read position has reached the end of the data (unsigned, as the peek compares).
bool at_data_end(const StandardSequence& sequence) {
    return sequence.position() >= sequence.data() + static_cast<std::uint32_t>(sequence.length());
}

struct ReadState {
    std::uint32_t position;
    std::int16_t running_status;
    std::int32_t tick_count;
};
ReadState save(const StandardSequence& s) { return {s.position(), s.running_status(), s.tick_count()}; }
void restore(const StandardSequence& s, const ReadState& state) {
    s.set_position(state.position);
    s.set_running_status(state.running_status);
    s.set_tick_count(state.tick_count);
}
void set_marker(const SequenceMarker& marker, const ReadState& state) {
    marker.set_position(state.position);
    marker.set_running_status(state.running_status);
    marker.set_tick_count(state.tick_count);
}

}  // namespace midi_sequence_reader
}  // namespace

// Reads a 32-bit number, first byte highest.
void func_8009D668(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace midi_sequence_reader;
    const auto [sequence_addr] = recomp::args<std::uint32_t>(rdram, ctx);
    const StandardSequence sequence(rdram, sequence_addr);
    std::uint32_t value = 0;
    for (int i = 0; i < 4; i++) {
        value = (value << 8) | read_byte(rdram, sequence);
    }
    recomp::set_result(ctx, value);
}

// Reads a 16-bit number, first byte highest, sign-extended.
void func_8009D6B8(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace midi_sequence_reader;
    const auto [sequence_addr] = recomp::args<std::uint32_t>(rdram, ctx);
    const StandardSequence sequence(rdram, sequence_addr);
    const std::uint8_t high = read_byte(rdram, sequence);
    const std::uint8_t low = read_byte(rdram, sequence);
    recomp::set_result(ctx, static_cast<std::int16_t>(recomp::low_half((std::uint32_t{high} << 8) | low)));
}

// Reads a variable-length number: seven bits a byte, highest first, until a byte without bit 7.
void func_8009D1E8(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace midi_sequence_reader;
    const auto [sequence_addr] = recomp::args<std::uint32_t>(rdram, ctx);
    const StandardSequence sequence(rdram, sequence_addr);
    std::uint32_t value = 0;
    std::uint8_t byte = 0;
    do {
        byte = read_byte(rdram, sequence);
        value = (value << 7) + (byte & 0x7Fu);
    } while ((byte & kStatusBit) != 0);
    recomp::set_result(ctx, value);
}

// Opens a sequence on its data: checks the header chunk (format 0, one track, ticks per quarter
// note) and stands at the track's first event. A header it does not take stops it early,
// leaving the track start unset.
void func_8009D6E8(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace midi_sequence_reader;
    const auto [sequence_addr, data, length] = recomp::args<std::uint32_t, std::uint32_t, std::int32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    const StandardSequence sequence(rdram, sequence_addr);
    sequence.set_data(data);
    sequence.set_position(data);
    sequence.set_length(length);
    sequence.set_running_status(0);
    sequence.set_tick_count(0);
    auto read32 = [&] { return recomp::call<std::uint32_t>(rdram, ctx, func_8009D668, sequence.address()); };
    auto read16 = [&] { return recomp::call<std::int16_t>(rdram, ctx, func_8009D6B8, sequence.address()); };
    if (read32() != kHeaderChunk) {
        return;
    }
    read32();
    if (read16() != 0) {
        return;
    }
    if (read16() != 1) {
        return;
    }
    const std::int16_t division = read16();
    sequence.set_division(division);
    if ((static_cast<std::uint16_t>(division) & kSmpteDivision) != 0) {
        return;
    }
    sequence.set_quarter_notes_per_tick(recomp::f64_to_f32(1.0 / recomp::s32_to_f64(division)));
    if (read32() != kTrackChunk) {
        return;
    }
    read32();
    sequence.set_track(sequence.position());
}

// Reads the next event into event out: a MIDI channel message (running status when the byte has
// no status bit), a tempo change or the end of the track. Another meta type writes no event and
// leaves the reader behind its type byte.
void func_8009D234(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace midi_sequence_reader;
    const auto [sequence_addr, event_addr] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    const StandardSequence sequence(rdram, sequence_addr);
    const MidiEvent event(rdram, event_addr);
    const AudioEvent header(rdram, event_addr);
    const std::int32_t delta = recomp::call(rdram, ctx, func_8009D1E8, sequence_addr);
    sequence.set_tick_count(sequence.tick_count() + delta);
    const std::uint8_t byte = read_byte(rdram, sequence);
    if (byte != kMetaStatus) {
        header.set_type(StandardSequence::kMidiEvent);
        event.set_ticks(delta);
        if ((byte & kStatusBit) != 0) {
            event.set_status(byte);
            event.set_data1(read_byte(rdram, sequence));
            sequence.set_running_status(byte);
        } else {
            event.set_status(recomp::low_byte(static_cast<std::uint32_t>(sequence.running_status())));
            event.set_data1(byte);
        }
        const std::uint8_t kind = event.status() >> 4;
        event.set_data2(kind == kProgramChange || kind == kChannelPressure ? 0 : read_byte(rdram, sequence));
        return;
    }
    const std::uint8_t meta = read_byte(rdram, sequence);
    if (meta == kTempoMeta) {
        header.set_type(StandardSequence::kTempoEvent);
        event.set_ticks(delta);
        event.set_status(kMetaStatus);
        event.set_data1(kTempoMeta);
        event.set_data2(read_byte(rdram, sequence));
        for (std::uint32_t i = 0; i < 3; i++) {
            event.set_tempo(i, read_byte(rdram, sequence));
        }
    } else if (meta == kEndOfTrackMeta) {
        header.set_type(StandardSequence::kEndEvent);
        event.set_ticks(delta);
        event.set_status(kMetaStatus);
        event.set_data1(kEndOfTrackMeta);
        event.set_data2(read_byte(rdram, sequence));
    }
    sequence.set_running_status(0);
}

// Peeks at the next event's delta time without moving the reader: 1 with the delta stored, 0
// at the end of the data.
void func_8009D610(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace midi_sequence_reader;
    const auto [sequence_addr, delta_addr] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    const StandardSequence sequence(rdram, sequence_addr);
    if (at_data_end(sequence)) {
        recomp::set_result(ctx, 0);
        return;
    }
    const std::uint32_t position = sequence.position();
    const std::uint32_t delta = recomp::call<std::uint32_t>(rdram, ctx, func_8009D1E8, sequence_addr);
    recomp::store_u32(rdram, delta_addr, delta);
    sequence.set_position(position);
    recomp::set_result(ctx, 1);
}

// Saves the sequence's read position, tick count and running status in a marker.
void func_8009D1A0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace midi_sequence_reader;
    const auto [sequence_addr, marker_addr] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    set_marker(SequenceMarker(rdram, marker_addr), save(StandardSequence(rdram, sequence_addr)));
}

// Moves the sequence back (or on) to a marker's read position, tick count and running status.
void func_8009D1BC(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace midi_sequence_reader;
    const auto [sequence_addr, marker_addr] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    const SequenceMarker marker(rdram, marker_addr);
    restore(StandardSequence(rdram, sequence_addr), {marker.position(), marker.running_status(), marker.tick_count()});
}

// The tick time of the last event read.
void func_8009D1D8(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [sequence_addr] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::set_result(ctx, StandardSequence(rdram, sequence_addr).tick_count());
}

// Makes a marker at the first event whose tick time is at or after a time, or just behind the
// end of the track when none is; the reader's own place is kept. The search also stops where the
// data ends, so a track without its end event cannot run it past the data.
void func_8009D3B8(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace midi_sequence_reader;
    const auto [sequence_addr, marker_addr, time] = recomp::args<std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x40);
    const StandardSequence sequence(rdram, sequence_addr);
    const SequenceMarker marker(rdram, marker_addr);
    if (time == 0) {
        set_marker(marker, {sequence.track(), 0, 0});
        marker.set_ticks(0);
        return;
    }
    const ReadState saved = save(sequence);
    restore(sequence, {sequence.track(), 0, 0});
    const AudioEvent event(rdram, frame.at(0x18));
    for (;;) {
        const ReadState before = save(sequence);
        if (at_data_end(sequence)) {
            set_marker(marker, before);
            break;
        }
        recomp::call(rdram, ctx, func_8009D234, sequence_addr, event.address());
        if (event.type() == StandardSequence::kEndEvent) {
            set_marker(marker, save(sequence));
            break;
        }
        if (static_cast<std::uint32_t>(sequence.tick_count()) >= time) {
            set_marker(marker, before);
            break;
        }
    }
    marker.set_ticks(sequence.tick_count());
    restore(sequence, saved);
}

// Seconds to ticks at a tempo (microseconds per quarter note); a result that is negative or
// does not fit in 32 bits gives 0xFFFFFFFF.
void func_8009D4D8(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [sequence_addr, seconds, tempo] = recomp::args<std::uint32_t, float, std::uint32_t>(rdram, ctx);
    const double usec = recomp::f32_to_f64(seconds) * game::kSecondsToTicksUsec.load(rdram);
    const double division = recomp::s32_to_f64(StandardSequence(rdram, sequence_addr).division());
    recomp::set_result(ctx, recomp::trunc_to_u32(division * usec / recomp::u32_to_f64(tempo)));
}

// Ticks to seconds at a tempo (microseconds per quarter note).
void func_8009D5BC(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [sequence_addr, ticks, tempo] = recomp::args<std::uint32_t, std::int32_t, std::uint32_t>(rdram, ctx);
    const float product = recomp::s32_to_f32(ticks) * recomp::u32_to_f32(tempo);
    const double division = recomp::s32_to_f64(StandardSequence(rdram, sequence_addr).division());
    const double per_second = division * game::kTicksToSecondsUsec.load(rdram);
    recomp::set_result(ctx, game::divided_by(product, per_second));
}
