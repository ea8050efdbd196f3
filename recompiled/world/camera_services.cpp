// Small services of the camera record: a screen shake that decays over its frames, a saved copy of
// eye and target, and two behaviour callbacks that drive the camera from objects (the opening view
// held while a conversation runs, and an aim from one object at another). Game-loop thread only:
// the camera update and the front-end's free camera step the shake, behaviours call the rest.
#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/game_objects.hpp"
#include "shared/routines.hpp"

namespace obj = game::objects;
using game::CameraState;

namespace {
namespace camera_services {

constexpr std::uint32_t kDegrees = 360;
constexpr float kOpeningTargetY = -2800.0f, kOpeningTargetZ = -350.0f, kOpeningTop = 500.0f;
constexpr float kOpeningRise = 6.0f, kOpeningFastRise = 2.0f;
constexpr std::int32_t kOpeningGroup = 12, kOpeningEntry = 0, kOpeningOptions = 1;

// A random whole-degree angle in radians by the constant pair at pair (multiplier, divisor).
float random_angle(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t pair) {
    return game::radians(rdram, game::random_float_below(rdram, ctx, kDegrees), pair);
}

float amplitude(std::uint8_t* rdram, std::uint16_t strength, float factor, std::uint32_t scale) {
    return game::times(recomp::s32_to_f32(strength) * factor, recomp::load_f64(rdram, scale));
}

}  // namespace camera_services
}  // namespace

// Starts a shake of a0 frames with horizontal strength a1 and vertical strength a2.
void func_80005FC4(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [frames, horizontal, vertical] = recomp::args<std::uint16_t, std::uint16_t, std::uint16_t>(rdram, ctx);
    const CameraState cam(rdram, game::kCameraState);
    cam.set_shake_left(frames);
    cam.set_shake_length(frames);
    cam.set_shake_horizontal(horizontal);
    cam.set_shake_vertical(vertical);
}

// One frame of the shake: random offsets of eye and target, weaker with every frame left.
void func_80005FEC(std::uint8_t* rdram, RegisterContext* ctx) {
    recomp::Frame frame(ctx, 0x30);
    const CameraState cam(rdram, game::kCameraState);
    if (cam.shake_left() == 0) {
        return;
    }
    cam.set_shake_left(static_cast<std::uint16_t>(cam.shake_left() - 1));
    const float factor = recomp::s32_to_f32(cam.shake_left()) / recomp::s32_to_f32(cam.shake_length());
    const float h = camera_services::amplitude(rdram, cam.shake_horizontal(), factor, game::kShakeHorizontalScale);
    const float a = camera_services::random_angle(rdram, ctx, game::kShakeRadians);
    cam.set_eye_shake(0, h * game::sine(rdram, ctx, a));
    cam.set_target_shake(0, h * game::cosine(rdram, ctx, a));
    const float b = camera_services::random_angle(rdram, ctx, game::kShakeRadians + 16);
    cam.set_eye_shake(2, h * game::cosine(rdram, ctx, b));
    cam.set_target_shake(2, h * game::sine(rdram, ctx, b));
    const float v = camera_services::amplitude(rdram, cam.shake_vertical(), factor, game::kShakeVerticalScale);
    const float c = camera_services::random_angle(rdram, ctx, game::kShakeVerticalRadians);
    cam.set_eye_shake(1, v * game::sine(rdram, ctx, c));
    cam.set_target_shake(1, v * game::cosine(rdram, ctx, c));
}

// Saves the camera's target and eye.
void func_80005F3C(std::uint8_t* rdram, RegisterContext*) {
    const CameraState cam(rdram, game::kCameraState);
    for (std::uint32_t i = 0; i < 3; i++) {
        cam.set_saved_target(i, cam.target(i));
        cam.set_saved_eye(i, cam.eye(i));
    }
}

// Puts the saved target and eye back.
void func_80005F80(std::uint8_t* rdram, RegisterContext*) {
    const CameraState cam(rdram, game::kCameraState);
    for (std::uint32_t i = 0; i < 3; i++) {
        cam.set_target(i, cam.saved_target(i));
        cam.set_eye(i, cam.saved_eye(i));
    }
}

// The opening view, a behaviour callback of object a0: the camera frozen far below, tilting up
// while the opening conversation runs; when it ends the camera is released and the object freed.
void func_800063A0(std::uint8_t* rdram, RegisterContext* ctx) {
    obj::run_behaviour(rdram, ctx, 0x20, __func__, [&](std::int32_t slot, const game::GameObject& object) {
        const CameraState cam(rdram, game::kCameraState);
        if (object.state() == 0) {
            cam.set_frozen(1);
            cam.set_eye(0, 0.0f);
            cam.set_eye(1, game::kOpeningEyeY.load(rdram));
            cam.set_eye(2, game::kOpeningEyeZ.load(rdram));
            cam.set_target(0, 0.0f);
            cam.set_target(1, camera_services::kOpeningTargetY);
            cam.set_target(2, camera_services::kOpeningTargetZ);
            object.set_state(1);
        }
        if (object.state() != 1) {
            return;
        }
        if (game::conversation_step(rdram, ctx, camera_services::kOpeningGroup, camera_services::kOpeningEntry,
                                    camera_services::kOpeningOptions) == 0) {
            cam.set_frozen(0);
            game::free_object(rdram, ctx, slot);
            return;
        }
        if (cam.target(1) < camera_services::kOpeningTop) {
            cam.set_target(1, cam.target(1) + camera_services::kOpeningRise);
            if (cam.target(1) > game::kOpeningFastHeight.load(rdram)) {
                cam.set_target(1, cam.target(1) + camera_services::kOpeningFastRise);
                cam.set_eye(2, cam.eye(2) + camera_services::kOpeningFastRise);
            }
        }
    });
}

// Aims the camera from object to object, a behaviour callback of object a0: the requested target
// at object A plus its offset, the requested eye at object B plus its offset.
void func_800064F0(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [a0] = recomp::args<std::uint32_t>(rdram, ctx);
    const auto object = obj::slot_object(rdram, obj::slot_argument(a0), __func__);
    if (!object || object->state() != 0) {
        return;
    }
    const auto aimed = obj::slot_object(rdram, static_cast<std::int32_t>(object->vars(0)), __func__);
    const auto from = obj::slot_object(rdram, static_cast<std::int32_t>(object->vars(1)), __func__);
    if (!aimed || !from) {
        return;
    }
    const CameraState cam(rdram, game::kCameraState);
    for (std::uint32_t i = 0; i < 3; i++) {
        cam.set_requested_target(i, aimed->pos(i) + recomp::bits_float(object->vars(2 + i)));
        cam.set_requested_eye(i, from->pos(i) + recomp::bits_float(object->vars(5 + i)));
    }
}
