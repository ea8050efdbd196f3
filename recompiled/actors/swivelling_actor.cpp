// The swivelling actor: drops onto the floor and swivels back and forth on the spot; when an
// object of kind 0 comes within 200 units it swings toward the current character in two
// overshooting sweeps, lines up with it, leaps at it, lands and rests. Its state is the word
// +0xA0. A behaviour callback (a0 = slot), game thread only.
#include <cstdint>
#include <optional>

#include "actors/reacting_actors.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/actors_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "recompiled/world_records.hpp"
#include "shared/actor_support.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

using game::GameObject;
using game::SwivellingWords;

namespace {
namespace swivelling_actor {

// A run goes 0 to 1, swaps between 1 and 2 while nothing is near, then passes 3, 4, 5, 6 and 7 in
// order and returns to 1. Nothing here goes back to 0, so the drop happens once.
constexpr std::int32_t kDropping = 0, kLooking = 1, kSwivelling = 2, kNoticed = 3, kSweeping = 4, kLiningUp = 5, kLeaping = 6,
                       kResting = 7;

constexpr float kDropStep = -10.0f;
constexpr std::int16_t kAnimMode = 2, kAnimBank = 17;
constexpr float kNoticeDistance = 200.0f;
// One swivel turns 67 times by 4 degrees, 268 in all, and the next one turns the same amount back.
constexpr std::int32_t kSwivelFrames = 67, kSwivelTurn = 4;
// Speed falls by one a frame once the character is passed, so a sweep overshoots by a further 8 +
// 7 + ... + 1 = 36 degrees if the character stays on that side.
constexpr std::int32_t kSweepSpeed = 9, kSweeps = 2;
constexpr float kLineUpTurn = 10.0f;
constexpr std::uint32_t kLeapSound = 69, kLeapChannel = 2;
constexpr std::int32_t kLeapRise = 7;
constexpr float kLeapForward = 5.0f, kLeapRadius = 13.0f;
constexpr std::int32_t kRestFrames = 100, kRestStandUp = 73;

std::uint32_t stage(std::uint8_t* rdram) { return game::PlayState(rdram, game::kPlayState).stage(); }

// Built anew for each callback. Whatever must last between frames goes through o_ or w_ into the
// game's memory, which is why the methods can be const.
class Actor {
public:
    Actor(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o)
        : rdram_(rdram), ctx_(ctx), slot_(slot), o_(o), w_(rdram, o.address()) {}

    // Runs one state per frame; a state set here first acts on the next call. The yaw is wrapped
    // first because turn() may leave it outside the range: 2 minus 4 gives -2, which becomes 358
    // on the next frame.
    void run() const {
        o_.set_rotation(1, game::actors::wrap_degrees(o_.rotation(1)));
        switch (w_.state()) {
            case kDropping:
                drop();
                break;
            case kLooking:
                // This test runs only between swivels, so something that comes near during one is
                // not noticed until the swivel has ended.
                if (game::nearest_of_kind(rdram_, ctx_, game::kinds::kCharacters, slot_, kNoticeDistance) != -1) {
                    w_.set_state(kNoticed);
                } else {
                    w_.set_countdown(kSwivelFrames);
                    w_.set_state(kSwivelling);
                }
                break;
            case kSwivelling:
                if (w_.countdown() > 0) {
                    w_.set_countdown(w_.countdown() - 1);
                    turn(recomp::s32_to_f32(kSwivelTurn * w_.direction()));
                } else {
                    w_.set_direction(-w_.direction());
                    w_.set_state(kLooking);
                }
                break;
            case kNoticed:
                // With no character the state stays as it is and the lookup is tried again next
                // frame.
                if (const auto c = character()) {
                    w_.set_direction(side_of(*c));
                    w_.set_sweep_speed(kSweepSpeed);
                    w_.set_sweeps_left(kSweeps);
                    w_.set_state(kSweeping);
                }
                break;
            case kSweeping:
                sweep();
                break;
            case kLiningUp:
                line_up();
                break;
            case kLeaping:
                leap();
                break;
            case kResting:
                w_.set_rest(w_.rest() - 1);
                if (w_.rest() <= 0) {
                    // The sweeps may have left -1 here; swivelling starts again in the same
                    // direction as after the drop.
                    w_.set_direction(1);
                    w_.set_state(kLooking);
                } else if (w_.rest() == kRestStandUp) {
                    game::set_animation(rdram_, ctx_, slot_, 0);
                }
                break;
            default:
                break;
        }
    }

private:
    // yaw -= amount (a direction of 1 turns the yaw down).
    void turn(float amount) const { o_.set_rotation(1, o_.rotation(1) - amount); }
    void take_result_position() const {
        const game::CollisionResult r(rdram_, game::kCollisionResult);
        for (std::uint32_t i = 0; i < 3; i++) o_.set_pos(i, r.position(i));
    }
    bool hit() const { return game::CollisionResult(rdram_, game::kCollisionResult).recorded() != 0; }

    std::optional<game::actors::CharacterTarget> character() const {
        // The name is written out because __func__ would give this helper's name in the report.
        return game::actors::character_target(rdram_, "func_8003E410");
    }
    // -1 when the character lies less than 180 degrees ahead of the yaw, else 1.
    std::int32_t side_of(const game::actors::CharacterTarget& c) const {
        // The result doubles as a turn direction: passing it to turn() as the sign moves the yaw
        // towards the character, and a result that differs from the current direction means the
        // yaw has gone past.
        return recomp::call<std::int32_t>(rdram_, ctx_, func_80025288, slot_, c.slot);
    }

    void drop() const {
        recomp::call<void>(rdram_, ctx_, func_8002524C, slot_, 0.0f, 0.0f, 0.0f);
        recomp::call<void>(rdram_, ctx_, func_80016EB8, game::kCollisionResult.address, stage(rdram_), o_.pos(0), o_.pos(1), o_.pos(2),
                           0.0f, kDropStep, 0.0f);
        if (hit()) {
            w_.set_direction(1);
            o_.set_anim_mode(kAnimMode);
            o_.set_anim_bank(kAnimBank);
            game::set_animation(rdram_, ctx_, slot_, 0);
            w_.set_state(kLooking);
        }
        // The height comes from the result on a hit and on a miss alike; this is what lowers the
        // actor each frame. x and z are left alone.
        o_.set_pos(1, game::CollisionResult(rdram_, game::kCollisionResult).position(1));
    }

    // Turns at the sweep's speed until it has turned past the character, then slows down by a
    // degree a frame; at a standstill it swings back, or after the last sweep lines up.
    void sweep() const {
        turn(recomp::s32_to_f32(w_.sweep_speed() * w_.direction()));
        const auto c = character();
        // Without a character the actor keeps turning at its present speed and never slows down.
        if (!c || side_of(*c) == w_.direction()) {
            return;
        }
        w_.set_sweep_speed(w_.sweep_speed() - 1);
        if (w_.sweep_speed() != 0) {
            return;
        }
        w_.set_sweeps_left(w_.sweeps_left() - 1);
        if (w_.sweeps_left() > 0) {
            w_.set_direction(side_of(*c));
            w_.set_sweep_speed(kSweepSpeed);
            return;
        }
        // The heading is fixed here, at the end of the last sweep. The leap uses this value, so a
        // character that moves during the line-up is not followed.
        w_.set_heading(static_cast<std::int16_t>(game::heading_between(rdram_, ctx_, slot_, c->slot)));
        w_.set_direction(side_of(*c));
        w_.set_state(kLiningUp);
    }

    // Turns 10 degrees a frame until the character changes sides, then faces it and leaps.
    void line_up() const {
        turn(w_.direction() > 0 ? kLineUpTurn : -kLineUpTurn);
        const auto c = character();
        if (!c) {
            return;
        }
        const std::int32_t side = side_of(*c);
        if ((side == -1 && w_.direction() > 0) || (side == 1 && w_.direction() <= 0)) {
            // Steps of 10 degrees rarely end exactly on the heading, so the yaw is set to the
            // saved one before the leap takes its direction from it.
            o_.set_rotation(1, recomp::s32_to_f32(w_.heading()));
            game::play_sound_following(rdram_, ctx_, kLeapSound, kLeapChannel, slot_);
            w_.set_rise(kLeapRise);
            game::set_animation(rdram_, ctx_, slot_, 1);
            w_.set_state(kLeaping);
        }
    }

    void leap() const {
        // Lowered before use: from 7 the rise runs 6, 5, 4 and so on, reaches 0 on the seventh
        // frame and then turns negative, which brings the actor down.
        w_.set_rise(w_.rise() - 1);
        game::set_velocity(rdram_, ctx_, slot_, kLeapForward, recomp::s32_to_f32(w_.rise()));
        recomp::call<void>(rdram_, ctx_, func_800180F0, game::kCollisionResult.address, stage(rdram_), kLeapRadius, o_.pos(0), o_.pos(1),
                           o_.pos(2), o_.velocity(0), o_.velocity(1), o_.velocity(2));
        if (hit()) {
            w_.set_rest(kRestFrames);
            game::set_animation(rdram_, ctx_, slot_, 2);
            w_.set_state(kResting);
        }
        // Also done on the frame of a hit, so the actor rests where the test stopped it.
        take_result_position();
    }

    std::uint8_t* rdram_;
    RegisterContext* ctx_;
    std::int32_t slot_;
    GameObject o_;
    SwivellingWords w_;
};

}  // namespace swivelling_actor
}  // namespace

// Swivelling actor: see the file's comment.
void func_8003E410(std::uint8_t* rdram, RegisterContext* ctx) {
    game::objects::run_behaviour(rdram, ctx, 0x48, __func__, [&](std::int32_t slot, const GameObject& o) {
        swivelling_actor::Actor(rdram, ctx, slot, o).run();
    });
}
