// The event steps of the third scripted scene (mode 153): the guide and the walker spawned with it
// (the walker stands in for the current character's object for the rest of the scene), the five
// actors' march under a fade, their line-up, the walker's way to its mark and the camera's climb.
// Each returns 1 while it runs and 0 once it has finished. Game-loop thread only, called by the
// scene's controller from its step table.
#include <cmath>
#include <cstdint>
#include <optional>

#include "events/event_scene.hpp"
#include "shared/object_kinds.hpp"

namespace {
namespace third_scene_steps {

using namespace game::events;
using game::GameObject;
namespace scenes = game::scenes;

// The objects the steps spawn, in the steps' object slots.
constexpr std::uint32_t kGuide = 0, kWalker = 1, kFollower = 2;
constexpr std::uint32_t kActors = game::EventSceneState::kActorsCount;

std::optional<GameObject> step_object(std::uint8_t* rdram, std::uint32_t which, const char* function) {
    return scenes::object_of(rdram, scene(rdram).step_objects(which), function);
}

// Moves the camera's eye and target up (or down) together.
void raise_camera(std::uint8_t* rdram, float dy) {
    const auto cam = scenes::camera(rdram);
    cam.set_target(1, cam.target(1) + dy);
    cam.set_eye(1, cam.eye(1) + dy);
}

void move_target_x(std::uint8_t* rdram, float dx) {
    const auto cam = scenes::camera(rdram);
    cam.set_target(0, cam.target(0) + dx);
}

}  // namespace third_scene_steps
}  // namespace

// A wait of 121 frames.
void func_800708C0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace third_scene_steps;
    recomp::Frame frame(ctx, 0);
    const auto s = scene(rdram);
    if (s.step() == kPhaseStart) {
        s.set_frames(120);
        s.set_step(kPhase10);
    }
    std::uint32_t result = kRunning;
    if (s.step() == kPhase10 && countdown_over(rdram, s.frames_address())) {
        result = kFinished;
    }
    recomp::set_result(ctx, result);
}

// The guide and the walker appear; the walker becomes the current character's object while the
// camera's target pans along x and back.
void func_80070920(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace third_scene_steps;
    recomp::Frame frame(ctx, 0x38);
    const auto s = scene(rdram);
    std::uint32_t result = kRunning;
    // The phases of the game's table (0 to 40); any other value only keeps the step running.
    switch (s.step()) {
        case kPhaseStart: {
            const Point at{1150.0f, 95.0f, 290.0f};
            const std::int32_t guide = game::spawn_slot(rdram, ctx, game::kinds::kEffects, game::types::kGuide, at);
            s.set_step_objects(kGuide, static_cast<std::int16_t>(guide));
            const std::int32_t walker = game::spawn_slot(rdram, ctx, game::kinds::kEffects, game::types::kSceneHelper, at);
            s.set_step_objects(kWalker, static_cast<std::int16_t>(walker));
            if (game::objects::is_slot(walker)) {
                game::CharacterRecord::element(rdram, game::kCharacterRecords,
                                               current_character(rdram) % game::kCharacterRecords.count())
                    .set_object_slot(static_cast<std::int16_t>(walker));
            }
            game::install(rdram, ctx, guide, game::address_of::func_8002F820);
            const float x = game::kThirdSceneLookX.load(rdram);
            place_camera(rdram, {x, 146.0f, -96.0f}, {x, 146.0f, 104.0f});
            s.set_frames(120);
            s.set_step(kPhase10);
            break;
        }
        case kPhase10:
            if (countdown_over(rdram, s.frames_address())) {
                s.set_frames(240);
                s.set_step(kPhase20);
            } else {
                move_target_x(rdram, 1.0f);
            }
            break;
        case kPhase20:
            if (countdown_over(rdram, s.frames_address())) {
                s.set_frames(32);
                s.set_step(kPhase30);
            } else {
                move_target_x(rdram, -1.0f);
            }
            break;
        case kPhase30:
            if (countdown_over(rdram, s.frames_address())) {
                s.set_step(kPhase40);
            } else {
                move_target_x(rdram, 2.5f);
            }
            break;
        case kPhase40:
            if (const auto walker = step_object(rdram, kWalker, __func__)) {
                walker->set_pos(0, 1000.0f);
            }
            result = kFinished;
            break;
        default:
            break;
    }
    recomp::set_result(ctx, result);
}

// The five actors march away; the screen fades out while they walk.
void func_80070B94(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace third_scene_steps;
    recomp::Frame frame(ctx, 0x18);
    const auto s = scene(rdram);
    std::uint32_t result = kRunning;
    if (s.step() == kPhaseStart) {
        const float x = game::kThirdSceneMarchCameraX.load(rdram);
        place_camera(rdram, {x, 130.0f, game::kThirdSceneMarchEyeZ.load(rdram)},
                     {x, 130.0f, game::kThirdSceneMarchTargetZ.load(rdram)});
        if (const auto walker = step_object(rdram, kWalker, __func__)) {
            walker->set_pos(0, game::kThirdSceneMarchWalkerX.load(rdram));
        }
        s.set_frames(250);
        for (std::uint32_t i = 0; i < kActors; i++) {
            animate(rdram, ctx, s.actors(i), 2);
        }
        s.set_step(kPhase10);
    } else if (s.step() == kPhase10) {
        if (s.frames() == 80) {
            scenes::start_fade(rdram, game::ScreenFade::kTowardsCovered, 60);
        }
        if (countdown_over(rdram, s.frames_address())) {
            s.set_step(kPhase20);
        } else {
            // Actors 1 and 4 walk one unit a frame, the others at the steps of the game data.
            const double steps[kActors] = {game::kThirdSceneMarchSteps.load(rdram, 0), 1.0,
                                           game::kThirdSceneMarchSteps.load(rdram, 1),
                                           game::kThirdSceneMarchSteps.load(rdram, 2), 1.0};
            for (std::uint32_t i = 0; i < kActors; i++) {
                if (const auto a = scene_actor(rdram, i, __func__)) {
                    a->set_pos(2, game::plus(a->pos(2), steps[i]));
                }
            }
        }
    } else if (s.step() == kPhase20 && fade_covered(rdram)) {
        result = kFinished;
    }
    recomp::set_result(ctx, result);
}

// The screen clears on the five actors lined up before the walker.
void func_80070DCC(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace third_scene_steps;
    recomp::Frame frame(ctx, 0x18);
    const char* const function = __func__;
    one_shot(rdram, ctx, [&] {
        scenes::start_fade(rdram, game::ScreenFade::kTowardsClear, 60);
        constexpr float kRows[kActors] = {20.0f, 40.0f, 40.0f, 60.0f, 60.0f};
        for (std::uint32_t i = 0; i < kActors; i++) {
            if (const auto a = scene_actor(rdram, i, function)) {
                set_position(*a, {game::kThirdSceneLineUpX.load(rdram, i), 100.0f, kRows[i]});
            }
        }
        for (std::uint32_t i = 0; i < kActors; i++) {
            animate(rdram, ctx, scene(rdram).actors(i), 0);
        }
        if (const auto walker = step_object(rdram, kWalker, function)) {
            set_position(*walker, {game::kThirdSceneLineUpWalkerX.load(rdram), 105.0f, 70.0f});
        }
        const float x = game::kThirdSceneLineUpCameraX.load(rdram);
        place_camera(rdram, {x, 150.0f, -128.0f}, {x, 130.0f, 107.0f});
    });
}

// A follower appears on the guide and stays with it; a second's wait.
void func_80071030(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace third_scene_steps;
    recomp::Frame frame(ctx, 0x38);
    const auto s = scene(rdram);
    std::uint32_t result = kRunning;
    if (s.step() == kPhaseStart) {
        std::int32_t follower = GameObject::kNoObject;
        if (const auto guide = step_object(rdram, kGuide, __func__)) {
            follower = game::spawn_slot(rdram, ctx, game::kinds::kEffects, game::types::kFollowingEffect, position(*guide));
            if (const auto f = scenes::object_of(rdram, follower, __func__)) {
                f->set_vars(0, static_cast<std::uint32_t>(s.step_objects(kGuide)));
                game::install(rdram, ctx, follower, game::address_of::func_80028CF8);
            }
        }
        s.set_step_objects(kFollower, static_cast<std::int16_t>(follower));
        s.set_frames(60);
        s.set_step(kPhase10);
    } else if (s.step() == kPhase10 && countdown_over(rdram, s.frames_address())) {
        result = kFinished;
    }
    recomp::set_result(ctx, result);
}

// The guide's follower is gone; a close-up, then the event steps' first halfword table.
void func_8007113C(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace third_scene_steps;
    recomp::Frame frame(ctx, 0x18);
    const auto s = scene(rdram);
    std::uint32_t result = kRunning;
    // The phases of the game's table (0 to 40); any other value only keeps the step running.
    switch (s.step()) {
        case kPhaseStart:
            free_slot(rdram, ctx, s.step_objects(kFollower));
            s.set_step(kPhase10);
            break;
        case kPhase10: {
            const float x = game::kThirdSceneCloseUpX.load(rdram);
            place_camera(rdram, {x, 104.0f, 68.0f}, {x, 108.0f, -32.0f});
            s.set_frames(60);
            s.set_step(kPhase20);
            break;
        }
        case kPhase20:
            if (countdown_over(rdram, s.frames_address())) {
                s.set_step(kPhase30);
            }
            break;
        case kPhase30:
            recomp::call<void>(rdram, ctx, func_80077CF4);
            s.set_frames(90);
            s.set_step(kPhase40);
            break;
        case kPhase40:
            if (countdown_over(rdram, s.frames_address())) {
                result = kFinished;
            }
            break;
        default:
            break;
    }
    recomp::set_result(ctx, result);
}

// A wide shot of the line-up.
void func_80071264(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace third_scene_steps;
    recomp::Frame frame(ctx, 0);
    one_shot(rdram, ctx, [&] {
        const float x = game::kThirdSceneWideX.load(rdram);
        place_camera(rdram, {x, 150.0f, -128.0f}, {x, 130.0f, 107.0f});
    });
}

// The walker walks to its mark with the camera on the guide; then a fixed shot.
void func_800712D0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace third_scene_steps;
    recomp::Frame frame(ctx, 0);
    const auto s = scene(rdram);
    const auto walker = step_object(rdram, kWalker, __func__);
    std::uint32_t result = kRunning;
    switch (s.step()) {
        case kPhaseStart:
            if (walker) {
                walker->set_pos(2, 500.0f);
                const double frames = game::kThirdSceneWalkFrames.load(rdram);
                const double dx = recomp::f32_to_f64(walker->pos(0)) - game::kThirdSceneWalkToX.load(rdram);
                const double dz = game::kThirdSceneWalkFromZ.load(rdram) - recomp::f32_to_f64(walker->pos(2));
                game::kThirdSceneWalkX.store(rdram, recomp::f64_to_f32(dx / frames));
                game::kThirdSceneWalkZ.store(rdram, recomp::f64_to_f32(std::fabs(dz) / frames));
            }
            s.set_step(kPhase10);
            break;
        case kPhase10:
            // Without the walker its way is over at once; the shot at the gate still follows.
            if (!walker || (walker->pos(0) <= 400.0f &&
                            recomp::f32_to_f64(walker->pos(2)) <= game::kThirdSceneWalkEndZ.load(rdram))) {
                s.set_step(kPhase20);
                break;
            }
            walker->set_pos(0, walker->pos(0) - game::kThirdSceneWalkX.load(rdram));
            walker->set_pos(2, walker->pos(2) - game::kThirdSceneWalkZ.load(rdram));
            if (const auto guide = step_object(rdram, kGuide, __func__)) {
                const Point at = position(*guide);
                place_camera(rdram, {at.x, at.y, at.z + 100.0f}, at);
            }
            break;
        case kPhase20:
            if (walker) {
                walker->set_pos(0, 450.0f);
                walker->set_pos(2, -350.0f);
            }
            place_camera(rdram, {500.0f, 97.0f, -172.0f}, {500.0f, 137.0f, -372.0f});
            result = kFinished;
            break;
        default:
            break;
    }
    recomp::set_result(ctx, result);
}

// A figure appears high above and the camera climbs to it.
void func_80071580(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace third_scene_steps;
    recomp::Frame frame(ctx, 0x38);
    const auto s = scene(rdram);
    std::uint32_t result = kRunning;
    if (s.step() == kPhaseStart) {
        s.set_extra(static_cast<std::int16_t>(
            game::spawn_slot(rdram, ctx, game::kinds::kStageObjects, game::types::kStage13Item, {500.0f, 272.0f, -488.0f})));
        s.set_step(kPhase10);
    } else if (s.step() == kPhase10) {
        raise_camera(rdram, 0.5f);
        if (recomp::f32_to_f64(scenes::camera(rdram).target(1)) >= game::kThirdSceneRiseEnd.load(rdram)) {
            result = kFinished;
        }
    }
    recomp::set_result(ctx, result);
}

// The camera sinks back down.
void func_8007166C(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace third_scene_steps;
    recomp::Frame frame(ctx, 0);
    std::uint32_t result = kRunning;
    if (scene(rdram).step() == kPhaseStart) {
        raise_camera(rdram, -0.5f);
        if (recomp::f32_to_f64(scenes::camera(rdram).target(1)) <= game::kThirdSceneLowerEnd.load(rdram)) {
            result = kFinished;
        }
    }
    recomp::set_result(ctx, result);
}

// The five actors gather, wait two seconds and rise.
void func_800716EC(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace third_scene_steps;
    recomp::Frame frame(ctx, 0x18);
    const auto s = scene(rdram);
    std::uint32_t result = kRunning;
    if (s.step() == kPhaseStart) {
        const float xs[kActors] = {500.0f, game::kThirdSceneFinalX.load(rdram), 470.0f, 560.0f, 440.0f};
        for (std::uint32_t i = 0; i < kActors; i++) {
            if (const auto a = scene_actor(rdram, i, __func__)) {
                set_position(*a, {xs[i], 100.0f, -400.0f});
            }
        }
        place_camera(rdram, {500.0f, 224.0f, -164.0f}, {500.0f, 183.0f, -264.0f});
        s.set_frames(120);
        s.set_step(kPhase10);
    } else if (s.step() == kPhase10) {
        // This wait ends on the call that reaches 0, not below it.
        s.set_frames(static_cast<std::int16_t>(s.frames() - 1));
        if (s.frames() <= 0) {
            for (std::uint32_t i = 0; i < kActors; i++) {
                animate(rdram, ctx, s.actors(i), 5);
            }
            s.set_frames(30);
            s.set_step(kPhase20);
        }
    } else if (s.step() == kPhase20) {
        if (countdown_over(rdram, s.frames_address())) {
            result = kFinished;
        } else {
            for (std::uint32_t i = 0; i < kActors; i++) {
                if (const auto a = scene_actor(rdram, i, __func__)) {
                    a->set_pos(1, a->pos(1) + 1.0f);
                }
            }
        }
    }
    recomp::set_result(ctx, result);
}
