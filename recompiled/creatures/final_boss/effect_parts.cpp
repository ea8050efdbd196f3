// The final boss's small effect parts of its attacks and its ending: the ending drop that falls,
// fades and slows; the ending rise that climbs through three frames; the follower that sits over
// the boss for a while; the turning ring of the ending; the falling debris that shrinks as it
// falls. Behaviour callbacks (a0 = slot), game thread only.
#include <cstdint>

#include "creatures/creature_steps.hpp"
#include "creatures/final_boss/part_steps.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/creatures/final_boss_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/game_objects.hpp"
#include "shared/routines.hpp"

namespace {
namespace effect_parts {

namespace fp = game::final_boss_parts;
namespace bs = game::boss_steps;
namespace cr = game::behaviours;
using game::GameObject;

constexpr std::int32_t kRunning = 1;
constexpr std::int32_t kRingGrowing = 1, kRingTurning = 2;

constexpr std::int32_t kDropFadeBelow = 11;
constexpr std::int32_t kRiseLife = 30, kRiseFrames = 3, kRiseSteps = 3;
constexpr std::uint32_t kRiseFirstFrame = 39;
constexpr std::int32_t kFollowerLife = 119;
constexpr float kFollowHeight = 60.0f;
constexpr std::int32_t kRingSetUp = 60, kRingGrowsBelow = 31, kRingChime = 30;
constexpr float kRingTurn = 3.0f;

}  // namespace effect_parts
}  // namespace

// The ending drop: falls at 8 a frame; in its last ten frames it fades by 8 and slows, then goes.
void func_80060440(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace effect_parts;
    game::objects::run_behaviour(rdram, ctx, fp::kFrame, __func__, [&](std::int32_t slot, const GameObject& o) {
        const game::EndingDrop w(rdram, o.address());
        switch (o.state()) {
            case fp::kSetUp:
                game::set_velocity(rdram, ctx, slot, 0.0f, -8.0f);
                game::move_by_velocity(rdram, ctx, slot);
                o.set_state(kRunning);
                break;
            case kRunning:
                w.set_countdown(w.countdown() - 1);
                if (w.countdown() < kDropFadeBelow) {
                    fp::fade(o, 3, 8);
                    o.set_velocity(1, game::times(o.velocity(1), game::kEndingDropSlowing.load(rdram)));
                }
                if (w.countdown() < 1) {
                    game::free_object(rdram, ctx, slot);
                }
                game::move_by_velocity(rdram, ctx, slot);
                break;
            default:
                break;
        }
    });
}

// The ending rise: climbs at 16 a frame for 30 frames through frames 39 to 41.
void func_8006051C(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace effect_parts;
    game::objects::run_behaviour(rdram, ctx, fp::kFrame, __func__, [&](std::int32_t slot, const GameObject& o) {
        const game::EndingRise w(rdram, o.address());
        switch (o.state()) {
            case fp::kSetUp:
                game::set_velocity(rdram, ctx, slot, 0.0f, 16.0f);
                w.set_life(kRiseLife);
                w.set_frame_left(kRiseFrames);
                w.set_step(0);
                game::move_by_velocity(rdram, ctx, slot);
                o.set_state(kRunning);
                break;
            case kRunning:
                w.set_life(w.life() - 1);
                if (w.life() <= 0) {
                    game::free_object(rdram, ctx, slot);
                    return;
                }
                w.set_frame_left(w.frame_left() - 1);
                if (w.frame_left() <= 0) {
                    w.set_frame_left(kRiseFrames);
                    w.set_step(w.step() + 1 < kRiseSteps ? w.step() + 1 : 0);
                }
                fp::part_frame(rdram, ctx, slot, kRiseFirstFrame + static_cast<std::uint32_t>(w.step()));
                game::move_by_velocity(rdram, ctx, slot);
                break;
            default:
                break;
        }
    });
}

// The follower: sits 60 above the object it follows (whatever holds that slot) for 119 frames.
void func_80062FBC(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace effect_parts;
    game::objects::run_behaviour(rdram, ctx, fp::kFrame, __func__, [&](std::int32_t slot, const GameObject& o) {
        const game::BossFollower w(rdram, o.address());
        const auto followed = fp::kept(rdram, w.followed(), "func_80062FBC");
        switch (o.state()) {
            case fp::kSetUp:
                w.set_life(kFollowerLife);
                o.set_state(kRunning);
                break;
            case kRunning:
                if (followed) {
                    o.set_pos(0, followed->pos(0));
                    o.set_pos(1, followed->pos(1) + kFollowHeight);
                    o.set_pos(2, followed->pos(2));
                }
                w.set_life(w.life() - 1);
                if (w.life() <= 0) {
                    game::free_object(rdram, ctx, slot);
                }
                break;
            default:
                break;
        }
    });
}

// The turning ring of the ending: turns 3 degrees a frame, grows in the last 31 frames of its
// set-up (with a chime when 30 are left), then turns on for good.
void func_80064384(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace effect_parts;
    game::objects::run_behaviour(rdram, ctx, fp::kFrame, __func__, [&](std::int32_t slot, const GameObject& o) {
        const game::TurningRing w(rdram, o.address());
        switch (o.state()) {
            case fp::kSetUp:
                game::play_sound(rdram, ctx, 200, 2);
                w.set_countdown(kRingSetUp);
                w.set_ring_scale(game::kTurningRingScale.load(rdram));
                game::set_scale(rdram, ctx, slot, w.ring_scale());
                o.set_state(kRingGrowing);
                break;
            case kRingGrowing:
                o.set_rotation(1, cr::wrap_degrees(o.rotation(1) + kRingTurn));
                w.set_countdown(w.countdown() - 1);
                if (w.countdown() <= 0) {
                    o.set_state(kRingTurning);
                }
                if (w.countdown() < kRingGrowsBelow) {
                    w.set_ring_scale(game::plus(w.ring_scale(), game::kTurningRingGrowth.load(rdram)));
                    game::set_scale(rdram, ctx, slot, w.ring_scale());
                }
                if (w.countdown() == kRingChime) {
                    game::play_sound(rdram, ctx, 209, 2);
                }
                break;
            case kRingTurning:
                o.set_rotation(1, cr::wrap_degrees(o.rotation(1) + kRingTurn));
                break;
            default:
                break;
        }
    });
}

// Falling debris: falls under a quarter of the game's gravity, shrinking, until small enough.
void func_80064608(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace effect_parts;
    game::objects::run_behaviour(rdram, ctx, fp::kFrame, __func__, [&](std::int32_t slot, const GameObject& o) {
        const game::FallingDebris w(rdram, o.address());
        switch (o.state()) {
            case fp::kSetUp:
                w.set_debris_scale(game::kDebrisScale.load(rdram));
                game::set_scale(rdram, ctx, slot, w.debris_scale());
                game::set_velocity(rdram, ctx, slot, 0.0f, 0.0f);
                o.set_state(kRunning);
                break;
            case kRunning:
                if (bs::below(w.debris_scale(), game::kDebrisLeast.load(rdram))) {
                    game::free_object(rdram, ctx, slot);
                    break;
                }
                game::set_scale(rdram, ctx, slot, w.debris_scale());
                o.set_velocity(1, game::creature_steps::fall(rdram, o.velocity(1), 0.25));
                game::move_by_velocity(rdram, ctx, slot);
                w.set_debris_scale(game::minus(w.debris_scale(), game::kDebrisShrink.load(rdram)));
                break;
            default:
                break;
        }
    });
}
