// The wandering leaper: a creature of two forms. The small form drops to the ground and roams
// around its spawn point, running to random targets with speeds that depend on whether it is below
// the stage's surface level and leaping out with a sound when it is blocked there; the large form
// (600 hit points, scale 8) patrols between its spawn point and a fixed second point. Behaviour
// callback (a0 = slot), game thread only.
#include <cstdint>

#include "creatures/creature_steps.hpp"
#include "port_hooks/cheat_hooks.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/creatures_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/game_objects.hpp"
#include "shared/routines.hpp"

namespace cs = game::creature_steps;
using game::GameObject;
using game::WanderingLeaperWords;

namespace {
namespace wandering_leaper {

// The numbers matter: apart from 0, the entry function sends states from 500 up to patrol() and
// lower ones to roam(), so a new state must be numbered on its form's side.
enum State : std::int32_t {
    kSetUp = 0,
    kDropStart = 50,
    kDropping = 51,
    kPicking = 100,
    kFacing = 101,
    kRunning = 102,
    kBraking = 103,
    kResting = 150,
    kPatrolSetUp = 500,
    kLegStart = 501,
    kLegFacing = 502,
    kWalking = 503,
    kStopping = 504,
    kPausing = 505,
};

constexpr std::int16_t kAnimBank = 39;
constexpr std::uint32_t kStandAnimation = 2, kRunAnimation = 4, kArriveAnimation = 0, kRestAnimation = 1,
                        kPatrolAnimation = 3;
constexpr std::int32_t kLargeHitPoints = 600;
constexpr float kLargeScale = 8.0f;
constexpr std::int32_t kDropFrames = 60, kFaceFrames = 60, kRunFrames = 120, kArriveFrames = 60, kRestFrames = 38,
                       kBrakeBelow = 40;
// A draw below 400 less 200 gives an offset from -200 to 199 around home on each axis.
constexpr std::uint32_t kRoamSpan = 400;
constexpr float kRoamHalf = 200.0f;
constexpr float kArrival = 30.0f, kTurnStep = 20.0f;
constexpr float kLowTopSpeed = 1.0f, kHighTopSpeed = 1.5f;
constexpr float kLeapBelow = 3.0f, kLeapRise = 10.0f;
constexpr std::uint32_t kLeapSound = 69, kChannel = 2;
constexpr float kHeightAbove = 15.0f, kLevelAbove = 16.0f;
constexpr std::int32_t kLegFrames = 200, kPauseFrames = 120;
constexpr float kPatrolTopSpeed = 3.0f, kPatrolArrival = 50.0f, kPatrolTurn = 64.0f, kPatrolSink = -1.0f;

bool below_level(std::uint8_t* rdram, const GameObject& o) {
    return o.pos(1) + kHeightAbove < cs::surface_level(rdram) + kLevelAbove;
}

// Targets are stored as x and z only, so the creature's own y is passed as the height.
float distance_to(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o, float x, float z) {
    return recomp::call<float>(rdram, ctx, func_80024EA4, slot, x, o.pos(1), z);
}

// Updates only the stored vertical speed; the caller still has to copy it into the velocity and
// move.
void fall_step(std::uint8_t* rdram, const WanderingLeaperWords& w) {
    w.set_vertical_speed(cs::fall(rdram, w.vertical_speed(), 0.25));
}

// The vertical speed held near the surface below the level (factor D), then the move.
void surface_hold(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o, const WanderingLeaperWords& w, std::uint32_t hold) {
    // Below the level the speed is first scaled by the double at address hold, then zeroed if it
    // lies above minus a quarter of gravity. If gravity were 2, the limit would be -0.5: -0.3
    // becomes 0, -0.8 is kept. Rising speeds are zeroed too.
    if (below_level(rdram, o)) {
        w.set_vertical_speed(game::times(w.vertical_speed(), recomp::load_f64(rdram, hold)));
        if (recomp::f32_to_f64(w.vertical_speed()) > -recomp::f32_to_f64(cs::gravity(rdram)) * 0.25) {
            w.set_vertical_speed(0.0f);
        }
    }
    // Only the y velocity is written, so the move uses whatever x and z velocity the calling state
    // has left.
    o.set_velocity(1, w.vertical_speed());
    // Clearing the speed when walk reports true keeps the fall from building up over later frames.
    if (cs::walk(rdram, ctx, o)) {
        w.set_vertical_speed(0.0f);
    }
}

// Runs once for either form. Home is stored before the forms part, but only the small form's
// target picking reads it; patrol() records its own first point.
void set_up(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o, const WanderingLeaperWords& w) {
    o.set_anim_mode(2);
    o.set_anim_bank(kAnimBank);
    game::set_animation(rdram, ctx, slot, kStandAnimation);
    w.set_home_x(o.pos(0));
    w.set_home_z(o.pos(2));
    if (w.form() == 0) {
        o.set_state(kDropStart);
        return;
    }
    // The 600 passes through the cheat hook, and what the hook returns is stored.
    o.set_hit_points(zentorik::cheats::filter_health_store(rdram, o.hit_points_address(), kLargeHitPoints));
    for (std::uint32_t i = 0; i < 3; i++) o.set_scale(i, kLargeScale);
    o.set_state(kPatrolSetUp);
}

// One frame of the run to the target: time-out or arrival, the turn, the speed for below or above
// the level, the fall and the move, and the leap out when blocked below the level.
void run_to_target(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o,
                   const WanderingLeaperWords& w) {
    // Neither time-out nor arrival returns early: the creature still turns, falls and moves on
    // that frame. A time-out leaves the counter below 1, so braking passes to rest on the next
    // frame without the arrival animation.
    w.set_counter(w.counter() - 1);
    if (w.counter() < 1) {
        o.set_state(kBraking);
    }
    // Tested after the time-out, so if both happen on one frame the arrival's 60 frames of braking
    // win.
    if (distance_to(rdram, ctx, slot, o, w.target_x(), w.target_z()) < kArrival) {
        game::set_animation(rdram, ctx, slot, kArriveAnimation);
        w.set_counter(kArriveFrames);
        o.set_state(kBraking);
    }
    cs::turn_toward_point(rdram, ctx, o, w.target_x(), w.target_z(), kTurnStep);
    const bool low = below_level(rdram, o);
    // The top speed follows the level at once: a creature running at 1.4 that drops below the
    // level is cut to 1.0 on that frame, with no gradual slowing.
    const float top = low ? kLowTopSpeed : kHighTopSpeed;
    if (w.forward_speed() < top) {
        w.set_forward_speed(game::plus(w.forward_speed(), recomp::load_f64(rdram, low ? game::kLeaperLowGain : game::kLeaperHighGain)));
    } else {
        w.set_forward_speed(top);
    }
    fall_step(rdram, w);
    if (low) {
        w.set_vertical_speed(game::times(w.vertical_speed(), game::kLeaperLowSink.load(rdram)));
    }
    game::set_velocity(rdram, ctx, slot, w.forward_speed(), w.vertical_speed());
    // The position must be saved before the walk, since the distance covered is what reveals a
    // blocked run.
    w.set_last_x(o.pos(0));
    w.set_last_z(o.pos(2));
    if (cs::walk(rdram, ctx, o)) {
        w.set_vertical_speed(0.0f);
    }
    // The speed limit stops a leap from restarting while it still rises faster than 3. The level
    // is tested again because the walk may have changed the height.
    if (w.vertical_speed() <= kLeapBelow && below_level(rdram, o)) {
        const float dx = o.pos(0) - w.last_x(), dz = o.pos(2) - w.last_z();
        const float moved = game::square_root(rdram, ctx, dx * dx + dz * dz);
        const float speed = w.forward_speed();
        // Blocked means that the shortfall exceeds a set share of the speed. With a share of 0.5
        // and a speed of 1.0, moving 0.3 leaves 0.7 short and triggers the leap; moving 0.8 does
        // not.
        if (recomp::f32_to_f64(speed - moved) > recomp::f32_to_f64(speed) * game::kLeaperBlockedShare.load(rdram)) {
            game::play_sound_following(rdram, ctx, kLeapSound, kChannel, slot);
            // The rise is only stored here; it reaches the velocity on the next frame, after that
            // frame's fall and sink.
            w.set_vertical_speed(kLeapRise);
        }
    }
}

// The small form's states.
void roam(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o, const WanderingLeaperWords& w) {
    // The states form a cycle: drop, pick, face, run, brake, rest, then drop again. They share one
    // counter, so each timed state relies on the one before it to load its frame count.
    switch (o.state()) {
        case kDropStart:
            game::set_animation(rdram, ctx, slot, kStandAnimation);
            w.set_counter(kDropFrames);
            o.set_state(kDropping);
            break;
        case kDropping:
            w.set_counter(w.counter() - 1);
            // Time ends the drop, not landing: picking follows after 60 frames wherever the
            // creature is.
            if (w.counter() < 1) {
                o.set_state(kPicking);
            }
            fall_step(rdram, w);
            o.set_velocity(1, w.vertical_speed());
            if (cs::walk(rdram, ctx, o)) {
                w.set_vertical_speed(0.0f);
            }
            break;
        case kPicking: {
            game::set_animation(rdram, ctx, slot, kRunAnimation);
            // The draws are separate statements so that x takes the first random number and z the
            // second. With home x at 1000, a draw of 350 gives a target x of 1150.
            const std::uint32_t r1 = game::random_below(rdram, ctx, kRoamSpan);
            w.set_target_x(recomp::u32_to_f32(r1) + w.home_x() - kRoamHalf);
            const std::uint32_t r2 = game::random_below(rdram, ctx, kRoamSpan);
            w.set_target_z(recomp::u32_to_f32(r2) + w.home_z() - kRoamHalf);
            w.set_counter(kFaceFrames);
            o.set_state(kFacing);
            break;
        }
        case kFacing:
            // For these 60 frames the creature only turns; this state neither applies the fall nor
            // walks.
            w.set_counter(w.counter() - 1);
            if (w.counter() < 1) {
                w.set_counter(kRunFrames);
                // Each run must gain its speed from 0, as the value left by the last run is still
                // stored.
                w.set_forward_speed(0.0f);
                o.set_state(kRunning);
            }
            cs::turn_toward_point(rdram, ctx, o, w.target_x(), w.target_z(), kTurnStep);
            break;
        case kRunning:
            run_to_target(rdram, ctx, slot, o, w);
            break;
        case kBraking:
            w.set_counter(w.counter() - 1);
            if (w.counter() < 1) {
                game::set_animation(rdram, ctx, slot, kRestAnimation);
                w.set_counter(kRestFrames);
                // Resting still walks through surface_hold(), so sideways velocity left here would
                // make the creature slide while it rests.
                o.set_velocity(0, 0.0f);
                o.set_velocity(2, 0.0f);
                o.set_state(kResting);
            }
            // After an arrival the counter starts at 60, so the creature coasts for 20 frames (59
            // down to 40) and the brake takes hold from 39.
            if (w.counter() < kBrakeBelow) {
                const double brake = game::kLeaperBrake.load(rdram);
                o.set_velocity(0, game::times(o.velocity(0), brake));
                o.set_velocity(2, game::times(o.velocity(2), brake));
            }
            fall_step(rdram, w);
            surface_hold(rdram, ctx, o, w, game::kLeaperSettleHold);
            break;
        case kResting:
            w.set_counter(w.counter() - 1);
            if (w.counter() < 1) {
                o.set_state(kDropStart);
            }
            fall_step(rdram, w);
            surface_hold(rdram, ctx, o, w, game::kLeaperRestHold);
            break;
        default:
            break;
    }
}

// The large form's states.
void patrol(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o, const WanderingLeaperWords& w) {
    switch (o.state()) {
        case kPatrolSetUp:
            // Leg 0 heads for the first point, which is where the creature stands. The first walk
            // therefore ends on its first frame, within the 50 unit arrival distance, and the real
            // trip starts with leg 1 after the pause.
            w.set_leg(0);
            // In the patrol points index 0 is x and index 1 is z.
            w.set_second_point(0, game::kLeaperPatrolPoint.load(rdram, 0));
            w.set_second_point(1, game::kLeaperPatrolPoint.load(rdram, 1));
            w.set_first_point(0, o.pos(0));
            w.set_first_point(1, o.pos(2));
            o.set_state(kLegStart);
            break;
        case kLegStart:
            game::set_animation(rdram, ctx, slot, kPatrolAnimation);
            if (w.leg() == 0) {
                w.set_patrol_target(0, w.first_point(0));
                w.set_patrol_target(1, w.first_point(1));
            } else if (w.leg() == 1) {
                w.set_patrol_target(0, w.second_point(0));
                w.set_patrol_target(1, w.second_point(1));
            }
            w.set_counter(kLegFrames);
            o.set_state(kLegFacing);
            break;
        case kLegFacing:
            w.set_counter(w.counter() - 1);
            if (w.counter() < 1) {
                // The walk builds up from 0 on each leg, after 200 frames spent turning.
                w.set_patrol_speed(0.0f);
                o.set_state(kWalking);
            }
            cs::turn_toward_point(rdram, ctx, o, w.patrol_target(0), w.patrol_target(1), kPatrolTurn);
            break;
        case kWalking:
            // The gain stops once the speed reaches 3, so the last step may end slightly above it.
            if (w.patrol_speed() < kPatrolTopSpeed) {
                w.set_patrol_speed(game::plus(w.patrol_speed(), game::kLeaperPatrolGain.load(rdram)));
            }
            if (distance_to(rdram, ctx, slot, o, w.patrol_target(0), w.patrol_target(1)) < kPatrolArrival) {
                o.set_state(kStopping);
            }
            cs::turn_toward_point(rdram, ctx, o, w.patrol_target(0), w.patrol_target(1), kPatrolTurn);
            // The downward speed is a fresh -1 each frame and never builds up, so walk's result is
            // not needed to reset it.
            game::set_velocity(rdram, ctx, slot, w.patrol_speed(), kPatrolSink);
            cs::walk(rdram, ctx, o);
            break;
        case kStopping: {
            // Signed, as the game compares: a component moving the other way always counts as below.
            const double below = game::kLeaperStopBelow.load(rdram);
            if (recomp::f32_to_f64(o.velocity(0)) < below && recomp::f32_to_f64(o.velocity(2)) < below) {
                w.set_counter(kPauseFrames);
                // Flips between 0 and 1, so the next leg start picks the other point.
                w.set_leg(1 - w.leg());
                o.set_state(kPausing);
            }
            // The brake comes after the test, so its effect is first judged on the next frame.
            // This state makes no walk of its own.
            const double brake = game::kLeaperPatrolBrake.load(rdram);
            o.set_velocity(0, game::times(o.velocity(0), brake));
            o.set_velocity(2, game::times(o.velocity(2), brake));
            break;
        }
        case kPausing:
            w.set_counter(w.counter() - 1);
            if (w.counter() < 1) {
                o.set_state(kLegStart);
            }
            break;
        default:
            break;
    }
}

}  // namespace wandering_leaper
}  // namespace

// Wandering leaper.
void func_80048FB4(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace wandering_leaper;
    game::objects::run_behaviour(rdram, ctx, cs::kFrame, __func__, [&](std::int32_t slot, const GameObject& o) {
        const WanderingLeaperWords w(rdram, o.address());
        // Read once, before any handler runs: the set-up frame does only the set-up, and the
        // form's first state starts on the next frame.
        const std::int32_t state = o.state();
        if (state == kSetUp) {
            set_up(rdram, ctx, slot, o, w);
        } else if (state >= kPatrolSetUp) {
            patrol(rdram, ctx, slot, o, w);
        } else {
            roam(rdram, ctx, slot, o, w);
        }
    });
}
