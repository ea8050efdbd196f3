// The charging boss: a large creature that walks in under a scripted camera and greets the player,
// then stalks the current character, changing between standing, walking and running, charges,
// lunges and lays lines of glowing trails, is stunned by walls, turns angrier once it has lost a
// fifth of its hit points and dies in a long sequence of sparks and light. This file holds its
// frame, the body step that runs after every state (gait, footsteps, hit reaction) and its set-up
// and intro states. Behaviour callback (a0 = slot), game thread only.
#include "creatures/bosses/charging_boss.hpp"

#include <cstdint>

#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/routines.hpp"

namespace game::charging_boss {

namespace {
namespace charging_boss_body {

// ---- set-up and intro

void set_up(const Boss& b) {
    // Read before kBossMet is marked further down, so the greeting depends on progress as it stood
    // on arrival. The shift keeps the top two of 16 bits: 0x4000 gives greeting 1, and the range
    // is 0 to 3.
    const std::uint16_t word = gb::progress(b.rdram);
    gb::set_updates(b.rdram, false);
    b.self.set_contact_damage(44);
    b.w.set_greeting(word >> 14);
    b.self.set_anim_mode(2);
    b.self.set_anim_bank(9);
    b.self.set_word08(kGuardedBits);
    gb::mark_progress(b.rdram, gb::kBossMet);
    game::set_animation(b.rdram, b.ctx, b.slot, 0);
    b.w.set_step_countdown(0);
    // A period of -1 stops the footstep clock, so the bit and pattern set here wait unused until a
    // gait gives it a real period.
    b.w.set_step_period(-1);
    b.w.set_step_bit(1);
    b.w.set_step_pattern(0);
    b.w.set_grace(0);
    // Multiplying before dividing loses less to truncation: 99 hit points give 792 / 10 = 79.
    b.w.set_rage_threshold(b.self.hit_points() * 8 / 10);
    b.w.set_phase(0);
    b.w.set_seen_hit_points(b.self.hit_points());
    b.w.set_speed(0.0f);
    b.go(kIntroWait);
}

// Asks again each frame until the character can be stopped; only then is the camera taken.
// greeting gives it back.
void intro_wait(const Boss& b) {
    if (!game::stop_character(b.rdram, b.ctx)) {
        return;
    }
    gb::hold_camera(b.rdram, true);
    recomp::call<void>(b.rdram, b.ctx, func_80025F18, kChargingBossIntroEyeX.load(b.rdram), 580.0f, -2811.0f, 879.0f,
                       kChargingBossIntroTargetY.load(b.rdram), -1984.0f, 90.0f);
    b.w.set_counter(80);
    b.go(kCameraGlide);
}

void camera_glide(const Boss& b) {
    if (b.tick() <= 0) {
        // From here the body step moves the boss. The animated gait of -1 makes locomotion set the
        // gait's animation on its first pass, and speed starts at its target, so the boss enters
        // at a full run.
        b.w.set_locomotion(1);
        b.w.set_animated_gait(-1);
        b.w.set_speed(8.0f);
        b.w.set_target_speed(8.0f);
        b.w.set_speed_step(kChargingBossIntroSlowing.load(b.rdram));
        b.w.set_turn_divisor(0.0f);
        b.w.set_counter(65);
        b.go(kWalkIn);
    }
    gb::glide_step(b.rdram, b.ctx);
}

// Once the counter runs out, the target speed drops to 0 and locomotion slows the boss a step per
// frame. The test sees the speed left by the previous frame's body step. Below 3 the boss already
// stands, so the end of the slowing passes without movement.
void walk_in(const Boss& b) {
    if (b.tick() > 0) {
        return;
    }
    b.w.set_target_speed(0.0f);
    if (b.w.speed() < 1.0f) {
        b.w.set_locomotion(0);
        b.go(kGreetingStart);
    }
    recomp::call<void>(b.rdram, b.ctx, func_800256CC, b.self.address(), 1253.0f, -2811.0f, 8.0f);
}

void greeting_start(const Boss& b) {
    b.set_player_suspended(true);
    gb::place_message_window(b.rdram);
    b.go(kGreeting);
}

// Polled every frame while the message is open. When it closes, this undoes the window placement,
// the player's suspension and the camera hold together, so another way out of the intro would have
// to undo all three.
void greeting(const Boss& b) {
    if (gb::message_open(b.rdram, b.ctx, kMessageGroup, static_cast<std::uint32_t>(b.w.greeting()))) {
        return;
    }
    game::restore_message_window(b.rdram);
    b.set_player_suspended(false);
    gb::hold_camera(b.rdram, false);
    b.go(kRoarStart);
}

void roar_start(const Boss& b) {
    game::set_animation(b.rdram, b.ctx, b.slot, 8);
    b.w.set_counter(86);
    b.go(kRoar);
}

void roar(const Boss& b) {
    if (b.tick() <= 0) {
        b.go(kToFight);
    }
}

void to_fight(const Boss& b) {
    // The roar replaced the animation without touching the animated gait, which still says
    // standing. Locomotion would see no change of gait, so the animation is reset by hand.
    game::set_animation(b.rdram, b.ctx, b.slot, 0);
    b.go(kFightChoice);
}

// ---- the body step

// Moves v toward its target by step, held at the target.
float approach(float v, float target, float step) {
    // The step must be positive. Overshoot is cut off: 7 toward 8 by 3 gives 10, returned as 8. At
    // the target the lower branch runs, and 8 - 3 = 5 comes back as 8.
    if (v < target) {
        v += step;
        return v > target ? target : v;
    }
    v -= step;
    return v < target ? target : v;
}
float approach_by_quarter(float v, float target) {
    if (v < target) {
        v = game::plus(v, 0.25);
        return v > target ? target : v;
    }
    v = game::minus(v, 0.25);
    return v < target ? target : v;
}

// The animation rate of a gait from its speed: base + trunc(s x D1 x D2).
std::int16_t gait_rate(const Boss& b, std::int32_t base, double s, std::uint32_t factors) {
    // The two factors are doubles stored 8 bytes apart. The product is cut toward zero: with base
    // 0x100, 40.9 gives 256 + 40 = 296.
    const double rate = s * recomp::load_f64(b.rdram, factors) * recomp::load_f64(b.rdram, factors + 8);
    return static_cast<std::int16_t>(base + recomp::trunc_to_s32(rate));
}

// kFightChoice is the crossroads that finished states return to. Phase 0 leads to stalking while
// the boss is calm; otherwise it enters the rage once, because phase 1 then leads straight to
// stalking.
void phase_check(const Boss& b) {
    if (b.state() != kFightChoice) {
        return;
    }
    if (b.w.phase() == 0) {
        if (b.calm()) {
            b.go(kStalkStart);
        } else {
            b.go(kRageWait);
            b.w.set_phase(1);
        }
    } else if (b.w.phase() == 1) {
        b.go(kStalkStart);
    }
}

void locomotion(const Boss& b) {
    const ChargingBoss& w = b.w;
    w.set_speed(approach(w.speed(), w.target_speed(), w.speed_step()));
    w.set_turn_divisor(approach_by_quarter(w.turn_divisor(), w.target_divisor()));
    const float s = w.speed();
    // Faster means shorter gaps between steps: speed 8 gives 7 frames, speed 3.5 gives 12. Speed
    // must stay below 16, where the result would be -1, the value that stops the clock.
    w.set_step_period(15 - recomp::trunc_to_s32(s));
    Gait gait = kStanding;
    if (s < 3.0f) {
        b.self.set_anim_speed(0x80);
        w.set_step_period(-1);
        w.set_move_speed(0.0f);
    } else if (s < 6.0f) {
        gait = kWalking;
        w.set_move_speed(s);
        b.self.set_anim_speed(gait_rate(b, 0x100, recomp::f32_to_f64(s), kChargingBossWalkRate));
    } else {
        gait = kRunning;
        w.set_move_speed(s);
        b.self.set_anim_speed(gait_rate(b, 0x80, recomp::f32_to_f64(s) - 3.0, kChargingBossRunRate));
    }
    w.set_gait(gait);
    if (w.gait() != w.animated_gait()) {
        game::set_animation(b.rdram, b.ctx, b.slot, static_cast<std::uint32_t>(w.gait()));
        w.set_animated_gait(w.gait());
    }
    // Velocity is set before the boss turns, so a new heading first counts in the next frame's
    // velocity.
    game::set_velocity(b.rdram, b.ctx, b.slot, w.move_speed(), 0.0f);
    b.move();
    if (w.turn_divisor() > 0.0f) {
        b.turn_to_player(w.turn_divisor());
    }
    // This relies on the order of the state values: states before kStalk are never stunned here.
    // Passing the height limit counts as hitting a wall, after the position is put back on the
    // limit.
    if (b.state() >= kStalk) {
        const float limit = kChargingBossHeightLimit.load(b.rdram);
        bool stunned = b.met_something();
        if (!stunned && b.self.pos(1) > limit) {
            b.self.set_pos(1, limit);
            stunned = true;
        }
        if (stunned) {
            w.set_locomotion(0);
            b.go(kStun);
        }
    }
    // Each of the pattern's twelve bits is one tick of the footstep clock: 0xAAA sounds on every
    // second tick, 0xBBB on three of every four.
    if (gait == kWalking) {
        w.set_step_pattern(0xAAA);
    } else if (gait == kRunning) {
        w.set_step_pattern(w.speed() > 5.0f ? 0xBBB : 0xB6D);
    }
}

void footstep_clock(const Boss& b) {
    const ChargingBoss& w = b.w;
    if (w.step_period() == -1) {
        return;
    }
    w.set_step_countdown(w.step_countdown() - 1);
    if (w.step_countdown() > 0) {
        return;
    }
    // The bit moves on before it is tested, and wraps from 0x800 to 1 after twelve ticks. From bit
    // 1 with 0xAAA, the first tick tests 2 and sounds, the next tests 4 and is silent; at period
    // 15 that is one footstep every 30 frames.
    w.set_step_bit(w.step_bit() * 2);
    if (w.step_bit() > 0x800) {
        w.set_step_bit(1);
    }
    w.set_step_countdown(w.step_period());
    if ((w.step_pattern() & w.step_bit()) != 0) {
        game::play_sound_following(b.rdram, b.ctx, 24u, gb::kEffectChannel, b.slot);
    }
}

// In the second phase: a changed hit count gives a hit effect and a 60-frame grace, or for the
// killing hit throws the boss away from the player into its death slide.
void hit_reaction(const Boss& b) {
    const ChargingBoss& w = b.w;
    if (w.phase() == 0) {
        w.set_seen_hit_points(b.self.hit_points());
        return;
    }
    // While grace lasts, changes in hit points are only recorded, so they bring no reaction later.
    // On the frame it reaches 0 the code falls through and opens the boss again.
    if (w.grace() != 0) {
        w.set_grace(w.grace() - 1);
        if (w.grace() != 0) {
            w.set_seen_hit_points(b.self.hit_points());
            return;
        }
    }
    b.self.set_word08(kOpenBits);
    if (b.self.hit_points() != w.seen_hit_points()) {
        b.spawn_hit_effect();
        game::play_sound(b.rdram, b.ctx, 13, gb::kSpawnChannel);
        if (b.self.hit_points() < 1) {
            game::set_animation(b.rdram, b.ctx, b.slot, 9);
            w.set_counter(103);
            // The velocity follows the yaw, so the yaw is turned to the heading from player to
            // boss for that one call and then restored: the boss slides away without turning
            // round.
            const float yaw = b.self.rotation(1);
            b.self.set_rotation(1, recomp::s32_to_f32(game::heading_between(b.rdram, b.ctx, b.player, b.slot)));
            game::set_velocity(b.rdram, b.ctx, b.slot, 5.0f, 0.0f);
            b.self.set_rotation(1, yaw);
            b.go(kDeathSlide);
        } else {
            b.self.set_word08(kGuardedBits);
            w.set_grace(60);
        }
    }
    // Recording the count makes each change react once, the killing one included.
    w.set_seen_hit_points(b.self.hit_points());
}

void body_step(const Boss& b) {
    phase_check(b);
    if (b.w.locomotion() == 0) {
        if (b.state() == kFace || b.state() == kRageStamp) {
            b.w.set_step_period(15);
            b.w.set_step_pattern(0xAAA);  // footsteps while turning on the spot
        } else {
            b.w.set_step_period(-1);
        }
    } else {
        locomotion(b);
    }
    footstep_clock(b);
    // The player is held under the same height limit in every state that reaches the body step,
    // but without a stun.
    if (b.player_object) {
        const float limit = kChargingBossHeightLimit.load(b.rdram);
        if (b.player_object->pos(1) > limit) {
            b.player_object->set_pos(1, limit);
        }
    }
    // Runs last so that a killing hit's velocity and kDeathSlide replace what locomotion chose
    // this frame, even a stun.
    hit_reaction(b);
}

}  // namespace charging_boss_body
}  // namespace

Step run_intro_state(const Boss& b) {
    using namespace charging_boss_body;
    switch (b.state()) {
        case kSetUp: set_up(b); break;
        case kIntroWait: intro_wait(b); break;
        case kCameraGlide: camera_glide(b); break;
        case kWalkIn: walk_in(b); break;
        case kGreetingStart: greeting_start(b); break;
        case kGreeting: greeting(b); break;
        case kRoarStart: roar_start(b); break;
        case kRoar: roar(b); break;
        case kToFight: to_fight(b); break;
        case kFightChoice: break;  // the body step's phase check moves it on
        default: return Step::kNotInRange;
    }
    return Step::kRan;
}

}  // namespace game::charging_boss

// The charging boss's behaviour.
void func_8004F210(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace game::charging_boss;
    game::objects::run_behaviour(rdram, ctx, 0x70, kName, [&](std::int32_t slot, const game::GameObject& self) {
        const std::int32_t player = gb::character_slot(rdram);
        const float dist = game::distance_between(rdram, ctx, slot, player);
        const float heading = recomp::s32_to_f32(game::heading_between(rdram, ctx, slot, player));
        const float diff = game::heading_difference(rdram, ctx, self.rotation(1), heading);
        // Distance and heading difference are measured once, before the state runs, so they do not
        // follow movement made later in the frame.
        const Boss b{rdram, ctx, slot, self, game::ChargingBoss(rdram, self.address()), player,
                     game::objects::slot_object(rdram, player, kName), dist, diff};
        // Each handler answers kNotInRange for a state it does not own, which passes it to the
        // next.
        Step step = run_intro_state(b);
        if (step == Step::kNotInRange) {
            step = run_fighting_state(b);
        }
        if (step == Step::kNotInRange) {
            step = run_rage_or_defeat_state(b);
        }
        // kEndFrame skips the whole body step: phase check, movement, footsteps and hit reaction.
        if (step != Step::kEndFrame) {
            charging_boss_body::body_step(b);
        }
    });
}
