// The emerging attackers: two creatures that wait hidden until the current character comes near,
// burst out in a spray of 16 fragments, turn toward it, drop to the ground, fire one projectile,
// fade out and hide again. The first rises from its spawn point and fires a puff-trail projectile;
// the second appears at a random spot next to the character and fires a homing spark. Behaviour
// callbacks (a0 = slot), game thread only.
#include <cstdint>

#include "creatures/creature_steps.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/creatures_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace obj = game::objects;
namespace cs = game::creature_steps;
using game::EmergingAttackerWords;
using game::GameObject;

namespace {
namespace emerging_attackers {

enum State : std::int32_t {
    kSetUp = 0,
    kHidden = 50,
    kBursting = 100,
    kTurning = 101,  // the riser also drops in 102 to 104; the appearer fades in here
    kDropping = 102,
    kLanded = 103,
    kStanding = 104,  // the riser's pause; the appearer's fade while falling
    kWindingUp = 150,
    kAttacking = 151,
    kRetreating = 200,
    kResting = 201,
};

// What tells the two members apart.
struct Member {
    const char* name;
    std::int16_t anim_bank;
    float wake_distance;
    std::uint32_t hidden_anim, wind_up_anim, after_attack_anim;
    std::int32_t wind_up_frames, spawn_frame;
    std::uint32_t projectile_type, projectile_callback;
};
constexpr Member kRiser{"func_80045B18", 44, 400.0f, 0, 5, 4, 81, 15, 387, game::address_of::func_8004E6A8};
constexpr Member kAppearer{"func_800468C4", 50, 300.0f, 1, 2, 1, 34, 10, 410, game::address_of::func_800617D8};

constexpr std::uint32_t kFragments = 16;
constexpr float kFragmentScale = 0.4f;
constexpr float kAimOffset = 10.0f, kLaunchRadius = 30.0f, kLaunchHeight = 30.0f;
constexpr float kWakeRise = 50.0f;
constexpr float kTurnStep = 16.0f;
constexpr std::uint32_t kLaunchSound = 72, kChannel = 2;
constexpr std::uint16_t kSparkFrame = 78;
constexpr float kSparkScale = 3.0f;
constexpr std::int32_t kRiserShowFrames = 57, kRiserLandFrames = 25, kRiserStandFrames = 89, kRiserRestFrames = 300;
constexpr std::int32_t kAppearerFallFrames = 40;
constexpr std::uint32_t kRunAnimation = 1, kLandAnimation = 3;

void hide(const GameObject& o) { o.set_flags(o.flags() | cs::kIntangible); }

void set_pos(const GameObject& o, float x, float y, float z) {
    o.set_pos(0, x);
    o.set_pos(1, y);
    o.set_pos(2, z);
}

// The spray of 16 fragments around the creature; a full kind range only loses that fragment.
void burst(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o) {
    for (std::uint32_t i = 0; i < kFragments; i++) {
        const std::uint32_t r1 = game::random_number(rdram, ctx), r2 = game::random_number(rdram, ctx), r3 = game::random_number(rdram, ctx);
        const std::int32_t fragment =
            game::spawn_slot(rdram, ctx, game::kinds::kEffects, game::types::kDust, {o.pos(0) + (recomp::u32_to_f32(r1 % 40) - 40.0f), o.pos(1) + recomp::u32_to_f32(r2 % 20), o.pos(2) + (recomp::u32_to_f32(r3 % 40) - 40.0f)}, game::ShadowChild::kWithout);
        if (fragment != -1 && obj::slot_object(rdram, fragment, "emerging attackers' burst")) {
            game::set_behaviour(rdram, ctx, fragment, game::address_of::func_8002C2D0);
            game::set_scale(rdram, ctx, fragment, kFragmentScale);
        }
    }
}

// Hidden at its spawn point until the character is near, then to where it wakes.
void lie_hidden(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o,
                const EmergingAttackerWords& w, const Member& m, float d) {
    game::set_animation(rdram, ctx, slot, m.hidden_anim);
    o.set_colour(3, 0);
    hide(o);
    if (!(d < m.wake_distance)) {
        set_pos(o, w.home(0), w.home(1), w.home(2));
        return;
    }
    if (&m == &kRiser) {
        set_pos(o, w.home(0), w.home(1) + kWakeRise, w.home(2));
    } else {
        const std::uint32_t r1 = game::random_number(rdram, ctx), r2 = game::random_number(rdram, ctx);
        if (const auto c = cs::character(rdram, m.name)) {
            set_pos(o, c->pos(0) + recomp::u32_to_f32(r1 % 200) - 200.0f, c->pos(1) + kWakeRise,
                    c->pos(2) + recomp::u32_to_f32(r2 % 200) - 200.0f);
        }
    }
    o.set_state(kBursting);
}

void turn_toward_character(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o, const Member& m) {
    if (const auto c = cs::character(rdram, m.name)) {
        game::turn_toward(rdram, ctx, o.address(), c->address(), kTurnStep);
    }
}

// The projectile, on the frame the attack's counter reaches the member's spawn frame.
void launch(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o, const Member& m) {
    const float yaw = o.rotation(1);
    const std::int32_t shot = game::spawn_slot(rdram, ctx, game::kinds::kShots, m.projectile_type, {0.0f, 0.0f, 0.0f, 0.0f, yaw}, game::ShadowChild::kWithout);
    const auto p = shot == -1 ? std::nullopt : obj::slot_object(rdram, shot, m.name);
    if (!p) {
        return;
    }
    if (&m == &kRiser) {
        game::play_sound_following(rdram, ctx, kLaunchSound, kChannel, slot);
    }
    recomp::call<void>(rdram, ctx, func_80025638, p->address(), o.address(), yaw - kAimOffset, kLaunchRadius, kLaunchHeight);
    if (&m == &kAppearer) {
        recomp::call<void>(rdram, ctx, func_800242F0, shot, 0u, std::uint32_t{kSparkFrame});
    }
    game::set_behaviour(rdram, ctx, shot, m.projectile_callback);
    if (&m == &kAppearer) {
        game::set_scale(rdram, ctx, shot, kSparkScale);
    }
}

void attack(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o, const EmergingAttackerWords& w,
            const Member& m) {
    w.set_counter(w.counter() - 1);
    if (w.counter() < 1) {
        game::set_animation(rdram, ctx, slot, m.after_attack_anim);
        if (&m == &kRiser) {
            w.set_fall_speed(0.0f);
        }
        o.set_state(kRetreating);
    }
    if (w.counter() == m.spawn_frame) {
        launch(rdram, ctx, slot, o, m);
    }
}

// The states both members share; true when the state was one of them.
bool shared_state(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o,
                  const EmergingAttackerWords& w, const Member& m, float d) {
    switch (o.state()) {
        case kSetUp:
            o.set_anim_mode(2);
            o.set_anim_bank(m.anim_bank);
            for (std::uint32_t i = 0; i < 3; i++) w.set_home(i, o.pos(i));
            o.set_state(kHidden);
            return true;
        case kHidden:
            lie_hidden(rdram, ctx, slot, o, w, m, d);
            return true;
        case kBursting:
            burst(rdram, ctx, o);
            if (&m == &kRiser) {
                o.set_colour(3, 255);
                w.set_counter(kRiserShowFrames);
            }
            o.set_state(kTurning);
            return true;
        case kWindingUp:
            game::set_animation(rdram, ctx, slot, m.wind_up_anim);
            w.set_counter(m.wind_up_frames);
            w.set_attack_roll(static_cast<std::int32_t>(game::random_number(rdram, ctx) & 3));
            o.set_state(kAttacking);
            return true;
        case kAttacking:
            attack(rdram, ctx, slot, o, w, m);
            return true;
        default:
            return false;
    }
}

void stop_horizontally(const GameObject& o) {
    o.set_velocity(0, 0.0f);
    o.set_velocity(2, 0.0f);
}

// The riser's own states: shown at once, it turns, drops to the floor, stands, and after its
// attack glides away fading out and rests 300 frames.
void riser_state(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o, const EmergingAttackerWords& w) {
    switch (o.state()) {
        case kTurning:
            turn_toward_character(rdram, ctx, o, kRiser);
            w.set_counter(w.counter() - 1);
            if (w.counter() < 1) {
                o.set_flags(o.flags() & ~cs::kIntangible);  // the one flag the turn ends
                o.set_colour(3, 255);
                stop_horizontally(o);
                w.set_fall_speed(0.0f);
                o.set_state(kDropping);
            }
            break;
        case kDropping:
            w.set_fall_speed(cs::fall(rdram, w.fall_speed(), 0.25));
            o.set_velocity(1, w.fall_speed());
            if (cs::walk(rdram, ctx, o)) {
                o.set_flags(o.flags() & ~obj::kReleased);
                game::set_animation(rdram, ctx, slot, kLandAnimation);
                w.set_counter(kRiserLandFrames);
                o.set_state(kLanded);
            }
            break;
        case kLanded:
            w.set_counter(w.counter() - 1);
            if (w.counter() < 1) {
                game::set_animation(rdram, ctx, slot, kRunAnimation);
                w.set_counter(kRiserStandFrames);
                o.set_state(kStanding);
            }
            break;
        case kStanding:
            w.set_counter(w.counter() - 1);
            if (w.counter() < 1) {
                o.set_state(kWindingUp);
            }
            break;
        case kRetreating: {
            w.set_fall_speed(game::plus(w.fall_speed(), game::kAttackerRetreatStep.load(rdram)));
            game::set_velocity(rdram, ctx, slot, w.fall_speed(), 0.0f);
            game::move_by_velocity(rdram, ctx, slot);
            const auto alpha = static_cast<std::uint8_t>(o.colour(3) - 2);
            o.set_colour(3, alpha);
            if (alpha < 2) {
                w.set_counter(kRiserRestFrames);
                o.set_state(kResting);
            }
            hide(o);
            break;
        }
        case kResting:
            w.set_counter(w.counter() - 1);
            if (w.counter() < 1) {
                o.set_state(kHidden);
            }
            break;
        default:
            break;
    }
}

// The appearer's own states: it fades in while turning, falls for at most 40 frames (fading out
// and hiding again when it never lands), and after its attack fades out where it stands.
void appearer_state(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o,
                    const EmergingAttackerWords& w) {
    switch (o.state()) {
        case kTurning: {
            turn_toward_character(rdram, ctx, o, kAppearer);
            const auto alpha = static_cast<std::uint8_t>(o.colour(3) + 2);
            o.set_colour(3, alpha);
            if (alpha >= 254) {
                o.set_flags(o.flags() & ~cs::kIntangible);
                o.set_colour(3, 255);
                w.set_counter(kAppearerFallFrames);
                stop_horizontally(o);
                w.set_fall_speed(0.0f);
                o.set_state(kDropping);
            }
            break;
        }
        case kDropping:
            w.set_counter(w.counter() - 1);
            if (w.counter() < 1) {
                o.set_state(kStanding);
            }
            w.set_fall_speed(cs::fall(rdram, w.fall_speed(), 0.125));
            o.set_velocity(1, w.fall_speed());
            if (cs::walk(rdram, ctx, o)) {
                o.set_state(kLanded);
            }
            break;
        case kLanded:
            o.set_state(kWindingUp);
            break;
        case kStanding: {  // fading out while it falls on without the stage
            const auto alpha = static_cast<std::uint8_t>(o.colour(3) - 2);
            o.set_colour(3, alpha);
            if (alpha < 2) {
                o.set_state(kHidden);
            }
            o.set_velocity(1, cs::fall(rdram, o.velocity(1), 0.125));
            game::move_by_velocity(rdram, ctx, slot);
            break;
        }
        case kRetreating: {
            const auto alpha = static_cast<std::uint8_t>(o.colour(3) - 3);
            o.set_colour(3, alpha);
            if (alpha < 3) {
                o.set_state(kHidden);
            }
            hide(o);
            break;
        }
        default:
            break;
    }
}

template <typename OwnStates>
void run(std::uint8_t* rdram, RegisterContext* ctx, const Member& m, OwnStates own_state) {
    obj::run_behaviour(rdram, ctx, cs::kFrame, m.name, [&](std::int32_t slot, const GameObject& o) {
        const EmergingAttackerWords w(rdram, o.address());
        const float d = game::distance_between(rdram, ctx, slot, cs::character_slot(rdram));
        if (!shared_state(rdram, ctx, slot, o, w, m, d)) {
            own_state(rdram, ctx, slot, o, w);
        }
    });
}

}  // namespace emerging_attackers
}  // namespace

// The rising attacker: bursts out of its own spawn point.
void func_80045B18(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace emerging_attackers;
    run(rdram, ctx, kRiser, riser_state);
}

// The appearing attacker: bursts out next to the current character.
void func_800468C4(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace emerging_attackers;
    run(rdram, ctx, kAppearer, appearer_state);
}
