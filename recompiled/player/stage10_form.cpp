// The stage-10 form: the current character flying a cone around the stage's centre. The stick
// turns it around the centre and moves it inside a band that rises every frame; the stage geometry
// and touching objects hurt and knock it back; at the top it ends the stage (goal) or follows a
// stored path toward a reward object while a camera eye and rig frame both. Game thread only,
// inside the object manager's pass over the slots (the dispatcher and the camera eye's behaviour).
#include <optional>
#include <string>

#include "port_hooks/cheat_hooks.hpp"
#include "player/player_common.hpp"
#include "recompiled/game_functions.hpp"
#include "shared/game_objects.hpp"
#include "shared/character_input.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace pl = game::player;
namespace obj = game::objects;
using game::GameObject;
using game::Stage10Form;

namespace {
namespace stage10_form {

enum Mode : std::uint16_t { kFlying = 0, kAirAttack = 7, kAttack = 8, kHurt = 10, kMiss = 11, kRewardApproach = 12,
                            kRewardWait = 13, kGoal = 15 };
enum Knockback : std::int16_t { kWallOnLeft = 1, kWallOnRight = 2, kHitByObject = 3 };

constexpr std::int16_t kHitCooldown = 70, kWallCooldown = 10;
constexpr std::int16_t kHurtAnimation = 10;
constexpr std::int32_t kWallDamage = 20;
constexpr float kBand = 50.0f, kRisePerFrame = 1.5f, kBaseRadius = 600.0f, kHurtClimb = -0.5f, kRollStep = 2.0f;
constexpr float kArrivalDistance = 5.0f, kApproachDivisor = 60.0f;
constexpr std::uint32_t kChannel = 1, kFirstContact = 2, kSecondContact = 5;
constexpr std::uint32_t kPathPointBytes = 12;
// The progress flags that choose the end at the top: the goal, or the reward's value.
constexpr std::uint32_t kGoalReachedLow = 0x00020000, kBetterRewardHigh = 0x00000400;
constexpr std::uint16_t kBetterReward = 38, kReward = 49;
// The reward sequence's place.
constexpr float kRewardX = 1.0f, kRewardY = 6623.0f, kRewardZ = -20.0f, kRewardTurn = 30.0f, kEyeFraction = 2.5f;
constexpr std::uint32_t kRewardWaiting = 4;
constexpr std::uint8_t kRewardCamera = 12;

bool ends_motion(std::uint16_t mode) {
    return mode == kMiss || mode == kRewardApproach || mode == kRewardWait || mode == kGoal;
}

void store_health(std::uint8_t* rdram, const GameObject& o, std::int32_t value) {
    o.set_hit_points(zentorik::cheats::filter_health_store(rdram, o.hit_points_address(), value));
}

void enter_hurt(const GameObject& o) {
    o.set_anim_countdown(0);
    o.set_anim_id(kHurtAnimation);
    o.set_player_mode(kHurt);
    o.set_anim_frame(0);
}

void restart_animation(const GameObject& o, std::int16_t animation) {
    o.set_anim_countdown(0);
    o.set_anim_id(animation);
    o.set_anim_frame(0);
}

// The reward sequence's objects follow slots that a full slot range may have left at -1: those
// are skipped without a word; any other slot outside the table is reported once.
std::optional<GameObject> followed(std::uint8_t* rdram, std::int32_t slot, const char* function) {
    if (slot == GameObject::kNoObject) {
        return std::nullopt;
    }
    return obj::slot_object(rdram, slot, function);
}

std::int32_t slot_word(std::uint32_t word) { return static_cast<std::int16_t>(recomp::low_half(word)); }

// The camera rig of the reward sequence (its slot in the camera record).
std::optional<game::RewardCamera> reward_rig(std::uint8_t* rdram, const char* function) {
    const std::int32_t slot = static_cast<std::int16_t>(game::CameraState(rdram, game::kCameraState).reward_rig());
    if (const auto rig = followed(rdram, slot, function)) {
        return game::RewardCamera(rdram, rig->address());
    }
    return std::nullopt;
}

void turn_and_climb(std::uint8_t* rdram, const pl::Player& p) {
    const game::StickBlock stick = pl::stick(rdram, p.character);
    if (stick.deflected() != 1) {
        return;
    }
    const Stage10Form f(rdram, p.object.address());
    f.set_turn_rate(recomp::f64_to_f32(recomp::s32_to_f64(stick.corrected(0)) * game::kStage10StickFactors.load(rdram, 0)));
    f.set_climb_rate(recomp::f64_to_f32(recomp::s32_to_f64(stick.corrected(1)) * game::kStage10StickFactors.load(rdram, 1)));
}

// The start of the reward sequence: the reward object, the camera eye between it and the
// character, the camera's reward mode and the rig that frames both.
void start_reward(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o, std::uint16_t reward) {
    const std::int32_t a = game::spawn_slot(rdram, ctx, game::kinds::kEffects, game::types::kCarrier, {kRewardX, kRewardY, kRewardZ, 0.0f, kRewardTurn});
    if (const auto object = followed(rdram, a, "func_800785CC")) {
        game::set_behaviour(rdram, ctx, a, game::address_of::func_80039254);
        const game::RewardObject r(rdram, object->address());
        r.set_signals(kRewardWaiting);
        r.set_reward(reward);
    }
    const std::int32_t b = game::spawn_slot(rdram, ctx, game::kinds::kSceneActors, game::types::kRig, {0.0f, 0.0f, 0.0f}, game::ShadowChild::kWithout);
    if (const auto eye = followed(rdram, b, "func_800785CC")) {
        game::set_behaviour(rdram, ctx, b, game::address_of::func_800790FC);
        const game::RewardCamera e(rdram, eye->address());
        e.set_first(static_cast<std::uint32_t>(a));
        const game::PlayState play(rdram, game::kPlayState);
        e.set_second(static_cast<std::uint32_t>(std::int32_t{pl::record(rdram, play.current_character()).object_slot()}));
        e.set_fraction(kEyeFraction);
    }
    const game::CameraState camera(rdram, game::kCameraState);
    camera.set_collision(0);
    camera.set_mode(kRewardCamera);
    const std::int32_t r = game::spawn_slot(rdram, ctx, game::kinds::kSceneActors, game::types::kRig, {o.pos(0), o.pos(1), o.pos(2)}, game::ShadowChild::kWithout);
    camera.set_reward_rig(recomp::low_half(static_cast<std::uint32_t>(r)));
    if (const auto rig = followed(rdram, r, "func_800785CC")) {
        game::set_behaviour(rdram, ctx, r, game::address_of::func_800064F0);
        const game::RewardCamera c(rdram, rig->address());
        c.set_first(static_cast<std::uint32_t>(a));
        c.set_second(static_cast<std::uint32_t>(b));
    }
}

// The top of the climb: the goal, or the reward approach along path 0.
void reach_top(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o, const Stage10Form& f) {
    const game::PlayerPlayState play(rdram, game::kPlayState);
    std::uint16_t reward = 0;
    if ((play.progress_low() & kGoalReachedLow) == 0) {
        reward = (play.progress_high() & kBetterRewardHigh) != 0 ? kBetterReward : kReward;
    }
    restart_animation(o, 0);
    f.set_path(0);
    f.set_path_point(0);
    f.set_arrival_distance(kArrivalDistance);
    f.set_approach_divisor(kApproachDivisor);
    if (reward == 0) {
        o.set_player_mode(kGoal);
        f.set_reward_started(0);
        return;
    }
    o.set_player_mode(kRewardApproach);
    f.set_reward_started(1);
    start_reward(rdram, ctx, o, reward);
}

void motion(std::uint8_t* rdram, RegisterContext* ctx, const pl::Player& p) {
    const GameObject& o = p.object;
    const Stage10Form f(rdram, o.address());
    if (ends_motion(o.player_mode())) {
        return;
    }
    const float heading = game::wrap_angle(rdram, ctx, f.circle_heading() + f.turn_rate());
    f.set_circle_heading(heading);
    float offset = f.height_offset() + f.climb_rate();
    if (offset < -kBand) {
        offset = -kBand;
    }
    if (offset > kBand) {
        offset = kBand;
    }
    f.set_height_offset(offset);
    f.set_base_height(game::plus(f.base_height(), kRisePerFrame));
    const float y = f.height_offset() + f.base_height();
    const float h = game::radians(rdram, heading, game::kStage10Radians);
    const float radius = (y - game::kStage10Cone.load(rdram, 0)) * game::kStage10Cone.load(rdram, 1) + kBaseRadius;
    const float x = radius * game::sine(rdram, ctx, h);
    const float z = radius * game::cosine(rdram, ctx, h);
    f.set_facing(game::wrap_angle(rdram, ctx, heading + 180.0f));

    const game::CollisionResult r = pl::collision_record(rdram, p.character);
    const std::uint32_t stage = game::PlayerPlayState(rdram, game::kPlayState).stage();
    recomp::call<void>(rdram, ctx, func_80019058, r.address(), stage, pl::collision_radius(rdram, o), o.pos(0), o.pos(1), o.pos(2),
                       x - o.pos(0), y - o.pos(1), z - o.pos(2));
    if (o.player_mode() != kGoal && r.hits() != 0) {
        if (o.player_mode() != kHurt) {
            pl::play_type_sound(rdram, ctx, game::kHurtSounds, o.type(), kChannel);
            store_health(rdram, o, o.hit_points() - kWallDamage);
        }
        if (o.hit_points() < 1) {
            store_health(rdram, o, 0);
            o.set_player_mode(kMiss);
        } else {
            enter_hurt(o);
            const std::uint32_t wall = static_cast<std::uint32_t>(game::vector_heading(rdram, ctx, recomp::trunc_to_s32(100.0f * r.normal(2)),
                                                                                       recomp::trunc_to_s32(100.0f * r.normal(0))));
            const float d = game::heading_difference(rdram, ctx, heading, recomp::u32_to_f32(wall));
            f.set_knockback(d > 0.0f ? kWallOnLeft : kWallOnRight);
            f.set_damage_cooldown(kWallCooldown);
        }
    }
    o.set_pos(0, x);
    o.set_pos(1, y);
    o.set_pos(2, z);
    if (y > game::kStage10TopHeight.load(rdram) && o.player_mode() != kMiss) {
        reach_top(rdram, ctx, o, f);
    }
}

// The point of the path the form is heading for, or nothing when the path table or the path
// leads outside the console's memory (reported once).
std::optional<std::uint32_t> path_point(std::uint8_t* rdram, const Stage10Form& f) {
    const std::int32_t path = f.path();
    if (path < 0 || static_cast<std::uint32_t>(path) >= game::kStage10Paths.count()) {
        obj::report_once("stage-10 form: a path past the path table",
                         "stage-10 form: path " + std::to_string(path) + " is past the path table; the form stays");
        return std::nullopt;
    }
    const std::uint32_t point = recomp::load_u32(rdram, game::kStage10Paths + 4 * static_cast<std::uint32_t>(path)) +
                                kPathPointBytes * static_cast<std::uint32_t>(f.path_point());
    if (!recomp::console_memory_range_valid(point, kPathPointBytes)) {
        obj::report_once("stage-10 form: a path point lies outside the console's memory; the form stays");
        return std::nullopt;
    }
    return point;
}

// One step toward the current path point; 1 when the point reached is followed by the path's end.
std::int32_t follow_path(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o) {
    const Stage10Form f(rdram, o.address());
    const auto point = path_point(rdram, f);
    if (!point) {
        return 0;
    }
    const float k = f.approach_divisor() == 0.0f ? 1.0f : f.approach_divisor();
    float gap[3];
    for (std::uint32_t i = 0; i < 3; i++) {
        const float target = recomp::load_f32(rdram, *point + 4 * i);
        o.set_pos(i, o.pos(i) + (target - o.pos(i)) / k);
        gap[i] = target - o.pos(i);
    }
    const float d = game::square_root(rdram, ctx, gap[0] * gap[0] + gap[1] * gap[1] + gap[2] * gap[2]);
    if (!(d < f.arrival_distance())) {
        return 0;
    }
    f.set_path_point(f.path_point() + 1);
    const auto next = path_point(rdram, f);
    if (!next) {
        return 0;
    }
    const bool end = recomp::load_f32(rdram, *next) == 0.0f && recomp::load_f32(rdram, *next + 4) == 0.0f &&
                     recomp::load_f32(rdram, *next + 8) == 0.0f;
    return end ? 1 : 0;
}

void level_roll(std::uint8_t* rdram, RegisterContext* ctx, const Stage10Form& f) {
    if (f.roll() != 0.0f) {
        f.set_roll(game::wrap_angle(rdram, ctx, f.roll() + kRollStep));
    }
}

void reward_approach(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o, std::uint32_t slot) {
    const Stage10Form f(rdram, o.address());
    const auto rig = reward_rig(rdram, "func_80077DF0");
    if (recomp::call<std::int32_t>(rdram, ctx, func_80078F78, o.address()) == 0) {
        level_roll(rdram, ctx, f);
        if (rig) {
            const auto heading = game::heading_between(rdram, ctx, slot, static_cast<std::uint32_t>(slot_word(rig->first())));
            f.set_facing(recomp::s32_to_f32(static_cast<std::int16_t>(heading)));
        }
        return;
    }
    o.set_player_mode(kRewardWait);
    if (rig) {
        if (const auto reward = followed(rdram, slot_word(rig->first()), "func_80077DF0")) {
            const game::RewardObject r(rdram, reward->address());
            r.set_signals(r.signals() | game::RewardObject::kArrived);
        }
    }
}

void handlers(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o, std::uint32_t slot) {
    const auto both = [&](RecompiledFunction* fn) { recomp::call<void>(rdram, ctx, fn, o.address(), slot); };
    const auto one = [&](RecompiledFunction* fn) { recomp::call<void>(rdram, ctx, fn, o.address()); };
    switch (o.player_mode()) {
    case kFlying:
        one(func_800784C8);
        both(func_80074EE0);
        break;
    case kAirAttack: case kAttack:
        one(func_800784C8);
        both(func_80075BD8);
        break;
    case kHurt:
        one(func_80078554);
        break;
    case kMiss:
        one(func_8007835C);
        break;
    case kRewardApproach:
        reward_approach(rdram, ctx, o, slot);
        break;
    case kGoal: {
        const Stage10Form f(rdram, o.address());
        if (f.reward_started() == 0) {
            one(func_80078F78);
            level_roll(rdram, ctx, f);
        }
        one(func_800781E0);
        break;
    }
    default:  // 1 to 6, 9, 13, 14 and 16 on run no handler
        break;
    }
}

}  // namespace stage10_form
}  // namespace

namespace s10 = stage10_form;

// One frame of the stage-10 form of slot a0: stick, damage, the mode's handler, the motion on the
// cone, the publication of its position.
void func_80077DF0(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [slot_arg] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x28);
    const std::int32_t slot = obj::slot_argument(slot_arg);
    const auto o = obj::slot_object(rdram, slot, "func_80077DF0");
    if (!o) {
        return;
    }
    const auto p = pl::player_at(rdram, o->address(), "func_80077DF0");
    if (!p) {
        return;
    }
    const auto slot_u = static_cast<std::uint32_t>(slot);
    if (const auto input = game::character_input(rdram, p->character)) {
        recomp::call<void>(rdram, ctx, func_80073B80, input->hold_address(0), pl::stick(rdram, p->character).address());
    }
    recomp::call<void>(rdram, ctx, func_80078064, slot_u);
    s10::handlers(rdram, ctx, *o, slot_u);
    recomp::call<void>(rdram, ctx, func_800785CC, o->address());
    recomp::call<void>(rdram, ctx, func_80072FB0, o->address());
    const game::PlayState play(rdram, game::kPlayState);
    for (std::uint32_t i = 0; i < 3; i++) {
        play.set_player_pos(i, o->pos(i));
    }
    const std::uint16_t mode = o->player_mode();
    if (mode != s10::kRewardApproach && mode != s10::kRewardWait && mode != s10::kGoal) {
        const game::Stage10Form f(rdram, o->address());
        f.set_turn_rate(0.0f);
        f.set_climb_rate(0.0f);
        f.set_spare_rate(0.0f);
    }
}

// The stage-10 form's damage from a touching object (slot a0): hit points by the object's strength,
// the hurt knock-back and its 70-frame cooldown, or the miss.
void func_80078064(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [slot_arg] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    const std::int32_t slot = obj::slot_argument(slot_arg);
    const auto o = obj::slot_object(rdram, slot, "func_80078064");
    if (!o || s10::ends_motion(o->player_mode())) {
        return;
    }
    const Stage10Form f(rdram, o->address());
    if (f.damage_cooldown() != 0) {
        f.set_damage_cooldown(static_cast<std::int16_t>(f.damage_cooldown() - 1));
        if (f.damage_cooldown() != 0) {
            return;
        }
    }
    std::int32_t toucher = obj::contact(rdram, slot, s10::kFirstContact);
    if (toucher == obj::kNoContact) {
        toucher = obj::contact(rdram, slot, s10::kSecondContact);
    }
    if (toucher == obj::kNoContact) {
        return;
    }
    if (o->hit_points() != 0) {
        const auto t = obj::slot_object(rdram, toucher, "func_80078064");
        const float strength = t ? recomp::s32_to_f32(t->contact_damage()) : 0.0f;
        const float factor = pl::params(rdram, o->type()).damage_factor();
        s10::store_health(rdram, *o, recomp::trunc_to_s32(recomp::s32_to_f32(o->hit_points()) - strength * factor));
    }
    if (o->hit_points() < 1) {
        s10::store_health(rdram, *o, 0);
        o->set_player_mode(s10::kMiss);
        return;
    }
    pl::play_type_sound(rdram, ctx, game::kHurtSounds, o->type(), s10::kChannel);
    s10::enter_hurt(*o);
    f.set_knockback(s10::kHitByObject);
    f.set_damage_cooldown(s10::kHitCooldown);
}

// The stage-10 form's steering (player a0): the stick's deflection as turn and climb rates.
void func_800784C8(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [address] = recomp::args<std::uint32_t>(rdram, ctx);
    if (const auto p = pl::player_at(rdram, address, "func_800784C8")) {
        s10::turn_and_climb(rdram, *p);
    }
}

// The stage-10 form's steering while hurt (player a0): knocked away from the wall, or only down.
void func_80078554(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [address] = recomp::args<std::uint32_t>(rdram, ctx);
    const auto o = obj::object_at(rdram, address, "func_80078554");
    if (!o) {
        return;
    }
    const Stage10Form f(rdram, o->address());
    switch (f.knockback()) {
    case s10::kWallOnLeft:
        f.set_turn_rate(game::kStage10KnockbackTurns.load(rdram, 0));
        f.set_climb_rate(s10::kHurtClimb);
        break;
    case s10::kWallOnRight:
        f.set_turn_rate(game::kStage10KnockbackTurns.load(rdram, 1));
        f.set_climb_rate(s10::kHurtClimb);
        break;
    case s10::kHitByObject:
        f.set_climb_rate(s10::kHurtClimb);
        break;
    default:
        break;
    }
}

// The stage-10 form's motion (player a0): around the centre and up the rising band on the cone,
// the wall contact's damage and knock-back, and the end of the stage at the top.
void func_800785CC(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [address] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x48);
    if (const auto p = pl::player_at(rdram, address, "func_800785CC")) {
        s10::motion(rdram, ctx, *p);
    }
}

// One step of the stage-10 form (a0) along its stored path; v0 = 1 when the point just reached is
// the last before the path's end.
void func_80078F78(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [address] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    const auto o = obj::object_at(rdram, address, "func_80078F78");
    recomp::set_result(ctx, o ? s10::follow_path(rdram, ctx, *o) : 0);
}

// The reward sequence's camera eye (slot a0): at a fraction of the way from the reward object to
// the character.
void func_800790FC(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [slot_arg] = recomp::args<std::uint32_t>(rdram, ctx);
    const auto o = obj::slot_object(rdram, obj::slot_argument(slot_arg), "func_800790FC");
    if (!o) {
        return;
    }
    const game::RewardCamera eye(rdram, o->address());
    const auto from = s10::followed(rdram, static_cast<std::int32_t>(eye.first()), "func_800790FC");
    const auto to = s10::followed(rdram, static_cast<std::int32_t>(eye.second()), "func_800790FC");
    if (!from || !to) {
        return;
    }
    for (std::uint32_t i = 0; i < 3; i++) {
        o->set_pos(i, from->pos(i) + (to->pos(i) - from->pos(i)) * eye.fraction());
    }
}
