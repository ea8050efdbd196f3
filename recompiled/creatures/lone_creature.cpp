// The lone creature: rests at home until a character or a projectile comes within 200, takes off
// backwards, chases the current character at a height that follows its shadow, flies home once
// the chase ends or something touches it, and flies away for good when its shadow is gone.
// Behaviour callback (a0 = slot), game thread only.
#include <cmath>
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
using game::GameObject;
using game::LoneCreatureWords;

namespace {
namespace lone_creature {

using namespace game::actors::creatures;
using game::plus;
using game::times;

constexpr std::uint32_t kRestAnimation = 0, kFlightAnimation = 2, kFlapAnimation = 4;
constexpr float kWatchRange = 200.0f;
constexpr std::uint32_t kWingSound = 71;
// All three are counted in calls of the behaviour, one per frame. Rest, take-off and chase count
// down from these values, while the rise, the brake, the flight home and the settling count the
// same field upwards.
constexpr std::int32_t kRestFrames = 50, kTakeOffFrames = 120, kChaseFrames = 540;
constexpr float kTakeOffClimb = 0.5f, kTakeOffBacking = -0.25f, kRiseBacking = -0.05f;
constexpr float kChaseSpeed = 2.0f, kHighBandLimit = 1.5f, kTurnDivisor = 16.0f;
constexpr float kHomeLift = 30.0f, kHomeSpeed = 2.0f, kSettleDistance = 5.0f, kSinkLimit = -1.0f;
constexpr float kHighAboveShadow = 100.0f, kFarAboveShadow = 240.0f;
constexpr std::uint32_t kShadowHidden = 0x8;

// The numbers are stored in the object's state field and the order matters: the behaviour tests
// for states below kLeave, so kLeave must remain the largest or a state above it would miss the
// check for a lost shadow.
enum State : std::int32_t {
    kTakeHome = 0, kRest = 10, kResting = 11, kWatch = 15, kTakeOff = 20, kRise = 30, kChase = 40, kClimbAway = 41,
    kBrake = 100, kFlyHome = 101, kSettle = 102, kLeave = 900,
};

// The shadow (the child), nothing for a child slot outside the 256.
std::optional<GameObject> shadow(std::uint8_t* rdram, const GameObject& o) {
    return obj::slot_object(rdram, o.child(), "func_8003F990");
}

// The wing sound when the counter's low bits (mask) are all clear.
void flap(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const LoneCreatureWords& w, std::int32_t mask) {
    // The mask must be a power of two minus one to give an even beat: 15 sounds on every 16th
    // count and 31 on every 32nd. The beat relies on the caller changing the counter each frame; a
    // counter that stood still on a multiple would sound every frame.
    if ((w.counter() & mask) == 0) {
        game::play_sound_following(rdram, ctx, kWingSound, game::actors::creatures::kCreatureChannel, slot);
    }
}

// Turns toward the current character (nothing while its record names no object).
void face_character(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o,
                    const std::optional<GameObject>& character) {
    if (character) {
        game::turn_toward(rdram, ctx, o.address(), character->address(), kTurnDivisor);
    }
}

// The chase's limit and step for a height above the shadow of at least 20; the band from 100 up
// has the limit 1.5.
void choose_band(std::uint8_t* rdram, const LoneCreatureWords& w, float h) {
    // The table holds a limit and a step side by side for each of the four lower bands, at 0 to 7,
    // then a lone step for the top band at 8.
    const auto band = [&](std::uint32_t i) { return game::kLoneChaseBands.load(rdram, i); };
    std::uint32_t pair = 4;  // the band from 100 up
    if (h < 40.0f) {
        pair = 0;
    } else if (h < 60.0f) {
        pair = 1;
    } else if (h < 80.0f) {
        pair = 2;
    } else if (h < 100.0f) {
        pair = 3;
    }
    // A height of 70 gives pair 2, so the limit comes from entry 4 and the step from entry 5. At
    // 100 or more the pair is 4: the limit is the constant and the step is entry 8, so no entry 9
    // is read.
    w.set_chase_limit(pair == 4 ? kHighBandLimit : band(2 * pair));
    w.set_chase_step(band(pair == 4 ? 8 : 2 * pair + 1));
}

void chase(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o, const LoneCreatureWords& w) {
    w.set_counter(w.counter() - 1);
    // The change of state does not end the frame. The height test below can still replace kBrake
    // with kClimbAway; if time had run out, the climb sees the spent counter on its next frame and
    // brakes then.
    if (w.counter() <= 0 || game::actors::contact(rdram, slot, 0) != -1) {
        game::set_animation(rdram, ctx, slot, kFlapAnimation);
        o.set_state(kBrake);
    }
    // While the shadow is hidden or absent no band is chosen, so the limit and step stored earlier
    // stay in force.
    if (const auto s = shadow(rdram, o); s && (s->flags() & kShadowHidden) == 0) {
        const float h = o.pos(1) - s->pos(1);
        if (h < 20.0f) {
            game::set_animation(rdram, ctx, slot, kFlapAnimation);
            o.set_state(kClimbAway);
        } else {
            choose_band(rdram, w, h);
        }
    }
    const auto character = game::actors::current_character(rdram, "func_8003F990");
    face_character(rdram, ctx, o, character);
    game::set_heading_velocity(rdram, ctx, slot, kChaseSpeed);
    if (character) {
        // Uses the limit and step held in the record, after the heading speed is set and before
        // the move that applies the velocity.
        recomp::call(rdram, ctx, func_8002592C, o.address(), character->address(), w.chase_limit(), w.chase_step());
    }
    game::move_by_velocity(rdram, ctx, slot);
    flap(rdram, ctx, slot, w, 15);
}

void climb_away(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o,
                const LoneCreatureWords& w) {
    // Carries on the chase's countdown instead of starting its own, so the 540 frames cover
    // chasing and climbing together.
    w.set_counter(w.counter() - 1);
    if (w.counter() <= 0 || game::actors::contact(rdram, slot, 0) != -1) {
        // Zeroed because kBrake counts up from here. If a test below puts the state back to kChase
        // in this same frame, the chase takes the counter to -1 and asks for the brake at once.
        w.set_counter(0);
        o.set_state(kBrake);
    }
    if (const auto s = shadow(rdram, o)) {
        if ((s->flags() & kShadowHidden) != 0) {
            o.set_state(kChase);
        }
        const float h = o.pos(1) - s->pos(1);
        // Above 100 the vertical speed is scaled, otherwise a fixed step is added to it. Past 240
        // the chase resumes, so between 100 and 240 the creature stays in this state with its
        // speed scaled each frame.
        if (h > kHighAboveShadow) {
            o.set_velocity(1, times(o.velocity(1), game::kLoneHighSinkScale.load(rdram)));
        } else {
            o.set_velocity(1, plus(o.velocity(1), game::kLoneLowClimbStep.load(rdram)));
        }
        if (h > kFarAboveShadow) {
            o.set_state(kChase);
        }
    }
    // No new heading speed is set here, so the sideways motion is what the chase left behind,
    // scaled every frame.
    const double damping = game::kLoneDriftDamping.load(rdram);
    o.set_velocity(0, times(o.velocity(0), damping));
    o.set_velocity(2, times(o.velocity(2), damping));
    face_character(rdram, ctx, o, game::actors::current_character(rdram, "func_8003F990"));
    game::move_by_velocity(rdram, ctx, slot);
    flap(rdram, ctx, slot, w, 31);
}

void fly_home(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o, const LoneCreatureWords& w) {
    w.set_counter(w.counter() + 1);
    const float dx = w.home(0) - o.pos(0);
    const float dz = w.home(2) - o.pos(2);
    // Aims 30 above home, so that the creature arrives over the spot and kSettle can lower it.
    const float dy = (w.home(1) + kHomeLift) - o.pos(1);
    float d = std::sqrt(dx * dx + dz * dz);
    float ratio;
    // Straight above or below home the division would be by zero. A distance of 1 stands in, which
    // also keeps the settle test below true for the distance.
    if (d == 0.0f) {
        ratio = dy;
        d = 1.0f;
    } else {
        ratio = dy / d;
    }
    // The vertical speed follows the slope to the goal: dx 30, dz 40 and dy 10 give d 50 and ratio
    // 0.2, so 0.1 is multiplied by the climb constant.
    o.set_velocity(1, recomp::f64_to_f32(recomp::f32_to_f64(ratio) * 0.5 * game::kLoneHomeClimb.load(rdram)));
    // The offsets lose their fractions first, so a difference of 0.9 counts as 0.
    const float heading = recomp::s32_to_f32(
        game::vector_heading(rdram, ctx, recomp::trunc_to_s32(dz), recomp::trunc_to_s32(dx)));
    float factor;
    if (d < 50.0f) {
        factor = 0.5f;
    } else if (d < 100.0f) {
        factor = game::kLoneTurnNear.load(rdram);
    } else {
        factor = game::kLoneTurnFar.load(rdram);
    }
    ease_heading(rdram, ctx, o, heading, factor);
    game::set_heading_velocity(rdram, ctx, slot, kHomeSpeed);
    game::move_by_velocity(rdram, ctx, slot);
    // The distance dates from before this frame's move, the height from after it. A creature level
    // with or below home keeps flying until it is above.
    if (d < kSettleDistance && o.pos(1) > w.home(1)) {
        game::set_animation(rdram, ctx, slot, kFlapAnimation);
        o.set_state(kSettle);
    }
    flap(rdram, ctx, slot, w, 15);
}

void step(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o) {
    const LoneCreatureWords w(rdram, o.address());
    switch (o.state()) {
    case kTakeHome:
        // No other state leads back here, so home is fixed on the first frame; settling returns to
        // kRest instead.
        for (std::uint32_t i = 0; i < 3; i++) w.set_home(i, o.pos(i));
        o.set_state(kRest);
        break;
    case kRest:
        w.set_counter(kRestFrames);
        o.set_state(kResting);
        break;
    case kResting:
        w.set_counter(w.counter() - 1);
        if (w.counter() <= 0) {
            o.set_state(kWatch);
        }
        break;
    case kWatch:
        // Without a child the creature stays in this state, since the search is skipped.
        if (o.child() != GameObject::kNoObject) {
            std::int32_t seen = game::nearest_of_kind(rdram, ctx, game::kinds::kCharacters, slot, kWatchRange);
            // Projectiles are looked for only when no character is in range; -1 means nothing was
            // found.
            if (seen == -1) {
                seen = game::nearest_of_kind(rdram, ctx, game::kinds::kProjectiles, slot, kWatchRange);
            }
            if (seen != -1) {
                game::set_animation(rdram, ctx, slot, kFlapAnimation);
                w.set_counter(kTakeOffFrames);
                w.set_climb(kTakeOffClimb);
                o.set_state(kTakeOff);
            }
        }
        break;
    case kTakeOff:
        w.set_counter(w.counter() - 1);
        if (w.counter() <= 0) {
            // The rise counts up from zero, which times its wing sound.
            w.set_counter(0);
            o.set_state(kRise);
        }
        game::set_velocity(rdram, ctx, slot, kTakeOffBacking, w.climb());
        game::move_by_velocity(rdram, ctx, slot);
        break;
    case kRise:
        w.set_counter(w.counter() + 1);
        // Continues from the climb speed set at take-off and lowers it each frame; the rise ends
        // once it drops below the end value.
        w.set_climb(plus(w.climb(), -game::kLoneClimbDecay.load(rdram)));
        if (game::kLoneClimbEnd.load(rdram) > recomp::f32_to_f64(w.climb())) {
            game::set_animation(rdram, ctx, slot, kFlightAnimation);
            w.set_counter(kChaseFrames);
            o.set_state(kChase);
        }
        game::set_velocity(rdram, ctx, slot, kRiseBacking, w.climb());
        game::move_by_velocity(rdram, ctx, slot);
        flap(rdram, ctx, slot, w, 31);
        break;
    case kChase:
        chase(rdram, ctx, slot, o, w);
        break;
    case kClimbAway:
        climb_away(rdram, ctx, slot, o, w);
        break;
    case kBrake:
        w.set_counter(w.counter() + 1);
        // Only the vertical speed decides when braking ends, though all three axes are scaled. A
        // creature already at or below the end value turns for home on its first braking frame.
        if (recomp::f32_to_f64(o.velocity(1)) > game::kLoneBrakeEnd.load(rdram)) {
            const double k = game::kLoneBrakeScale.load(rdram);
            for (std::uint32_t i = 0; i < 3; i++) o.set_velocity(i, times(o.velocity(i), k));
        } else {
            game::set_animation(rdram, ctx, slot, kFlightAnimation);
            o.set_state(kFlyHome);
        }
        flap(rdram, ctx, slot, w, 31);
        game::move_by_velocity(rdram, ctx, slot);
        break;
    case kFlyHome:
        fly_home(rdram, ctx, slot, o, w);
        break;
    case kSettle:
        w.set_counter(w.counter() + 1);
        o.set_velocity(0, times(o.velocity(0), 0.5));
        o.set_velocity(2, times(o.velocity(2), 0.5));
        o.set_velocity(1, plus(o.velocity(1), -game::kLoneSettleStep.load(rdram)));
        // Caps the descent at one unit per frame.
        if (o.velocity(1) < kSinkLimit) {
            o.set_velocity(1, kSinkLimit);
        }
        game::move_by_velocity(rdram, ctx, slot);
        if (o.pos(1) < w.home(1)) {
            // Passing below home snaps the height back to it. The other two coordinates are left
            // alone, so the creature rests where it came down.
            o.set_pos(1, w.home(1));
            game::set_animation(rdram, ctx, slot, kRestAnimation);
            o.set_state(kRest);
        }
        flap(rdram, ctx, slot, w, 31);
        break;
    case kLeave:
        o.set_flags(o.flags() | obj::kFreedWhenFar);
        game::set_velocity(rdram, ctx, slot, 2.0f, 2.0f);
        game::move_by_velocity(rdram, ctx, slot);
        break;
    default:
        break;
    }
}

}  // namespace lone_creature
}  // namespace

// Lone creature: rest, take-off, chase, the flight home and the flight away once its shadow is
// gone.
void func_8003F990(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace lone_creature;
    const auto [slot, o] = game::actors::behaviour_of(rdram, ctx, __func__);
    recomp::Frame frame(ctx, 0x30);
    if (!o) {
        return;
    }
    step(rdram, ctx, slot, *o);
    // Runs after the step, so it overrides whatever state the step chose, resting included, and
    // the departure starts on the next frame. Once in kLeave the test is skipped, and no state
    // follows it.
    if (o->child() != GameObject::kNoObject && o->state() < kLeave) {
        if (const auto s = shadow(rdram, *o); s && s->in_use() == 0) {
            o->set_state(kLeave);
        }
    }
}
