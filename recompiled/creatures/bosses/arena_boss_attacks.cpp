// The arena boss's attacks, run inside its frame (`arena_boss.cpp`): homing shots (one to five,
// more as the fight goes on), a burst of flashes with a fading chase through the air, a run at
// the character on the ground, and a weapon taken out of its own model, hurled straight ahead and
// pulled back. Game thread only.
#include <cstdint>
#include <optional>

#include "creatures/bosses/arena_boss.hpp"
#include "creatures/bosses/boss_steps.hpp"
#include "objects/draw_entries.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/creatures/bosses_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace {
namespace arena_boss_attacks {

namespace bs = game::boss_steps;
namespace obj = game::objects;
using namespace game::arena_boss;
using bs::Boss;
using game::ArenaBoss;
using game::ArenaThrow;
using game::GameObject;

constexpr std::int32_t kFireFrame = 44, kNextShotFrame = 40;
constexpr std::uint32_t kWeaponPart = 14;  // the boss's model part that holds the weapon
constexpr std::uint32_t kHidden = 0xFFFF;  // a model part's frame that draws nothing
constexpr std::int32_t kLongestPush = 60;

// ---- shots ------------------------------------------------------------------------------------------

void shots(const Boss& b, const ArenaBoss& w) {
    w.set_selection(kCalm);
    game::set_animation(b.rdram, b.ctx, b.slot, 4);
    w.set_hum_timer(kHumPeriod);
    w.set_frames(92);
    const std::int32_t begun = w.attacks_begun();
    w.set_shots_left(begun < 10 ? 1 : begun < 20 ? 2 : begun < 30 ? 3 : begun < 40 ? 4 : 5);
    w.set_shot_attack(1);
    b.self.set_state(kShotsAim);
}

void shots_aim(const Boss& b, const ArenaBoss& w) {
    if (bs::run_out(w)) {
        w.set_hum_timer(ArenaBoss::kHumOff);
        w.set_selection(kAgitated);
        game::set_animation(b.rdram, b.ctx, b.slot, 1);
        w.set_frames(72);
        b.self.set_state(kShotsFire);
    }
    b.turn(8.0f);
}

// Each shot leaves when the counter reaches 44, after the boss has turned toward the character.
void shots_fire(const Boss& b, const ArenaBoss& w) {
    if (bs::run_out(w)) {
        w.set_shots_left(w.shots_left() - 1);
        if (w.shots_left() < 1) {
            b.self.set_state(kReady);
        } else {
            game::set_animation(b.rdram, b.ctx, b.slot, 1);
            w.set_frames(72);
        }
    }
    const std::int32_t n = w.frames();
    if (n > kFireFrame) {
        b.turn(8.0f);
    }
    if (n == kFireFrame && w.shot_attack() == 1) {
        const std::int32_t s = game::spawn_slot(b.rdram, b.ctx, game::kinds::kShots, game::types::kGlowShot, {0.0f, 0.0f, 0.0f, 0.0f, b.self.rotation(1)});
        if (const auto shot = game::found_object(b.rdram, s, "func_80054670")) {
            game::play_sound(b.rdram, b.ctx, 18, 2);
            game::set_behaviour(b.rdram, b.ctx, s, game::address_of::func_800543A4);
            bs::place_around(b.rdram, b.ctx, *shot, b.self, 330.0f, 30.0f, 40.0f);
            game::set_velocity(b.rdram, b.ctx, s, 1.0f, 0.0f);
        }
    } else if (n == kNextShotFrame && w.shots_left() >= 2) {
        w.set_frames(1);  // the next frame starts the next shot
    }
}

// ---- flashes and chase ------------------------------------------------------------------------------------

void flashes(const Boss& b, const ArenaBoss& w) {
    game::set_animation(b.rdram, b.ctx, b.slot, 0);
    game::play_sound(b.rdram, b.ctx, 8, 2);
    const GameObject& o = b.self;
    for (int i = 0; i < 20; i++) {
        const std::int32_t f = game::spawn_slot(b.rdram, b.ctx, game::kinds::kEffects, game::types::kHitPuff, {o.pos(0), o.pos(1), o.pos(2)});
        if (game::found_object(b.rdram, f, "func_80054670")) {
            game::set_behaviour(b.rdram, b.ctx, f, game::address_of::func_8004ED68);
        }
    }
    o.set_colour(3, 90);
    w.set_frames(90);
    o.set_state(kFlashesWait);
}

void flashes_wait(const Boss& b, const ArenaBoss& w) {
    if (bs::run_out(w)) {
        game::set_animation(b.rdram, b.ctx, b.slot, 4);
        w.set_hum_timer(kHumPeriod);
        w.set_frames(240);
        b.self.set_state(kChase);
    }
}

// Through the air toward a point 30 above the character, never faster than 7 on an axis.
void chase_step(const Boss& b) {
    bs::steer_toward(b.rdram, b.ctx, b.self, b.player, 0.1f, 30.0f);
    bs::clamp_velocity(b.rdram, b.ctx, b.self, 7.0f, 7.0f, 7.0f);
    b.turn(16.0f);
    b.move();
}

void chase(const Boss& b, const ArenaBoss& w) {
    if (bs::run_out(w)) {
        w.set_frames(120);
        b.self.set_state(kFadingChase);
    }
    chase_step(b);
}

void fading_chase(const Boss& b, const ArenaBoss& w) {
    const GameObject& o = b.self;
    if (o.colour(3) != 0) {
        o.set_colour(3, static_cast<std::uint8_t>(o.colour(3) - 1));
    }
    if (bs::run_out(w)) {
        w.set_hum_timer(ArenaBoss::kHumOff);
        game::play_sound(b.rdram, b.ctx, 8, 2);
        game::set_animation(b.rdram, b.ctx, b.slot, 0);
        w.set_selection(kCalm);
        w.set_frames(120);
        o.set_state(kLanding);
    }
    chase_step(b);
}

// Drops back to the ground and fades in; the attack ends once it stands there solid.
void landing(const Boss& b) {
    const GameObject& o = b.self;
    const double k = b.data(game::kArenaLandingDamping);
    o.set_velocity(0, game::times(o.velocity(0), k));
    o.set_velocity(2, game::times(o.velocity(2), k));
    o.set_velocity(1, o.velocity(1) - game::kGravity.load(b.rdram) / 4.0f);
    b.move();
    if (o.colour(3) != 255) {
        o.set_colour(3, static_cast<std::uint8_t>(o.colour(3) + 1));
    }
    if (bs::met_stage(b.rdram) && o.colour(3) == 255) {
        o.set_state(kReady);
    }
}

// ---- run ----------------------------------------------------------------------------------------------------

void run_start(const Boss& b, const ArenaBoss& w) {
    game::set_animation(b.rdram, b.ctx, b.slot, 5);
    w.set_frames(300);
    w.set_previous_rate(0);
    b.self.set_anim_speed(128);
    b.self.set_state(kRun);
}

// Runs at the character with a speed and an animation rate set by the distance, until the
// counter runs out or the boss touches an object.
void run(const Boss& b, const ArenaBoss& w) {
    const GameObject& o = b.self;
    const bool over = bs::run_out(w);
    w.set_previous_rate(o.anim_speed());
    if (over || bs::first_contact(b.rdram, b.slot) != -1) {
        w.set_selection(kCalm);
        game::set_animation(b.rdram, b.ctx, b.slot, 4);
        w.set_hum_timer(kHumPeriod);
        w.set_frames(72);
        o.set_state(kRunEnd);
    }
    if (b.dist < 200.0f) {
        o.set_anim_speed(256);
        w.set_speed(4.0f);
    } else if (b.dist < 250.0f) {
        o.set_anim_speed(1);
        w.set_speed(0.0f);
    } else if (b.dist < 400.0f) {
        o.set_anim_speed(150);
        w.set_speed(2.0f);
    } else {
        o.set_anim_speed(128);
        w.set_speed(game::kArenaFarRunSpeed.load(b.rdram));
    }
    if (o.anim_speed() != w.previous_rate()) {
        o.set_anim_countdown(0);
    }
    if (w.speed() > 0.0f) {
        b.turn(8.0f);
        game::set_velocity(b.rdram, b.ctx, b.slot, w.speed(), -1.0f);
        b.move();
    }
}

void run_end(const Boss& b, const ArenaBoss& w) {
    if (bs::run_out(w)) {
        w.set_hum_timer(ArenaBoss::kHumOff);
        w.set_selection(kAgitated);
        b.self.set_state(kReady);
    }
}

// ---- the throw -------------------------------------------------------------------------------------------------

void throw_start(const Boss& b, const ArenaBoss& w) {
    const ArenaThrow t(b.rdram, b.self.address());
    game::set_animation(b.rdram, b.ctx, b.slot, 2);
    w.set_frames(49);
    t.set_weapon(ArenaThrow::kNoWeapon);
    t.set_flight(0);
    b.self.set_state(kTakeUp);
}

// The weapon is done with: it is freed (when there is one), the boss's model gets its weapon part
// back and the attack winds down.
void end_throw(const Boss& b, const ArenaBoss& w, std::int32_t weapon) {
    game::set_animation(b.rdram, b.ctx, b.slot, 3);
    if (weapon != ArenaThrow::kNoWeapon) {
        game::free_object(b.rdram, b.ctx, weapon);
    }
    recomp::call(b.rdram, b.ctx, func_80024348, b.slot, kWeaponPart);
    w.set_frames(59);
    b.self.set_state(kThrowEnd);
}

// The weapon object takes the place of the boss's model part 14, in the boss's hand. False when
// the spawn failed (tried again next frame).
bool take_up(const Boss& b, const ArenaBoss& w, const ArenaThrow& t) {
    t.set_weapon(game::spawn_slot(b.rdram, b.ctx, game::kinds::kShots, game::types::kWeapon, {0.0f, 0.0f, 0.0f}));
    const auto weapon = game::found_object(b.rdram, t.weapon(), "func_80054670");
    if (!weapon) {
        return false;
    }
    game::play_sound(b.rdram, b.ctx, 17, 2);
    if (weapon->first_entry() == GameObject::kNoEntries) {
        end_throw(b, w, t.weapon());
        return true;  // the push of this frame still acts on the freed slot
    }
    if (game::found_object(b.rdram, weapon->child(), "func_80054670")) {
        game::set_scale(b.rdram, b.ctx, weapon->child(), 1.0f);
    }
    weapon->set_default_render_mode(1);
    weapon->set_model_number(7);
    weapon->set_flags(0x420);
    for (std::uint32_t i = 0; i < 4; i++) {
        weapon->set_colour(i, 255);
    }
    weapon->set_render_mode(1);
    const auto part = obj::object_entry(b.rdram, *weapon, 0);
    if (part) {
        part->set_display_list(78);
        part->set_base_display_list(78);
        part->set_contact_shape(2);
        part->set_contact_size(0, 35.0f);
        part->set_contact_size(1, 30.0f);
    }
    game::set_scale(b.rdram, b.ctx, t.weapon(), 1.0f);
    game::set_behaviour(b.rdram, b.ctx, t.weapon(), 0);
    bs::place_around(b.rdram, b.ctx, *weapon, b.self, b.self.rotation(1) - 10.0f, 50.0f, 42.0f);
    recomp::call(b.rdram, b.ctx, func_800242F0, b.slot, kWeaponPart, kHidden);
    if (part) {
        for (std::uint32_t i = 0; i < 3; i++) {
            part->set_anim_rotation(i, 0.0f);
        }
    }
    weapon->set_rotation(0, 270.0f);
    weapon->set_rotation(2, 0.0f);
    weapon->set_rotation(1, b.self.rotation(1));
    return true;
}

// Straight ahead at 8.0 with a trail until it hits the stage (or, from state 302 on, has flown
// more than 60 frames); then a burst of puffs and the recall.
void push(const Boss& b, const ArenaThrow& t, const GameObject& weapon, bool longest) {
    game::set_velocity(b.rdram, b.ctx, t.weapon(), 8.0f, 0.0f);
    recomp::call(b.rdram, b.ctx, b.mover, weapon.address());
    t.set_flight(t.flight() + 1);
    if ((longest && t.flight() > kLongestPush) || bs::met_stage(b.rdram)) {
        for (int i = 0; i < 30; i++) {
            recomp::call(b.rdram, b.ctx, func_80068264, weapon.address(), 50.0f, 0.0f);
        }
        game::play_sound(b.rdram, b.ctx, 17, 2);
        b.self.set_state(kRecall);
    }
    recomp::call(b.rdram, b.ctx, func_8006846C, weapon.address(), 15.0f, 0.0f, weapon.rotation(1) + 180.0f, 1.0f, 0.0f);
}

// The weapon of a throw in flight; nothing when no take-up succeeded (-1) or the word names no
// slot.
std::optional<GameObject> thrown(const Boss& b, const ArenaThrow& t) { return game::found_object(b.rdram, t.weapon(),
                                                                                                 "func_80054670"); }

void take_up_and_push(const Boss& b, const ArenaBoss& w) {
    const ArenaThrow t(b.rdram, b.self.address());
    if (bs::run_out(w)) {
        b.self.set_state(kPush);
    }
    if (w.frames() > 11) {
        b.turn(8.0f);
        return;
    }
    if (t.weapon() == ArenaThrow::kNoWeapon && !take_up(b, w, t)) {
        return;
    }
    if (const auto weapon = thrown(b, t)) {
        push(b, t, *weapon, false);
    }
}

// A throw whose every take-up failed has no weapon: it ends as a recall does.
void push_on(const Boss& b, const ArenaBoss& w) {
    const ArenaThrow t(b.rdram, b.self.address());
    if (const auto weapon = thrown(b, t)) {
        push(b, t, *weapon, true);
    } else {
        end_throw(b, w, ArenaThrow::kNoWeapon);
    }
}

// Back along the same line, without collision, for as many frames as it flew.
void recall(const Boss& b, const ArenaBoss& w) {
    const ArenaThrow t(b.rdram, b.self.address());
    if (!thrown(b, t)) {
        end_throw(b, w, ArenaThrow::kNoWeapon);
        return;
    }
    game::set_velocity(b.rdram, b.ctx, t.weapon(), -8.0f, 0.0f);
    game::move_by_velocity(b.rdram, b.ctx, t.weapon());
    t.set_flight(t.flight() - 1);
    if (t.flight() < 1) {
        end_throw(b, w, t.weapon());
    }
}

void throw_end(const Boss& b, const ArenaBoss& w) {
    if (bs::run_out(w)) {
        b.self.set_state(kReady);
    }
}

}  // namespace arena_boss_attacks
}  // namespace

namespace game::arena_boss {

bool run_attack(const boss_steps::Boss& b, const ArenaBoss& w, std::int32_t state) {
    using namespace arena_boss_attacks;
    switch (state) {
        case kShots: shots(b, w); break;
        case kShotsAim: shots_aim(b, w); break;
        case kShotsFire: shots_fire(b, w); break;
        case kFlashes: flashes(b, w); break;
        case kFlashesWait: flashes_wait(b, w); break;
        case kChase: chase(b, w); break;
        case kFadingChase: fading_chase(b, w); break;
        case kLanding: landing(b); break;
        case kRunStart: run_start(b, w); break;
        case kRun: run(b, w); break;
        case kRunEnd: run_end(b, w); break;
        case kThrowStart: throw_start(b, w); break;
        case kTakeUp: take_up_and_push(b, w); break;
        case kPush: push_on(b, w); break;
        case kRecall: recall(b, w); break;
        case kThrowEnd: throw_end(b, w); break;
        default: return false;
    }
    return true;
}

}  // namespace game::arena_boss
