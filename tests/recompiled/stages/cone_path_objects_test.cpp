// The cone-path objects: the motion and angle steps, and the edge cases of the climbing and
// chasing members' drops.
#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/player_records.hpp"
#include "recompiled/stages/stage_controller_fixture.hpp"

namespace {
namespace cone_path_objects_test {

using Calls = std::vector<std::string>;
constexpr std::uint32_t kSlot = 30;
constexpr double kPi = 3.14159265358979323846;

// Each test works on one type 393 object in slot 30. The views o and w cover the same memory, so a
// field set through w is what the called code reads, and its results show up in either view. The
// declaration order matters: w is built from o.address(), so o has to come first.
class ConePathTest : public test::StageControllerTest {
protected:
    const game::GameObject o = place(kSlot, 393, 0.0f, 0.0f, 0.0f);
    const game::ConePathObject w{rdram, o.address()};

    ConePathTest() {
        // The sine and the cosine each read their own pi and 180 from rdram, so both pairs have to
        // be stored before a step. A slope of 0.5 makes a height of 200 add 100 to the radius.
        recomp::store_f64(rdram, game::kConeSinPi, kPi);
        recomp::store_f64(rdram, game::kConeSinHalfTurn, 180.0);
        recomp::store_f64(rdram, game::kConeCosPi, kPi);
        recomp::store_f64(rdram, game::kConeCosHalfTurn, 180.0);
        recomp::store_f32(rdram, game::kConeSinSlope, 0.5f);
        recomp::store_f32(rdram, game::kConeCosSlope, 0.5f);
        recomp::store_f64(rdram, game::kConeChaseShare, 0.0);
    }
    void step() { call("func_8006AA00", o.address()); }
};

TEST_F(ConePathTest, TheMotionStepWrapsTheAnglesAndPlacesTheObjectOnTheCone) {
    // The wrapped range includes 0 and excludes 360. 720.5 needs two turns taken off, and -10
    // needs one added. The expected values are exact in float, so plain equality works.
    const std::tuple<float, float> wraps[] = {{360.0f, 0.0f}, {-360.0f, 0.0f}, {720.5f, 0.5f}, {-10.0f, 350.0f}};
    for (const auto& [in, out] : wraps) {
        w.set_angle(in);
        w.set_spin(in);
        step();
        EXPECT_EQ(std::make_tuple(w.angle(), w.spin(), o.rotation(1), o.rotation(2)), std::make_tuple(out, out, out, out)) << in;
    }
    w.set_angle(90.0f);
    w.set_cone_height(200.0f);
    w.set_radius_offset(-50.0f);
    step();
    EXPECT_NEAR(o.pos(0), 650.0f, 1e-3);  // (200 x 0.5 + 600 - 50) x sin 90
    EXPECT_NEAR(o.pos(2), 0.0f, 1e-3);
    EXPECT_EQ(std::make_tuple(o.pos(1), o.rotation(0)), std::make_tuple(200.0f, 90.0f));
}

TEST_F(ConePathTest, TheAngleStepGivesTheSignedAngleToTheCharacter) {
    // The result is the character's angle minus the object's own, brought to the short way round:
    // 170 - 190 = -20, while 10 - 350 = -340 becomes 20 after a full turn is added.
    const std::tuple<float, float, float> cases[] = {{170.0f, 190.0f, -20.0f}, {10.0f, 350.0f, 20.0f}, {100.0f, 0.0f, 100.0f}};
    for (const auto& [character_angle, own, expected] : cases) {
        game::PlayerObject(rdram, character().address()).set_aim_angle(character_angle);
        w.set_angle(own);
        call("func_8006AC1C", o.address());
        EXPECT_EQ(w.to_character(), expected) << character_angle << " " << own;
    }
}

TEST_F(ConePathTest, TheClimberDropsChildrenOnTheTimerAfterItsDecrement) {
    o.set_callback(game::address_of::func_80069E60);
    o.set_state(4);
    // 513 becomes 512 before the timer is tested, and the drop falls on that value.
    w.set_timer(513);
    w.set_parameter(1);  // odd: two children, directions -1 and +1
    run(kSlot);
    EXPECT_EQ(matching_prefix("spawn-bare 5 393").size(), 2u);
    // One drop raises the climber's own parameter by one, from 1 to 2, however many children it
    // makes.
    EXPECT_EQ(std::make_tuple(object(100).callback(), game::ConePathObject(rdram, object(100).address()).parameter(),
                              game::ConePathObject(rdram, object(101).address()).parameter(), w.parameter()),
              std::make_tuple(game::address_of::func_8006A294, -1, 1, 2));
    w.set_timer(1);
    run(kSlot);
    EXPECT_EQ(o.state(), 5);
    // The mask covers two bits: 0x1000 has to be set and 0x40000 clear.
    EXPECT_EQ(o.flags() & 0x41000u, 0x1000u);  // released
}

TEST_F(ConePathTest, AFailedChildSpawnOfTheChaserStillUsesADrop) {
    o.set_callback(game::address_of::func_8006A57C);
    o.set_state(3);
    w.set_timer(0);
    w.set_parameter(3);
    game::PlayerObject(rdram, character().address()).set_aim_angle(0.0f);
    // Just the first spawn fails. It still takes the parameter from 3 to 2 but leaves the timer at
    // 0, so the next frame tries again. The successful spawn then sets the timer to 60.
    fakes.spawn_slots = {-1};
    run(kSlot);
    EXPECT_EQ(std::make_tuple(w.parameter(), w.timer()), std::make_tuple(2, 0));
    run(kSlot);
    EXPECT_EQ(std::make_tuple(w.parameter(), w.timer()), std::make_tuple(1, 60));
    w.set_timer(0);
    // The last drop takes the parameter to 0 and moves the chaser on to state 4.
    run(kSlot);
    EXPECT_EQ(std::make_tuple(o.state(), w.parameter()), std::make_tuple(4, 0));
}

TEST_F(ConePathTest, TheFallingTurnerKeepsItsSpeedForAnUnknownDirectionAndTheChildFreesItselfFarBelow) {
    o.set_callback(game::address_of::func_8006A3BC);
    // 2 is neither of the directions -1 and +1, so the stored speed has to survive. After two
    // frames the angle equals that speed once, not twice.
    w.set_parameter(2);
    w.set_speed(0.75f);
    run(kSlot);
    run(kSlot);
    EXPECT_EQ(std::make_tuple(w.speed(), w.vertical(), w.angle()), std::make_tuple(0.75f, -3.0f, 0.75f));
    o.set_callback(game::address_of::func_8006A294);
    w.set_cone_height(-201.0f);
    run(kSlot);
    // Nothing emptied the log earlier, so the exact list also shows that the two falling frames
    // made no calls. The height is still readable after the free: -201 - 3 = -204.
    EXPECT_EQ(calls(), (Calls{"free 30", "puff"}));
    EXPECT_EQ(w.cone_height(), -204.0f);
}

}  // namespace cone_path_objects_test
}  // namespace
