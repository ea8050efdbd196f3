// The proximity-triggered creature: waits until the current character comes within 100, calls
// out and turns toward it, performs an action that releases a short flash beside it, rests and
// waits again. Its large variant is three times the size with 10 hit points. Behaviour callback
// (a0 = slot), game thread only.
#include <cstdint>

#include "creatures/creature_moves.hpp"
#include "port_hooks/cheat_hooks.hpp"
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
using game::ProximityCreatureWords;

namespace {
namespace proximity_creature {

using namespace game::actors::creatures;

constexpr std::int32_t kLargeVariant = 1, kLargeHitPoints = 10;
constexpr float kLargeScale = 3.0f;
constexpr std::int16_t kAnimationBank = 41;
constexpr std::uint32_t kActionAnimation = 0, kIdleAnimation = 2;
constexpr float kAlertRange = 100.0f, kTurnDivisor = 24.0f;
constexpr std::uint32_t kCall = 85, kActionEnd = 23;
// Matched against the action timer, which counts down from 40: it reads 39 on the first action
// frame and 5 on the 35th, five frames before the action ends.
constexpr std::int32_t kFlashAt = 5;
constexpr float kFlashAngle = 50.0f, kFlashRadius = 20.0f, kFlashHeight = 10.0f;
constexpr std::uint32_t kNoDisplayList = 0xFFFF;

// Set-up is 0 and the repeating cycle uses 10 to 13. A state outside these values reaches the
// default case and the creature does nothing.
enum State : std::int32_t { kSetUp = 0, kWait = 10, kAlert = 11, kAction = 12, kRest = 13 };

// The short flash beside the creature, 50 degrees to the side of its heading.
void release_flash(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o) {
    // The sum is not wrapped: a heading of 340 gives 390, and that is what the spawn receives.
    const float angle = o.rotation(1) + kFlashAngle;
    const auto flash = game::spawn_slot(rdram, ctx, game::kinds::kShots, game::types::kGlowShot, {0.0f, 0.0f, 0.0f, 0.0f, angle});
    // No free slot means no flash this time; the action itself carries on and ends as usual.
    if (flash == -1) {
        return;
    }
    const auto f = obj::slot_object(rdram, flash, "func_800407FC");
    if (!f) {
        return;
    }
    recomp::call(rdram, ctx, func_800242F0, flash, 0u, kNoDisplayList);
    game::set_behaviour(rdram, ctx, flash, game::address_of::func_8004EAC4);
    // The flash was spawned at a zero position; this puts it 20 out from the creature at the
    // offset heading and 10 up. The heading is read again from the creature, not taken from the
    // flash.
    recomp::call(rdram, ctx, func_80025638, f->address(), o.address(), o.rotation(1) + kFlashAngle, kFlashRadius, kFlashHeight);
}

}  // namespace proximity_creature
}  // namespace

// Proximity-triggered creature: call, turn, the action with its flash, rest.
void func_800407FC(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace proximity_creature;
    const auto [slot, o] = game::actors::behaviour_of(rdram, ctx, __func__);
    recomp::Frame frame(ctx, 0x30);
    if (!o) {
        return;
    }
    const ProximityCreatureWords w(rdram, o->address());
    // Taken every frame, but only kWait looks at it. After the call the whole sequence runs to its
    // end however far away the character goes.
    const float d = distance_to_character(rdram, ctx, slot);
    switch (o->state()) {
    case kSetUp:
        // Any other variant keeps the hit points and scale it already has.
        if (w.variant() == kLargeVariant) {
            // The value stored is the one the cheat hook returns for the proposed 10, so the hit
            // points may differ from kLargeHitPoints. Writing the constant directly would bypass
            // the hook.
            o->set_hit_points(zentorik::cheats::filter_health_store(rdram, o->hit_points_address(), kLargeHitPoints));
            for (std::uint32_t i = 0; i < 3; i++) o->set_scale(i, kLargeScale);
        }
        animate(rdram, ctx, slot, *o, kAnimationBank, kIdleAnimation);
        w.set_timer(10);
        o->set_state(kWait);
        break;
    case kWait:
        if (d < kAlertRange) {
            // Each timed state starts with its timer loaded by the state before it, so a new way
            // into kAlert, kAction or kRest must load the timer too.
            w.set_timer(60);
            game::play_sound_following(rdram, ctx, kCall, game::actors::creatures::kCreatureChannel, slot);
            o->set_state(kAlert);
        }
        break;
    case kAlert:
        w.set_timer(w.timer() - 1);
        // With a start of 60 the timer reaches 0 on the 60th alert frame, and the action animation
        // starts then.
        if (w.timer() <= 0) {
            game::set_animation(rdram, ctx, slot, kActionAnimation);
            w.set_timer(40);
            o->set_state(kAction);
        }
        // The turn also happens on the frame that switches to the action. Without a current
        // character only the turn is skipped; the timer has already been counted down.
        if (const auto character = game::actors::current_character(rdram, __func__)) {
            game::turn_toward(rdram, ctx, o->address(), character->address(), kTurnDivisor);
        }
        break;
    case kAction:
        w.set_timer(w.timer() - 1);
        if (w.timer() <= 0) {
            game::play_sound_following(rdram, ctx, kActionEnd, game::actors::creatures::kCreatureChannel, slot);
            // The rest time is loaded before the flash test below, which therefore compares 60
            // with 5 on the last action frame.
            w.set_timer(60);
            game::set_animation(rdram, ctx, slot, kIdleAnimation);
            o->set_state(kRest);
        }
        // Equality with a timer that falls by one a frame gives one flash per action. The timer
        // reads 5 again in kRest, where nothing tests for it.
        if (w.timer() == kFlashAt) {
            release_flash(rdram, ctx, *o);
        }
        break;
    case kRest:
        w.set_timer(w.timer() - 1);
        if (w.timer() <= 0) {
            // Back to waiting, not to set-up, so the scale and hit points are not applied again.
            // With the character still in range the next call comes on the following frame, 161
            // frames after the last one.
            o->set_state(kWait);
        }
        break;
    default:
        break;
    }
}
