// The appearing, leaping and chasing actor's states over synthetic RDRAM.
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/actors/reacting_actor_fixture.hpp"

namespace {

using Calls = std::vector<std::string>;

// Keeps one actor in slot 40 and drives it frame by frame, mostly by setting a state and its words
// directly, so that a test can start in the middle of the cycle of states 0 to 7.
class AppearingActorTest : public test::ReactingActorTest {
protected:
    static constexpr std::uint32_t kActor = 40;

    AppearingActorTest() {
        // The steps are exact in binary, so heights built from them can be compared for equality.
        recomp::store_f64(rdram, game::kAppearRise, 2.0);
        recomp::store_f64(rdram, game::kAppearLeapLift, 1.0);
        recomp::store_f64(rdram, game::kAppearLeapFall, 0.5);
        recomp::store_f64(rdram, game::kAppearChaseAcceleration, 0.25);
        recomp::store_f64(rdram, game::kAppearSinkStep, 0.5);
    }
    game::GameObject appearing(float x, float y, float z) const {
        const auto o = actor(kActor, game::address_of::func_8003D130, x, y, z);
        // The actor needs a draw entry: without one its callback leaves even state 0 untouched.
        o.set_first_entry(10);
        return o;
    }
    game::AppearingWords words() const { return game::AppearingWords(rdram, object(kActor).address()); }
    // Runs frames until the state changes (at most n); the frames run.
    int until_state_changes(int n) {
        // The frame that makes the change is counted. A result of n is ambiguous: the state held
        // throughout, or changed on the last frame.
        const std::int32_t was = object(kActor).state();
        int f = 0;
        while (f < n && object(kActor).state() == was) {
            run(kActor);
            f++;
        }
        return f;
    }
};

TEST_F(AppearingActorTest, WakesWithinFourRangesAppearsInItsSquareAndRisesWithAWobbleToTheSurface) {
    const auto o = appearing(100.0f, 50.0f, 200.0f);
    // The range is still zero and becomes 400 on the first frame, so 1600 units away is exactly
    // four ranges; at 1699 the distance is 1599 and the actor wakes.
    character_at(1700.0f, 50.0f, 200.0f);
    run(kActor);
    EXPECT_EQ(std::make_tuple(o.state(), words().range(), o.pos(1), o.anim_mode(), o.anim_bank(), words().home(1)),
              std::make_tuple(1, 400.0f, 20.0f, std::int16_t{2}, std::int16_t{15}, 50.0f));
    run(kActor);  // exactly four ranges away: nothing
    EXPECT_EQ(o.state(), 1);
    character_at(1699.0f, 50.0f, 200.0f);
    fakes.randoms = {27, 300, 500};
    run(kActor);
    EXPECT_EQ(std::make_tuple(o.state(), words().timer()), std::make_tuple(2, 7));
    character_at(0.0f, 50.0f, 1000.0f);
    EXPECT_EQ(until_state_changes(50), 7);
    // The place follows from the randoms 300 and 500 in the square around home (100, 200): 100 -
    // 400 + 300 = 0 and 200 - 400 + 500 = 300. The character is straight ahead along z, so the
    // base yaw is 0.
    EXPECT_EQ(std::make_tuple(o.pos(0), o.pos(1), o.pos(2), words().wobble_base()), std::make_tuple(0.0f, 50.0f, 300.0f, 0.0f));

    test::g_reacting_floor = 100.0f;
    calls();
    std::vector<float> yaws;
    for (int f = 0; f < 9; f++) {
        run(kActor);
        yaws.push_back(o.rotation(1));
    }
    // The yaw swings 4 degrees to either side of the base, four frames each way; 356 is -4
    // wrapped.
    EXPECT_EQ(yaws, (std::vector<float>{4, 4, 4, 4, 356, 356, 356, 356, 4}));
    EXPECT_EQ(until_state_changes(50), 12);  // it meets the floor on its 21st frame of rising
    EXPECT_EQ(calls(), (Calls{"sound 67 3 at 40", "sound 67 3 at 40", "sound 69 2 at 40"}));
    // Rising 2.0 a frame from 50, it is at 90 after twenty frames and would pass 91 on the next;
    // it stops there, 9 below the floor.
    EXPECT_EQ(std::make_tuple(o.state(), o.pos(1), words().leap_speed(), o.anim_id()), std::make_tuple(4, 91.0f, 5.0f, std::int16_t{3}));
}

TEST_F(AppearingActorTest, LeapWaitsLiftsThenFliesSpinningUntilItLands) {
    const auto o = appearing(0.0f, 91.0f, 0.0f);
    o.set_state(4);
    words().set_leap_speed(5.0f);
    test::g_reacting_floor = 100.0f;
    frames(kActor, 40);
    EXPECT_EQ(o.pos(1), 91.0f);
    // Thirteen frames of lift at 1.0 each take it from 91 to 104.
    frames(kActor, 13);
    EXPECT_EQ(o.pos(1), 104.0f);
    // The speed of 5.0 is added before 0.5 is taken off it, so 21 frames bring the height back to
    // 104 and the 22nd to 98.5. That is below the floor of 100, where it is put.
    EXPECT_EQ(until_state_changes(100), 22);
    EXPECT_EQ(std::make_tuple(o.state(), o.pos(1), words().timer(), pool_record(10).anim_rotation(0)),
              std::make_tuple(5, 100.0f, 60, 12.0f * 22 + 12.0f));
    fakes.randoms = {170};
    EXPECT_EQ(until_state_changes(100), 60);
    EXPECT_EQ(std::make_tuple(o.state(), words().timer(), words().chase_speed(), o.anim_id()), std::make_tuple(6, 170, 0.0f, std::int16_t{2}));
}

TEST_F(AppearingActorTest, ChaseTurnsByANinetiethOfTheDifferenceAndStopsAtTheEdgeOfItsHomeSquare) {
    const auto o = appearing(0.0f, 0.0f, 0.0f);
    o.set_state(6);
    words().set_range(100.0f);
    words().set_timer(500);
    words().set_chase_speed(0.9f);
    character_at(0.0f, 0.0f, 1000.0f);
    o.set_rotation(1, 270.0f);  // 90 degrees to turn
    run(kActor);
    // 90 degrees to turn gives one degree, 270 to 271, and the speed grows by 0.25 from 0.9.
    EXPECT_EQ(std::make_tuple(o.rotation(1), words().chase_speed()), std::make_tuple(271.0f, 1.15f));
    EXPECT_NEAR(o.pos(0), -1.15f, 1e-3);
    EXPECT_EQ(o.pos(1), -1.0f);

    // At the square's edge facing out: it turns toward the character behind it but waits until its
    // next step points back inside.
    o.set_pos(0, 99.5f);
    o.set_pos(2, 0.0f);
    o.set_rotation(1, 90.0f);
    words().set_chase_speed(1.0f);
    character_at(-1000.0f, 0.0f, 0.0f);
    run(kActor);
    // The difference is now 180 degrees, so it turns by 2. A step of 1.25 would end at 100.75,
    // outside the range of 100, so x stays.
    EXPECT_EQ(std::make_tuple(o.pos(0), o.rotation(1)), std::make_tuple(99.5f, 92.0f));
    // The timer of 500 outlasts these frames, so 100 means that the chase went on throughout.
    const int waited = until_state_changes(100) == 100 ? 0 : -1;
    EXPECT_EQ(waited, 0);
    EXPECT_LT(o.pos(0), 99.5f);

    words().set_timer(1);
    run(kActor);
    EXPECT_EQ(std::make_tuple(o.state(), words().timer(), words().wobble_base(), o.anim_id()),
              std::make_tuple(7, 120, o.rotation(1), std::int16_t{1}));
}

TEST_F(AppearingActorTest, SinksPitchingOverThenWaitsAtHome) {
    const auto o = appearing(5.0f, 5.0f, 5.0f);
    o.set_state(7);
    for (std::uint32_t i = 0; i < 3; i++) words().set_home(i, 10.0f * static_cast<float>(i + 1));
    words().set_timer(4);
    o.set_rotation(0, 85.0f);
    std::vector<float> pitches;
    for (int f = 0; f < 3; f++) {
        run(kActor);
        pitches.push_back(o.rotation(0));
    }
    // The first step is 5 degrees, up to 90, and the next ones are 2. The height falls 0.5 a
    // frame, from 5 to 3.5.
    EXPECT_EQ(pitches, (std::vector<float>{90.0f, 92.0f, 94.0f}));
    EXPECT_EQ(o.pos(1), 3.5f);
    run(kActor);
    EXPECT_EQ(std::make_tuple(o.state(), o.pos(0), o.pos(1), o.pos(2)), std::make_tuple(1, 10.0f, 20.0f, 30.0f));
    o.set_state(7);
    words().set_timer(5);
    // At 160 degrees the pitch no longer grows.
    o.set_rotation(0, 160.0f);
    run(kActor);
    EXPECT_EQ(o.rotation(0), 160.0f);
}

TEST_F(AppearingActorTest, RangeBelowOneBecomes400AndNoDrawEntriesOrUnknownStatesDoNothing) {
    for (const auto& [range, used] : {std::make_tuple(0.0f, 400.0f), std::make_tuple(0.99f, 400.0f), std::make_tuple(-5.0f, 400.0f),
                                      std::make_tuple(1.0f, 1.0f), std::make_tuple(250.0f, 250.0f)}) {
        const auto o = appearing(0.0f, 0.0f, 0.0f);
        // The previous round left the actor in state 1, and the range is checked in state 0.
        o.set_state(0);
        words().set_range(range);
        run(kActor);
        EXPECT_EQ(words().range(), used) << range;
    }
    const auto o = appearing(0.0f, 30.0f, 0.0f);
    o.set_state(0);
    o.set_first_entry(game::GameObject::kNoEntries);
    run(kActor);
    // Had state 0 run, the actor would be in state 1 and 30 units lower.
    EXPECT_EQ(std::make_tuple(o.state(), o.pos(1)), std::make_tuple(0, 30.0f));
    o.set_first_entry(10);
    o.set_state(8);
    run(kActor);
    EXPECT_EQ(std::make_tuple(o.state(), o.pos(1)), std::make_tuple(8, 30.0f));
}

}  // namespace
