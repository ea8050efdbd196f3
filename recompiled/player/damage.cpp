// The player's damage step: hazards under it, objects touching it (a stomp from above hurts the
// object and bounces the player instead), the knockback by medium, and the death check that starts
// the miss. Hit points go through the port's health filter. Game thread only, inside the player
// dispatchers' frame, before the mode handler.
#include "player/player_common.hpp"
#include "port_hooks/cheat_hooks.hpp"
#include "recompiled/game_functions.hpp"
#include "shared/game_objects.hpp"
#include "shared/routines.hpp"

namespace pl = game::player;

namespace {
namespace damage {

// A player already in mode 11 or 15 skips the whole step. Modes 6 and 20 are the two from which a
// touch can count as a stomp.
constexpr std::uint16_t kMiss = 11, kGoal = 15, kJump = 6, kBigBounce = 20, kHurt = 10, kHurtInWater = 21, kHurtFlying = 22;
constexpr std::int16_t kHeavyHazard = 255, kLightHazard = 254;
constexpr std::int32_t kHeavyDamage = 50;
constexpr float kLightDamage = 20.0f, kHeavyHop = 30.0f, kLightHop = 5.0f, kStompBounce = 16.0f, kBigBounceSpeed = 50.0f;
constexpr float kKnockback = 800.0f, kKnockbackHop = 10.0f;
// Traced: set to 70 on frame N, it counts 69 to 1 on frames N+1 to N+69 and reaches 0 on N+70,
// which still returns early. Hazards and contacts are tested again on N+71.
constexpr std::int16_t kCooldown = 70;
constexpr std::int32_t kStompDamage = 10;
constexpr std::uint32_t kSoundOnly = 0x01, kBouncy = 0x80, kStompSound = 82, kChannel = 1;
constexpr std::uint8_t kStomped = 6, kHurtSequence = 2, kMissSequence = 3;
constexpr std::uint32_t kFirstContact = 2, kSecondContact = 5;

// Holds the player by reference, so it must not outlive the function that looked the player up.
// Gravity is read once, so every hop of one step uses the same value.
struct Frame {
    std::uint8_t* rdram;
    RegisterContext* ctx;
    const pl::Player& p;
    float gravity;
};

// The filter decides what is stored, so code that needs the resulting hit points reads them back
// instead of reusing value.
void store_health(std::uint8_t* rdram, const game::GameObject& o, std::int32_t value) {
    o.set_hit_points(zentorik::cheats::filter_health_store(rdram, o.hit_points_address(), value));
}

void hurt_reaction(const Frame& f) {
    f.p.words.set_damage_cooldown(kCooldown);
    pl::start_sequence(f.p.words, kHurtSequence);
    pl::play_type_sound(f.rdram, f.ctx, game::kHurtSounds, f.p.object.type(), kChannel);
}

// Used for hazards alone. knockback sets its own mode and animation, because contact has already
// reset the countdown and frame.
void enter_hurt(const game::GameObject& o, std::uint16_t mode, std::int16_t animation) {
    o.set_anim_countdown(0);
    o.set_anim_id(animation);
    o.set_player_mode(mode);
    o.set_anim_frame(0);
}

// Runs after hazard and contact, so on a fatal frame mode 11 replaces the hurt mode they may have
// set.
void death_check(const Frame& f) {
    const game::GameObject& o = f.p.object;
    if (o.hit_points() >= 1) {
        return;
    }
    // Hit points may be negative here: a heavy hazard at 30 leaves -20, which is brought back to
    // 0.
    store_health(f.rdram, o, 0);
    constexpr std::uint8_t kKinds[3] = {3, 1, 2};  // on land, in water, flying
    const std::int16_t medium = f.p.words.medium();
    // The range test guards the table index. With another medium value the miss still starts and
    // the earlier miss kind stays.
    if (medium >= 0 && medium < 3) {
        f.p.words.set_miss_kind(kKinds[medium]);
    }
    o.set_player_mode(kMiss);
    f.p.words.set_sequence_step(0);
    f.p.words.set_sequence_timer(0);
    pl::start_sequence(f.p.words, kMissSequence);
}

// The hop is given only when hp_left is at least 1; a fatal hazard leaves the vertical speed alone
// for death_check to follow. The hurt mode is 10 whatever the medium.
void hazard(const Frame& f, std::int32_t hp_left, float hop) {
    const game::GameObject& o = f.p.object;
    store_health(f.rdram, o, hp_left);
    if (hp_left >= 1) {
        f.p.words.set_gravity_step(f.gravity);
        // Half of gravity is added because func_8007DB14, once no jump hold is left, subtracts a
        // full gravity step before moving. With gravity 4 and hop 30 the speed is 32, and the
        // first frame moves 28.
        o.set_velocity(1, f.gravity / 2.0f + hop);
        // Without this func_8007DB14 would take its grounded branch, which applies no gravity to
        // the vertical speed.
        f.p.words.set_grounded(0);
    }
    hurt_reaction(f);
    enter_hurt(o, kHurt, 10);
}

// Pushes the player away from t along the horizontal line between them. The push is added to the
// current speed, so running into an object cancels part of it.
void knockback(const Frame& f, const game::GameObject& t) {
    const game::GameObject& o = f.p.object;
    const game::PlayerObject& w = f.p.words;
    // The factor 10 keeps one decimal through the truncation: a distance of 0.37 becomes 3 instead
    // of 0. Z is passed before x, which is why the sine drives x and the cosine drives z below.
    const std::uint32_t a = static_cast<std::uint32_t>(game::vector_heading(f.rdram, f.ctx, recomp::trunc_to_s32((o.pos(2) - t.pos(2)) * 10.0f),
                                                                            recomp::trunc_to_s32((o.pos(0) - t.pos(0)) * 10.0f)));
    const float r = recomp::f64_to_f32(recomp::u32_to_f64(a) * game::kKnockbackRadians.load(f.rdram, 0) /
                                       game::kKnockbackRadians.load(f.rdram, 1));
    const float s = game::sine(f.rdram, f.ctx, r), c = game::cosine(f.rdram, f.ctx, r);
    switch (w.medium()) {
    case 0:
        w.set_grounded(0);
        // func_8007DB14 divides speeds by 64, so 800 is worth 12.5 units a frame before friction,
        // walk speed and scale.
        w.set_speed_x(w.speed_x() + s * kKnockback);
        w.set_gravity_step(f.gravity);
        w.set_speed_z(w.speed_z() + c * kKnockback);
        o.set_anim_id(10);
        o.set_player_mode(kHurt);
        o.set_velocity(1, f.gravity / 2.0f + kKnockbackHop);
        break;
    case 1:
        w.set_grounded(0);
        o.set_anim_id(16);
        w.set_speed_x(w.speed_x() + s * kKnockback);
        w.set_speed_z(w.speed_z() + c * kKnockback);
        o.set_player_mode(kHurtInWater);
        w.set_gravity_step(f.gravity);
        o.set_velocity(1, f.gravity / 2.0f);
        break;
    // In flight the push strengths come from game memory, one for each axis, and vertical speed,
    // gravity step and grounded flag stay as they are.
    case 2:
        w.set_speed_x(w.speed_x() + s * game::kFlyingKnockbackX.load(f.rdram));
        w.set_speed_z(w.speed_z() + c * game::kFlyingKnockbackZ.load(f.rdram));
        o.set_anim_id(21);
        o.set_player_mode(kHurtFlying);
        break;
    default:
        break;
    }
}

// first is true when the touch was found under kFirstContact; a touch of the second kind can hurt
// but cannot be a stomp.
void contact(const Frame& f, std::int32_t slot, bool first) {
    const game::GameObject& o = f.p.object;
    const game::PlayerObject& w = f.p.words;
    const auto t = game::objects::slot_object(f.rdram, slot, "func_80073F28");
    if (!t) {
        return;
    }
    o.set_anim_countdown(0);
    o.set_anim_frame(0);
    const std::uint16_t mode = o.player_mode();
    // The jump hold must have run out, by release of the button or by its count, so touching an
    // object early in a held jump hurts the player.
    if ((mode == kJump || mode == kBigBounce) && w.jump_hold() == 0 && first) {
        if ((t->word08() & kSoundOnly) != 0) {
            game::play_sound(f.rdram, f.ctx, kStompSound, kChannel);
        } else {
            // An object with 5 hit points gives -5, which is stored as 0.
            const std::int32_t left = static_cast<std::int16_t>(t->hit_points() - kStompDamage);
            store_health(f.rdram, *t, left < 0 ? 0 : left);
            recomp::store_u8(f.rdram, game::kDefeatStyles + static_cast<std::uint32_t>(slot), kStomped);
        }
        w.set_jump_hold(0);
        w.set_airborne_frames(0);
        o.set_velocity(1, f.gravity * 0.5f + kStompBounce);
        // Staying in mode 6 with no jump hold lets the next object landed on be stomped as well.
        o.set_player_mode(kJump);
        o.set_anim_id(5);
        w.set_gravity_step(f.gravity);
        // Tested after the normal bounce so that it can replace mode and speed; animation and
        // gravity step are kept.
        if ((t->word08() & kBouncy) != 0) {
            o.set_player_mode(kBigBounce);
            o.set_velocity(1, kBigBounceSpeed);
            game::play_sound(f.rdram, f.ctx,
                             static_cast<std::uint32_t>(std::int32_t{game::kBigBounceSound.load(f.rdram)}), kChannel);
        }
        // No cooldown is set by a stomp, so contacts are tested again on the next frame.
        return;
    }
    hurt_reaction(f);
    if (o.hit_points() != 0) {
        const float factor = pl::params(f.rdram, o.type()).damage_factor();
        // The result is truncated toward zero: 40 hit points, contact damage 15 and factor 0.5
        // give 32.5, stored as 32. A remainder below 1 therefore becomes 0 and is fatal.
        store_health(f.rdram, o, recomp::trunc_to_s32(recomp::s32_to_f32(o.hit_points()) -
                                                      recomp::s32_to_f32(t->contact_damage()) * factor));
        if (o.hit_points() >= 1) {
            knockback(f, *t);
        }
    }
}

}  // namespace damage
}  // namespace

// Decides whether the player of slot a0 was hurt this frame (hazard, touching object, no hit
// points left) or stomped an object, and starts the hurt, the bounce or the miss.
void func_80073F28(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [slot_word] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x40);
    const std::int32_t slot = game::objects::slot_argument(slot_word);
    const auto o = game::objects::slot_object(rdram, slot, "func_80073F28");
    if (!o) {
        return;
    }
    const auto p = pl::player_at(rdram, o->address(), "func_80073F28");
    if (!p || o->player_mode() == damage::kMiss || o->player_mode() == damage::kGoal) {
        return;
    }
    const game::PlayerObject& w = p->words;
    const damage::Frame f{rdram, ctx, *p, pl::gravity(rdram)};
    // In this state the cooldown still runs down, but hazards, contacts and the death check are
    // all skipped.
    if (game::PlayerPlayState(rdram, game::kPlayState).special_music() != 0) {
        if (w.damage_cooldown() != 0) {
            w.set_damage_cooldown(static_cast<std::int16_t>(w.damage_cooldown() - 1));
        }
        return;
    }
    if (w.damage_cooldown() != 0) {
        w.set_damage_cooldown(static_cast<std::int16_t>(w.damage_cooldown() - 1));
        if (w.damage_cooldown() != 0) {
            damage::death_check(f);
        }
        return;
    }
    const auto hazard = static_cast<std::int16_t>(recomp::trunc_to_s32(pl::collision_record(rdram, p->character).value()));
    if (hazard == damage::kHeavyHazard) {
        damage::hazard(f, o->hit_points() - damage::kHeavyDamage, damage::kHeavyHop);
    } else if (hazard == damage::kLightHazard) {
        const float factor = pl::params(rdram, o->type()).damage_factor();
        damage::hazard(f, recomp::trunc_to_s32(recomp::s32_to_f32(o->hit_points()) - factor * damage::kLightDamage), damage::kLightHop);
    } else {
        // The second kind is asked for only when the first finds nothing, so a possible stomp
        // takes precedence.
        std::int32_t toucher = game::objects::contact(rdram, slot, damage::kFirstContact);
        const bool first = toucher != game::objects::kNoContact;
        if (!first) {
            toucher = game::objects::contact(rdram, slot, damage::kSecondContact);
        }
        if (toucher != game::objects::kNoContact) {
            damage::contact(f, toucher, first);
        }
    }
    // Also catches hit points emptied elsewhere, such as by the water case of handlers_b, on a
    // later frame.
    damage::death_check(f);
}
