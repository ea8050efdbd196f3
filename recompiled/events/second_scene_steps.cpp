// The event steps of the second scripted scene (mode 152): the camera's slow descent, the last two
// actors' walk, the fixed camera shots, the growing extra object, the small actor's leap from it,
// the line-up and the set piece with its music. Each returns 1 while it runs and 0 once it has
// finished. Game-loop thread only, called by the scene's controller from its step table.
#include <cstdint>
#include <optional>

#include "events/event_scene.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace {
namespace second_scene_steps {

using namespace game::events;
using game::GameObject;
namespace scenes = game::scenes;

constexpr std::uint32_t kSmallActor = 0;  // the object of the leap, in the steps' first object slot
constexpr std::uint32_t kCarriedEffect = 0, kCarrier = 1, kFollower = 2;  // the set piece's objects

const Point kSideEye{110.0f, 6.0f, 113.0f}, kSideTarget{-288.0f, 66.0f, -97.0f};
const Point kExtraEye{187.0f, 30.0f, 35.0f}, kExtraTarget{187.0f, 30.0f, -165.0f};
const Point kLineUpEye{135.0f, 25.0f, 160.0f}, kLineUpTarget{-83.0f, 10.0f, -41.0f};

std::optional<GameObject> small_actor(std::uint8_t* rdram, const char* function) {
    return scenes::object_of(rdram, scene(rdram).step_objects(kSmallActor), function);
}

// The object's x, z and heading.
void stand(const GameObject& o, float x, float z, float heading) {
    o.set_pos(0, x);
    o.set_pos(2, z);
    o.set_rotation(1, heading);
}

}  // namespace second_scene_steps
}  // namespace

// The camera waits 121 frames, then sinks and closes in over 180 frames towards the scene's mark.
void func_8006D5E4(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace second_scene_steps;
    recomp::Frame frame(ctx, 0);
    const auto s = scene(rdram);
    const auto cam = scenes::camera(rdram);
    std::uint32_t result = kRunning;
    switch (s.step()) {
        case kPhaseStart:
            s.set_frames(120);
            s.set_step(kPhase10);
            break;
        case kPhase10:
            if (countdown_over(rdram, s.frames_address())) {
                const double frames = game::kSecondScenePanFrames.load(rdram);
                game::kSecondScenePanY.store(rdram,
                                  recomp::f64_to_f32((recomp::f32_to_f64(cam.target(1)) -
                                                      game::kSecondScenePanEndY.load(rdram)) / frames));
                game::kSecondScenePanZ.store(rdram,
                                  recomp::f64_to_f32((recomp::f32_to_f64(cam.target(2)) -
                                                      game::kSecondScenePanEndZ.load(rdram)) / frames));
                s.set_frames(180);
                s.set_step(kPhase20);
            }
            break;
        case kPhase20:
            if (countdown_over(rdram, s.frames_address())) {
                result = kFinished;
            } else {
                const float dy = game::kSecondScenePanY.load(rdram);
                const float dz = game::kSecondScenePanZ.load(rdram);
                cam.set_target(2, cam.target(2) - dz);
                cam.set_eye(2, cam.eye(2) - dz);
                cam.set_target(1, cam.target(1) - dy);
                cam.set_eye(1, cam.eye(1) - dy);
            }
            break;
        default:
            break;
    }
    recomp::set_result(ctx, result);
}

// The last two actors walk towards the camera until the fourth has reached its mark, then stand.
void func_8006D71C(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace second_scene_steps;
    recomp::Frame frame(ctx, 0x18);
    const auto s = scene(rdram);
    std::uint32_t result = kRunning;
    if (s.step() == kPhaseStart) {
        animate(rdram, ctx, s.actors(3), 1);
        animate(rdram, ctx, s.actors(4), 1);
        s.set_step(kPhase10);
    } else if (s.step() == kPhase10) {
        const double step = game::kSecondSceneWalkStep.load(rdram);
        const auto fourth = scene_actor(rdram, 3, __func__);
        const auto fifth = scene_actor(rdram, 4, __func__);
        for (const auto& a : {fourth, fifth}) {
            if (a) {
                a->set_pos(2, game::plus(a->pos(2), -step));
            }
        }
        // Without the fourth actor there is no mark to reach: the walk ends at once.
        if (!fourth || recomp::f32_to_f64(fourth->pos(2)) <= game::kSecondSceneWalkEnd.load(rdram)) {
            animate(rdram, ctx, s.actors(3), 0);
            animate(rdram, ctx, s.actors(4), 0);
            result = kFinished;
        }
    }
    recomp::set_result(ctx, result);
}

// A shot from the side; the last two actors turn towards each other.
void func_8006D824(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace second_scene_steps;
    recomp::Frame frame(ctx, 0);
    const char* const function = __func__;
    one_shot(rdram, ctx, [&] {
        place_camera(rdram, kSideEye, kSideTarget);
        if (const auto a = scene_actor(rdram, 4, function)) {
            a->set_rotation(1, 150.0f);
        }
        if (const auto a = scene_actor(rdram, 3, function)) {
            a->set_rotation(1, 120.0f);
        }
    });
}

// A shot from the front of the group.
void func_8006D8D0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace second_scene_steps;
    recomp::Frame frame(ctx, 0);
    one_shot(rdram, ctx, [&] {
        place_camera(rdram, {0.0f, 90.0f, 61.0f}, {0.0f, 69.0f, -138.0f});
    });
}

// The side shot again, with the first actor stepped forward.
void func_8006D938(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace second_scene_steps;
    recomp::Frame frame(ctx, 0);
    const char* const function = __func__;
    one_shot(rdram, ctx, [&] {
        place_camera(rdram, kSideEye, kSideTarget);
        if (const auto a = scene_actor(rdram, 0, function)) {
            set_position(*a, {0.0f, 1.0f, 35.0f});
        }
    });
}

// A shot of the extra object.
void func_8006DA0C(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace second_scene_steps;
    recomp::Frame frame(ctx, 0);
    one_shot(rdram, ctx, [&] {
        place_camera(rdram, kExtraEye, kExtraTarget);
    });
}

// The extra object grows until its scale is 3.5.
void func_8006DA84(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace second_scene_steps;
    recomp::Frame frame(ctx, 0);
    std::uint32_t result = kRunning;
    if (scene(rdram).step() == kPhaseStart) {
        if (const auto extra = scenes::object_of(rdram, scene(rdram).extra(), __func__)) {
            const float scale = game::plus(extra->scale(0), game::kSecondSceneGrowthStep.load(rdram));
            for (std::uint32_t i = 0; i < 3; i++) {
                extra->set_scale(i, scale);
            }
            if (scale >= 3.5f) {
                result = kFinished;
            }
        } else {
            result = kFinished;  // nothing to grow: the script goes on
        }
    }
    recomp::set_result(ctx, result);
}

// The small actor leaps from the extra object towards the camera and lands.
void func_8006DB3C(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace second_scene_steps;
    recomp::Frame frame(ctx, 0x38);
    const auto s = scene(rdram);
    std::uint32_t result = kRunning;
    if (s.step() == kPhaseStart) {
        const std::int32_t slot =
            game::spawn_slot(rdram, ctx, game::kinds::kActors, game::types::kSmallSceneActor, {187.0f, 40.0f, -187.0f}, game::ShadowChild::kWithout);
        s.set_step_objects(kSmallActor, static_cast<std::int16_t>(slot));
        if (const auto a = scenes::object_of(rdram, slot, __func__)) {
            game::install(rdram, ctx, slot, game::address_of::func_8002D6BC);
            a->set_anim_mode(2);
            a->set_texture_override(type_word(rdram, game::types::kSmallSceneActor));
            a->set_anim_bank(params(rdram, game::types::kSmallSceneActor).anim_bank());
            animate(rdram, ctx, slot, 5);
        }
        place_camera(rdram, {260.0f, 62.0f, 104.0f}, {188.0f, 53.0f, -96.0f});
        game::play_sound(rdram, ctx, 48u, 1u);
        s.set_step(kPhase10);
    } else if (s.step() == kPhase10 || s.step() == kPhase20) {
        const auto a = small_actor(rdram, __func__);
        if (!a) {
            result = kFinished;  // the leap has no actor: the script goes on
        } else if (s.step() == kPhase10) {
            a->set_pos(2, a->pos(2) + 2.0f);
            a->set_pos(1, game::plus(a->pos(1), game::kSecondSceneRiseStep.load(rdram)));
            if (recomp::f32_to_f64(a->pos(2)) > game::kSecondSceneRiseEnd.load(rdram)) {
                s.set_step(kPhase20);
            }
        } else {
            a->set_pos(2, a->pos(2) + 1.0f);
            a->set_pos(1, a->pos(1) - 1.0f);
            if (a->pos(1) <= 1.0f) {
                animate(rdram, ctx, s.step_objects(kSmallActor), 0);
                game::play_sound(rdram, ctx, 166u, 1u);
                result = kFinished;
            }
        }
    }
    recomp::set_result(ctx, result);
}

// The line-up: the five actors and the small actor take their places, the camera looks on.
void func_8006DDA0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace second_scene_steps;
    recomp::Frame frame(ctx, 0);
    const char* const function = __func__;
    one_shot(rdram, ctx, [&] {
        struct Mark {
            float x, z, heading;
        };
        constexpr Mark kMarks[5] = {{0.0f, 35.0f, 80.0f}, {20.0f, 35.0f, 80.0f}, {-5.0f, 55.0f, 100.0f},
                                    {0.0f, 75.0f, 100.0f}, {5.0f, 95.0f, 100.0f}};
        for (std::uint32_t i = 0; i < 5; i++) {
            if (const auto a = scene_actor(rdram, i, function)) {
                stand(*a, kMarks[i].x, kMarks[i].z, kMarks[i].heading);
            }
        }
        if (const auto a = small_actor(rdram, function)) {
            stand(*a, 70.0f, 50.0f, -80.0f);
        }
        place_camera(rdram, kLineUpEye, kLineUpTarget);
    });
}

// The set piece: the music stops, then its own music starts with the camera on three objects
// (one carried by another, one following the carrier).
void func_8006DFA0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace second_scene_steps;
    recomp::Frame frame(ctx, 0x38);
    const auto s = scene(rdram);
    std::uint32_t result = kRunning;
    if (s.step() == kPhaseStart) {
        game::stop_music(rdram, ctx, 0u);
        s.set_step(kPhase10);
    } else if (s.step() == kPhase10) {
        game::play_music(rdram, ctx, 11u, 0u);
        place_camera(rdram, {219.0f, 159.0f, 350.0f}, {92.0f, 79.0f, 149.0f});
        s.set_effects(kCarriedEffect, static_cast<std::int16_t>(game::spawn_slot(rdram, ctx, game::kinds::kEffects, game::types::kZone, {}, game::ShadowChild::kWithout)));
        const std::int32_t carrier = game::spawn_slot(rdram, ctx, game::kinds::kActors, game::types::kSceneCarrier, {0.0f, 100.0f, 40.0f}, game::ShadowChild::kWithout);
        s.set_effects(kCarrier, static_cast<std::int16_t>(carrier));
        game::install(rdram, ctx, carrier, game::address_of::func_80028C00);
        std::int32_t follower = game::GameObject::kNoObject;
        if (const auto c = scenes::object_of(rdram, carrier, __func__)) {
            follower = game::spawn_slot(rdram, ctx, game::kinds::kEffects, game::types::kFollowingEffect, position(*c));
            if (const auto f = scenes::object_of(rdram, follower, __func__)) {
                f->set_vars(0, static_cast<std::uint32_t>(carrier));
                game::install(rdram, ctx, follower, game::address_of::func_80028CF8);
            }
        }
        s.set_effects(kFollower, static_cast<std::int16_t>(follower));
        recomp::call<void>(rdram, ctx, func_80077D24);
        result = kFinished;
    }
    recomp::set_result(ctx, result);
}

// The set piece ends: the scene's music again, its three objects gone, the line-up shot.
void func_8006E158(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace second_scene_steps;
    recomp::Frame frame(ctx, 0x18);
    one_shot(rdram, ctx, [&] {
        game::play_music(rdram, ctx, 43u, 0u);
        for (std::uint32_t i = 0; i < game::EventSceneState::kEffectsCount; i++) {
            free_slot(rdram, ctx, scene(rdram).effects(i));
        }
        place_camera(rdram, kLineUpEye, kLineUpTarget);
    });
}

// The small actor walks back to the extra object and is freed; a second later the line-up shot.
void func_8006E21C(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace second_scene_steps;
    recomp::Frame frame(ctx, 0x18);
    const auto s = scene(rdram);
    std::uint32_t result = kRunning;
    switch (s.step()) {
        case kPhaseStart:
            if (const auto a = small_actor(rdram, __func__)) {
                stand(*a, 187.0f, -100.0f, 180.0f);
                animate(rdram, ctx, s.step_objects(kSmallActor), 2);
            }
            place_camera(rdram, kExtraEye, kExtraTarget);
            s.set_step(kPhase10);
            break;
        case kPhase10: {
            // Without the small actor its walk is over at once; the wait and the shot still follow.
            const auto a = small_actor(rdram, __func__);
            if (a) {
                a->set_pos(2, a->pos(2) - 1.0f);
            }
            if (!a || a->pos(2) <= -187.0f) {
                free_slot(rdram, ctx, s.step_objects(kSmallActor));
                s.set_closing_wait(60);
                s.set_step(kPhase20);
            }
            break;
        }
        case kPhase20:
            if (countdown_over(rdram, s.closing_wait_address())) {
                place_camera(rdram, kLineUpEye, kLineUpTarget);
                result = kFinished;
            }
            break;
        default:
            break;
    }
    recomp::set_result(ctx, result);
}
