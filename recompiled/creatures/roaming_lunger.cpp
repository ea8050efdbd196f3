// The roaming lunger: roams inside a cylinder around its home below the stage's surface level,
// drifting up and down, turning at random and bursting ahead, turning home when it bumps into the
// stage or strays out; it faces an object of kind 0 that comes near and level, holds still and
// lunges. Behaviour callback (a0 = slot), game thread only.
#include <cstdint>

#include "creatures/creature_support.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/creatures_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "recompiled/world_records.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace cr = game::behaviours;
using game::GameObject;
using game::RoamingLunger;

namespace {
namespace roaming_lunger {

// States.
constexpr std::int32_t kSetUp = 0;
constexpr std::int32_t kCruise = 1;
constexpr std::int32_t kFaceTarget = 2;
constexpr std::int32_t kHoldBeforeLunge = 3;

// Bits of the steering report.
constexpr std::uint32_t kOutside = 1, kAbove = 2, kBelow = 4;

// The search distance; a find must also pass the height test in cruise before the creature reacts.
constexpr float kSightRadius = 400.0f;
constexpr std::int32_t kSightCooldown = 400;
constexpr float kBodyRadius = 30.0f;
constexpr float kMaxRise = 0.5f;
// The count goes up on about 5 frames in 12 (a draw of 7 to 11), so passing 90 takes 91 such
// draws, some 218 frames on average.
constexpr std::int32_t kBurstAfter = 90;
constexpr float kFacingWindow = 5.0f;
constexpr float kTurnShare = 0.05f;
constexpr float kTurnDone = 10.0f;

// Bundles what one frame's work needs. It is built anew on every call, and its methods can be
// const because o and w write through to game memory; anything that must last until the next frame
// belongs in the record, not here.
struct Lunger {
    std::uint8_t* rdram;
    RegisterContext* ctx;
    std::int32_t slot;
    GameObject o;
    RoamingLunger w;

    // The turn toward home spread over some frames: the angle over 1 to 5.
    float spread_home_turn() const { return w.home_turn() / recomp::u32_to_f32(game::random_below(rdram, ctx, 5) + 1); }

    // The tail runs on this frame too, so the turn countdown drawn here, 500 to 899, is already
    // one lower when cruising begins.
    void set_up() const {
        w.set_bursts(0);
        w.set_burst_hold(0);
        w.set_speed(0.0f);
        w.set_pending_turn(0.0f);
        game::random_number(rdram, ctx);
        w.set_turn_countdown(static_cast<std::int32_t>(game::random_below(rdram, ctx, 400) + 500));
        w.set_climb(game::kLungerClimb.load(rdram));
        w.set_reversal(static_cast<std::int32_t>(game::random_below(rdram, ctx, 400) + 100));
        o.set_state(kCruise);
        w.set_rise(0.0f);
    }

    // The sphere test along the velocity: moves freely, or takes the pushed-out place and, with no
    // turn pending, aims home.
    void collision_step() const {
        // The collision result sits at one fixed address in game memory, so it has to be read
        // before another sphere test can overwrite it.
        const game::CollisionResult r(rdram, game::kCollisionResult);
        recomp::call(rdram, ctx, func_800180F0, r.address(), cr::stage(rdram), kBodyRadius, o.pos(0), o.pos(1), o.pos(2),
                     o.velocity(0), o.velocity(1), o.velocity(2));
        if (r.hits() == 0) {
            game::move_by_velocity(rdram, ctx, slot);
            // Called only after a free move. On a hit the method goes on to the pushed-out
            // position and does not make this call.
            recomp::call(rdram, ctx, func_8002513C, o.address());
            return;
        }
        // A turn already under way is left to finish; otherwise touching a wall for several frames
        // would start the turn home over and over.
        if (w.pending_turn() == 0.0f) {
            // The offsets to home are cut to whole numbers first, and z is passed before x.
            const auto home = game::vector_heading(rdram, ctx, recomp::trunc_to_s32(w.home_z() - o.pos(2)),
                                                   recomp::trunc_to_s32(w.home_x() - o.pos(0)));
            w.set_home_turn(game::heading_difference(rdram, ctx, o.rotation(1), recomp::s32_to_f32(home)));
            // Only a part of the full angle is made pending: 150 becomes 150, 75, 50, 37.5 or 30.
            // The whole angle stays in home_turn, where the tail can draw another part from it.
            w.set_pending_turn(spread_home_turn());
        }
        for (std::uint32_t axis = 0; axis < 3; axis++) o.set_pos(axis, r.position(axis));
    }

    // Also carries out the lunge: hold_and_lunge only loads speed, hold and climb, and this state
    // then moves the creature with them.
    void cruise() const {
        const float surface =
            game::StageEnvironment::element(rdram, game::kStageEnvironments, cr::stage(rdram)).split_height();
        if (o.pos(1) + 100.0f > surface + 16.0f) {
            o.set_pos(1, o.pos(1) - 1.0f);
        }
        if (w.sight_cooldown() == 0) {
            w.set_sighted(game::nearest_of_kind(rdram, ctx, game::kinds::kCharacters, slot, kSightRadius));
            if (const auto seen = cr::found(rdram, w.sighted(), "func_800435A0")) {
                const float y = seen->object.pos(1);
                // The band reaches 50 below the creature and 80 above it. A find outside it starts
                // no cooldown, so the search is repeated on the next frame.
                if (y > o.pos(1) - 50.0f && y < o.pos(1) + 80.0f) {
                    o.set_state(kFaceTarget);
                    // The tail counts this down in every state, so the facing, hold and lunge use
                    // up part of the 400 frames before the next search.
                    w.set_sight_cooldown(kSightCooldown);
                }
            }
        }
        w.set_reversal(w.reversal() - 1);
        if (w.reversal() < 1) {
            w.set_reversal(static_cast<std::int32_t>(game::random_below(rdram, ctx, 400) + 100));
            // climb is added to rise each frame, so flipping its sign bends the drift gradually
            // from up to down or back, every 100 to 499 frames.
            w.set_climb(-w.climb());
        }
        w.set_rise(w.rise() + w.climb());
        if (w.rise() > kMaxRise) {
            w.set_rise(kMaxRise);
        } else if (w.rise() < -kMaxRise) {
            w.set_rise(-kMaxRise);
        }
        if (game::random_below(rdram, ctx, 12) >= 7) {
            w.set_bursts(w.bursts() + 1);
        }
        if (w.bursts() > kBurstAfter) {
            w.set_bursts(0);
            w.set_burst_hold(90);
            w.set_speed(2.0f);
        }
        // Read after a burst may have set the speed but before the decay below, so a burst acts at
        // once and each decay shows one frame later.
        const float s = w.speed();
        // The speed is held while burst_hold runs and fades only afterwards: 90 frames for a
        // random burst, 10 for a lunge.
        if (w.burst_hold() == 0) {
            if (s > 0.0f) {
                w.set_speed(game::minus(s, game::kLungerSpeedDecay.load(rdram)));
            }
        } else {
            w.set_burst_hold(w.burst_hold() - 1);
        }
        // The offset comes off at every speed, including 0, and is not written back to the stored
        // speed.
        game::set_velocity(rdram, ctx, slot, game::minus(s, game::kLungerSpeedOffset.load(rdram)), w.rise());
        collision_step();
    }

    void face_target() const {
        // Looked up again each frame because the target can be gone since it was sighted; the
        // creature then goes back to cruising.
        const auto target = cr::found(rdram, w.sighted(), "func_800435A0");
        if (!target) {
            o.set_state(kCruise);
            return;
        }
        const float heading = cr::heading_to_object(rdram, ctx, slot, target->slot);
        const float d = game::heading_difference(rdram, ctx, o.rotation(1), heading);
        // Tested on the angle before this frame's turn, which is still applied below even when the
        // hold begins.
        if (d > -kFacingWindow && d < kFacingWindow) {
            o.set_state(kHoldBeforeLunge);
            w.set_hold(10);
        }
        o.set_rotation(1, game::plus_times(o.rotation(1), d, game::kLungerFacingTurn.load(rdram)));
        // Uses the stored speed as it is: the decay and the offset belong to cruise, so neither
        // applies while the creature is facing its target.
        game::set_velocity(rdram, ctx, slot, w.speed(), w.rise());
        collision_step();
    }

    void hold_and_lunge() const {
        w.set_hold(w.hold() - 1);
        // From 10 this returns on nine frames and lunges on the tenth. Nothing here moves the
        // creature, so it stands still apart from what the tail does.
        if (w.hold() >= 1) {
            return;
        }
        // Clearing the count keeps a random burst from soon replacing the lunge speed of 4 with 2.
        w.set_bursts(0);
        w.set_burst_hold(10);
        w.set_speed(4.0f);
        if (const auto target = cr::found(rdram, w.sighted(), "func_800435A0")) {
            // The comparison comes down to the target's y being less than 9 above the creature's.
            // With the creature at 100, a target at 108 takes the low value (133 < 134) and one at
            // 110 the high one (135). If the target is gone the old climb stays, and the lunge
            // still happens.
            w.set_climb(recomp::load_f32(rdram, target->object.pos(1) + 25.0f < o.pos(1) + 34.0f ? game::kLungerClimbAfterLowLunge
                                                                                           : game::kLungerClimbAfterHighLunge));
        }
        w.set_rise(w.rise() * 0.5f);
        o.set_state(kCruise);
    }

    // Every frame after the state's work: the cylinder's height, the cooldown, random turns and
    // the pending turn, and the corrections of the steering report.
    void tail() const {
        const std::uint32_t steering = w.steering();
        // The height is clamped on either bit, even when the outside bit is set too; the switch at
        // the end handles only single bits.
        if ((steering & (kAbove | kBelow)) != 0) {
            const float top = w.floor() + w.height();
            if (o.pos(1) > top) {
                o.set_pos(1, top);
            }
            if (o.pos(1) < w.floor()) {
                o.set_pos(1, w.floor());
            }
        }
        if (w.sight_cooldown() != 0) {
            w.set_sight_cooldown(w.sight_cooldown() - 1);
        }
        w.set_turn_countdown(w.turn_countdown() - 1);
        if (w.turn_countdown() < 1) {
            w.set_turn_countdown(static_cast<std::int32_t>(game::random_below(rdram, ctx, 400) + 500));
            // A due random turn is dropped, not postponed, when another is pending; the countdown
            // has been reloaded either way.
            if (w.pending_turn() == 0.0f) {
                w.set_pending_turn(game::random_float_below(rdram, ctx, 180));
            }
        }
        if (w.pending_turn() != 0.0f) {
            // Applies a share of the turn to the object and returns the value that is stored as
            // pending for the next frame.
            w.set_pending_turn(recomp::call<float>(rdram, ctx, func_80025374, slot, w.pending_turn(), kTurnShare));
            // A remainder within 10 either way counts as finished. The exact 0 matters, since the
            // other places that start a turn test for it.
            if (w.pending_turn() > -kTurnDone && w.pending_turn() < kTurnDone) {
                w.set_pending_turn(0.0f);
            }
        }
        // Comes after the pending turn was worked on, so a turn that has just ended outside the
        // cylinder is followed by a new one toward home on the same frame.
        switch (steering & 7) {
            case kOutside:
                if (w.pending_turn() == 0.0f) {
                    w.set_pending_turn(spread_home_turn());
                }
                break;
            case kAbove:
                // Acts only while the creature is still rising: it halves the rise and loads a new
                // climb. Once it is heading down the case changes nothing, so the correction is
                // not repeated.
                if (w.rise() > 0.0f) {
                    w.set_rise(w.rise() * 0.5f);
                    w.set_climb(game::kLungerClimbOverTop.load(rdram));
                }
                break;
            case kBelow:
                if (w.rise() < 0.0f) {
                    w.set_rise(w.rise() * 0.5f);
                    w.set_climb(game::kLungerClimbUnderFloor.load(rdram));
                }
                break;
            default:
                break;
        }
    }
};

}  // namespace roaming_lunger
}  // namespace

// Roaming lunger: one frame of its state machine and its common tail.
void func_800435A0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace roaming_lunger;
    const auto [slot, o] = cr::behaviour_of(rdram, ctx, __func__);
    recomp::Frame frame(ctx, 0x48);
    if (!o) {
        return;
    }
    // Wrapped once before any state runs, because the facing turn adds to the heading without
    // wrapping it.
    o->set_rotation(1, cr::wrap_degrees(o->rotation(1)));
    const Lunger l{rdram, ctx, slot, *o, RoamingLunger(rdram, o->address())};
    switch (o->state()) {
        case kSetUp: l.set_up(); break;
        case kCruise: l.cruise(); break;
        case kFaceTarget: l.face_target(); break;
        case kHoldBeforeLunge: l.hold_and_lunge(); break;
        default: break;
    }
    // Runs after every state, set-up and unknown values included, so the cooldown and the turns
    // never pause.
    l.tail();
}
