// The camera's mode machine and its modes: where the camera wants to be this frame. The follow
// modes keep the eye where it is relative to the target and correct its distance, height and
// turn (pushed off walls by the camera's wall test); the orbit modes place it on a sphere around
// the focus from the in-play pitch, heading and distance, which the end, side and group views,
// the pull-back and the behind views steer; one mode circles the world's vertical axis. Game-loop
// thread only (the stage set-up and the per-frame camera update). Object slots the modes name are
// taken through the checked slot accessor: a step whose object is missing is left out.
#include <cmath>
#include <optional>

#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "recompiled/world_records.hpp"
#include "shared/character_input.hpp"
#include "shared/game_objects.hpp"
#include "shared/routines.hpp"

using game::CameraState;
using game::GameObject;
using game::PlayState;

namespace {
namespace camera_modes {

constexpr std::uint8_t kLastMode = 12;
constexpr float kLevelFrames = 30.0f;
constexpr std::int16_t kLevelSteps = 30;
// The slots of CameraState +0x5E..: the watched object, then the two (or four) viewed objects.
constexpr std::uint32_t kWatched = 0, kFirst = 1, kSecond = 2;
// Mode 7: pull back and circle.
constexpr float kPullDistanceStep = 5.0f, kPullPitch = 40.0f, kPullHeadingStep = 2.0f;
// Modes 10 and 11: behind the character.
constexpr std::int8_t kBehindHeightLevel = 7;
constexpr float kBehindPitch = 2.0f, kBehindDistance = 300.0f, kFarBehindDistance = 400.0f;
// The side view.
constexpr float kSideFocusLift = 20.0f, kSideDistanceScale = 7.0f, kSideNearest = 300.0f, kQuarterTurn = 90.0f;
// The group view.
constexpr float kGroupScale = 4.0f, kGroupDamped = 500.0f, kGroupNearest = 200.0f, kGroupFarthest = 1400.0f;
// The follow placement.
constexpr float kTurnRequest = 45.0f, kTurnEnd = 1.5f, kTurnLeast = 3.0f, kRangeSlack = 2.0f, kWallPush = 40.0f;
constexpr std::int16_t kNoTurn = -1;
constexpr std::uint32_t kTurnLeft = 0, kTurnRight = 1;
// The watched object's turn (mode 2): the stick is left alone long enough, or pushed far.
constexpr std::int16_t kStillFrames = 6, kSmallMagnitude = 8, kFarMagnitude = 41;
// The orbit.
constexpr float kLeadDistance = 30.0f, kFarthestLead = 1000.0f, kLeadDivisor = 500.0f;
constexpr std::uint16_t kBigBounceMode = 20;
// The circle about the vertical axis.
constexpr float kCircleTargetDivisor = 50.0f, kCircleEyeDivisor = 35.0f, kCircleRadius = 600.0f,
                kCircleEyeRadius = 220.0f, kCircleTargetRadius = 120.0f, kCircleEyeDrop = 300.0f,
                kCircleTargetDrop = 100.0f;

// The direction of (dx, dz) in whole degrees (0 along +z), the deltas truncated.
float dir(std::uint8_t* rdram, RegisterContext* ctx, float dz, float dx) {
    return recomp::u32_to_f32(
        static_cast<std::uint32_t>(game::vector_heading(rdram, ctx, recomp::trunc_to_s32(dz), recomp::trunc_to_s32(dx))));
}

std::optional<GameObject> watched(std::uint8_t* rdram, const CameraState& cam, std::uint32_t which) {
    return game::objects::slot_object(rdram, cam.watched_slots(which), "func_80004BF4");
}

game::CharacterRecord current_record(std::uint8_t* rdram) {
    return game::CharacterRecord::element(rdram, game::kCharacterRecords,
                                          PlayState(rdram, game::kPlayState).current_character() & 3);
}
std::optional<GameObject> character_object(std::uint8_t* rdram) {
    return game::objects::slot_object(rdram, current_record(rdram).object_slot(), "func_80005CDC");
}

bool pressed(std::uint8_t* rdram, std::uint32_t action) {
    const PlayState play(rdram, game::kPlayState);
    const auto input = game::character_input(rdram, play.current_character() & 3);
    return input && input->hold(action) == 1;
}

void distance_toward(std::uint8_t* rdram, const CameraState& cam, std::int8_t level) {
    const PlayState play(rdram, game::kPlayState);
    const float wanted = recomp::s32_to_f32(recomp::load_s16(rdram, game::kCameraDistanceLevels + 2 * (level & 7)));
    cam.set_distance_step((wanted - play.camera_distance()) / kLevelFrames);
    cam.set_distance_steps(kLevelSteps);
}
void pitch_toward(std::uint8_t* rdram, RegisterContext* ctx, const CameraState& cam, std::int8_t level) {
    const PlayState play(rdram, game::kPlayState);
    const float wanted = recomp::s32_to_f32(recomp::load_s16(rdram, game::kCameraPitchLevels + 2 * (level & 7)));
    cam.set_pitch_step(game::heading_difference(rdram, ctx, play.camera_pitch(), wanted) / kLevelFrames);
    cam.set_pitch_steps(kLevelSteps);
}
void heading_one_degree_toward(std::uint8_t* rdram, RegisterContext* ctx, float d) {
    const PlayState play(rdram, game::kPlayState);
    float heading = play.camera_heading();
    if (d > 0.0f) {
        heading += 1.0f;
    } else if (d < 0.0f) {
        heading -= 1.0f;
    }
    play.set_camera_heading(game::wrap_angle(rdram, ctx, heading));
}

// Mode 4: the eye on A's side of the focus, looking along the line from A toward B.
void end_view(std::uint8_t* rdram, RegisterContext* ctx, const CameraState& cam) {
    distance_toward(rdram, cam, cam.distance_level());
    pitch_toward(rdram, ctx, cam, cam.pitch_level());
    const auto a = watched(rdram, cam, kFirst), b = watched(rdram, cam, kSecond);
    if (a && b) {
        PlayState(rdram, game::kPlayState)
            .set_camera_heading(game::wrap_angle(rdram, ctx, dir(rdram, ctx, a->pos(2) - b->pos(2), a->pos(0) - b->pos(0))));
    }
}

// Mode 5: one degree a frame toward looking at the midpoint at right angles to the line A-B.
void side_view(std::uint8_t* rdram, RegisterContext* ctx, const CameraState& cam) {
    pitch_toward(rdram, ctx, cam, cam.pitch_level());
    const auto a = watched(rdram, cam, kFirst), b = watched(rdram, cam, kSecond);
    if (!a || !b) {
        return;
    }
    const PlayState play(rdram, game::kPlayState);
    const float dx = a->pos(0) - b->pos(0), dz = a->pos(2) - b->pos(2);
    const float h1 = dir(rdram, ctx, dz, dx);
    const float delta[3] = {dx, a->pos(1) - b->pos(1), dz};
    float m[3];
    for (std::uint32_t i = 0; i < 3; i++) {
        m[i] = game::plus_times(b->pos(i), delta[i], 0.5);
    }
    const float h2 = dir(rdram, ctx, m[2] - cam.eye(2), m[0] - cam.eye(0));
    float d = game::heading_difference(rdram, ctx, h2, game::wrap_angle(rdram, ctx, h1 + kQuarterTurn));
    if (std::fabs(d) > kQuarterTurn) {
        d = game::heading_difference(rdram, ctx, h2, game::wrap_angle(rdram, ctx, h1 - kQuarterTurn));
    }
    heading_one_degree_toward(rdram, ctx, d);
    play.set_player_pos(0, m[0]);
    play.set_player_pos(1, m[1] + kSideFocusLift);
    play.set_player_pos(2, m[2]);
    float distance = game::times(kSideDistanceScale, game::square_root(rdram, ctx, dx * dx + dz * dz));
    const float farthest = game::kSideViewLargestDistance.load(rdram);
    if (distance < kSideNearest) {
        distance = kSideNearest;
    }
    if (distance > farthest) {
        distance = farthest;
    }
    play.set_camera_distance(distance);
}

// Mode 6: around the watched object, far enough to see the four characters, circling steadily.
void group_view(std::uint8_t* rdram, RegisterContext* ctx, const CameraState& cam) {
    cam.set_watched_slots(kFirst, 0);
    pitch_toward(rdram, ctx, cam, cam.pitch_level());
    const PlayState play(rdram, game::kPlayState);
    play.set_camera_distance(recomp::call<float>(rdram, ctx, func_800053CC));
    if (const auto centre = watched(rdram, cam, kWatched)) {
        for (std::uint32_t i = 0; i < 3; i++) {
            play.set_player_pos(i, centre->pos(i));
        }
    }
    play.set_camera_heading(game::wrap_angle(rdram, ctx, game::plus(play.camera_heading(), game::kGroupViewHeadingStep.load(rdram))));
}

// Mode 7: the distance grows by 5 and the heading by 2 degrees a frame; the pitch goes to 40.
void pull_back(std::uint8_t* rdram, RegisterContext* ctx, const CameraState& cam) {
    const PlayState play(rdram, game::kPlayState);
    cam.set_distance_step(kPullDistanceStep);
    cam.set_distance_steps(1);
    cam.set_pitch_step(game::heading_difference(rdram, ctx, play.camera_pitch(), kPullPitch) / kLevelFrames);
    cam.set_pitch_steps(kLevelSteps);
    cam.set_heading_step(kPullHeadingStep);
    cam.set_heading_steps(1);
}

// Modes 10 and 11: behind the current character at the distance.
void behind(std::uint8_t* rdram, const CameraState& cam, float distance) {
    const PlayState play(rdram, game::kPlayState);
    cam.set_height_level(kBehindHeightLevel);
    play.set_camera_distance(distance);
    play.set_camera_pitch(kBehindPitch);
    if (const auto o = game::objects::slot_object(rdram, current_record(rdram).object_slot(), "func_80004BF4")) {
        play.set_camera_heading(o->rotation(1));
    }
}

}  // namespace camera_modes
}  // namespace

// Decides where the camera wants to be this frame from its mode (modes above 12 do nothing).
void func_80004BF4(std::uint8_t* rdram, RegisterContext* ctx) {
    recomp::Frame frame(ctx, 0x30);
    namespace cm = camera_modes;
    const CameraState cam(rdram, game::kCameraState);
    const std::uint8_t mode = cam.mode();
    if (mode > cm::kLastMode) {
        return;
    }
    if (mode == 7) {
        cam.set_snap(1);
    } else if (mode < 3 || mode > 6) {
        cam.set_snap(0);
    }
    switch (mode) {
    case 0:
    case 1:
        recomp::call<void>(rdram, ctx, func_80003FE0);
        recomp::call<void>(rdram, ctx, func_800055C4);
        return;
    case 2:
        recomp::call<void>(rdram, ctx, func_80004A38);
        break;
    case 3:
    case 12:
        return;
    case 4:
        cm::end_view(rdram, ctx, cam);
        break;
    case 5:
        cm::side_view(rdram, ctx, cam);
        break;
    case 6:
        cm::group_view(rdram, ctx, cam);
        break;
    case 7:
        cm::pull_back(rdram, ctx, cam);
        break;
    case 8:
        recomp::call<void>(rdram, ctx, func_80005A34);
        return;
    case 9: {
        const PlayState play(rdram, game::kPlayState);
        for (std::uint32_t i = 0; i < 3; i++) {
            cam.set_requested_target(i, play.player_pos(i));
        }
        return;
    }
    case 10:
        cm::behind(rdram, cam, cm::kBehindDistance);
        break;
    default:  // 11
        cm::behind(rdram, cam, cm::kFarBehindDistance);
        break;
    }
    recomp::call<void>(rdram, ctx, func_80005CDC);
}

// The follow modes' turn request: a press of the turn actions asks for the eye 45 degrees around.
void func_80003FE0(std::uint8_t* rdram, RegisterContext* ctx) {
    recomp::Frame frame(ctx, 0x20);
    namespace cm = camera_modes;
    const CameraState cam(rdram, game::kCameraState);
    const float d = cm::dir(rdram, ctx, cam.eye(2) - cam.target(2), cam.eye(0) - cam.target(0));
    if (cm::pressed(rdram, cm::kTurnRight)) {
        cam.set_requested_heading(static_cast<std::int16_t>(recomp::trunc_to_s32(game::wrap_angle(rdram, ctx, d - cm::kTurnRequest))));
    } else if (cm::pressed(rdram, cm::kTurnLeft)) {
        cam.set_requested_heading(static_cast<std::int16_t>(recomp::trunc_to_s32(game::wrap_angle(rdram, ctx, d + cm::kTurnRequest))));
    }
}

// The follow placement: the eye keeps its direction from the target (turning toward a request),
// within the distance range, at the height offset above the focus, pushed off walls.
void func_800055C4(std::uint8_t* rdram, RegisterContext* ctx) {
    recomp::Frame frame(ctx, 0x48);
    namespace cm = camera_modes;
    const CameraState cam(rdram, game::kCameraState);
    const PlayState play(rdram, game::kPlayState);
    const float dx = cam.eye(0) - cam.target(0), dz = cam.eye(2) - cam.target(2);
    for (std::uint32_t i = 0; i < 3; i++) {
        cam.set_requested_target(i, play.player_pos(i));
    }
    const float hd = game::square_root(rdram, ctx, dz * dz + dx * dx);
    const float dy = (recomp::s32_to_f32(cam.height_offset()) + cam.requested_target(1)) - cam.eye(1);
    float d = cm::dir(rdram, ctx, dz, dx);
    if (cam.requested_heading() >= 0) {
        float s = recomp::f64_to_f32(0.5 * recomp::f32_to_f64(game::heading_difference(rdram, ctx, d, recomp::s32_to_f32(cam.requested_heading()))));
        if (std::fabs(s) < cm::kTurnEnd) {
            cam.set_requested_heading(cm::kNoTurn);
        } else if (s > 0.0f && s < cm::kTurnLeast) {
            s = cm::kTurnLeast;
        } else if (s < 0.0f && s > -cm::kTurnLeast) {
            s = -cm::kTurnLeast;
        }
        d = game::wrap_angle(rdram, ctx, d + s);
    }
    const float minimum = recomp::s32_to_f32(cam.minimum_distance()), maximum = recomp::s32_to_f32(cam.maximum_distance());
    float r = hd;
    if (hd > maximum) {
        r = maximum - (hd - maximum) - cm::kRangeSlack;
    } else if (hd < minimum) {
        r = minimum + (minimum - hd) + cm::kRangeSlack;
    }
    cam.set_requested_eye(0, cam.target(0) + r * game::sine(rdram, ctx, game::radians(rdram, d, game::kFollowSinRadians)));
    cam.set_requested_eye(2, cam.target(2) + r * game::cosine(rdram, ctx, game::radians(rdram, d, game::kFollowCosRadians)));

    const game::CollisionResult wall(rdram, game::kCameraWallResult);
    cam.set_requested_eye(0, cam.requested_eye(0) + cm::kWallPush * wall.normal(0));
    cam.set_requested_eye(2, cam.requested_eye(2) + cm::kWallPush * wall.normal(2));
    cam.set_requested_eye(1, cam.eye(1) + (dy + cm::kWallPush * wall.normal(1)));
    const double decay = game::kWallPushDecay.load(rdram);
    for (std::uint32_t i = 0; i < 3; i++) {
        wall.set_normal(i, game::times(wall.normal(i), decay));
    }
    recomp::call<void>(rdram, ctx, func_8001AAB8, game::kCameraWallResult.address, std::uint32_t{play.stage()}, cam.eye(0),
                       cam.eye(1), cam.eye(2), cam.target(0) - cam.eye(0), cam.target(1) - cam.eye(1),
                       cam.target(2) - cam.eye(2));
}

// Mode 2: the levels, and the heading one degree a frame toward the watched object's rotation
// plus the chosen offset while the player leaves the stick alone or pushes it far.
void func_80004A38(std::uint8_t* rdram, RegisterContext* ctx) {
    recomp::Frame frame(ctx, 0x28);
    namespace cm = camera_modes;
    const CameraState cam(rdram, game::kCameraState);
    cm::distance_toward(rdram, cam, cam.pitch_level());
    cm::pitch_toward(rdram, ctx, cam, cam.pitch_level());
    const game::StickBlock stick(rdram, cm::current_record(rdram).stick_address());
    if (!((stick.unchanged_frames() >= cm::kStillFrames && stick.magnitude() < cm::kSmallMagnitude) ||
          stick.magnitude() >= cm::kFarMagnitude)) {
        return;
    }
    const auto o = cm::watched(rdram, cam, cm::kWatched);
    if (!o) {
        return;
    }
    const PlayState play(rdram, game::kPlayState);
    const float offset = recomp::s32_to_f32(recomp::load_s16(rdram, game::kCameraHeadingOffsets + 2 * (cam.heading_offset() & 7)));
    const float d = game::heading_difference(rdram, ctx, game::wrap_angle(rdram, ctx, play.camera_heading() - offset), o->rotation(1));
    cm::heading_one_degree_toward(rdram, ctx, d);
}

// Mode 6's distance: four times the largest spread of the four characters around the watched
// object, damped past 500 and kept within 200 to 1400.
void func_800053CC(std::uint8_t* rdram, RegisterContext* ctx) {
    recomp::Frame frame(ctx, 0x30);
    namespace cm = camera_modes;
    const CameraState cam(rdram, game::kCameraState);
    for (std::uint32_t i = 0; i < 4; i++) {
        cam.set_watched_slots(cm::kFirst + i, static_cast<std::int16_t>(i));
    }
    float largest_dx = 0.0f, largest_dz = 0.0f;
    if (const auto centre = cm::watched(rdram, cam, cm::kWatched)) {
        for (std::uint32_t i = 0; i < 4; i++) {
            const auto o = cm::watched(rdram, cam, cm::kFirst + i);
            if (!o) {
                continue;
            }
            largest_dx = std::fmax(largest_dx, std::fabs(o->pos(0) - centre->pos(0)));
            largest_dz = std::fmax(largest_dz, std::fabs(o->pos(2) - centre->pos(2)));
        }
    }
    float d = cm::kGroupScale * game::square_root(rdram, ctx, largest_dz * largest_dz + largest_dx * largest_dx);
    if (d > cm::kGroupDamped) {
        const double k = game::kGroupViewDamping.load(rdram);
        d = recomp::f64_to_f32((1.0 - recomp::f32_to_f64(d - cm::kGroupDamped) * k) * recomp::f32_to_f64(d));
    }
    d = d < cm::kGroupNearest ? cm::kGroupNearest : d;
    d = d > cm::kGroupFarthest ? cm::kGroupFarthest : d;
    recomp::set_result(ctx, d);
}

// Mode 8: eye and target on circles about the world's vertical axis at the watched object's
// angle, their radii growing with its height.
void func_80005A34(std::uint8_t* rdram, RegisterContext* ctx) {
    recomp::Frame frame(ctx, 0x30);
    namespace cm = camera_modes;
    const CameraState cam(rdram, game::kCameraState);
    const auto o = cm::watched(rdram, cam, cm::kWatched);
    if (!o) {
        return;
    }
    const game::CircledObject circled(rdram, o->address());
    const float a = game::radians(rdram, circled.angle(), game::kAxisCircleRadians);
    const float y = circled.height();
    cam.set_target_divisors(0, cm::kCircleTargetDivisor);
    cam.set_target_divisors(2, cm::kCircleTargetDivisor);
    cam.set_eye_divisors(0, cm::kCircleEyeDivisor);
    cam.set_eye_divisors(2, cm::kCircleEyeDivisor);
    const float base = y - game::kAxisCircleBase.load(rdram);
    const float re = (base * game::kAxisCircleEyeScale.load(rdram) + cm::kCircleRadius) + cm::kCircleEyeRadius;
    const float rt = (base * game::kAxisCircleTargetScale.load(rdram) + cm::kCircleRadius) + cm::kCircleTargetRadius;
    const float s = game::sine(rdram, ctx, a), c = game::cosine(rdram, ctx, a);
    cam.set_requested_eye(0, re * s);
    cam.set_requested_eye(1, y - cm::kCircleEyeDrop);
    cam.set_requested_eye(2, re * c);
    cam.set_requested_target(0, rt * s);
    cam.set_requested_target(1, y - cm::kCircleTargetDrop);
    cam.set_requested_target(2, rt * c);
}

// The orbit: the target leads the current character by 30 units; the eye lies on the sphere of the
// in-play distance around the focus at the in-play heading and pitch.
void func_80005CDC(std::uint8_t* rdram, RegisterContext* ctx) {
    recomp::Frame frame(ctx, 0x40);
    namespace cm = camera_modes;
    const CameraState cam(rdram, game::kCameraState);
    const PlayState play(rdram, game::kPlayState);
    const auto o = cm::character_object(rdram);
    if (!o) {
        return;
    }
    const float distance = play.camera_distance();
    const float k = (distance < cm::kFarthestLead ? distance : cm::kFarthestLead) / cm::kLeadDivisor + 1.0f;
    const float y = game::radians(rdram, o->rotation(1), game::kOrbitRotationRadians);
    cam.set_requested_target(0, play.player_pos(0) + cm::kLeadDistance * game::sine(rdram, ctx, y) * k * o->scale(0));
    cam.set_requested_target(1, play.player_pos(1) + k * o->velocity(1) * o->scale(1));
    cam.set_requested_target(2, play.player_pos(2) + cm::kLeadDistance * game::cosine(rdram, ctx, y) * k * o->scale(2));
    const float h = game::radians(rdram, play.camera_heading(), game::kOrbitHeadingRadians);
    const float p = o->player_mode() == cm::kBigBounceMode ? game::kOrbitFixedPitch.load(rdram)
                                                           : game::radians(rdram, play.camera_pitch(), game::kOrbitPitchRadians);
    const float sin_h = game::sine(rdram, ctx, h), cos_h = game::cosine(rdram, ctx, h);
    const float sin_p = game::sine(rdram, ctx, p), cos_p = game::cosine(rdram, ctx, p);
    cam.set_requested_eye(0, play.player_pos(0) + distance * o->scale(0) * sin_h * cos_p);
    cam.set_requested_eye(1, play.player_pos(1) + distance * o->scale(1) * sin_p);
    cam.set_requested_eye(2, play.player_pos(2) + distance * o->scale(2) * cos_h * cos_p);
}

// The signed offset of angle f12 to the nearest multiple of the grid step f14 (degrees).
void func_80005B78(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [a, step] = recomp::args<float, float>(rdram, ctx);
    recomp::Frame frame(ctx, 0x28);
    namespace cm = camera_modes;
    const float quotient = step != 0.0f ? a / step : 0.0f;
    const std::uint16_t n = recomp::low_half(static_cast<std::uint32_t>(recomp::trunc_to_s32(quotient)));
    const float g1 = game::wrap_angle(rdram, ctx, recomp::u32_to_f32(n) * step);
    const float g2 = game::wrap_angle(rdram, ctx, g1 + step);
    const float d1 = game::heading_difference(rdram, ctx, a, g1), d2 = game::heading_difference(rdram, ctx, a, g2);
    recomp::set_result(ctx, std::fabs(d1) < std::fabs(d2) ? d1 : d2);
}
