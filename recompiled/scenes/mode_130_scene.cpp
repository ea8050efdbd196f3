// The scene of mode 130: one model rocks about its z axis while the camera glides along a line;
// halfway a second model tumbles in with its sound rising, a random sound plays now and then, and
// at the end mark the scene fades out and asks for mode 140. Game thread only.
#include <cstdint>

#include "recomp/rdram.hpp"
#include "recompiled/game_functions.hpp"
#include "scenes/scene_actor.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace {
namespace mode_130_scene {

using namespace game::scenes;
using game::GameObject;

constexpr std::int16_t kNextMode = 140;
constexpr std::uint32_t kFiguresBlock = 0x33CB10, kFiguresBlockLength = 0x17760;
constexpr std::uint32_t kRandomSound = 2, kTumblerSound = 234;
constexpr std::uint32_t kSoundChannel = 5, kTumblerChannel = 2;
constexpr std::int32_t kRandomHits = 31;
constexpr std::uint16_t kNoBackground = 0x08;
constexpr std::uint32_t kTumblerSlot = 5;                         // SceneActorVars models[5]
// Zero until the tumbler has been spawned, then one. set_up clears it, and glide relies on that to
// spawn a single tumbler.
constexpr std::uint32_t kTumblerSpawnedWord = 2;  // the actor's +0xA8

// Here rotation(1) of the scene variables is not an angle but the signed step of the rocking.
// set_up loads it and glide flips its sign at the limits.
void rock(std::uint8_t* rdram, RegisterContext* ctx) {
    if (const auto o = object_of(rdram, vars(rdram).models(0), "func_80033BD0")) {
        advance_angle(rdram, ctx, o->rotation_address(2), vars(rdram).rotation(1));
    }
}

// The three axes advance at different rates, so the model tumbles instead of spinning about one
// line. The sign of drift picks the direction along z: positive in glide, negative during the
// fade.
void tumble(std::uint8_t* rdram, RegisterContext* ctx, float drift) {
    if (const auto o = object_of(rdram, vars(rdram).models(kTumblerSlot), "func_80033BD0")) {
        advance_angle(rdram, ctx, o->rotation_address(0), 0.4f);
        advance_angle(rdram, ctx, o->rotation_address(1), 0.5f);
        advance_angle(rdram, ctx, o->rotation_address(2), 0.6f);
        o->set_pos(2, game::plus(o->pos(2), drift));
    }
}

void ramp(std::uint8_t* rdram, RegisterContext* ctx, bool up) {
    const auto v = vars(rdram);
    ramp_sound(rdram, ctx, up, v.ramp_b_level_address(), v.ramp_b_step(), kTumblerChannel);
}

void set_up(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& self) {
    const auto cam = camera(rdram);
    const float target[3] = {0.0f, 300.0f, -100.0f};
    for (std::uint32_t i = 0; i < 3; i++) cam.set_target(i, target[i]);
    cam.set_eye(0, 0.0f);
    cam.set_eye(1, -300.0f);
    // The height and depth of the eye are set apart from the target because this depth is read
    // from game memory and is not a constant here.
    cam.set_eye(2, game::kMode130EyeZ.load(rdram));
    vars(rdram).set_rotation(1, game::kMode130RockStep.load(rdram));
    game::kLightAboveHeading.store(rdram, kLightAngle);
    play(rdram).set_stage(0);
    play(rdram).set_next_stage(0);
    play(rdram).set_draw_skip(static_cast<std::uint16_t>(play(rdram).draw_skip() & ~kNoBackground));
    recomp::call<void>(rdram, ctx, func_8007FFB0, 0);
    self.set_vars(kTumblerSpawnedWord, 0);
}

void glide(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& self) {
    const auto cam = camera(rdram);
    // The stored steps for eye z and target y are subtracted, the one for eye y is added. With a
    // stored step of 0.5, for example, the eye would go from z 100 to 99.5.
    cam.set_eye(2, game::plus(cam.eye(2), -1.0 * game::kMode130EyeZStep.load(rdram)));
    cam.set_target(1, game::plus(cam.target(1), -1.0 * game::kMode130TargetYStep.load(rdram)));
    cam.set_eye(1, game::plus(cam.eye(1), game::kMode130EyeYStep.load(rdram)));
    const auto v = vars(rdram);
    const double eye_z = recomp::f32_to_f64(cam.eye(2));
    // Tested before the second mark because a depth past the end mark can satisfy both tests, and
    // the fade has to win. The state change makes this branch run once.
    if (eye_z <= game::kMode130EndMark.load(rdram)) {
        start_fade(rdram, game::ScreenFade::kTowardsCovered, 180);
        self.set_vars(0, 0);
        v.set_ramp_b_step(game::kMode130SoundFall.load(rdram));
        v.set_ramp_b_level(7.0f);
        ramp(rdram, ctx, false);
        self.set_state(250);
    } else if (eye_z < game::kMode130SecondMark.load(rdram)) {
        // The camera moves by a step read from memory and need not land exactly on the mark, so
        // the mark is a range test and this word prevents a new spawn on every later frame.
        if (self.vars(kTumblerSpawnedWord) == 0) {
            const std::int32_t slot = game::spawn_slot(rdram, ctx, game::kinds::kStageObjects, game::types::kTumbler, {0.0f, 100.0f, 50.0f});
            v.set_models(kTumblerSlot, static_cast<std::int16_t>(slot));
            game::install(rdram, ctx, slot, 0);
            game::play_sound(rdram, ctx, kTumblerSound, kTumblerChannel);
            v.set_ramp_b_step(game::kMode130SoundRise.load(rdram));
            v.set_ramp_b_level(0.0f);
            ramp(rdram, ctx, true);
            self.set_vars(kTumblerSpawnedWord, 1);
        } else if (self.vars(kTumblerSpawnedWord) == 1) {
            // Reached from the frame after the spawn, so the tumbler is first drawn in by 0.5 one
            // call later. The literal converts to float without loss.
            tumble(rdram, ctx, 0.5);
            ramp(rdram, ctx, true);
        }
    }
    rock(rdram, ctx);
    if (const auto rocker = object_of(rdram, v.models(0), "func_80033BD0")) {
        // Tested after rock has moved the model. Flipping the sign sends the next step back inside
        // the range: with a step of 0.25, reaching 45 is followed by 44.75, so the sign is not
        // flipped again straight away.
        if (rocker->rotation(2) >= 45.0f || rocker->rotation(2) <= -45.0f) {
            v.set_rotation(1, -v.rotation(1));
        }
    }
    random_sound(rdram, ctx, self, kRandomHits, kRandomSound);
}

}  // namespace mode_130_scene
}  // namespace

// The scene of mode 130.
void func_80033BD0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace mode_130_scene;
    // State 100 prepares the camera behind a covered screen, 110 spawns the rocker and 120 repeats
    // glide until its end mark. State 250 plays out the fade and passes to 300 when the screen is
    // covered.
    game::objects::run_behaviour(rdram, ctx, 0x50, __func__, [&](std::int32_t slot, const game::GameObject& self) {
        switch (self.state()) {
            case 0: open_scene(rdram, ctx, self, kFiguresBlock, kFiguresBlockLength); break;
            case 100:
                if (fade(rdram).state() == game::ScreenFade::kFinishedCovered) {
                    set_up(rdram, ctx, self);
                    self.set_state(110);
                }
                break;
            case 110:
                vars(rdram).set_models(0, static_cast<std::int16_t>(game::spawn_slot(rdram, ctx, game::kinds::kEffects, game::types::kRocker, {})));
                spawn_skip_object(rdram, ctx, slot, {.flags = 0x120A, .channel_a = 5, .music_b = 0xFFFFFFFF, .channel_b = 2, .has_second = true});
                // Played once at the start on channel 5, apart from the later plays that glide
                // leaves to random_sound.
                game::play_sound(rdram, ctx, kRandomSound, kSoundChannel);
                start_fade(rdram, game::ScreenFade::kTowardsClear, 180);
                self.set_state(120);
                break;
            case 120: glide(rdram, ctx, self); break;
            case 250: {
                const auto cam = camera(rdram);
                // The eye keeps going the same way as in glide when the stored step has the same
                // sign, but by a step of its own.
                cam.set_eye(2, game::plus(cam.eye(2), -1.0 * game::kMode130EyeZBackStep.load(rdram)));
                // The limits of 45 are tested in glide alone, so during the fade the model keeps
                // the direction it had last.
                rock(rdram, ctx);
                tumble(rdram, ctx, -0.5);
                ramp(rdram, ctx, false);
                if (fade(rdram).state() == game::ScreenFade::kFinishedCovered) {
                    self.set_state(300);
                }
                break;
            }
            case 300: close_scene(rdram, ctx, self); break;
            case kRequestNext: request_next(rdram, ctx, self, kNextMode, true); break;
            default: break;
        }
    });
}
