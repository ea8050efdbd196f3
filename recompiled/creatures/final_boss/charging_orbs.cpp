// The final boss's charging orbs and the fragments they burst into: an orb rides on its circle
// beside the boss while it shrinks, then flies at the current character as a glowing light and,
// after 60 frames of flight, bursts into ten falling fragments that grow, fade and animate.
// Behaviour callbacks (a0 = slot), game thread only.
#include <cstdint>
#include <string>

#include "creatures/final_boss/part_steps.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/creatures/final_boss_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace {
namespace charging_orbs {

namespace fp = game::final_boss_parts;
namespace bs = game::boss_steps;
namespace cr = game::behaviours;
using game::GameObject;

constexpr std::int32_t kCharging = 1, kFlying = 2;
constexpr std::int32_t kFragmentFalling = 1;

constexpr std::int32_t kFlightFrames = 60;
constexpr std::uint32_t kFragments = 10;
constexpr std::int32_t kFragmentStepFrames = 6;
constexpr std::uint32_t kFragmentFirstFrame = 39, kFragmentLastStep = 3;
constexpr std::uint8_t kFragmentAlpha = 127;

// What tells the two orbs apart.
struct Orb {
    bool side;  // the side orb: on its side's circle, its side's light; else the front orb
    std::uint32_t shrink, launch_scale, homing, flight_scale, fragment_yaw_step;
    float spread;
    std::uint32_t puffs;
    float burst[3];
};
constexpr Orb kSideOrb{true,
                       game::kSideOrbShrink,
                       game::kSideOrbLaunchScale,
                       game::kSideOrbHoming,
                       game::kSideOrbFlightScale,
                       game::kSideOrbFragmentYawStep,
                       40.0f,
                       1,
                       {255.0f, 32.0f, 0.0f}};
constexpr Orb kFrontOrb{false,
                        game::kFrontOrbShrink,
                        game::kFrontOrbLaunchScale,
                        game::kFrontOrbHoming,
                        game::kFrontOrbFlightScale,
                        game::kFrontOrbFragmentYawStep,
                        60.0f,
                        2,
                        {255.0f, 200.0f, 127.0f}};

struct OrbCallback {
    std::uint8_t* rdram;
    RegisterContext* ctx;
    std::int32_t slot;
    GameObject o;
    game::BossPartOrders orders;
    game::ChargingOrb w;
    const Orb& orb;
    const char* function;

    std::int32_t light() const { return orb.side ? orders.side() + 1 : 1; }

    // Velocity toward a point 20 above the current character, each axis times the homing factor.
    void launch() const {
        game::play_sound(rdram, ctx, 28, 2);
        if (const auto p = fp::character(rdram, function)) {
            const double h = recomp::load_f64(rdram, orb.homing);
            o.set_velocity(0, game::times(p->pos(0) - o.pos(0), h));
            o.set_velocity(1, game::times(p->pos(1) - o.pos(1) + 20.0f, h));
            o.set_velocity(2, game::times(p->pos(2) - o.pos(2), h));
        }
        orders.set_scale(recomp::load_f32(rdram, orb.flight_scale));
        game::set_scale(rdram, ctx, slot, orders.scale());
        fp::part_frame(rdram, ctx, slot, fp::kNoFrame);
        o.set_state(kFlying);
    }

    void charge() const {
        const bool small_enough = fp::shrink(rdram, ctx, slot, orders, orb.shrink, orb.launch_scale);
        if (const auto boss = fp::kept(rdram, orders.boss(), function)) {
            fp::ride(rdram, ctx, o, *boss, orb.side ? fp::side_angle(orders.side(), boss->rotation(1)) : boss->rotation(1),
                     80.0f, 90.0f);
        }
        if (small_enough) {
            launch();
        }
        w.set_flight(kFlightFrames);
    }

    void fly() const {
        const std::uint32_t r1 = game::random_number(rdram, ctx), r2 = game::random_number(rdram, ctx);
        if (orb.side) {
            fp::light(rdram, ctx, light(), o.pos(0), o.pos(1), o.pos(2), recomp::u32_to_f32(r1 % 20 + 160),
                      recomp::u32_to_f32((r2 & 31) + 32), 0.0f);
        } else {
            fp::light(rdram, ctx, light(), o.pos(0), o.pos(1), o.pos(2), fp::channel(r1, 200, 31), fp::channel(r2, 160, 31),
                      0.0f);
        }
        for (std::uint32_t i = 0; i < orb.puffs; i++) {
            recomp::call(rdram, ctx, func_80068264, o.address(), orb.spread, 0.0f);
        }
        game::move_by_velocity(rdram, ctx, slot);
        w.set_flight(w.flight() - 1);
        if (w.flight() <= 0) {
            burst();
        }
    }

    // The light flares and dims, the orb goes, and ten fragments fan out from where it was.
    void burst() const {
        game::play_sound(rdram, ctx, 32, 2);
        fp::light(rdram, ctx, light(), o.pos(0), o.pos(1), o.pos(2), orb.burst[0], orb.burst[1], orb.burst[2]);
        fp::dim_light(rdram, orders.side() + 1, 4.0f, function);
        game::free_object(rdram, ctx, slot);
        const double step = recomp::load_f64(rdram, orb.fragment_yaw_step);
        for (std::uint32_t i = 0; i < kFragments; i++) {
            const float yaw = recomp::f64_to_f32(recomp::u32_to_f64(i) * step);
            if (const auto f = game::spawn(rdram, ctx, function, game::kinds::kShots, game::types::kExplosion, {o.pos(0), o.pos(1), o.pos(2), 0.0f, yaw})) {
                fp::mark(f->object, game::objects::kNeverCulled);
                game::set_behaviour(rdram, ctx, f->slot, game::address_of::func_8005F9C0);
                game::OrbFragment(rdram, f->object.address()).set_step_frames(kFragmentStepFrames);
            }
        }
        fp::flash_scene(rdram);
    }
};

void run_orb(std::uint8_t* rdram, RegisterContext* ctx, const Orb& orb, const char* function) {
    game::objects::run_behaviour(rdram, ctx, fp::kFrame, function, [&](std::int32_t slot, const GameObject& o) {
        const OrbCallback f{rdram, ctx, slot, o, game::BossPartOrders(rdram, o.address()), game::ChargingOrb(rdram, o.address()),
                            orb, function};
        switch (o.state()) {
            case fp::kSetUp:
                o.set_state(kCharging);
                break;
            case kCharging:
                f.charge();
                break;
            case kFlying:
                f.fly();
                break;
            default:
                break;
        }
    });
}

// The growth factor of a fragment's animation step (the steps outside the four of the table,
// which only damaged words give, grow by nothing; reported once).
float growth_step(std::uint8_t* rdram, std::int32_t step) {
    if (step < 0 || step > static_cast<std::int32_t>(kFragmentLastStep)) {
        game::objects::report_once("orb fragment: an animation step past its table",
                                   "orb fragment: animation step " + std::to_string(step) + " is past its table; no growth");
        return 0.0f;
    }
    return recomp::load_f32(rdram, game::kOrbFragmentGrowthSteps + 4 * static_cast<std::uint32_t>(step));
}

void set_up_fragment(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o) {
    const game::OrbFragment w(rdram, o.address());
    w.set_step_reload(w.step_frames());
    w.set_step_left(w.step_frames());
    w.set_step(0);
    w.set_base_scale(o.scale(0));
    w.set_fragment_scale(game::times(o.scale(0), game::kOrbFragmentFirstScale.load(rdram)));
    w.set_growth(growth_step(rdram, 0));
    game::set_scale(rdram, ctx, slot, w.fragment_scale());
    o.set_rotation(1, game::random_float_below(rdram, ctx, 360));
    const std::uint32_t r1 = game::random_number(rdram, ctx), r2 = game::random_number(rdram, ctx);
    game::set_velocity(rdram, ctx, slot, recomp::u32_to_f32(r1 & 1) + 2.0f, bs::remainder(r2, 12) + 4.0f);
    o.set_colour(3, kFragmentAlpha);
    o.set_state(kFragmentFalling);
}

void fall(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o) {
    const game::OrbFragment w(rdram, o.address());
    o.set_velocity(1, o.velocity(1) - cr::gravity(rdram));
    game::move_by_velocity(rdram, ctx, slot);
    w.set_step_left(w.step_left() - 1);
    if (w.step_left() <= 0) {
        w.set_step(w.step() + 1);
        if (w.step() > static_cast<std::int32_t>(kFragmentLastStep)) {
            game::free_object(rdram, ctx, slot);
            return;
        }
        w.set_step_left(w.step_reload());
        fp::part_frame(rdram, ctx, slot, kFragmentFirstFrame + static_cast<std::uint32_t>(w.step()));
    }
    w.set_growth(game::times(growth_step(rdram, w.step()) * w.base_scale(), game::kOrbFragmentGrowth.load(rdram)));
    w.set_fragment_scale(w.fragment_scale() + w.growth());
    game::set_scale(rdram, ctx, slot, w.fragment_scale());
    if (o.colour(3) >= 5) {
        fp::fade(o, 3, 4);
    }
}

}  // namespace charging_orbs
}  // namespace

// The side orb: charges on its side's circle beside the boss, flies at the character lit in
// orange and bursts into fragments after 60 frames.
void func_8005F53C(std::uint8_t* rdram, RegisterContext* ctx) {
    charging_orbs::run_orb(rdram, ctx, charging_orbs::kSideOrb, __func__);
}

// The front orb: the same in front of the boss, larger, with two puffs a frame.
void func_8005FC44(std::uint8_t* rdram, RegisterContext* ctx) {
    charging_orbs::run_orb(rdram, ctx, charging_orbs::kFrontOrb, __func__);
}

// An orb fragment: thrown out and falling, it grows and fades through three animation frames and
// vanishes on its 24th falling frame.
void func_8005F9C0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace charging_orbs;
    game::objects::run_behaviour(rdram, ctx, fp::kFrame, __func__, [&](std::int32_t slot, const GameObject& o) {
        switch (o.state()) {
            case fp::kSetUp:
                set_up_fragment(rdram, ctx, slot, o);
                break;
            case kFragmentFalling:
                fall(rdram, ctx, slot, o);
                break;
            default:
                break;
        }
    });
}
