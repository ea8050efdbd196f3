// The camera record around its mode machine: the stage set-up, the per-frame update with the
// player's input, the approach with its sweep, the heading and the frame's view commands.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/core_records.hpp"
#include "recompiled/objects/object_fixture.hpp"
#include "recompiled/world_records.hpp"
#include "support/display_list_decoder.hpp"
#include "support/game_fakes.hpp"
#include "support/staging.hpp"

namespace {
namespace camera_test {

using game::CameraState;
using game::PlayState;

void mode_machine(std::uint8_t*, RegisterContext*) { test::note("modes"); }
void shake(std::uint8_t*, RegisterContext*) { test::note("shake"); }
void area(std::uint8_t*, RegisterContext*) { test::note("area"); }
void approach(std::uint8_t*, RegisterContext*) { test::note("approach"); }
void heading(std::uint8_t*, RegisterContext*) { test::note("heading"); }
// The sweep stops the eye at (1, 2, 3) with a hit.
void sweep(std::uint8_t* rdram, RegisterContext* c) {
    // The float arguments arrive as raw bits, a2 holding the radius and stack word 0x18 the x
    // step. They are printed with six decimals, hence "15.000000" in the expectation.
    test::note("sweep " + std::to_string(recomp::bits_float(recomp::arg_u32(c, reg::a2))) + " " +
                      std::to_string(recomp::bits_float(recomp::stack_word(rdram, c, 0x18))));
    const game::CollisionResult result(rdram, recomp::arg_u32(c, reg::a0));
    for (std::uint32_t i = 0; i < 3; i++) result.set_position(i, static_cast<float>(i + 1));
    // Without a hit count the caller would have no reason to use the position written above.
    result.set_hits(1);
}

// Gives the camera its level tables, sounds and input. Each test then replaces a different set of
// callees: the set-up and the update are checked on their own, while the approach and the heading
// run for real in the later tests.
class CameraTest : public test::ObjectTest {
protected:
    const CameraState cam{rdram, game::kCameraState};
    const PlayState play{rdram, game::kPlayState};
    const game::PlayerInput input{rdram, game::kPlayerInputs};
    // What the camera asked of its callees, in order ("shake", "sound 21 0", "area" ...).
    test::GameFakes fakes;

    CameraTest() {
        constexpr double kPi = 3.14159265358979323846;
        recomp::store_f64(rdram, game::kStageDegreesScale, kPi);
        recomp::store_f64(rdram, game::kStageDegreesDivisor, 180.0);
        // The play state holds a pointer to the counters. It is aimed at the input record, so
        // set_hold() reaches the code that follows the pointer.
        play.set_hold_counters(0, input.hold_address(0));
        // Level n gets the distance range 100 n to 100 n + 50 and the height 10 n, so a value read
        // back tells which level was used.
        for (std::uint32_t level = 0; level < 8; level++) {
            game::CameraRecord::element(rdram, game::kCameraRecords, level).set_words(0, 100 * level);
            game::CameraRecord::element(rdram, game::kCameraRecords, level).set_words(1, 100 * level + 50);
            recomp::store_s16(rdram, game::kCameraHeights + 2 * level, static_cast<std::int16_t>(10 * level));
        }
        recomp::store_u16(rdram, game::kCameraCloserSound, 21);
        recomp::store_u16(rdram, game::kCameraFartherSound, 22);
    }
};

// Calls the set-up three times with the same stage record: a normal start, the alternative start
// on stage 6, and again on stage 10.
TEST_F(CameraTest, TheStageSetUpPlacesTheCameraBehindTheStartFacing) {
    test::GameOverrides callees{{"func_80004BF4", mode_machine}};
    // Record 2 is the one selected by the argument 0x10002 below, so only the lower half of that
    // argument counts.
    const game::StageEnvironment entry = game::StageEnvironment::element(rdram, game::kStageEnvironments, 2);
    entry.set_start_position(0, 10.0f);
    entry.set_start_position(2, 20.0f);
    entry.set_start_facing(90);
    entry.set_alternative_position(0, -5.0f);
    entry.set_alternative_facing(0);
    recomp::store_f32(rdram, game::kStageAspect, 1.5f);
    play.set_follow_mode(1);
    // A leftover value that the set-up has to clear.
    recomp::store_u16(rdram, game::kCameraMachineHalf, 9);
    recomp::call<void>(rdram, &ctx, func_800040D0, 0x10002u);
    const game::CameraProjection lens(rdram, game::kCameraProjection);
    EXPECT_EQ(std::make_tuple(lens.field_of_view(), lens.aspect(), lens.near(), lens.far(), lens.scale()),
              std::make_tuple(35.0f, 1.5f, 32.0f, 16000.0f, 1.0f));
    EXPECT_EQ(std::make_tuple(cam.target(0), cam.target(2), play.player_pos(0)), std::make_tuple(10.0f, 20.0f, 10.0f));
    // The eye stands 200 from the target in the direction of the facing: 10 + 200 sin 90 = 210 in
    // x and 20 + 200 cos 90 = 20 in z.
    EXPECT_NEAR(cam.eye(0), 210.0f, 1e-3f);
    EXPECT_NEAR(cam.eye(2), 20.0f, 1e-3f);
    EXPECT_EQ(cam.eye(1), 50.0f);
    EXPECT_EQ(std::make_tuple(play.camera_heading(), cam.requested_heading(), play.camera_pitch(), play.camera_distance()),
              std::make_tuple(90.0f, std::int16_t{90}, 10.0f, 300.0f));
    EXPECT_EQ(std::make_tuple(cam.distance_level(), cam.pitch_level(), cam.height_level(), cam.heading_offset()),
              std::make_tuple(std::int8_t{2}, std::int8_t{2}, std::int8_t{2}, std::int8_t{4}));
    // The minimum is that of level 2, but the maximum is -1 rather than the 250 of the level's
    // record.
    EXPECT_EQ(std::make_tuple(cam.minimum_distance(), cam.maximum_distance(), cam.collision(), cam.mode()),
              std::make_tuple(200, -1, std::uint8_t{1}, std::uint8_t{1}));
    EXPECT_EQ(std::make_tuple(cam.target_divisors(1), cam.eye_divisors(1), cam.up(1)), std::make_tuple(18.0f, 25.0f, 1.0f));
    EXPECT_EQ(recomp::load_u16(rdram, game::kCameraMachineHalf), 0);
    // The set-up runs the mode machine exactly once.
    EXPECT_EQ(fakes.notes, (std::vector<std::string>{"modes"}));

    play.set_alternative_start(1);  // the alternative start, on stage 6: turned round and fixed
    // The argument still selects record 2, while the fixed camera depends on the stage in the play
    // state. The two are separate inputs.
    play.set_stage(6);
    recomp::call<void>(rdram, &ctx, func_800040D0, 2u);
    // The alternative facing of 0 is turned by 180 degrees. The camera is locked, with collision
    // off and its own levels.
    EXPECT_EQ(std::make_tuple(cam.target(0), play.camera_heading(), cam.mode(), cam.locked(), cam.collision()),
              std::make_tuple(-5.0f, 180.0f, std::uint8_t{2}, std::uint8_t{1}, std::uint8_t{0}));
    EXPECT_EQ(std::make_tuple(cam.distance_level(), cam.height_level(), cam.heading_offset()),
              std::make_tuple(std::int8_t{3}, std::int8_t{3}, std::int8_t{0}));
    play.set_stage(10);
    recomp::call<void>(rdram, &ctx, func_800040D0, 2u);
    EXPECT_EQ(cam.mode(), 8);
}

// Replaces every routine the update calls, so the log shows its order and its decisions alone. The
// sound, if any, comes between the shake and the area.
TEST_F(CameraTest, ThePlayersInputSwitchesTheModeAndMovesTheLevels) {
    test::GameOverrides callees{{"func_80004BF4", mode_machine}, {"func_80005FEC", shake}, {"func_8001C940", area},
                              {"func_80004804", approach},     {"func_80004794", heading}};
    fakes.install({test::Routine::kPlaySound});
    // One press with the state before it and the state and calls expected after it. The level is
    // written to both the distance and the pitch level.
    struct Case {
        std::uint32_t action;
        std::uint16_t buttons;
        std::uint8_t mode;
        std::int8_t level;
        std::uint8_t mode_after;
        std::int8_t level_after, offset_after;
        std::vector<std::string> calls;
    };
    // Action 4 toggles between modes 0 and 1. Actions 3 and 2 move the level closer and farther,
    // with 0 and 5 as the ends, and actions 0 and 1 shift the heading offset up and down. In the
    // mode 3 rows "modes" is logged just where a level or the offset changes, so an ignored press
    // costs no machine run.
    const Case cases[] = {
        {4, 0, 0, 2, 1, 2, 4, {"shake", "area", "modes", "approach", "heading"}},
        {4, 0, 1, 2, 0, 2, 4, {"shake", "area", "modes", "approach", "heading"}},
        {3, 0x4, 3, 2, 3, 1, 4, {"shake", "sound 21 0", "area", "modes", "approach", "heading"}},
        {2, 0x4, 3, 5, 3, 5, 4, {"shake", "area", "approach", "heading"}},  // farthest already; mode 3 unchanged
        {3, 0x4, 3, 0, 3, 0, 4, {"shake", "area", "approach", "heading"}},
        {0, 0x1, 3, 2, 3, 2, 5, {"shake", "area", "modes", "approach", "heading"}},
        {0, 0x0, 3, 2, 3, 2, 4, {"shake", "area", "approach", "heading"}},  // no C button down: ignored
        {1, 0x1, 3, 2, 3, 2, 3, {"shake", "area", "modes", "approach", "heading"}},
    };
    for (const Case& c : cases) {
        fakes.notes.clear();
        // A counter of 1 is a fresh press. The others get 2, a button held for longer, which must
        // not trigger anything.
        for (std::uint32_t a = 0; a < 16; a++) input.set_hold(a, a == c.action ? 1 : 2);
        input.set_buttons(c.buttons);
        // Each case starts from its own mode, levels and offset, because the previous one changed
        // them.
        cam.set_mode(c.mode);
        cam.set_distance_level(c.level);
        cam.set_pitch_level(c.level);
        cam.set_heading_offset(4);
        recomp::call<void>(rdram, &ctx, func_80004408);
        EXPECT_EQ(std::make_tuple(cam.mode(), cam.distance_level(), cam.heading_offset()),
                  std::make_tuple(c.mode_after, c.level_after, c.offset_after))
            << c.action << " " << int{c.mode};
        EXPECT_EQ(fakes.notes, c.calls) << c.action << " " << int{c.mode};
    }
    // Left by the second case, the last one to toggle the mode.
    EXPECT_EQ(play.follow_mode(), 0);
    EXPECT_EQ(recomp::load_s32(rdram, game::kCameraNoticeFrames), 100);
    // The range of level 1, written by the one case that changed the level. Later cases set the
    // level directly, which does not touch the range.
    EXPECT_EQ(std::make_pair(cam.minimum_distance(), cam.maximum_distance()), std::make_pair(100, 150));

    fakes.notes.clear();  // frozen: the shake and the heading only
    // The press of the last case is still in the input, so the short log also shows that a frozen
    // camera ignores it.
    cam.set_frozen(1);
    recomp::call<void>(rdram, &ctx, func_80004408);
    EXPECT_EQ(fakes.notes, (std::vector<std::string>{"shake", "heading"}));
}

// The approach and the heading are the real routines here. The sweep is replaced, so the eye after
// a blocked move is known in advance.
TEST_F(CameraTest, PendingStepsApproachSnapAndTheSweptEye) {
    test::GameOverrides callees{{"func_80004BF4", mode_machine}, {"func_80005FEC", shake}, {"func_8001C940", area},
                              {"func_80019058", sweep}};
    cam.set_locked(1);
    cam.set_mode(3);
    // A pending step is added once a frame while its count lasts. The pitch wraps at 360: 350 + 15
    // gives 5, with one step left.
    cam.set_pitch_step(15.0f);
    cam.set_pitch_steps(2);
    play.set_camera_pitch(350.0f);
    // With a count of 1, the distance goes from 100 to 95 and the step is used up.
    cam.set_distance_step(-5.0f);
    cam.set_distance_steps(1);
    play.set_camera_distance(100.0f);
    for (std::uint32_t i = 0; i < 3; i++) {
        // Each frame closes the gap divided by the divisor: the target moves 8 / 4 = 2, the eye 10
        // / 2 = 5, and the eye z goes from 4 by 6 / 2 to 7.
        cam.set_target_divisors(i, 4.0f);
        cam.set_eye_divisors(i, 2.0f);
        cam.set_requested_target(i, 8.0f);
        cam.set_requested_eye(i, 10.0f);
    }
    cam.set_eye(2, 4.0f);
    recomp::call<void>(rdram, &ctx, func_80004408);
    EXPECT_EQ(std::make_tuple(play.camera_pitch(), cam.pitch_steps(), play.camera_distance(), cam.distance_steps()),
              std::make_tuple(5.0f, std::int16_t{1}, 95.0f, std::int16_t{0}));
    EXPECT_EQ(std::make_tuple(cam.target(0), cam.eye(0), cam.eye(2)), std::make_tuple(2.0f, 5.0f, 7.0f));  // no sweep
    EXPECT_EQ(cam.height_offset(), 0);
    EXPECT_EQ(cam.heading(), 31.0f);  // the direction of (3, 5) from the target, in whole degrees

    // Snapping with collision on and the character near: the sweep places the eye.
    game::CharacterRecord::element(rdram, game::kCharacterRecords, 0).set_object_slot(4);
    // Exactly on the limit of 50 + 100, so the sweep must still run at 150.
    object(4).set_camera_distance(150.0f);
    cam.set_maximum_distance(50);
    cam.set_collision(1);
    cam.set_snap(1);
    recomp::call<void>(rdram, &ctx, func_80004804);
    // Snapping takes the target to the requested 8 at once instead of closing a quarter of the
    // gap.
    EXPECT_EQ(cam.target(1), 8.0f);
    // The eye ends where the sweep put it, not at the requested 10, and the frame counts as
    // blocked.
    EXPECT_EQ(std::make_tuple(cam.eye(0), cam.eye(2), cam.blocked_frames()), std::make_tuple(1.0f, 3.0f, std::uint16_t{1}));
    // The eye stood at x = 5 and wants 10, so the sweep gets the undivided step of 5.
    EXPECT_EQ(fakes.notes.back(), "sweep 15.000000 5.000000");  // radius, and the eye's whole step in x
    object(4).set_camera_distance(150.5f);  // farther than the maximum plus 100
    recomp::call<void>(rdram, &ctx, func_80004804);
    // Without the sweep the eye snaps to 10; with the divisor of 2 it would have gone from 1 to
    // 5.5. The blocked count starts again at 0.
    EXPECT_EQ(std::make_tuple(cam.eye(0), cam.blocked_frames()), std::make_tuple(10.0f, std::uint16_t{0}));
}

TEST_F(CameraTest, TheViewCommandsLoadTheProjectionTheLookAtAndTheNormalisation) {
    const game::GfxFrame gfx = game::GfxFrame::element(rdram, game::kGfxFrames, 0);
    const game::CameraProjection lens(rdram, game::kCameraProjection);
    lens.set_field_of_view(35.0f);
    lens.set_aspect(4.0f / 3.0f);
    lens.set_near(32.0f);
    lens.set_far(16000.0f);
    lens.set_scale(1.0f);
    cam.set_eye(2, 100.0f);
    cam.set_up(1, 1.0f);
    cam.set_eye_shake(0, 3.0f);
    // Rewinds the cursor before each call, so the list holds the commands of the latest call
    // alone, and returns the 64 bytes of the view matrix for comparison.
    const auto view = [&] {
        gfx.set_cursor(gfx.display_list_address());
        recomp::call<void>(rdram, &ctx, func_80006250, gfx.cursor_address(), game::kCameraProjection.address, game::kCameraState.address,
                           gfx.projection_address(), gfx.view_address(), gfx.persp_norm_address());
        return test::read_bytes(rdram, gfx.view_address(), 64);
    };
    cam.set_eye_shake(0, 0.0f);
    const std::vector<std::uint8_t> steady = view();
    cam.set_eye_shake(0, 3.0f);
    // Nothing but the shake differs between the two calls, so a changed matrix can only come from
    // it.
    EXPECT_NE(view(), steady);  // the look-at matrix sees the shaken eye
    char projection[64], look_at[64], norm[64];
    // The commands carry physical addresses, so the 0x80000000 of the segment is taken off.
    // Parameter 03 loads the projection and 01 multiplies the look-at onto it, which is why the
    // projection must come first.
    std::snprintf(projection, 64, "MTX params=03 len=64 0x%08X", gfx.projection_address() - 0x80000000);
    std::snprintf(look_at, 64, "MTX params=01 len=64 0x%08X", gfx.view_address() - 0x80000000);
    std::snprintf(norm, 64, "MOVEWORD perspnorm 0x%08X", std::uint32_t{gfx.persp_norm()});
    EXPECT_EQ(test::decode_display_list(rdram, gfx.display_list_address(), gfx.cursor()),
              (std::vector<std::string>{projection, look_at, norm}));
    // Checked separately, because the comparison above would also pass with a normalisation of 0
    // in both places.
    EXPECT_NE(gfx.persp_norm(), 0);
}

}  // namespace camera_test
}  // namespace
