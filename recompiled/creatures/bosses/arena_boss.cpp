// The arena boss: it fades in, sends out two companions carrying lights, greets the current
// character, walks off a ledge into the arena and bounces to a stop, greets the character again
// once within 300, then attacks in a fixed cycle (`arena_boss_attacks.cpp`) with the camera on the
// fight. It recoils at every change of its hit points, puts itself and the character back into
// the arena when either falls below its floor, and at the end of its hit points dies under a
// scripted camera, with a closing message and flashes in three colours, leaving a reward behind.
// Behaviour callback (a0 = slot), game thread only.
#include <cstdint>

#include "creatures/bosses/arena_boss.hpp"
#include "creatures/bosses/boss_steps.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/creatures/bosses_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/scenes_records.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace {
namespace arena_boss_frame {

namespace bs = game::boss_steps;
namespace obj = game::objects;
using namespace game::arena_boss;
using bs::Boss;
using game::ArenaBoss;
using game::GameObject;

constexpr std::uint32_t kMessageGroup = 9;
constexpr std::uint32_t kRewardAchieved = 66, kRewardFirst = 46, kRewardProgress = 46;
constexpr std::uint32_t kLeftLight = 1, kRightLight = 2, kThirdLight = 3;
constexpr float kLedgeX = 135.0f, kLedgeZ = -1402.0f;
constexpr float kPutBackHeight = 700.0f;

game::SceneCamera scene_camera(std::uint8_t* rdram) { return game::SceneCamera(rdram, game::kSceneCamera); }

void place_camera(const Boss& b, float a, float c, float d, float e, float f, float g, float h) {
    recomp::call(b.rdram, b.ctx, func_80025FE8, b.player_slot, b.slot, a, c, d, e, f, g, h);
}
void glide_camera(const Boss& b) { recomp::call(b.rdram, b.ctx, func_80026380); }

void flash(const Boss& b) {
    game::spawn_slot(b.rdram, b.ctx, game::kinds::kEffects, game::types::kHitPuff, {b.self.pos(0), b.self.pos(1) + 30.0f, b.self.pos(2)});
}

// A random place around the arena's middle, at (r1 mod 500) + 24 - 250 and (r2 mod 500) + depth - 250.
float across(std::uint32_t r) { return bs::remainder(r, 500) + 24.0f - 250.0f; }
float along(std::uint32_t r, float depth) { return bs::remainder(r, 500) + depth - 250.0f; }

// ---- set-up and the intro ----------------------------------------------------------------------

void set_up(const Boss& b, const ArenaBoss& w) {
    const std::uint16_t h = bs::progress(b.rdram);
    w.set_greeting(h >> 14);
    bs::mark_progress(b.rdram, bs::kBossMet);
    b.self.set_anim_mode(2);
    b.self.set_anim_bank(11);
    w.set_selection(kAgitated);
    b.self.set_colour(3, 0);
    game::set_animation(b.rdram, b.ctx, b.slot, 9);
    w.set_attacks_begun(0);
    w.set_seen_hit_points(b.self.hit_points());
    w.set_hum_timer(ArenaBoss::kHumOff);
    w.set_fall_limit(game::kArenaFirstFallLimit.load(b.rdram));
    // No companions yet: a defeat that starts before they come frees none (the words are zero at
    // the spawn, and slot 0 holds the character).
    w.set_companions(0, -1);
    w.set_companions(1, -1);
    const auto camera = scene_camera(b.rdram);
    camera.set_follow_heading(camera.desired_heading());
    camera.set_eye_height(50.0f);
    camera.set_target_height(60.0f);
    b.self.set_state(kFadeInStart);
}

void ready(const Boss& b, const ArenaBoss& w) {
    w.set_selection(kAgitated);
    game::set_animation(b.rdram, b.ctx, b.slot, 0);
    const std::int32_t begun = w.attacks_begun() + 1;
    w.set_attacks_begun(begun > 65535 ? 0 : begun);
    b.self.set_state(kChoose);
}

void fade_in_start(const Boss& b, const ArenaBoss& w) {
    bs::hold_camera(b.rdram, true);
    game::set_animation(b.rdram, b.ctx, b.slot, 9);
    w.set_frames(255);
    b.self.set_state(kFadeIn);
}

// The alpha rises by 1 on every odd counter value, 128 steps in all.
void fade_in(const Boss& b, const ArenaBoss& w) {
    if (bs::run_out(w)) {
        w.set_frames(145);
        b.self.set_state(kCompanions);
    }
    if ((w.frames() & 1) != 0) {
        b.self.set_colour(3, static_cast<std::uint8_t>(b.self.colour(3) + 1));
    }
}

// The two light companions, one to each side, and their lights. Each companion's slot is kept
// whether its spawn succeeded or not (-1), so that the defeat frees only companions that exist.
void send_companions(const Boss& b, const ArenaBoss& w) {
    const GameObject& o = b.self;
    for (std::uint32_t i = 0; i < 2; i++) {
        const std::int32_t c = game::spawn_slot(b.rdram, b.ctx, game::kinds::kShots, game::types::kFlame, {o.pos(0) - 60.0f + recomp::u32_to_f32(120 * i), o.pos(1) + 30.0f, o.pos(2), 0.0f, recomp::u32_to_f32(180 * i)});
        w.set_companions(i, c);
        const auto companion = game::found_object(b.rdram, c, "func_80054670");
        if (!companion) {
            continue;
        }
        game::set_scale(b.rdram, b.ctx, c, 0.4f);
        game::set_behaviour(b.rdram, b.ctx, c, game::address_of::func_800567A0);
        game::set_velocity(b.rdram, b.ctx, c, 3.0f, recomp::s32_to_f32(60 * static_cast<std::int32_t>(i) - 30));
        companion->set_flags(companion->flags() | 0x20);
        const game::LightCompanion cw(b.rdram, companion->address());
        cw.set_light(static_cast<std::int32_t>(i) + 1);
        cw.set_extra_speed(recomp::u32_to_f32(i));
        cw.set_boss(b.slot);
    }
    bs::light_on(b.rdram, b.ctx, kLeftLight, o.pos(0), o.pos(1), o.pos(2), 255.0f, 160.0f, 50.0f);
    bs::light_on(b.rdram, b.ctx, kRightLight, o.pos(0), o.pos(1), o.pos(2), 50.0f, 160.0f, 255.0f);
}

void companions(const Boss& b, const ArenaBoss& w) {
    if (bs::run_out(w)) {
        send_companions(b, w);
        b.self.set_colour(3, 255);
        game::set_animation(b.rdram, b.ctx, b.slot, 8);
        w.set_frames(1);
        b.self.set_state(kGreeting);
    }
}

void open_message(const Boss& b, std::int32_t next) {
    bs::place_message_window(b.rdram);
    b.self.set_state(next);
}

void message(const Boss& b, std::uint32_t number, std::int32_t next) {
    if (bs::message_open(b.rdram, b.ctx, kMessageGroup, number)) {
        return;
    }
    game::restore_message_window(b.rdram);
    b.release_player();
    b.self.set_state(next);
}

void stand_up(const Boss& b, const ArenaBoss& w) {
    if (bs::run_out(w)) {
        game::set_animation(b.rdram, b.ctx, b.slot, 4);
        w.set_hum_timer(kHumPeriod);
        w.set_frames(92);
        b.self.set_state(kWalkStart);
    }
}

void walk_start(const Boss& b, const ArenaBoss& w) {
    if (bs::run_out(w)) {
        game::play_sound(b.rdram, b.ctx, 8, 2);
        w.set_speed(0.0f);
        b.self.set_state(kWalk);
    }
}

// Walks faster and faster toward the ledge until the ground is gone.
void walk(const Boss& b, const ArenaBoss& w) {
    w.set_speed(game::plus(w.speed(), b.data(game::kArenaWalkAcceleration)));
    recomp::call(b.rdram, b.ctx, func_800256CC, b.self.address(), kLedgeX, kLedgeZ, 16.0f);
    game::set_velocity(b.rdram, b.ctx, b.slot, w.speed(), -1.0f);
    b.move();
    if (!bs::met_stage(b.rdram)) {
        b.self.set_state(kDrop);
    }
}

// Falls into the arena and bounces until it stands.
void drop(const Boss& b) {
    const GameObject& o = b.self;
    o.set_velocity(1, o.velocity(1) - game::kGravity.load(b.rdram) / 4.0f);
    b.move();
    if (!bs::met_stage(b.rdram)) {
        return;
    }
    game::play_sound(b.rdram, b.ctx, 7, 2);
    o.set_velocity(1, o.velocity(1) * -0.5f);
    o.set_velocity(0, o.velocity(0) * 0.75f);
    o.set_velocity(2, o.velocity(2) * 0.75f);
    if (bs::below(o.velocity(0), b.data(game::kArenaBounceStopLimit))) {
        o.set_state(kLanded);
    }
}

void landed(const Boss& b, const ArenaBoss& w) {
    w.set_hum_timer(ArenaBoss::kHumOff);
    game::set_animation(b.rdram, b.ctx, b.slot, 0);
    w.set_fall_limit(b.self.pos(1) - 20.0f);
    b.self.set_state(kWaitForPlayer);
}

void wait_for_player(const Boss& b) {
    if (b.dist < 300.0f) {
        b.self.set_state(kSecondGreeting);
    }
    b.turn(16.0f);
}

// ---- recoil ------------------------------------------------------------------------------------------

void recoil(const Boss& b, const ArenaBoss& w) {
    flash(b);
    game::play_sound(b.rdram, b.ctx, 13, 2);
    w.set_selection(kAgitated);
    b.self.set_colour(3, 255);
    game::set_animation(b.rdram, b.ctx, b.slot, 6);
    w.set_frames(58);
    w.set_hum_timer(ArenaBoss::kHumOff);
    b.self.set_state(kRecoilPause);
}

void recoil_pause(const Boss& b, const ArenaBoss& w) {
    if (bs::run_out(w)) {
        b.self.set_state(kReady);
    }
}

// ---- the defeat ----------------------------------------------------------------------------------------

void defeat(const Boss& b, const ArenaBoss& w) {
    bs::mark_progress(b.rdram, bs::kBossDefeated);
    bs::set_updates(b.rdram, false);
    game::play_sound(b.rdram, b.ctx, 68, 3);
    flash(b);
    game::play_sound(b.rdram, b.ctx, 13, 2);
    b.self.set_colour(3, 255);
    b.self.set_anim_mode(0);
    bs::light_off(b.rdram, b.ctx, kLeftLight);
    bs::light_off(b.rdram, b.ctx, kRightLight);
    for (std::uint32_t i = 0; i < 2; i++) {
        const std::int32_t c = static_cast<std::int16_t>(w.companions(i) & 0xFFFF);  // the word's low halfword
        if (game::found_object(b.rdram, c, "func_80054670")) {
            game::free_object(b.rdram, b.ctx, c);
        }
    }
    b.self.set_flags(b.self.flags() | obj::kDefeatMark);
    w.set_hum_timer(ArenaBoss::kHumOff);
    w.set_frames(60);
    b.self.set_state(kDefeatPose);
}

void defeat_pose(const Boss& b, const ArenaBoss& w) {
    if (!game::stop_character(b.rdram, b.ctx)) {
        return;
    }
    place_camera(b, 10.0f, 70.0f, -10.0f, 50.0f, 50.0f, 10.0f, 90.0f);
    bs::hold_camera(b.rdram, false);
    bs::place_message_window(b.rdram);
    w.set_frames(90);
    b.self.set_state(kDefeatGlide);
}

void defeat_glide(const Boss& b, const ArenaBoss& w) {
    if (bs::run_out(w)) {
        b.self.set_state(kClosingMessage);
    }
    glide_camera(b);
}

void closing_message(const Boss& b, const ArenaBoss& w) {
    if (bs::message_open(b.rdram, b.ctx, kMessageGroup, static_cast<std::uint32_t>((w.greeting() & 1) + 8))) {
        return;
    }
    bs::set_updates(b.rdram, false);
    game::restore_message_window(b.rdram);
    place_camera(b, 200.0f, 600.0f, -20.0f, 50.0f, 50.0f, 20.0f, 40.0f);
    b.suspend_player();
    w.set_frames(40);
    b.self.set_state(kDampedGlide);
}

void damped_glide(const Boss& b, const ArenaBoss& w) {
    if (bs::run_out(w)) {
        w.set_frames(500);
        b.self.set_state(kExplosions);
    }
    const auto camera = scene_camera(b.rdram);
    const double k = b.data(game::kArenaGlideDamping);
    for (std::uint32_t i = 0; i < 3; i++) {
        camera.set_eye_step(i, game::times(camera.eye_step(i), k));
    }
    glide_camera(b);
}

// Flashes of the three colour channels on their own beats (the later ones join as the counter
// runs down), with fragments in the last 200 frames.
void explosions(const Boss& b, const ArenaBoss& w) {
    if (bs::run_out(w)) {
        w.set_frames(120);
        b.self.set_state(kEnd);
    }
    const std::int32_t n = w.frames();
    const auto fragment = [&](std::uint32_t channel) { recomp::call(b.rdram, b.ctx, func_8005691C, b.self.address(), channel); };
    if (((n + 1) & 7) == 0) {
        fragment(0);
        game::play_sound(b.rdram, b.ctx, 4, 2);
    } else {
        bs::light_off(b.rdram, b.ctx, kLeftLight);
    }
    if (n < 380 && ((n + 3) & 7) == 0) {
        fragment(1);
        game::play_sound(b.rdram, b.ctx, 12, 3);
    } else {
        bs::light_off(b.rdram, b.ctx, kRightLight);
    }
    if (n < 260 && ((n + 5) & 7) == 0) {
        fragment(2);
        game::play_sound(b.rdram, b.ctx, 13, 2);
    } else {
        bs::light_off(b.rdram, b.ctx, kThirdLight);
    }
    if (n < 200 && (n & 7) == 0) {
        const std::uint32_t r1 = game::random_number(b.rdram, b.ctx);
        const std::uint32_t r2 = game::random_number(b.rdram, b.ctx);
        const std::uint32_t r3 = game::random_number(b.rdram, b.ctx);
        const GameObject& o = b.self;
        game::spawn_slot(b.rdram, b.ctx, game::kinds::kEffects, game::types::kExplosion, {o.pos(0) + bs::remainder(r1, 300) - 150.0f, o.pos(1) + bs::remainder(r2, 150), o.pos(2) + bs::remainder(r3, 300) - 150.0f});
        game::play_sound(b.rdram, b.ctx, 93, 3);
    }
}

// The boss is gone: its slot keeps the reward's light keeper, and the reward appears above it.
void finish(const Boss& b) {
    const GameObject& o = b.self;
    o.set_state(kGone);
    game::free_object(b.rdram, b.ctx, b.slot);
    bs::hold_camera(b.rdram, false);
    game::set_behaviour(b.rdram, b.ctx, b.slot, game::address_of::func_8002D7AC);
    const float x = o.pos(0), y = o.pos(1) + 70.0f, z = o.pos(2);
    if (bs::achieved(b.rdram, b.ctx, kRewardProgress)) {
        bs::light_on(b.rdram, b.ctx, kLeftLight, x, y, z, 180.0f, 80.0f, 50.0f);
        const std::int32_t reward = game::spawn_slot(b.rdram, b.ctx, game::kinds::kStageObjects, kRewardAchieved, {x, y, z});
        if (game::found_object(b.rdram, reward, "func_80054670")) {
            game::set_behaviour(b.rdram, b.ctx, reward, game::address_of::func_8002D07C);
        }
    } else {
        bs::light_on(b.rdram, b.ctx, kLeftLight, x, y, z, 50.0f, 80.0f, 180.0f);
        game::spawn_slot(b.rdram, b.ctx, game::kinds::kStageObjects, kRewardFirst, {x, y, z});
    }
    b.release_player();
    bs::set_updates(b.rdram, true);
}

// 120 frames with flashes at 7 and 2; true on the frame the boss is gone.
bool end(const Boss& b, const ArenaBoss& w) {
    if (bs::run_out(w)) {
        finish(b);
        return true;
    }
    if (w.frames() == 7 || w.frames() == 2) {
        const GameObject& o = b.self;
        const std::int32_t f = game::spawn_slot(b.rdram, b.ctx, game::kinds::kEffects, game::types::kHitPuff, {o.pos(0), o.pos(1), o.pos(2)});
        if (game::found_object(b.rdram, f, "func_80054670")) {
            game::set_behaviour(b.rdram, b.ctx, f, game::address_of::func_8004F0B0);
            game::play_sound(b.rdram, b.ctx, 13, w.frames() == 7 ? 3 : 2);
        }
    }
    return false;
}

// ---- the end of every frame ----------------------------------------------------------------------------

// The attack cycle's next attack from state 51: shots (the first with the selection 257), shots,
// flashes, run, throw, then shots again.
void next_attack(const Boss& b, const ArenaBoss& w) {
    switch (w.cycle_step()) {
        case 0:
            b.self.set_state(kShots);
            w.set_selection(kFirstAttack);
            w.set_cycle_step(1);
            break;
        case 1: b.self.set_state(kShots); w.set_cycle_step(2); break;
        case 2: b.self.set_state(kFlashes); w.set_cycle_step(3); break;
        case 3: b.self.set_state(kRunStart); w.set_cycle_step(4); break;
        case 4: b.self.set_state(kThrowStart); w.set_cycle_step(1); break;
        default: break;
    }
}

void put_back(const Boss& b, const ArenaBoss& w) {
    const GameObject& o = b.self;
    if (o.pos(1) < w.fall_limit()) {
        const std::uint32_t r1 = game::random_number(b.rdram, b.ctx);
        const std::uint32_t r2 = game::random_number(b.rdram, b.ctx);
        o.set_pos(0, across(r1));
        o.set_pos(1, kPutBackHeight);
        o.set_pos(2, along(r2, game::kArenaBossPutBackZ.load(b.rdram)));
    }
    const GameObject& p = b.player;
    if (p.pos(1) < w.fall_limit()) {
        std::uint32_t r[6];
        for (auto& v : r) {
            v = game::random_number(b.rdram, b.ctx);
        }
        p.set_pos(0, across(r[0]));
        p.set_pos(1, kPutBackHeight);
        p.set_pos(2, along(r[1], game::kArenaPlayerPutBackZ.load(b.rdram)));
        const game::CameraState camera(b.rdram, game::kCameraState);
        camera.set_eye(0, across(r[2]));
        camera.set_eye(1, kPutBackHeight);
        camera.set_eye(2, along(r[3], game::kArenaEyePutBackZ.load(b.rdram)));
        camera.set_target(0, across(r[4]));
        camera.set_target(1, kPutBackHeight);
        camera.set_target(2, along(r[5], game::kArenaTargetPutBackZ.load(b.rdram)));
    }
}

void end_of_frame(const Boss& b, const ArenaBoss& w) {
    const GameObject& o = b.self;
    if (o.state() == kChoose) {
        next_attack(b, w);
    }
    bs::react_to_hits(b.rdram, o, w, kRecoil, kDefeat);
    w.set_seen_hit_points(o.hit_points());
    put_back(b, w);
    const std::int32_t t = w.hum_timer();
    if (t > ArenaBoss::kHumOff) {
        w.set_hum_timer(t - 1);
        if (t - 1 < 1) {
            w.set_hum_timer(kHumPeriod);
            game::play_sound_following(b.rdram, b.ctx, 19, 3, b.slot);
        }
    }
    bs::hold_camera(b.rdram, true);
    if (o.state() < kDefeatGlide) {
        recomp::call(b.rdram, b.ctx, func_8002646C, b.player_slot, b.slot, 15.0f);
    }
    if (b.player.hit_points() < 1) {
        bs::hold_camera(b.rdram, false);
    }
}

// One frame of the current state; true on the frame the boss is gone (no end-of-frame step then).
bool run_state(const Boss& b, const ArenaBoss& w) {
    switch (const std::int32_t state = b.self.state()) {
        case kSetUp: set_up(b, w); break;
        case kReady: ready(b, w); break;
        case kChoose: break;  // the end of the frame chooses
        case kFadeInStart: fade_in_start(b, w); break;
        case kFadeIn: fade_in(b, w); break;
        case kCompanions: companions(b, w); break;
        case kGreeting: open_message(b, kGreetingShown); break;
        case kGreetingShown: message(b, static_cast<std::uint32_t>(w.greeting()), kStandUp); break;
        case kStandUp: stand_up(b, w); break;
        case kWalkStart: walk_start(b, w); break;
        case kWalk: walk(b, w); break;
        case kDrop: drop(b); break;
        case kLanded: landed(b, w); break;
        case kWaitForPlayer: wait_for_player(b); break;
        case kSecondGreeting: open_message(b, kSecondGreetingShown); break;
        case kSecondGreetingShown: message(b, static_cast<std::uint32_t>(w.greeting() + 4), kReady); break;
        case kRecoil: recoil(b, w); break;
        case kRecoilPause: recoil_pause(b, w); break;
        case kDefeat: defeat(b, w); break;
        case kDefeatPose: defeat_pose(b, w); break;
        case kDefeatGlide: defeat_glide(b, w); break;
        case kClosingMessage: closing_message(b, w); break;
        case kDampedGlide: damped_glide(b, w); break;
        case kExplosions: explosions(b, w); break;
        case kEnd: return end(b, w);
        default: run_attack(b, w, state); break;  // other values do nothing
    }
    return false;
}

}  // namespace arena_boss_frame
}  // namespace

// The arena boss: the camera follow's heading to the boss, one frame of its current state, then
// the end-of-frame step (attack cycle, hit reaction, put-backs, hum, camera), except on the frame
// on which it is gone.
void func_80054670(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace arena_boss_frame;
    game::objects::run_behaviour(rdram, ctx, 0x58, __func__, [&](std::int32_t slot, const GameObject& o) {
        const auto b = bs::open_boss(rdram, ctx, slot, o, func_80056894, "func_80054670");
        if (!b) {
            return;
        }
        const std::int32_t h = game::heading_between(rdram, ctx, b->player_slot, slot);
        scene_camera(rdram).set_desired_heading(recomp::s32_to_f32(h));
        const ArenaBoss w(rdram, o.address());
        if (!run_state(*b, w)) {
            end_of_frame(*b, w);
        }
    });
}
