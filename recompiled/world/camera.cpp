// The game camera around its mode machine: the set-up at a stage's start, the per-frame update
// (the free camera's hook, shake, the player's level and mode input, area settings, the mode
// machine, the pending steps, the approach with its sphere sweep, the heading), the heading from
// eye and target, and the view the frame's display list starts with. Game-loop thread only (the
// stage main, the play modes' update, the frame draw callback and the front-end's free camera).
#include "port_hooks/camera_hooks.hpp"
#include "port_hooks/cheat_hooks.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "recompiled/world_records.hpp"
#include "shared/character_input.hpp"
#include "shared/game_objects.hpp"
#include "shared/gbi.hpp"
#include "shared/routines.hpp"

namespace gbi = game::gbi;
using game::CameraState;
using game::PlayState;

namespace {
namespace camera {

constexpr float kStageFieldOfView = 35.0f, kStageNear = 32.0f, kStageFar = 16000.0f, kStageLensScale = 1.0f;
constexpr float kStartDistance = 200.0f, kStartHeight = 50.0f, kStartPitch = 10.0f, kStartCameraDistance = 300.0f;
constexpr float kTargetDivisors[3] = {10.0f, 18.0f, 10.0f}, kEyeDivisors[3] = {7.0f, 25.0f, 7.0f};
constexpr std::int8_t kStartLevel = 2, kStage6Level = 3;
constexpr std::int8_t kStartHeadingOffset = 4;
constexpr std::uint32_t kStartRange = 2;
constexpr std::int32_t kNoMaximum = -1;
constexpr std::uint8_t kStageTurned = 6, kStageFixed = 10;
constexpr std::uint8_t kFixedMode = 8, kStage6Mode = 2, kWatchedOnceMode = 3, kLastMode = 12;
constexpr std::uint16_t kAlternativeStart = 1;
constexpr float kHalfTurn = 180.0f;
// The player's camera actions (hold counters of the current character).
constexpr std::uint32_t kTurnLeft = 0, kTurnRight = 1, kFarther = 2, kCloser = 3, kSwitchMode = 4;
constexpr std::uint32_t kCameraButtons = 0x000F;  // the four C buttons of the button word
constexpr std::int8_t kNearestLevel = 0, kFarthestPlayerLevel = 5;
constexpr std::uint8_t kHeadingOffsets = 7;
constexpr std::int32_t kModeNoticeFrames = 100;
constexpr std::int32_t kPressed = 1;
// The sphere sweep of the eye.
constexpr float kEyeRadius = 15.0f, kSweepReach = 100.0f;
constexpr std::uint32_t kLoadProjection = gbi::matrix(gbi::kMatrixProjection | gbi::kMatrixLoad | gbi::kMatrixNoPush),
                        kMultiplyProjection = gbi::matrix(gbi::kMatrixProjection | gbi::kMatrixMultiply | gbi::kMatrixNoPush),
                        kPerspNorm = gbi::move_word(gbi::kMoveWordPerspNorm, 0);

float radians(std::uint8_t* rdram, float degrees) {
    return game::times_over(degrees, game::kStageDegreesScale.load(rdram), game::kStageDegreesDivisor.load(rdram));
}

game::CameraRecord range(std::uint8_t* rdram, std::int32_t level) {
    return game::CameraRecord::element(rdram, game::kCameraRecords, static_cast<std::uint32_t>(level));
}

// The player's level and mode input of this frame (none without the current character's input
// record).
void read_player_input(std::uint8_t* rdram, const CameraState& cam) {
    const auto input = game::character_input(rdram, PlayState(rdram, game::kPlayState).current_character() & 3);
    const auto pressed = [&](std::uint32_t action) { return input && input->hold(action) == kPressed; };
    if (pressed(kSwitchMode)) {
        const auto mode = static_cast<std::uint8_t>((cam.mode() + 1) % 2);
        cam.set_mode(mode);
        PlayState(rdram, game::kPlayState).set_follow_mode(mode);
        game::kCameraNoticeFrames.store(rdram, kModeNoticeFrames);
    }
    if (input && (input->buttons() & kCameraButtons) != 0) {
        if (pressed(kTurnLeft)) {
            cam.set_heading_offset(static_cast<std::int8_t>(cam.heading_offset() + 1));
        }
        if (pressed(kTurnRight)) {
            cam.set_heading_offset(static_cast<std::int8_t>(cam.heading_offset() - 1));
        }
        const auto move_levels = [&](std::int8_t by) {
            cam.set_distance_level(static_cast<std::int8_t>(cam.distance_level() + by));
            cam.set_pitch_level(static_cast<std::int8_t>(cam.pitch_level() + by));
            cam.set_height_level(static_cast<std::int8_t>(cam.height_level() + by));
        };
        if (pressed(kCloser) && cam.distance_level() != kNearestLevel) {
            move_levels(-1);
        }
        if (pressed(kFarther) && cam.distance_level() != kFarthestPlayerLevel) {
            move_levels(1);
        }
    }
    cam.set_heading_offset(static_cast<std::int8_t>(cam.heading_offset() & kHeadingOffsets));
}

void apply_steps(std::uint8_t* rdram, RegisterContext* ctx, const CameraState& cam) {
    const PlayState play(rdram, game::kPlayState);
    if (cam.distance_steps() != 0) {
        play.set_camera_distance(play.camera_distance() + cam.distance_step());
        cam.set_distance_steps(static_cast<std::int16_t>(cam.distance_steps() - 1));
    }
    if (cam.pitch_steps() != 0) {
        play.set_camera_pitch(game::wrap_angle(rdram, ctx, cam.pitch_step() + play.camera_pitch()));
        cam.set_pitch_steps(static_cast<std::int16_t>(cam.pitch_steps() - 1));
    }
    if (cam.heading_steps() != 0) {
        play.set_camera_heading(game::wrap_angle(rdram, ctx, cam.heading_step() + play.camera_heading()));
        cam.set_heading_steps(static_cast<std::int16_t>(cam.heading_steps() - 1));
    }
}

// The camera distance the current character's object keeps (nothing without one in a slot).
std::optional<float> character_distance(std::uint8_t* rdram) {
    const PlayState play(rdram, game::kPlayState);
    const std::int16_t slot =
        game::CharacterRecord::element(rdram, game::kCharacterRecords, play.current_character() & 3).object_slot();
    const auto object = game::objects::slot_object(rdram, slot, "func_80004804");
    return object ? std::optional<float>(object->camera_distance()) : std::nullopt;
}

}  // namespace camera
}  // namespace

// Sets the camera up for a stage from start entry a0: lens, target and facing from the entry,
// the eye behind the target, the levels and divisors, and the mode the player chose last (stages
// 6 and 10 have their own); then runs the mode machine once.
void func_800040D0(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [start] = recomp::args<std::uint16_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x30);
    zentorik::cheats::reset();
    zentorik::camera::reset();
    const game::CameraProjection lens(rdram, game::kCameraProjection);
    lens.set_field_of_view(camera::kStageFieldOfView);
    lens.set_aspect(game::kStageAspect.load(rdram));
    lens.set_near(camera::kStageNear);
    lens.set_far(camera::kStageFar);
    lens.set_scale(camera::kStageLensScale);

    const CameraState cam(rdram, game::kCameraState);
    const PlayState play(rdram, game::kPlayState);
    const game::StageEnvironment entry = game::StageEnvironment::element(rdram, game::kStageEnvironments, start);
    const bool alternative = play.alternative_start() == camera::kAlternativeStart;
    for (std::uint32_t i = 0; i < 3; i++) {
        cam.set_target(i, alternative ? entry.alternative_position(i) : entry.start_position(i));
    }
    float facing = recomp::s32_to_f32(alternative ? entry.alternative_facing() : entry.start_facing());
    if (play.stage() == camera::kStageTurned) {
        facing = game::wrap_angle(rdram, ctx, facing + camera::kHalfTurn);
    }
    play.set_camera_heading(facing);
    cam.set_requested_heading(static_cast<std::int16_t>(recomp::trunc_to_s32(facing)));
    const float r = camera::radians(rdram, facing);
    cam.set_eye(0, cam.target(0) + camera::kStartDistance * game::sine(rdram, ctx, r));
    cam.set_eye(1, cam.target(1) + camera::kStartHeight);
    cam.set_eye(2, cam.target(2) + camera::kStartDistance * game::cosine(rdram, ctx, r));

    cam.set_height_level(camera::kStartLevel);
    cam.set_pitch_level(camera::kStartLevel);
    cam.set_distance_level(camera::kStartLevel);
    const float up[3] = {0.0f, 1.0f, 0.0f};
    for (std::uint32_t i = 0; i < 3; i++) {
        cam.set_up(i, up[i]);
        play.set_player_pos(i, cam.target(i));
        cam.set_target_divisors(i, camera::kTargetDivisors[i]);
        cam.set_eye_divisors(i, camera::kEyeDivisors[i]);
    }
    play.set_camera_pitch(camera::kStartPitch);
    play.set_camera_distance(camera::kStartCameraDistance);
    cam.set_heading_offset(camera::kStartHeadingOffset);
    cam.set_locked(0);
    cam.set_distance_steps(0);
    cam.set_pitch_steps(0);
    cam.set_heading_steps(0);
    cam.set_collision(1);
    cam.set_snap(0);
    cam.set_frozen(0);
    cam.set_minimum_distance(static_cast<std::int32_t>(camera::range(rdram, camera::kStartRange).words(0)));
    cam.set_maximum_distance(camera::kNoMaximum);
    cam.set_mode(play.follow_mode());
    if (play.stage() == camera::kStageFixed) {
        cam.set_collision(0);
        cam.set_locked(1);
        cam.set_mode(camera::kFixedMode);
    } else if (play.stage() == camera::kStageTurned) {
        cam.set_height_level(camera::kStage6Level);
        cam.set_collision(0);
        cam.set_locked(1);
        cam.set_pitch_level(camera::kStage6Level);
        cam.set_distance_level(camera::kStage6Level);
        cam.set_heading_offset(0);
        cam.set_mode(camera::kStage6Mode);
    }
    game::kCameraMachineHalf.store(rdram, 0);
    recomp::call<void>(rdram, ctx, func_80004BF4);
}

// The camera's frame of play (unless the free camera places it): shake, the player's input, the
// area settings, the mode machine when needed, the pending steps, the approach, the heading.
void func_80004408(std::uint8_t* rdram, RegisterContext* ctx) {
    recomp::Frame frame(ctx, 0x28);
    if (zentorik::camera::camera_update_hook(rdram, ctx) != 0) {
        return;
    }
    recomp::call<void>(rdram, ctx, func_80005FEC);
    const CameraState cam(rdram, game::kCameraState);
    if (cam.frozen() != 1) {
        const std::uint8_t mode = cam.mode();
        const std::int8_t distance = cam.distance_level(), pitch = cam.pitch_level(), heading = cam.heading_offset();
        if (cam.locked() == 0) {
            camera::read_player_input(rdram, cam);
        }
        if (cam.distance_level() != distance) {
            const game::CameraRecord r = camera::range(rdram, cam.distance_level());
            cam.set_minimum_distance(static_cast<std::int32_t>(r.words(0)));
            cam.set_maximum_distance(static_cast<std::int32_t>(r.words(1)));
            const std::uint32_t sound = cam.distance_level() < distance ? game::kCameraCloserSound : game::kCameraFartherSound;
            game::play_sound(rdram, ctx, std::uint32_t{recomp::load_u16(rdram, sound)}, 0u);
        }
        recomp::call<void>(rdram, ctx, func_8001C940);
        cam.set_height_offset(recomp::load_s16(rdram, game::kCameraHeights + 2 * static_cast<std::uint32_t>(cam.height_level())));
        const bool changed = cam.mode() != mode || cam.distance_level() != distance || cam.pitch_level() != pitch ||
                             cam.heading_offset() != heading;
        if (changed || (cam.mode() != camera::kWatchedOnceMode && cam.mode() <= camera::kLastMode)) {
            recomp::call<void>(rdram, ctx, func_80004BF4);
        }
        camera::apply_steps(rdram, ctx, cam);
        recomp::call<void>(rdram, ctx, func_80004804);
    }
    recomp::call<void>(rdram, ctx, func_80004794);
}

// The camera heading: the direction from the target to the eye, in whole degrees.
void func_80004794(std::uint8_t* rdram, RegisterContext* ctx) {
    recomp::Frame frame(ctx, 0x18);
    const CameraState cam(rdram, game::kCameraState);
    const std::int32_t direction =
        game::vector_heading(rdram, ctx, recomp::trunc_to_s32(cam.eye(2) - cam.target(2)),
                             recomp::trunc_to_s32(cam.eye(0) - cam.target(0)));
    cam.set_heading(recomp::s32_to_f32(direction));
}

// Moves target and eye a share of the way to their requested places (all the way when snapping);
// the eye is swept against the stage while the player is near enough.
void func_80004804(std::uint8_t* rdram, RegisterContext* ctx) {
    recomp::Frame frame(ctx, 0x30);
    const CameraState cam(rdram, game::kCameraState);
    const bool snap = cam.snap() != 0;
    float step[3];
    for (std::uint32_t i = 0; i < 3; i++) {
        const float target_divisor = snap ? 1.0f : cam.target_divisors(i);
        const float eye_divisor = snap ? 1.0f : cam.eye_divisors(i);
        cam.set_target(i, cam.target(i) + (cam.requested_target(i) - cam.target(i)) / target_divisor);
        step[i] = (cam.requested_eye(i) - cam.eye(i)) / eye_divisor;
    }
    const std::optional<float> distance = camera::character_distance(rdram);
    const float reach = recomp::s32_to_f32(cam.maximum_distance() + static_cast<std::int32_t>(camera::kSweepReach));
    if (cam.collision() != 0 && distance && *distance <= reach) {
        const game::CollisionResult result(rdram, game::kCollisionResult);
        recomp::call<void>(rdram, ctx, func_80019058, game::kCollisionResult.address,
                           std::uint32_t{PlayState(rdram, game::kPlayState).stage()}, recomp::float_bits(camera::kEyeRadius),
                           recomp::float_bits(cam.eye(0)), recomp::float_bits(cam.eye(1)), recomp::float_bits(cam.eye(2)),
                           recomp::float_bits(step[0]), recomp::float_bits(step[1]), recomp::float_bits(step[2]));
        for (std::uint32_t i = 0; i < 3; i++) {
            cam.set_eye(i, result.position(i));
        }
        cam.set_blocked_frames(result.hits() != 0 ? static_cast<std::uint16_t>(cam.blocked_frames() + 1) : 0);
        return;
    }
    for (std::uint32_t i = 0; i < 3; i++) {
        cam.set_eye(i, cam.eye(i) + step[i]);
    }
    cam.set_blocked_frames(0);
}

// The frame's view: projection and look-at matrices from the lens and the camera (with its shake),
// and the three commands that load them and the perspective normalisation.
void func_80006250(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [cursor, lens_address, camera_address, projection, look_at, normalisation] =
        recomp::args<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x58);
    const game::CameraProjection lens(rdram, lens_address);
    const CameraState cam(rdram, camera_address);
    recomp::call<void>(rdram, ctx, func_8008CA50, projection, normalisation, recomp::float_bits(lens.field_of_view()),
                       recomp::float_bits(lens.aspect()), lens.near(), lens.far(), lens.scale());
    const auto bits = recomp::float_bits;
    recomp::call<void>(rdram, ctx, func_8008CD68, look_at, bits(cam.eye(0) + cam.eye_shake(0)),
                       bits(cam.eye(1) + cam.eye_shake(1)), bits(cam.eye(2) + cam.eye_shake(2)),
                       bits(cam.target(0) + cam.target_shake(0)), bits(cam.target(1) + cam.target_shake(1)),
                       bits(cam.target(2) + cam.target_shake(2)), bits(cam.up(0)), bits(cam.up(1)), bits(cam.up(2)));
    gbi::append(rdram, cursor, camera::kLoadProjection, projection - recomp::kKseg0Base);
    gbi::append(rdram, cursor, camera::kMultiplyProjection, look_at - recomp::kKseg0Base);
    gbi::append(rdram, cursor, camera::kPerspNorm, recomp::load_u16(rdram, normalisation));
}
