// The object motion routine: one update of an object moving toward a target chosen by its
// movement mode (back and forth between two points, to random points in a box around a centre,
// along up to six waypoint objects once or in a loop), steering, climbing or sinking toward the
// target and advancing its step on arrival. Object behaviours call it from their callbacks on the
// game-loop thread.
//
// Left open by the game, settled here: modes 2, 8 and above, negative steps and a waypoint slot
// outside the 256 slots (reported once) choose no target, and the mover steers toward its own
// position; a wander span below 1 (a half-width below 0.5 or a height below 1.0) gives an offset
// of 0 on that axis.
#include <optional>

#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/objects_records.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/angles.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/game_objects.hpp"
#include "shared/routines.hpp"

namespace obj = game::objects;
using game::GameObject;
using game::ObjectMover;
using game::WaypointLeg;

namespace {
namespace motion {

enum Mode : std::uint32_t {
    kShuttle = 0, kWander = 1, kWaypointsOnce = 3, kWaypointsLoop = 4, kShuttleToo = 5, kWanderToo = 6,
    kWaypointsLoopToo = 7,
};
constexpr std::int32_t kWaypointCount = 6;  // step 6 of the one-way route: on the last waypoint
constexpr std::int32_t kApproaching = 1;
constexpr float kFinalHeading = 180.0f;
constexpr double kFinalTurn = 0.125;

struct Target {
    float x, y, z;
};

// A random offset in [0, span), span = trunc(extent); 0 for a span below 1, for which the number is
// drawn all the same.
float random_offset(std::uint8_t* rdram, RegisterContext* ctx, float extent) {
    const std::int32_t span = recomp::trunc_to_s32(extent);
    if (span < 1) {
        game::random_number(rdram, ctx);
        return 0.0f;
    }
    return game::random_float_below(rdram, ctx, static_cast<std::uint32_t>(span));
}

Target wander_target(std::uint8_t* rdram, RegisterContext* ctx, const ObjectMover& m) {
    if (m.step() == kApproaching) {
        return {m.point_b(0), m.point_b(1), m.point_b(2)};
    }
    m.set_step(kApproaching);
    const float x = (m.point_a(0) + random_offset(rdram, ctx, 2.0f * m.wander_half_x())) - m.wander_half_x();
    const float y = random_offset(rdram, ctx, m.wander_height()) + m.point_a(1);
    const float z = (m.point_a(2) + random_offset(rdram, ctx, 2.0f * m.wander_half_z())) - m.wander_half_z();
    m.set_point_b(0, x);
    m.set_point_b(1, y);
    m.set_point_b(2, z);
    return {x, y, z};
}

// The waypoint of the step and the parameters of the leg to it; nothing for a step outside the
// route or a slot outside the 256.
std::optional<Target> waypoint_target(std::uint8_t* rdram, const ObjectMover& m, std::uint32_t mode) {
    if (m.step() >= kWaypointCount) {
        m.set_step(mode == kWaypointsOnce ? kWaypointCount : 0);
    }
    const std::int32_t step = m.step();
    if (step < 0) {
        return std::nullopt;
    }
    const std::int32_t slot = m.waypoints(step == kWaypointCount ? kWaypointCount - 1 : static_cast<std::uint32_t>(step));
    const auto waypoint = obj::slot_object(rdram, slot, "func_80021B90");
    if (!waypoint) {
        return std::nullopt;
    }
    const WaypointLeg leg(rdram, waypoint->address());
    m.set_speed(leg.speed());
    if (step == kWaypointCount) {
        const float rise = game::kWaypointFinalRise.load(rdram);
        m.set_max_rise(rise);
        m.set_rise_step(rise);
    } else {
        m.set_max_rise(leg.max_rise());
        m.set_rise_step(leg.rise_step());
    }
    m.set_turn_divisor(leg.turn_divisor());
    m.set_arrival(leg.arrival());
    return Target{waypoint->pos(0), waypoint->pos(1), waypoint->pos(2)};
}

std::optional<Target> choose_target(std::uint8_t* rdram, RegisterContext* ctx, const ObjectMover& m) {
    const std::uint32_t mode = m.mode();
    switch (mode) {
    case kShuttle:
    case kShuttleToo:
        if (m.step() > 1) {
            m.set_step(0);
        }
        if (m.step() == 0) {
            return Target{m.point_a(0), m.point_a(1), m.point_a(2)};
        }
        if (m.step() == 1) {
            return Target{m.point_b(0), m.point_b(1), m.point_b(2)};
        }
        return std::nullopt;
    case kWander:
    case kWanderToo:
        return wander_target(rdram, ctx, m);
    case kWaypointsOnce:
    case kWaypointsLoop:
    case kWaypointsLoopToo:
        return waypoint_target(rdram, m, mode);
    default:
        return std::nullopt;
    }
}

}  // namespace motion
}  // namespace

// Moves object a0 one update toward its movement mode's target.
void func_80021B90(std::uint8_t* rdram, RegisterContext* ctx) {
    obj::run_behaviour(rdram, ctx, 0x40, __func__, [&](std::int32_t slot, const game::GameObject& object) {
        const ObjectMover m(rdram, object.address());
        const std::optional<motion::Target> chosen = motion::choose_target(rdram, ctx, m);
        const motion::Target t = chosen.value_or(motion::Target{object.pos(0), object.pos(1), object.pos(2)});

        const float y = object.pos(1);
        if (y > t.y) {
            const float vy = object.velocity(1) - m.rise_step();
            object.set_velocity(1, vy < -m.max_rise() ? -m.max_rise() : vy);
        } else if (y < t.y) {
            const float vy = object.velocity(1) + m.rise_step();
            object.set_velocity(1, vy > m.max_rise() ? m.max_rise() : vy);
        }
        const std::int32_t direction = game::vector_heading(rdram, ctx,
                                                            recomp::trunc_to_s32(t.z - object.pos(2)),
                                                            recomp::trunc_to_s32(t.x - object.pos(0)));
        if (m.turn_divisor() == 0.0f) {
            m.set_turn_divisor(1.0f);
        }
        const float heading = object.rotation(1);
        const float difference = game::heading_difference(rdram, ctx, heading, recomp::s32_to_f32(direction));
        const bool on_last_waypoint = m.mode() == motion::kWaypointsOnce && m.step() == motion::kWaypointCount;
        float turned = 0.0f;
        if (on_last_waypoint) {
            const float to_final = game::heading_difference(rdram, ctx, heading, motion::kFinalHeading);
            turned = game::plus_times(heading, to_final, motion::kFinalTurn);
        } else {
            turned = heading + difference / m.turn_divisor();
        }
        object.set_rotation(1, game::angles::wrap_degrees(turned));
        recomp::call<void>(rdram, ctx, func_80024F20, slot, recomp::float_bits(m.speed()));
        if (on_last_waypoint) {
            object.set_velocity(0, 0.0f);
            object.set_velocity(2, 0.0f);
        }
        recomp::call<void>(rdram, ctx, func_8002507C, slot);

        const float dx = t.x - object.pos(0), dy = t.y - object.pos(1), dz = t.z - object.pos(2);
        const float distance = game::square_root(rdram, ctx, dz * dz + (dy * dy + dx * dx));
        if (distance < m.arrival()) {
            m.set_step(m.step() + 1);
        }
    });
}
