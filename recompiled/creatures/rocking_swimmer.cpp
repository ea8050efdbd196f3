// The rocking swimmer: cruises with bursts of thrust under its stage's ceiling, rocking its
// heading and bobbing with a running phase; outside its home radius or against a wall it eases
// round toward home, and a character at about its height within 300 makes it turn, wait and
// lunge. Behaviour callback (a0 = slot), game thread only.
#include <cstdint>

#include "creatures/creature_moves.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/creatures_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "recompiled/world_records.hpp"
#include "shared/actor_support.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace obj = game::objects;
using game::GameObject;
using game::RockingSwimmerWords;

namespace {
namespace rocking_swimmer {

using namespace game::actors::creatures;
using game::plus;
using game::radians;
using game::times;

// Together these keep y at or under the ceiling less 84: above that the swimmer is lowered by 1 a
// frame rather than placed there at once.
constexpr float kCeilingRoom = 100.0f, kCeilingMargin = 16.0f, kCeilingSink = 1.0f;
// The height band is lopsided: a character may be up to 20 below the swimmer or 50 above it.
constexpr float kSightRange = 300.0f, kSightBelow = 20.0f, kSightAbove = 50.0f;
constexpr std::int32_t kSearchCooldown = 500;
constexpr std::int32_t kUrgeLimit = 90, kBurstFrames = 90, kLungeFrames = 10, kLungeWait = 50;
constexpr float kBurstThrust = 1.0f, kLungeThrust = 3.0f, kFacedWithin = 5.0f;
constexpr float kRadius = 30.0f;
constexpr std::uint32_t kLungeSound = 83;
constexpr float kPhaseStep = 3.0f, kTurnFraction = 0.05f, kSmallestTurn = 10.0f;

enum State : std::int32_t { kSetUp = 0, kCruise = 1, kFace = 2, kWait = 3 };
// The whole masked value must equal this, so being outside and also too high or too low does not
// count.
constexpr std::int32_t kOutsideOnly = 1;  // the home-area bits: outside the radius, in height

// Some 500 to 899 frames.
std::int32_t turn_delay(std::uint8_t* rdram, RegisterContext* ctx) {
    return 500 + static_cast<std::int32_t>(game::random_below(rdram, ctx, 400));
}

// A part of the turn home: the turn over 1 to 5.
float part_of_turn_home(std::uint8_t* rdram, RegisterContext* ctx, const RockingSwimmerWords& w) {
    // Adding 1 to the draw of 0 to 4 keeps the divisor from being 0. An angle of 120 gives between
    // 120 and 24.
    return w.turn_home() / recomp::u32_to_f32(1 + game::random_below(rdram, ctx, 5));
}

// The only state that moves the swimmer horizontally. Facing and waiting leave the velocity step
// out, and a lunge is simply this state run with the thrust that kWait loaded.
void cruise(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o, const RockingSwimmerWords& w) {
    const std::uint32_t stage = game::PlayState(rdram, game::kPlayState).stage();
    const float ceiling = game::StageEnvironment::element(rdram, game::kStageEnvironments, stage).split_height();
    if (o.pos(1) + kCeilingRoom > ceiling + kCeilingMargin) {
        o.set_pos(1, o.pos(1) - kCeilingSink);
    }
    if (w.search_cooldown() == 0) {
        w.set_target(game::nearest_of_kind(rdram, ctx, game::kinds::kCharacters, slot, kSightRange));
        if (w.target() != -1) {
            // A target slot with no object, or one outside the height band, leaves the cooldown at
            // 0, so the search runs again on the next frame.
            if (const auto t = obj::slot_object(rdram, w.target(), "func_80041808");
                t && t->pos(1) > o.pos(1) - kSightBelow && t->pos(1) < o.pos(1) + kSightAbove) {
                o.set_state(kFace);
                w.set_search_cooldown(kSearchCooldown);
            }
        }
    }
    // True for draws of 7 to 11, five in twelve, so the 91 counts a burst needs take about 218
    // frames on average.
    if (static_cast<std::int32_t>(game::random_below(rdram, ctx, 12)) - 6 > 0) {
        w.set_urge(w.urge() + 1);
    }
    if (w.urge() > kUrgeLimit) {
        w.set_urge(0);
        w.set_thrust_frames(kBurstFrames);
        w.set_thrust(kBurstThrust);
    }
    // Thrust is held while the frame count runs and fades only once it is 0. The velocity below
    // uses the value after this step.
    if (w.thrust_frames() == 0) {
        if (w.thrust() > 0.0f) {
            w.set_thrust(plus(w.thrust(), -game::kRockThrustDecay.load(rdram)));
        }
    } else {
        w.set_thrust_frames(w.thrust_frames() - 1);
    }
    // The vertical part is 0, here and in the sphere test, because height is changed by the bob in
    // tail and the ceiling rule above.
    game::set_velocity(rdram, ctx, slot, plus(w.thrust(), -game::kRockThrustOffset.load(rdram)), 0.0f);

    const game::CollisionResult hit(rdram, game::kCollisionResult);
    recomp::call(rdram, ctx, func_800180F0, hit.address(), stage, kRadius, o.pos(0), o.pos(1), o.pos(2), o.velocity(0), 0.0f,
                 o.velocity(2));
    if (hit.hits() == 0) {
        game::move_by_velocity(rdram, ctx, slot);
        return;
    }
    // Only when no turn is pending, so staying against a wall does not replace the turn already
    // being made.
    if (w.pending_turn() == 0.0f) {
        const float home = heading_to_point(rdram, ctx, o.pos(0), o.pos(2), w.home(0), w.home(2));
        w.set_turn_home(game::heading_difference(rdram, ctx, o.rotation(1), home));
        w.set_pending_turn(part_of_turn_home(rdram, ctx, w));
    }
    // Takes the pushed-out x and z but leaves y alone, so a wall does not disturb the bob.
    o.set_pos(0, hit.position(0));
    o.set_pos(2, hit.position(2));
}

void step(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o, const RockingSwimmerWords& w) {
    switch (o.state()) {
    case kSetUp:
        w.set_urge(0);
        w.set_thrust_frames(0);
        w.set_thrust(0.0f);
        w.set_pending_turn(0.0f);
        // The random phase starts each swimmer at its own point of the sway and bob.
        w.set_phase(game::random_float_below(rdram, ctx, 360));
        w.set_turn_countdown(turn_delay(rdram, ctx));
        o.set_state(kCruise);
        break;
    case kCruise:
        cruise(rdram, ctx, slot, o, w);
        break;
    case kFace: {
        const auto h = static_cast<std::int16_t>(game::heading_between(rdram, ctx, slot, w.target()));
        const float t = game::heading_difference(rdram, ctx, o.rotation(1), recomp::s32_to_f32(h));
        // Judged on the angle before this frame's turn. Inside 5 either way the wait starts, and
        // the last partial turn is still made below.
        if (-kFacedWithin < t && t < kFacedWithin) {
            o.set_state(kWait);
            w.set_lunge_wait(kLungeWait);
        }
        o.set_rotation(1, game::plus_times(o.rotation(1), t, game::kRockFacingFraction.load(rdram)));
        // The thrust shrinks by a factor each frame the swimmer spends facing, so what remains
        // depends on how long the turn took.
        w.set_thrust(times(w.thrust(), game::kRockFacingBrake.load(rdram)));
        break;
    }
    case kWait:
        w.set_lunge_wait(w.lunge_wait() - 1);
        // From 50 the wait ends on the 50th frame. The target is not looked at again, so the lunge
        // goes along the current heading even if the character has moved away.
        if (w.lunge_wait() <= 0) {
            w.set_urge(0);
            // Gives ten cruise frames at thrust 3 before it fades, beginning on the next frame,
            // when cruise reads these values.
            w.set_thrust_frames(kLungeFrames);
            w.set_thrust(kLungeThrust);
            game::play_sound_following(rdram, ctx, kLungeSound, game::actors::creatures::kCreatureChannel, slot);
            o.set_state(kCruise);
        }
        break;
    default:
        break;
    }
}

// Every frame in every state: the cooldowns, the phase, the rocking or the pending turn, the bob
// and a turn home once outside the radius.
void tail(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o, const RockingSwimmerWords& w) {
    if (w.search_cooldown() != 0) {
        w.set_search_cooldown(w.search_cooldown() - 1);
    }
    w.set_turn_countdown(w.turn_countdown() - 1);
    if (w.turn_countdown() <= 0) {
        w.set_turn_countdown(turn_delay(rdram, ctx));
        // When a turn is already pending the random one is skipped, though its delay has been
        // drawn again.
        if (w.pending_turn() == 0.0f) {
            w.set_pending_turn(game::random_float_below(rdram, ctx, 180));
        }
    }
    w.set_phase(game::wrap_angle(rdram, ctx, w.phase() + kPhaseStep));
    // Swaying and turning exclude each other: while a turn is pending the rocking of the heading
    // stops, but the phase keeps running, so the sway resumes at a later point of its cycle.
    if (w.pending_turn() == 0.0f) {
        const float sway = game::sine(rdram, ctx, radians(rdram, w.phase(), game::kRockSwayRadians));
        o.set_rotation(1, game::plus_times(o.rotation(1), sway, game::kRockSway.load(rdram)));
    } else {
        const float left = recomp::call<float>(rdram, ctx, func_80025374, slot, w.pending_turn(), kTurnFraction);
        // A remainder under 10 either way becomes exactly 0, which lets the sway return and allows
        // the next turn to start.
        w.set_pending_turn(-kSmallestTurn < left && left < kSmallestTurn ? 0.0f : left);
    }
    const float bob = game::cosine(rdram, ctx, radians(rdram, w.phase(), game::kRockBobRadians));
    // The cosine is added to the height each frame, so it acts as a speed and not as an offset.
    // Over the 120 frames of a full phase the additions nearly cancel, and the swimmer comes back
    // to about its old height.
    o.set_pos(1, game::plus_times(o.pos(1), bob, game::kRockBob.load(rdram)));
    // Comes after the pending turn has been updated, so a turn that ends while the swimmer is
    // still outside is followed by another part of turn_home on the same frame.
    if ((w.bounds() & 7) == kOutsideOnly && w.pending_turn() == 0.0f) {
        w.set_pending_turn(part_of_turn_home(rdram, ctx, w));
    }
}

}  // namespace rocking_swimmer
}  // namespace

// Rocking swimmer: the home-area test, then cruise, face, wait and lunge, and the rocking tail.
void func_80041808(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace rocking_swimmer;
    const auto [slot, o] = game::actors::behaviour_of(rdram, ctx, __func__);
    recomp::Frame frame(ctx, 0x48);
    if (!o) {
        return;
    }
    const RockingSwimmerWords w(rdram, o->address());
    // The facing turn and the sway add to the heading without wrapping it, so it is brought back
    // into range before anything reads it.
    o->set_rotation(1, game::wrap_angle(rdram, ctx, o->rotation(1)));
    // Made before the state's work, so the bounds that tail reads describe where the swimmer stood
    // when the frame began, not where this frame's move took it.
    recomp::call(rdram, ctx, func_8002513C, o->address());
    step(rdram, ctx, slot, *o, w);
    // Also runs on the set-up frame, after step has filled in the phase and the turn delay it
    // relies on.
    tail(rdram, ctx, slot, *o, w);
}
