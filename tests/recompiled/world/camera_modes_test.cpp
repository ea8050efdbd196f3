// The camera's mode machine and modes: the follow turn and distance range, the pull-back, the
// behind views, the side and group views, the orbit's fixed pitch and the grid offset.
#include <cmath>
#include <cstdint>
#include <tuple>

#include <gtest/gtest.h>

#include "recompiled/objects/object_fixture.hpp"

namespace {
namespace camera_modes_test {

using game::CameraState;
using game::PlayState;

constexpr double kPi = 3.14159265358979323846;
// Address of the hold counters of player 0, one 32-bit word for each action.
constexpr std::uint32_t kInputs = 0x80530000;

// Sets up the tables, character and input pointer the mode machine reads, then runs one mode at a
// time. Tests write the camera record, call machine() and compare the requested eye and target or
// the play state it leaves.
class CameraModesTest : public test::ObjectTest {
protected:
    // Views on the emulated memory rather than copies: setters write through to rdram, so a const
    // view can change the record and sees what the machine wrote.
    const CameraState cam{rdram, game::kCameraState};
    const PlayState play{rdram, game::kPlayState};
    // Replaces func_8001AAB8 with an empty body in all tests of this fixture, so the expected
    // positions depend on the mode code alone.
    test::GameOverrides no_walls{{"func_8001AAB8", [](std::uint8_t*, RegisterContext*) {}}};

    CameraModesTest() {
        // Each address starts a pair of doubles, pi and then 180 eight bytes later, the two
        // factors that turn degrees into radians.
        for (const std::uint32_t pair : {game::kFollowSinRadians, game::kFollowCosRadians, game::kAxisCircleRadians,
                                         game::kOrbitRotationRadians, game::kOrbitHeadingRadians, game::kOrbitPitchRadians}) {
            recomp::store_f64(rdram, pair, kPi);
            recomp::store_f64(rdram, pair + 8, 180.0);
        }
        // Level i gets distance 100 (i + 1) and pitch 10 i, so level 2 stands for 300 and 20.
        for (std::uint32_t i = 0; i < 8; i++) {
            recomp::store_s16(rdram, game::kCameraDistanceLevels + 2 * i, static_cast<std::int16_t>(100 * (i + 1)));
            recomp::store_s16(rdram, game::kCameraPitchLevels + 2 * i, static_cast<std::int16_t>(10 * i));
        }
        recomp::store_f32(rdram, game::kSideViewLargestDistance, 2000.0f);
        recomp::store_f64(rdram, game::kGroupViewDamping, 0.0005);
        play.set_current_character(0);
        play.set_hold_counters(0, kInputs);
        game::CharacterRecord::element(rdram, game::kCharacterRecords, 0).set_object_slot(0);
        const auto o = place(0, 1, 0.0f, 0.0f, 0.0f);
        for (std::uint32_t i = 0; i < 3; i++) o.set_scale(i, 1.0f);
    }
    void machine(std::uint8_t mode) {
        cam.set_mode(mode);
        recomp::call<void>(rdram, &ctx, func_80004BF4);
    }
    // The direction of the requested eye seen from the current target, in degrees: 0 along +z and
    // 90 along +x. The result lies between -180 and 180, so a turn towards 350 reads as a negative
    // angle.
    float requested_direction() const {
        return static_cast<float>(std::atan2(cam.requested_eye(0) - cam.target(0), cam.requested_eye(2) - cam.target(2)) *
                                  180.0 / kPi);
    }
};

TEST_F(CameraModesTest, TheFollowTurnStepsAtLeastThreeDegreesAndEndsNearTheRequest) {
    cam.set_minimum_distance(50);
    cam.set_maximum_distance(200);
    struct Case {
        std::int16_t request;
        float turned;
        std::int16_t left;
    } cases[] = {{10, 5.0f, 10}, {5, 3.0f, 5}, {2, 1.0f, -1}, {0, 0.0f, -1}, {350, -5.0f, 350}};
    for (const Case& c : cases) {
        // Puts the eye back at heading 0 and distance 100 for each case. That distance is inside
        // the range of 50 to 200, so only the turn can move the requested eye.
        for (std::uint32_t i = 0; i < 3; i++) {
            cam.set_target(i, 0.0f);
            cam.set_eye(i, i == 2 ? 100.0f : 0.0f);
        }
        cam.set_requested_heading(c.request);
        machine(0);
        EXPECT_NEAR(requested_direction(), c.turned, 1e-3) << c.request;
        EXPECT_EQ(cam.requested_heading(), c.left) << c.request;
        EXPECT_EQ(cam.snap(), 0);
    }
}

TEST_F(CameraModesTest, TheFollowDistanceIsPushedBackIntoItsRange) {
    cam.set_minimum_distance(100);
    cam.set_maximum_distance(200);
    // No turn is pending, so the eye stays on the z axis and its z equals the distance.
    cam.set_requested_heading(-1);
    struct Case {
        float eye_z, requested_z;
    } cases[] = {{80.0f, 122.0f}, {150.0f, 150.0f}, {230.0f, 168.0f}};
    for (const Case& c : cases) {
        cam.set_eye(2, c.eye_z);
        machine(1);
        EXPECT_FLOAT_EQ(cam.requested_eye(2), c.requested_z) << c.eye_z;
    }
    // A press of the turn actions asks for the eye 45 degrees around.
    recomp::store_s32(rdram, kInputs + 4 * 1, 1);
    machine(0);
    EXPECT_EQ(cam.requested_heading(), 315);
}

TEST_F(CameraModesTest, ThePullBackSnapsAndStepsAndModesAboveTwelveDoNothing) {
    play.set_camera_pitch(10.0f);
    // Cleared first, so the 1 below must come from mode 7.
    cam.set_snap(0);
    machine(7);
    EXPECT_EQ(std::make_tuple(cam.snap(), cam.distance_step(), cam.distance_steps(), cam.heading_step(), cam.heading_steps(),
                              cam.pitch_step(), cam.pitch_steps()),
              std::make_tuple(std::uint8_t{1}, 5.0f, std::int16_t{1}, 2.0f, std::int16_t{1}, 1.0f, std::int16_t{30}));
    machine(3);
    EXPECT_EQ(cam.snap(), 1);  // mode 3 holds everything
    // A marker value: a mode past the last one must leave both it and the snap as they were.
    cam.set_requested_eye(0, 123.0f);
    machine(13);
    EXPECT_EQ(std::make_tuple(cam.snap(), cam.requested_eye(0)), std::make_tuple(std::uint8_t{1}, 123.0f));
}

TEST_F(CameraModesTest, TheBehindViewsOrbitBehindTheCharacter) {
    object(0).set_rotation(1, 90.0f);
    for (std::uint32_t i = 0; i < 3; i++) play.set_player_pos(i, 0.0f);
    // A level other than 7, so that the 7 checked below is known to come from mode 10.
    cam.set_height_level(2);
    machine(10);
    EXPECT_EQ(std::make_tuple(cam.height_level(), play.camera_distance(), play.camera_pitch(), play.camera_heading()),
              std::make_tuple(std::int8_t{7}, 300.0f, 2.0f, 90.0f));
    // At heading 90 the eye lies along +x: 300 cos 2 is about 299.8.
    EXPECT_NEAR(cam.requested_eye(0), 300.0 * std::cos(2.0 * kPi / 180), 1e-2);
    // The target moves ahead with the distance: 30 x 1.6 = 48 at distance 300.
    EXPECT_NEAR(cam.requested_target(0), 30.0f * (300.0f / 500.0f + 1.0f), 1e-3);  // the lead
    machine(11);
    EXPECT_EQ(play.camera_distance(), 400.0f);
    machine(0);
    EXPECT_EQ(cam.height_level(), 7);  // stays after the mode

    // In player mode 20 the pitch is the fixed one.
    recomp::store_f32(rdram, game::kOrbitFixedPitch, 0.0f);
    object(0).set_player_mode(20);
    machine(10);
    EXPECT_NEAR(cam.requested_eye(1), 0.0f, 1e-3);
}

TEST_F(CameraModesTest, TheSideAndGroupViewsTakeTheirDistances) {
    cam.set_watched_slots(1, 5);
    cam.set_watched_slots(2, 6);
    place(5, 1, 40.0f, 0.0f, 40.0f);
    place(6, 1, 40.0f, 10.0f, 40.0f);
    machine(5);
    // The two objects share x and z, which gives the distance 300. Their heights 0 and 10 give 25,
    // which is 20 above the midpoint.
    EXPECT_EQ(std::make_tuple(play.camera_distance(), play.player_pos(1)), std::make_tuple(300.0f, 25.0f));
    place(6, 1, 40.0f, 10.0f, 140.0f);
    machine(5);
    // Moving one object 100 away in z raises the distance by 400.
    EXPECT_EQ(play.camera_distance(), 700.0f);

    // The group view around slot 9 sees the objects of slots 0 to 3.
    cam.set_watched_slots(0, 9);
    place(9, 1, 100.0f, 0.0f, 100.0f);
    // The first three points lie 50 from slot 9, the third by 40 and 30, and the fourth lies on
    // it. Slot 0 is also the character's object, which moves along with them.
    const float spread[4][2] = {{150, 100}, {100, 50}, {60, 130}, {100, 100}};
    for (std::uint32_t i = 0; i < 4; i++) place(i, 1, spread[i][0], 0.0f, spread[i][1]);
    machine(6);
    EXPECT_NEAR(play.camera_distance(), 282.84f, 0.01f);
    // The mode fills the watched slots 1 to 4 itself and overwrites the 5 and 6 of the side view.
    EXPECT_EQ(std::make_tuple(cam.watched_slots(1), cam.watched_slots(4)), std::make_tuple(std::int16_t{0}, std::int16_t{3}));
    for (std::uint32_t i = 0; i < 4; i++) place(i, 1, 100.0f, 0.0f, 100.0f);
    machine(6);
    // Without any spread the distance is 200 and does not shrink to 0.
    EXPECT_EQ(play.camera_distance(), 200.0f);
}

// The offset is the nearest multiple of the step minus the angle: 47 goes back to 45, 80 on to 90,
// and 359 on to 360 rather than down to 270.
TEST_F(CameraModesTest, TheGridOffsetIsTheNearerGridAngle) {
    const auto offset = [&](float a, float s) { return recomp::call<float>(rdram, &ctx, func_80005B78, a, s); };
    EXPECT_EQ(offset(47.0f, 45.0f), -2.0f);
    EXPECT_EQ(offset(80.0f, 45.0f), 10.0f);
    EXPECT_EQ(offset(359.0f, 90.0f), 1.0f);
    EXPECT_EQ(offset(10.0f, 0.0f), -10.0f);  // no grid step: the offset to 0
}

}  // namespace camera_modes_test
}  // namespace
