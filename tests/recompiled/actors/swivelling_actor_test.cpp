// The swivelling and lunging actor's states (kept in its word +0xA0) over synthetic RDRAM.
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/actors/reacting_actor_fixture.hpp"

namespace {

using Calls = std::vector<std::string>;

// Fixture that runs one actor in slot 40 frame by frame. The state read through words() is the
// actor's own word at +0xA0, so setting it with words().set_state lets a test enter the cycle
// anywhere without playing the earlier states.
class SwivellingActorTest : public test::ReactingActorTest {
protected:
    static constexpr std::uint32_t kActor = 40;

    // The floor lies at height 0 and the character starts 5000 units off, far outside the 200 that
    // sets the actor off, so it swivels undisturbed until a test moves the character nearer.
    SwivellingActorTest() {
        test::g_reacting_floor = 0.0f;
        character_at(0.0f, 0.0f, 5000.0f);
    }
    game::GameObject swivelling(float x, float y, float z) const {
        return actor(kActor, game::address_of::func_8003E410, x, y, z);
    }
    game::SwivellingWords words() const { return game::SwivellingWords(rdram, object(kActor).address()); }
    // Counts the frame that makes the change. The limit n stops a state that never ends from
    // hanging the test, so a result of n alone does not prove that the state changed.
    int until_state_changes(int n) {
        const std::int32_t was = words().state();
        int f = 0;
        while (f < n && words().state() == was) {
            run(kActor);
            f++;
        }
        return f;
    }
};

TEST_F(SwivellingActorTest, DropsOntoTheFloorThenSwivels67FramesEachWay) {
    const auto o = swivelling(0.0f, 25.0f, 0.0f);
    o.set_state(33);  // its state is the word +0xA0
    // Two frames take 20 off the height of 25; the third lands exactly on the floor, at 0, with
    // the vertical velocity cleared.
    frames(kActor, 2);
    EXPECT_EQ(std::make_tuple(words().state(), o.pos(1)), std::make_tuple(0, 5.0f));
    run(kActor);
    EXPECT_EQ(std::make_tuple(words().state(), o.pos(1), words().direction(), o.anim_mode(), o.anim_bank(), o.velocity(1)),
              std::make_tuple(1, 0.0f, 1, std::int16_t{2}, std::int16_t{17}, 0.0f));
    run(kActor);
    EXPECT_EQ(std::make_tuple(words().state(), words().countdown()), std::make_tuple(2, 67));
    // 67 turning frames and one more that reverses the direction. Direction 1 turns the yaw down 4
    // degrees a frame: 67 * 4 = 268, and 0 - 268 wraps to 92.
    EXPECT_EQ(until_state_changes(100), 68);
    EXPECT_EQ(std::make_tuple(words().direction(), o.rotation(1)), std::make_tuple(-1, 92.0f));
    // The first frame loads the countdown again and the second turns 4 degrees the other way, from
    // 92 to 96.
    frames(kActor, 2);
    EXPECT_EQ(o.rotation(1), 96.0f);
}

TEST_F(SwivellingActorTest, ObjectWithin200SetsOffTwoOvershootingSweepsALineUpAndALeap) {
    const auto o = swivelling(0.0f, 0.0f, 0.0f);
    words().set_state(1);
    character_at(0.0f, 0.0f, 200.0f);  // not strictly within
    run(kActor);
    EXPECT_EQ(words().state(), 2);
    words().set_state(1);
    // The character stands along +z, which is heading 0, so a yaw of 0 starts the sweep exactly
    // lined up with it.
    o.set_rotation(1, 0.0f);
    character_at(0.0f, 0.0f, 150.0f);
    // One frame to notice the character and one to set up the sweep.
    frames(kActor, 2);
    EXPECT_EQ(std::make_tuple(words().state(), words().direction(), words().sweep_speed(), words().sweeps_left()),
              std::make_tuple(4, -1, 9, 2));
    // Nine frames up past the character at 9, 8 ... 1 degrees a frame, then back down at 9 and
    // slowing again once past it.
    EXPECT_EQ(until_state_changes(200), 22);
    EXPECT_EQ(std::make_tuple(words().state(), words().heading(), words().sweeps_left()), std::make_tuple(5, 0, 0));
    // Reading the calls also empties the record, so the check below sees just the sound made while
    // lining up.
    calls();
    until_state_changes(100);
    EXPECT_EQ(std::make_tuple(words().state(), o.rotation(1), words().rise(), o.anim_id(), calls()),
              std::make_tuple(6, 0.0f, 7, std::int16_t{1}, Calls{"sound 69 2 at 40"}));
    std::vector<float> heights;
    // The cap of 50 makes a leap that never lands fail the comparison instead of looping forever.
    while (words().state() == 6 && heights.size() < 50) {
        run(kActor);
        heights.push_back(o.pos(1));
    }
    // The rise of 7 drops by one before it is added: 6, then 6 + 5 = 11, and so on to 21, where a
    // rise of 0 repeats the height. The fall mirrors the climb, and the leap takes 13 frames.
    EXPECT_EQ(heights, (std::vector<float>{6, 11, 15, 18, 20, 21, 21, 20, 18, 15, 11, 6, 0}));
    // The leap covers 5 units a frame along heading 0: 13 * 5 = 65.
    EXPECT_EQ(std::make_tuple(words().state(), words().rest(), o.anim_id(), o.pos(2)), std::make_tuple(7, 100, std::int16_t{2}, 65.0f));
    EXPECT_EQ(calls().front(), "sphere 13");
    frames(kActor, 27);
    EXPECT_EQ(std::make_tuple(words().rest(), o.anim_id()), std::make_tuple(73, std::int16_t{0}));
    // 27 + 73 frames use up the rest of 100, after which the actor swivels again.
    frames(kActor, 73);
    EXPECT_EQ(std::make_tuple(words().state(), words().direction()), std::make_tuple(1, 1));
}

TEST_F(SwivellingActorTest, CharacterRightBehindTurnsTheYawDownAndUnknownStatesOnlyWrapIt) {
    const auto o = swivelling(0.0f, 0.0f, 0.0f);
    words().set_state(3);
    o.set_rotation(1, 180.0f);
    character_at(0.0f, 0.0f, 100.0f);  // heading 0: 180 degrees from the yaw
    // At exactly 180 degrees both ways round are equally long; the tie goes to direction 1, and
    // one step of 9 gives 180 - 9 = 171.
    frames(kActor, 2);
    EXPECT_EQ(std::make_tuple(words().direction(), o.rotation(1)), std::make_tuple(1, 171.0f));
    words().set_state(8);
    o.set_rotation(1, 725.0f);
    // An unknown state keeps its number, but the yaw is still brought into range: 725 - 2 * 360 =
    // 5.
    run(kActor);
    EXPECT_EQ(std::make_tuple(words().state(), o.rotation(1)), std::make_tuple(8, 5.0f));
}

}  // namespace
