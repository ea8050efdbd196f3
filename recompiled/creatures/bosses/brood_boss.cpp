// The brood boss: it greets the character with a message, then alternates two attacks without
// end, a summon (eggs that hatch into hopping blobs, and a stream of sparks) and a charge at the
// point where the character stood, ending in a fireball; a leap at the character follows each hit
// (`brood_boss_defeat.cpp`, with the defeat after the tenth). Behaviour callback (a0 = slot), game
// thread only.
#include <cstdint>

#include "creatures/bosses/boss_steps.hpp"
#include "creatures/bosses/brood_boss.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/creatures/bosses_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace {
namespace brood_boss_frame {

namespace bs = game::boss_steps;
namespace obj = game::objects;
using namespace game::brood_boss;
using game::BroodBoss;
using game::GameObject;

constexpr std::int32_t kMostEggs = 6;        // eggs and blobs in use that stop the laying
constexpr std::int32_t kAimAtBoss = 6;       // hits from which the blobs go for the boss
constexpr std::uint32_t kGreetingMusic = 7;

// ---- set-up and the greeting ---------------------------------------------------------------------

void set_up(const Frame& f) {
    const GameObject& o = f.self();
    f.w.set_encounter(bs::progress(f.b.rdram) >> 14);
    o.set_flags(o.flags() | kOutOfContact);
    o.set_anim_mode(2);
    o.set_anim_bank(12);
    f.w.set_selection(BroodBoss::kCalm);
    bs::mark_progress(f.b.rdram, bs::kBossMet);
    game::set_animation(f.b.rdram, f.b.ctx, f.b.slot, 0);
    f.w.set_seen_hit_points(o.hit_points());
    f.w.set_attack(0);
    f.w.set_hit_count(0);
    f.w.set_dissolved(0);
    f.w.set_turning_angle(0.0f);
    f.go(kIntro);
}

void intro(const Frame& f) {
    game::set_animation(f.b.rdram, f.b.ctx, f.b.slot, 0);
    f.go(kAwaitPlayer);
}

// Waits for the character to come within 500, then starts the music and holds the camera.
void await_player(const Frame& f) {
    if (!(f.b.dist < 500.0f)) {
        return;
    }
    game::play_music(f.b.rdram, f.b.ctx, kGreetingMusic, 0u);
    f.w.set_camera_hold(1);
    bs::start_follow(f.b.rdram);
    f.go(kGreetingStart);
}

void greeting_start(const Frame& f) {
    bs::place_message_window(f.b.rdram);
    f.go(kGreeting);
}

void greeting(const Frame& f) {
    if (bs::message_open(f.b.rdram, f.b.ctx, kMessageGroup, static_cast<std::uint32_t>(f.w.encounter()))) {
        return;
    }
    game::restore_message_window(f.b.rdram);
    f.b.release_player();
    f.w.set_countdown(60);
    f.go(kGreetingRest);
}

void greeting_rest(const Frame& f) {
    if (f.run_out()) {
        f.self().set_flags(f.self().flags() & ~kOutOfContact);
        f.go(kReady);
    }
}

// ---- the cycle -------------------------------------------------------------------------------------

void ready(const Frame& f) {
    game::set_animation(f.b.rdram, f.b.ctx, f.b.slot, 0);
    f.go(kChoose);
}

// Turns to the character; once it faces it within `within`, `start` begins the attack.
template <typename Start>
void aim(const Frame& f, float within, Start start) {
    if (f.facing(within)) {
        start();
    } else {
        f.turn_to_player();
    }
}

// ---- the summon

void summon_start(const Frame& f) {
    game::set_animation(f.b.rdram, f.b.ctx, f.b.slot, 1);
    f.go(kSummonTurn);
}

void summon_turn(const Frame& f) {
    aim(f, 15.0f, [&] {
        game::set_animation(f.b.rdram, f.b.ctx, f.b.slot, 4);
        f.w.set_countdown(107);
        f.go(kSummon);
    });
}

// A spawn at the boss, turned as it is, placed at its mouth (80 out at yaw + 320, 135 up).
std::int32_t spawn_at_mouth(const Frame& f, std::uint32_t kind, std::uint32_t type) {
    const GameObject& o = f.self();
    const std::int32_t s = game::spawn_slot(f.b.rdram, f.b.ctx, kind, type, {bs::position(o), o.rotation(1)});
    const auto spawned = game::found_object(f.b.rdram, s, kName);
    if (!spawned) {
        return -1;
    }
    game::play_sound(f.b.rdram, f.b.ctx, 16, kOwnChannel);
    if (kind == game::kinds::kActors) {
        spawned->set_flags(spawned->flags() | obj::kNeverCulled);
    }
    bs::place_around(f.b.rdram, f.b.ctx, *spawned, o, o.rotation(1) + 320.0f, 80.0f, 135.0f);
    return s;
}

void lay_egg(const Frame& f) {
    const std::int32_t s = spawn_at_mouth(f, game::kinds::kActors, game::types::kBlob);
    if (s == -1) {
        return;
    }
    game::set_behaviour(f.b.rdram, f.b.ctx, s, game::address_of::func_800589B0);
    const game::BroodEgg egg(f.b.rdram, obj::slot_address(s));
    egg.set_target(f.w.hit_count() >= kAimAtBoss ? 1 : 0);
    egg.set_laid_hits(f.w.hit_count());
    egg.set_boss(f.b.slot);
}

void spit_spark(const Frame& f) {
    const std::int32_t s = spawn_at_mouth(f, game::kinds::kShots, game::types::kSpark);
    if (s == -1) {
        return;
    }
    const GameObject spark(f.b.rdram, obj::slot_address(s));
    spark.set_flags(spark.flags() | obj::kFreedWhenFar);
    recomp::call(f.b.rdram, f.b.ctx, func_80059F18, s);
    recomp::call(f.b.rdram, f.b.ctx, func_800242F0, s, 0u, 77u);
    game::set_behaviour(f.b.rdram, f.b.ctx, s, game::address_of::func_80059B1C);
}

// 107 frames: two tries at an egg (at 80 and 70 left) and a spark every other frame from 89 to 21.
void summon(const Frame& f) {
    const bool over = f.run_out();
    const std::int32_t c = f.w.countdown();
    if (over) {
        f.go(kReady);
    }
    if (c == 80 || c == 70) {
        const auto n = recomp::call<std::int32_t>(f.b.rdram, f.b.ctx, func_800248E0, game::kinds::kActors, game::types::kBlob);
        if (n < kMostEggs) {
            lay_egg(f);
        }
    }
    if (c >= 21 && c <= 89 && c % 2 != 0) {
        spit_spark(f);
    }
}

// ---- the charge

void charge_start(const Frame& f) {
    game::set_animation(f.b.rdram, f.b.ctx, f.b.slot, 1);
    f.go(kChargeAim);
}

void charge_aim(const Frame& f) {
    aim(f, 5.0f, [&] {
        game::play_sound(f.b.rdram, f.b.ctx, 10, kOwnChannel);
        game::set_animation(f.b.rdram, f.b.ctx, f.b.slot, 1);
        f.w.set_countdown(30);
        f.w.set_charge_speed(0.0f);
        f.w.set_charge_target(0, f.b.player.pos(0));
        f.w.set_charge_target(1, f.b.player.pos(2));
        f.go(kChargeRunUp);
    });
}

// Toward the target point at the charge speed, a little downward, through the sphere test.
void charge_step(const Frame& f) {
    recomp::call(f.b.rdram, f.b.ctx, func_800256CC, f.self().address(), f.w.charge_target(0), f.w.charge_target(1), 16.0f);
    game::set_velocity(f.b.rdram, f.b.ctx, f.b.slot, f.w.charge_speed(), -1.0f);
    f.b.move();
}

void charge_run_up(const Frame& f) {
    if (f.run_out()) {
        game::play_sound(f.b.rdram, f.b.ctx, 10, kOwnChannel);
        game::set_animation(f.b.rdram, f.b.ctx, f.b.slot, 2);
        f.w.set_step_countdown(20);
        f.go(kCharge);
    }
    f.w.set_charge_speed(game::plus(f.w.charge_speed(), f.b.data(game::kBroodChargeGain)));
    charge_step(f);
}

// Speeds up to 12.0 with a step sound every 20 frames, until it is within 300 of the character
// (as measured at the frame's start) or within 100 of the target point.
void charge(const Frame& f) {
    if (f.w.charge_speed() < 12.0f) {
        f.w.set_charge_speed(f.w.charge_speed() + 0.5f);
    }
    f.w.set_step_countdown(f.w.step_countdown() - 1);
    if (f.w.step_countdown() <= 0) {
        game::play_sound(f.b.rdram, f.b.ctx, 10, kOwnChannel);
        f.w.set_step_countdown(20);
    }
    charge_step(f);
    if (f.b.dist < 300.0f) {
        f.go(kHaltStart);
    }
    const float to_target = recomp::call<float>(f.b.rdram, f.b.ctx, func_80024EA4, f.b.slot, f.w.charge_target(0),
                                                f.self().pos(1), f.w.charge_target(1));
    if (to_target < 100.0f) {
        f.go(kHaltStart);
    }
}

void damp_horizontal(const Frame& f, double k) {
    const GameObject& o = f.self();
    o.set_velocity(0, game::times(o.velocity(0), k));
    o.set_velocity(2, game::times(o.velocity(2), k));
}
bool horizontal_below(const Frame& f, double limit) {
    return bs::below(f.self().velocity(0), limit) && bs::below(f.self().velocity(2), limit);
}

// A skid no state leads to: it slows until both horizontal speeds are below the limit.
void skid(const Frame& f) {
    damp_horizontal(f, f.b.data(game::kBroodSkidDamping));
    f.b.move();
    if (horizontal_below(f, f.b.data(game::kBroodSkidStopLimit))) {
        f.go(kReady);
    }
}

void halt_start(const Frame& f) {
    game::set_animation(f.b.rdram, f.b.ctx, f.b.slot, 3);
    f.w.set_countdown(58);
    f.b.move();
    f.go(kHalt);
}

// The fireball at the boss's mouth (60 out at yaw + 420, 115 up), with the boss's slot.
void breathe_fireball(const Frame& f) {
    const std::int32_t s = game::spawn_slot(f.b.rdram, f.b.ctx, game::kinds::kShots, game::types::kHitPuff, {0.0f, 0.0f, 0.0f});
    const auto ball = game::found_object(f.b.rdram, s, kName);
    if (!ball) {
        return;
    }
    const GameObject& o = f.self();
    bs::place_around(f.b.rdram, f.b.ctx, *ball, o, o.rotation(1) + 420.0f, 60.0f, 115.0f);
    ball->set_flags(obj::kNeverCulled | obj::kNoShadow);
    const game::BroodFireball words(f.b.rdram, ball->address());
    words.set_boss(f.b.slot);
    const float scale = game::kBroodFireballScale.load(f.b.rdram);
    words.set_scale(scale);
    game::set_behaviour(f.b.rdram, f.b.ctx, s, game::address_of::func_8005A7D8);
    game::set_scale(f.b.rdram, f.b.ctx, s, scale);
}

// Skids to a halt in 58 frames, breathing the fireball 10 frames in.
void halt(const Frame& f) {
    damp_horizontal(f, f.b.data(game::kBroodHaltDamping));
    f.b.move();
    if (f.run_out()) {
        f.go(kReady);
    }
    if (f.w.countdown() == 48) {
        breathe_fireball(f);
    }
}

// ---- the leap

void leap_start(const Frame& f) {
    f.w.set_selection(BroodBoss::kAgitated);
    game::set_animation(f.b.rdram, f.b.ctx, f.b.slot, 1);
    f.go(kLeapAim);
}

void leap_aim(const Frame& f) {
    aim(f, 15.0f, [&] {
        game::set_animation(f.b.rdram, f.b.ctx, f.b.slot, 7);
        f.w.set_countdown(74);
        f.w.set_leap_speed(6.0f);
        const float d = f.b.dist;
        const float s = d > 140.0f ? game::times(d - 140.0f, f.b.data(game::kBroodLeapFarFactor))
                                   : game::times(d, f.b.data(game::kBroodLeapNearFactor));
        game::set_heading_velocity(f.b.rdram, f.b.ctx, f.b.slot, s);
        f.go(kLeap);
    });
}

// Leaps (the jump 30 frames in) and lands; ends once the countdown has run out and both
// horizontal speeds are below the limit.
void leap(const Frame& f) {
    const bool over = f.run_out();
    if (over && horizontal_below(f, f.b.data(game::kBroodLeapStopLimit))) {
        f.w.set_selection(BroodBoss::kCalm);
        f.go(kReady);
    }
    if (f.w.countdown() == 44) {
        game::play_sound(f.b.rdram, f.b.ctx, 21, kOwnChannel);
    }
    const GameObject& o = f.self();
    o.set_velocity(1, f.w.leap_speed());
    f.w.set_leap_speed(game::minus(f.w.leap_speed(), f.b.data(game::kBroodLeapFall)));
    f.b.move();
    if (bs::collision(f.b.rdram).recorded() != 0) {
        damp_horizontal(f, f.b.data(game::kBroodLeapLandingDamping));
    }
}

// ---- the frame ------------------------------------------------------------------------------------

void run_state(const Frame& f) {
    switch (const std::int32_t state = f.self().state()) {
        case kSetUp: set_up(f); break;
        case kIntro: intro(f); break;
        case kAwaitPlayer: await_player(f); break;
        case kGreetingStart: greeting_start(f); break;
        case kGreeting: greeting(f); break;
        case kGreetingRest: greeting_rest(f); break;
        case kReady: ready(f); break;
        case kChoose: break;  // the end of the frame chooses
        case kSummonStart: summon_start(f); break;
        case kSummonTurn: summon_turn(f); break;
        case kSummon: summon(f); break;
        case kChargeStart: charge_start(f); break;
        case kChargeAim: charge_aim(f); break;
        case kChargeRunUp: charge_run_up(f); break;
        case kCharge: charge(f); break;
        case kSkid: skid(f); break;
        case kHaltStart: halt_start(f); break;
        case kHalt: halt(f); break;
        case kLeapStart: leap_start(f); break;
        case kLeapAim: leap_aim(f); break;
        case kLeap: leap(f); break;
        default: run_defeat_state(f, state); break;  // other values do nothing
    }
}

// Chooses the next attack from state 51 (the first choice waits a frame: summon, charge, summon,
// ...), restores the hit points on any change and counts it as a hit, turns the orbit angle, keeps
// the boss inside the arena and holds the camera on the character and the boss.
void end_of_frame(const Frame& f) {
    const GameObject& o = f.self();
    const BroodBoss& w = f.w;
    if (o.state() == kChoose) {
        switch (w.attack()) {
            case 0: w.set_attack(1); break;
            case 1:
                f.go(kSummonStart);
                w.set_attack(2);
                break;
            case 2:
                f.go(kChargeStart);
                w.set_attack(1);
                break;
            default: break;  // stays in 51
        }
    }
    if (o.hit_points() != w.seen_hit_points()) {
        bs::store_hit_points(f.b.rdram, o, w.seen_hit_points());
        f.go(kHit);
    }
    w.set_turning_angle(bs::wrap_degrees(w.turning_angle() + 1.0f));
    const auto box = [&](std::uint32_t i) { return game::kBroodArenaBox.load(f.b.rdram, i); };
    if (o.pos(0) < box(0)) {
        o.set_pos(0, box(1));
    } else if (o.pos(0) > box(2)) {
        o.set_pos(0, box(2));
    }
    if (o.pos(2) < box(3)) {
        o.set_pos(2, box(4));
    } else if (o.pos(2) > box(5)) {
        o.set_pos(2, box(5));
    }
    if (w.camera_hold() != 0) {
        bs::hold_camera(f.b.rdram, true);
        bs::follow(f.b.rdram, f.b.ctx, f.b.player_slot, f.b.slot);
    } else {
        bs::hold_camera(f.b.rdram, false);
    }
    if (f.b.player.hit_points() <= 0) {
        bs::hold_camera(f.b.rdram, false);
    }
}

}  // namespace brood_boss_frame
}  // namespace

// The brood boss: the distance and headings to the character, one frame of its state, then the
// end-of-frame step (attack choice, hits, orbit angle, arena box, camera).
void func_80056C20(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace brood_boss_frame;
    game::objects::run_behaviour(rdram, ctx, 0x58, __func__, [&](std::int32_t slot, const GameObject& o) {
        const auto b = bs::open_boss(rdram, ctx, slot, o, func_80056894, kName);
        if (!b) {
            return;
        }
        const std::int32_t to_player = game::heading_between(rdram, ctx, slot, b->player_slot);
        const float diff = game::heading_difference(rdram, ctx, o.rotation(1), recomp::s32_to_f32(to_player));
        const game::SceneCamera camera(rdram, game::kSceneCamera);
        camera.set_desired_heading(recomp::s32_to_f32(game::heading_between(rdram, ctx, b->player_slot, slot)));
        const Frame f{*b, game::BroodBoss(rdram, o.address()), diff};
        run_state(f);
        end_of_frame(f);
    });
}
