// The behaviours of two objects the player attacks spawn: the stage-10 form's shot, which climbs
// the form's cone for at most 80 frames, fading and cycling its frames, until it meets the stage
// or an object; and the spin attack object, which circles its owner once and damages what it
// touches. Game thread only, called by the object manager once per frame with the slot.
#include "objects/draw_entries.hpp"
#include "player/player_common.hpp"
#include "recompiled/game_functions.hpp"
#include "shared/game_objects.hpp"
#include "shared/routines.hpp"

namespace pl = game::player;
namespace obj = game::objects;
using game::FormEffect;
using game::GameObject;

namespace {
namespace attack_objects {

constexpr std::int32_t kShotLife = 80, kShotLastFrame = 45, kShotFrames = 3;
constexpr float kShotRise = 8.0f, kBaseRadius = 600.0f, kOutside = 10.0f;
constexpr std::uint8_t kShotFade = 2;
constexpr float kSpinSize = 80.0f, kSpinStep = 10.0f, kTurn = 360.0f, kSpinRadius = 50.0f, kSpinHeight = 10.0f;
constexpr std::uint32_t kDamage = 1, kImmune = 0x2;
constexpr std::uint32_t kFirstContact = 2;

bool damage_toucher(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t slot) {
    const std::int32_t target = obj::contact(rdram, static_cast<std::int32_t>(slot), kFirstContact);
    if (target == -1) {
        return false;
    }
    recomp::call<void>(rdram, ctx, func_80030D0C, static_cast<std::uint32_t>(target), kDamage, kImmune);
    return true;
}

void shot(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o, std::uint32_t slot) {
    const FormEffect e(rdram, o.address());
    if (o.state() == 0) {
        e.set_life(kShotLife);
        o.set_state(1);
        o.set_velocity(1, kShotRise);
    }
    if (o.state() == 1) {
        e.set_life(e.life() - 1);
        if (e.life() == 0) {
            game::set_behaviour(rdram, ctx, slot, game::address_of::func_8002CDE0);
        } else {
            o.set_colour(3, static_cast<std::uint8_t>(o.colour(3) - kShotFade));
            recomp::call<void>(rdram, ctx, func_800242F0, slot, 0u, static_cast<std::uint32_t>(kShotLastFrame - e.life() % kShotFrames));
            const float rise = o.velocity(1);
            const float y = o.pos(1) + rise;
            const float r = (y - game::kShotCone.load(rdram, 0)) * game::kShotCone.load(rdram, 1) + kBaseRadius + kOutside;
            const float h = game::radians(rdram, e.circle_heading(), game::kShotRadians);
            o.set_velocity(0, r * game::sine(rdram, ctx, h) - o.pos(0));
            o.set_velocity(2, r * game::cosine(rdram, ctx, h) - o.pos(2));
            const game::CollisionResult result(rdram, game::kCollisionResult);
            recomp::call<void>(rdram, ctx, func_80019F78, result.address(), std::uint32_t{game::PlayerPlayState(rdram, game::kPlayState).stage()},
                               o.pos(0), o.pos(1), o.pos(2), o.velocity(0), rise, o.velocity(2));
            if (result.hits() == 0) {
                game::move_by_velocity(rdram, ctx, slot);
            } else {
                game::set_behaviour(rdram, ctx, slot, game::address_of::func_8002CDE0);
            }
        }
    }
    if (damage_toucher(rdram, ctx, slot)) {
        game::free_object(rdram, ctx, slot);
    }
}

void spin(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o, std::uint32_t slot) {
    const FormEffect e(rdram, o.address());
    if (o.state() == 0) {
        o.set_state(1);
        if (const auto part = obj::object_entry(rdram, o, 0)) {
            part->set_contact_size(0, kSpinSize);
        }
        e.set_start_angle(game::wrap_angle(rdram, ctx, 180.0f + o.rotation(1)));
        e.set_swept_angle(0.0f);
    } else if (o.state() == 1) {
        e.set_swept_angle(e.swept_angle() + kSpinStep);
        if (e.swept_angle() >= kTurn) {
            game::free_object(rdram, ctx, slot);
            return;
        }
    }
    const float a = game::radians(rdram, game::wrap_angle(rdram, ctx, e.swept_angle() + e.start_angle()), game::kSpinAttackRadians);
    if (const auto owner = obj::slot_object(rdram, e.owner(), "func_80078DB0")) {
        o.set_pos(0, owner->pos(0) + kSpinRadius * game::sine(rdram, ctx, a));
        o.set_pos(1, owner->pos(1) + kSpinHeight);
        o.set_pos(2, owner->pos(2) + kSpinRadius * game::cosine(rdram, ctx, a));
    }
    damage_toucher(rdram, ctx, slot);
}

void run(std::uint8_t* rdram, RegisterContext* ctx, const char* name, void (*behaviour)(std::uint8_t*, RegisterContext*, const GameObject&, std::uint32_t)) {
    const auto [slot_arg] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x48);
    const std::int32_t slot = obj::slot_argument(slot_arg);
    if (const auto o = obj::slot_object(rdram, slot, name)) {
        behaviour(rdram, ctx, *o, static_cast<std::uint32_t>(slot));
    }
}

}  // namespace attack_objects
}  // namespace

namespace ao = attack_objects;

// The stage-10 form's shot (slot a0): up its cone for at most 80 frames, ended by the stage or by
// an object it damages.
void func_80078BA0(std::uint8_t* rdram, RegisterContext* ctx) { ao::run(rdram, ctx, "func_80078BA0", ao::shot); }

// The spin attack object (slot a0): one turn around its owner, damaging what it touches.
void func_80078DB0(std::uint8_t* rdram, RegisterContext* ctx) { ao::run(rdram, ctx, "func_80078DB0", ao::spin); }
