// The eight light rays that burst from the brood boss when its defeat begins: each draws itself
// every frame as a thin wedge of two triangles turning about the vertical through its foot at 3
// degrees a frame; it rises for 100 frames, holds for 120, and spreads out and sinks for 30 before
// it is freed. Behaviour callback (a0 = slot), game thread only.
#include <cstdint>

#include "creatures/bosses/boss_steps.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/creatures/bosses_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/game_objects.hpp"
#include "shared/routines.hpp"

namespace {
namespace brood_rays {

namespace bs = game::boss_steps;
using game::BroodRay;
using game::GameObject;

enum State : std::int32_t { kSetUp = 0, kRise = 1, kHold = 2, kSpread = 3 };

constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr float kFootRadius = 20.0f;

// A point `radius` out from the foot along an angle, `height` above it; the angle's sin takes pair
// k of the doubles and its cos pair k + 1.
game::Point out_along(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o, float degrees, std::uint32_t k,
                    float radius, float height) {
    const float s = game::sine(rdram, ctx, game::radians(rdram, degrees, game::kRayAngleFactors.element_address(2 * k)));
    const float c = game::cosine(rdram, ctx, game::radians(rdram, degrees, game::kRayAngleFactors.element_address(2 * k + 2)));
    return {o.pos(0) + radius * s, o.pos(1) + height, o.pos(2) + radius * c};
}

void triangle(std::uint8_t* rdram, RegisterContext* ctx, game::Point a, game::Point b, game::Point c, std::uint32_t ca,
              std::uint32_t cb, std::uint32_t cc) {
    recomp::call(rdram, ctx, func_800269EC, a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z, ca, cb, cc);
}

// Turns the ray 3 degrees and adds its wedge to the effect list: the near point at the foot, the
// far edge's white middle and its two sides at the half opening either way.
void draw(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o, const BroodRay& w) {
    const float a = bs::wrap_degrees(w.angle() + 3.0f);
    w.set_angle(a);
    const game::Point near = out_along(rdram, ctx, o, a, 0, kFootRadius, 0.0f);
    const float reach = w.reach() + kFootRadius;
    const game::Point middle = out_along(rdram, ctx, o, a, 2, reach, w.height());
    w.set_side_angle(bs::wrap_degrees(a + w.half_opening()));
    const game::Point side1 = out_along(rdram, ctx, o, w.side_angle(), 4, reach, w.height());
    w.set_side_angle(bs::wrap_degrees(a - w.half_opening()));
    const game::Point side2 = out_along(rdram, ctx, o, w.side_angle(), 6, reach, w.height());
    triangle(rdram, ctx, near, middle, side1, w.colour(), kWhite, w.colour());
    triangle(rdram, ctx, near, side2, middle, w.colour(), w.colour(), kWhite);
}

// A warm, opaque colour: red and green from 127 up, a little blue.
void set_up(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o, const BroodRay& w) {
    w.set_countdown(100);
    const std::uint32_t red = game::random_below(rdram, ctx, 127) + 127;
    const std::uint32_t green = game::random_below(rdram, ctx, 127) + 127;
    const std::uint32_t blue = game::random_number(rdram, ctx) & 0x3F;
    w.set_colour((red << 24) + (green << 16) + (blue << 8) + 0xFF);
    w.set_height(10.0f);
    w.set_reach(0.0f);
    w.set_half_opening(1.0f);
    o.set_state(kRise);
}

bool run_out(const BroodRay& w) {
    w.set_countdown(w.countdown() - 1);
    return w.countdown() <= 0;
}

// Rises 10 a frame; opens in its last ten frames.
void rise(const GameObject& o, const BroodRay& w) {
    if (run_out(w)) {
        w.set_countdown(120);
        o.set_state(kHold);
    }
    w.set_height(w.height() + 10.0f);
    if (w.countdown() < 11) {
        w.set_half_opening(game::plus(w.half_opening(), 0.5));
    }
}

void hold(const GameObject& o, const BroodRay& w) {
    if (run_out(w)) {
        w.set_countdown(30);
        o.set_state(kSpread);
    }
}

// Reaches out 40 and sinks 30 a frame, freed at the end (it still draws in that frame).
void spread(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const BroodRay& w) {
    if (run_out(w)) {
        game::free_object(rdram, ctx, slot);
    }
    w.set_reach(w.reach() + 40.0f);
    w.set_height(w.height() - 30.0f);
}

}  // namespace brood_rays
}  // namespace

// A light ray of the brood boss's defeat: its state, then its wedge drawn in every state.
void func_80059F3C(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace brood_rays;
    game::objects::run_behaviour(rdram, ctx, 0x60, __func__, [&](std::int32_t slot, const GameObject& o) {
        const BroodRay w(rdram, o.address());
        switch (o.state()) {
            case kSetUp: set_up(rdram, ctx, o, w); break;
            case kRise: rise(o, w); break;
            case kHold: hold(o, w); break;
            case kSpread: spread(rdram, ctx, slot, w); break;
            default: break;
        }
        draw(rdram, ctx, o, w);
    });
}
