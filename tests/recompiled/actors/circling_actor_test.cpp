// The circling and diving actor's states over synthetic RDRAM.
#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/actors/reacting_actor_fixture.hpp"

namespace {

using Calls = std::vector<std::string>;

// Steps one actor through looping, winding up, diving and climbing, and compares its state words
// and position with values worked out per frame. The character starts 5000 units away so that
// loops run undisturbed, and a test moves it closer to provoke the dive. Some tests write a state
// number or a counter directly to reach a rare branch without playing through the frames before
// it. The swing of the parts is checked apart from the states, since it runs beside them.
class CirclingActorTest : public test::ReactingActorTest {
protected:
    static constexpr std::uint32_t kActor = 40;

    CirclingActorTest() {
        constexpr double kPi = 3.14159265358979323846;
        recomp::store_f64(rdram, game::kSwingRadians, kPi);
        recomp::store_f64(rdram, game::kSwingRadians + 8, 180.0);
        character_at(0.0f, 0.0f, 5000.0f);
    }
    game::GameObject circling(float x, float y, float z) const {
        const auto o = actor(kActor, game::address_of::func_8003DC20, x, y, z);
        // The swinging parts are draw records 13 and 14, the third and fourth after this first
        // entry.
        o.set_first_entry(10);
        return o;
    }
    game::CirclingWords words() const { return game::CirclingWords(rdram, object(kActor).address()); }
};

TEST_F(CirclingActorTest, LoopsSixDegreesAFrameInTwelveFrameBobsAndSwitchesDirectionOnThe61stFrame) {
    const auto o = circling(10.7f, 20.2f, -30.9f);
    // The home is cut toward zero, so -30.9 becomes -30 and not -31.
    frames(kActor, 2);
    EXPECT_EQ(std::make_tuple(o.state(), words().home(0), words().home(1), words().home(2), words().turn_budget()),
              std::make_tuple(2, 10, 20, -30, 360));
    std::vector<float> heights;
    for (int f = 0; f < 12; f++) {
        run(kActor);
        // Heights are measured from the untruncated 20.2, because the actor keeps its exact height
        // even though its home is whole numbers.
        heights.push_back(o.pos(1) - 20.2f);
    }
    EXPECT_EQ(o.state(), 2);
    for (std::size_t i = 0; i < heights.size(); i++) heights[i] = std::round(heights[i]);
    EXPECT_EQ(heights, (std::vector<float>{5, 9, 12, 14, 15, 15, 10, 6, 3, 1, 0, 0}));
    // Twelve and 48 frames of 6 degrees use up the budget of 360 exactly. The state changes on the
    // frame after, when the budget is found empty and is refilled.
    frames(kActor, 48);
    EXPECT_EQ(std::make_tuple(o.state(), o.rotation(1)), std::make_tuple(2, 360.0f));  // wrapped as the next frame starts
    run(kActor);
    EXPECT_EQ(std::make_tuple(o.state(), words().turn_budget()), std::make_tuple(4, 360));
    frames(kActor, 61);  // the second loop's budget runs out in its rising half: another first loop
    EXPECT_EQ(o.state(), 2);

    // Running out in the second loop's sinking half brings it back over its home.
    o.set_state(5);
    // A budget of 3 is less than one step of 6 degrees, and a bob of 3 selects the sinking half.
    words().set_turn_budget(3);
    words().set_bob(3);
    run(kActor);
    EXPECT_EQ(std::make_tuple(o.state(), o.pos(0), o.pos(2)), std::make_tuple(1, 10.0f, -30.0f));
}

TEST_F(CirclingActorTest, ObjectOfKindZeroWithin300StartsAWindUpDiveAndClimbToANewHome) {
    const auto o = circling(0.0f, 100.0f, 0.0f);
    run(kActor);
    // The distance here is exactly 300, so the limit itself does not trigger the dive.
    character_at(0.0f, 100.0f, 300.0f);  // not strictly within
    run(kActor);
    EXPECT_EQ(o.state(), 2);
    o.set_state(1);
    // The last frame may have moved the actor, so its start is restored. The character is then
    // about 255 away, from 50 down and 250 across.
    o.set_pos(0, 0.0f);
    o.set_pos(1, 100.0f);
    o.set_pos(2, 0.0f);
    o.set_rotation(1, 0.0f);
    o.set_velocity(0, 3.0f);
    character_at(0.0f, 50.0f, 250.0f);
    run(kActor);
    EXPECT_EQ(std::make_tuple(o.state(), o.velocity(0)), std::make_tuple(6, 0.0f));
    calls();
    // The wind-up speed grows by 1.75 a frame, so the depth is 1.75 * 28 = 49 after seven frames,
    // just short of the 50 down to the character. The eighth frame gives 63 at speed 14 and starts
    // the dive.
    frames(kActor, 7);
    EXPECT_EQ(std::make_tuple(o.state(), words().depth(), calls()), std::make_tuple(6, 49.0f, Calls{}));
    run(kActor);
    EXPECT_EQ(std::make_tuple(o.state(), words().depth(), words().peak_speed(), calls()),
              std::make_tuple(7, 63.0f, 14.0f, Calls{"sound 68 2 at 40"}));
    // The dive spends the same speeds in falling order, 14 down to 1.75, so eight frames cover the
    // 63 and end at speed zero.
    frames(kActor, 8);
    EXPECT_EQ(std::make_tuple(o.state(), o.pos(1), words().dive_speed()), std::make_tuple(8, 100.0f - 63.0f, 0.0f));
    frames(kActor, 9);
    EXPECT_EQ(o.state(), 1);
    EXPECT_EQ(std::make_tuple(words().home(0), words().home(2), o.pos(1)),
              std::make_tuple(recomp::trunc_to_s32(o.pos(0)), recomp::trunc_to_s32(o.pos(2)), 100.0f));
    EXPECT_GT(o.pos(2), 30.0f);  // it moved on toward the character along its yaw
}

TEST_F(CirclingActorTest, CharacterAlreadyAboveTheFirstWindUpStartsTheDiveAtOnce) {
    const auto o = circling(0.0f, 100.0f, 0.0f);
    o.set_state(6);
    // One wind-up step of 1.75 reaches 98.25, already below 98.3, so a single frame is enough.
    character_at(0.0f, 98.3f, 10.0f);
    run(kActor);
    EXPECT_EQ(std::make_tuple(o.state(), words().peak_speed()), std::make_tuple(7, 1.75f));
    run(kActor);
    EXPECT_EQ(std::make_tuple(o.state(), o.pos(1)), std::make_tuple(8, 98.25f));
}

TEST_F(CirclingActorTest, PartsSwingFortyDegreesOppositeWaysOverTwelveFramesInAnyState) {
    const auto o = circling(0.0f, 0.0f, 0.0f);
    // State 9 stays as it is, which leaves the swing as the thing being run. At 30 degrees a
    // frame, three frames reach the peak of the sine and twelve close the cycle.
    o.set_state(9);
    frames(kActor, 3);
    EXPECT_NEAR(pool_record(13).anim_rotation(1), 40.0f, 1e-4);
    EXPECT_NEAR(pool_record(14).anim_rotation(1), -40.0f, 1e-4);
    frames(kActor, 9);
    EXPECT_EQ(words().swing(), 0.0f);
    EXPECT_NEAR(pool_record(13).anim_rotation(1), 0.0f, 1e-4);
    EXPECT_EQ(o.state(), 9);
    // Without draw entries it still loops; only the parts are left alone.
    o.set_first_entry(game::GameObject::kNoEntries);
    o.set_state(1);
    // The first frame goes from state 1 to 2 without turning and the second turns 6 degrees, while
    // the swing advances on both.
    frames(kActor, 2);
    EXPECT_EQ(std::make_tuple(o.state(), o.rotation(1), words().swing()), std::make_tuple(2, 6.0f, 60.0f));
    EXPECT_NEAR(pool_record(13).anim_rotation(1), 0.0f, 1e-4);
}

}  // namespace
