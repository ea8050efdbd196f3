// The small operations the stage collision tests share: dot and cross products, the side of a
// vector against a normal, vector differences, the boxes around a triangle, and the two exact
// triangle tests (the segment crossing and the prism in front of a triangle), which read their
// segment and triangle from the collision scratch area. Game thread only; the scratch area is the
// calling test's until it returns.
#include <array>

#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/world_records.hpp"

using game::CollisionScratch;

namespace {
namespace primitives {

using Vec = std::array<float, 3>;

Vec load(const std::uint8_t* rdram, std::uint32_t at) {
    return {recomp::load_f32(rdram, at), recomp::load_f32(rdram, at + 4), recomp::load_f32(rdram, at + 8)};
}
void store(std::uint8_t* rdram, std::uint32_t at, const Vec& v) {
    for (std::uint32_t i = 0; i < 3; i++) {
        recomp::store_f32(rdram, at + 4 * i, v[i]);
    }
}
Vec words(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    return {recomp::bits_float(x), recomp::bits_float(y), recomp::bits_float(z)};
}

Vec minus(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec cross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float dot(const Vec& a, const Vec& b) { return (a[0] * b[0] + a[1] * b[1]) + a[2] * b[2]; }
// +1 in front of the normal, -1 on or behind it.
int side(const Vec& v, const Vec& n) { return dot(v, n) > 0.0f ? 1 : -1; }

struct Triangle {
    Vec v1, v2, v3;
};
Triangle scratch_triangle(const std::uint8_t* rdram) {
    const CollisionScratch s(const_cast<std::uint8_t*>(rdram), game::kCollisionScratch);
    return {load(rdram, s.corner1_address(0)), load(rdram, s.corner2_address(0)), load(rdram, s.corner3_address(0))};
}

// The box of three values on one axis, as the game orders its comparisons.
void axis_box(float a, float b, float c, float& minimum, float& maximum) {
    if (a < b) {
        if (a > c) {
            minimum = c;
            maximum = b;
        } else {
            minimum = a;
            maximum = c > b ? c : b;
        }
    } else if (b > c) {
        minimum = c;
        maximum = a;
    } else {
        minimum = b;
        maximum = c > a ? c : a;
    }
}

void triangle_box(std::uint8_t* rdram, RegisterContext* ctx, bool with_y) {
    const auto [p1, p2, p3, min_at] = recomp::args<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    const std::uint32_t max_at = recomp::stack_word(rdram, ctx, 0x10);
    const Vec a = load(rdram, p1), b = load(rdram, p2), c = load(rdram, p3);
    for (std::uint32_t i = 0; i < 3; i++) {
        if (i == 1 && !with_y) {
            continue;
        }
        float minimum = 0.0f, maximum = 0.0f;
        axis_box(a[i], b[i], c[i], minimum, maximum);
        recomp::store_f32(rdram, min_at + 4 * i, minimum);
        recomp::store_f32(rdram, max_at + 4 * i, maximum);
    }
}

}  // namespace primitives
}  // namespace


// Returns in f0 the dot product of the vectors at a0 and a1.
void func_800165DC(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [a, b] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::set_result(ctx, primitives::dot(primitives::load(rdram, a), primitives::load(rdram, b)));
}

// Writes to a0 the cross product of A (a1..a3) and B (sp+0x10..0x18), both by value; returns a0.
void func_8001660C(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [out, ax, ay, az, bx, by, bz] =
        recomp::args<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                     std::uint32_t>(rdram, ctx);
    primitives::store(rdram, out, primitives::cross(primitives::words(ax, ay, az), primitives::words(bx, by, bz)));
    recomp::set_result(ctx, out);
}

// Returns the side (+1 or -1) of A (a0..a2) against the normal B (a3, sp+0x10, sp+0x14), by value.
void func_80016690(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [ax, ay, az, bx, by, bz] =
        recomp::args<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::set_result(ctx, static_cast<std::int32_t>(primitives::side(primitives::words(ax, ay, az), primitives::words(bx, by, bz))));
}

// Writes to a0 the difference of the vectors at a1 and a2 (a0 may be either); returns a0.
void func_80016708(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [out, a, b] = recomp::args<std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    primitives::store(rdram, out, primitives::minus(primitives::load(rdram, a), primitives::load(rdram, b)));
    recomp::set_result(ctx, out);
}

// The box of the points at a0, a1, a2 into the minimum at a3 and the maximum at sp+0x10.
void func_80016AF4(std::uint8_t* rdram, RegisterContext* ctx) { primitives::triangle_box(rdram, ctx, true); }

// The same box on x and z only; the y words of the minimum and maximum stay as they were.
void func_80016D30(std::uint8_t* rdram, RegisterContext* ctx) { primitives::triangle_box(rdram, ctx, false); }

// Returns 1 when the scratch segment crosses the scratch triangle from its front side, else 0.
void func_80016764(std::uint8_t* rdram, RegisterContext* ctx) {
    const CollisionScratch s(rdram, game::kCollisionScratch);
    const primitives::Vec start = primitives::load(rdram, s.start_address(0)), end = primitives::load(rdram, s.end_address(0));
    const primitives::Triangle t = primitives::scratch_triangle(rdram);
    const primitives::Vec n = primitives::cross(primitives::minus(t.v2, t.v1), primitives::minus(t.v3, t.v1));
    std::int32_t crossed = 0;
    if (primitives::side(primitives::minus(end, t.v1), n) == -1 && primitives::side(primitives::minus(start, t.v1), n) == 1) {
        const primitives::Vec d0 = primitives::minus(end, start), d1 = primitives::minus(t.v1, start), d2 = primitives::minus(t.v2, start),
                      d3 = primitives::minus(t.v3, start);
        const int s23 = primitives::side(d0, primitives::cross(d2, d3));
        crossed = primitives::side(d0, primitives::cross(d1, d2)) == s23 && primitives::side(d0, primitives::cross(d3, d1)) == s23 ? 1 : 0;
    }
    recomp::set_result(ctx, crossed);
}

// Returns 1 when the scratch end point lies in the prism between the scratch triangle and its copy
// moved by depth a1 (float bits) along the direction at a0, else 0.
void func_80017C00(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [direction_at, depth] = recomp::args<std::uint32_t, float>(rdram, ctx);
    const CollisionScratch s(rdram, game::kCollisionScratch);
    const primitives::Vec e = primitives::load(rdram, s.end_address(0)), d = primitives::load(rdram, direction_at);
    const primitives::Triangle t = primitives::scratch_triangle(rdram);
    const auto moved = [&, depth = depth](const primitives::Vec& v) { return primitives::Vec{d[0] * depth + v[0], d[1] * depth + v[1], d[2] * depth + v[2]}; };
    const primitives::Vec w1 = moved(t.v1), w2 = moved(t.v2), w3 = moved(t.v3);
    const bool inside = primitives::side(primitives::minus(e, w1), primitives::cross(primitives::minus(w2, w1), primitives::minus(w3, w1))) == -1 &&
                        primitives::side(primitives::minus(e, t.v1), primitives::cross(primitives::minus(t.v2, t.v1), primitives::minus(t.v3, t.v1))) == 1 &&
                        primitives::side(primitives::minus(e, w1), primitives::cross(primitives::minus(t.v1, w1), primitives::minus(w2, w1))) == -1 &&
                        primitives::side(primitives::minus(e, w2), primitives::cross(primitives::minus(t.v2, w2), primitives::minus(w3, w2))) == -1 &&
                        primitives::side(primitives::minus(e, w3), primitives::cross(primitives::minus(t.v3, w3), primitives::minus(w1, w3))) == -1;
    recomp::set_result(ctx, inside ? 1 : 0);
}
