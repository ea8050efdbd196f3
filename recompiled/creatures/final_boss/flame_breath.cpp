// The final boss's flame breath: the emitter sits before the boss's head, shrinks, and then for
// 120 frames breathes one flame a frame the boss's way; each flame drifts forward and down, grows,
// flickers through three frames, bounces up off the ground and fades. A boss nearly beaten (hit
// points below 11) breathes faster flames that grow at another rate. Behaviour callbacks
// (a0 = slot), game thread only.
#include <cstdint>
#include <optional>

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
namespace flame_breath {

namespace fp = game::final_boss_parts;
namespace bs = game::boss_steps;
namespace cr = game::behaviours;
using game::GameObject;

constexpr std::int32_t kCharging = 1, kBreathing = 2;
constexpr std::int32_t kBurning = 1;

constexpr float kRadius = 60.0f, kHeight = 110.0f;
constexpr std::int32_t kBreathFrames = 120;
constexpr std::uint32_t kFlameFirstFrame = 43;
constexpr std::int32_t kFlameFrames = 3, kFlameSteps = 3;
constexpr std::int32_t kNearlyBeaten = 11;
constexpr std::uint8_t kFlameAlphaLeast = 81;
constexpr float kBounceBelow = -40.0f;

// Whether the boss of a flame is nearly beaten; a flame whose word names no slot burns as for a
// boss in good health.
bool boss_nearly_beaten(std::uint8_t* rdram, const game::BreathFlame& w) {
    const auto boss = fp::kept(rdram, w.boss(), "func_80060180");
    return boss && boss->hit_points() < kNearlyBeaten;
}

void breathe(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o,
             const game::BossPartOrders& orders, const game::BreathEmitter& w, const std::optional<GameObject>& boss) {
    if (boss) {
        fp::ride(rdram, ctx, o, *boss, boss->rotation(1), kRadius, kHeight);
    }
    w.set_countdown(w.countdown() - 1);
    if (w.countdown() <= 0) {
        game::free_object(rdram, ctx, slot);
    } else if (const auto f = game::spawn(rdram, ctx, "func_80062D58", (w.countdown() & 3) == 0 ? 5u : 6u, game::types::kFlame, {o.pos(0), o.pos(1), o.pos(2), 0.0f, o.rotation(1)})) {
        fp::mark(f->object, game::objects::kNeverCulled);
        orders.set_scale(game::kBreathFlameScale.load(rdram));
        game::BreathFlame(rdram, f->object.address()).set_boss(orders.boss());
        game::set_scale(rdram, ctx, f->slot, orders.scale());
        game::set_behaviour(rdram, ctx, f->slot, game::address_of::func_80060180);
    }
    if ((w.countdown() & 15) == 0 && w.countdown() > 30) {
        game::play_sound(rdram, ctx, 33, 2);
    }
}

void light_flame(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o, const game::BreathFlame& w) {
    w.set_frame_left(kFlameFrames);
    w.set_step(0);
    w.set_flame_scale(game::kFlameStartScale.load(rdram));
    fp::part_frame(rdram, ctx, slot, kFlameFirstFrame);
    game::set_scale(rdram, ctx, slot, w.flame_scale());
    const std::uint32_t r = game::random_number(rdram, ctx);
    o.set_rotation(1, game::plus(o.rotation(1), (recomp::u32_to_f64(r & 63) - 31.0) * game::kFlameSpread.load(rdram)));
    game::set_velocity(rdram, ctx, slot, boss_nearly_beaten(rdram, w) ? 16.0f : 8.0f, -4.0f);
    o.set_colour(3, 255);
    o.set_state(kBurning);
}

void burn(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o, const game::BreathFlame& w) {
    w.set_flame_scale(
        game::plus(w.flame_scale(), recomp::load_f64(rdram, boss_nearly_beaten(rdram, w) ? game::kFlameLateGrowth : game::kFlameGrowth)));
    game::set_scale(rdram, ctx, slot, w.flame_scale());
    if (o.colour(3) < kFlameAlphaLeast) {
        game::free_object(rdram, ctx, slot);
        return;
    }
    fp::fade(o, 3, 3);
    game::move_by_velocity(rdram, ctx, slot);
    if (o.pos(1) < kBounceBelow) {
        o.set_velocity(1,
                       recomp::f64_to_f32(recomp::u32_to_f64(game::random_number(rdram, ctx) & 31) * game::kFlameBounce.load(rdram)));
    }
    w.set_frame_left(w.frame_left() - 1);
    if (w.frame_left() <= 0) {
        w.set_frame_left(kFlameFrames);
        w.set_step(w.step() + 1 < kFlameSteps ? w.step() + 1 : 0);
        fp::part_frame(rdram, ctx, slot, kFlameFirstFrame + static_cast<std::uint32_t>(w.step()));
    }
}

}  // namespace flame_breath
}  // namespace

// The breath emitter: shrinks before the boss's head, then breathes a flame a frame for 120 frames.
void func_80062D58(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace flame_breath;
    game::objects::run_behaviour(rdram, ctx, fp::kFrame, __func__, [&](std::int32_t slot, const GameObject& o) {
        const game::BossPartOrders orders(rdram, o.address());
        const game::BreathEmitter w(rdram, o.address());
        switch (o.state()) {
            case fp::kSetUp:
                o.set_state(kCharging);
                break;
            case kCharging:
                if (fp::charge(rdram, ctx, slot, o, orders, game::kBreathShrink, game::kBreathLaunchScale, kRadius, kHeight,
                               "func_80062D58")) {
                    w.set_countdown(kBreathFrames);
                    o.set_state(kBreathing);
                }
                break;
            case kBreathing:
                breathe(rdram, ctx, slot, o, orders, w, fp::kept(rdram, orders.boss(), "func_80062D58"));
                break;
            default:
                break;
        }
    });
}

// A flame: drifts forward and down, growing and fading, and bounces up off the ground.
void func_80060180(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace flame_breath;
    game::objects::run_behaviour(rdram, ctx, fp::kFrame, __func__, [&](std::int32_t slot, const GameObject& o) {
        const game::BreathFlame w(rdram, o.address());
        switch (o.state()) {
            case fp::kSetUp:
                light_flame(rdram, ctx, slot, o, w);
                break;
            case kBurning:
                burn(rdram, ctx, slot, o, w);
                break;
            default:
                break;
        }
    });
}
