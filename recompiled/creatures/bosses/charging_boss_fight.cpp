// The charging boss's fighting states: stalking the player with a speed and turning rate chosen
// by where the player stands, stopping to face it, a straight charge, a roar, two attacks that lay
// lines of short-lived glow objects, and the stun, knock-back and death slide. They run inside the
// boss's frame (the distance, heading and difference before, the body step after). Game thread only.
#include <cstdint>

#include "creatures/bosses/charging_boss.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace game::charging_boss {

namespace {
namespace charging_boss_fight {

// A glow object of the line attacks: on a circle around the boss at 20 above it; in the line
// attacks its part 0 is first hidden.
void spawn_glow(const Boss& b, float angle, float radius, bool hide_part) {
    const std::int32_t s = game::spawn_slot(b.rdram, b.ctx, game::kinds::kShots, game::types::kGlowShot, {{}, b.self.rotation(1)});
    const auto o = game::found_object(b.rdram, s, kName);
    if (!o) {
        return;  // the object range is full
    }
    if (hide_part) {
        recomp::call<void>(b.rdram, b.ctx, func_800242F0, s, 0u, 0xFFFFu);
    }
    game::install(b.rdram, b.ctx, s, address_of::func_8004EAC4);
    recomp::call<void>(b.rdram, b.ctx, func_80025638, o->address(), b.self.address(), angle, radius, 20.0f);
}

// The wall and height test of the charge and the lunge: a contact or a rise above the limit stuns.
void stun_on_contact(const Boss& b, std::uint32_t height_limit) {
    const float limit = recomp::load_f32(b.rdram, height_limit);
    if (b.met_something()) {
        b.w.set_locomotion(0);
        b.go(kStun);
    } else if (b.self.pos(1) > limit) {
        b.self.set_pos(1, limit);
        b.w.set_locomotion(0);
        b.go(kStun);
    }
}

void stop_to(const Boss& b, std::int32_t s) {
    b.w.set_locomotion(0);
    b.go(s);
}

void stalk_start(const Boss& b) {
    b.w.set_speed(3.0f);
    b.w.set_target_speed(0.0f);
    b.w.set_locomotion(1);
    b.w.set_animated_gait(-1);
    b.w.set_turn_divisor(0.0f);
    b.w.set_target_divisor(0.0f);
    b.w.set_speed_step(0.0f);
    b.go(kStalk);
}

struct SpeedBand {
    float below;
    std::uint8_t contact_damage;
    float divisor;
};
constexpr SpeedBand kSpeedBands[] = {{4.0f, 10, 16.0f}, {5.0f, 15, 32.0f}, {6.0f, 20, 48.0f}, {7.0f, 25, 64.0f}};

// Stalking: the zone of the player (behind, wide, side, ahead) sets the target speed and step and
// may pick the next state; the speed then sets the contact damage and the target turn divisor.
void stalk(const Boss& b) {
    const ChargingBoss& w = b.w;
    const bool calm = b.calm();
    const float diff = b.diff, s = w.speed();
    const float across = diff < 0.0f ? -diff : diff;
    const bool close = b.dist < 150.0f;
    if (diff > 90.0f || diff < -90.0f) {
        if (close) {
            w.set_speed_step(0.5f);
            w.set_target_speed(0.0f);
            if (w.speed() < (calm ? 4.0f : 3.0f)) {
                stop_to(b, kFaceStart);
            }
        } else {
            w.set_target_speed(3.5f);
            w.set_speed_step(0.5f);
        }
    } else if (across > 60.0f) {
        w.set_target_speed(4.0f);
        if (!calm && close && s < 4.0f) {
            stop_to(b, kFaceStart);
        } else {
            w.set_speed_step(0.25f);
        }
    } else if (across > 30.0f) {
        w.set_target_speed(5.0f);
        const float step = recomp::load_f32(b.rdram, kChargingBossSideSteps + (s < 5.0f ? 0u : 4u));
        if (!calm && close && s < 4.0f) {
            stop_to(b, kFaceStart);
        } else {
            w.set_speed_step(step);
        }
    } else {
        w.set_target_speed(8.0f);
        if (calm) {
            if (close && s < 4.0f) {
                stop_to(b, kFightRoarStart);
            }
        } else if (b.dist < 200.0f) {
            if (s > 7.0f) {
                if (b.player_object && b.self.pos(1) + 30.0f > b.player_object->pos(1)) {
                    stop_to(b, kChargeStart);
                }
            } else if (s < 4.0f) {
                stop_to(b, kFightRoarStart);
            }
        }
        w.set_speed_step(recomp::load_f32(b.rdram, kChargingBossAheadSteps + (s < 7.0f ? 0u : 4u)));
    }
    std::uint8_t damage = 30;
    float divisor = 80.0f;
    for (const SpeedBand& band : kSpeedBands) {
        if (w.speed() < band.below) {
            damage = band.contact_damage;
            divisor = band.divisor;
            break;
        }
    }
    b.self.set_contact_damage(damage);
    w.set_target_divisor(divisor);
    if (calm) {
        w.set_target_divisor(w.target_divisor() + 8.0f);
        w.set_target_speed(w.target_speed() + 2.0f);
    }
}

void face_start(const Boss& b) {
    game::set_animation(b.rdram, b.ctx, b.slot, 1);
    b.go(kFace);
}

void face(const Boss& b) {
    b.turn_to_player(8.0f);
    if (b.diff > -10.0f && b.diff < 10.0f) {
        b.go(kStalkStart);
    }
}

// The stun after a wall: 5 hit points lost (taken as seen), then a knock-back, or at the end of
// its hit points the death slide.
void stun(const Boss& b) {
    b.self.set_contact_damage(10);
    b.spawn_hit_effect();
    game::play_sound(b.rdram, b.ctx, 26, gb::kSpawnChannel);
    gb::store_hit_points(b.rdram, b.self, b.self.hit_points() - 5);
    b.w.set_seen_hit_points(b.self.hit_points());
    b.self.set_velocity(0, -b.self.velocity(0));
    b.self.set_velocity(2, -b.self.velocity(2));
    if (b.self.hit_points() < 1) {
        game::set_animation(b.rdram, b.ctx, b.slot, 9);
        b.w.set_counter(103);
        b.go(kDeathSlide);
    } else {
        game::set_animation(b.rdram, b.ctx, b.slot, 7);
        b.self.set_velocity(1, 3.0f);
        b.w.set_counter(62);
        b.go(kKnockBack);
    }
}

void knock_back(const Boss& b) {
    if (b.tick() <= 0 && b.horizontal_velocity_below(kChargingBossKnockBackRest.load(b.rdram))) {
        b.go(kToFight);
    }
    b.self.set_velocity(1, b.self.velocity(1) - 0.25f * kGravity.load(b.rdram));
    b.move();
    if (b.met_something()) {
        b.scale_horizontal_velocity(kChargingBossKnockBackWallDamping.load(b.rdram));
    }
}

void death_slide(const Boss& b) {
    std::int32_t c = b.tick();
    if (c <= 0 && b.horizontal_velocity_below(kChargingBossSlideRest.load(b.rdram))) {
        b.w.set_counter(60);
        c = 60;
        b.go(kDefeatWait);
    }
    if (c == 47 || c == 17 || c == 10) {
        b.scale_horizontal_velocity(kChargingBossSlideBump.load(b.rdram));
        game::play_sound(b.rdram, b.ctx, 13, gb::kSpawnChannel);
    } else {
        b.scale_horizontal_velocity(recomp::load_f64(b.rdram, c < 17 ? kChargingBossSlideLateDamping : kChargingBossSlideDamping));
    }
    b.move();
}

void charge_start(const Boss& b) {
    game::set_animation(b.rdram, b.ctx, b.slot, 4);
    b.w.set_counter(75);
    b.go(kCharge);
}

// The charge keeps the velocity of its last stalking frame, slows from its 41st frame before the
// end and fans nine glow objects round the boss's right side.
void charge(const Boss& b) {
    const std::int32_t c = b.tick();
    if (c <= 0 && b.horizontal_velocity_below(0.5)) {
        b.go(kFaceStart);
    }
    if (c < 41) {
        b.scale_horizontal_velocity(kChargingBossChargeDamping.load(b.rdram));
    }
    b.move();
    if (c >= 42 && c <= 50) {
        const double base = recomp::f32_to_f64(b.self.rotation(1) + 90.0f);
        const double step = kChargingBossChargeFanStep.load(b.rdram);
        spawn_glow(b, recomp::f64_to_f32(base - step * recomp::s32_to_f64(c - 41)), 100.0f, false);
    }
    if (c == 50) {
        game::play_sound(b.rdram, b.ctx, 9, gb::kSpawnChannel);
    }
    stun_on_contact(b, kChargingBossChargeHeightLimit);
}

void fight_roar_start(const Boss& b) {
    game::set_animation(b.rdram, b.ctx, b.slot, 8);
    b.w.set_counter(86);
    b.go(kFightRoar);
}

void fight_roar(const Boss& b) {
    if (b.tick() <= 0) {
        b.go(b.dist < 300.0f && b.diff > -30.0f && b.diff < 30.0f ? kLineStart : kStalkStart);
    }
}

void line_start(const Boss& b) {
    game::set_animation(b.rdram, b.ctx, b.slot, 5);
    b.w.set_counter(75);
    b.go(kLine);
}

// A line of 21 glow objects straight ahead, from 3 to 63 units out.
void line(const Boss& b) {
    const std::int32_t c = b.tick();
    if (c <= 0) {
        const bool aimed = b.dist < 400.0f && b.diff > -40.0f && b.diff < 40.0f && !b.calm();
        b.go(aimed ? kLungeStart : kStalkStart);
    }
    if (c >= 30 && c <= 50) {
        spawn_glow(b, b.self.rotation(1), recomp::s32_to_f32(153 - 3 * c), true);
    }
    if (c == 50) {
        game::play_sound(b.rdram, b.ctx, 25, gb::kSpawnChannel);
    }
    if (c > 51) {
        b.turn_to_player(16.0f);
    }
}

void lunge_start(const Boss& b) {
    game::set_animation(b.rdram, b.ctx, b.slot, 3);
    b.w.set_counter(96);
    b.w.set_speed(5.0f);
    b.go(kLunge);
}

// A lunge laying 25 glow objects from 5 to 125 units ahead.
void lunge(const Boss& b) {
    const std::int32_t c = b.tick();
    if (c <= 0) {
        b.go(kStalkStart);
    }
    if (c >= 35 && c <= 59) {
        spawn_glow(b, b.self.rotation(1), recomp::s32_to_f32(300 - 5 * c), true);
    }
    if (c == 60) {
        game::play_sound(b.rdram, b.ctx, 25, gb::kSpawnChannel);
    }
    if (c < 61) {
        b.w.set_speed(game::times(b.w.speed(), kChargingBossLungeDamping.load(b.rdram)));
    } else {
        b.turn_to_player(32.0f);
    }
    game::set_velocity(b.rdram, b.ctx, b.slot, b.w.speed(), 0.0f);
    b.move();
    stun_on_contact(b, kChargingBossLungeHeightLimit);
}

}  // namespace charging_boss_fight
}  // namespace

Step run_fighting_state(const Boss& b) {
    using namespace charging_boss_fight;
    switch (b.state()) {
        case kStalkStart: stalk_start(b); break;
        case kStalk: stalk(b); break;
        case kFaceStart: face_start(b); break;
        case kFace: face(b); break;
        case kStun: stun(b); break;
        case kKnockBack: knock_back(b); break;
        case kDeathSlide: death_slide(b); break;
        case kChargeStart: charge_start(b); break;
        case kCharge: charge(b); break;
        case kFightRoarStart: fight_roar_start(b); break;
        case kFightRoar: fight_roar(b); break;
        case kLineStart: line_start(b); break;
        case kLine: line(b); break;
        case kLungeStart: lunge_start(b); break;
        case kLunge: lunge(b); break;
        default: return Step::kNotInRange;
    }
    return Step::kRan;
}

}  // namespace game::charging_boss
