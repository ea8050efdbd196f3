// The patrolling thrower: walks between its home and a second point, stops to face and throw its
// missile at the player it sights, chases inside a leash, grows a new missile and patrols on; it
// keeps a fixed height above its shadow and, where the ground drops away, spins, shrinks and sinks
// and reappears at its patrol target. Behaviour callback (a0 = slot), game thread only.
#include <cstdint>

#include "creatures/creature_support.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/creatures_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace obj = game::objects;
namespace cr = game::behaviours;
using game::GameObject;
using game::PatrollingThrower;

namespace {
namespace patrolling_thrower {

// States.
constexpr std::int32_t kSetUp = 0;
constexpr std::int32_t kChooseTarget = 1;
constexpr std::int32_t kTurnToTarget = 2;
constexpr std::int32_t kWalk = 3;
constexpr std::int32_t kPause = 4;
constexpr std::int32_t kFacePlayer = 10;
constexpr std::int32_t kThrow = 20;
constexpr std::int32_t kChase = 30;
constexpr std::int32_t kGrowMissile = 40;
// States from here up make up the fall. The order of the values matters: ground_check starts a
// fall only from a state below this one, so a fall under way is not restarted.
constexpr std::int32_t kFall = 50;
constexpr std::int32_t kReappear = 51;
constexpr std::int32_t kStretch = 52;
constexpr std::int32_t kRestore = 53;

// Animations.
constexpr std::int32_t kStand = 0, kWalking = 1, kRunning = 2, kSighting = 3, kThrowing = 4, kGrowing = 5;

constexpr std::uint32_t kMissilePart = 4;
constexpr std::int32_t kThrowSound = 72;
constexpr std::uint32_t kSoundChannel = 2;
// The throw starts at 76 and counts down before it compares, so the missile leaves on the 26th
// frame of the throw: 76 - 26 = 50.
constexpr std::int32_t kThrowAt = 50;  // the throw's countdown value
constexpr float kFacingCone = 45.0f;
constexpr float kArrival = 50.0f;
constexpr std::uint32_t kFallFlags = 0x2010;
constexpr std::uint32_t kShadowGone = 0x8;  // the shadow's flag: no ground under it

// One frame's working set, built anew for each call. The methods are const because they change
// nothing here: what must last until the next frame is written through o and w.
struct Thrower {
    std::uint8_t* rdram;
    RegisterContext* ctx;
    std::int32_t slot;
    GameObject o;
    PatrollingThrower w;

    // Passes only axes 0 and 2 of the target, so the target's height plays no part in the heading.
    void face_target(float divisor) const {
        recomp::call(rdram, ctx, func_800256CC, o.address(), w.target(0), w.target(2), divisor);
    }
    // The upward speed is 0 because ground_check sets the height after the state has run.
    void walk(float speed) const {
        game::set_velocity(rdram, ctx, slot, speed, 0.0f);
        game::move_by_velocity(rdram, ctx, slot);
    }
    void zero_parts() const { recomp::call(rdram, ctx, func_80025AF4, o.address()); }
    // The leg ends: stand, head for the other point.
    void next_leg() const {
        o.set_anim_mode(0);
        // Flips between 0 (home) and 1 (second point). The set-up stores 1, so the first walk goes
        // to the second point.
        w.set_leg(1 - w.leg());
        zero_parts();
        o.set_state(kChooseTarget);
    }
    // Counts down before it tests, so a countdown of 30 comes out true on the 30th call. Call it
    // once per frame: a second call would halve the wait. It does not stop at 0, so the caller has
    // to leave the state or set a new countdown.
    bool counted_out() const {
        w.set_countdown(w.countdown() - 1);
        return w.countdown() < 1;
    }

    // Reads the second point without ever writing it, so that point has to be in the record before
    // the first frame runs.
    void set_up() const {
        w.set_missile(PatrollingThrower::kMissileCarried);
        w.set_leg(1);
        o.set_anim_bank(20);
        for (std::uint32_t axis = 0; axis < 3; axis++) {
            w.set_home(axis, o.pos(axis));
            // Halfway between the two patrol points, from which the chase measures its leash. With
            // home at 100 and the second point at 300 on an axis, the centre is 200.
            w.set_centre(axis, game::times(w.home(axis) + w.second_point(axis), 0.5));
            // Kept because the fall multiplies the scale down frame by frame; restore copies these
            // values back.
            w.set_saved_scale(axis, o.scale(axis));
        }
        zero_parts();
        o.set_state(kChooseTarget);
    }

    // A leg other than 0 or 1 leaves the previous target in place, but the turn still starts.
    void choose_target() const {
        if (w.leg() == 0 || w.leg() == 1) {
            for (std::uint32_t axis = 0; axis < 3; axis++) {
                w.set_target(axis, w.leg() == 0 ? w.home(axis) : w.second_point(axis));
            }
        }
        w.set_countdown(30);
        o.set_state(kTurnToTarget);
    }

    void turn_to_target() const {
        if (counted_out()) {
            o.set_anim_mode(2);
            game::set_animation(rdram, ctx, slot, kWalking);
            // Not the length of the walk but the delay before a player can be sighted;
            // walk_to_target counts it down.
            w.set_countdown(60);
            o.set_state(kWalk);
        }
        face_target(10.0f);
    }

    // Walks toward the target; sights a player in front of it once it has walked 60 frames.
    void walk_to_target() const {
        // Keeps falling below 0 on a long walk, so once the 60 frames are over the sighting test
        // stays open until the state changes.
        w.set_countdown(w.countdown() - 1);
        if (const auto player = cr::player(rdram, "func_800440C0")) {
            const float heading = cr::heading_to_object(rdram, ctx, slot, player->slot);
            const float d = game::heading_difference(rdram, ctx, o.rotation(1), heading);
            // The cone reaches 45 degrees to either side, limits excluded: a difference of -44
            // passes, 45 does not.
            if (d < kFacingCone && d > -kFacingCone) {
                const std::int32_t seen = game::nearest_of_kind(rdram, ctx, game::kinds::kCharacters, slot, w.sight_range());
                if (seen != -1 && w.countdown() < 1) {
                    // Snaps to the exact heading at once. Neither face_player nor the throw turns
                    // any further, and the missile takes its heading from this rotation.
                    o.set_rotation(1, heading);
                    game::set_animation(rdram, ctx, slot, kSighting);
                    w.set_countdown(41);
                    o.set_state(kFacePlayer);
                }
            }
        }
        // Tested after the sighting, so when both happen in one frame the arrival wins: its
        // countdown, animation and state replace those of the sighting.
        if (cr::distance_to(rdram, ctx, slot, w.target(0), w.target(1), w.target(2)) < kArrival) {
            w.set_countdown(143);
            game::set_animation(rdram, ctx, slot, kStand);
            o.set_state(kPause);
        }
        face_target(2.0f);
        walk(2.0f);
    }

    void pause() const {
        w.set_countdown(w.countdown() - 1);
        if (w.countdown() <= 0) {
            next_leg();
        }
    }

    void face_player() const {
        if (counted_out()) {
            w.set_countdown(76);
            game::set_animation(rdram, ctx, slot, kThrowing);
            o.set_state(kThrow);
        }
    }

    void throw_missile() const {
        if (counted_out()) {
            game::set_animation(rdram, ctx, slot, kRunning);
            o.set_state(kChase);
        }
        // The countdown passes this value once per throw, so one throw spawns at most one missile.
        // The state itself runs on for the rest of its 76 frames.
        if (w.countdown() != kThrowAt) {
            return;
        }
        const auto missile = game::spawn(rdram, ctx, "func_800440C0", game::kinds::kShots, game::types::kMissile, {o.pos(0), o.pos(1) + 15.0f, o.pos(2), 0.0f, o.rotation(1)});
        // When no missile could be spawned, the thrower stays marked as carrying one, and the
        // chase later ends in the next leg instead of growing a missile.
        if (!missile) {
            return;
        }
        game::play_sound_following(rdram, ctx, kThrowSound, kSoundChannel, slot);
        game::set_velocity(rdram, ctx, missile->slot, 4.0f, 0.0f);
        game::move_by_velocity(rdram, ctx, missile->slot);
        recomp::call(rdram, ctx, func_800242F0, slot, kMissilePart, 0xFFFF);
        w.set_missile(PatrollingThrower::kNoMissile);
    }

    // Chases the player until it leaves its leash or touches something.
    void chase() const {
        const float from_centre = cr::distance_to(rdram, ctx, slot, w.centre(0), w.centre(1), w.centre(2));
        // Either reason ends the chase: too far from the midpoint of the patrol, or a contact. The
        // turn and the step below are still made in that frame, since the new state first runs in
        // the next one.
        if (from_centre > w.leash() || cr::contact(rdram, slot, 0) != -1) {
            if (w.missile() == PatrollingThrower::kNoMissile) {
                game::set_animation(rdram, ctx, slot, kGrowing);
                w.set_countdown(99);
                o.set_state(kGrowMissile);
            } else {
                next_leg();
            }
        }
        if (const auto player = cr::player(rdram, "func_800440C0")) {
            game::turn_toward(rdram, ctx, o.address(), player->object.address(), 8.0f);
        }
        walk(3.0f);
    }

    void grow_missile() const {
        if (counted_out()) {
            next_leg();
        }
        // The countdown starts at 99, so the missile appears on the 89th frame, at 10. Its size
        // factor then climbs from 10 - 10 = 0 to 10 - 0 = 10 times the growth step. The last size
        // is set in the same frame that ends the state, after next_leg.
        if (w.countdown() < 11) {
            w.set_missile(PatrollingThrower::kMissileGrown);
            recomp::call(rdram, ctx, func_80024348, slot, kMissilePart);
            const double grown = recomp::s32_to_f64(10 - w.countdown()) * game::kThrowerMissileGrowth.load(rdram);
            recomp::call(rdram, ctx, func_800247E8, slot, kMissilePart, recomp::f64_to_f32(grown));
        }
    }

    // Spins, shrinks, sinks and fades where the ground dropped away.
    void fall() const {
        if (counted_out()) {
            o.set_colour(3, 255);
            o.set_state(kReappear);
        }
        const double across = game::kThrowerFallShrinkAcross.load(rdram);
        // Each frame multiplies the scale already reduced by the frame before, so the shrinking
        // compounds over the 40 frames.
        o.set_scale(0, game::times(o.scale(0), across));
        o.set_pos(1, o.pos(1) - 3.0f);
        o.set_scale(1, game::times(o.scale(1), game::kThrowerFallShrinkUp.load(rdram)));
        o.set_scale(2, game::times(o.scale(2), across));
        // At 30 degrees per frame a full turn takes 12 frames.
        o.set_rotation(1, cr::wrap_degrees(o.rotation(1) + 30.0f));
        o.set_colour(3, static_cast<std::uint8_t>(o.colour(3) - 8));
    }

    // This state and the next two last one frame each: move to the target, stretch, then restore
    // the size.
    void reappear() const {
        for (std::uint32_t axis = 0; axis < 3; axis++) o.set_pos(axis, w.target(axis));
        o.set_state(kStretch);
    }
    void stretch() const {
        // Works on the scale the fall left behind, not on the saved one, and holds for a single
        // frame before restore overwrites it.
        o.set_scale(0, o.scale(0) * 10.0f);
        o.set_scale(1, game::times(o.scale(1), game::kThrowerReappearHeight.load(rdram)));
        o.set_scale(2, o.scale(2) * 10.0f);
        o.set_state(kRestore);
    }
    void restore() const {
        for (std::uint32_t axis = 0; axis < 3; axis++) o.set_scale(axis, w.saved_scale(axis));
        // The thrower now stands at its patrol target, so it goes on as after a normal arrival:
        // the same pause of 143 frames, then the leg to the other point.
        w.set_countdown(143);
        game::set_animation(rdram, ctx, slot, kStand);
        o.set_flags(o.flags() & ~obj::kDefeatMark);
        o.set_state(kPause);
    }

    // Holds the thrower above its shadow; where the ground drops away, starts the fall.
    void ground_check() const {
        // Without a shadow object there is no ground height to go by, so the height stays as it
        // is.
        if (o.child() == GameObject::kNoObject) {
            return;
        }
        const auto shadow = cr::found(rdram, o.child(), "func_800440C0");
        if (!shadow) {
            return;
        }
        const float ground = shadow->object.pos(1);
        // With the shadow at 5, a thrower at 36 is 31 above it and falls; at 35 it does not.
        if ((shadow->object.flags() & kShadowGone) != 0 || o.pos(1) - ground > 30.0f) {
            // A thrower already falling or reappearing skips this block but still gets the height
            // adjustment below.
            if (o.state() < kFall) {
                w.set_countdown(40);
                o.set_state(kFall);
                o.set_flags(o.flags() | kFallFlags);
                return;
            }
        }
        // Sinks by 1 per frame but rises at once. Over ground at 100, a thrower at 108 goes to
        // 107, 106 and 105, while one at 102 is put straight at 105.
        if (o.pos(1) > ground + 5.0f) {
            o.set_pos(1, o.pos(1) - 1.0f);
        } else {
            o.set_pos(1, ground + 5.0f);
        }
    }
};

}  // namespace patrolling_thrower
}  // namespace

// Patrolling thrower: one frame of its state machine, then its hold above the ground.
void func_800440C0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace patrolling_thrower;
    const auto [slot, o] = cr::behaviour_of(rdram, ctx, __func__);
    recomp::Frame frame(ctx, 0x48);
    if (!o) {
        return;
    }
    const Thrower t{rdram, ctx, slot, *o, PatrollingThrower(rdram, o->address())};
    // The state is read once, so one handler runs per frame even when it sets a new state.
    switch (o->state()) {
        case kSetUp: t.set_up(); break;
        case kChooseTarget: t.choose_target(); break;
        case kTurnToTarget: t.turn_to_target(); break;
        case kWalk: t.walk_to_target(); break;
        case kPause: t.pause(); break;
        case kFacePlayer: t.face_player(); break;
        case kThrow: t.throw_missile(); break;
        case kChase: t.chase(); break;
        case kGrowMissile: t.grow_missile(); break;
        case kFall: t.fall(); break;
        case kReappear: t.reappear(); break;
        case kStretch: t.stretch(); break;
        case kRestore: t.restore(); break;
        default: break;
    }
    // Has to come after the handler: a fall that starts here replaces whatever state and countdown
    // the handler has just set.
    t.ground_check();
}
