// Creatures that pair up: the set-up looks for a partner of type 94 nearby and makes the creature
// a pair member or a lone creature. Two members shake hands through each other's mailbox, take
// roles by slot order and take turns facing each other, until a character or a projectile comes
// near: then both rise and fly off on one heading. Behaviour callbacks (a0 = slot), game thread
// only.
#include <cstdint>

#include "creatures/creature_moves.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/creatures_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/actor_support.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace obj = game::objects;
using game::GameObject;
using game::PairingCreatureWords;

namespace {
namespace pairing_creatures {

using namespace game::actors::creatures;

constexpr std::int16_t kAnimationBank = 19;
constexpr std::uint32_t kRestAnimation = 0, kFacingAnimation = 1, kFlightAnimation = 2, kTakeOffAnimation = 4;
constexpr std::uint32_t kFirstPartnerSlot = 20;
constexpr float kPartnerRange = 50.0f;
constexpr float kProjectileRange = 100.0f, kCharacterRange = 70.0f;
constexpr std::uint32_t kPairedMark = 0x10;
constexpr std::uint32_t kWingSound = 71;
constexpr float kTurnDivisor = 16.0f, kTurnBackFactor = 0.0625f;
constexpr float kEscapeClimb = 4.0f, kClimbBrake = 0.25f, kFlightSpeed = 2.0f;

// The mailbox messages: the handshake (1, then 2), the start (3) and end (4) of a turn.
enum Message : std::int32_t { kHello = 1, kAnswer = 2, kTurnStart = 3, kTurnEnd = 4 };

enum State : std::int32_t {
    kGreet = 0, kAwaitHello = 1, kAwaitAnswer = 2,
    kFollowerWait = 100, kFollowerDelay = 101, kFollowerFacing = 102, kFollowerReturn = 103,
    kLeaderRest = 200, kLeaderDelay = 201, kLeaderFacing = 202, kLeaderReturn = 203,
    kEscape = 300, kEscapeWait = 301, kEscapeRise = 302, kEscapeFlight = 303,
};

// Writes a message into the partner's mailbox (nothing for a partner slot outside the 256).
void send(std::uint8_t* rdram, const PairingCreatureWords& w, std::int32_t message) {
    if (const auto partner = obj::slot_object(rdram, w.partner(), "func_8003F190")) {
        PairingCreatureWords(rdram, partner->address()).set_mailbox(message);
    }
}

// Counts the timer down; true once it is below 1.
bool expired(const PairingCreatureWords& w) {
    w.set_timer(w.timer() - 1);
    return w.timer() < 1;
}

void face_partner(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o, const PairingCreatureWords& w) {
    game::turn_toward(rdram, ctx, o.address(), w.partner_record(), kTurnDivisor);
}

// One paired frame before the threat check.
void step(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o) {
    const PairingCreatureWords w(rdram, o.address());
    switch (o.state()) {
    case kGreet:
        o.set_flags(o.flags() | kPairedMark);
        send(rdram, w, kHello);
        w.set_rest_yaw(o.rotation(1));
        w.set_partner_record(obj::slot_address(w.partner()));
        o.set_state(kAwaitHello);
        break;
    case kAwaitHello:
        if (w.mailbox() > 0) {
            send(rdram, w, kAnswer);
            o.set_state(kAwaitAnswer);
        }
        break;
    case kAwaitAnswer:
        if (w.mailbox() >= kAnswer) {
            w.set_mailbox(0);
            w.set_timer(200);
            const bool lower = slot < w.partner();
            w.set_role(lower ? 0 : 1);
            o.set_state(lower ? kFollowerWait : kLeaderRest);
        }
        break;
    case kFollowerWait:
        if (w.mailbox() == kTurnStart) {
            w.set_timer(10);
            o.set_state(kFollowerDelay);
        }
        break;
    case kFollowerDelay:
        if (expired(w)) {
            send(rdram, w, kTurnStart);
            game::set_animation(rdram, ctx, slot, kFacingAnimation);
            o.set_state(kFollowerFacing);
        }
        face_partner(rdram, ctx, o, w);
        break;
    case kFollowerFacing:
        if (w.mailbox() == kTurnEnd) {
            w.set_timer(30);
            game::set_animation(rdram, ctx, slot, kRestAnimation);
            o.set_state(kFollowerReturn);
        }
        break;
    case kFollowerReturn:
        if (expired(w)) {
            w.set_timer(200);
            w.set_mailbox(0);
            o.set_state(kFollowerWait);
        }
        ease_heading(rdram, ctx, o, w.rest_yaw(), kTurnBackFactor);
        break;
    case kLeaderRest:
        if (expired(w)) {
            w.set_timer(5);
            o.set_state(kLeaderDelay);
        }
        break;
    case kLeaderDelay:
        if (expired(w)) {
            w.set_timer(500 + static_cast<std::int32_t>(game::random_below(rdram, ctx, 400)));
            send(rdram, w, kTurnStart);
            game::set_animation(rdram, ctx, slot, kFacingAnimation);
            o.set_state(kLeaderFacing);
        }
        face_partner(rdram, ctx, o, w);
        break;
    case kLeaderFacing:
        if (expired(w)) {
            w.set_timer(30);
            game::set_animation(rdram, ctx, slot, kRestAnimation);
            o.set_state(kLeaderReturn);
        }
        break;
    case kLeaderReturn:
        if (expired(w)) {
            w.set_timer(200);
            send(rdram, w, kTurnEnd);
            w.set_mailbox(0);
            o.set_state(kLeaderRest);
        }
        ease_heading(rdram, ctx, o, w.rest_yaw(), kTurnBackFactor);
        break;
    case kEscape:
        if (w.role() == 1) {
            w.set_escape_yaw(o.rotation(1));
            if (const auto partner = obj::slot_object(rdram, w.partner(), "func_8003F190")) {
                PairingCreatureWords(rdram, partner->address()).set_escape_yaw(o.rotation(1));
            }
            w.set_timer(30);
        } else {
            w.set_timer(10);
        }
        w.set_climb(kEscapeClimb);
        game::set_animation(rdram, ctx, slot, kTakeOffAnimation);
        o.set_state(kEscapeWait);
        break;
    case kEscapeWait:
        if (expired(w)) {
            w.set_timer(120);
            o.set_state(kEscapeRise);
        }
        break;
    case kEscapeRise:
        if (expired(w)) {
            o.set_flags(o.flags() | obj::kFreedWhenFar);
            game::set_animation(rdram, ctx, slot, kFlightAnimation);
            o.set_state(kEscapeFlight);
        }
        if (recomp::f32_to_f64(w.climb()) > game::kPairClimbFloor.load(rdram)) {
            w.set_climb(w.climb() - kClimbBrake);
        } else {
            w.set_climb(0.0f);
        }
        game::set_velocity(rdram, ctx, slot, 0.0f, w.climb());
        game::move_by_velocity(rdram, ctx, slot);
        if ((w.timer() & 0x1F) == 0) {
            game::play_sound_following(rdram, ctx, kWingSound, game::actors::creatures::kCreatureChannel, slot);
        }
        break;
    case kEscapeFlight:
        ease_heading(rdram, ctx, o, w.escape_yaw(), kTurnBackFactor);
        if (w.climb() < kEscapeClimb) {
            w.set_climb(game::plus(w.climb(), game::kPairFlightClimbStep.load(rdram)));
        }
        game::set_velocity(rdram, ctx, slot, kFlightSpeed, w.climb());
        game::move_by_velocity(rdram, ctx, slot);
        if ((w.timer() & 0xF) == 0) {
            game::play_sound_following(rdram, ctx, kWingSound, game::actors::creatures::kCreatureChannel, slot);
        }
        break;
    default:
        break;
    }
}

}  // namespace pairing_creatures
}  // namespace

// Pairing creature's set-up: on its first frame finds a partner (type 94 within 50, from slot 20
// on) and becomes a pair member, or else a lone creature, running the new behaviour at once.
void func_8003F09C(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace pairing_creatures;
    const auto [slot, o] = game::actors::behaviour_of(rdram, ctx, __func__);
    recomp::Frame frame(ctx, 0x20);
    if (!o) {
        return;
    }
    const PairingCreatureWords w(rdram, o->address());
    if (w.role() != 0) {
        return;
    }
    animate(rdram, ctx, slot, *o, kAnimationBank, kRestAnimation);
    w.set_partner(recomp::call<std::int32_t>(rdram, ctx, func_800249E4, kFirstPartnerSlot, game::types::kPartner, slot, kPartnerRange));
    if (w.partner() == -1) {
        game::set_behaviour(rdram, ctx, slot, game::address_of::func_8003F990);
        recomp::call(rdram, ctx, func_8003F990, slot);
    } else {
        game::set_behaviour(rdram, ctx, slot, game::address_of::func_8003F190);
        recomp::call(rdram, ctx, func_8003F190, slot);
    }
}

// Pair member: the handshake, the turns of facing the partner, and the escape once a character
// comes within 70 or a projectile within 100.
void func_8003F190(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace pairing_creatures;
    const auto [slot, o] = game::actors::behaviour_of(rdram, ctx, __func__);
    recomp::Frame frame(ctx, 0x28);
    if (!o) {
        return;
    }
    step(rdram, ctx, slot, *o);
    if (o->state() < kEscape) {
        std::int32_t threat = game::nearest_of_kind(rdram, ctx, game::kinds::kProjectiles, slot, kProjectileRange);
        if (threat == -1) {
            threat = game::nearest_of_kind(rdram, ctx, game::kinds::kCharacters, slot, kCharacterRange);
        }
        if (threat != -1) {
            o->set_state(kEscape);
        }
    }
}
