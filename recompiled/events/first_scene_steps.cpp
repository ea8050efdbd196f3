// The event steps of the first scripted scene (mode 151): a wait, the second actor's walk away
// and back, and the camera's pan. Each returns 1 while it runs and 0 once it has finished.
// Game-loop thread only, called by the scene's controller from its step table.
#include <cstdint>
#include <optional>

#include "events/event_scene.hpp"

namespace {
namespace first_scene_steps {

using namespace game::events;
namespace scenes = game::scenes;

std::optional<game::GameObject> second_actor(std::uint8_t* rdram, const char* function) {
    return scenes::object_of(rdram, scene(rdram).actors(1), function);
}

}  // namespace first_scene_steps
}  // namespace

// A wait of 121 frames.
void func_8006ED78(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace first_scene_steps;
    recomp::Frame frame(ctx, 0);
    const auto s = scene(rdram);
    if (s.step() == kPhaseStart) {
        s.set_first_scene_wait(120);
        s.set_step(kPhase10);
    } else if (s.step() == kPhase10) {
        s.set_first_scene_wait(static_cast<std::int16_t>(s.first_scene_wait() - 1));
        if (s.first_scene_wait() < 0) {
            recomp::set_result(ctx, kFinished);
            return;
        }
    }
    recomp::set_result(ctx, kRunning);
}

// The second actor walks away until it is at z -400, then stands.
void func_8006EDDC(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace first_scene_steps;
    recomp::Frame frame(ctx, 0x18);
    std::uint32_t result = kRunning;
    if (scene(rdram).step() == kPhaseStart) {
        if (const auto a = second_actor(rdram, __func__)) {
            a->set_pos(2, game::plus(a->pos(2), -game::kFirstSceneWalkStep.load(rdram)));
            if (recomp::f32_to_f64(a->pos(2)) <= -400.0) {
                animate(rdram, ctx, scene(rdram).actors(1), 0);
                result = kFinished;
            }
        } else {
            result = kFinished;  // no actor to walk: the script goes on
        }
    }
    recomp::set_result(ctx, result);
}

// The camera pans along x until its eye is at 200.
void func_8006EE74(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace first_scene_steps;
    recomp::Frame frame(ctx, 0);
    std::uint32_t result = kRunning;
    if (scene(rdram).step() == kPhaseStart) {
        const auto cam = scenes::camera(rdram);
        cam.set_eye(0, game::plus(cam.eye(0), -game::kFirstSceneCameraStep.load(rdram)));
        if (recomp::f32_to_f64(cam.eye(0)) <= 200.0) {
            result = kFinished;
        }
    }
    recomp::set_result(ctx, result);
}

// The second actor turns round and walks back to the scene's mark.
void func_8006EEE4(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace first_scene_steps;
    recomp::Frame frame(ctx, 0x18);
    const auto s = scene(rdram);
    const auto a = second_actor(rdram, __func__);
    std::uint32_t result = kRunning;
    if (!a) {
        result = kFinished;  // no actor to walk: the script goes on
    } else if (s.step() == kPhaseStart) {
        a->set_rotation(1, 0.0f);
        animate(rdram, ctx, s.actors(1), 1);
        s.set_step(kPhase10);
    } else if (s.step() == kPhase10) {
        a->set_pos(2, game::plus(a->pos(2), game::kFirstSceneReturnStep.load(rdram)));
        if (recomp::f32_to_f64(a->pos(2)) >= game::kFirstSceneReturnEnd.load(rdram)) {
            result = kFinished;
        }
    }
    recomp::set_result(ctx, result);
}
