// The brood boss's hits and defeat: each hit leaves a puff and, 46 frames later, a swelling pod,
// then the boss leaps at anything of kind 4 within 500; the tenth starts the defeat: the closing
// message, eight light rays with the stage lights dimmed, a glow, a flickering light while the boss
// dissolves into smoke and sparkles, the figure that brings the reward and an endless rain of
// debris from the ceiling. States of `func_80056C20`, game thread only.
#include <cstdint>

#include "creatures/bosses/boss_steps.hpp"
#include "creatures/bosses/brood_boss.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/creatures/bosses_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace {
namespace brood_boss_defeat {

namespace bs = game::boss_steps;
namespace obj = game::objects;
using namespace game::brood_boss;
using game::BroodBoss;
using game::GameObject;

constexpr std::uint32_t kRayCount = 8;
constexpr std::uint32_t kFlickerLight = 1;
constexpr float kCeiling = 995.0f;

// ---- a hit -----------------------------------------------------------------------------------------

void hit(const Frame& f) {
    const GameObject& o = f.self();
    f.w.set_hit_count(f.w.hit_count() + 1);
    game::spawn_slot(f.b.rdram, f.b.ctx, game::kinds::kEffects, game::types::kHitPuff, bs::above(o, 40.0f));
    game::play_sound(f.b.rdram, f.b.ctx, 13, kOwnChannel);
    if (f.w.hit_count() < kHitsToDefeat) {
        f.w.set_selection(BroodBoss::kAgitated);
        game::set_animation(f.b.rdram, f.b.ctx, f.b.slot, 5);
        f.w.set_countdown(46);
        f.go(kHitRecoil);
    } else {
        f.go(kDefeat);
    }
}

// Leaves the swelling pod where it stands.
void hit_recoil(const Frame& f) {
    if (!f.run_out()) {
        return;
    }
    const GameObject& o = f.self();
    const std::int32_t pod = game::spawn_slot(f.b.rdram, f.b.ctx, game::kinds::kActors, game::types::kBlob, {bs::position(o), o.rotation(1)});
    if (game::found_object(f.b.rdram, pod, kName)) {
        game::set_behaviour(f.b.rdram, f.b.ctx, pod, game::address_of::func_80058E04);
    }
    f.w.set_countdown(120);
    f.go(kHitRest);
}

// Leaps at the nearest object of kind 4 within 500 (whatever it is), or goes back to the cycle.
void hit_rest(const Frame& f) {
    if (!f.run_out()) {
        return;
    }
    const auto near = game::nearest_of_kind(f.b.rdram, f.b.ctx, game::kinds::kProjectiles, f.b.slot, 500.0f);
    if (near == -1) {
        f.w.set_selection(BroodBoss::kCalm);
        f.go(kReady);
    } else {
        f.go(kLeapStart);
    }
}

// ---- the defeat ------------------------------------------------------------------------------------

void defeat(const Frame& f) {
    const GameObject& o = f.self();
    bs::mark_progress(f.b.rdram, bs::kBossDefeated);
    o.set_flags(o.flags() | kOutOfContact);
    bs::set_updates(f.b.rdram, false);
    game::set_animation(f.b.rdram, f.b.ctx, f.b.slot, 6);
    f.w.set_countdown(68);
    f.go(kDefeatPause);
}

void defeat_pause(const Frame& f) {
    if (f.run_out()) {
        f.go(kClosingStart);
    }
}

void closing_start(const Frame& f) {
    bs::place_message_window(f.b.rdram);
    f.go(kClosingMessage);
}

// Message 4 after a first defeat, 5 when the boss had been defeated before.
void closing_message(const Frame& f) {
    const auto number = static_cast<std::uint32_t>((f.w.encounter() & 1) + 4);
    if (bs::message_open(f.b.rdram, f.b.ctx, kMessageGroup, number)) {
        return;
    }
    bs::set_updates(f.b.rdram, false);
    game::restore_message_window(f.b.rdram);
    f.b.release_player();
    f.w.set_countdown(30);
    f.go(kBurstWait);
}

// Eight light rays out of the boss, turned 90 degrees apart, and the stage lights dimmed.
void burst(const Frame& f) {
    bs::channel_pitch(f.b.rdram, f.b.ctx, 1.0f, kEffectChannel);
    game::play_sound(f.b.rdram, f.b.ctx, 8, kOwnChannel);
    for (std::uint32_t i = 0; i < kRayCount; i++) {
        const std::int32_t s = game::spawn_slot(f.b.rdram, f.b.ctx, game::kinds::kEffects, game::types::kRay, bs::position(f.self()));
        const auto ray = game::found_object(f.b.rdram, s, kName);
        if (!ray) {
            continue;
        }
        ray->set_flags(ray->flags() | obj::kNeverCulled);
        game::set_behaviour(f.b.rdram, f.b.ctx, s, game::address_of::func_80059F3C);
        game::BroodRay(f.b.rdram, ray->address()).set_angle(recomp::u32_to_f32(i * 90));
    }
    bs::light_record(f.b.rdram, 0).set_target_brightness(127.0f);
    f.w.set_countdown(250);
    f.go(kRays);
    bs::light_record(f.b.rdram, 8).set_target_brightness(127.0f);
}

void burst_wait(const Frame& f) {
    if (f.run_out()) {
        burst(f);
    }
}

// The boss goes black, the stage lights down, and light 1 glows orange at the boss.
void darken(const Frame& f) {
    const GameObject& o = f.self();
    for (std::uint32_t i = 0; i < 3; i++) {
        o.set_colour(i, 0);
    }
    bs::light_record(f.b.rdram, 0).set_brightness(0.0f);
    bs::light_record(f.b.rdram, 8).set_brightness(63.0f);
    bs::light_record(f.b.rdram, 0).set_target_brightness(0.0f);
    bs::light_record(f.b.rdram, 8).set_target_brightness(63.0f);
    bs::light_on(f.b.rdram, f.b.ctx, kFlickerLight, o.pos(0), o.pos(1), o.pos(2), 255.0f, 127.0f, 63.0f);
}

// 250 frames of the rays, the glow sphere spawned 100 frames in.
void rays(const Frame& f) {
    if (f.run_out()) {
        darken(f);
        f.w.set_countdown(20);
        f.go(kDarkness);
    }
    if (f.w.countdown() == 150) {
        const std::int32_t s = game::spawn_slot(f.b.rdram, f.b.ctx, game::kinds::kEffects, game::types::kHitPuff, bs::above(f.self(), 70.0f));
        if (game::found_object(f.b.rdram, s, kName)) {
            game::set_behaviour(f.b.rdram, f.b.ctx, s, game::address_of::func_8005A5F4);
        }
    }
}

void darkness(const Frame& f) {
    if (f.run_out()) {
        game::fade_out_music(f.b.rdram, f.b.ctx, 255u, 0u);
        f.w.set_countdown(255);
        f.go(kDissolve);
    }
}

// The figure that brings the reward, 30 above the boss; the camera and the lights come back.
void leave_figure(const Frame& f) {
    const std::int32_t s = game::spawn_slot(f.b.rdram, f.b.ctx, game::kinds::kStageObjects, game::types::kVictoryFigure, bs::above(f.self(), 30.0f));
    if (const auto figure = game::found_object(f.b.rdram, s, kName)) {
        game::set_behaviour(f.b.rdram, f.b.ctx, s, game::address_of::func_8005AB14);
        figure->set_colour(3, 0);
    }
    bs::light_off(f.b.rdram, f.b.ctx, kFlickerLight);
    bs::light_record(f.b.rdram, 0).set_target_brightness(255.0f);
    f.w.set_dissolved(1);
    f.w.set_camera_hold(0);
    f.go(kDebrisRain);
    bs::light_record(f.b.rdram, 8).set_target_brightness(255.0f);
}

// 255 frames: light 1 flickers around the boss, smoke rises from it every frame, and it fades
// from alpha 254 with a sparkle a frame until 128, then loses its shadow.
void dissolve(const Frame& f) {
    std::uint8_t* rdram = f.b.rdram;
    RegisterContext* ctx = f.b.ctx;
    const GameObject& o = f.self();
    if (f.run_out()) {
        leave_figure(f);
    }
    const float dx = game::random_float_below(rdram, ctx, 200) - 100.0f;
    const float dy = game::random_float_below(rdram, ctx, 100);
    const float dz = game::random_float_below(rdram, ctx, 200) - 100.0f;
    const std::uint32_t r4 = game::random_number(rdram, ctx);
    const std::uint32_t r5 = game::random_number(rdram, ctx);
    const std::uint32_t r6 = game::random_number(rdram, ctx);
    bs::light_on(rdram, ctx, kFlickerLight, o.pos(0) + dx, o.pos(1) + dy, o.pos(2) + dz, recomp::u32_to_f32(r4 % 31 + 32),
                 recomp::u32_to_f32(r5 % 27 + 100), recomp::u32_to_f32(r6 % 55 + 200));
    const std::int32_t s = game::spawn_slot(rdram, ctx, game::kinds::kEffects, game::types::kSpark, {o.pos(0) + dx, o.pos(1), o.pos(2) + dz, 0.0f, o.rotation(1)});
    if (const auto smoke = game::found_object(rdram, s, kName)) {
        recomp::call(rdram, ctx, func_800242F0, s, 0u, 76 + game::random_below(rdram, ctx, 3));
        game::play_sound(f.b.rdram, f.b.ctx, 27, kEffectChannel);
        recomp::call(rdram, ctx, func_80059F18, s);
        game::set_behaviour(rdram, ctx, s, game::address_of::func_80059D3C);
        smoke->set_colour(3, recomp::low_byte(static_cast<std::uint32_t>(f.w.countdown())));
    }
    if (f.w.countdown() < 128) {
        o.set_flags(o.flags() | obj::kHidden);
        if (o.child() != GameObject::kNoObject) {
            if (game::found_object(rdram, o.child(), kName)) {
                game::free_object(rdram, ctx, o.child());
            }
            o.set_child(GameObject::kNoObject);
        }
    } else {
        game::spawn_slot(rdram, ctx, game::kinds::kEffects, game::types::kExplosion, {o.pos(0) + dx, o.pos(1) + dy, o.pos(2) + dz});
        game::play_sound(f.b.rdram, f.b.ctx, 12, kEffectChannel);
        o.set_colour(3, recomp::low_byte(static_cast<std::uint32_t>(f.w.countdown())));
    }
}

// About 29 frames in 100 drop a piece of debris from the ceiling somewhere over the arena.
void debris_rain(const Frame& f) {
    std::uint8_t* rdram = f.b.rdram;
    RegisterContext* ctx = f.b.ctx;
    if (game::random_below(rdram, ctx, 100) < 71) {
        return;
    }
    const float x = game::random_float_below(rdram, ctx, 1514) + game::kBroodDebrisCorner.load(rdram, 0);
    const float z = game::random_float_below(rdram, ctx, 983) + game::kBroodDebrisCorner.load(rdram, 1);
    const std::int32_t s = game::spawn_slot(rdram, ctx, game::kinds::kEffects, game::types::kSpark, {x, kCeiling, z});
    const auto piece = game::found_object(rdram, s, kName);
    if (!piece) {
        return;
    }
    recomp::call(rdram, ctx, func_800242F0, s, 0u, 76 + game::random_below(rdram, ctx, 3));
    piece->set_flags(piece->flags() | obj::kNeverCulled | obj::kFreedWhenFar);
    recomp::call(rdram, ctx, func_80059F18, s);
    game::set_behaviour(rdram, ctx, s, game::address_of::func_80059DE0);
}

}  // namespace brood_boss_defeat
}  // namespace

namespace game::brood_boss {

bool run_defeat_state(const Frame& f, std::int32_t state) {
    using namespace brood_boss_defeat;
    switch (state) {
        case kHit: hit(f); break;
        case kHitRecoil: hit_recoil(f); break;
        case kHitRest: hit_rest(f); break;
        case kDefeat: defeat(f); break;
        case kDefeatPause: defeat_pause(f); break;
        case kClosingStart: closing_start(f); break;
        case kClosingMessage: closing_message(f); break;
        case kBurstWait: burst_wait(f); break;
        case kRays: rays(f); break;
        case kDarkness: darkness(f); break;
        case kDissolve: dissolve(f); break;
        case kDebrisRain: debris_rain(f); break;
        default: return false;
    }
    return true;
}

}  // namespace game::brood_boss
