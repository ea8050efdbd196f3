// The flying boss that guards a stage: it rises out of the ground in a cloud of dust and greets
// the current character, then fights in attack cycles (`flying_boss_attacks.cpp`), recoils and
// charges at every change of its hit points, and when they run out staggers, climbs, falls and
// crashes in a shower of debris, shows its closing message and bursts, leaving a reward behind
// (or, falling 800 below its home height before it lands, leaves the reward at a fixed place).
// Behaviour callback (a0 = slot), game thread only.
#include <cstdint>

#include "creatures/bosses/boss_steps.hpp"
#include "creatures/bosses/flying_boss.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/creatures/bosses_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace {
namespace flying_boss_frame {

namespace bs = game::boss_steps;
using namespace game::flying_boss;
using bs::Boss;
using game::FlyingBoss;
using game::GameObject;

constexpr std::uint32_t kMessageGroup = 11;
constexpr std::uint32_t kRewardBase = 21, kRewardAchieved = 66, kRewardFirst = 48;
constexpr std::uint32_t kRewardProgress = 48;
constexpr std::uint32_t kFirstGate = 32, kGates = 6;  // the stage's collision records the greeting opens
constexpr std::uint32_t kCrashLights[] = {0, 8};
constexpr std::int32_t kHumPeriodStart = 30;

// Spawns a dust or debris puff around the boss; the puff's slot or -1.
std::int32_t puff(const Boss& b) {
    const std::uint32_t r1 = game::random_number(b.rdram, b.ctx);
    const std::uint32_t r2 = game::random_number(b.rdram, b.ctx);
    const GameObject& o = b.self;
    const std::int32_t p = game::spawn_slot(b.rdram, b.ctx, game::kinds::kEffects, game::types::kDust, {o.pos(0) + bs::remainder(r1, 100) - 50.0f, o.pos(1), o.pos(2) + bs::remainder(r2, 100) - 50.0f});
    if (game::found_object(b.rdram, p, "func_80052250")) {
        game::set_behaviour(b.rdram, b.ctx, p, game::address_of::func_8002C0BC);
        return p;
    }
    return -1;
}

// The reward: a base object at a, and above it at b the first reward or, once progress 48 is
// achieved, the other one.
void drop_reward(const Boss& b, float ax, float ay, float az, float bx, float by, float bz) {
    game::spawn_slot(b.rdram, b.ctx, game::kinds::kStageObjects, kRewardBase, {ax, ay, az});
    const std::uint32_t type = bs::achieved(b.rdram, b.ctx, kRewardProgress) ? kRewardAchieved : kRewardFirst;
    const std::int32_t reward = game::spawn_slot(b.rdram, b.ctx, game::kinds::kStageObjects, type, {bx, by, bz});
    if (game::found_object(b.rdram, reward, "func_80052250")) {
        game::set_behaviour(b.rdram, b.ctx, reward, game::address_of::func_8002D07C);
    }
}

// The message is read: the window's settings and the character's callback come back.
void message_read(const Boss& b) {
    game::restore_message_window(b.rdram);
    b.release_player();
}

// ---- set-up and the intro ----------------------------------------------------------------------

void set_up(const Boss& b, const FlyingBoss& w) {
    const std::uint16_t h = bs::progress(b.rdram);
    w.set_greeting(h >> 14);
    bs::mark_progress(b.rdram, bs::kBossMet);
    b.self.set_anim_mode(2);
    b.self.set_anim_bank(10);
    w.set_selection(kCalm);
    game::set_animation(b.rdram, b.ctx, b.slot, 2);
    w.set_hum_timer(0);
    w.set_hum_on(0);
    w.set_seen_hit_points(b.self.hit_points());
    b.self.set_state(kReady);
}

void ready(const Boss& b) {
    game::set_animation(b.rdram, b.ctx, b.slot, 2);
    b.self.set_state(kChoose);
}

void intro(const Boss& b, const FlyingBoss& w) {
    w.set_selection(kAgitated);
    game::set_animation(b.rdram, b.ctx, b.slot, 3);
    w.set_hum_timer(kHumPeriodStart);
    game::play_sound(b.rdram, b.ctx, 232, 3);
    w.set_frames(40);
    const float top = b.self.pos(1) + 200.0f;
    w.set_home_height(top);
    w.set_target_height(top);
    bs::hold_camera(b.rdram, true);
    w.set_speed(5.0f);
    b.self.set_state(kRise);
}

// Climbs 5.0 a frame for 40 frames, raising dust in the upper 100 of the climb, then brakes until
// the speed falls below the limit.
void rise(const Boss& b, const FlyingBoss& w) {
    if (bs::run_out(w)) {
        w.set_speed(game::times(w.speed(), b.data(game::kFlyingRiseBraking)));
        if (bs::below(w.speed(), b.data(game::kFlyingRiseSpeedLimit))) {
            w.set_frames(120);
            b.self.set_state(kGreeting);
        }
    }
    const float y = b.self.pos(1);
    if (y < w.target_height() && y > w.target_height() - 100.0f) {
        game::play_sound(b.rdram, b.ctx, 35, 2);
        game::stop_sound(b.rdram, b.ctx, 3u);
        for (int i = 0; i < 5; i++) {
            puff(b);
        }
    }
    b.turn(4.0f);
    game::set_velocity(b.rdram, b.ctx, b.slot, 0.0f, w.speed());
    b.move();
    bs::hold_camera(b.rdram, true);
}

void intro_rest(const Boss& b, const FlyingBoss& w) {
    if (bs::run_out(w)) {
        w.set_hum_on(1);
        b.self.set_state(kReady);
    }
}

void greeting(const Boss& b) {
    bs::place_message_window(b.rdram);
    bs::hold_camera(b.rdram, true);
    b.self.set_state(kGreetingShown);
}

// The greeting once read opens the stage's six gates of the boss's arena.
void greeting_shown(const Boss& b, const FlyingBoss& w) {
    bs::hold_camera(b.rdram, true);
    if (bs::message_open(b.rdram, b.ctx, kMessageGroup, static_cast<std::uint32_t>(w.greeting()))) {
        return;
    }
    message_read(b);
    for (std::uint32_t i = 0; i < kGates; i++) {
        const auto gate = game::AreaState::element(b.rdram, game::kAreaStates, kFirstGate + i);
        gate.set_flags(static_cast<std::uint16_t>(gate.flags() & ~game::AreaState::kFlag));
    }
    bs::hold_camera(b.rdram, false);
    b.self.set_state(kIntroRest);
}

// ---- recoil and charge -----------------------------------------------------------------------------

void recoil(const Boss& b, const FlyingBoss& w) {
    game::set_animation(b.rdram, b.ctx, b.slot, 4);
    game::spawn_slot(b.rdram, b.ctx, game::kinds::kEffects, game::types::kHitPuff, {b.self.pos(0), b.self.pos(1) + 30.0f, b.self.pos(2)});
    game::play_sound(b.rdram, b.ctx, 13, 2);
    w.set_selection(kAgitated);
    w.set_hum_on(0);
    w.set_frames(45);
    w.set_speed(-1.0f);
    b.self.set_state(kRecoilDrift);
}

void recoil_drift(const Boss& b, const FlyingBoss& w) {
    game::set_velocity(b.rdram, b.ctx, b.slot, w.speed(), 0.0f);
    if (bs::run_out(w)) {
        game::set_animation(b.rdram, b.ctx, b.slot, 3);
        w.set_hum_on(1);
        w.set_hum_timer(kHumPeriodStart);
        game::set_velocity(b.rdram, b.ctx, b.slot, 16.0f, 0.0f);
        b.move();
        w.set_frames(30);
        b.self.set_state(kCharge);
    }
    w.set_speed(game::times(w.speed(), b.data(game::kFlyingRecoilFactor)));
    b.move();
}

void charge(const Boss& b, const FlyingBoss& w) {
    if (bs::run_out(w)) {
        b.self.set_state(kChargeBrake);
    }
    b.turn(6.0f);
    b.self.set_velocity(1, game::plus(b.self.velocity(1), b.data(game::kFlyingChargeLift)));
    b.move();
}

void charge_brake(const Boss& b, const FlyingBoss& w) {
    const double limit = b.data(game::kFlyingChargeBrakeLimit);
    const GameObject& o = b.self;
    if (bs::below(o.velocity(0), limit) && bs::below(o.velocity(1), limit) && bs::below(o.velocity(2), limit)) {
        w.set_selection(kCalm);
        o.set_state(kReady);
    }
    const double k = b.data(game::kFlyingChargeBrake);
    for (std::uint32_t i = 0; i < 3; i++) {
        o.set_velocity(i, game::times(o.velocity(i), k));
    }
    b.move();
}

// ---- the defeat ------------------------------------------------------------------------------------

void defeat(const Boss& b, const FlyingBoss& w) {
    bs::mark_progress(b.rdram, bs::kBossDefeated);
    bs::set_updates(b.rdram, false);
    game::set_animation(b.rdram, b.ctx, b.slot, 4);
    game::play_sound(b.rdram, b.ctx, 13, 2);
    w.set_hum_on(0);
    b.self.set_flags(b.self.flags() | game::objects::kDefeatMark);
    w.set_frames(45);
    w.set_speed(-1.0f);
    b.self.set_state(kStagger);
}

void stagger(const Boss& b, const FlyingBoss& w) {
    if (bs::run_out(w)) {
        game::set_animation(b.rdram, b.ctx, b.slot, 3);
        w.set_hum_on(1);
        w.set_hum_timer(kHumPeriodStart);
        w.set_frames(120);
        b.self.set_state(kDefeatPause);
    }
    game::set_velocity(b.rdram, b.ctx, b.slot, w.speed(), 0.0f);
    w.set_speed(game::times(w.speed(), b.data(game::kFlyingStaggerFactor)));
    b.move();
}

void defeat_pause(const Boss& b, const FlyingBoss& w) {
    if (bs::run_out(w)) {
        w.set_speed(4.0f);
        b.self.set_state(kDefeatClimb);
    }
}

void defeat_climb(const Boss& b, const FlyingBoss& w) {
    if (bs::below(w.speed(), b.data(game::kFlyingDefeatClimbLimit))) {
        game::set_animation(b.rdram, b.ctx, b.slot, 5);
        game::play_sound(b.rdram, b.ctx, 8, 2);
        w.set_hum_on(0);
        b.self.set_state(kFall);
    }
    game::set_velocity(b.rdram, b.ctx, b.slot, 0.0f, w.speed());
    b.move();
    w.set_speed(game::times(w.speed(), b.data(game::kFlyingDefeatClimbFactor)));
}

// Falls until it lands (the crash), or until it is 800 below its home height (lost).
void fall(const Boss& b, const FlyingBoss& w) {
    const GameObject& o = b.self;
    o.set_velocity(1, o.velocity(1) - game::kGravity.load(b.rdram) / 4.0f);
    b.move();
    if (bs::met_stage(b.rdram)) {
        game::play_sound(b.rdram, b.ctx, 12, 2);
        game::set_animation(b.rdram, b.ctx, b.slot, 6);
        for (const std::uint32_t light : kCrashLights) {
            game::GameLight::element(b.rdram, game::kLightRecords, light).set_brightness(0.0f);
        }
        const std::int32_t flash = game::spawn_slot(b.rdram, b.ctx, game::kinds::kEffects, game::types::kHitPuff, {o.pos(0), o.pos(1), o.pos(2)});
        if (const auto f = game::found_object(b.rdram, flash, "func_80052250")) {
            game::set_behaviour(b.rdram, b.ctx, flash, game::address_of::func_8004F0B0);
            f->set_flags(game::objects::kDefaultLights);
        }
        w.set_frames(200);
        o.set_state(kCrash);
    }
    if (o.pos(1) < w.home_height() - 800.0f) {
        drop_reward(b, 1808.0f, 401.0f, 836.0f, 1808.0f, 471.0f, 836.0f);
        o.set_state(kLostPose);
    }
}

// 200 frames of debris, one puff a frame, the later ones sometimes showing their second frame.
void crash(const Boss& b, const FlyingBoss& w) {
    if (bs::run_out(w)) {
        w.set_frames(120);
        b.self.set_state(kCrashPose);
    }
    const std::int32_t debris = puff(b);
    if (debris == -1) {
        return;
    }
    const std::uint32_t r3 = game::random_number(b.rdram, b.ctx);
    if (w.frames() < 100 && (r3 & 1) != 0) {
        recomp::call(b.rdram, b.ctx, func_800242F0, debris, 0u, 2u);
        game::play_sound(b.rdram, b.ctx, 4, 2);
    } else {
        game::play_sound(b.rdram, b.ctx, 12, 2);
    }
}

void burst(const Boss& b) {
    const GameObject& o = b.self;
    game::play_sound(b.rdram, b.ctx, 219, 2);
    drop_reward(b, o.pos(0), o.pos(1), o.pos(2), o.pos(0), o.pos(1) + 70.0f, o.pos(2));
    for (int i = 0; i < 32; i++) {
        const std::uint32_t r1 = game::random_number(b.rdram, b.ctx);
        const std::uint32_t r2 = game::random_number(b.rdram, b.ctx);
        const std::uint32_t r3 = game::random_number(b.rdram, b.ctx);
        game::spawn_slot(b.rdram, b.ctx, game::kinds::kEffects, game::types::kExplosion, {o.pos(0) + bs::remainder(r1, 100) - 50.0f, o.pos(1) + bs::remainder(r2, 100), o.pos(2) + bs::remainder(r3, 100) - 50.0f});
    }
    game::free_object(b.rdram, b.ctx, b.slot);
    bs::set_updates(b.rdram, true);
}

// 120 frames, a warning sound two frames before the burst.
void burst_countdown(const Boss& b, const FlyingBoss& w) {
    if (bs::run_out(w)) {
        burst(b);
    }
    if (w.frames() == 2) {
        game::play_sound(b.rdram, b.ctx, 219, 3);
    }
}

// Waits for the character's waiting pose, then opens the window for the message that follows.
void pose(const Boss& b, std::int32_t next) {
    if (game::stop_character(b.rdram, b.ctx)) {
        bs::place_message_window(b.rdram);
        b.self.set_state(next);
    }
}

void closing_message(const Boss& b, const FlyingBoss& w) {
    if (bs::message_open(b.rdram, b.ctx, kMessageGroup, static_cast<std::uint32_t>((w.greeting() & 1) + 4))) {
        return;
    }
    bs::set_updates(b.rdram, false);
    message_read(b);
    bs::hold_camera(b.rdram, false);
    b.self.set_state(kBurstCountdown);
}

void lost_message(const Boss& b) {
    if (bs::message_open(b.rdram, b.ctx, kMessageGroup, 6)) {
        return;
    }
    message_read(b);
    bs::hold_camera(b.rdram, false);
    game::free_object(b.rdram, b.ctx, b.slot);
    bs::set_updates(b.rdram, true);
}

// ---- the end of every frame ------------------------------------------------------------------------

// Starts the intro or an attack cycle from state 51, reacts to the hit points and plays the hum
// every 32 frames while it is on.
void end_of_frame(const Boss& b, const FlyingBoss& w) {
    const GameObject& o = b.self;
    if (w.fighting() == 0 && o.state() == kChoose) {
        o.set_state(kIntro);
        w.set_fighting(1);
    } else if (w.fighting() == 1 && o.state() == kChoose) {
        o.set_state(o.pos(1) > b.player.pos(1) + 300.0f ? kDescentStart : kHover);
    }
    bs::react_to_hits(b.rdram, o, w, kRecoil, kDefeat);
    const std::int32_t t = w.hum_timer();
    w.set_hum_timer(t - 1);
    w.set_seen_hit_points(o.hit_points());
    if (t == kHumPeriodStart) {
        if (w.hum_on() != 0) {
            game::play_sound_following(b.rdram, b.ctx, 22, 3, b.slot);
        }
    } else if (t - 1 < -1) {
        w.set_hum_timer(kHumPeriodStart);
    }
}

void run_state(const Boss& b, const FlyingBoss& w) {
    switch (const std::int32_t state = b.self.state()) {
        case kSetUp: set_up(b, w); break;
        case kReady: ready(b); break;
        case kChoose: break;  // the end of the frame chooses
        case kIntro: intro(b, w); break;
        case kRise: rise(b, w); break;
        case kIntroRest: intro_rest(b, w); break;
        case kRecoil: recoil(b, w); break;
        case kRecoilDrift: recoil_drift(b, w); break;
        case kCharge: charge(b, w); break;
        case kChargeBrake: charge_brake(b, w); break;
        case kGreeting: greeting(b); break;
        case kGreetingShown: greeting_shown(b, w); break;
        case kDefeat: defeat(b, w); break;
        case kStagger: stagger(b, w); break;
        case kDefeatPause: defeat_pause(b, w); break;
        case kDefeatClimb: defeat_climb(b, w); break;
        case kFall: fall(b, w); break;
        case kCrash: crash(b, w); break;
        case kBurstCountdown: burst_countdown(b, w); break;
        case kCrashPose: pose(b, kClosingMessage); break;
        case kClosingMessage: closing_message(b, w); break;
        case kLostPose: pose(b, kLostMessage); break;
        case kLostMessage: lost_message(b); break;
        default: run_attack(b, w, state); break;  // other values do nothing
    }
}

}  // namespace flying_boss_frame
}  // namespace

// The flying boss: one frame of its current state, then the end-of-frame step (cycle start, hit
// reaction, hum), which also runs on the frame on which it freed itself.
void func_80052250(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace flying_boss_frame;
    game::objects::run_behaviour(rdram, ctx, 0x58, __func__, [&](std::int32_t slot, const GameObject& o) {
        const auto b = bs::open_boss(rdram, ctx, slot, o, func_800545DC, "func_80052250");
        if (!b) {
            return;
        }
        const FlyingBoss w(rdram, o.address());
        run_state(*b, w);
        end_of_frame(*b, w);
    });
}
