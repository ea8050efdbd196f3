// The MIDI sequence reader over small standard MIDI files in synthetic RDRAM: opening and the
// headers it refuses, numbers, events with running status and meta events, peeking, markers
// and the seconds-ticks conversions.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "midi_file.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

namespace {
namespace midi_sequence_reader_test {

using game::MidiEvent;
using game::SequenceMarker;
using game::StandardSequence;
using test::audio::kTrackOffset;
using test::audio::midi_file;

// Each record gets its own 64-byte slot and is reached by address, so the tests can read back
// exactly what the game code wrote.
constexpr std::uint32_t kSequence = 0x80400000, kMarker = 0x80400040, kEvent = 0x80400080, kDelta = 0x804000C0;
// The address is odd, so multi-byte numbers in the file fall on unaligned addresses and have to be
// put together from single bytes.
constexpr std::uint32_t kData = 0x80410001;  // any byte address will do

// Note on at 0; its note off by running status 96 ticks later; a program change; a tempo change
// of 0x07A120 (500000 us per quarter note); a data byte after the meta (status 0 then); the end.
const std::vector<std::uint8_t> kTrack = {
    0x00, 0x90, 0x3C, 0x64,                    // tick 0
    0x60, 0x3C, 0x00,                          // tick 96
    0x00, 0xC5, 0x10,                          // tick 96
    0x81, 0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,  // tick 224
    0x10, 0x3C, 0x40,                          // tick 240
    0x00, 0xFF, 0x2F, 0x00,                    // tick 240
};

// The game functions work on records in RDRAM, and the view members below look at the same
// addresses. A test calls a function by its address, then checks the effect through the views. The
// views read memory when asked, so they can be built before anything is staged.
class MidiSequenceReaderTest : public RdramTest {
protected:
    void open(const std::vector<std::uint8_t>& file) { test::audio::open_sequence(rdram, &ctx, kSequence, kData, file); }
    // Reads one event: the sequence's position, tick count and running status move on, and the
    // result goes to kEvent, where type() and the event view find it.
    void read() { recomp::call(rdram, &ctx, func_8009D234, kSequence, kEvent); }
    std::int16_t type() const { return game::AudioEvent(rdram, kEvent).type(); }
    // Runs the search for a tick time and returns the marker's position as an offset into the
    // track data, so expectations can be counted in bytes of the track.
    std::uint32_t make_marker(std::uint32_t time) {
        recomp::call(rdram, &ctx, func_8009D3B8, kSequence, kMarker, time);
        return marker.position() - (kData + kTrackOffset);
    }

    // One register context serves all calls of a test. It needs a stack pointer because the game
    // functions are called with the console's own calling convention.
    RegisterContext ctx = test::context_with_stack(kTestStackTop);
    StandardSequence sequence{rdram, kSequence};
    SequenceMarker marker{rdram, kMarker};
    MidiEvent event{rdram, kEvent};
};

TEST_F(MidiSequenceReaderTest, OpeningStandsAtTheTrackWithTicksPerQuarterNote) {
    open(midi_file(kTrack, 96));
    EXPECT_EQ(sequence.data(), kData);
    EXPECT_EQ(sequence.track(), kData + kTrackOffset);
    EXPECT_EQ(sequence.position(), kData + kTrackOffset);
    EXPECT_EQ(sequence.tick_count(), 0);
    EXPECT_EQ(sequence.running_status(), 0);
    EXPECT_EQ(sequence.division(), 96);
    // The reciprocal is stored as a float. 96 ticks per quarter note give exactly the float
    // nearest to 1/96, so plain equality will do.
    EXPECT_EQ(sequence.quarter_notes_per_tick(), 1.0f / 96.0f);
}

TEST_F(MidiSequenceReaderTest, HeadersItDoesNotTakeLeaveTheTrackStartUnset) {
    std::vector<std::uint8_t> wrong_magic = midi_file(kTrack);
    // The last letter of the "MThd" chunk name, which takes bytes 0 to 3.
    wrong_magic[3] = 'x';
    std::vector<std::uint8_t> no_track = midi_file(kTrack);
    // The header chunk takes 14 bytes (4 of name, 4 of length, 6 of data), so byte 14 is the first
    // letter of "MTrk".
    no_track[14] = 'X';
    // The division 0xE728 has its top bit set, which in a standard MIDI file means SMPTE time and
    // not ticks per quarter note.
    const std::vector<std::vector<std::uint8_t>> files = {
        wrong_magic, midi_file(kTrack, 96, 1), midi_file(kTrack, 96, 0, 2), midi_file(kTrack, 0xE728), no_track};
    for (const auto& file : files) {
        // A marked value is written before each file, so neither a stray write nor a value left by
        // the previous file can pass for an untouched field.
        sequence.set_track(0x12345678);
        open(file);
        EXPECT_EQ(sequence.track(), 0x12345678u);
        // The length is stored even for a refused file, so a set length does not show that the
        // open succeeded.
        EXPECT_EQ(sequence.length(), static_cast<std::int32_t>(file.size()));
    }
}

TEST_F(MidiSequenceReaderTest, NumbersReadBigEndianAndVariableLength) {
    // Here length is the number of bytes the reader must consume, which can be less than the
    // number staged.
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::uint32_t value, length;
    };
    // Each byte gives 7 bits, highest first, and a clear top bit ends the number. 0x81 0x00 is 1 *
    // 128 + 0 = 128, and 0xFF 0x7F is 127 * 128 + 127 = 16383. In 0x7F 0xFF the first byte already
    // ends the number, so the second stays unread.
    const std::vector<Case> cases = {{{0x00}, 0, 1}, {{0x81, 0x00}, 128, 2}, {{0xFF, 0x7F}, 16383, 2},
                                     {{0x7F, 0xFF}, 127, 1}, {{0x81, 0x80, 0x80, 0x00}, 0x200000, 4}};
    for (const Case& c : cases) {
        test::stage_bytes(rdram, kData, c.bytes);
        sequence.set_position(kData);
        EXPECT_EQ(recomp::call<std::uint32_t>(rdram, &ctx, func_8009D1E8, kSequence), c.value);
        EXPECT_EQ(sequence.position(), kData + c.length);
    }
    // The same bytes serve two fixed-width reads in a row: four bytes unsigned, then two bytes
    // signed, so 0xFFFE comes back as -2 and the position moves by 4 + 2.
    test::stage_bytes(rdram, kData, {0x4D, 0x54, 0x68, 0x64, 0xFF, 0xFE});
    sequence.set_position(kData);
    EXPECT_EQ(recomp::call<std::uint32_t>(rdram, &ctx, func_8009D668, kSequence), 0x4D546864u);
    EXPECT_EQ(recomp::call(rdram, &ctx, func_8009D6B8, kSequence), -2);
    EXPECT_EQ(sequence.position(), kData + 6);

    // A number still running where the console's memory ends ends there.
    const std::uint32_t last = recomp::kKseg0Base + recomp::kConsoleMemorySize - 1;
    // Both bytes have the continuation bit set. Only the first lies in console memory. The second
    // counts as 0 and ends the number, giving 0x7F << 7 = 16256, yet the position still steps over
    // it.
    recomp::store_u8(rdram, last, 0xFF);
    recomp::store_u8(rdram, last + 1, 0xFF);
    sequence.set_position(last);
    EXPECT_EQ(recomp::call<std::uint32_t>(rdram, &ctx, func_8009D1E8, kSequence), 0x7Fu << 7);
    EXPECT_EQ(sequence.position(), last + 2);
}

TEST_F(MidiSequenceReaderTest, EventsCarryDeltasRunningStatusAndMetaEvents) {
    open(midi_file(kTrack));
    // Here delta is the event's own distance from the one before, and ticks is the sequence's
    // running total after the read.
    struct Expect {
        std::int16_t type;
        std::int32_t delta, ticks;
        std::uint8_t status, data1, data2;
    };
    // The totals add up the deltas: 0, 96, 96, 96 + 128 = 224, 224 + 16 = 240, 240. For the tempo
    // change, data1 is the meta type 0x51 and data2 its length byte 3.
    const std::vector<Expect> expected = {
        {StandardSequence::kMidiEvent, 0, 0, 0x90, 0x3C, 0x64},
        {StandardSequence::kMidiEvent, 96, 96, 0x90, 0x3C, 0x00},
        {StandardSequence::kMidiEvent, 0, 96, 0xC5, 0x10, 0x00},
        {StandardSequence::kTempoEvent, 128, 224, 0xFF, 0x51, 0x03},
        {StandardSequence::kMidiEvent, 16, 240, 0x00, 0x3C, 0x40},
        {StandardSequence::kEndEvent, 0, 240, 0xFF, 0x2F, 0x00},
    };
    for (const Expect& e : expected) {
        event.set_data2(0xEE);  // a program change must write 0 here
        read();
        EXPECT_EQ(type(), e.type);
        EXPECT_EQ(event.ticks(), e.delta);
        EXPECT_EQ(sequence.tick_count(), e.ticks);
        EXPECT_EQ(event.status(), e.status);
        EXPECT_EQ(event.data1(), e.data1);
        EXPECT_EQ(event.data2(), e.data2);
        if (e.type == StandardSequence::kTempoEvent) {
            EXPECT_EQ(event.tempo(0), 0x07);
            EXPECT_EQ(event.tempo(1), 0xA1);
            EXPECT_EQ(event.tempo(2), 0x20);
            // A meta event clears the running status, which is why the data bytes after it come
            // back with status 0 and not 0xC5.
            EXPECT_EQ(sequence.running_status(), 0);
        }
    }
    // The end event is consumed whole, so the position is now just past the last of the 25 track
    // bytes.
    EXPECT_EQ(sequence.position(), kData + kTrackOffset + kTrack.size());
}

TEST_F(MidiSequenceReaderTest, AnUnknownMetaTypeWritesNoEvent) {
    open(midi_file({0x00, 0x90, 0x3C, 0x64, 0x00, 0xFF, 0x01, 0x00}));
    read();
    read();
    // The event still holds the note on from the first read. A caller that looked only at the
    // record would take it for a new event.
    EXPECT_EQ(type(), StandardSequence::kMidiEvent);
    EXPECT_EQ(event.status(), 0x90);
    EXPECT_EQ(sequence.running_status(), 0);
    // 4 bytes of note on, then the delta, 0xFF and the type make 7. The length byte of the unknown
    // meta event is not consumed.
    EXPECT_EQ(sequence.position(), kData + kTrackOffset + 7);
}

TEST_F(MidiSequenceReaderTest, PeekingLeavesTheReaderAndStopsAtTheDataEnd) {
    const std::vector<std::uint8_t> file = midi_file({0x81, 0x00, 0xFF, 0x2F, 0x00});
    open(file);
    // A peek returns 1 and writes the delta to the given address. 0x81 0x00 is 128, and neither
    // position nor tick count moves.
    EXPECT_EQ(recomp::call(rdram, &ctx, func_8009D610, kSequence, kDelta), 1);
    EXPECT_EQ(recomp::load_s32(rdram, kDelta), 128);
    EXPECT_EQ(sequence.position(), kData + kTrackOffset);
    EXPECT_EQ(sequence.tick_count(), 0);
    read();
    // After the end event the position is at the data's end. The peek then returns 0 and leaves
    // the output alone, which the -7 shows, so callers must test the result before using the
    // delta.
    recomp::store_s32(rdram, kDelta, -7);
    EXPECT_EQ(recomp::call(rdram, &ctx, func_8009D610, kSequence, kDelta), 0);
    EXPECT_EQ(recomp::load_s32(rdram, kDelta), -7);
}

TEST_F(MidiSequenceReaderTest, MarkersForTickTimes) {
    open(midi_file(kTrack));
    read();  // the reader's own place, kept by every search
    // A marker keeps two times: tick_count is the total before the marked event's delta is added,
    // and event_time is the tick at which that event falls.
    struct Case {
        std::uint32_t time, offset;
        std::int32_t tick_count, event_time;
        std::int16_t running_status;
    };
    // The offsets are where events start in kTrack: 0, 4, 7, 10, 18 and 21, with 25 as the end.
    // For time 200 the events at 0 and 96 are passed over, so the marker stands at offset 10 with
    // count 96 and the 0xC5 that was in force there.
    const std::vector<Case> cases = {
        {0, 0, 0, 0, 0},
        {1, 4, 0, 96, 0x90},         // between the note on and off: the off, counted from the on
        {96, 4, 0, 96, 0x90},        // at an event: that event
        {200, 10, 96, 224, 0xC5},    // before the tempo change
        {241, 25, 240, 240, 0},      // after the end: just behind the end of track
        {0x80000000u, 25, 240, 240, 0},  // compared unsigned
    };
    for (const Case& c : cases) {
        EXPECT_EQ(make_marker(c.time), c.offset) << c.time;
        EXPECT_EQ(marker.tick_count(), c.tick_count) << c.time;
        EXPECT_EQ(marker.ticks(), c.event_time) << c.time;
        EXPECT_EQ(marker.running_status(), c.running_status) << c.time;
        // The search must put the reader back, running status included, or the next read would go
        // on from the marked place.
        EXPECT_EQ(sequence.position(), kData + kTrackOffset + 4);
        EXPECT_EQ(sequence.tick_count(), 0);
        EXPECT_EQ(sequence.running_status(), 0x90);
    }
}

TEST_F(MidiSequenceReaderTest, SavedMarkersRestoreTheReader) {
    open(midi_file(kTrack));
    read();
    // The marker is taken after the note on, then two more reads carry the reader to tick 96 with
    // running status 0xC5.
    recomp::call(rdram, &ctx, func_8009D1A0, kSequence, kMarker);
    read();
    read();
    recomp::call(rdram, &ctx, func_8009D1BC, kSequence, kMarker);
    EXPECT_EQ(recomp::call(rdram, &ctx, func_8009D1D8, kSequence), 0);
    read();
    // The note off has no status byte of its own, so 0x90 here shows that the running status was
    // restored along with the position. With 0xC5 left over it would be read as a program change.
    EXPECT_EQ(event.status(), 0x90);
    EXPECT_EQ(event.data2(), 0x00);
    EXPECT_EQ(recomp::call(rdram, &ctx, func_8009D1D8, kSequence), 96);
}

TEST_F(MidiSequenceReaderTest, AMarkerSearchStopsWhereATrackWithoutItsEndRunsOut) {
    const std::vector<std::uint8_t> track = {0x00, 0x90, 0x3C, 0x64, 0x10, 0x3C, 0x00};
    open(midi_file(track));
    // With no end event to stop it, the search is bounded by the data length: it stops at offset
    // 7, at tick 0x10 = 16, though 1000 was asked for.
    EXPECT_EQ(make_marker(1000), track.size());
    EXPECT_EQ(marker.tick_count(), 16);
    EXPECT_EQ(marker.ticks(), 16);
}

TEST_F(MidiSequenceReaderTest, SecondsAndTicks) {
    // The conversions take their microseconds per second from constants in game memory, which is
    // synthetic here, so they have to be staged first.
    recomp::store_f64(rdram, game::kSecondsToTicksUsec, 1000000.0);
    recomp::store_f64(rdram, game::kTicksToSecondsUsec, 1000000.0);
    sequence.set_division(96);
    auto ticks = [&](float seconds, std::uint32_t tempo) {
        return recomp::call<std::uint32_t>(rdram, &ctx, func_8009D4D8, kSequence, seconds, tempo);
    };
    // 1 s is 1000000 / 500000 = 2 quarter notes, and 2 * 96 = 192 ticks.
    EXPECT_EQ(ticks(1.0f, 500000), 192u);
    EXPECT_EQ(ticks(0.2f, 500000), 38u);  // 38.4, truncated
    // Results that do not fit an unsigned 32-bit number, negative or too large, come back as
    // 0xFFFFFFFF. The next case would be 100000 * 1000000 * 96 = 9.6e12 ticks.
    EXPECT_EQ(ticks(-1.0f, 500000), 0xFFFFFFFFu);
    EXPECT_EQ(ticks(100000.0f, 1), 0xFFFFFFFFu);
    // About 0.045 ticks, truncated to 0. Read as signed, the tempo would make the result negative
    // and so 0xFFFFFFFF.
    EXPECT_EQ(ticks(1.0f, 0x80000000u), 0u);  // the tempo is unsigned
    EXPECT_EQ(recomp::call<float>(rdram, &ctx, func_8009D5BC, kSequence, 192, 500000u), 1.0f);
    // The expected value follows the order of rounding: the tempo becomes the float 4294967296,
    // the product is taken in single precision, and only the division is in double. Another order
    // may differ in the last bit.
    EXPECT_EQ(recomp::call<float>(rdram, &ctx, func_8009D5BC, kSequence, 48, 0xFFFFFFFFu),
              static_cast<float>(static_cast<double>(48.0f * 4294967296.0f) / 96e6));
}

}  // namespace midi_sequence_reader_test
}  // namespace
