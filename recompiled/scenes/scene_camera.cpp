// The scene camera: saving and restoring the game camera, glides to a point or to a framing of
// two objects, following an object from behind with a smoothed heading, and moving the camera or
// turning angles by held input actions. The working values live in the scene-camera globals.
// Game thread only (behaviours and event steps call them; none keeps a state machine).
#include <cmath>
#include <cstdint>
#include <optional>

#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/scenes_records.hpp"
#include "shared/angles.hpp"
#include "shared/character_input.hpp"
#include "shared/game_objects.hpp"
#include "shared/routines.hpp"

namespace obj = game::objects;
using game::CameraState;
using game::GameObject;
using game::SceneCamera;

namespace {
namespace scene_camera {

constexpr std::uint32_t kFastAction = 13;

CameraState camera(std::uint8_t* rdram) { return CameraState(rdram, game::kCameraState); }
SceneCamera scene(std::uint8_t* rdram) { return SceneCamera(rdram, game::kSceneCamera); }

// The glide steps from the camera's eye and target to the destination over n frames.
void set_steps(std::uint8_t* rdram, const float eye[3], const float target[3], float n) {
    const float inv = 1.0f / n;
    const auto cam = camera(rdram);
    const auto s = scene(rdram);
    for (std::uint32_t i = 0; i < 3; i++) {
        s.set_eye_step(i, (eye[i] - cam.eye(i)) * inv);
    }
    for (std::uint32_t i = 0; i < 3; i++) {
        s.set_target_step(i, (target[i] - cam.target(i)) * inv);
    }
}

float radians_by(std::uint8_t* rdram, float degrees, std::uint32_t factor) {
    return game::times(degrees, recomp::load_f64(rdram, factor));
}

// The hold counter of an action of a character; the step c with the fast multiplier while action 13 is held.
std::int32_t hold(std::uint8_t* rdram, std::uint32_t character, std::uint32_t action) {
    const auto input = game::character_input(rdram, character & 0xFF);
    return input ? input->hold(action) : 0;
}
float input_step(std::uint8_t* rdram, float speed, std::uint32_t fast, std::uint32_t character) {
    return hold(rdram, character, kFastAction) != 0 ? speed * recomp::u32_to_f32(fast & 0xFF) : speed;
}

// Adds c to the float at an address; at or past the limit (a game-data double) it becomes 0.
void step_limited(std::uint8_t* rdram, std::uint32_t address, float c, std::uint32_t limit_index) {
    const float v = recomp::load_f32(rdram, address) + c;
    recomp::store_f32(rdram, address, v);
    if (recomp::f32_to_f64(v) >= game::kCameraInputLimits.load(rdram, limit_index)) {
        recomp::store_f32(rdram, address, 0.0f);
    }
}

}  // namespace scene_camera
}  // namespace

// Saves the camera's eye and target and locks the camera for the scene.
void func_80025EB8(std::uint8_t* rdram, RegisterContext*) {
    using namespace scene_camera;
    const auto cam = camera(rdram);
    const auto s = scene(rdram);
    cam.set_frozen(1);
    for (std::uint32_t i = 0; i < 3; i++) {
        s.set_saved_eye(i, cam.eye(i));
        s.set_saved_target(i, cam.target(i));
    }
}

// Restores the saved eye and target and unlocks the camera.
void func_80026410(std::uint8_t* rdram, RegisterContext*) {
    using namespace scene_camera;
    const auto cam = camera(rdram);
    const auto s = scene(rdram);
    cam.set_frozen(0);
    for (std::uint32_t i = 0; i < 3; i++) {
        cam.set_eye(i, s.saved_eye(i));
        cam.set_target(i, s.saved_target(i));
    }
}

// Sets up a glide to an eye and a target over n frames (n 0 counts as 1, written back).
void func_80025F18(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [ex, ey, ez, tx, ty, tz, frames] = recomp::args<float, float, float, float, float, float, float>(rdram, ctx);
    float n = frames;
    if (n == 0.0f) {
        recomp::store_f32(rdram, recomp::stack_address(ctx, 0x18), 1.0f);
        n = 1.0f;
    }
    const float eye[3] = {ex, ey, ez};
    const float target[3] = {tx, ty, tz};
    scene_camera::set_steps(rdram, eye, target, n);
}

// Sets up a glide that frames two objects from the side of the first.
void func_80025FE8(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace scene_camera;
    const auto [a0, a1, eye_height, eye_extra, eye_offset, target_height, target_extra, target_offset, frames] =
        recomp::args<std::uint32_t, std::uint32_t, float, float, float, float, float, float, float>(rdram, ctx);
    recomp::Frame frame(ctx, 0x58);
    const auto a = obj::slot_object(rdram, obj::slot_argument(a0), __func__);
    const auto b = obj::slot_object(rdram, obj::slot_argument(a1), __func__);
    if (!a || !b) {
        return;
    }
    const float n = frames == 0.0f ? 1.0f : frames;
    const float dx = b->pos(0) - a->pos(0), dz = b->pos(2) - a->pos(2);
    const float dist = std::sqrt(dx * dx + dz * dz);
    const float half = game::times(dist, 0.5);
    const float h = recomp::s32_to_f32(game::heading_between(rdram, ctx, a0, a1));
    const float eye_angle = game::angles::wrap_degrees(h + 180.0f + eye_offset);
    const float target_angle = game::angles::wrap_degrees(h + target_offset);
    const float mid_x = game::times(a->pos(0) + b->pos(0), 0.5);
    const float mid_z = game::times(a->pos(2) + b->pos(2), 0.5);
    const float er = radians_by(rdram, eye_angle, game::kFramingEyeRadians);
    const float tr = radians_by(rdram, target_angle, game::kFramingTargetRadians);
    const float eye[3] = {mid_x + (half + eye_extra) * game::sine(rdram, ctx, er), a->pos(1) + eye_height,
                          mid_z + (half + eye_extra) * game::cosine(rdram, ctx, er)};
    const float target[3] = {mid_x + (half + target_extra) * game::sine(rdram, ctx, tr), b->pos(1) + target_height,
                             mid_z + (half + target_extra) * game::cosine(rdram, ctx, tr)};
    set_steps(rdram, eye, target, n);
}

// One frame of a glide: the camera moves by its steps (and stays locked).
void func_80026380(std::uint8_t* rdram, RegisterContext*) {
    using namespace scene_camera;
    const auto cam = camera(rdram);
    const auto s = scene(rdram);
    cam.set_frozen(1);
    for (std::uint32_t i = 0; i < 3; i++) {
        cam.set_eye(i, cam.eye(i) + s.eye_step(i));
    }
    for (std::uint32_t i = 0; i < 3; i++) {
        cam.set_target(i, cam.target(i) + s.target_step(i));
    }
}

// Follows object A from behind, turning the follow heading smoothly toward the desired one and
// looking at B's height and distance.
void func_8002646C(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace scene_camera;
    const auto [a0, a1, dead_zone] = recomp::args<std::uint32_t, std::uint32_t, float>(rdram, ctx);
    recomp::Frame frame(ctx, 0x30);
    const auto a = obj::slot_object(rdram, obj::slot_argument(a0), __func__);
    if (!a) {
        return;
    }
    const auto s = scene(rdram);
    const float diff = game::heading_difference(rdram, ctx, s.follow_heading(), s.desired_heading());
    float excess = 0.0f;
    if (diff > dead_zone) {
        excess = diff - dead_zone;
    } else if (diff < -dead_zone) {
        excess = diff + dead_zone;
    }
    const double k1 = game::kFollowSmoothing.load(rdram, 0);
    const double k2 = game::kFollowSmoothing.load(rdram, 1);
    const double e = recomp::f32_to_f64(excess);
    const float heading =
        game::angles::wrap_degrees(game::plus(s.follow_heading(), e * (k2 - std::fabs(e) * k1)));
    s.set_follow_heading(heading);
    const float dist = game::distance_between(rdram, ctx, a0, a1);
    const auto b = obj::slot_object(rdram, obj::slot_argument(a1), __func__);
    const auto cam = camera(rdram);
    cam.set_target(0, a->pos(0) + dist * game::sine(rdram, ctx, game::radians(rdram, heading, game::kFollowTargetSinFactors)));
    cam.set_target(2, a->pos(2) + dist * game::cosine(rdram, ctx, game::radians(rdram, heading, game::kFollowTargetCosFactors)));
    if (b) {
        cam.set_target(1, b->pos(1) + s.target_height());
    }
    cam.set_eye(0, a->pos(0) - s.eye_distance() * game::sine(rdram, ctx, game::radians(rdram, heading, game::kFollowEyeSinFactors)));
    cam.set_eye(2, a->pos(2) - s.eye_distance() * game::cosine(rdram, ctx, game::radians(rdram, heading, game::kFollowEyeCosFactors)));
    cam.set_eye(1, a->pos(1) + s.eye_height());
}

// Moves the camera along the world axes by a character's held actions.
void func_800284A4(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace scene_camera;
    const auto [speed, fast, character] = recomp::args<float, std::uint32_t, std::uint32_t>(rdram, ctx);
    const float c = input_step(rdram, speed, fast, character);
    const auto cam = camera(rdram);
    const auto both = [&](std::uint32_t axis, float by) {
        cam.set_eye(axis, cam.eye(axis) + by);
        cam.set_target(axis, cam.target(axis) + by);
    };
    const auto held = [&, character = character](std::uint32_t action) { return hold(rdram, character, action) != 0; };
    if (held(15)) {
        both(2, -c);
    } else if (held(14)) {
        both(2, c);
    } else if (held(11)) {
        both(1, -c);
    } else if (held(10)) {
        both(1, c);
    } else if (held(9)) {
        both(0, -c);
    } else if (held(8)) {
        both(0, c);
    } else if (held(2)) {
        cam.set_eye(1, cam.eye(1) - c);
    } else if (held(3)) {
        cam.set_eye(1, cam.eye(1) + c);
    } else if (held(1)) {
        step_limited(rdram, cam.eye_address(0), -c, 0);
    } else if (held(0)) {
        step_limited(rdram, cam.eye_address(0), c, 1);
    } else if (held(12)) {
        for (std::uint32_t i = 0; i < 3; i++) {
            cam.set_eye(i, i == 2 ? 200.0f : 0.0f);
            cam.set_target(i, 0.0f);
        }
    }
}

// Turns one angle by a character's held actions (12 pressed sets it to 0).
void func_8002875C(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace scene_camera;
    const auto [speed, fast, angle, character] = recomp::args<float, std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    const float c = input_step(rdram, speed, fast, character);
    if (hold(rdram, character, 15) != 0) {
        step_limited(rdram, angle, c, 2);
    } else if (hold(rdram, character, 14) != 0) {
        step_limited(rdram, angle, -c, 3);
    } else if (hold(rdram, character, 12) == 1) {
        recomp::store_f32(rdram, angle, 0.0f);
    }
}

// Turns two angles by a character's held actions (4 clears them and a third).
void func_80028874(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace scene_camera;
    const auto [speed, fast, a, b, w, character] =
        recomp::args<float, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    const float c = input_step(rdram, speed, fast, character & 0xFF);
    const auto held = [&, character = character](std::uint32_t action) {
        return hold(rdram, character & 0xFF, action) != 0;
    };
    if (held(2)) {
        step_limited(rdram, a, c, 4);
    } else if (held(3)) {
        step_limited(rdram, a, c, 5);
    } else if (held(1)) {
        step_limited(rdram, b, -c, 6);
    } else if (held(0)) {
        step_limited(rdram, b, c, 7);
    } else if (held(4)) {
        recomp::store_f32(rdram, w, 0.0f);
        recomp::store_f32(rdram, b, 0.0f);
        recomp::store_f32(rdram, a, 0.0f);
    }
}
