// The dropped pickup's size states, fall and effects, the spinning pickup and the fly-to-collector step.
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/actors/pickup_fixture.hpp"
#include "recompiled/audio_records.hpp"

namespace {

using Calls = std::vector<std::string>;
using test::pickups::g_pickup_floor;

// Follows a dropped pickup from its appearance through growth, waiting and shrinking, and checks
// what a touch does for each type. After a touch with an effect, the object is handed to another
// callback by replacing its callback and resetting its state, and the collected object then
// shrinks toward the slot stored as its collector. The spinning pickup shares the music and freeze
// effects, so the timers are tested through both. Effects show up in the play state, the timers
// and the noted calls, which tests clear between steps where they would mix.
class DroppedPickupTest : public test::pickups::PickupTest {
protected:
    DroppedPickupTest() {
        // The factors multiply the pickup's full scale. 0.5 and 0.03125 are exact in binary but
        // 0.1 is not, which is why the growth is compared with a tolerance.
        recomp::store_f64(rdram, game::kDroppedPickupStartFactor, 0.5);
        recomp::store_f64(rdram, game::kDroppedPickupGrowFactor, 0.1);
        recomp::store_f64(rdram, game::kDroppedPickupShrinkFactor, 0.03125);
        recomp::store_f64(rdram, game::kCollectedShrinkFactor, 0.5);
        recomp::store_f64(rdram, game::kCollectedEndScale, 0.1);
        recomp::store_f64(rdram, game::kCollectedPull, 0.25);
        recomp::store_s16(rdram, game::kPlainPickupSound, 180);
        recomp::store_s16(rdram, game::kHealPickupSound, 181);
        recomp::store_s16(rdram, game::kSpinnerPickupSound, 182);
        recomp::store_s16(rdram, game::kExtraLifeSound, 183);
        recomp::store_s16(rdram, game::kMusicPlayers, 12);  // the sequence playing on player 0
        play().set_lives(3);
        play().set_items(7);
    }
    game::DroppedPickupWords words(std::uint32_t slot) const { return game::DroppedPickupWords(rdram, object(slot).address()); }
};

TEST_F(DroppedPickupTest, LivesThroughItsSizeStatesAndIsFreedAfter762Frames) {
    // With a full scale of 2.0 the first frame shows 2.0 * 0.5 = 1.0. Growth then starts again
    // from one tenth, so the next frame drops to 0.2 before it climbs to 2.0.
    const auto o = pickup(40, 30, game::address_of::func_80037AE0, 2.0f);
    run(40);
    EXPECT_EQ(std::make_tuple(o.state(), o.scale(0), o.scale(2), o.flags() & 0x10u), std::make_tuple(1, 1.0f, 1.0f, 0x10u));
    std::vector<float> grow;
    for (int k = 1; k <= 10; k++) {
        run(40);
        grow.push_back(o.scale(0));
        if (k < 10) {
            EXPECT_EQ(o.state(), 1) << k;
        }
    }
    EXPECT_FLOAT_EQ(grow[0], 0.2f);
    EXPECT_FLOAT_EQ(grow[9], 2.0f);
    EXPECT_EQ(std::make_tuple(o.state(), words(40).counter(), o.flags() & 0x10u), std::make_tuple(2, 720.0f, 0u));
    // The counter of 720 needs 721 frames, because the state changes on the frame that finds it
    // used up.
    for (int k = 0; k < 721; k++) run(40);
    EXPECT_EQ(std::make_tuple(o.state(), words(40).counter()), std::make_tuple(3, 30.0f));
    run(40);
    // The counter is lowered before it is used, so the first shrinking frame has 29 and gives
    // 1.8125.
    EXPECT_FLOAT_EQ(o.scale(0), 29.0f * 2.0f * 0.03125f);
    EXPECT_EQ(frames_until_freed(40), 29);  // 1 + 10 + 721 + 30 frames in all
    EXPECT_EQ(fakes.notes, (Calls{"free 40"}));
}

TEST_F(DroppedPickupTest, BouncesThreeTimesAtHalfTheSpeedAndRestsAtTheFourthGroundContact) {
    const auto o = pickup(40, 30, game::address_of::func_80037AE0);
    g_pickup_floor = 99.0f;
    std::vector<float> bounces;
    float last = 0.0f;
    for (int frame = 0; frame < 200 && words(40).at_rest() == 0; frame++) {
        run(40);
        // A bounce is a change from falling to rising between two frames. The ratio is exactly 0.5
        // because the rebound is half the speed left by the frame before.
        if (o.velocity(1) > 0.0f && last < 0.0f) bounces.push_back(o.velocity(1) / -last);
        last = o.velocity(1);
    }
    EXPECT_EQ(bounces, (std::vector<float>{0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(words(40).at_rest(), 1);
    const float y = o.pos(1);
    // An unchanged count shows that a resting pickup no longer tests the ground at all, and not
    // merely that it stays at the same height.
    const int tests = test::pickups::g_pickup_ground_tests;
    run(40);
    EXPECT_EQ(std::make_tuple(o.pos(1), test::pickups::g_pickup_ground_tests), std::make_tuple(y, tests));
}

TEST_F(DroppedPickupTest, TouchAppliesTheEffectOfItsTypeEvenInTheFrameItAppears) {
    struct Case {
        std::uint16_t type;
        Calls calls;
        std::uint32_t callback;
        std::uint32_t low_bits;
        std::int32_t collector;  // -1: freed
    };
    const Case cases[] = {
        {21, {"sound 180 0"}, game::address_of::func_8002CF48, 0, 0},
        {22, {"sound 181 0"}, game::address_of::func_80039000, 0, 0},  // flies toward slot 0, as the game does
        {36, {"music 31 0"}, game::address_of::func_80039000, 0x80, 5},
        {51, {"freeze"}, game::address_of::func_80039000, 0x40, 5},
        {56, {"sound 182 0"}, game::address_of::func_80039000, 0x20, 5},
        {66, {"sound 183 0"}, game::address_of::func_80039000, 0x40000000, 0},  // toward slot 0 as well
        {20, {"free 40"}, 0, 0, -1},
        {23, {"free 40"}, 0, 0, -1},
        {65, {"free 40"}, 0, 0, -1},
        {67, {"free 40"}, 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        fakes.notes.clear();
        // Progress bits and timers outlive a pickup. A freeze still running from an earlier case
        // would keep the expected freeze call from being made.
        play().set_progress_low(0);
        timers().set_special_music(0);
        timers().set_freeze(0);
        place(5, 1, 0.0f, 0.0f, 0.0f);
        const auto o = pickup(40, c.type, game::address_of::func_80037AE0);
        // Zero is also the collector expected for types 21, 22 and 66, where the touching slot 5
        // is not recorded.
        words(40).set_collector(0);
        touch(40, 5);
        run(40);
        EXPECT_EQ(fakes.notes, c.calls);
        EXPECT_EQ(play().progress_low(), c.low_bits);
        // For these types the slot has been freed, so there is no pickup left to inspect.
        if (c.collector < 0) continue;
        EXPECT_EQ(std::make_tuple(o.callback(), o.state(), words(40).collector()), std::make_tuple(c.callback, 0, c.collector));
        // Flag 0x1000 goes together with a recorded collector: it is set where slot 5 was stored
        // and clear where the value stayed 0.
        EXPECT_EQ((o.flags() & 0x1000u) != 0, c.collector == 5);
    }
    // The totals cover the whole table: items rise once from 7 and lives once from 3.
    EXPECT_EQ(std::make_tuple(play().items(), play().lives()), std::make_tuple(std::uint16_t{8}, std::uint16_t{4}));
}

TEST_F(DroppedPickupTest, HealsTheToucherBy50UpTo250) {
    // 180 takes the full 50, 220 would reach 270 and stops at 250, and 250 stays where it is.
    for (const auto& [hp, healed] : {std::pair{180, 230}, std::pair{220, 250}, std::pair{250, 250}}) {
        SCOPED_TRACE(hp);
        const auto t = place(5, 1, 0.0f, 0.0f, 0.0f);
        t.set_hit_points(hp);
        pickup(40, 22, game::address_of::func_80037AE0);
        touch(40, 5);
        run(40);
        EXPECT_EQ(t.hit_points(), healed);
    }
}

TEST_F(DroppedPickupTest, ASecondMusicOrFreezePickupRestartsTheTimerButKeepsWhatTheFirstSaved) {
    for (int n = 0; n < 2; n++) {
        pickup(40, 36, game::address_of::func_80037AE0);
        touch(40, 5);
        run(40);
        EXPECT_EQ(std::make_tuple(timers().special_music(), timers().resume_sequence()), std::make_tuple(std::uint16_t{1200}, std::int16_t{12}));
        // Makes sequence 31 look like the one now playing. If the second pickup saved it again,
        // the sequence to resume would be 31 instead of 12.
        game::MusicPlayer::element(rdram, game::kMusicPlayers, 0).set_requested(31);
        // A value well under 1200 that is not zero means the music is still running, and makes the
        // restart of the timer visible.
        timers().set_special_music(400);
    }
    EXPECT_EQ(fakes.notes, (Calls{"music 31 0", "music 31 0"}));
    fakes.notes.clear();
    for (int n = 0; n < 2; n++) {
        // A nonzero tick timer shows that the second pickup resets it as well, even though the
        // freeze call is not repeated.
        timers().set_tick_timer(9);
        pickup(40, 51, game::address_of::func_800380BC);
        touch(40, 5);
        run(40);
        EXPECT_EQ(std::make_tuple(timers().freeze(), timers().tick_timer(), timers().tick_phase()),
                  std::make_tuple(std::uint16_t{900}, std::int8_t{0}, std::uint8_t{0}));
        timers().set_freeze(100);
    }
    EXPECT_EQ(fakes.notes, (Calls{"freeze"}));
}

TEST_F(DroppedPickupTest, SpinningPickupTurnsUntilTouchedAndOnlyTheMusicAndFreezeTypesHaveAnEffect) {
    const auto o = pickup(40, 36, game::address_of::func_800380BC);
    // One degree a frame takes 359.5 to 360.5, which wraps to 0.5. The unchanged height shows that
    // this pickup does not fall.
    o.set_rotation(1, 359.5f);
    run(40);
    EXPECT_EQ(std::make_tuple(o.rotation(1), o.pos(1)), std::make_tuple(0.5f, 100.0f));
    touch(40, 5);
    run(40);
    EXPECT_EQ(std::make_tuple(o.callback(), words(40).collector(), o.flags() & 0x1000u),
              std::make_tuple(game::address_of::func_80039000, 5, 0x1000u));
    // Type 56 has an effect as a dropped pickup, but here a touch just frees it.
    const auto other = pickup(41, 56, game::address_of::func_800380BC);
    touch(41, 5);
    run(41);
    EXPECT_EQ(other.in_use(), 0);
    const auto later = pickup(42, 36, game::address_of::func_800380BC);
    // In state 1 the object neither turns nor reacts to the touch.
    later.set_state(1);
    touch(42, 5);
    run(42);
    EXPECT_EQ(std::make_tuple(later.rotation(1), later.callback()), std::make_tuple(0.0f, game::address_of::func_800380BC));
}

TEST_F(DroppedPickupTest, CollectedObjectShrinksWhileDriftingTowardItsCollectorAndIsFreedOnceSmall) {
    place(5, 1, 110.0f, 80.0f, 30.0f);
    const auto o = pickup(40, 36, game::address_of::func_80039000);
    words(40).set_collector(5);
    run(40);
    // A quarter of the 100 units in x gives 35. The height stays at 100 although the collector
    // stands at 80.
    EXPECT_EQ(std::make_tuple(o.scale(0), o.scale(1), o.pos(0), o.pos(1), o.pos(2)), std::make_tuple(0.5f, 0.5f, 35.0f, 100.0f, 30.0f));
    // Halving goes on to 0.25 and 0.125, still above the end scale of 0.1. The fourth frame gives
    // 0.0625 and frees the object.
    run(40);
    run(40);
    EXPECT_EQ(o.in_use(), 1);  // 0.125
    run(40);
    EXPECT_EQ(fakes.notes, (Calls{"free 40"}));
}

TEST_F(DroppedPickupTest, CollectorSlotOutsideTheSlotsOnlyShrinks) {
    const auto o = pickup(40, 36, game::address_of::func_80039000);
    // Slot 300 must be reported and not followed: the message names the callback, the scale still
    // halves and the position stays as placed.
    words(40).set_collector(300);
    ::testing::internal::CaptureStderr();
    run(40);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("func_80039000"), std::string::npos) << err;
    EXPECT_EQ(std::make_tuple(o.scale(0), o.pos(0), o.pos(1)), std::make_tuple(0.5f, 10.0f, 100.0f));
}

}  // namespace
