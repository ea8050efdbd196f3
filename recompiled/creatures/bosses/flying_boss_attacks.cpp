// The flying boss's attack cycles, run inside its frame (`flying_boss.cpp`): it rises to hover
// height and chooses by where the character is: four homing shots when close, a follow and lunge
// when the character is high, else a swoop that ends in two spark spinners; from high above the
// character it descends first. Game thread only.
#include <cstdint>

#include "creatures/bosses/boss_steps.hpp"
#include "creatures/bosses/flying_boss.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/creatures/bosses_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace {
namespace flying_boss_attacks {

namespace bs = game::boss_steps;
using namespace game::flying_boss;
using bs::Boss;
using game::FlyingBoss;
using game::GameObject;

constexpr std::int32_t kReleaseFrame = 8;
constexpr std::int32_t kHumPeriodStart = 30;

// A shot of the boss spawned at the origin facing `heading`, with its behaviour, placed on the
// circle of radius 30 at `angle` around the boss, 40 above it; its slot, or -1 for a failed spawn.
std::int32_t release(const Boss& b, float heading, std::uint32_t behaviour, float angle) {
    const std::int32_t s = game::spawn_slot(b.rdram, b.ctx, game::kinds::kShots, game::types::kGlowShot, {0.0f, 0.0f, 0.0f, 0.0f, heading});
    const auto shot = game::found_object(b.rdram, s, "func_80052250");
    if (!shot) {
        return -1;
    }
    game::set_behaviour(b.rdram, b.ctx, s, behaviour);
    bs::place_around(b.rdram, b.ctx, *shot, b.self, angle, 30.0f, 40.0f);
    return s;
}

// ---- rise to hover height and choose ----------------------------------------------------------------

void hover(const Boss& b, const FlyingBoss& w) {
    w.set_selection(kCalm);
    game::play_sound(b.rdram, b.ctx, 209, 2);
    game::set_animation(b.rdram, b.ctx, b.slot, 3);
    w.set_hum_timer(kHumPeriodStart);
    game::set_velocity(b.rdram, b.ctx, b.slot, 0.0f, 0.0f);
    w.set_target_height(w.home_height() + 110.0f);
    b.self.set_state(kHoverClimb);
}

// Climbs to the target height and settles; covers its velocity twice a frame (the mover and a
// second sphere test from the new place).
void hover_climb(const Boss& b, const FlyingBoss& w) {
    const GameObject& o = b.self;
    b.turn(16.0f);
    if (o.pos(1) > w.target_height()) {
        o.set_velocity(1, game::times(o.velocity(1), b.data(game::kFlyingClimbDamping)));
        if (bs::below(o.velocity(1), b.data(game::kFlyingClimbLimit))) {
            o.set_state(kHoverChoice);
        }
    } else {
        bs::climb_toward(b.rdram, b.ctx, o, w.target_height(), 2.0f, 0.5f);
    }
    b.move();
    recomp::call(b.rdram, b.ctx, func_800180F0, game::kCollisionResult.address, std::uint32_t{bs::play(b.rdram).stage()}, 13.0f,
                 o.pos(0), o.pos(1), o.pos(2), o.velocity(0), o.velocity(1), o.velocity(2));
    const auto reached = bs::collision(b.rdram);
    for (std::uint32_t i = 0; i < 3; i++) {
        o.set_pos(i, reached.position(i));
    }
}

void hover_choice(const Boss& b, const FlyingBoss& w) {
    const float dx = b.player.pos(0) - b.self.pos(0);
    const float dz = b.player.pos(2) - b.self.pos(2);
    const float hd = game::square_root(b.rdram, b.ctx, dx * dx + dz * dz);
    if (hd < 150.0f) {
        b.self.set_state(kShotsStart);
    } else if (b.player.pos(1) > w.home_height() + 100.0f) {
        b.self.set_state(kFollowStart);
    } else {
        b.self.set_state(kSwoopStart);
    }
}

// ---- the swoop -----------------------------------------------------------------------------------------

void swoop_start(const Boss& b, const FlyingBoss& w) {
    game::play_sound(b.rdram, b.ctx, 68, 2);
    w.set_speed(0.0f);
    w.set_target_height(b.player.pos(1));
    b.self.set_state(kSwoop);
}

// Flies straight on at the character's height until the character is more than 90 degrees off
// the heading, then brakes or glides on (bit 6 of a random number decides).
void swoop(const Boss& b, const FlyingBoss& w) {
    const GameObject& o = b.self;
    const float heading = recomp::s32_to_f32(game::heading_between(b.rdram, b.ctx, b.slot, b.player_slot));
    const float d = game::heading_difference(b.rdram, b.ctx, o.rotation(1), heading);
    if (w.speed() < 6.0f) {
        w.set_speed(game::plus(w.speed(), b.data(game::kFlyingSwoopAcceleration)));
    }
    if (o.pos(1) > w.target_height() + 50.0f) {
        bs::climb_toward(b.rdram, b.ctx, o, w.target_height(), 4.0f, 0.5f);
    } else {
        o.set_velocity(1, game::times(o.velocity(1), b.data(game::kFlyingSwoopDamping)));
    }
    if (d > 90.0f || d < -90.0f) {
        const std::uint32_t r = game::random_number(b.rdram, b.ctx);
        if ((r & 100) < 51) {  // the game's AND with 100, not a remainder
            o.set_state(kBrake);
        } else {
            w.set_frames(90);
            o.set_state(kGlide);
        }
    }
    if (bs::first_contact(b.rdram, b.slot) != -1) {
        game::play_sound(b.rdram, b.ctx, 7, 2);
    }
    game::set_heading_velocity(b.rdram, b.ctx, b.slot, w.speed());
    b.move();
}

void brake(const Boss& b, const FlyingBoss& w) {
    const GameObject& o = b.self;
    w.set_selection(kCalm);
    const double limit = b.data(game::kFlyingBrakeLimit);
    if (bs::below(o.velocity(0), limit) && bs::below(o.velocity(2), limit) && bs::below(o.velocity(1), limit)) {
        o.set_state(kSpinnersStart);
    }
    const double h = b.data(game::kFlyingBrakeHorizontal);
    o.set_velocity(0, game::times(o.velocity(0), h));
    o.set_velocity(2, game::times(o.velocity(2), h));
    o.set_velocity(1, game::times(o.velocity(1), b.data(game::kFlyingBrakeVertical)));
    b.turn(16.0f);
    b.move();
}

void glide(const Boss& b, const FlyingBoss& w) {
    const GameObject& o = b.self;
    if (bs::run_out(w)) {
        o.set_state(kBrake);
    }
    o.set_velocity(1, game::times(o.velocity(1), b.data(game::kFlyingGlideDamping)));
    b.turn(32.0f);
    game::set_heading_velocity(b.rdram, b.ctx, b.slot, w.speed());
    b.move();
}

// ---- follow and lunge ----------------------------------------------------------------------------------

void follow_start(const Boss& b, const FlyingBoss& w) {
    w.set_target_height(b.player.pos(1));
    game::set_animation(b.rdram, b.ctx, b.slot, 3);
    w.set_hum_timer(kHumPeriodStart);
    w.set_frames(240);
    w.set_speed(0.0f);
    b.self.set_state(kFollow);
}

// Follows at the character's height for up to 240 frames; once close and slowed, lunges.
void follow(const Boss& b, const FlyingBoss& w) {
    const GameObject& o = b.self;
    if (bs::run_out(w)) {
        o.set_state(kReady);
    }
    double k = 0.0;
    if (o.pos(1) < w.target_height()) {
        bs::climb_toward(b.rdram, b.ctx, o, w.target_height(), 5.0f, 0.4f);
        k = b.data(game::kFlyingFollowClimb);
    } else {
        o.set_velocity(1, game::times(o.velocity(1), b.data(game::kFlyingFollowDamping)));
        k = b.data(game::kFlyingFollowLimit);
        if (bs::below(o.velocity(1), k) && w.speed() < -1.0f) {
            o.set_state(kFollowEnd);
        }
    }
    if (b.dist > 200.0f) {
        if (w.speed() < 4.0f) {
            w.set_speed(game::plus(w.speed(), k));
        }
    } else if (w.speed() > -2.0f) {
        w.set_speed(game::minus(w.speed(), b.data(game::kFlyingFollowDeceleration)));
    }
    b.turn(16.0f);
    game::set_heading_velocity(b.rdram, b.ctx, b.slot, w.speed());
    b.move();
}

void lunge_start(const Boss& b, const FlyingBoss& w) {
    game::set_animation(b.rdram, b.ctx, b.slot, 0);
    w.set_selection(kCalm);
    w.set_hum_on(0);
    w.set_frames(136);
    b.self.set_state(kLunge);
}

// Aims, lunges forward and down, backs off and drifts until the counter runs out.
void lunge(const Boss& b, const FlyingBoss& w) {
    if (bs::run_out(w)) {
        w.set_hum_on(1);
        w.set_selection(kCalm);
        b.self.set_state(kReady);
    }
    const std::int32_t n = w.frames();
    if (n >= 101) {
        b.turn(8.0f);
        game::set_velocity(b.rdram, b.ctx, b.slot, 0.1f, 0.05f);
    } else if (n >= 87) {
        game::set_velocity(b.rdram, b.ctx, b.slot, 8.0f, -12.0f);
    } else if (n >= 73) {
        game::set_velocity(b.rdram, b.ctx, b.slot, -1.0f, 1.0f);
    }
    if (n == 100) {
        game::play_sound(b.rdram, b.ctx, 23, 2);
    }
    b.move();
}

// ---- the releases ----------------------------------------------------------------------------------------

void release_start(const Boss& b, const FlyingBoss& w, std::int32_t next) {
    game::set_animation(b.rdram, b.ctx, b.slot, 1);
    w.set_hum_on(0);
    w.set_frames(18);
    b.self.set_state(next);
}

// Two spark spinners, holding 40 above the boss's home height.
void spinners(const Boss& b, const FlyingBoss& w) {
    if (bs::run_out(w)) {
        w.set_hum_on(1);
        b.self.set_state(kReady);
    }
    if (w.frames() != kReleaseFrame) {
        return;
    }
    game::play_sound(b.rdram, b.ctx, 22, 2);
    for (std::uint32_t i = 0; i < 2; i++) {
        const float yaw = b.self.rotation(1);
        const std::int32_t spinner =
            release(b, yaw, game::address_of::func_80054070, yaw + 120.0f + recomp::u32_to_f32(120 * i));
        if (spinner != -1) {
            game::SparkSpinner(b.rdram, game::objects::slot_address(spinner)).set_hold_height(w.home_height() + 40.0f);
        }
    }
}

// Four homing shots fanning out from 90 degrees left to 90 degrees right of the heading; the
// fourth is placed where the first is.
void shots(const Boss& b, const FlyingBoss& w) {
    if (bs::run_out(w)) {
        w.set_hum_on(1);
        b.self.set_state(kFollowStart);
    }
    if (w.frames() != kReleaseFrame) {
        return;
    }
    game::play_sound(b.rdram, b.ctx, 22, 2);
    for (std::uint32_t i = 0; i < 4; i++) {
        const float yaw = b.self.rotation(1);
        const std::int32_t shot = release(b, yaw - 90.0f + recomp::u32_to_f32(60 * i), game::address_of::func_800543A4,
                                          yaw + 120.0f + recomp::u32_to_f32(120 * i));
        if (shot != -1) {
            game::set_velocity(b.rdram, b.ctx, shot, 1.0f, -0.5f);
        }
    }
}

// ---- the descent from high above ------------------------------------------------------------------------

void descent_start(const Boss& b, const FlyingBoss& w) {
    game::set_animation(b.rdram, b.ctx, b.slot, 3);
    w.set_hum_timer(kHumPeriodStart);
    b.self.set_state(kDescent);
}

void descent(const Boss& b) {
    if (b.self.pos(1) < b.player.pos(1) + 300.0f) {
        b.self.set_state(kDescentSettle);
    }
    recomp::call(b.rdram, b.ctx, func_8002592C, b.self.address(), b.player.address(), 8.0f, 0.5f);
    b.turn(16.0f);
    b.move();
}

void descent_settle(const Boss& b) {
    const GameObject& o = b.self;
    if (bs::below(o.velocity(1), b.data(game::kFlyingDescentLimit))) {
        o.set_state(kReady);
    }
    o.set_velocity(1, game::times(o.velocity(1), b.data(game::kFlyingDescentDamping)));
    b.turn(16.0f);
    b.move();
}

}  // namespace flying_boss_attacks
}  // namespace

namespace game::flying_boss {

bool run_attack(const boss_steps::Boss& b, const FlyingBoss& w, std::int32_t state) {
    using namespace flying_boss_attacks;
    switch (state) {
        case kHover: hover(b, w); break;
        case kHoverClimb: hover_climb(b, w); break;
        case kHoverChoice: hover_choice(b, w); break;
        case kSwoopStart: swoop_start(b, w); break;
        case kSwoop: swoop(b, w); break;
        case kBrake: brake(b, w); break;
        case kGlide: glide(b, w); break;
        case kFollowStart: follow_start(b, w); break;
        case kFollow: follow(b, w); break;
        case kFollowEnd: b.self.set_state(kLungeStart); break;
        case kLungeStart: lunge_start(b, w); break;
        case kLunge: lunge(b, w); break;
        case kSpinnersStart: release_start(b, w, kSpinners); break;
        case kSpinners: spinners(b, w); break;
        case kShotsStart: release_start(b, w, kShots); break;
        case kShots: shots(b, w); break;
        case kDescentStart: descent_start(b, w); break;
        case kDescent: descent(b); break;
        case kDescentSettle: descent_settle(b); break;
        default: return false;
    }
    return true;
}

}  // namespace game::flying_boss
