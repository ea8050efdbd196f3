// The drifting creature: drifts slowly backward on random headings and bobs while the current
// character is far; when it comes within 300 the creature calls out, turns to face it and backs
// away, releasing a stream of smoke in front of itself. All its movement goes through the
// collision mover. Behaviour callback (a0 = slot), game thread only.
#include <cstdint>
#include <optional>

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
using game::DriftingCreatureWords;
using game::GameObject;

namespace {
namespace drifting_creature {

using namespace game::actors::creatures;
using game::plus;

// Runs one state step per call: func_80041268 measures the distance once, passes it to step, and
// afterwards lets a near character break off the drift. What lasts between calls sits in the
// object and its DriftingCreatureWords, and a timed state finds its timer already loaded by the
// state before it. The speed word has two uses, vertical speed while bobbing and backing speed in
// kBackAway. Wherever a state moves the creature, the velocity must be set before collision_move.
constexpr std::int16_t kAnimationBank = 31;
constexpr std::uint32_t kDriftAnimation = 1;
// Used as a bit mask, not a range: 360 is 256 + 64 + 32 + 8, so just 16 headings can come out,
// multiples of 8 from 0 to 360. A random 100 (64 + 32 + 4) gives 96.
constexpr std::uint32_t kHeadingBits = 360;  // the drift heading is the random number AND 360
constexpr float kDriftTurn = 40.0f, kDriftBacking = -0.5f, kBobLimit = 1.0f;
constexpr float kNoticeRange = 300.0f, kTurnDivisor = 16.0f, kRetreatBacking = -1.0f, kBackingSpeed = 5.0f;
constexpr std::uint32_t kCall = 81;
constexpr float kSmokeRadius = 30.0f, kSmokeHeight = 5.0f, kSmokeScale = 0.2f;

enum State : std::int32_t {
    kSetUp = 0, kStartDrift = 1, kBobUp = 2, kBobDown = 3, kNotice = 10, kCallOut = 11, kRetreat = 12, kBackAway = 13,
};

void new_heading(std::uint8_t* rdram, RegisterContext* ctx, const DriftingCreatureWords& w) {
    w.set_heading(recomp::u32_to_f32(game::random_number(rdram, ctx) & kHeadingBits));
}

void collision_move(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o) {
    recomp::call(rdram, ctx, func_80059760, o.address());
}

void face_character(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o) {
    // With no current character the turn is skipped, but the calling state still counts down and
    // moves.
    if (const auto character = game::actors::current_character(rdram, "func_80041268")) {
        game::turn_toward(rdram, ctx, o.address(), character->address(), kTurnDivisor);
    }
}

// One bobbing frame: a new heading now and then, the bob's step and the slow backward drift.
void bob(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o, const DriftingCreatureWords& w,
         bool up) {
    w.set_timer(w.timer() - 1);
    if (w.timer() <= 0) {
        new_heading(rdram, ctx, w);
        // The mask is applied after adding 100, so the wait is 0 to 127 frames, not at least 100.
        // A random 27 gives 127, while 28 wraps to 0, and a wait of 0 or 1 brings a new heading on
        // the very next frame.
        w.set_timer(static_cast<std::int32_t>((game::random_number(rdram, ctx) + 100) & 127));
    }
    recomp::call(rdram, ctx, func_80025820, o.address(), w.heading(), kDriftTurn);
    if (up) {
        w.set_speed(plus(w.speed(), game::kDriftBobUp.load(rdram)));
        // Tested after the step, so the speed may pass the limit by part of a step before the bob
        // reverses on the next frame.
        if (w.speed() > kBobLimit) {
            o.set_state(kBobDown);
        }
    } else {
        w.set_speed(plus(w.speed(), -game::kDriftBobDown.load(rdram)));
        if (w.speed() < -kBobLimit) {
            o.set_state(kBobUp);
        }
    }
    game::set_heading_velocity(rdram, ctx, slot, kDriftBacking);
    // Set after the heading velocity so that the mover sees the bob as the vertical speed.
    o.set_velocity(1, w.speed());
    collision_move(rdram, ctx, o);
}

// A small smoke puff in front of the creature.
void release_smoke(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o) {
    // Spawned at zero coordinates with the creature's yaw; the func_80025638 call below is given
    // the creature, the radius and the height. If no slot or object comes back, just this puff is
    // lost and the retreat goes on.
    const auto puff = game::spawn_slot(rdram, ctx, game::kinds::kEffects, game::types::kDust, {0.0f, 0.0f, 0.0f, 0.0f, o.rotation(1)});
    if (puff == -1) {
        return;
    }
    const auto p = obj::slot_object(rdram, puff, "func_80041268");
    if (!p) {
        return;
    }
    p->set_flags(p->flags() | obj::kFreedWhenFar);
    game::set_behaviour(rdram, ctx, puff, game::address_of::func_8002C3AC);
    recomp::call(rdram, ctx, func_80025638, p->address(), o.address(), o.rotation(1), kSmokeRadius, kSmokeHeight);
    game::set_scale(rdram, ctx, puff, kSmokeScale);
}

void step(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o, const DriftingCreatureWords& w,
          float d) {
    switch (o.state()) {
    case kSetUp:
        animate(rdram, ctx, slot, o, kAnimationBank, kDriftAnimation);
        o.set_state(kStartDrift);
        break;
    case kStartDrift:
        game::set_animation(rdram, ctx, slot, kDriftAnimation);
        // Timer, heading and speeds are loaded here rather than in kSetUp because kBackAway also
        // returns to this state.
        w.set_timer(100);
        new_heading(rdram, ctx, w);
        for (std::uint32_t i = 0; i < 3; i++) o.set_velocity(i, 0.0f);
        w.set_speed(0.0f);
        o.set_state(kBobUp);
        break;
    case kBobUp:
        bob(rdram, ctx, slot, o, w, true);
        break;
    case kBobDown:
        bob(rdram, ctx, slot, o, w, false);
        break;
    case kNotice:
        w.set_timer(30);
        o.set_state(kCallOut);
        break;
    case kCallOut:
        // kNotice loaded 30, so the call sounds on the 30th frame spent here. The creature keeps
        // turning on each of those frames.
        w.set_timer(w.timer() - 1);
        if (w.timer() <= 0) {
            game::play_sound_following(rdram, ctx, kCall, game::actors::creatures::kCreatureChannel, slot);
            w.set_timer(32);
            o.set_state(kRetreat);
        }
        face_character(rdram, ctx, o);
        break;
    case kRetreat:
        w.set_timer(w.timer() - 1);
        if (w.timer() <= 0) {
            w.set_timer(500);
            o.set_state(kBackAway);
        }
        face_character(rdram, ctx, o);
        game::set_velocity(rdram, ctx, slot, kRetreatBacking, 0.0f);
        collision_move(rdram, ctx, o);
        // Smoke comes on odd timer values. Loaded with 32 and counted down first, the timer shows
        // 31 to 1, which makes 16 puffs; the last frame reloads it with 500, which is even, and
        // adds none.
        if ((w.timer() & 1) != 0) {
            release_smoke(rdram, ctx, o);
        }
        break;
    case kBackAway:
        game::set_animation(rdram, ctx, slot, kDriftAnimation);
        w.set_timer(w.timer() - 1);
        if (w.timer() <= 0) {
            o.set_state(kStartDrift);
            w.set_speed(0.0f);
        }
        face_character(rdram, ctx, o);
        // Uses the speed left by the previous frame. On the first frame that is still the bob's
        // last speed, since the states from kNotice to kRetreat leave the word alone.
        game::set_velocity(rdram, ctx, slot, -w.speed(), 0.0f);
        collision_move(rdram, ctx, o);
        if (d < kNoticeRange) {
            w.set_speed(kBackingSpeed);
        }
        // Runs after the near check, so while the character stays within range each frame ends at
        // 5 less one decay step. Once it is out of range the backing slows until the speed is no
        // longer above 0.
        if (w.speed() > 0.0f) {
            w.set_speed(plus(w.speed(), -game::kDriftBackingDecay.load(rdram)));
        }
        break;
    default:
        break;
    }
}

}  // namespace drifting_creature
}  // namespace

// Drifting creature: drift and bob, and the call, turn and retreat with smoke when the current
// character comes within 300.
void func_80041268(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace drifting_creature;
    const auto [slot, o] = game::actors::behaviour_of(rdram, ctx, __func__);
    recomp::Frame frame(ctx, 0x30);
    if (!o) {
        return;
    }
    const DriftingCreatureWords w(rdram, o->address());
    const float d = distance_to_character(rdram, ctx, slot);
    step(rdram, ctx, slot, *o, w, d);
    // The state is read again after the step, so a change made this frame counts, while d still
    // dates from before it. A creature in kBobDown does not react until the bob turns upward. If
    // the character is still near when kBackAway ends, kStartDrift is replaced at once and the
    // call starts over.
    if (d < kNoticeRange && (o->state() == kStartDrift || o->state() == kBobUp)) {
        o->set_state(kNotice);
    }
}
