// The circling actor: flies loops around its home point, bobbing up and down, with two model parts
// swinging; when an object of kind 0 comes within 300 units it winds up while turning toward the
// current character, dives to its height, climbs back and makes the end of the climb its new
// home. A behaviour callback (a0 = slot), game thread only.
#include <cstdint>

#include "actors/reacting_actors.hpp"
#include "objects/draw_entries.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/actors_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/actor_support.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace obj = game::objects;
using game::CirclingWords;
using game::GameObject;

namespace {
namespace circling_actor {

// The order of a quiet circuit is looking, the two first states, the two second states, then
// looking again; the first pair turns by +6 degrees a call and the second by -6. Characters are
// searched for in kLooking alone, so one that comes near in the middle of a loop is not noticed
// until the loops end.
constexpr std::int32_t kSetUp = 0, kLooking = 1, kFirstRising = 2, kFirstSinking = 3, kSecondRising = 4, kSecondSinking = 5,
                       kWindingUp = 6, kDiving = 7, kClimbing = 8;

constexpr float kNoticeDistance = 300.0f;
constexpr std::int32_t kLoopBudget = 360, kBobFrames = 5;
constexpr float kLoopTurn = 6.0f, kLoopSpeed = 8.0f;
constexpr float kDiveStep = 1.75f, kDiveForward = 2.0f, kWindUpTurn = 4.0f;
constexpr std::uint32_t kDiveSound = 68, kDiveChannel = 2;
constexpr float kSwingStep = 30.0f, kSwingReach = 40.0f;
constexpr std::uint32_t kFirstSwingingEntry = 3, kSecondSwingingEntry = 4;

// Built anew for each callback, so nothing may be kept in its members between frames: state,
// counters and home all live in the object's record, which is why const methods can still change
// them.
class Actor {
public:
    Actor(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o)
        : rdram_(rdram), ctx_(ctx), slot_(slot), o_(o), w_(rdram, o.address()) {}

    void run() const {
        // The loops add their turn without wrapping, so the angle is brought back into range here
        // on the next call.
        o_.set_rotation(1, game::actors::wrap_degrees(o_.rotation(1)));
        switch (o_.state()) {
            case kSetUp:
                // Home is kept in whole units, truncated toward zero: 12.7 becomes 12 and -12.7
                // becomes -12.
                for (std::uint32_t i = 0; i < 3; i++) w_.set_home(i, recomp::trunc_to_s32(o_.pos(i)));
                w_.set_swing(0.0f);
                o_.set_state(kLooking);
                break;
            case kLooking:
                look();
                break;
            case kFirstRising:
                // The end of a bob is tested first, so on a frame where it coincides with a spent
                // budget the budget is neither tested nor restarted.
                if (loop(kLoopTurn, 1.0f)) o_.set_state(kFirstSinking);
                else if (budget_spent()) o_.set_state(kSecondRising);
                break;
            case kFirstSinking:
                if (loop(kLoopTurn, -1.0f)) o_.set_state(kFirstRising);
                else if (budget_spent()) o_.set_state(kSecondRising);
                break;
            case kSecondRising:
                if (loop(-kLoopTurn, 1.0f)) o_.set_state(kSecondSinking);
                else if (budget_spent()) o_.set_state(kFirstRising);
                break;
            case kSecondSinking:
                if (loop(-kLoopTurn, -1.0f)) {
                    o_.set_state(kSecondRising);
                } else if (w_.turn_budget() < 0) {
                    o_.set_pos(0, recomp::s32_to_f32(w_.home(0)));
                    o_.set_pos(2, recomp::s32_to_f32(w_.home(2)));
                    o_.set_state(kLooking);
                }
                break;
            case kWindingUp:
                wind_up();
                break;
            case kDiving:
                dive(-w_.dive_speed());
                w_.set_dive_speed(w_.dive_speed() - kDiveStep);
                // The exact comparison works because 1.75 has an exact float form and the speed is
                // a whole number of such steps. wind_up adds a step before it can start the dive,
                // so the speed begins at 1.75 or more and cannot miss zero.
                if (w_.dive_speed() == 0.0f) {
                    o_.set_state(kClimbing);
                }
                break;
            case kClimbing:
                dive(w_.dive_speed());
                w_.set_dive_speed(w_.dive_speed() + kDiveStep);
                // The climb replays the dive's speeds upward from zero. With a peak of 8.75 it
                // runs six calls, 0 to 8.75, and ends when the speed becomes 10.5.
                if (w_.dive_speed() > w_.peak_speed()) {
                    w_.set_home(0, recomp::trunc_to_s32(o_.pos(0)));
                    w_.set_home(2, recomp::trunc_to_s32(o_.pos(2)));
                    // Home height is left as set-up stored it, and the actor is put back on it, so
                    // repeated dives cannot shift its level.
                    o_.set_pos(1, recomp::s32_to_f32(w_.home(1)));
                    o_.set_state(kLooking);
                }
                break;
            default:
                break;
        }
        swing_parts();
    }

private:
    void look() const {
        if (game::nearest_of_kind(rdram_, ctx_, game::kinds::kCharacters, slot_, kNoticeDistance) != -1) {
            recomp::call<void>(rdram_, ctx_, func_8002524C, slot_, 0.0f, 0.0f, 0.0f);
            // wind_up accumulates into speed and depth, so both must start from zero for each new
            // dive.
            w_.set_dive_speed(0.0f);
            w_.set_peak_speed(0.0f);
            w_.set_depth(0.0f);
            o_.set_state(kWindingUp);
            return;
        }
        // The last circuit can leave a negative budget and a partly used bob, so both are refilled
        // before looping.
        w_.set_turn_budget(kLoopBudget);
        w_.set_bob(kBobFrames);
        o_.set_state(kFirstRising);
    }

    // One frame of a loop: turns, spends the budget and moves at the bob's height step (rising or
    // sinking); true when the bob is over (the bob counter restarts).
    bool loop(float turn, float rising) const {
        o_.set_rotation(1, o_.rotation(1) + turn);
        w_.set_turn_budget(w_.turn_budget() - 6);
        const std::int32_t n = w_.bob();
        w_.set_bob(n - 1);
        game::set_velocity(rdram_, ctx_, slot_, kLoopSpeed, rising * recomp::s32_to_f32(n));
        game::move_by_velocity(rdram_, ctx_, slot_);
        if (w_.bob() < 0) {
            w_.set_bob(kBobFrames);
            return true;
        }
        return false;
    }
    // Whether the loop's budget ran out (it starts again).
    bool budget_spent() const {
        if (w_.turn_budget() < 0) {
            w_.set_turn_budget(kLoopBudget);
            return true;
        }
        return false;
    }

    // Rehearses the dive without moving: depth sums the speeds that the dive will later run
    // through in reverse. For a character 20 units below, four calls give 17.5, which is too
    // little, and the fifth gives 26.25 at speed 8.75; the dive then drops 8.75 + 7 + 5.25 + 3.5 +
    // 1.75 = 26.25.
    void wind_up() const {
        w_.set_dive_speed(w_.dive_speed() + kDiveStep);
        w_.set_depth(w_.depth() + w_.dive_speed());
        const auto c = game::actors::character_target(rdram_, "func_8003DC20");
        if (!c) {
            return;
        }
        // There is no dead zone: the actor turns 4 degrees one way or the other on each call that
        // has a target.
        const float turn = recomp::call<std::int32_t>(rdram_, ctx_, func_80025288, slot_, c->slot) == -1 ? kWindUpTurn : -kWindUpTurn;
        o_.set_rotation(1, game::actors::wrap_degrees(o_.rotation(1) + turn));
        if (c->object.pos(1) > o_.pos(1) - w_.depth()) {
            game::play_sound_following(rdram_, ctx_, kDiveSound, kDiveChannel, slot_);
            // The dive counts its speed down to zero, so the peak is saved for the climb to know
            // where to stop.
            w_.set_peak_speed(w_.dive_speed());
            o_.set_state(kDiving);
        }
    }

    void dive(float vertical) const {
        game::set_velocity(rdram_, ctx_, slot_, kDiveForward, vertical);
        game::move_by_velocity(rdram_, ctx_, slot_);
    }

    // The two parts swing 40 degrees either way, in opposite senses, over 12 frames.
    void swing_parts() const {
        // The phase advances in every state, and before the check for entries. From set-up's 0 the
        // first call reaches 30 degrees, whose sine of 0.5 puts the parts at 20 and -20.
        w_.set_swing(game::actors::wrap_degrees(w_.swing() + kSwingStep));
        const float s = game::sine(rdram_, ctx_, game::radians(rdram_, w_.swing(), game::kSwingRadians));
        if (o_.first_entry() == GameObject::kNoEntries) {
            return;
        }
        if (const auto e = obj::object_entry(rdram_, o_, kFirstSwingingEntry)) {
            e->set_anim_rotation(1, kSwingReach * s);
        }
        if (const auto e = obj::object_entry(rdram_, o_, kSecondSwingingEntry)) {
            e->set_anim_rotation(1, -kSwingReach * s);
        }
    }

    std::uint8_t* rdram_;
    RegisterContext* ctx_;
    std::int32_t slot_;
    GameObject o_;
    CirclingWords w_;
};

}  // namespace circling_actor
}  // namespace

// Circling actor: see the file's comment.
void func_8003DC20(std::uint8_t* rdram, RegisterContext* ctx) {
    obj::run_behaviour(rdram, ctx, 0x30, __func__,
                       [&](std::int32_t slot, const GameObject& o) { circling_actor::Actor(rdram, ctx, slot, o).run(); });
}
