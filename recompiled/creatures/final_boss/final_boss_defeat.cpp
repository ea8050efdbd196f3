// The final boss's defeat, run inside its frame (`final_boss.cpp`): the stage records the
// victory, the boss holds still for seven seconds, bursts into sparks, spins a ring of sparks that
// draws in while the music fades and the boss fades out, shows the closing message, fades the
// screen out and rebuilds the scene for the ending (`final_boss_ending.cpp`). Game thread only.
#include <cstdint>

#include "creatures/bosses/boss_steps.hpp"
#include "creatures/final_boss/final_boss.hpp"
#include "events/event_scene.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/creatures/final_boss_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace {
namespace final_boss_defeat {

namespace bs = game::boss_steps;
namespace obj = game::objects;
using namespace game::final_boss;
using game::GameObject;
using game::ScreenFade;

constexpr std::uint32_t kChannel2 = 2, kChannel3 = 3;
constexpr std::uint32_t kClosingMessageNumber = 5;
constexpr std::uint16_t kDarkFade = 1;
constexpr std::uint32_t kFadeFrames = 20;
constexpr float kFloor = -49.0f;

// The colour of a spark's light: a random number plus an offset, masked (0 to mask).
float light_part(std::uint32_t r, std::uint32_t offset, std::uint32_t mask) { return recomp::u32_to_f32((r + offset) & mask); }

void light_spark(const Boss& b, std::uint32_t record, const GameObject& spark, float red, float green, float blue) {
    bs::light_on(b.rdram, b.ctx, record, spark.pos(0), spark.pos(1), spark.pos(2), red, green, blue);
}

// What every spark of the defeat gets: its behaviour, colour and scale. Each then takes the boss's
// countdown in its word 0 (a drop's `boss_countdown`, a rise's `life`).
void launch_spark(const Boss& b, std::int32_t s, std::uint32_t callback, std::uint32_t alpha, float scale) {
    game::set_behaviour(b.rdram, b.ctx, s, callback);
    b.colour(s, 255, 255, 255, alpha);
    game::set_scale(b.rdram, b.ctx, s, scale);
}

// A spark of the burst, somewhere on a circle of 100 around the boss and up to 255 above it (the
// placement adds the boss's height twice: once in the height given, once itself).
void burst_spark(const Boss& b) {
    const GameObject& o = b.self;
    const std::int32_t s = game::spawn_slot(b.rdram, b.ctx, game::kinds::kEffects, game::types::kFlame, {o.pos(0), o.pos(1), o.pos(2), 0.0f, o.rotation(1)});
    const auto spark = game::found_object(b.rdram, s, kName);
    if (!spark) {
        return;
    }
    const std::uint32_t r1 = game::random_number(b.rdram, b.ctx);
    const std::uint32_t r2 = game::random_number(b.rdram, b.ctx);
    bs::place_around(b.rdram, b.ctx, *spark, o, bs::remainder(r1, 360), 100.0f, recomp::u32_to_f32(r2 & 255) + o.pos(1));
    const std::uint32_t r3 = game::random_number(b.rdram, b.ctx);
    const std::uint32_t r4 = game::random_number(b.rdram, b.ctx);
    const std::uint32_t r5 = game::random_number(b.rdram, b.ctx);
    light_spark(b, 1, *spark, light_part(r3, 192, 63), light_part(r4, 96, 31), light_part(r5, 16, 15));
    launch_spark(b, s, game::address_of::func_80060440, 127, 2.0f);
    game::EndingDrop(b.rdram, spark->address()).set_boss_countdown(b.w.countdown());
}

// The two sparks of the ring, opposite each other on the flat circle of the ring's radius, at
// one of sixteen angles by the countdown: the first lit orange by record 1, the second blue by 2.
void ring_sparks(const Boss& b) {
    const GameObject& o = b.self;
    const std::int32_t c = b.w.countdown();
    for (std::uint32_t i = 0; i < 2; i++) {
        const std::int32_t s = game::spawn_slot(b.rdram, b.ctx, game::kinds::kEffects, game::types::kFlame, {o.pos(0), o.pos(1), o.pos(2)}, game::ShadowChild::kWithout);
        const auto spark = game::found_object(b.rdram, s, kName);
        if (!spark) {
            continue;
        }
        const double step = b.data(i == 0 ? game::kFinalBossRingStep : game::kFinalBossSecondRingStep);
        const std::int32_t n = i == 0 ? (c & 15) : ((c + 8) & 15);
        const float angle = recomp::f64_to_f32(recomp::s32_to_f64(n) * step);
        recomp::call(b.rdram, b.ctx, func_800255AC, spark->address(), o.address(), angle, b.w.ring_radius());
        const std::uint32_t r3 = game::random_number(b.rdram, b.ctx);
        const std::uint32_t r4 = game::random_number(b.rdram, b.ctx);
        const std::uint32_t r5 = game::random_number(b.rdram, b.ctx);
        if (i == 0) {
            light_spark(b, 1, *spark, light_part(r3, 192, 63), light_part(r4, 32, 31), light_part(r5, 32, 31));
        } else {
            light_spark(b, 2, *spark, light_part(r3, 32, 31), light_part(r4, 32, 31), light_part(r5, 192, 63));
        }
        launch_spark(b, s, game::address_of::func_8006051C, i == 0 ? 127 : 255, 1.0f);
        game::EndingRise(b.rdram, spark->address()).set_life(b.w.countdown());  // the rise's set-up overwrites it
    }
}

// ---- the states ----------------------------------------------------------------------------------------

void defeat(const Boss& b) {
    bs::mark_progress(b.rdram, bs::kBossDefeated);
    b.self.set_flags(b.self.flags() | obj::kDefeatMark);
    bs::set_updates(b.rdram, false);
    b.w.set_countdown(420);
    b.go(kDefeatStill);
}

void defeat_still(const Boss& b) {
    if (b.run_out()) {
        game::play_sound(b.rdram, b.ctx, 29, kChannel3);
        game::set_animation(b.rdram, b.ctx, b.slot, 0);
        b.w.set_countdown(30);
        b.go(kDefeatBurst);
    }
}

// A spark a frame while the countdown is above 10, also in the frame the ring begins.
void defeat_burst(const Boss& b) {
    if (b.run_out()) {
        game::fade_out_music(b.rdram, b.ctx, 125u, 0u);
        bs::light_off(b.rdram, b.ctx, 1);
        b.w.set_countdown(300);
        b.self.set_anim_mode(0);
        b.go(kDefeatRing);
    }
    if (b.w.countdown() > 10) {
        burst_spark(b);
    }
}

// 300 frames of the ring, drawing in over the last 100; the boss fades by one step every second
// frame (8-bit, so a low alpha wraps).
void defeat_ring(const Boss& b) {
    if (b.run_out()) {
        game::play_sound(b.rdram, b.ctx, 34, kChannel3);
        bs::light_off(b.rdram, b.ctx, 1);
        bs::light_off(b.rdram, b.ctx, 2);
        b.w.set_countdown(200);
        b.go(kDefeatPose);
    }
    const std::int32_t c = b.w.countdown();
    if ((c & 31) == 0) {
        game::play_sound(b.rdram, b.ctx, 172, kChannel2);
    }
    b.w.set_ring_radius(c < 101 ? recomp::s32_to_f32(c) : 100.0f);
    ring_sparks(b);
    if ((c & 1) != 0) {
        b.self.set_colour(3, static_cast<std::uint8_t>(b.self.colour(3) - 1));
    }
}

// Once the 200 frames are over, asks every frame for the character's waiting pose.
void defeat_pose(const Boss& b) {
    if (!b.run_out()) {
        return;
    }
    b.w.set_countdown(1);
    if (game::stop_character(b.rdram, b.ctx)) {
        place_message_window(b.rdram);
        b.go(kDefeatMessage);
    }
}

void defeat_message(const Boss& b) {
    if (bs::message_open(b.rdram, b.ctx, kMessageGroup, kClosingMessageNumber)) {
        return;
    }
    bs::set_updates(b.rdram, false);
    b.suspend_player();
    game::restore_message_window(b.rdram);
    b.w.set_countdown(60);
    b.go(kDefeatWait);
}

void defeat_wait(const Boss& b) {
    if (b.run_out()) {
        game::events::start_coloured_fade(b.rdram, kDarkFade, ScreenFade::kTowardsCovered, kFadeFrames);
        b.go(kDefeatFade);
    }
}

// Under the covered screen: the boss, the character and the camera at the ending's places.
void rebuild_scene(const Boss& b) {
    const game::GameLight key = b.light(0);
    key.set_target_brightness(180.0f);
    key.set_brightness(key.target_brightness());
    b.light(8).set_brightness(180.0f);
    const GameObject& o = b.self;
    o.set_rotation(1, 180.0f);
    o.set_pos(1, kFloor);
    o.set_pos(2, 250.0f);
    o.set_pos(0, 0.0f);
    const GameObject& p = b.player;
    p.set_pos(0, 0.0f);
    p.set_rotation(1, 0.0f);
    p.set_pos(1, kFloor);
    p.set_pos(2, -250.0f);
    const game::CameraState c = b.camera();
    const float eye[3] = {0.0f, 30.0f, 50.0f}, target[3] = {0.0f, 30.0f, 250.0f};
    for (std::uint32_t i = 0; i < 3; i++) {
        c.set_eye(i, eye[i]);
        c.set_target(i, target[i]);
    }
    b.w.set_countdown(90);
    b.w.set_camera_mode(kCameraPlaced);
    const ScreenFade fade(b.rdram, game::kScreenFade);
    fade.set_duration(kFadeFrames);
    fade.set_state(ScreenFade::kStartRequested);
    fade.set_direction(ScreenFade::kTowardsClear);
    b.go(kFirstKeepsake);
    b.w.set_speed(10.0f);
}

void defeat_fade(const Boss& b) {
    if (game::events::fade_covered(b.rdram)) {
        rebuild_scene(b);
    }
}

}  // namespace final_boss_defeat
}  // namespace

namespace game::final_boss {

bool run_defeat(const Boss& b) {
    using namespace final_boss_defeat;
    switch (b.state()) {
        case kDefeat: defeat(b); break;
        case kDefeatStill: defeat_still(b); break;
        case kDefeatBurst: defeat_burst(b); break;
        case kDefeatRing: defeat_ring(b); break;
        case kDefeatPose: defeat_pose(b); break;
        case kDefeatMessage: defeat_message(b); break;
        case kDefeatWait: defeat_wait(b); break;
        case kDefeatFade: defeat_fade(b); break;
        default: return false;
    }
    return true;
}

}  // namespace game::final_boss
