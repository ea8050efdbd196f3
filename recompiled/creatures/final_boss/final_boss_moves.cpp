// The final boss's attacks that move the boss itself, run inside its frame (`final_boss.cpp`):
// the charge and the lunge of the pattern; the evasion, which the common tail starts when an object
// of kind 4 comes within 300 during a charge, with its shot; and the dive that follows it: the boss
// sinks into the floor while blades rise around it, moves underground to one of eight points and
// rises again. Game thread only.
#include <cstdint>

#include "creatures/bosses/boss_steps.hpp"
#include "creatures/final_boss/final_boss.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/creatures/final_boss_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace {
namespace final_boss_moves {

namespace bs = game::boss_steps;
namespace obj = game::objects;
using namespace game::final_boss;
using game::GameObject;

constexpr std::uint32_t kBladeYawMask = 0x168;  // the game's mask: 16 yaws from 0 to 360
constexpr std::uint32_t kJumpPoints = 8;
constexpr float kFloor = -49.0f;
constexpr std::int32_t kShakeFrames = 64, kSinkFrames = 32, kRestFrames = 60;
constexpr float kSinkStep = 16.0f;
constexpr std::uint32_t kChannel2 = 2, kChannel3 = 3;

// A rising blade beside the boss, at a random one of sixteen yaws.
void blade(const Boss& b) {
    const std::uint32_t r = game::random_number(b.rdram, b.ctx);
    const std::int32_t s = game::spawn_slot(b.rdram, b.ctx, game::kinds::kEffects, game::types::kBlade, {b.self.pos(0), kFloor, b.self.pos(2), 0.0f, recomp::u32_to_f32(r & kBladeYawMask)}, game::ShadowChild::kWithout);
    if (const auto o = game::found_object(b.rdram, s, kName)) {
        o->set_flags(o->flags() | obj::kNeverCulled);
        game::set_behaviour(b.rdram, b.ctx, s, game::address_of::func_800620E0);
    }
}

// The shock flash where the boss goes down (or comes up); once it is there the boss shakes for
// 64 frames (state 302). True when it was made.
bool shock_flash(const Boss& b, float x, float y, float z) {
    const std::int32_t s = game::spawn_slot(b.rdram, b.ctx, game::kinds::kEffects, game::types::kHoleRing, {x, y, z, 0.0f, b.self.rotation(1)}, game::ShadowChild::kWithout);
    const auto o = game::found_object(b.rdram, s, kName);
    if (!o) {
        return false;
    }
    o->set_flags(o->flags() | obj::kNeverCulled);
    game::set_behaviour(b.rdram, b.ctx, s, game::address_of::func_8006325C);
    b.colour(s, 0, 0, 0, 0);
    b.w.set_countdown(kShakeFrames);
    b.go(kDiveShake);
    return true;
}

// Underground to a random jump point: the game takes the entry of the x table for both x and z.
void jump(const Boss& b) {
    const std::uint32_t r = game::random_number(b.rdram, b.ctx) & (kJumpPoints - 1);
    const float t = game::kFinalBossPointsX.load(b.rdram, r);
    b.self.set_pos(2, t);
    b.self.set_pos(0, t);
    b.w.set_jump_point(static_cast<std::int32_t>(r));
    shock_flash(b, b.self.pos(0), kFloor, b.self.pos(2));
    b.w.set_camera_mode(kCameraFree);
    b.go(kDiveUnderground);
}

// ---- the evasion and its shot ---------------------------------------------------------------------

void evade(const Boss& b) {
    game::play_sound(b.rdram, b.ctx, 30, kChannel2);
    game::set_animation(b.rdram, b.ctx, b.slot, 3);
    b.damp(game::kFinalBossEvadeStartDamping);
    b.w.set_countdown(120);
    game::move_by_velocity(b.rdram, b.ctx, b.slot);
    b.go(kEvadeRun);
}

void evade_run(const Boss& b) {
    b.turn(16.0f);
    if (b.run_out()) {
        b.go(kDive);
    }
    b.damp(game::kFinalBossEvadeDamping);
    game::move_by_velocity(b.rdram, b.ctx, b.slot);
    if (b.w.countdown() == 119) {
        const GameObject& o = b.self;
        const std::int32_t s = game::spawn_slot(b.rdram, b.ctx, game::kinds::kEffects, game::types::kEvasionShot, {o.pos(0), o.pos(1) + 60.0f, o.pos(2)}, game::ShadowChild::kWithout);
        if (const auto shot = game::found_object(b.rdram, s, kName)) {
            game::set_behaviour(b.rdram, b.ctx, s, game::address_of::func_80062FBC);
            game::BossFollower(b.rdram, shot->address()).set_followed(b.slot);
        }
    }
}

// ---- the dive ------------------------------------------------------------------------------------------

void dive(const Boss& b) {
    game::set_animation(b.rdram, b.ctx, b.slot, 2);
    b.w.set_countdown(35);
    b.go(kDiveHole);
}

// Tries every frame until the flash is there.
void dive_hole(const Boss& b) { shock_flash(b, b.self.pos(0), b.self.pos(1), b.self.pos(2)); }

void dive_shake(const Boss& b) {
    if (b.run_out()) {
        game::play_sound(b.rdram, b.ctx, 168, kChannel3);
        b.w.set_camera_mode(kCameraFollowLow);
        b.w.set_countdown(kSinkFrames);
        b.go(kDiveSink);
    }
    blade(b);
}

void dive_sink(const Boss& b) {
    if (b.run_out()) {
        jump(b);
    }
    blade(b);
    b.turn(2.0f);
    b.self.set_pos(1, b.self.pos(1) - kSinkStep);
}

void dive_underground(const Boss& b) {
    if (b.run_out()) {
        game::play_sound(b.rdram, b.ctx, 34, kChannel3);
        b.w.set_camera_mode(kCameraFollowLow);
        b.w.set_countdown(kSinkFrames);
        b.go(kDiveRise);
    }
    blade(b);
}

void dive_rise(const Boss& b) {
    if (b.run_out()) {
        b.w.set_countdown(kRestFrames);
        b.go(kDiveRest);
    }
    b.turn(2.0f);
    b.self.set_pos(1, b.self.pos(1) + kSinkStep);
    blade(b);
}

void dive_rest(const Boss& b) {
    if (b.run_out()) {
        b.go(kToReady);
    }
}

// ---- the charge ----------------------------------------------------------------------------------------

void charge(const Boss& b) {
    game::set_animation(b.rdram, b.ctx, b.slot, 1);
    b.w.set_countdown(120);
    b.w.set_speed(0.0f);
    game::play_sound(b.rdram, b.ctx, 29, kChannel2);
    b.go(kChargeRun);
}

// Gathers speed for 120 frames, toward the character.
void charge_run(const Boss& b) {
    if (b.run_out()) {
        b.w.set_countdown(60);
        b.go(kChargeHold);
    }
    b.turn(32.0f);
    b.w.set_speed(game::plus(b.w.speed(), b.data(game::kFinalBossChargeAcceleration)));
    game::set_velocity(b.rdram, b.ctx, b.slot, b.w.speed(), 0.0f);
    b.move();
}

void charge_hold(const Boss& b) {
    if (b.run_out()) {
        b.w.set_countdown(60);
        b.go(kChargeBrake);
    }
    b.turn(32.0f);
    game::set_velocity(b.rdram, b.ctx, b.slot, b.w.speed(), 0.0f);
    b.move();
}

void charge_brake(const Boss& b) {
    if (b.run_out()) {
        b.go(kToReady);
    }
    b.turn(32.0f);
    b.damp(game::kFinalBossChargeBrake);
    game::move_by_velocity(b.rdram, b.ctx, b.slot);
}

// ---- the lunge -----------------------------------------------------------------------------------------

void lunge(const Boss& b) {
    game::set_animation(b.rdram, b.ctx, b.slot, 1);
    b.w.set_countdown(60);
    game::play_sound(b.rdram, b.ctx, 29, kChannel2);
    b.go(kLungeRun);
}

// The mover runs every frame; the lunge's speed is set only in its last 40 frames.
void lunge_run(const Boss& b) {
    if (b.run_out()) {
        b.go(kLungeBrake);
    }
    if (b.w.countdown() < 40) {
        game::set_velocity(b.rdram, b.ctx, b.slot, 8.0f, 0.0f);
    }
    b.move();
}

// Brakes until both components are below 3.0 (the game's signed tests: any velocity away from +x
// and +z ends the lunge at once).
void lunge_brake(const Boss& b) {
    b.damp(game::kFinalBossLungeBrake);
    if (b.self.velocity(0) < 3.0f && b.self.velocity(2) < 3.0f) {
        b.go(kToReady);
    }
    b.move();
}

}  // namespace final_boss_moves
}  // namespace

namespace game::final_boss {

bool run_move(const Boss& b) {
    using namespace final_boss_moves;
    switch (b.state()) {
        case kEvade: evade(b); break;
        case kEvadeRun: evade_run(b); break;
        case kDive: dive(b); break;
        case kDiveHole: dive_hole(b); break;
        case kDiveShake: dive_shake(b); break;
        case kDiveSink: dive_sink(b); break;
        case kDiveUnderground: dive_underground(b); break;
        case kDiveRise: dive_rise(b); break;
        case kDiveRest: dive_rest(b); break;
        case kCharge: charge(b); break;
        case kChargeRun: charge_run(b); break;
        case kChargeHold: charge_hold(b); break;
        case kChargeBrake: charge_brake(b); break;
        case kLunge: lunge(b); break;
        case kLungeRun: lunge_run(b); break;
        case kLungeBrake: lunge_brake(b); break;
        default: return false;
    }
    return true;
}

}  // namespace game::final_boss
