// The scene of mode 120: five models turn in place while the camera waits, rises and pulls back;
// past a mark a sixth model flies along with its sound rising, a random sound plays now and then,
// and far enough back the scene fades out and asks for mode 130. Game thread only.
#include <cstdint>

#include "recomp/rdram.hpp"
#include "recompiled/game_functions.hpp"
#include "scenes/scene_actor.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace {
namespace mode_120_scene {

using namespace game::scenes;
using game::GameObject;

constexpr std::int16_t kNextMode = 130;
constexpr std::uint32_t kFiguresBlock = 0x33CB10, kFiguresBlockLength = 0x17760;
constexpr std::uint32_t kFlyerSound = 234, kRandomSound = 220;
constexpr std::uint32_t kSoundChannel = 5, kFlyerChannel = 2;
constexpr std::int32_t kRandomHits = 21;
constexpr std::uint16_t kNoBackground = 0x08;
// The turners fill models[0] to models[4], so this is the first free entry after them.
constexpr std::uint32_t kFlyerSlot = 5;  // SceneActorVars models[5]
constexpr std::uint32_t kHitsWord = 1;    // the actor's +0xA4

struct Turner {
    std::uint32_t type;
    float z, heading, turn;
};
// The row number is also the index into models: spawn_and_start fills the entries in this order
// and five_turns picks each step by the same index. The last three share a place and a heading but
// drift apart, since after 60 calls they have turned 18, 24 and 30.
constexpr Turner kTurners[5] = {
    {402, -200.0f, -40.0f, 0.025f}, {414, 0.0f, -40.0f, 0.025f}, {405, -200.0f, 0.0f, 0.3f},
    {406, -200.0f, 0.0f, 0.4f},     {407, -200.0f, 0.0f, 0.5f},
};

void five_turns(std::uint8_t* rdram, RegisterContext* ctx) {
    for (std::uint32_t i = 0; i < 5; i++) {
        if (const auto o = object_of(rdram, vars(rdram).models(i), "func_80032F3C")) {
            advance_angle(rdram, ctx, o->rotation_address(1), kTurners[i].turn);
        }
    }
}

void light_step(std::uint8_t* rdram, RegisterContext* ctx) { advance_angle(rdram, ctx, game::kLightAboveHeading, 0.5f); }

void common_step(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& self) {
    light_step(rdram, ctx);
    five_turns(rdram, ctx);
    random_sound(rdram, ctx, self, kRandomHits, kRandomSound);
}

// Moves the flyer 1.5 a call while the camera retreats by 1.0, so it gains 0.5 on the camera each
// frame. Spawned at z 50 with the eye at 400, it has been moved to 650 when the eye reaches 800.
void fly(std::uint8_t* rdram, RegisterContext* ctx) {
    if (const auto o = object_of(rdram, vars(rdram).models(kFlyerSlot), "func_80032F3C")) {
        advance_angle(rdram, ctx, o->rotation_address(1), 0.5f);
        o->set_pos(2, game::plus(o->pos(2), 1.5));
    }
}

// Handles the b level and step only. Callers set the step for the direction they want before the
// first call, because the same field serves both the rise and the fall.
void ramp(std::uint8_t* rdram, RegisterContext* ctx, bool up) {
    const auto v = vars(rdram);
    ramp_sound(rdram, ctx, up, v.ramp_b_level_address(), v.ramp_b_step(), kFlyerChannel);
}

void set_up(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto cam = camera(rdram);
    const float eye[3] = {0.0f, -100.0f, 250.0f}, target[3] = {0.0f, -30.0f, 0.0f};
    for (std::uint32_t i = 0; i < 3; i++) cam.set_eye(i, eye[i]);
    for (std::uint32_t i = 0; i < 3; i++) cam.set_target(i, target[i]);
    const auto v = vars(rdram);
    for (std::uint32_t i = 0; i < 3; i++) v.set_rotation(i, 0.0f);
    // The test comes before the decrement, so the body sees 3, 2, 1 and 0. A plain i >= 0 test
    // would never fail for an unsigned index.
    for (std::uint32_t i = 4; i-- > 0;) v.set_spare_angles(i, 0.0f);
    play(rdram).set_draw_skip(static_cast<std::uint16_t>(play(rdram).draw_skip() & ~kNoBackground));
    game::kLightAboveHeading.store(rdram, kLightAngle);
    play(rdram).set_stage(0);
    play(rdram).set_next_stage(0);
    recomp::call<void>(rdram, ctx, func_8007FFB0, 2);
}

void spawn_and_start(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t own_slot, const GameObject& self) {
    for (std::uint32_t i = 0; i < 5; i++) {
        const Turner& t = kTurners[i];
        vars(rdram).set_models(i, static_cast<std::int16_t>(game::spawn_slot(rdram, ctx, game::kinds::kEffects, t.type, {{0.0f, 0.0f, t.z}, t.heading})));
    }
    spawn_skip_object(rdram, ctx, own_slot, {.flags = 0x120A, .channel_a = 5, .music_b = 0xFFFFFFFF, .channel_b = 2, .has_second = true});
    recomp::call<void>(rdram, ctx, func_80009014, 60u, kSoundChannel);
    start_fade(rdram, game::ScreenFade::kTowardsClear, 180);
    // Gives 240 calls of common_step in state 120. On the 241st the count is -1 and that call does
    // nothing but move on to state 180.
    self.set_vars(0, 240);
    self.set_vars(kHitsWord, 0);
}

void pull_back(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& self) {
    light_step(rdram, ctx);
    five_turns(rdram, ctx);
    const auto cam = camera(rdram);
    // The eye starts at z 250 from set_up and states 120 and 180 leave z alone, so it reaches 400
    // on the 150th call and 800 on the 550th.
    cam.set_eye(2, cam.eye(2) + 1.0f);
    const auto v = vars(rdram);
    if (cam.eye(2) >= 800.0f) {
        start_fade(rdram, game::ScreenFade::kTowardsCovered, 180);
        v.set_ramp_b_step(game::kMode120SoundFall.load(rdram));
        v.set_ramp_b_level(7.0f);
        ramp(rdram, ctx, false);
        self.set_state(250);
    }
    // Equality works because 250 and the step of 1.0 are whole numbers that a float holds exactly.
    // A start or step that skipped 400.0 would leave the flyer unspawned, while the block below
    // would still run past that point.
    if (cam.eye(2) == 400.0f) {
        const std::int32_t slot = game::spawn_slot(rdram, ctx, game::kinds::kStageObjects, game::types::kFlyer, {0.0f, 100.0f, 50.0f});
        v.set_models(kFlyerSlot, static_cast<std::int16_t>(slot));
        game::install(rdram, ctx, slot, 0);
        game::play_sound(rdram, ctx, kFlyerSound, kFlyerChannel);
        // The step and the zero level are set before the ramp call, which reads them from the
        // shared actor variables.
        v.set_ramp_b_step(game::kMode120SoundRise.load(rdram));
        v.set_ramp_b_level(0.0f);
        ramp(rdram, ctx, true);
    }
    // Strictly greater, so the flyer stays where it was spawned on the frame that creates it and
    // first moves at eye z 401.
    if (cam.eye(2) > 400.0f) {
        fly(rdram, ctx);
        ramp(rdram, ctx, true);
    }
    random_sound(rdram, ctx, self, kRandomHits, kRandomSound);
}

}  // namespace mode_120_scene
}  // namespace

// The scene of mode 120.
void func_80032F3C(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace mode_120_scene;
    // State 100 waits for a covered screen, 110 spawns, 120 holds the camera still, 180 raises it,
    // 200 pulls it back and 250 carries on under the fade. State 300 is entered only once the
    // screen is covered again.
    game::objects::run_behaviour(rdram, ctx, 0x50, __func__, [&](std::int32_t slot, const game::GameObject& self) {
        const auto cam = camera(rdram);
        switch (self.state()) {
            case 0: open_scene(rdram, ctx, self, kFiguresBlock, kFiguresBlockLength); break;
            case 100:
                if (fade(rdram).state() == game::ScreenFade::kFinishedCovered) {
                    set_up(rdram, ctx);
                    self.set_state(110);
                }
                break;
            case 110:
                spawn_and_start(rdram, ctx, slot, self);
                self.set_state(120);
                break;
            case 120: {
                const auto left = static_cast<std::int32_t>(self.vars(0)) - 1;
                self.set_vars(0, static_cast<std::uint32_t>(left));
                if (left < 0) {
                    self.set_state(180);
                } else {
                    common_step(rdram, ctx, self);
                }
                break;
            }
            case 180:
                common_step(rdram, ctx, self);
                // Target and eye rise by the same 0.5, so the eye stays 70 below the target, from
                // -100 and -30 at the start, and the viewing angle does not change. The limit is
                // tested on the target's height.
                cam.set_target(1, game::plus(cam.target(1), 0.5));
                cam.set_eye(1, game::plus(cam.eye(1), 0.5));
                if (recomp::f32_to_f64(cam.target(1)) >= game::kMode120RiseLimit.load(rdram)) {
                    self.set_state(200);
                }
                break;
            case 200: pull_back(rdram, ctx, self); break;
            case 250:
                // The retreat keeps its pace of 1.0 so the movement does not jerk as the fade
                // starts. The random sound is no longer called for here.
                cam.set_eye(2, cam.eye(2) + 1.0f);
                light_step(rdram, ctx);
                five_turns(rdram, ctx);
                fly(rdram, ctx);
                ramp(rdram, ctx, false);
                if (fade(rdram).state() == game::ScreenFade::kFinishedCovered) {
                    self.set_state(300);
                }
                break;
            case 300: close_scene(rdram, ctx, self); break;
            case kRequestNext: request_next(rdram, ctx, self, kNextMode, true); break;
            default: break;
        }
    });
}
