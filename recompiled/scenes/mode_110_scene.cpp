// The scene of mode 110: a slowly turning model among seven others, a second model that drifts in
// at the 420-frame mark with its sound rising, a fade out with both sounds falling, then a
// request for mode 120. Game thread only.
#include <cstdint>

#include "recomp/rdram.hpp"
#include "recompiled/game_functions.hpp"
#include "scenes/scene_actor.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace {
namespace mode_110_scene {

using namespace game::scenes;
using game::GameObject;

constexpr std::int16_t kNextMode = 120;
constexpr std::uint32_t kFiguresBlock = 0x33CB10, kFiguresBlockLength = 0x17760;
// State 110 loads 600 into the counter and each call of running takes one off. The mark is
// therefore met on the 180th call, when 420 is left, and the closing fade starts on the 601st,
// when the count drops to -1.
constexpr std::int32_t kSceneFrames = 600, kDrifterMark = 420;
constexpr std::uint32_t kMainSound = 232, kDrifterSound = 234;
// The skip object in spawn_and_start is given the same two channels as the literals 5 and 2, so a
// change here has to be made there too.
constexpr std::uint32_t kMainChannel = 5, kDrifterChannel = 2;
constexpr std::uint8_t kClearWindow = 0x02;
constexpr std::uint16_t kNoBackground = 0x08;

void turn(std::uint8_t* rdram, RegisterContext* ctx, std::int16_t slot, float step) {
    if (const auto o = object_of(rdram, slot, "func_80032688")) {
        advance_angle(rdram, ctx, o->rotation_address(1), step);
    }
}

// Reads the slot that running stores in extras(0) at the mark, so it must not be called before
// that. A slot without an object is passed over.
void drift(std::uint8_t* rdram, RegisterContext* ctx) {
    const std::int16_t slot = vars(rdram).extras(0);
    turn(rdram, ctx, slot, 0.5f);
    if (const auto o = object_of(rdram, slot, "func_80032688")) {
        o->set_pos(2, game::plus(o->pos(2), 0.5));
    }
}

// The level goes in by address, so ramp_sound can carry it from frame to frame, while the step
// goes in by value and must be set beforehand. The drifter uses the b pair on channel 2, the main
// sound the a pair on channel 5.
void ramp(std::uint8_t* rdram, RegisterContext* ctx, bool up, bool drifter) {
    const auto v = vars(rdram);
    ramp_sound(rdram, ctx, up, drifter ? v.ramp_b_level_address() : v.ramp_a_level_address(),
               drifter ? v.ramp_b_step() : v.ramp_a_step(), drifter ? kDrifterChannel : kMainChannel);
}
void ramp_up(std::uint8_t* rdram, RegisterContext* ctx, bool drifter) { ramp(rdram, ctx, true, drifter); }
void ramp_down(std::uint8_t* rdram, RegisterContext* ctx, bool drifter) { ramp(rdram, ctx, false, drifter); }

void set_up(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto cam = camera(rdram);
    const float target[3] = {0.0f, 38.0f, 0.0f}, eye[3] = {0.0f, 38.0f, 390.0f};
    for (std::uint32_t i = 0; i < 3; i++) cam.set_target(i, target[i]);
    for (std::uint32_t i = 0; i < 3; i++) cam.set_eye(i, eye[i]);
    const auto v = vars(rdram);
    v.set_rotation(0, 0.0f);
    // spawn_and_start copies these three angles to the main model, so set_up has to run before it.
    v.set_rotation(1, game::kMode110StartHeading.load(rdram));
    v.set_rotation(2, 0.0f);
    game::kLightAboveHeading.store(rdram, kLightAngle);
    set_scene_fog(rdram);
    const auto gs = game_state(rdram);
    // Drops this one bit and keeps the rest, so 0x07 would become 0x05. The cast is there because
    // the operators work in int.
    gs.set_frame_clear_bits(static_cast<std::uint8_t>(gs.frame_clear_bits() & ~kClearWindow));
    play(rdram).set_draw_skip(static_cast<std::uint16_t>(play(rdram).draw_skip() & ~kNoBackground));
    play(rdram).set_stage(0);
    play(rdram).set_next_stage(0);
    recomp::call<void>(rdram, ctx, func_8007FFB0, 0);
}

void spawn_and_start(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t own_slot) {
    const auto v = vars(rdram);
    const std::int32_t main = game::spawn_slot(rdram, ctx, game::kinds::kEffects, game::types::kSceneMain, {});
    v.set_models(0, static_cast<std::int16_t>(main));
    if (const auto o = object_of(rdram, main, "func_80032688")) {
        for (std::uint32_t i = 0; i < 3; i++) o->set_rotation(i, v.rotation(i));
    }
    // Entry 0 of models belongs to the main model, so these seven take entries 1 to 7.
    for (std::uint32_t i = 0; i < 7; i++) {
        const std::int32_t slot = game::spawn_slot(rdram, ctx, game::kinds::kStageObjects, kSurroundingModels[i].type, kSurroundingModels[i].at);
        v.set_models(1 + i, static_cast<std::int16_t>(slot));
        if (const auto o = object_of(rdram, slot, "func_80032688")) {
            for (std::uint32_t k = 0; k < 3; k++) o->set_scale(k, kSurroundingModels[i].scale);
        }
    }
    spawn_skip_object(rdram, ctx, own_slot, {.flags = 0x120A, .channel_a = 5, .music_b = 0xFFFFFFFF, .channel_b = 2, .has_second = true});
    start_fade(rdram, game::ScreenFade::kTowardsClear, 180);
    game::play_sound(rdram, ctx, kMainSound, kMainChannel);
    // Both values must stand before the first ramp_up. The step is not replaced later, so state
    // 140 lowers the main sound at the same rate at which it rose.
    v.set_ramp_a_level(0.0f);
    v.set_ramp_a_step(game::kMode110SoundRise.load(rdram));
    ramp_up(rdram, ctx, false);
}

void running(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& self) {
    const auto v = vars(rdram);
    // The word is stored unsigned but counted as signed, so that 0 minus 1 gives -1 and passes the
    // test below.
    const auto left = static_cast<std::int32_t>(self.vars(0)) - 1;
    self.set_vars(0, static_cast<std::uint32_t>(left));
    if (left < 0) {
        turn(rdram, ctx, v.models(0), 0.02f);
        turn(rdram, ctx, v.extras(0), 0.5f);
        start_fade(rdram, game::ScreenFade::kTowardsCovered, 180);
        v.set_ramp_b_step(game::kMode110SecondSoundFall.load(rdram));
        // The fall starts from 7, whatever level the rise had reached by then.
        v.set_ramp_b_level(7.0f);
        ramp_down(rdram, ctx, true);
        self.set_state(140);
        // Leaving here keeps the main model from turning twice in this frame and its sound from
        // being raised once more.
        return;
    }
    // The count falls by exactly one a call, so equality is met once and one drifter is spawned.
    // It starts to move on the next call, when the count is 419.
    if (left == kDrifterMark) {
        const std::int32_t slot = game::spawn_slot(rdram, ctx, game::kinds::kStageObjects, game::types::kDrifter, {0.0f, 38.0f, 0.0f});
        v.set_extras(0, static_cast<std::int16_t>(slot));
        game::install(rdram, ctx, slot, 0);
        game::play_sound(rdram, ctx, kDrifterSound, kDrifterChannel);
        v.set_ramp_b_step(game::kMode110SecondSoundRise.load(rdram));
        v.set_ramp_b_level(0.0f);
        ramp_up(rdram, ctx, true);
    } else if (left < kDrifterMark) {
        drift(rdram, ctx);
        ramp_up(rdram, ctx, true);
    }
    turn(rdram, ctx, v.models(0), 0.02f);
    ramp_up(rdram, ctx, false);
}

}  // namespace mode_110_scene
}  // namespace

// The scene of mode 110.
void func_80032688(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace mode_110_scene;
    // One state runs per call. State 100 holds until the screen is covered, so the camera jump in
    // set_up is not seen; 110 spawns, 120 counts down, and 140 repeats the falling ramps and
    // close_scene each frame.
    game::objects::run_behaviour(rdram, ctx, 0x50, __func__, [&](std::int32_t slot, const game::GameObject& self) {
        switch (self.state()) {
            case 0: open_scene(rdram, ctx, self, kFiguresBlock, kFiguresBlockLength); break;
            case 100:
                if (fade(rdram).state() == game::ScreenFade::kFinishedCovered) {
                    set_up(rdram, ctx);
                    self.set_state(110);
                }
                break;
            case 110:
                spawn_and_start(rdram, ctx, slot);
                self.set_vars(0, kSceneFrames);
                self.set_state(120);
                break;
            case 120: running(rdram, ctx, self); break;
            case 140:
                turn(rdram, ctx, vars(rdram).models(0), 0.02f);
                drift(rdram, ctx);
                ramp_down(rdram, ctx, true);
                ramp_down(rdram, ctx, false);
                close_scene(rdram, ctx, self);
                break;
            case kRequestNext: request_next(rdram, ctx, self, kNextMode, false); break;
            default: break;
        }
    });
}
