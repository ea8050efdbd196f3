// The final boss's ground ring strike: the caster shrinks before the boss's head and marks the
// ground under the current character with a ring, which draws three green blades that turn and
// grow for 40 frames, then throws green sparks around itself (every 8 frames for 120 frames, then
// every frame while it fades out), each lighting the ground where it appears. Behaviour callbacks
// (a0 = slot), game thread only.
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
namespace ground_ring {

namespace fp = game::final_boss_parts;
namespace bs = game::boss_steps;
namespace cr = game::behaviours;
using game::GameObject;

constexpr std::int32_t kCharging = 1, kWaiting = 2;
constexpr std::int32_t kGrowing = 1, kThrowing = 2, kFading = 3;

constexpr float kRadius = 60.0f, kHeight = 110.0f;
constexpr std::int32_t kCasterWait = 120;
constexpr std::int32_t kGrowFrames = 40, kThrowFrames = 80;
constexpr std::int32_t kAlphaStep = 6, kFadeStep = 4;
constexpr std::uint32_t kSparkFirstFrame = 76;
constexpr std::uint32_t kBlades = 3;
constexpr float kBladeSpacing = 120.0f, kBladeWidth = 30.0f, kTurn = 10.0f;

struct Ring {
    std::uint8_t* rdram;
    RegisterContext* ctx;
    std::int32_t slot;
    GameObject o;
    game::GroundRing w;

    double k(std::uint32_t address, std::uint32_t i) const { return recomp::load_f64(rdram, address + 8 * i); }

    // The three blades, each a triangle on the ground rising to a tip over its middle.
    void blades() const {
        const float size = w.ring_size(), x = o.pos(0), z = o.pos(2);
        for (std::uint32_t i = 0; i < kBlades; i++) {
            const float a = cr::wrap_degrees(recomp::u32_to_f32(i) * kBladeSpacing + o.rotation(1));
            const float b = cr::wrap_degrees(a + kBladeWidth);
            const float ra = game::radians(rdram, a, game::kRingBladeRadians);
            const float rb = game::radians(rdram, b, game::kRingBladeRadians.element_address(2));
            const float sa = game::sine(rdram, ctx, ra) * size * 100.0f;
            const float ca = game::cosine(rdram, ctx, ra) * size * 100.0f;
            const float sb = game::sine(rdram, ctx, rb) * size * 100.0f;
            const float cb = game::cosine(rdram, ctx, rb) * size * 100.0f;
            const game::Point tip{x + game::times(0.5f * (sa + sb), k(game::kRingBladeTipFactors, 0)), size * 30.0f + fp::kGround,
                                z + game::times(0.5f * (ca + cb), k(game::kRingBladeTipFactors, 1))};
            fp::triangle(rdram, ctx, {x + sa, fp::kGround, z + ca}, {x + sb, fp::kGround, z + cb}, tip, 0x30FF30FF, 0x30FF30FF,
                         0xFFFFFFFF);
        }
    }

    // On frames whose countdown is a multiple of 8: a light and a spark at a random point of the
    // ring, the spark of the ring's spark alpha and coloured like the light.
    void tail() const {
        if ((w.countdown() & 7) != 0) {
            return;
        }
        const float theta = game::random_float_below(rdram, ctx, 360);
        const float d = game::random_float_below(rdram, ctx, 100);
        const float r = game::radians(rdram, theta, game::kRingSparkRadians);
        const float dx = game::sine(rdram, ctx, r) * w.ring_size() * d * 0.5f * o.scale(0);
        const float dz = game::cosine(rdram, ctx, r) * w.ring_size() * d * 0.5f * o.scale(2);
        const float x = o.pos(0) + dx, z = o.pos(2) + dz;
        const std::uint32_t r1 = game::random_number(rdram, ctx), r2 = game::random_number(rdram, ctx), r3 = game::random_number(rdram, ctx);
        fp::light(rdram, ctx, 1, x, fp::kGround, z, fp::channel(r1, 32, 63), fp::channel(r2, 192, 63), fp::channel(r3, 0, 63));
        const std::uint32_t kind = o.state() < kThrowing ? 6 : 5;
        const auto s = game::spawn(rdram, ctx, "func_80063404", kind, game::types::kSpark, {x, fp::kGround, z});
        if (!s) {
            return;
        }
        fp::part_frame(rdram, ctx, s->slot, kSparkFirstFrame + game::random_below(rdram, ctx, 3));
        game::play_sound(rdram, ctx, 27, 3);
        recomp::call(rdram, ctx, func_80059F18, s->slot);
        game::set_behaviour(rdram, ctx, s->slot, game::address_of::func_80059D3C);
        s->object.set_colour(3, recomp::low_byte(static_cast<std::uint32_t>(w.spark_alpha())));
        game::set_scale(rdram, ctx, s->slot, game::times(dx, game::kRingSparkScale.load(rdram)));
        const std::uint32_t c1 = game::random_number(rdram, ctx), c2 = game::random_number(rdram, ctx), c3 = game::random_number(rdram, ctx);
        fp::set_colour(rdram, ctx, s->slot, (c1 + 32) & 63, (c2 + 192) & 63, c3 & 63, 255);
    }

    void set_up() const {
        w.set_countdown(kGrowFrames);
        fp::set_colour(rdram, ctx, slot, 64, 255, 64, 255);
        w.set_spark_alpha(0);
        o.set_state(kGrowing);
        tail();
    }
    void grow() const {
        w.set_spark_alpha(w.spark_alpha() + kAlphaStep);
        w.set_countdown(w.countdown() - 1);
        if (w.countdown() <= 0) {
            w.set_spark_alpha(255);
            w.set_countdown(kThrowFrames);
            o.set_state(kThrowing);
        }
        o.set_rotation(1, cr::wrap_degrees(o.rotation(1) + kTurn));
        w.set_ring_size(game::plus(w.ring_size(), game::kGroundRingGrowth.load(rdram)));
        game::set_scale(rdram, ctx, slot, w.ring_size());
        blades();
        tail();
    }
    void throw_sparks() const {
        w.set_countdown(w.countdown() - 1);
        if (w.countdown() <= 0) {
            o.set_state(kFading);
        }
        tail();
    }
    void fade_out() const {
        if (o.colour(3) >= 5) {
            fp::fade(o, 3, kFadeStep);
            w.set_spark_alpha(w.spark_alpha() - kFadeStep);
            tail();
        } else {
            game::free_object(rdram, ctx, slot);
        }
    }
};

// The caster's mark: the ring on the ground under the character (under the caster itself when the
// character's record names no slot); the caster then waits 120 frames and goes.
void cast(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o, const game::RingCaster& w) {
    const auto p = fp::character(rdram, "func_80063068");
    w.set_ground(1, fp::kGround);
    w.set_ground(0, p ? p->pos(0) : o.pos(0));
    w.set_ground(2, p ? p->pos(2) : o.pos(2));
    if (const auto r = game::spawn(rdram, ctx, "func_80063068", game::kinds::kEffects, game::types::kHoleRing, {w.ground(0), fp::kGround, w.ground(2)}, game::ShadowChild::kWithout)) {
        game::play_sound(rdram, ctx, 30, 2);
        const game::GroundRing ring(rdram, r->object.address());
        ring.set_ring_size(game::kGroundRingStartSize.load(rdram));
        game::set_scale(rdram, ctx, r->slot, ring.ring_size());
        game::set_behaviour(rdram, ctx, r->slot, game::address_of::func_80063404);
        w.set_ring(r->slot);
    }
    w.set_wait(kCasterWait);
    o.set_state(kWaiting);
}

}  // namespace ground_ring
}  // namespace

// The ring caster: shrinks before the boss's head, marks the ground under the character with the
// ring and goes 120 frames later.
void func_80063068(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace ground_ring;
    game::objects::run_behaviour(rdram, ctx, fp::kFrame, __func__, [&](std::int32_t slot, const GameObject& o) {
        const game::RingCaster w(rdram, o.address());
        switch (o.state()) {
            case fp::kSetUp:
                o.set_state(kCharging);
                break;
            case kCharging:
                if (fp::charge(rdram, ctx, slot, o, game::BossPartOrders(rdram, o.address()), game::kRingCasterShrink,
                               game::kRingCasterLaunchScale, kRadius, kHeight, "func_80063068")) {
                    cast(rdram, ctx, o, w);
                }
                break;
            case kWaiting:
                w.set_wait(w.wait() - 1);
                if (w.wait() <= 0) {
                    game::free_object(rdram, ctx, slot);
                }
                break;
            default:
                break;
        }
    });
}

// The ground ring: grows with its turning blades for 40 frames, throws sparks every 8 frames for
// 80 more, then one a frame while it fades out.
void func_80063404(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace ground_ring;
    game::objects::run_behaviour(rdram, ctx, fp::kFrame, __func__, [&](std::int32_t slot, const GameObject& o) {
        const Ring r{rdram, ctx, slot, o, game::GroundRing(rdram, o.address())};
        switch (o.state()) {
            case fp::kSetUp:
                r.set_up();
                break;
            case kGrowing:
                r.grow();
                break;
            case kThrowing:
                r.throw_sparks();
                break;
            case kFading:
                r.fade_out();
                break;
            default:
                break;
        }
    });
}
