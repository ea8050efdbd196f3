// The compact sequence reader over hand-made sequence blocks in synthetic RDRAM: tracks in time
// order, running status, back-references, loops with their counters in the data, markers, and
// tracks that lead outside the console's memory.
#include <cstdint>
#include <initializer_list>
#include <vector>

#include <gtest/gtest.h>

#include "recomp/game_code.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

namespace {
namespace compact_sequence_reader_test {

using game::CompactSequence;
using game::CompactSequenceHeader;
using game::MidiEvent;

// Feeds hand-written track bytes to the sequence reader and compares the decoded events with
// expected lists. track writes a track and its offset into the header, start then makes the reader
// take up that header, and next or read_all pull events through the record at kEvent. The reader
// keeps its position in the record at kSeq, which seq views, so a test can inspect it between
// reads. Calling start again rewinds to the beginning over the same bytes.
constexpr std::uint32_t kData = 0x80300000, kSeq = 0x80310000, kEvent = 0x80310200, kMarker = 0x80310300,
                        kDelta = 0x80310400;
// Each track gets 256 bytes; a longer one would run into the next track's area.
constexpr std::uint32_t kTrackArea = 0x100;

// The defaults let an expected event without a message be written as type and ticks alone, as in
// {4, 0}. For a tempo, duration holds the packed 24-bit value instead of a length.
struct Event {
    std::int16_t type;
    std::int32_t ticks;
    std::uint8_t status = 0, data1 = 0, data2 = 0;
    std::uint32_t duration = 0;
    bool operator==(const Event&) const = default;
};

// GoogleTest finds this by its name and the type's namespace. The bytes are widened to int because
// a stream would print them as characters.
void PrintTo(const Event& e, std::ostream* os) {
    *os << "{type " << e.type << ", ticks " << e.ticks << ", " << int{e.status} << " " << int{e.data1} << " "
        << int{e.data2} << ", duration " << e.duration << "}";
}

class CompactSequenceReaderTest : public RdramTest {
protected:
    RegisterContext ctx = test::context_with_stack(kTestStackTop);
    CompactSequence seq{rdram, kSeq};

    void put(std::uint32_t at, std::initializer_list<std::uint8_t> bytes) {
        for (const std::uint8_t b : bytes) recomp::store_u8(rdram, at++, b);
    }
    // Track t's bytes go at kData + kTrackArea x (t + 1).
    std::uint32_t track(std::uint32_t t, std::initializer_list<std::uint8_t> bytes) {
        const std::uint32_t offset = kTrackArea * (t + 1);
        // The header takes the offset from kData, but the function returns the full address, so a
        // test can check or patch single bytes of the track later.
        CompactSequenceHeader(rdram, kData).set_track_offset(t, offset);
        put(kData + offset, bytes);
        return kData + offset;
    }
    // Tracks must be written first, as the reader takes their offsets from the header here.
    void start(std::uint32_t division = 96) {
        CompactSequenceHeader(rdram, kData).set_division(division);
        recomp::call(rdram, &ctx, func_8008E3DC, kSeq, kData);
    }
    Event next() {
        recomp::call(rdram, &ctx, func_8008E0E4, kSeq, kEvent);
        const MidiEvent e(rdram, kEvent);
        const std::int16_t type = game::AudioEvent(rdram, kEvent).type();
        Event out{type, e.ticks()};
        // Only the fields that belong to the type are copied: kEvent is reused for every read, and
        // leftovers of an earlier event would spoil the comparison.
        if (type == CompactSequence::kChannelMessage) {
            out.status = e.status();
            out.data1 = e.data1();
            out.data2 = e.data2();
            // Only a note-on, status 0x9n, carries a length; for other messages it is reported as
            // 0.
            out.duration = (e.status() & 0xF0) == 0x90 ? e.duration() : 0;
        }
        if (type == CompactSequence::kTempo) {
            out.status = e.status();
            out.data1 = e.data1();
            // The first byte is the highest: 0xFE, 0x00, 0x01 become 0xFE0001.
            out.duration = std::uint32_t{e.tempo(0)} << 16 | std::uint32_t{e.tempo(1)} << 8 | e.tempo(2);
        }
        return out;
    }
    // Reads events until the sequence ends (or a bound is reached).
    std::vector<Event> read_all() {
        std::vector<Event> events;
        // func_8008E7CC gives 1 while an event is waiting and 0 after the end. The limit of 64 is
        // what ends the read for an endless loop.
        while (events.size() < 64 && recomp::call<std::int32_t>(rdram, &ctx, func_8008E7CC, kSeq, kDelta) == 1) {
            events.push_back(next());
        }
        return events;
    }
};

TEST_F(CompactSequenceReaderTest, OneTrackWithRunningStatusEndsTheSequence) {
    // Only track 5: a note-on with its duration, the next in running status, then the end.
    track(5, {0x00, 0x90, 0x3C, 0x64, 0x30, 0x10, 0x3E, 0x64, 0x81, 0x00, 0x00, 0xFF, 0x2F});
    start();
    // Bit t stands for track t, so track 5 alone gives 0x20.
    EXPECT_EQ(seq.track_mask(), 0x20u);
    EXPECT_FLOAT_EQ(seq.quarter_notes_per_tick(), 1.0f / 96);
    const std::vector<Event> expected = {{1, 0, 0x90, 0x3C, 0x64, 48}, {1, 16, 0x90, 0x3E, 0x64, 128}, {4, 0}};
    EXPECT_EQ(read_all(), expected);
    EXPECT_EQ(recomp::call<std::uint32_t>(rdram, &ctx, func_8008E65C, kSeq), 16u);
    EXPECT_EQ(recomp::call<std::int32_t>(rdram, &ctx, func_8008E7CC, kSeq, kDelta), 0);
}

TEST_F(CompactSequenceReaderTest, TracksMergeInTimeOrderLowerTrackFirstOnTies) {
    track(0, {0x08, 0xB0, 0x07, 0x50, 0x00, 0xFF, 0x2F});
    track(3, {0x08, 0xC2, 0x04, 0x04, 0xE2, 0x00, 0x40, 0x00, 0xFF, 0x2F});
    start();
    // Asking for the next delta consumes nothing: read_all below still starts with the event at 8.
    ASSERT_EQ(recomp::call<std::int32_t>(rdram, &ctx, func_8008E7CC, kSeq, kDelta), 1);
    EXPECT_EQ(recomp::load_u32(rdram, kDelta), 8u);
    // Track 0's end ties with track 3's program change and comes first.
    const std::vector<Event> expected = {{1, 8, 0xB0, 0x07, 0x50}, {18, 0},
                                         {1, 0, 0xC2, 0x04, 0},    {1, 4, 0xE2, 0x00, 0x40},
                                         {4, 0}};
    EXPECT_EQ(read_all(), expected);
}

TEST_F(CompactSequenceReaderTest, BackReferencesRepeatEarlierBytesAndDoubledCodeIsLiteral) {
    // The code at +4 repeats the 3 bytes from +1 (a program change and the next delta); the tempo's
    // first byte is a literal 0xFE.
    track(0, {0x00, 0xC1, 0x05, 0x00, 0xFE, 0x00, 0x03, 0x03, 0xFF, 0x51, 0xFE, 0xFE, 0x00, 0x01, 0x00, 0xFF, 0x2F});
    start();
    const std::vector<Event> expected = {
        {1, 0, 0xC1, 0x05, 0}, {1, 0, 0xC1, 0x05, 0}, {3, 0, 0xFF, 0x51, 0, 0xFE0001}, {4, 0}};
    EXPECT_EQ(read_all(), expected);
}

TEST_F(CompactSequenceReaderTest, LoopPlaysCountPlusOneTimesAndIsReadyAgain) {
    // loop start; body (delta 2, program change); loop end with count 2, current 2, back 12 bytes.
    const std::uint32_t at = track(0, {0x00, 0xFF, 0x2E, 0x00, 0x00, 0x02, 0xC0, 0x07, 0x00, 0xFF, 0x2D, 0x02, 0x02,
                                       0x00, 0x00, 0x00, 0x0C, 0x00, 0xFF, 0x2F});
    start();
    const Event body{1, 2, 0xC0, 0x07, 0}, loop_end{20, 0};
    const std::vector<Event> expected = {{19, 0}, body, loop_end, body, loop_end, body, loop_end, {4, 0}};
    EXPECT_EQ(read_all(), expected);
    // The running count at +12 is counted down in the data itself and must be back at 2, or a
    // second playing would loop a different number of times.
    EXPECT_EQ(recomp::load_u8(rdram, at + 12), 2u);

    put(at + 12, {0xFF});  // endless
    start();
    const std::vector<Event> events = read_all();
    ASSERT_EQ(events.size(), 64u);
    // Event 0 is the loop start, so bodies fall on odd places and loop ends on even ones.
    for (std::size_t i = 1; i < events.size(); i++) EXPECT_EQ(events[i], i % 2 == 1 ? body : loop_end) << i;
}

TEST_F(CompactSequenceReaderTest, MarkerHoldsThePositionBeforeTheFirstEventAtOrAfterItsTicks) {
    // The notes stand at ticks 0, 16 and 32.
    track(2, {0x00, 0x90, 0x3C, 0x64, 0x30, 0x10, 0x3E, 0x64, 0x20, 0x10, 0x40, 0x64, 0x20, 0x00, 0xFF, 0x2F});
    start();
    const game::CompactSequenceMarker marker(rdram, kMarker);
    recomp::call(rdram, &ctx, func_8008E4F0, kSeq, kMarker, 0u);
    EXPECT_EQ(marker.track_mask(), seq.track_mask());
    EXPECT_EQ(marker.ticks(), 0u);
    EXPECT_EQ(marker.track(2), seq.track(2));
    EXPECT_EQ(marker.track_delta(2), seq.track_delta(2));

    // For 20 the first event at or after it is at 32, so the marker keeps the position after the
    // note at 16. Going back to it, the next event is 16 ticks away and brings the total to 32.
    recomp::call(rdram, &ctx, func_8008E4F0, kSeq, kMarker, 20u);
    recomp::call(rdram, &ctx, func_8008DF20, kSeq, kMarker);
    EXPECT_EQ(next(), (Event{1, 16, 0x90, 0x40, 0x64, 32}));
    EXPECT_EQ(recomp::call<std::uint32_t>(rdram, &ctx, func_8008E65C, kSeq), 32u);

    // This call records the current position, unlike func_8008E4F0, which looks for a given tick.
    recomp::call(rdram, &ctx, func_8008DE80, kSeq, kMarker);
    EXPECT_EQ(marker.ticks(), 32u);
}

TEST_F(CompactSequenceReaderTest, TracksLeadingOutsideMemoryEndThere) {
    // Track 0 starts outside the console's memory; track 1 loops back beyond its start.
    CompactSequenceHeader(rdram, kData).set_track_offset(0, 0x7FFFFFF0);
    // The distance 0x7F000000 leads from 0x8030020C to 0x0130020C, below memory, so the sequence
    // ends at the jump, without a loop end event.
    track(1, {0x00, 0xC0, 0x01, 0x00, 0xFF, 0x2D, 0x01, 0x01, 0x7F, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x2F});
    start();
    // Track 0's offset wraps to 0x002FFFF0, below memory, so only bit 1 is left.
    EXPECT_EQ(seq.track_mask(), 0x02u);
    const std::vector<Event> expected = {{1, 0, 0xC0, 0x01, 0}, {4, 0}};
    EXPECT_EQ(read_all(), expected);

    // A block whose header lies outside has no tracks.
    recomp::call(rdram, &ctx, func_8008E3DC, kSeq, 0x807FFFF0u);
    EXPECT_EQ(seq.track_mask(), 0u);
}

TEST_F(CompactSequenceReaderTest, SecondsAndTicksConvertAtATempo) {
    // The conversions read their factor of a million from memory, so it has to be stored before
    // they are called.
    recomp::store_f64(rdram, game::kCompactSecondsToTicksUsec, 1e6);
    recomp::store_f64(rdram, game::kCompactTicksToSecondsUsec, 1e6);
    track(0, {0x00, 0xFF, 0x2F});
    start(96);
    // 1.5 s is 1,500,000 microseconds, or 3 quarter notes of 500,000, and 3 x 96 = 288 ticks. The
    // other way, 192 ticks are 2 quarter notes, or 1 second.
    EXPECT_EQ(recomp::call<std::uint32_t>(rdram, &ctx, func_8008E664, kSeq, 1.5f, 500000u), 288u);
    EXPECT_FLOAT_EQ(recomp::call<float>(rdram, &ctx, func_8008E760, kSeq, 192, 500000u), 1.0f);
}

}  // namespace compact_sequence_reader_test
}  // namespace
