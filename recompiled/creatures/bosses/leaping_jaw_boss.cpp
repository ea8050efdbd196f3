// The leaping jaw boss: it drops into the arena, speaks, then alternates pauses with bites and
// lunges chosen by its distance to its target, leaps back to its home point when it loses the
// ground and dodges shots; shots that strike it head-on cost a hit point, others are knocked away
// or destroyed. After the killing hit it speaks again, smoulders with random explosions and leaves
// a reward. Behaviour callback (a0 = slot) and its ground step, game thread only.
#include <cstdint>
#include <optional>

#include "creatures/bosses/ground_bosses.hpp"
#include "objects/draw_entries.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/creatures/bosses_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace {
namespace leaping_jaw {

namespace gb = game::ground_bosses;
using game::GameObject;
using game::LeapingJawBoss;

constexpr const char* kName = "func_8004B290";

// The boss's states.
enum State : std::int32_t {
    // The order of these numbers matters. A shot can cost a hit point only in states below
    // kHomeStart, and the dodge check covers kPauseStart up to just below kHomeStart, so the
    // number given to a new state decides which of these rules apply to it.
    kFallIn = 0,
    kFalling = 1,
    kPauseStart = 10,
    kPause = 11,
    kBackOffStart = 20,
    kBackOff = 21,
    kLungeStart = 22,
    kLunge = 23,
    kLungeSlowing = 24,
    kSnapStart = 30,
    kSnapping = 31,
    kFinalBiteStart = 32,
    kFinalBite = 33,
    kFarChoice = 40,
    kRoarTurn = 41,
    kRoarStart = 42,
    kRoar = 43,
    kRushStart = 50,
    kRush = 53,
    kHomeStart = 500,
    kHomeTurn = 501,
    kHomeLeapStart = 502,
    kDodgeStart = 510,
    kDodge = 511,
    kRecoilStart = 520,
    kRecoil = 521,
    kTargetLeapStart = 530,
    // Both the home leap and the target leap run in this state; they differ only in the speed,
    // heading and sound their start states set.
    kLeap = 531,
    // Messages and the defeat.
    kOpeningMessageStart = 600,
    kOpeningMessage = 601,
    kClosingMessageStart = 700,
    kClosingMessage = 701,
    kDefeat = 900,
    kDefeatTimer = 901,
    kSmoulderWait = 902,
    kSmoulder = 903,
    kLeave = 909,
};

constexpr std::uint32_t kFallingBits = 0x301;
constexpr std::uint32_t kMessageGroup = 3;
constexpr std::uint32_t kRewardFlag = 40;  // the progress flag that chooses the reward
constexpr std::uint32_t kShotEntry = 4;    // the contact-list entry of the shot touching the boss
constexpr std::uint32_t kJawPart = 1, kHornPart = 11;
// The size a bite must put back when it ends; lunge and final_bite do so in the frame their timer
// runs out.
constexpr float kJawAtRest = 50.0f;
constexpr float kGroundRadius = 13.0f, kFar = 240.0f, kNear = 100.0f, kShotRange = 300.0f;

// One frame of the boss: its slot and words, its target Q, the current character P and the distance to Q.
struct Boss {
    std::uint8_t* rdram;
    RegisterContext* ctx;
    std::int32_t slot;
    GameObject self;
    LeapingJawBoss w;
    std::int32_t player;
    // Read from the boss's words once, when the frame begins. The target that landing stores is
    // therefore used from the next frame on.
    std::int32_t target;
    // Measured before the state runs, so movement within the frame does not change the distance
    // that a state tests.
    float dq;

    // Reads the object afresh, so a state set by handle_shot or the dodge check is the one
    // run_state runs in the same frame.
    std::int32_t state() const { return self.state(); }
    void go(std::int32_t s) const { self.set_state(s); }
    std::int32_t tick() const {
        // Counts first and returns the new value: with 60 stored, the 60th call returns 0. States
        // that set the timer in their start state begin counting one frame later.
        w.set_timer(w.timer() - 1);
        return w.timer();
    }
    std::optional<GameObject> target_object() const { return game::objects::slot_object(rdram, target, kName); }
    void turn_to_target(float divisor) const {
        // The heading stays as it is when the target's slot names no object.
        if (const auto q = target_object()) {
            game::turn_toward(rdram, ctx, self.address(), q->address(), divisor);
        }
    }
    // The jaw: the contact size of model part 1 (nothing while the boss has no model).
    void set_jaw(float value) const {
        if (const auto part = game::objects::object_entry(rdram, self, kJawPart)) {
            part->set_contact_size(0, value);
        }
    }
    // The step moves by the velocity already stored in the object and may set kHomeStart. A state
    // set before this call gives way to lost ground, while one set after it replaces kHomeStart,
    // so the order of go and the step matters in each state.
    void ground_step() const { recomp::call<void>(rdram, ctx, func_8004CCC4, slot, self.address()); }
    // The walking step: the speed along the yaw with a fall of 10.0, then the ground step.
    void walk() const {
        // The downward part keeps the step pressing on the floor. Without it a step over level
        // ground could meet no surface, which the ground step takes as lost ground.
        game::set_velocity(rdram, ctx, slot, w.speed(), -10.0f);
        ground_step();
    }
    bool shot_near() const {
        return game::nearest_of_kind(rdram, ctx, game::kinds::kProjectiles, slot, kShotRange) != -1;
    }
};

std::uint32_t stage(std::uint8_t* rdram) { return gb::play(rdram).stage(); }

// ---- shots

// The object that fired a shot: the slot in the shot's +0xA4.
std::optional<GameObject> shooter_of(std::uint8_t* rdram, const GameObject& shot) {
    return game::objects::slot_object(rdram, static_cast<std::int32_t>(shot.vars(1)), kName);
}

// These values are compared with the type of the object that fired the shot, not with the type of
// the shot itself.
enum ShooterType : std::uint16_t { kPlayerShooter = 0, kSecondShooter = 1, kHarmlessShooter = 2, kThirdShooter = 3, kFourthShooter = 4 };

void hit(const Boss& b, std::int32_t shot_slot, const GameObject& shot) {
    const game::GameLight flash = gb::light_record(b.rdram, 1);
    flash.set_kind(game::GameLight::kPointWithFallOff);
    // Counted down in common_end, which also runs in the frame of the hit.
    b.w.set_flash_frames(5);
    const std::int32_t h = b.self.hit_points();
    gb::store_hit_points(b.rdram, b.self, h - 1);
    // Tests the points from before this hit. With 1 left, the hit stores 0 and the boss still
    // recoils; the next hit finds 0 and starts the closing message. Both states lie above
    // kHomeStart, so a shot still touching the boss in the next frame is deflected and costs
    // nothing more.
    if (h > 0) {
        b.go(kRecoilStart);
    } else {
        game::play_sound(b.rdram, b.ctx, 12, gb::kSpawnChannel);
        b.go(kClosingMessageStart);
    }
    if (const auto q = b.target_object()) {
        for (std::uint32_t i = 0; i < 3; i++) {
            const float own = b.self.pos(i);
            // Half of the offset puts the light midway between the boss and its target. Without a
            // target it keeps its former place.
            flash.set_pos(i, game::plus_times(own, q->pos(i) - own, 0.5));
        }
    }
    // Measured from the midpoint, the full distance plus 10 reaches past both the boss and the
    // target.
    flash.set_range(b.dq + 10.0f);
    flash.set_loss(game::kJawBossHitLightLoss.load(b.rdram));
    game::spawn_slot(b.rdram, b.ctx, game::kinds::kEffects, game::types::kHitPuff, gb::position(shot));
    if (const auto shooter = shooter_of(b.rdram, shot)) {
        const std::uint16_t t = shooter->type();
        // Shots from other shooters, or with no shooter found, are left in the world after the
        // hit.
        if (t == kPlayerShooter || t == kSecondShooter || t == kThirdShooter) {
            game::free_object(b.rdram, b.ctx, shot_slot);
        }
    }
    game::play_sound(b.rdram, b.ctx, 13, gb::kSpawnChannel);
}

// Knocks a shot back as a new shot of the type, thrown off to one side of where it came from.
void knock_back(const Boss& b, std::int32_t shot_slot, const GameObject& shot, std::uint32_t type) {
    const std::uint32_t r = game::random_number(b.rdram, b.ctx);
    // Adds 150 to 209 degrees to the shot's own yaw, where 180 would be straight back. A shot at
    // yaw 10 returns at 160 when the remainder is 0 and at 219 when it is 59.
    const float yaw = recomp::u32_to_f32(r % 60) + 150.0f + shot.rotation(1);
    const std::int32_t s = game::spawn_slot(b.rdram, b.ctx, game::kinds::kProjectiles, type, {gb::position(shot), yaw});
    // The old shot must last until the spawn above has read its position. It is freed even if the
    // spawn failed, in which case nothing flies back.
    game::free_object(b.rdram, b.ctx, shot_slot);
    if (const auto o = game::found_object(b.rdram, s, kName)) {
        // The sum above can pass a full turn, so the yaw is wrapped before the velocity is derived
        // from it.
        o->set_rotation(1, gb::wrap_degrees(o->rotation(1)));
        game::set_heading_velocity(b.rdram, b.ctx, s, 10.0f);
        game::move_by_velocity(b.rdram, b.ctx, s);
    }
}

void deflect(const Boss& b, std::int32_t shot_slot, const GameObject& shot) {
    const auto shooter = shooter_of(b.rdram, shot);
    // A shot whose shooter is gone is neither thrown back nor freed here.
    if (!shooter) {
        return;
    }
    switch (shooter->type()) {
        case kPlayerShooter: knock_back(b, shot_slot, shot, 305); break;
        case kSecondShooter: knock_back(b, shot_slot, shot, 300); break;
        case kThirdShooter:
        case kFourthShooter: game::free_object(b.rdram, b.ctx, shot_slot); break;
        default: break;  // type 2 and 5 or more: nothing
    }
}

void handle_shot(const Boss& b) {
    const std::int32_t k = game::objects::contact(b.rdram, b.slot, kShotEntry);
    if (k == game::objects::kNoContact) {
        return;
    }
    const auto shot = game::objects::slot_object(b.rdram, k, kName);
    if (!shot) {
        return;
    }
    const float diff = game::heading_difference(b.rdram, b.ctx, b.self.rotation(1), shot->rotation(1));
    // Head-on means that the two headings nearly oppose each other. With the boss at yaw 0, a shot
    // at yaw 170 differs by 170 and hits, while one at yaw 90 comes from the side and is
    // deflected. Leaps, dodges, recoils and messages all have states from kHomeStart up, so no
    // shot costs a point during them.
    if ((diff > 135.0f || diff < -135.0f) && b.state() < kHomeStart) {
        hit(b, k, *shot);
    } else {
        deflect(b, k, *shot);
    }
}

// ---- falling in

void fall_in(const Boss& b) {
    gb::set_updates(b.rdram, false);
    // While the character cannot be stopped yet, the state stays and none of the set-up below has
    // been done.
    if (!game::stop_character(b.rdram, b.ctx)) {
        return;
    }
    // Taken before the meeting is marked, so the message and the test below go by the progress
    // from before this encounter. The top two bits give a choice of 0 to 3: a word of 0x8000 gives
    // 2.
    const std::uint16_t word = gb::progress(b.rdram);
    b.w.set_message_choice(word >> 14);
    gb::mark_progress(b.rdram, gb::kBossMet);
    b.self.set_contact_damage(20);
    if ((word & gb::kBossDefeated) == 0) {
        recomp::call<void>(b.rdram, b.ctx, func_800242F0, b.slot, kHornPart, 0xFFFFu);
    }
    game::play_sound(b.rdram, b.ctx, 8, gb::kSpawnChannel);
    gb::start_follow(b.rdram);
    b.go(kFalling);
}

// The target found at landing: the nearest kind-0 object, or the current character when there is none.
std::int32_t landing_target(const Boss& b) {
    const std::int32_t found = game::nearest_of_kind(b.rdram, b.ctx, game::kinds::kCharacters, b.slot, 10000.0f);
    return found != -1 ? found : b.player;
}

void falling(const Boss& b) {
    // Probes 10 straight down from the present position, which serves as both the fall speed and
    // the floor test.
    recomp::call<void>(b.rdram, b.ctx, func_80016EB8, game::kCollisionResult.address, stage(b.rdram), b.self.pos(0), b.self.pos(1),
                       b.self.pos(2), 0.0f, -10.0f, 0.0f);
    gb::set_scene_light_target(b.rdram, 190.0f);
    b.self.set_word08(b.self.word08() | kFallingBits);
    b.turn_to_target(2.0f);
    const game::CollisionResult result = gb::collision(b.rdram);
    if (result.hits() == 0) {
        // Only the height follows the probe. In the landing frame not even that is stored, so the
        // boss stays at the height of its last falling step.
        b.self.set_pos(1, result.position(1));
        return;
    }
    recomp::call<void>(b.rdram, b.ctx, func_80005FC4, 60, 40, 240);
    game::play_sound(b.rdram, b.ctx, 7, gb::kSpawnChannel);
    b.w.set_roars_left(2);
    // The first pause lowers this to 19 before using it; see pause_start for the lengths that
    // follow.
    b.w.set_pause_factor(20);
    b.w.set_speed(0.0f);
    b.w.set_flash_frames(0);
    b.w.set_target(landing_target(b));
    const game::GameLight flash = gb::light_record(b.rdram, 1);
    // The flash light gets its colour once here and stays dark; a hit later sets only its place,
    // range and loss, and common_end drives its brightness.
    flash.set_target_brightness(0.0f);
    flash.set_brightness(0.0f);
    flash.set_colour(0, 255.0f);
    flash.set_colour(1, 40.0f);
    flash.set_colour(2, 10.0f);
    // The defeat's explosions place and colour this light but never set its brightness, so it has
    // to be given here.
    gb::light_record(b.rdram, 2).set_target_brightness(255.0f);
    gb::light_record(b.rdram, 2).set_brightness(255.0f);
    // The landing place becomes the point that turn_home aims at after lost ground.
    b.w.set_home_x(b.self.pos(0));
    b.w.set_home_z(b.self.pos(2));
    b.w.set_landing_hit_points(b.self.hit_points());
    b.go(kOpeningMessageStart);
}

// ---- pauses and the attack choice

void pause_start(const Boss& b) {
    // Pauses shorten as the fight goes on. From 20 the factor falls to 19, giving 5 * 19 + 20 =
    // 115 frames, then 110, and so on down to 20 frames from the twentieth pause on, where the
    // factor rests at 0.
    if (b.w.pause_factor() > 0) {
        b.w.set_pause_factor(b.w.pause_factor() - 1);
    }
    b.self.set_anim_mode(2);
    b.self.set_anim_bank(5);
    game::set_animation(b.rdram, b.ctx, b.slot, 0);
    b.w.set_timer(5 * b.w.pause_factor() + 20);
    b.go(kPause);
}

void pause(const Boss& b) {
    if (b.tick() <= 0) {
        // The limits belong to the nearer choice: exactly 240 still snaps and exactly 100 backs
        // off. The distance is judged only when the pause ends.
        b.go(b.dq > kFar ? kFarChoice : b.dq > kNear ? kSnapStart : kBackOffStart);
    }
}

// ---- near: back off, then lunge and bite

void back_off_start(const Boss& b) {
    game::set_animation(b.rdram, b.ctx, b.slot, 4);
    b.w.set_timer(60);
    // A negative speed walks the boss backwards while it keeps turning to face the target.
    b.w.set_speed(-1.0f);
    b.go(kBackOff);
}

void back_off(const Boss& b) {
    if (b.tick() <= 0) {
        // lunge_start sets no speed of its own and walks with the one it is handed, so it must be
        // stored before the change of state.
        b.w.set_speed(3.0f);
        b.go(kLungeStart);
        return;
    }
    b.turn_to_target(15.0f);
    b.walk();
}

void lunge_start(const Boss& b) {
    game::set_animation(b.rdram, b.ctx, b.slot, 12);
    game::play_sound(b.rdram, b.ctx, 9, gb::kSpawnChannel);
    b.w.set_timer(30);
    b.go(kLunge);
    // This walk also fixes the velocity for the whole lunge. It comes after the change of state so
    // that lost ground can replace kLunge with kHomeStart.
    b.walk();
}

void lunge(const Boss& b) {
    // Tested before the tick, so the jaw widens once the stored timer is 14, in the second half of
    // the 30 frames.
    if (b.w.timer() < 15) {
        b.set_jaw(120.0f);
    }
    if (b.tick() <= 0) {
        b.set_jaw(kJawAtRest);
        b.go(kLungeSlowing);
        game::set_animation(b.rdram, b.ctx, b.slot, 0);
        return;
    }
    // Takes the ground step alone, keeping the velocity from lunge_start: the boss neither turns
    // nor changes speed until the lunge is over.
    b.ground_step();
}

void lunge_slowing(const Boss& b) {
    // The step is taken before the speed is lowered, so the boss never steps backwards here; the
    // first negative speed ends the slowing.
    if (b.w.speed() >= 0.0f) {
        b.walk();
        b.w.set_speed(game::minus(b.w.speed(), game::kJawBossBiteSlowing.load(b.rdram)));
    } else {
        b.go(kPauseStart);
    }
}

// ---- middle: four snapping advances and a final bite

void snap_start(const Boss& b) {
    game::set_animation(b.rdram, b.ctx, b.slot, 3);
    // Here the timer counts bites, not frames: 4 bites of 30 frames each make 120 frames of
    // advance.
    b.w.set_timer(4);
    b.w.set_bite_count(30);
    b.w.set_speed(1.0f);
    b.go(kSnapping);
}

void snapping(const Boss& b) {
    b.w.set_bite_count(b.w.bite_count() - 1);
    if (b.w.bite_count() <= 0) {
        // Refilling at once means the count goes from 1 back to 30 without staying at 0, so the
        // jaw test below closes the jaw in this frame.
        b.w.set_bite_count(30);
        if (b.tick() <= 0) {
            b.go(kFinalBiteStart);
        }
    }
    if (b.w.bite_count() == 15) {
        game::play_sound(b.rdram, b.ctx, 9, gb::kSpawnChannel);
    }
    // Counts 14 down to 1 hold the jaw wide, which is 14 frames of every 30, starting just after
    // the sound at 15.
    b.set_jaw(b.w.bite_count() < 15 ? 135.0f : kJawAtRest);
    b.turn_to_target(15.0f);
    b.walk();
}

void final_bite_start(const Boss& b) {
    game::set_animation(b.rdram, b.ctx, b.slot, 14);
    b.w.set_timer(30);
    b.w.set_speed(3.0f);
    b.go(kFinalBite);
}

void final_bite(const Boss& b) {
    if (b.w.timer() < 15) {
        b.set_jaw(160.0f);
    }
    if (b.tick() <= 0) {
        b.set_jaw(kJawAtRest);
        // The walk still follows in this frame, so lost ground on the last step wins over the
        // pause.
        b.go(kPauseStart);
    }
    b.walk();
}

// ---- far: two roars, then a rush that ends in a bite

void far_choice(const Boss& b) {
    // Two roars come first, each followed by a pause that chooses again by distance. If the target
    // stays far, the order is roar, roar, rush; the rush refills the count for the next round.
    if (b.w.roars_left() < 1) {
        b.w.set_roars_left(2);
        b.go(kRushStart);
        return;
    }
    b.w.set_timer(60);
    b.w.set_speed(0.0f);
    b.go(kRoarTurn);
}

void roar_turn(const Boss& b) {
    if (b.tick() > 0) {
        b.turn_to_target(15.0f);
    } else {
        b.go(kRoarStart);
    }
}

void roar_start(const Boss& b) {
    game::set_animation(b.rdram, b.ctx, b.slot, 13);
    game::play_sound(b.rdram, b.ctx, 11, gb::kSpawnChannel);
    b.w.set_timer(120);
    recomp::call<void>(b.rdram, b.ctx, func_8002524C, b.slot, 0.0f, 0.0f, 0.0f);
    b.go(kRoar);
}

void roar(const Boss& b) {
    if (b.tick() <= 0) {
        game::play_sound(b.rdram, b.ctx, 11, gb::kSpawnChannel);
        b.go(kPauseStart);
        // Counted only when the roar is complete, so one broken off by a hit or a dodge does not
        // bring the rush closer.
        b.w.set_roars_left(b.w.roars_left() - 1);
    }
}

void rush_start(const Boss& b) {
    game::set_animation(b.rdram, b.ctx, b.slot, 2);
    // During the rush the timer only spaces the sound, one every 15 frames. The rush itself has no
    // time limit and goes on until the target is near or a hit, a dodge or lost ground breaks it
    // off.
    b.w.set_timer(15);
    b.w.set_speed(0.0f);
    game::set_velocity(b.rdram, b.ctx, b.slot, 0.0f, -10.0f);
    b.go(kRush);
}

void rush(const Boss& b) {
    if (b.tick() <= 0) {
        game::play_sound(b.rdram, b.ctx, 192, gb::kSpawnChannel);
        b.w.set_timer(15);
    }
    if (b.w.speed() < 3.0f) {
        b.w.set_speed(game::plus(b.w.speed(), game::kJawBossChargeGain.load(b.rdram)));
    }
    // The lunge inherits whatever speed the rush has reached, so a rush that starts close to the
    // target leads to a slower lunge.
    if (b.dq < kNear) {
        b.go(kLungeStart);
        return;
    }
    b.turn_to_target(15.0f);
    b.walk();
}

// ---- lost ground: back home with a leap

void home_start(const Boss& b) {
    game::set_animation(b.rdram, b.ctx, b.slot, 8);
    b.w.set_timer(60);
    b.w.set_speed(0.0f);
    b.go(kHomeTurn);
}

// Turns half-way toward the home point.
void turn_home(const Boss& b) {
    // The offsets are cut to whole numbers because vector_heading is given integers; the fraction
    // of a unit is lost.
    const std::int32_t dz = recomp::trunc_to_s32(b.w.home_z() - b.self.pos(2));
    const std::int32_t dx = recomp::trunc_to_s32(b.w.home_x() - b.self.pos(0));
    const float home = recomp::s32_to_f32(game::vector_heading(b.rdram, b.ctx, dz, dx));
    const float diff = game::heading_difference(b.rdram, b.ctx, b.self.rotation(1), home);
    // Halving the gap each frame closes it smoothly: 80 degrees off becomes 40, then 20, then 10.
    b.self.set_rotation(1, gb::wrap_degrees(b.self.rotation(1) + diff * 0.5f));
}

void home_turn(const Boss& b) {
    if (b.tick() > 0) {
        turn_home(b);
    } else {
        b.go(kHomeLeapStart);
    }
}

void home_leap_start(const Boss& b) {
    game::set_animation(b.rdram, b.ctx, b.slot, 11);
    game::play_sound(b.rdram, b.ctx, 118, gb::kSpawnChannel);
    b.w.set_timer(90);
    b.w.set_climb(6.0f);
    // The speed is fixed and does not depend on how far home is: 2.5 over about 90 frames covers
    // some 225 units along the heading reached in home_turn.
    b.w.set_speed(2.5f);
    b.go(kLeap);
}

// ---- dodging shots, recoiling from hits, leaping at the target

void dodge_start(const Boss& b) {
    game::set_animation(b.rdram, b.ctx, b.slot, 10);
    // The longest a dodge lasts; it ends sooner once no shot is near. The speed is left alone, so
    // the dodge begins with that of the state it interrupted.
    b.w.set_timer(120);
    b.go(kDodge);
}

void dodge(const Boss& b) {
    if (b.tick() <= 0) {
        b.go(kTargetLeapStart);
    }
    if (b.w.speed() >= 0.0f) {
        b.w.set_speed(game::minus(b.w.speed(), game::kJawBossDodgeBrake.load(b.rdram)));
    }
    // Reads the speed again, so a frame in which the brake takes it below zero also gets the
    // opposite push. Together the two steps hold the speed around zero.
    if (b.w.speed() < 0.0f) {
        b.w.set_speed(game::plus(b.w.speed(), game::kJawBossDodgeRecoil.load(b.rdram)));
    }
    b.walk();
    // Tested after the walk, so when no shot is near the leap at the target replaces even a
    // kHomeStart set by the ground step.
    if (!b.shot_near()) {
        b.go(kTargetLeapStart);
    }
}

void recoil_start(const Boss& b) {
    // hit has already stored the lowered points when this comparison is made.
    game::set_animation(b.rdram, b.ctx, b.slot, b.self.hit_points() < b.w.landing_hit_points() ? 6 : 7);
    b.w.set_timer(30);
    b.w.set_speed(-1.0f);
    b.go(kRecoil);
}

void recoil(const Boss& b) {
    // Walking comes first, so in the last frame the choice below replaces a kHomeStart from this
    // step. In earlier frames lost ground cuts the recoil short.
    b.walk();
    if (b.tick() <= 0) {
        b.go(b.shot_near() ? kDodgeStart : kPauseStart);
    }
}

void target_leap_start(const Boss& b) {
    game::set_animation(b.rdram, b.ctx, b.slot, 11);
    b.w.set_timer(90);
    b.w.set_climb(6.0f);
    // Spreads the distance over the 90 frames of the leap: a target 270 away gives 3.0 a frame.
    // Both speed and heading are fixed at take-off, so a target that moves on is not followed.
    b.w.set_speed(b.dq / 90.0f);
    b.self.set_rotation(1, recomp::s32_to_f32(game::heading_between(b.rdram, b.ctx, b.slot, b.target)));
    b.go(kLeap);
}

// One step of a leap: along the yaw with the climb speed through the sphere test; a leap ends
// only after a step that met a floor.
void leap_step(const Boss& b) {
    game::set_velocity(b.rdram, b.ctx, b.slot, b.w.speed(), b.w.climb());
    recomp::call<void>(b.rdram, b.ctx, func_800180F0, game::kCollisionResult.address, stage(b.rdram), kGroundRadius, b.self.pos(0),
                       b.self.pos(1), b.self.pos(2), b.self.velocity(0), b.self.velocity(1), b.self.velocity(2));
    const game::CollisionResult result = gb::collision(b.rdram);
    for (std::uint32_t i = 0; i < 3; i++) {
        // The tested place is taken whether or not anything was met, unlike the ground step, since
        // a leap has to pass through open air.
        b.self.set_pos(i, result.position(i));
    }
    b.w.set_climb(game::minus(b.w.climb(), game::kJawBossLeapFall.load(b.rdram)));
    // Holds the timer up while in the air: at 1 with no floor it becomes 2, the next tick gives 1
    // and another step follows. Once a step records a floor at 1, the next tick gives 0 and leap
    // ends.
    if (result.recorded() == 0 && b.w.timer() <= 1) {
        b.w.set_timer(2);
    }
}

void leap(const Boss& b) {
    if (b.tick() <= 0) {
        game::play_sound(b.rdram, b.ctx, 7, gb::kSpawnChannel);
        b.go(kPauseStart);
    } else {
        leap_step(b);
    }
}

// ---- messages

void speak_pose(const Boss& b) {
    b.self.set_anim_mode(2);
    b.self.set_anim_bank(5);
    game::set_animation(b.rdram, b.ctx, b.slot, 0);
    gb::place_message_window(b.rdram);
}

void opening_message_start(const Boss& b) {
    speak_pose(b);
    b.go(kOpeningMessage);
}

void opening_message(const Boss& b) {
    game::set_animation(b.rdram, b.ctx, b.slot, 0);
    if (gb::message_open(b.rdram, b.ctx, kMessageGroup, static_cast<std::uint32_t>(b.w.message_choice()))) {
        return;
    }
    game::restore_message_window(b.rdram);
    // Frees the character that fall_in stopped, only after the message has closed.
    gb::suspend(b.rdram, b.player, false, kName);
    b.go(kPauseStart);
}

void closing_message_start(const Boss& b) {
    // The closing message waits here, frame after frame, until the character can be stopped.
    if (game::stop_character(b.rdram, b.ctx)) {
        speak_pose(b);
        b.go(kClosingMessage);
    }
}

void closing_message(const Boss& b) {
    game::set_animation(b.rdram, b.ctx, b.slot, 0);
    // The low bit of the opening choice picks the message: choices 0 and 2 give 4, choices 1 and 3
    // give 5.
    const auto number = static_cast<std::uint32_t>(4 + (b.w.message_choice() & 1));
    if (gb::message_open(b.rdram, b.ctx, kMessageGroup, number)) {
        return;
    }
    gb::suspend(b.rdram, b.target, true, kName);
    gb::set_updates(b.rdram, false);
    game::restore_message_window(b.rdram);
    b.go(kDefeat);
}

// ---- the defeat

void defeat(const Boss& b) {
    // The victory is recorded before the smouldering begins, not when the reward appears.
    gb::mark_progress(b.rdram, gb::kBossDefeated);
    b.self.set_flags(b.self.flags() | game::objects::kDefeatMark);
    b.self.set_anim_mode(0);
    b.w.set_smoulder_toggle(1);
    b.go(kDefeatTimer);
}

void defeat_timer(const Boss& b) {
    b.w.set_defeat_timer(120);
    b.go(kSmoulderWait);
}

void smoulder_wait(const Boss& b) {
    b.w.set_defeat_timer(b.w.defeat_timer() - 1);
    if (b.w.defeat_timer() <= 0) {
        // The same counter serves both stages: 120 frames of stillness, then 300 of explosions.
        b.w.set_defeat_timer(300);
        b.w.set_toggle_countdown(5);
        gb::set_scene_light_target(b.rdram, 30.0f);
        b.go(kSmoulder);
    }
}

// On about 91 frames in 100: the toggle, one explosion around the boss and the light there.
void smoulder_step(const Boss& b) {
    if (game::random_below(b.rdram, b.ctx, 100) >= 91) {
        return;
    }
    // Every fifth step that gets this far flips the toggle between 1 and 0 and plays the sound.
    // Frames skipped by the random test do not count.
    if (b.w.toggle_countdown() != 0) {
        b.w.set_toggle_countdown(b.w.toggle_countdown() - 1);
        if (b.w.toggle_countdown() <= 0) {
            b.w.set_toggle_countdown(5);
            b.w.set_smoulder_toggle(1 - b.w.smoulder_toggle());
            game::play_sound(b.rdram, b.ctx, 12, gb::kEffectChannel);
        }
    }
    // Shifts a draw below 160 to the range from -80 up to 80, so explosions fall on both sides of
    // the boss; the height is only ever added upwards.
    const float a = game::random_float_below(b.rdram, b.ctx, 160) - 80.0f;
    const float h = game::random_float_below(b.rdram, b.ctx, 80);
    const float c = game::random_float_below(b.rdram, b.ctx, 160) - 80.0f;
    const game::Point at{b.self.pos(0) + a, b.self.pos(1) + h, b.self.pos(2) + c};
    game::spawn_slot(b.rdram, b.ctx, game::kinds::kEffects, game::types::kExplosion, at);
    // Drawn into variables first because C++ leaves the order of evaluating call arguments open.
    // Declared this way, red, green and blue always take the random numbers in that order.
    const std::uint32_t red = game::random_number(b.rdram, b.ctx), green = game::random_number(b.rdram, b.ctx), blue = game::random_number(b.rdram, b.ctx);
    gb::light_explosion(b.rdram, at, game::kJawBossSmoulderLightLoss.load(b.rdram), red, green, blue);
}

void smoulder(const Boss& b) {
    b.w.set_defeat_timer(b.w.defeat_timer() - 1);
    if (b.w.defeat_timer() <= 0) {
        // The last frame still makes its explosion step; kLeave runs in the next one.
        b.go(kLeave);
    }
    smoulder_step(b);
}

void leave(const Boss& b) {
    // A result of 0 for the flag gives the life pickup, which also has its behaviour installed;
    // otherwise the lesser reward appears without one.
    const bool reward = recomp::call<std::int32_t>(b.rdram, b.ctx, func_80076FA0, kRewardFlag) == 0;
    const std::int32_t s = game::spawn_slot(b.rdram, b.ctx, game::kinds::kStageObjects, reward ? game::types::kLifePickup : game::types::kLesserReward, gb::above(b.self, 70.0f));
    if (reward) {
        game::install(b.rdram, b.ctx, s, game::address_of::func_8002D07C);
    }
    gb::light_record(b.rdram, 2).set_kind(game::GameLight::kOff);
    // Must come after the reward has been placed by the boss's position. From here on the boss's
    // own words are not touched, and run_state returns false so that common_end does not run on
    // the freed slot.
    game::free_object(b.rdram, b.ctx, b.slot);
    gb::set_scene_light_target(b.rdram, 255.0f);
    gb::hold_camera(b.rdram, false);
    gb::suspend(b.rdram, b.player, false, kName);
    gb::set_updates(b.rdram, true);
}

// ---- the frame

void common_end(const Boss& b) {
    if (b.w.flash_frames() != 0) {
        b.w.set_flash_frames(b.w.flash_frames() - 1);
        const game::GameLight flash = gb::light_record(b.rdram, 1);
        // The flash fades evenly: 5 frames stored by a hit become 4 in the same frame, for a
        // brightness of 252, then 189, 126, 63 and 0, where the light is switched off.
        flash.set_brightness(recomp::s32_to_f32(63 * b.w.flash_frames()));
        if (b.w.flash_frames() <= 0) {
            flash.set_kind(game::GameLight::kOff);
        }
    }
    gb::hold_camera(b.rdram, true);
    gb::follow(b.rdram, b.ctx, b.player, b.slot);
    if (const auto q = b.target_object(); q && q->hit_points() <= 0) {
        // Comes after the hold above so that it has the last word: a target without hit points
        // releases the camera each frame.
        gb::hold_camera(b.rdram, false);
    }
}

// Runs the state; false when the state ended the frame.
bool run_state(const Boss& b) {
    switch (b.state()) {
        // The set-up and the first step of the fall share a frame.
        case kFallIn: fall_in(b); falling(b); break;
        case kFalling: falling(b); break;
        case kPauseStart: pause_start(b); break;
        case kPause: pause(b); break;
        case kBackOffStart: back_off_start(b); break;
        case kBackOff: back_off(b); break;
        case kLungeStart: lunge_start(b); break;
        case kLunge: lunge(b); break;
        case kLungeSlowing: lunge_slowing(b); break;
        case kSnapStart: snap_start(b); break;
        case kSnapping: snapping(b); break;
        case kFinalBiteStart: final_bite_start(b); break;
        case kFinalBite: final_bite(b); break;
        case kFarChoice: far_choice(b); break;
        case kRoarTurn: roar_turn(b); break;
        case kRoarStart: roar_start(b); break;
        case kRoar: roar(b); break;
        case kRushStart: rush_start(b); break;
        case kRush: rush(b); break;
        case kHomeStart: home_start(b); break;
        case kHomeTurn: home_turn(b); break;
        case kHomeLeapStart: home_leap_start(b); break;
        case kDodgeStart: dodge_start(b); break;
        case kDodge: dodge(b); break;
        case kRecoilStart: recoil_start(b); break;
        case kRecoil: recoil(b); break;
        case kTargetLeapStart: target_leap_start(b); break;
        case kLeap: leap(b); break;
        case kOpeningMessageStart: opening_message_start(b); break;
        case kOpeningMessage: opening_message(b); break;
        case kClosingMessageStart: closing_message_start(b); break;
        case kClosingMessage: closing_message(b); break;
        case kDefeat: defeat(b); break;
        case kDefeatTimer: defeat_timer(b); break;
        case kSmoulderWait: smoulder_wait(b); break;
        case kSmoulder: smoulder(b); break;
        case kLeave: leave(b); return false;
        default: break;  // 904 to 908 and any other state: nothing
    }
    return true;
}

}  // namespace leaping_jaw
}  // namespace

// The leaping jaw boss's behaviour.
void func_8004B290(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace leaping_jaw;
    game::objects::run_behaviour(rdram, ctx, 0x68, kName, [&](std::int32_t slot, const GameObject& self) {
        const LeapingJawBoss w(rdram, self.address());
        const std::int32_t player = gb::character_slot(rdram);
        const std::int32_t target = w.target();
        const Boss b{rdram, ctx, slot, self, w, player, target, game::distance_between(rdram, ctx, slot, target)};
        gb::scene_camera(rdram).set_desired_heading(recomp::s32_to_f32(game::heading_between(rdram, ctx, player, slot)));
        // Runs before the dodge check: a hit moves the state above kHomeStart, so the check below
        // cannot turn its recoil into a dodge.
        handle_shot(b);
        // Only a distant target lets a shot interrupt an attack. With a shot 280 away, a target at
        // 250 makes the boss dodge, while at 200 it carries on.
        if (b.state() >= kPauseStart &&
            game::nearest_of_kind(rdram, ctx, game::kinds::kProjectiles, slot, kShotRange) != -1 && b.dq > kFar &&
            b.state() < kHomeStart) {
            b.go(kDodgeStart);
        }
        if (run_state(b)) {
            common_end(b);
        }
    });
}

// The leaping jaw boss's ground step: its velocity through the sphere test; a step that meets no
// surface sends it home (state 500) and leaves it where it was.
void func_8004CCC4(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace leaping_jaw;
    // The step works from the object's address alone; the slot is accepted as the first argument
    // but not used.
    [[maybe_unused]] const auto [slot, address] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x40);
    const auto self = game::objects::object_at(rdram, address, __func__);
    if (!self) {
        return;
    }
    recomp::call<void>(rdram, ctx, func_800180F0, game::kCollisionResult.address, stage(rdram), kGroundRadius, self->pos(0), self->pos(1),
                       self->pos(2), self->velocity(0), self->velocity(1), self->velocity(2));
    const game::CollisionResult result = gb::collision(rdram);
    if (result.hits() == 0) {
        // The position is not stored on this path, so the boss does not step off the edge, and
        // home_start takes over in the next frame unless the caller sets another state afterwards.
        self->set_state(kHomeStart);
        return;
    }
    for (std::uint32_t i = 0; i < 3; i++) {
        self->set_pos(i, result.position(i));
    }
}
