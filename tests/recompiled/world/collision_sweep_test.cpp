// The radius push-out and the sphere sweep against a stage of one wall or one floor. The
// collision primitives the walk calls (the triangle box, the segment crossing and the prism test)
// are stand-ins written from their definitions.
#include <array>
#include <cstdint>

#include <gtest/gtest.h>

#include "recompiled/objects/object_fixture.hpp"
#include "recompiled/world_records.hpp"

namespace {
namespace collision_sweep_test {

using game::CollisionResult;
using game::CollisionScratch;
using Vec = std::array<float, 3>;

constexpr std::uint32_t kPlacements = 0x80500000, kShape = 0x80500100, kBounds = 0x80500200, kMeshes = 0x80500300,
                        kCommands = 0x80500400, kTriangles = 0x80500500, kVertices = 0x80500600, kResult = 0x80500800;

std::uint8_t* g_rdram = nullptr;

Vec load(std::uint32_t at) {
    return {recomp::load_f32(g_rdram, at), recomp::load_f32(g_rdram, at + 4), recomp::load_f32(g_rdram, at + 8)};
}
Vec sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec cross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
int side(const Vec& v, const Vec& n) { return (v[0] * n[0] + v[1] * n[1]) + v[2] * n[2] > 0.0f ? 1 : -1; }
CollisionScratch scratch() { return CollisionScratch(g_rdram, game::kCollisionScratch); }

void triangle_box(std::uint8_t*, RegisterContext* c) {
    const Vec a = load(recomp::arg_u32(c, reg::a0)), b = load(recomp::arg_u32(c, reg::a1)), d = load(recomp::arg_u32(c, reg::a2));
    for (std::uint32_t i = 0; i < 3; i++) {
        recomp::store_f32(g_rdram, recomp::arg_u32(c, reg::a3) + 4 * i, std::min({a[i], b[i], d[i]}));
        recomp::store_f32(g_rdram, recomp::stack_word(g_rdram, c, 0x10) + 4 * i, std::max({a[i], b[i], d[i]}));
    }
}
void crossing(std::uint8_t*, RegisterContext* c) {
    const CollisionScratch s = scratch();
    const Vec start = load(s.start_address(0)), end = load(s.end_address(0)), v1 = load(s.corner1_address(0)),
              v2 = load(s.corner2_address(0)), v3 = load(s.corner3_address(0));
    const Vec n = cross(sub(v2, v1), sub(v3, v1));
    int result = 0;
    if (side(sub(end, v1), n) == -1 && side(sub(start, v1), n) == 1) {
        const Vec d0 = sub(end, start), d1 = sub(v1, start), d2 = sub(v2, start), d3 = sub(v3, start);
        const int sign = side(d0, cross(d2, d3));
        result = side(d0, cross(d1, d2)) == sign && side(d0, cross(d3, d1)) == sign ? 1 : 0;
    }
    recomp::set_result(c, result);
}
void always_crossing(std::uint8_t*, RegisterContext* c) { recomp::set_result(c, 1); }
void prism(std::uint8_t*, RegisterContext* c) {
    const CollisionScratch s = scratch();
    const Vec d = load(recomp::arg_u32(c, reg::a0));
    const float t = recomp::bits_float(recomp::arg_u32(c, reg::a1));
    const Vec e = load(s.end_address(0)), v[3] = {load(s.corner1_address(0)), load(s.corner2_address(0)), load(s.corner3_address(0))};
    Vec w[3];
    for (int k = 0; k < 3; k++) w[k] = {d[0] * t + v[k][0], d[1] * t + v[k][1], d[2] * t + v[k][2]};
    const bool inside = side(sub(e, w[0]), cross(sub(w[1], w[0]), sub(w[2], w[0]))) == -1 &&
                        side(sub(e, v[0]), cross(sub(v[1], v[0]), sub(v[2], v[0]))) == 1 &&
                        side(sub(e, w[0]), cross(sub(v[0], w[0]), sub(w[1], w[0]))) == -1 &&
                        side(sub(e, w[1]), cross(sub(v[1], w[1]), sub(w[2], w[1]))) == -1 &&
                        side(sub(e, w[2]), cross(sub(v[2], w[2]), sub(w[0], w[2]))) == -1;
    recomp::set_result(c, inside ? 1 : 0);
}

class CollisionSweepTest : public test::ObjectTest {
protected:
    test::GameOverrides primitives{{"func_80016AF4", triangle_box}, {"func_80016764", crossing}, {"func_80017C00", prism}};
    const CollisionResult result{rdram, kResult};

    CollisionSweepTest() {
        g_rdram = rdram;
        recomp::store_u32(rdram, game::kStageAreaTables + 4 * 3, kPlacements);
        const game::StagePlacementEntry placement(rdram, kPlacements);
        placement.set_unknown_0x10(1);
        placement.set_shape(kShape);
        placement.set_flags(1);
        placement.set_value(7.5f);
        game::CollisionShape(rdram, kShape).set_meshes(kMeshes);
        game::CollisionShape(rdram, kShape).set_bounds(kBounds);
        game::CollisionMeshRef(rdram, kMeshes).set_commands(kCommands);
        game::CollisionMeshRef(rdram, kMeshes).set_bounds(kBounds);
        const game::CollisionMeshCommand command(rdram, kCommands);
        command.set_triangle_count(1);
        command.set_triangles(kTriangles);
        command.set_vertices(kVertices);
        command.set_vertex_count(3);
        test::stage_bytes(rdram, kTriangles, {0, 1, 2});
    }
    // The stage's one triangle and its bounds.
    void stage(const std::array<std::array<std::int16_t, 3>, 3>& corners) const {
        const game::ShapeBounds bounds(rdram, kBounds);
        for (std::uint32_t i = 0; i < 3; i++) {
            bounds.set_minimum(i, std::min({corners[0][i], corners[1][i], corners[2][i]}));
            bounds.set_maximum(i, std::max({corners[0][i], corners[1][i], corners[2][i]}));
            for (std::uint32_t k = 0; k < 3; k++) game::ShapeVertex::element(rdram, kVertices, k).set_position(i, corners[k][i]);
        }
    }
    void wall() const { stage({{{-50, -50, 0}, {50, -50, 0}, {0, 50, 0}}}); }   // facing +z
    void floor() const { stage({{{-50, 0, -50}, {0, 0, 50}, {50, 0, -50}}}); }  // facing +y
    Vec move(RecompiledFunction* fn, float radius, const Vec& start, const Vec& by) {
        recomp::call<void>(rdram, &ctx, fn, kResult, 3u, recomp::float_bits(radius), start[0], start[1], start[2], by[0], by[1],
                           by[2]);
        return {result.position(0), result.position(1), result.position(2)};
    }
};

TEST_F(CollisionSweepTest, TheSweepKeepsItsEndARadiusInFrontOfAWall) {
    wall();
    EXPECT_EQ(move(func_80019058, 15.0f, {0, 0, 30}, {0, 0, -20}), (Vec{0, 0, 16}));  // 10 in front: pushed to 16
    EXPECT_EQ(std::make_tuple(result.hits(), result.recorded(), result.last_placement(), result.value()),
              std::make_tuple(std::uint8_t{1}, std::uint8_t{0}, std::uint16_t{0}, 7.5f));  // a wall: not recorded
    EXPECT_EQ(result.origin_placement(), 0);  // placed at x = z = 0
    EXPECT_EQ(move(func_80019058, 15.0f, {0, 0, 40}, {0, 0, -20}), (Vec{0, 0, 20}));  // 20 in front: untouched
    EXPECT_EQ(std::make_tuple(result.hits(), result.last_placement()), std::make_tuple(std::uint8_t{0}, std::uint16_t{0xFFFF}));
    EXPECT_EQ(move(func_80019058, 15.0f, {80, 0, 30}, {0, 0, -20}), (Vec{80, 0, 10}));  // beside the triangle
    EXPECT_EQ(move(func_80019058, 0.0f, {0, 0, 30}, {0, 0, -20}), (Vec{0, 0, 10}));     // no radius: no slab
    EXPECT_EQ(move(func_800180F0, 15.0f, {0, 0, 30}, {0, 0, -20}), (Vec{0, 0, 16}));    // a wall's full radius
}

TEST_F(CollisionSweepTest, FloorsAreRecordedAndPushedOnlyByTheSweep) {
    floor();
    EXPECT_EQ(move(func_800180F0, 15.0f, {0, 30, 0}, {0, -25, 0}), (Vec{0, 5, 0}));  // floors never push out
    EXPECT_EQ(result.hits(), 0);
    EXPECT_EQ(move(func_80019058, 15.0f, {0, 30, 0}, {0, -25, 0}), (Vec{0, 16, 0}));
    EXPECT_EQ(std::make_tuple(result.recorded(), result.normal(1), result.corners(4)),
              std::make_tuple(std::uint8_t{1}, 1.0f, 0.0f));
    EXPECT_EQ(move(func_800180F0, 15.0f, {0, 5, 0}, {0, -10, 0}), (Vec{0, 1, 0}));  // crossed: onto the plane plus 1
    EXPECT_EQ(result.recorded(), 1);
}

TEST_F(CollisionSweepTest, FiveHitsRefuseTheMove) {
    wall();
    test::GameOverrides stuck{{"func_80016764", always_crossing}};
    EXPECT_EQ(move(func_80019058, 15.0f, {0, 0, 3}, {0, 0, -2}), (Vec{0, 0, 3}));
    EXPECT_EQ(result.hits(), 5);
}

}  // namespace collision_sweep_test
}  // namespace
