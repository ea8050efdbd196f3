// A sequence player's requests and the standard player's sequence steps over synthetic RDRAM:
// each request is one event due at once; the next step goes back to the loop start at the loop
// end while loops are left. The sequence reader's routines are fakes.
#include <vector>

#include <gtest/gtest.h>

#include "sequence_player_fixture.hpp"
#include "support/game_overrides.hpp"

namespace {
namespace sequence_requests_test {

using game::SequencePlayer;
using game::StandardSequencePlayer;
using test::audio::Queued;

// Posts a player's requests and runs its sequence steps, then looks at the one event that should
// result. The sequence reader is replaced by fakes: g_next_delta and g_ticks are what it reports,
// and g_rewinds collects the markers it is sent back to. Tests set the first two before stepping,
// and the queue is emptied before each request or step so that its size tells whether something
// was posted.
constexpr std::uint32_t kSequence = 0x80420000, kLoopStart = 0x80420100, kLoopEnd = 0x80420200;

std::int32_t g_next_delta;  // -1: the sequence has ended
std::int32_t g_ticks;
std::vector<std::uint32_t> g_rewinds;

// Answers 1 and stores the delta through a1, or answers 0 at the end of the sequence and leaves
// the caller's word untouched.
void fake_next_delta(std::uint8_t* rdram, RegisterContext* ctx) {
    EXPECT_EQ(recomp::arg_u32(ctx, reg::a0), kSequence);
    if (g_next_delta >= 0) {
        recomp::store_s32(rdram, recomp::arg_u32(ctx, reg::a1), g_next_delta);
    }
    recomp::set_result(ctx, g_next_delta >= 0 ? 1 : 0);
}
void fake_ticks(std::uint8_t*, RegisterContext* ctx) { recomp::set_result(ctx, g_ticks); }
void fake_rewind(std::uint8_t*, RegisterContext* ctx) { g_rewinds.push_back(recomp::arg_u32(ctx, reg::a1)); }

class SequenceRequestsTest : public test::audio::SequencePlayerFixture {
protected:
    SequenceRequestsTest()
        : overrides{{"func_8009D610", fake_next_delta}, {"func_8009D1D8", fake_ticks}, {"func_8009D1BC", fake_rewind}} {
        // g_next_delta and g_ticks keep their values between tests; a test that steps has to set
        // them itself.
        g_rewinds.clear();
    }
    // Reads the event inside the first item of the queue, so the queue must not be empty.
    game::AudioEvent front() {
        return game::AudioEvent(rdram, game::EventQueue(rdram, player.events_address()).events() +
                                           game::EventListItem::kEvent);
    }
    test::GameOverrides overrides;
};

TEST_F(SequenceRequestsTest, EachRequestPostsOneEventDueAtOnce) {
    struct Case {
        const char* name;
        // A plain function pointer works because the lambdas capture nothing; the addresses they
        // use are constants.
        void (*post)(std::uint8_t*, RegisterContext*, std::uint32_t);
        std::int16_t type;
        std::uint32_t object;
    };
    // Play and stop carry no object, so theirs shows the stack filling. The volume 0x15234 is cut
    // to its low 16 bits and fills only the upper half of the word, hence 0x5234AAAA.
    const Case cases[] = {
        {"play", [](std::uint8_t* r, RegisterContext* c, std::uint32_t p) { recomp::call(r, c, func_8008DE50, p); },
         SequencePlayer::kPlayEvent, 0xAAAAAAAA},
        {"stop", [](std::uint8_t* r, RegisterContext* c, std::uint32_t p) { recomp::call(r, c, func_8008D0D0, p); },
         SequencePlayer::kStopRequest, 0xAAAAAAAA},
        {"sequence",
         [](std::uint8_t* r, RegisterContext* c, std::uint32_t p) { recomp::call(r, c, func_8008E940, p, kSequence); },
         SequencePlayer::kSequenceEvent, kSequence},
        {"bank", [](std::uint8_t* r, RegisterContext* c, std::uint32_t p) { recomp::call(r, c, func_8008DD20, p, kBank); },
         SequencePlayer::kBankEvent, kBank},
        {"volume", [](std::uint8_t* r, RegisterContext* c, std::uint32_t p) { recomp::call(r, c, func_8008DE10, p, 0x15234); },
         SequencePlayer::kVolumeEvent, 0x5234AAAA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the queue, so that the size of 1 below counts this request alone.
        recomp::call(rdram, &ctx, func_80090DCC, player.events_address());
        // What the stack held before: the requests write only their own fields.
        for (std::uint32_t at = kTestStackTop - 0x100; at < kTestStackTop; at += 4) {
            // A known filling makes the fields a request does not write predictable, so the whole
            // object word can be compared.
            recomp::store_u32(rdram, at, 0xAAAAAAAA);
        }
        c.post(rdram, &ctx, kPlayer);
        ASSERT_EQ(queued().size(), 1u);
        EXPECT_EQ(queued()[0].type, c.type);
        EXPECT_EQ(queued()[0].delta, 0);
        EXPECT_EQ(queued()[0].object, c.object);
    }

    recomp::call(rdram, &ctx, func_80090DCC, player.events_address());
    // Pan is MIDI controller 10 and 0xB the control change status. Channel 0x105 does not fit, and
    // what reaches the status byte is 0xB5, channel 5.
    recomp::call(rdram, &ctx, func_8008DCC0, kPlayer, 0x105, 99);
    const game::MidiEvent midi(rdram, front().address());
    EXPECT_EQ(front().type(), SequencePlayer::kMidiMessage);
    EXPECT_EQ(midi.ticks(), 0);
    EXPECT_EQ(midi.status(), 0xB5);
    EXPECT_EQ(midi.data1(), 10);
    EXPECT_EQ(midi.data2(), 99);
}

TEST_F(SequenceRequestsTest, TheNextStepLoopsWhileLoopsAreLeft) {
    // A second view of the same player record, for the loop fields of the standard player.
    const StandardSequencePlayer loop(rdram, kPlayer);
    player.set_target(kSequence);
    player.set_usec_per_tick(500);
    loop.set_loop_start(kLoopStart);
    loop.set_loop_end(kLoopEnd);
    game::SequenceMarker(rdram, kLoopEnd).set_ticks(960);
    loop.set_loop_count(2);
    g_next_delta = 40;
    // Clearing first means that the queue afterwards holds just what this step posted.
    auto step = [&] {
        recomp::call(rdram, &ctx, func_80090DCC, player.events_address());
        recomp::call(rdram, &ctx, func_8008F860, kPlayer);
    };

    g_ticks = 900;  // 940 falls short of the loop end
    step();
    EXPECT_TRUE(g_rewinds.empty());
    // 40 ticks of 500 microseconds make 20000. The object is compared with itself, as it plays no
    // part in this event.
    EXPECT_EQ(queued(), (std::vector<Queued>{{StandardSequencePlayer::kNextEvent, queued().at(0).object, 20000}}));

    // 920 + 40 equals the marker's 960, and reaching it is enough. The three steps use up both
    // loops, so the third one plays on without a rewind.
    g_ticks = 920;  // 960 reaches it
    step();
    step();
    step();  // no loops left
    EXPECT_EQ(g_rewinds, (std::vector<std::uint32_t>{kLoopStart, kLoopStart}));
    EXPECT_EQ(loop.loop_count(), 0);
    EXPECT_EQ(queued().size(), 1u);

    // Two more rewinds bring the total to 4, and the count is not decremented.
    loop.set_loop_count(StandardSequencePlayer::kForever);
    step();
    step();
    EXPECT_EQ(g_rewinds.size(), 4u);
    EXPECT_EQ(loop.loop_count(), StandardSequencePlayer::kForever);

    // The end of the sequence, a stopped player or no sequence post nothing.
    g_next_delta = -1;
    step();
    EXPECT_TRUE(queued().empty());
    // One condition at a time: the delta is valid again here and the state is put back below, so
    // each step can fail for a single reason.
    g_next_delta = 40;
    player.set_state(SequencePlayer::kStopped);
    step();
    EXPECT_TRUE(queued().empty());
    player.set_state(SequencePlayer::kPlaying);
    player.set_target(0);
    step();
    EXPECT_TRUE(queued().empty());
}

TEST_F(SequenceRequestsTest, ATempoEventSetsTheTickLength) {
    constexpr std::uint32_t kMeta = 0x80600200;
    const game::MidiEvent event(rdram, kMeta);
    event.set_status(0xFF);
    event.set_data1(0x51);
    // The tempo is three bytes, the highest first: 0x07A120 is 500000.
    event.set_tempo(0, 0x07);
    event.set_tempo(1, 0xA1);
    event.set_tempo(2, 0x20);  // 500000 microseconds a quarter note
    game::StandardSequence(rdram, kSequence).set_quarter_notes_per_tick(1.0f / 480.0f);
    player.set_target(kSequence);
    recomp::call(rdram, &ctx, func_8008F93C, kMeta, kPlayer);
    // 500000 / 480 is about 1041.67, cut to 1041 whole microseconds a tick.
    EXPECT_EQ(player.usec_per_tick(), recomp::trunc_to_s32(500000.0f * (1.0f / 480.0f)));

    event.set_data1(0x2F);  // another meta event
    // A marker value that no tempo here would give; it must survive an event of another kind.
    player.set_usec_per_tick(7);
    recomp::call(rdram, &ctx, func_8008F93C, kMeta, kPlayer);
    EXPECT_EQ(player.usec_per_tick(), 7);

    event.set_data1(0x51);
    // Without a sequence there is no tick resolution to scale by, and the tick length becomes 488
    // whatever tempo the event holds.
    player.set_target(0);
    recomp::call(rdram, &ctx, func_8008F93C, kMeta, kPlayer);
    EXPECT_EQ(player.usec_per_tick(), 488);
}

}  // namespace sequence_requests_test
}  // namespace
