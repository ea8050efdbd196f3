// The compact sequence player's handler over a hand-made sequence in synthetic RDRAM, with the real
// queue and reader: channel messages reach the message handler (a recording fake) at their ticks
// times the tick length, the sequence's end stops the player behind what is queued, a tempo
// change keeps pending note-offs on their ticks, and a sequence that never advances is stopped.
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "audio_events.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_functions.hpp"
#include "support/game_overrides.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

namespace {
namespace compact_sequence_player_test {

using game::AudioEvent;
using game::EventListItem;
using game::EventQueue;
using game::SequencePlayer;

// Drives the player one handler call at a time and checks what it dispatches, what stays queued
// and how long it asks to wait. A test writes track bytes with sequence, queues control events
// with post and then calls run, whose result is the wait in microseconds. Messages that reach the
// fake handler collect in g_messages, while queued reads the pending events straight from memory.
// The tempo test skips run and calls the tempo function itself, so it sets the target and tick
// length by hand.
constexpr std::uint32_t kPlayer = 0x80400000, kItems = 0x80400200, kSeq = 0x80401000, kData = 0x80402000,
                        kEvent = 0x80403000;
constexpr std::int16_t kNoteOff = 21, kSetSequence = 13, kPlay = 15;
// The division truncates 5208.33, so expected times are multiples of 5208: 96 ticks make 499,968
// microseconds, not 500,000.
constexpr std::int32_t kUsecPerTick = 5208;  // 500,000 microseconds a quarter note, 96 ticks

struct Message {
    std::int32_t time;
    std::uint8_t status, data1;
    bool operator==(const Message&) const = default;
};
// Global because the replacement is a plain function with no access to the fixture; the
// constructor empties it, or messages of an earlier test would remain.
std::vector<Message> g_messages;

void record_message(std::uint8_t* rdram, RegisterContext* ctx) {
    const game::MidiEvent event(rdram, recomp::arg_u32(ctx, reg::a1));
    // The time is read from the player during the call, so it shows when the message was
    // dispatched.
    g_messages.push_back({SequencePlayer(rdram, recomp::arg_u32(ctx, reg::a0)).time(), event.status(), event.data1()});
}

class CompactSequencePlayerTest : public RdramTest {
protected:
    RegisterContext ctx = test::context_with_stack(kTestStackTop);
    SequencePlayer player{rdram, kPlayer};
    test::GameOverrides overrides{{"__CSPHandleMIDIMsg", record_message}};

    CompactSequencePlayerTest() {
        g_messages.clear();
        player.set_state(SequencePlayer::kStopped);
        // Differs from kUsecPerTick on purpose: the 5208 seen later must come from the sequence's
        // division, not from this starting value.
        player.set_usec_per_tick(488);
        player.set_frame_time(16000);
        player.set_volume(0x7FFF);
        player.set_next_event_type(SequencePlayer::kTickEvent);
        recomp::call(rdram, &ctx, func_80090FEC, player.events_address(), kItems, 16);
    }
    void sequence(std::initializer_list<std::uint8_t> track) {
        game::CompactSequenceHeader header(rdram, kData);
        // The offset counts from kData and equals the header's size, so the bytes written below
        // follow the header directly. Header and track must be in place before func_8008E3DC reads
        // them.
        header.set_track_offset(0, game::CompactSequenceHeader::kSize);
        header.set_division(96);
        std::uint32_t at = kData + game::CompactSequenceHeader::kSize;
        for (const std::uint8_t b : track) recomp::store_u8(rdram, at++, b);
        recomp::call(rdram, &ctx, func_8008E3DC, kSeq, kData);
    }
    // Every post reuses the one record at kEvent. The tempo test posts different types in a row
    // and finds them all, so the queue keeps its own copy.
    void post(std::int16_t type, std::uint32_t object, std::int32_t delta) {
        const AudioEvent event(rdram, kEvent);
        event.set_type(type);
        event.set_object(object);
        recomp::call(rdram, &ctx, func_80090E3C, player.events_address(), kEvent, delta);
    }
    std::int32_t run() { return recomp::call<std::int32_t>(rdram, &ctx, __CSPVoiceHandler, kPlayer); }
    // The queued events of a type with their times from the present.
    std::vector<std::pair<std::int16_t, std::int32_t>> queued() {
        std::vector<std::pair<std::int16_t, std::int32_t>> out;
        std::int32_t time = 0;
        for (std::uint32_t at = EventQueue(rdram, player.events_address()).events(); at != 0;
             at = EventListItem(rdram, at).next()) {
            // An item stores its distance from the item before it, so the times are running sums:
            // 16000, 36080 and 197904 stand for 16000, 52080 and 249984.
            time += EventListItem(rdram, at).delta();
            out.emplace_back(EventListItem(rdram, at).type(), time);
        }
        return out;
    }
};

TEST_F(CompactSequencePlayerTest, MessagesComeAtTheirTicksAndTheEndStopsThePlayer) {
    // Note-on at tick 0 with length 0x30, another 0x60 = 96 ticks later, a note-off 0x18 = 24
    // ticks after that, at tick 120, then the end. The lengths cause no extra messages, as the
    // fake handler schedules no note-offs.
    sequence({0x00, 0x90, 0x3C, 0x64, 0x30, 0x60, 0x90, 0x3E, 0x64, 0x30, 0x18, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F});
    // The sequence has to be queued ahead of the play event, which needs one to play.
    post(kSetSequence, kSeq, 0);
    post(kPlay, 0, 0);
    EXPECT_EQ(run(), 16000) << "the first call runs up to the next tick";
    EXPECT_EQ(player.usec_per_tick(), kUsecPerTick);
    EXPECT_EQ(player.state(), SequencePlayer::kPlaying);
    // The bound keeps a player that never stops from hanging the test.
    for (int i = 0; i < 100 && player.state() != SequencePlayer::kStopped; i++) run();
    const std::vector<Message> expected = {
        {0, 0x90, 0x3C}, {96 * kUsecPerTick, 0x90, 0x3E}, {120 * kUsecPerTick, 0x80, 0x3C}};
    EXPECT_EQ(g_messages, expected);
    EXPECT_EQ(player.state(), SequencePlayer::kStopped);
    // Only the tick is left, due next.
    EXPECT_TRUE(queued().empty());
    EXPECT_EQ(player.next_event_type(), SequencePlayer::kTickEvent);
}

TEST_F(CompactSequencePlayerTest, TempoChangeKeepsPendingNoteOffsOnTheirTicks) {
    sequence({0x00, 0xFF, 0x2F});
    player.set_target(kSeq);
    player.set_usec_per_tick(kUsecPerTick);
    // Posted out of time order, with the tick event between the note-offs, so the change has to
    // pick them out and keep the list sorted.
    post(kNoteOff, 0, 48 * kUsecPerTick);
    post(SequencePlayer::kTickEvent, 0, 16000);
    post(kNoteOff, 0, 10 * kUsecPerTick);
    const game::MidiEvent tempo(rdram, kEvent + 0x20);
    tempo.set_status(0xFF);
    tempo.set_data1(0x51);
    // The three bytes form 0x03D090 = 250,000; divided by 96 ticks this truncates to 2604.
    tempo.set_tempo(0, 0x03);  // 250,000
    tempo.set_tempo(1, 0xD0);
    tempo.set_tempo(2, 0x90);
    recomp::call(rdram, &ctx, func_8000A670, kPlayer, kEvent + 0x20);
    EXPECT_EQ(player.usec_per_tick(), 2604);
    // Note-offs are rescaled by tick, 52080 to 26040 and 249984 to 124992, while the tick event
    // keeps its 16000 because it is not tied to a musical position.
    const std::vector<std::pair<std::int16_t, std::int32_t>> expected = {
        {SequencePlayer::kTickEvent, 16000}, {kNoteOff, 10 * 2604}, {kNoteOff, 48 * 2604}};
    EXPECT_EQ(queued(), expected);

    // A meta message of another kind changes nothing.
    tempo.set_data1(0x2F);
    recomp::call(rdram, &ctx, func_8000A670, kPlayer, kEvent + 0x20);
    EXPECT_EQ(player.usec_per_tick(), 2604);
}

TEST_F(CompactSequencePlayerTest, ASequenceThatNeverAdvancesIsStopped) {
    // An endless loop around a loop end alone: no time ever passes.
    sequence({0x00, 0xFF, 0x2E, 0x00, 0x00, 0x00, 0xFF, 0x2D, 0x01, 0xFF, 0x00, 0x00, 0x00, 0x09});
    post(kSetSequence, kSeq, 0);
    post(kPlay, 0, 0);
    run();
    EXPECT_EQ(run(), 16000);
    EXPECT_EQ(player.state(), SequencePlayer::kStopped);
}

TEST_F(CompactSequencePlayerTest, EmptyQueueWaitsAFrameAndRestartsTheTick) {
    // Sets the queue up again with no items, so nothing can follow the current event.
    recomp::call(rdram, &ctx, func_80090FEC, player.events_address(), kItems, 0);
    // Any type but the tick would do; the check below then proves that the handler put the tick
    // back.
    player.set_next_event_type(SequencePlayer::kPlayEvent);
    EXPECT_EQ(run(), 16000);
    EXPECT_EQ(player.next_event_type(), SequencePlayer::kTickEvent);
    EXPECT_EQ(player.time(), 16000);
}

}  // namespace compact_sequence_player_test
}  // namespace
