// The two-waypoint shuttle: flies back and forth between two placed points, steering in all three
// axes, slowing in steps as the point comes near and turning to the other one within 100.
// Behaviour callback (a0 = slot), game thread only.
#include <cstdint>

#include "creatures/creature_moves.hpp"
#include "objects/object_geometry.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/creatures_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/actor_support.hpp"
#include "shared/game_objects.hpp"
#include "shared/routines.hpp"

namespace obj = game::objects;
using game::GameObject;
using game::ShuttleWords;

namespace {
namespace waypoint_shuttle {

using namespace game::actors::creatures;
using game::plus;

constexpr std::int16_t kAnimationBank = 22;
constexpr float kFullSpeed = 10.0f, kClimbLimit = 3.0f, kTurnFactor = 0.03125f;

// The speed within each distance band from the waypoint (from 500 on the speed stays).
struct Band {
    float below;
    float speed;
};
constexpr Band kBands[] = {{200.0f, 2.0f}, {300.0f, 4.5f}, {400.0f, 6.5f}, {500.0f, 8.0f}};
constexpr float kSwitchDistance = 100.0f;

using game::Point;

// The waypoint the selector names: A for 0, B otherwise.
Point waypoint(const ShuttleWords& w) {
    if (w.selector() == 0) {
        return {w.waypoint_a(0), w.waypoint_a(1), w.waypoint_a(2)};
    }
    return {w.waypoint_b(0), w.waypoint_b(1), w.waypoint_b(2)};
}

void fly(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o, const ShuttleWords& w) {
    const Point p = waypoint(w);
    if (o.pos(1) > p.y) {
        const float v = plus(o.velocity(1), -game::kShuttleSinkStep.load(rdram));
        o.set_velocity(1, v < -kClimbLimit ? -kClimbLimit : v);
    } else if (o.pos(1) < p.y) {
        const float v = plus(o.velocity(1), game::kShuttleRiseStep.load(rdram));
        o.set_velocity(1, v > kClimbLimit ? kClimbLimit : v);
    }
    ease_heading(rdram, ctx, o, heading_to_point(rdram, ctx, o.pos(0), o.pos(2), p.x, p.z), kTurnFactor);
    game::set_heading_velocity(rdram, ctx, slot, w.speed());
    game::move_by_velocity(rdram, ctx, slot);
}

}  // namespace waypoint_shuttle
}  // namespace

// Two-waypoint shuttle: flies to the selected waypoint and switches to the other within 100.
void func_80040404(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace waypoint_shuttle;
    const auto [slot, o] = game::actors::behaviour_of(rdram, ctx, __func__);
    recomp::Frame frame(ctx, 0x28);
    if (!o) {
        return;
    }
    const ShuttleWords w(rdram, o->address());
    const Point start = waypoint(w);
    const float d = obj::distance(start.x - o->pos(0), start.y - o->pos(1), start.z - o->pos(2));
    switch (o->state()) {
    case 0:
        w.set_selector(0);
        animate(rdram, ctx, slot, *o, kAnimationBank, 0);
        o->set_velocity(1, 0.0f);
        w.set_speed(kFullSpeed);
        o->set_state(1);
        break;
    case 1:
        fly(rdram, ctx, slot, *o, w);
        break;
    default:
        break;
    }
    if (d < kSwitchDistance) {
        w.set_selector(1 - w.selector());
        w.set_speed(kFullSpeed);
        return;
    }
    for (const Band& band : kBands) {
        if (d < band.below) {
            w.set_speed(band.speed);
            return;
        }
    }
}
