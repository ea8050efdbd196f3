// Distances and angles of the object toolkit: searches by type, kind and distance, velocities
// along headings, turning in whole degrees, circles around an object, easing towards a target and
// the home-area test. Game thread only (behaviours and the player code call them).
#include "objects/object_geometry.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "recomp/rdram.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/objects_records.hpp"
#include "shared/angles.hpp"
#include "shared/game_objects.hpp"
#include "shared/routines.hpp"

namespace obj = game::objects;
using game::GameObject;
using obj::slot_argument;

namespace game::objects {

float distance(float dx, float dy, float dz) { return std::sqrt((dy * dy + dx * dx) + dz * dz); }

float distance(const GameObject& a, const GameObject& b) {
    return distance(a.pos(0) - b.pos(0), a.pos(1) - b.pos(1), a.pos(2) - b.pos(2));
}

float heading_towards(std::uint8_t* rdram, RegisterContext* ctx, float from_x, float from_z, float to_x, float to_z) {
    const std::int32_t dz = recomp::trunc_to_s32(to_z - from_z);
    const std::int32_t dx = recomp::trunc_to_s32(to_x - from_x);
    return recomp::s32_to_f32(game::vector_heading(rdram, ctx, dz, dx));
}

}  // namespace game::objects

namespace {

// The slot range {first, end} of an object kind; an unknown kind has an empty range (reported).
struct SlotRange {
    std::int32_t first = 0, end = 0;
};

SlotRange kind_range(std::uint8_t* rdram, std::uint32_t kind, const char* function) {
    if (kind >= game::kGameObjectKindRanges.count()) {
        obj::report_once(std::string(function) + ": an object kind without a slot range",
                         std::string(function) + ": object kind " + std::to_string(kind) + " has no slot range; nothing found");
        return {};
    }
    const auto range = game::GameObjectKindRange::element(rdram, game::kGameObjectKindRanges, kind);
    return {range.first(), std::min<std::int32_t>(range.end(), obj::kSlotCount)};
}

bool in_use(const GameObject& o) { return static_cast<std::int16_t>(o.in_use()) != 0; }

// The nearest object in use among [first, end) other than the reference, strictly nearer than
// the maximum; optionally of one type. Ties keep the lower slot.
std::int32_t nearest(std::uint8_t* rdram, std::int32_t first, std::int32_t end, std::int32_t reference, float maximum,
                     const std::int32_t* type, const char* function) {
    const auto origin = obj::slot_object(rdram, reference, function);
    if (!origin) {
        return -1;
    }
    std::int32_t best = -1;
    float best_distance = -1.0f;
    for (std::int32_t slot = first; slot < end; slot++) {
        const auto o = GameObject::element(rdram, game::kGameObjects, static_cast<std::uint32_t>(slot));
        if (slot == reference || !in_use(o) || (type != nullptr && o.type() != *type)) {
            continue;
        }
        const float d = obj::distance(o, *origin);
        if (d < maximum && (best_distance == -1.0f || d < best_distance)) {
            best = slot;
            best_distance = d;
        }
    }
    return best;
}

// heading += d, then brought into [0, 360).
void turn_by(GameObject& o, float d) {
    o.set_rotation(1, game::angles::wrap_degrees(o.rotation(1) + d));
}

// Turns the object towards a heading by the folded difference, divided when the divisor > 1.
void turn_towards(std::uint8_t* rdram, RegisterContext* ctx, GameObject& o, float target, float divisor) {
    float d = game::heading_difference(rdram, ctx, o.rotation(1), target);
    if (divisor > 1.0f) {
        d = d / divisor;
    }
    turn_by(o, d);
}

// The velocity along the heading: z from the cosine, x from the sine.
void set_heading_velocity(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o, float speed,
                          std::uint32_t cos_factors, std::uint32_t sin_factors) {
    o.set_velocity(2, speed * game::cosine(rdram, ctx, game::radians(rdram, o.rotation(1), cos_factors)));
    o.set_velocity(0, speed * game::sine(rdram, ctx, game::radians(rdram, o.rotation(1), sin_factors)));
}

// Vertical easing: up when the target is higher, down when lower, then within ±maximum.
void ease_height(const GameObject& o, float target, float maximum, float acceleration) {
    float vy = o.velocity(1);
    if (target > o.pos(1)) {
        vy += acceleration;
    } else if (target < o.pos(1)) {
        vy -= acceleration;
    }
    if (vy > maximum) {
        vy = maximum;
    } else if (vy < -maximum) {
        vy = -maximum;
    }
    o.set_velocity(1, vy);
}

// The object on a circle of the radius around the centre, at the height offset above it.
void place_on_circle(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o, const GameObject& centre,
                     float radians, float radius, float height) {
    o.set_pos(0, radius * game::sine(rdram, ctx, radians) + centre.pos(0));
    o.set_pos(1, centre.pos(1) + height);
    o.set_pos(2, radius * game::cosine(rdram, ctx, radians) + centre.pos(2));
}

}  // namespace

// ---- searches ---------------------------------------------------------------------------------

// Counts the objects in use of a type in a kind's slot range.
void func_800248E0(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [kind, type] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    const SlotRange range = kind_range(rdram, kind & 0xFFFF, __func__);
    std::int16_t count = 0;
    for (std::int32_t slot = range.first; slot < range.end; slot++) {
        const auto o = GameObject::element(rdram, game::kGameObjects, static_cast<std::uint32_t>(slot));
        if (in_use(o) && o.type() == (type & 0xFFFF)) {
            count = static_cast<std::int16_t>(count + 1);
        }
    }
    recomp::set_result(ctx, count);
}

// The first object in use of a type from a slot on, or -1.
void func_80024970(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [first, type] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    std::int32_t found = -1;
    for (std::int32_t slot = static_cast<std::int32_t>(first & 0xFFFF); slot < obj::kSlotCount; slot++) {
        const auto o = GameObject::element(rdram, game::kGameObjects, static_cast<std::uint32_t>(slot));
        if (in_use(o) && o.type() == (type & 0xFFFF)) {
            found = slot;
            break;
        }
    }
    recomp::set_result(ctx, found);
}

// The nearest object of a type from a slot on, other than the reference and within the maximum.
void func_800249E4(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [first, type, reference, maximum] = recomp::args<std::uint32_t, std::uint32_t, std::uint32_t, float>(rdram, ctx);
    const std::int32_t wanted = static_cast<std::int32_t>(type & 0xFFFF);
    recomp::Frame frame(ctx, 0x20);
    recomp::set_result(ctx, nearest(rdram, static_cast<std::int32_t>(first & 0xFFFF), obj::kSlotCount,
                                    slot_argument(reference), maximum, &wanted, __func__));
}

// The nearest object of any type from a slot on, other than the reference and within the maximum.
void func_80024B50(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [first, reference, maximum] = recomp::args<std::uint32_t, std::uint32_t, float>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    recomp::set_result(ctx, nearest(rdram, static_cast<std::int32_t>(first & 0xFFFF), obj::kSlotCount,
                                    slot_argument(reference), maximum, nullptr, __func__));
}

// The nearest object in a kind's slot range, other than the reference and within the maximum.
void func_80024CA0(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [kind, reference, maximum] = recomp::args<std::uint32_t, std::uint32_t, float>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    const SlotRange range = kind_range(rdram, kind & 0xFFFF, __func__);
    recomp::set_result(ctx, nearest(rdram, range.first, range.end, slot_argument(reference), maximum, nullptr, __func__));
}

// ---- distances --------------------------------------------------------------------------------

// Distance between two objects; 0.0 when the second is not in use.
void func_80024E0C(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [a, b] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    const auto first = obj::slot_object(rdram, slot_argument(a), __func__);
    const auto second = obj::slot_object(rdram, slot_argument(b), __func__);
    recomp::set_result(ctx, first && second && in_use(*second) ? obj::distance(*first, *second) : 0.0f);
}

// Distance from an object to a point.
void func_80024EA4(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [slot, x, y, z] = recomp::args<std::uint32_t, float, float, float>(rdram, ctx);
    const auto o = obj::slot_object(rdram, slot_argument(slot), __func__);
    recomp::set_result(ctx, o ? obj::distance(o->pos(0) - x, o->pos(1) - y, o->pos(2) - z) : 0.0f);
}

// ---- velocity and movement --------------------------------------------------------------------

// Sets the horizontal velocity to a speed along the object's heading.
void func_80024F20(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [a0, speed] = recomp::args<std::uint32_t, float>(rdram, ctx);
    const std::int32_t slot = slot_argument(a0);
    recomp::Frame frame(ctx, 0x20);
    if (const auto o = obj::slot_object(rdram, slot, __func__)) {
        set_heading_velocity(rdram, ctx, *o, speed, game::kHeadingCosFactors, game::kHeadingSinFactors);
    }
    recomp::set_result(ctx, obj::slot_address(slot));
}

// Sets the velocity to a speed along the heading and a vertical speed.
void func_80024FC8(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [a0, speed, vertical] = recomp::args<std::uint32_t, float, float>(rdram, ctx);
    const std::int32_t slot = slot_argument(a0);
    recomp::Frame frame(ctx, 0x20);
    if (const auto o = obj::slot_object(rdram, slot, __func__)) {
        set_heading_velocity(rdram, ctx, *o, speed, game::kClimbCosFactors, game::kClimbSinFactors);
        o->set_velocity(1, vertical);
    }
    recomp::set_result(ctx, obj::slot_address(slot));
}

// Sets the velocity.
void func_8002524C(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [a0, x, y, z] = recomp::args<std::uint32_t, float, float, float>(rdram, ctx);
    const std::int32_t slot = slot_argument(a0);
    if (const auto o = obj::slot_object(rdram, slot, __func__)) {
        o->set_velocity(0, x);
        o->set_velocity(1, y);
        o->set_velocity(2, z);
    }
    recomp::set_result(ctx, obj::slot_address(slot));
}

namespace {

// Moves the object by its velocity on the axes given.
void move_by_velocity(std::uint8_t* rdram, RegisterContext* ctx, std::initializer_list<std::uint32_t> axes,
                      const char* function) {
    const std::int32_t slot = slot_argument(recomp::arg_u32(ctx, reg::a0));
    if (const auto o = obj::slot_object(rdram, slot, function)) {
        for (const std::uint32_t axis : axes) {
            o->set_pos(axis, o->pos(axis) + o->velocity(axis));
        }
    }
    recomp::set_result(ctx, obj::slot_address(slot));
}

}  // namespace

// Moves the object by its velocity.
void func_8002507C(std::uint8_t* rdram, RegisterContext* ctx) { move_by_velocity(rdram, ctx, {0, 1, 2}, __func__); }

// Moves the object horizontally by its velocity.
void func_800250CC(std::uint8_t* rdram, RegisterContext* ctx) { move_by_velocity(rdram, ctx, {0, 2}, __func__); }

// Moves the object vertically by its velocity.
void func_8002510C(std::uint8_t* rdram, RegisterContext* ctx) { move_by_velocity(rdram, ctx, {1}, __func__); }

// Keeps each velocity component within ±its limit.
void func_80025B90(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [address, lx, ly, lz] = recomp::args<std::uint32_t, float, float, float>(rdram, ctx);
    if (const auto o = obj::object_at(rdram, address, __func__)) {
        const float limits[3] = {lx, ly, lz};
        for (std::uint32_t axis = 0; axis < 3; axis++) {
            const float v = o->velocity(axis);
            if (v > limits[axis]) {
                o->set_velocity(axis, limits[axis]);
            } else if (v < -limits[axis]) {
                o->set_velocity(axis, -limits[axis]);
            }
        }
    }
}

// ---- turning ----------------------------------------------------------------------------------

// Turns the object by a fraction of an amount; returns the part still to turn.
void func_80025374(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [a0, amount, fraction] = recomp::args<std::uint32_t, float, float>(rdram, ctx);
    const float turned = amount * fraction;
    if (const auto o = obj::slot_object(rdram, slot_argument(a0), __func__)) {
        o->set_rotation(1, o->rotation(1) + turned);
    }
    recomp::set_result(ctx, amount - turned);
}

// Which way A turns towards B: -1 when the heading to B lies less than 180 degrees ahead, else 1.
void func_80025288(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [a, b] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    const auto from = obj::slot_object(rdram, slot_argument(a), __func__);
    const auto to = obj::slot_object(rdram, slot_argument(b), __func__);
    std::int32_t side = 1;
    if (from && to) {
        float d = obj::heading_towards(rdram, ctx, from->pos(0), from->pos(2), to->pos(0), to->pos(2)) - from->rotation(1);
        if (d < 0.0f) {
            d += 360.0f;
        }
        side = d < 180.0f ? -1 : 1;
    }
    recomp::set_result(ctx, side);
}

// Whole-degree heading from A to B.
void func_800253B0(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [a, b] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    const auto from = obj::slot_object(rdram, slot_argument(a), __func__);
    const auto to = obj::slot_object(rdram, slot_argument(b), __func__);
    std::int16_t heading = 0;
    if (from && to) {
        heading = static_cast<std::int16_t>(game::vector_heading(rdram, ctx, recomp::trunc_to_s32(to->pos(2) - from->pos(2)),
                                                                 recomp::trunc_to_s32(to->pos(0) - from->pos(0))));
    }
    recomp::set_result(ctx, heading);
}

// Turns object A towards object B.
void func_80025454(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [a, b, divisor] = recomp::args<std::uint32_t, std::uint32_t, float>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    auto from = obj::object_at(rdram, a, __func__);
    const auto to = obj::object_at(rdram, b, __func__);
    if (from && to) {
        const float target = obj::heading_towards(rdram, ctx, from->pos(0), from->pos(2), to->pos(0), to->pos(2));
        turn_towards(rdram, ctx, *from, target, divisor);
    }
}

// Turns the object towards the point (x, z).
void func_800256CC(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [a, x, z, divisor] = recomp::args<std::uint32_t, float, float, float>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    if (auto o = obj::object_at(rdram, a, __func__)) {
        turn_towards(rdram, ctx, *o, obj::heading_towards(rdram, ctx, o->pos(0), o->pos(2), x, z), divisor);
    }
}

// Turns the object towards a heading.
void func_80025820(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [a, target, divisor] = recomp::args<std::uint32_t, float, float>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    if (auto o = obj::object_at(rdram, a, __func__)) {
        turn_towards(rdram, ctx, *o, target, divisor);
    }
}

// The home-area test: bit 1 outside the radius (with the turn home in +0xB8), bit 2 above the
// area, bit 4 below it; the bits go to +0xB4.
void func_8002513C(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [address] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    const auto o = obj::object_at(rdram, address, __func__);
    if (!o) {
        return;
    }
    enum HomeWord : std::uint32_t { kHomeX, kBottom, kHomeZ, kRadius, kHeight, kBits, kTurnHome };
    const auto word = [&](HomeWord w) { return recomp::load_f32(rdram, o->vars_address(w)); };
    const float dx = word(kHomeX) - o->pos(0);
    const float dz = word(kHomeZ) - o->pos(2);
    const float r = std::sqrt(dx * dx + dz * dz);
    std::int32_t bits = 0;
    if (r > word(kRadius)) {
        bits = 1;
        const float home = obj::heading_towards(rdram, ctx, o->pos(0), o->pos(2), word(kHomeX), word(kHomeZ));
        recomp::store_f32(rdram, o->vars_address(kTurnHome), game::heading_difference(rdram, ctx, o->rotation(1), home));
    }
    if (o->pos(1) > word(kBottom) + word(kHeight)) {
        bits |= 2;
    } else if (o->pos(1) < word(kBottom)) {
        bits |= 4;
    }
    o->set_vars(kBits, static_cast<std::uint32_t>(bits));
}

// ---- circles ----------------------------------------------------------------------------------

// Puts A on a circle of the radius around B, at B's height.
void func_800255AC(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [a, b, angle, radius] = recomp::args<std::uint32_t, std::uint32_t, float, float>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    const auto o = obj::object_at(rdram, a, __func__);
    const auto centre = obj::object_at(rdram, b, __func__);
    if (o && centre) {
        const float radians = game::times(angle, game::kCircleRadians.load(rdram));
        place_on_circle(rdram, ctx, *o, *centre, radians, radius, 0.0f);
    }
}

// Puts A on a circle of the radius around B, a height above it.
void func_80025638(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [a, b, angle, radius, height] =
        recomp::args<std::uint32_t, std::uint32_t, float, float, float>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    const auto o = obj::object_at(rdram, a, __func__);
    const auto centre = obj::object_at(rdram, b, __func__);
    if (o && centre) {
        const float radians =
            game::times(angle, game::kRaisedCircleRadians.load(rdram));
        place_on_circle(rdram, ctx, *o, *centre, radians, radius, height);
    }
}

// ---- chasing ----------------------------------------------------------------------------------

// Eases A's vertical speed towards B's height.
void func_8002592C(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [a, b, maximum, acceleration] = recomp::args<std::uint32_t, std::uint32_t, float, float>(rdram, ctx);
    const auto o = obj::object_at(rdram, a, __func__);
    const auto target = obj::object_at(rdram, b, __func__);
    if (o && target) {
        ease_height(*o, target->pos(1), maximum, acceleration);
    }
}

// Eases the object's vertical speed towards a height.
void func_800259B4(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [a, height, maximum, acceleration] = recomp::args<std::uint32_t, float, float, float>(rdram, ctx);
    if (const auto o = obj::object_at(rdram, a, __func__)) {
        ease_height(*o, height, maximum, acceleration);
    }
}

// Accelerates A towards B on each axis (B's height raised by the offset), without a limit.
void func_80025A44(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [a, b, acceleration, offset] = recomp::args<std::uint32_t, std::uint32_t, float, float>(rdram, ctx);
    const auto o = obj::object_at(rdram, a, __func__);
    const auto target = obj::object_at(rdram, b, __func__);
    if (!o || !target) {
        return;
    }
    const float goal[3] = {target->pos(0), target->pos(1) + offset, target->pos(2)};
    for (std::uint32_t axis = 0; axis < 3; axis++) {
        const float v = o->velocity(axis);
        o->set_velocity(axis, o->pos(axis) > goal[axis] ? v - acceleration : v + acceleration);
    }
}

// ---- angles -----------------------------------------------------------------------------------

// Whole-degree heading 0..359 of the vector (dx, dz): 0 along +z, 90 along +x.
void func_80025C48(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [dz, dx] = recomp::args<std::int32_t, std::int32_t>(rdram, ctx);
    const std::uint32_t z = static_cast<std::uint16_t>(dz < 0 ? -static_cast<std::uint32_t>(dz) : static_cast<std::uint32_t>(dz));
    const std::uint32_t x = static_cast<std::uint16_t>(dx < 0 ? -static_cast<std::uint32_t>(dx) : static_cast<std::uint32_t>(dx));
    const auto table = [&](std::uint32_t i) {
        return static_cast<std::int32_t>(game::kArctangentTable.load(rdram, i));
    };
    std::int32_t heading;
    if (z == 0) {
        heading = dx > 0 ? 90 : 270;
    } else if (x == 0) {
        heading = dz > 0 ? 0 : 180;
    } else if (x == z) {
        heading = dz > 0 ? (dx > 0 ? 45 : 315) : (dx > 0 ? 135 : 225);
    } else {
        const std::int32_t g = x < z ? table(x * 64 / z) : 90 - table(z * 64 / x);
        if (dx >= 0) {
            heading = dz >= 0 ? g : 180 - g;
        } else {
            heading = dz < 0 ? g + 180 : (360 - g) % 360;
        }
    }
    recomp::set_result(ctx, heading);
}

// The difference b - a of two headings folded into [-180, 180].
void func_80074E68(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [a, b] = recomp::args<float, float>(rdram, ctx);
    float d = b - a;
    if (std::fabs(d) > 180.0f) {
        d = d > 0.0f ? d - 360.0f : d + 360.0f;
    }
    recomp::set_result(ctx, d);
}
