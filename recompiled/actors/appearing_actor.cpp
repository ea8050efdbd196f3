// The appearing actor: waits under its home point until the current character comes near, shows up
// at a random spot of the square around its home, rises with a wobble until it meets a surface,
// leaps, chases the character within its home square, sinks while pitching over and goes home to
// wait again. A behaviour callback (a0 = slot), game thread only.
#include <cstdint>
#include <optional>

#include "actors/reacting_actors.hpp"
#include "objects/draw_entries.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/actors_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/objects_records.hpp"
#include "recompiled/shared_records.hpp"
#include "recompiled/world_records.hpp"
#include "shared/actor_support.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/game_division.hpp"
#include "shared/game_objects.hpp"
#include "shared/routines.hpp"

namespace obj = game::objects;
using game::AppearingWords;
using game::GameObject;

namespace {
namespace appearing_actor {

// The states follow each other in this order, and after kSinking the actor returns to kWaiting, so
// the set-up runs once.
constexpr std::int32_t kSetUp = 0, kWaiting = 1, kAppearing = 2, kRising = 3, kLeaping = 4, kLanded = 5, kChasing = 6,
                       kSinking = 7;

constexpr float kMinimumRange = 1.0f, kDefaultRange = 400.0f;
constexpr float kWakeRanges = 4.0f;  // wakes when the character is within 4 ranges
constexpr float kFirstWaitDepth = 30.0f;
constexpr std::int16_t kAnimMode = 2, kAnimBank = 15;
constexpr std::int32_t kWobble = 4, kWobbleFrames = 4;

// The probe starts 9 above the actor and reaches 50 down from there.
constexpr float kProbeLift = 9.0f, kProbeLength = -50.0f;
constexpr std::uint32_t kRiseSound = 67, kRiseChannel = 3, kLeapSound = 69, kLeapChannel = 2;
constexpr std::int32_t kRiseSoundFrames = 10;

constexpr std::int32_t kLeapStill = 41, kLeapLifting = 54;  // frames of the leap's wind-up
constexpr float kLeapStart = 5.0f, kLeapForward = 2.0f, kLeapSpin = 12.0f;
constexpr std::int32_t kLandedFrames = 60;

constexpr std::uint32_t kChaseShortest = 150;  // chases 150 frames, plus up to 149 at random
constexpr float kChaseTurnDivisor = 90.0f, kChaseTopSpeed = 1.0f, kChaseFall = -1.0f;
constexpr std::int32_t kSinkingFrames = 120;

std::uint32_t stage(std::uint8_t* rdram) { return game::PlayState(rdram, game::kPlayState).stage(); }

// Built anew for each call of the callback, so whatever must last until the next frame is written
// to the object through o_ and w_, not to members. That is also why methods that change the actor
// can be const.
class Actor {
public:
    Actor(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o)
        : rdram_(rdram), ctx_(ctx), slot_(slot), o_(o), w_(rdram, o.address()) {}

    // Runs one state per call; a state set here takes effect at the next call.
    void run() {
        switch (o_.state()) {
            case kSetUp:
                set_up();
                break;
            case kWaiting:
                if (const auto c = character()) {
                    const float d = game::distance_between(rdram_, ctx_, slot_, c->slot);
                    // With the default range of 400 the actor wakes once the character is less
                    // than 1600 away. The timer then delays its appearance by a random number of
                    // frames.
                    if (kWakeRanges * w_.range() > d) {
                        w_.set_timer(static_cast<std::int32_t>(game::random_below(rdram_, ctx_, 20)));
                        o_.set_state(kAppearing);
                    }
                }
                break;
            case kAppearing:
                appear();
                break;
            case kRising:
                rise();
                break;
            case kLeaping:
                leap();
                break;
            case kLanded:
                // Keeps the side-changing count running, although the yaw does not use the offset
                // in this state.
                flip_wobble();
                o_.set_rotation(1, game::actors::wrap_degrees(o_.rotation(1)));
                if (timer_ends()) {
                    w_.set_timer(static_cast<std::int32_t>(game::random_below(rdram_, ctx_, kChaseShortest) + kChaseShortest));
                    // The chase starts from standstill and gains speed frame by frame.
                    w_.set_chase_speed(0.0f);
                    game::set_animation(rdram_, ctx_, slot_, 2);
                    o_.set_state(kChasing);
                }
                break;
            case kChasing:
                chase();
                // Counts down even on frames where chase finds no character, so the chase ends in
                // any case.
                if (timer_ends()) {
                    w_.set_timer(kSinkingFrames);
                    // The sinking wobble swings around the direction in which the chase ended.
                    w_.set_wobble_base(o_.rotation(1));
                    game::set_animation(rdram_, ctx_, slot_, 1);
                    o_.set_state(kSinking);
                }
                break;
            case kSinking:
                sink();
                break;
            default:
                break;
        }
    }

private:
    std::optional<game::actors::CharacterTarget> character() const {
        return game::actors::character_target(rdram_, "func_8003D130");
    }
    float home(std::uint32_t i) const { return w_.home(i); }
    // True only on the call that brings the timer to exactly 0: a timer of 60 ends on the 60th
    // call. It must start at 1 or more, as one that starts at 0 goes negative and does not end.
    bool timer_ends() const {
        w_.set_timer(w_.timer() - 1);
        return w_.timer() == 0;
    }
    void set_position(float x, float y, float z) const {
        o_.set_pos(0, x);
        o_.set_pos(1, y);
        o_.set_pos(2, z);
    }
    // The collision result is one shared record, so it must be read before another collision call
    // overwrites it.
    void take_result_position() const {
        const game::CollisionResult r(rdram_, game::kCollisionResult);
        set_position(r.position(0), r.position(1), r.position(2));
    }
    void move_against_stage() const {
        recomp::call<void>(rdram_, ctx_, func_80016EB8, game::kCollisionResult.address, stage(rdram_), o_.pos(0), o_.pos(1), o_.pos(2),
                           o_.velocity(0), o_.velocity(1), o_.velocity(2));
    }

    void set_up() const {
        // A range below 1 counts as not given and becomes 400.
        if (w_.range() < kMinimumRange) {
            w_.set_range(kDefaultRange);
        }
        w_.set_wobble_offset(kWobble);
        w_.set_wobble_countdown(kWobbleFrames);
        o_.set_anim_mode(kAnimMode);
        o_.set_anim_bank(kAnimBank);
        // Home is recorded before the actor is lowered by 30, so it keeps the height at which the
        // object was placed.
        for (std::uint32_t i = 0; i < 3; i++) w_.set_home(i, o_.pos(i));
        o_.set_pos(1, o_.pos(1) - kFirstWaitDepth);
        game::set_animation(rdram_, ctx_, slot_, 0);
        o_.set_state(kWaiting);
    }

    // A random spot of the home square: home + (random mod trunc(2R)) - R.
    float spot(float centre) const {
        const float r = w_.range();
        // With a range of 400 the side is 800. For a centre of 50 and a random number of 1000, the
        // remainder is 200 and the spot is 50 + 200 - 400 = -150. Because set_up replaces ranges
        // below 1, the divisor does not become 0.
        const auto side = static_cast<std::uint32_t>(recomp::trunc_to_s32(r + r));
        return (centre + recomp::u32_to_f32(game::console_remainder_u32(game::random_number(rdram_, ctx_), side))) - r;
    }

    void appear() const {
        // Decrements before testing, so timers of 0 and 1 both let the actor appear on the first
        // call.
        w_.set_timer(w_.timer() - 1);
        if (w_.timer() > 0) {
            return;
        }
        const auto c = character();
        // Without a character the timer simply goes on below zero, and the appearance is tried
        // again at the next call.
        if (!c) {
            return;
        }
        // x takes the first random number and z the second; swapping the calls would change where
        // the actor appears.
        const float x = spot(home(0));
        o_.set_pos(0, x);
        o_.set_pos(1, home(1));
        o_.set_pos(2, spot(home(2)));
        // Lets rise play its sound on its very first frame.
        w_.set_sound_countdown(0);
        // Clears the pitch left over from the last time it sank.
        o_.set_rotation(0, 0.0f);
        // Asked for after the move, so that the heading is the one from the new spot. It is cut to
        // 16 bits before it becomes a float.
        const auto h = static_cast<std::int16_t>(game::heading_between(rdram_, ctx_, slot_, c->slot));
        w_.set_wobble_base(recomp::s32_to_f32(h));
        o_.set_state(kRising);
    }

    void flip_wobble() const {
        w_.set_wobble_countdown(w_.wobble_countdown() - 1);
        if (w_.wobble_countdown() <= 0) {
            w_.set_wobble_offset(-w_.wobble_offset());
            w_.set_wobble_countdown(kWobbleFrames);
        }
    }
    // The yaw 4 degrees to one side of the base, changing sides every four frames.
    void wobble() const {
        // The yaw is set before the count moves on, so an offset of 4 holds for four frames, then
        // -4 for the next four. The sum can leave the range of degrees, hence the wrap below.
        o_.set_rotation(1, recomp::s32_to_f32(w_.wobble_offset()) + w_.wobble_base());
        flip_wobble();
        o_.set_rotation(1, game::actors::wrap_degrees(o_.rotation(1)));
    }

    void rise() const {
        if (w_.sound_countdown() > 0) {
            w_.set_sound_countdown(w_.sound_countdown() - 1);
        } else {
            game::play_sound_following(rdram_, ctx_, kRiseSound, kRiseChannel, slot_);
            // The ten frames of countdown follow the frame that plays, so the sound repeats every
            // 11 frames.
            w_.set_sound_countdown(kRiseSoundFrames);
        }
        wobble();
        o_.set_pos(1, game::plus(o_.pos(1), game::kAppearRise.load(rdram_)));
        recomp::call<void>(rdram_, ctx_, func_8001B734, game::kCollisionResult.address, stage(rdram_), o_.pos(0), o_.pos(1) + kProbeLift,
                           o_.pos(2), kProbeLength);
        const game::CollisionResult r(rdram_, game::kCollisionResult);
        if (r.hits() != 0) {
            // The actor stops with its probe's start level with the surface: a hit at height 100
            // puts it at 91.
            o_.set_pos(1, r.position(1) - kProbeLift);
            game::play_sound_following(rdram_, ctx_, kLeapSound, kLeapChannel, slot_);
            w_.set_leap_frames(0);
            w_.set_leap_speed(kLeapStart);
            game::set_animation(rdram_, ctx_, slot_, 3);
            o_.set_state(kLeaping);
        }
    }

    void spin(const std::optional<game::DrawEntry>& e) const {
        if (e) {
            e->set_anim_rotation(0, e->anim_rotation(0) + kLeapSpin);
        }
    }

    void leap() const {
        // Frames 1 to 40 do nothing, frames 41 to 53 lift the actor a little each, and from frame
        // 54 on it flies until it hits something.
        w_.set_leap_frames(w_.leap_frames() + 1);
        if (w_.leap_frames() < kLeapStill) {
            return;
        }
        if (w_.leap_frames() < kLeapLifting) {
            o_.set_pos(1, game::plus(o_.pos(1), game::kAppearLeapLift.load(rdram_)));
            return;
        }
        // The speed is used before it is lowered, so the first frame of flight gets the full 5.
        // The later reductions turn the climb into a fall.
        game::set_velocity(rdram_, ctx_, slot_, kLeapForward, w_.leap_speed());
        w_.set_leap_speed(game::plus(w_.leap_speed(), -game::kAppearLeapFall.load(rdram_)));
        const auto e = obj::object_entry(rdram_, o_, 0);
        spin(e);
        move_against_stage();
        if (game::CollisionResult(rdram_, game::kCollisionResult).recorded() != 0) {
            w_.set_timer(kLandedFrames);
            // On the frame of landing the draw entry is turned a second time, 24 degrees in all.
            spin(e);
            o_.set_state(kLanded);
        }
        // Applies to the landing frame too, so the actor comes to rest where the collision test
        // put it.
        take_result_position();
    }

    // Turns toward the character by a ninetieth of the difference and runs at it, never leaving
    // the home square.
    void chase() const {
        const auto c = character();
        if (!c) {
            return;
        }
        const GameObject& t = c->object;
        // The z difference goes first, then x, both cut to whole numbers.
        const auto h = static_cast<std::uint32_t>(game::vector_heading(rdram_, ctx_, recomp::trunc_to_s32(t.pos(2) - o_.pos(2)),
                                                                       recomp::trunc_to_s32(t.pos(0) - o_.pos(0))));
        const float turn = game::heading_difference(rdram_, ctx_, o_.rotation(1), recomp::u32_to_f32(h));
        // A difference of 90 degrees turns the actor by 1 degree this frame, and the turn gets
        // smaller as it lines up.
        o_.set_rotation(1, game::actors::wrap_degrees(o_.rotation(1) + turn / kChaseTurnDivisor));
        // Tested before adding, so the final speed may exceed 1 by less than one step.
        if (w_.chase_speed() < kChaseTopSpeed) {
            w_.set_chase_speed(game::plus(w_.chase_speed(), game::kAppearChaseAcceleration.load(rdram_)));
        }
        game::set_velocity(rdram_, ctx_, slot_, w_.chase_speed(), kChaseFall);
        move_against_stage();
        const float r = w_.range();
        const float x = o_.pos(0) + o_.velocity(0), z = o_.pos(2) + o_.velocity(2);
        // Tests the spot that the velocity alone would reach. If it is on or past the edge, the
        // actor keeps its place for this frame but has already turned, so it can head back inside
        // later. With home at 0 and a range of 400, a step from 399.5 to 400.5 is refused.
        if (home(0) - r < x && x < home(0) + r && home(2) - r < z && z < home(2) + r) {
            take_result_position();
        }
    }

    void sink() const {
        wobble();
        o_.set_pos(1, game::plus(o_.pos(1), -game::kAppearSinkStep.load(rdram_)));
        // The pitch tips over quickly and then slows: from 0 it takes 18 frames to reach 90, 15
        // more to 120 and 40 more to 160, where it stays for the rest of the 120 frames.
        const float pitch = o_.rotation(0);
        if (pitch < 90.0f) {
            o_.set_rotation(0, pitch + 5.0f);
        } else if (pitch < 120.0f) {
            o_.set_rotation(0, pitch + 2.0f);
        } else if (pitch < 160.0f) {
            o_.set_rotation(0, pitch + 1.0f);
        }
        if (timer_ends()) {
            // Later waits are spent at the recorded home height, while the first one is 30 below
            // it.
            set_position(home(0), home(1), home(2));
            o_.set_state(kWaiting);
        }
    }

    std::uint8_t* rdram_;
    RegisterContext* ctx_;
    std::int32_t slot_;
    GameObject o_;
    AppearingWords w_;
};

}  // namespace appearing_actor
}  // namespace

// Appearing actor: see the file's comment; an object without draw entries does nothing.
void func_8003D130(std::uint8_t* rdram, RegisterContext* ctx) {
    obj::run_behaviour(rdram, ctx, 0x48, __func__, [&](std::int32_t slot, const GameObject& o) {
        if (o.first_entry() != GameObject::kNoEntries) {
            appearing_actor::Actor(rdram, ctx, slot, o).run();
        }
    });
}
