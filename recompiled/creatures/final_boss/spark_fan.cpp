// The final boss's spark fan: the part shrinks beside the boss and bursts into a fan of five
// sparks; each flies straight for 60 frames, then homes in on the current character, leaving a
// trail of small fading sparks, and expires after 180 frames. Behaviour callbacks (a0 = slot),
// game thread only.
#include <cstdint>

#include "creatures/final_boss/part_steps.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/creatures/final_boss_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace {
namespace spark_fan {

namespace fp = game::final_boss_parts;
namespace bs = game::boss_steps;
namespace cr = game::behaviours;
using game::GameObject;

constexpr std::int32_t kShrinking = 1;
constexpr std::int32_t kFlying = 1;

constexpr std::uint32_t kSparks = 5, kSparkFrame = 78;
constexpr float kFanHalfWidth = 60.0f, kFanStep = 30.0f;
constexpr std::int32_t kSparkLife = 180, kSoundAt = 175, kHomingBelow = 120;

// The fan of five sparks from yaw - 60 to yaw + 60, with the burst's light and flash.
void burst(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o, const game::SparkFan& w) {
    fp::light(rdram, ctx, 1, o.pos(0), o.pos(1), o.pos(2), 255.0f, 200.0f, 127.0f);
    fp::dim_light(rdram, 1, 4.0f, "func_80061438");
    game::free_object(rdram, ctx, slot);
    w.set_fan_angle(cr::wrap_degrees(o.rotation(1) - kFanHalfWidth));
    for (std::uint32_t i = 0; i < kSparks; i++) {
        if (const auto s = game::spawn(rdram, ctx, "func_80061438", game::kinds::kShots, game::types::kSpark, {o.pos(0), o.pos(1), o.pos(2), 0.0f, w.fan_angle()})) {
            fp::mark(s->object, game::objects::kNeverCulled);
            fp::part_frame(rdram, ctx, s->slot, kSparkFrame);
            game::set_behaviour(rdram, ctx, s->slot, game::address_of::func_800617D8);
            game::set_scale(rdram, ctx, s->slot, 3.0f);
        }
        w.set_fan_angle(cr::wrap_degrees(w.fan_angle() + kFanStep));
    }
    game::play_sound(rdram, ctx, 27, 2);
    fp::flash_scene(rdram);
}

// One frame of a homing spark's flight; after 60 frames it steers toward a point 30 above the
// character (a step of 0.1 an axis, never faster than 7), and it leaves a trail spark every other
// frame.
void home(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o) {
    const game::HomingSpark w(rdram, o.address());
    if (w.life() == kSoundAt) {
        game::play_sound(rdram, ctx, 27, 3);
    }
    w.set_life(w.life() - 1);
    if (w.life() <= 0) {
        game::free_object(rdram, ctx, slot);
        return;
    }
    if (w.life() < kHomingBelow) {
        if (const auto p = fp::character(rdram, "func_800617D8")) {
            bs::steer_toward(rdram, ctx, o, *p, 0.1f, 30.0f);
            bs::clamp_velocity(rdram, ctx, o, 7.0f, 7.0f, 7.0f);
        }
    }
    if ((w.life() & 1) != 0) {
        if (const auto t = game::spawn(rdram, ctx, "func_800617D8", game::kinds::kEffects, game::types::kSpark, {o.pos(0), o.pos(1), o.pos(2), 0.0f, o.rotation(1) + 180.0f})) {
            fp::mark(t->object, game::objects::kNeverCulled);
            fp::add_colour(rdram, ctx, t->slot, 0, 0, 0, 255);
            fp::part_frame(rdram, ctx, t->slot, kSparkFrame);
            game::set_scale(rdram, ctx, t->slot, 1.0f);
            game::set_behaviour(rdram, ctx, t->slot, game::address_of::func_80061A10);
        }
    }
    game::move_by_velocity(rdram, ctx, slot);
}

}  // namespace spark_fan
}  // namespace

// The fan part: shrinks in front of the boss, then bursts into five homing sparks.
void func_80061438(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace spark_fan;
    game::objects::run_behaviour(rdram, ctx, fp::kFrame, __func__, [&](std::int32_t slot, const GameObject& o) {
        switch (o.state()) {
            case fp::kSetUp:
                o.set_state(kShrinking);
                break;
            case kShrinking:
                if (fp::charge(rdram, ctx, slot, o, game::BossPartOrders(rdram, o.address()), game::kSparkFanShrink,
                               game::kSparkFanBurstScale, 80.0f, 90.0f, "func_80061438")) {
                    burst(rdram, ctx, slot, o, game::SparkFan(rdram, o.address()));
                }
                break;
            default:
                break;
        }
    });
}

// The homing spark: flies straight at 8 along its yaw, homes in on the character after 60 frames
// and expires after 180, leaving a trail.
void func_800617D8(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace spark_fan;
    game::objects::run_behaviour(rdram, ctx, fp::kFrame, __func__, [&](std::int32_t slot, const GameObject& o) {
        switch (o.state()) {
            case fp::kSetUp:
                fp::add_colour(rdram, ctx, slot, 0, 0, 0, 255);
                game::set_velocity(rdram, ctx, slot, 8.0f, 0.0f);
                game::HomingSpark(rdram, o.address()).set_life(kSparkLife);
                o.set_state(kFlying);
                break;
            case kFlying:
                home(rdram, ctx, slot, o);
                break;
            default:
                break;
        }
    });
}

// A trail spark: drifts back from its spark at 2 a frame, shrinking and fading until small enough.
void func_80061A10(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace spark_fan;
    game::objects::run_behaviour(rdram, ctx, fp::kFrame, __func__, [&](std::int32_t slot, const GameObject& o) {
        const game::FanTrailSpark w(rdram, o.address());
        switch (o.state()) {
            case fp::kSetUp:
                w.set_trail_scale(1.0f);
                game::set_velocity(rdram, ctx, slot, 2.0f, 0.0f);
                o.set_state(kFlying);
                break;
            case kFlying:
                w.set_trail_scale(game::times(w.trail_scale(), game::kTrailSparkShrink.load(rdram)));
                game::set_scale(rdram, ctx, slot, w.trail_scale());
                if (bs::below(w.trail_scale(), game::kTrailSparkLeast.load(rdram))) {
                    game::free_object(rdram, ctx, slot);
                }
                fp::add_colour(rdram, ctx, slot, 0, 0, 0, -8);
                game::move_by_velocity(rdram, ctx, slot);
                break;
            default:
                break;
        }
    });
}
