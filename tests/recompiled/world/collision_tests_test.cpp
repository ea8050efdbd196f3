// The collision primitives (tables of crossings, prisms and boxes), the slide, the highest
// crossing with its vertical probe, the camera's wall test, and the walk's limits on damaged
// stage data, over small synthetic stages.
#include <array>
#include <cstdint>
#include <tuple>

#include <gtest/gtest.h>

#include "recompiled/objects/object_fixture.hpp"
#include "recompiled/world/stage_geometry.hpp"
#include "recompiled/world_records.hpp"

namespace {
namespace collision_tests_test {

using game::CollisionResult;
using game::CollisionScratch;
using Vec = std::array<float, 3>;

constexpr std::uint32_t kStage = 3, kResult = 0x80520000, kVectors = 0x80521000;

class CollisionTest : public test::ObjectTest {
protected:
    const CollisionScratch scratch{rdram, game::kCollisionScratch};
    const CollisionResult result{rdram, kResult};
    test::StageGeometry stage{rdram, kStage};

    void set_segment(const Vec& start, const Vec& end) const {
        for (std::uint32_t i = 0; i < 3; i++) {
            scratch.set_start(i, start[i]);
            scratch.set_end(i, end[i]);
        }
    }
    void set_triangle(const Vec& a, const Vec& b, const Vec& c) const {
        for (std::uint32_t i = 0; i < 3; i++) {
            scratch.set_corner1(i, a[i]);
            scratch.set_corner2(i, b[i]);
            scratch.set_corner3(i, c[i]);
        }
    }
    Vec position() const { return {result.position(0), result.position(1), result.position(2)}; }
    Vec slide(const Vec& s, const Vec& d) {
        recomp::call<void>(rdram, &ctx, func_80016EB8, kResult, kStage, s[0], s[1], s[2], d[0], d[1], d[2]);
        return position();
    }
    Vec probe(const Vec& s, const Vec& d) {
        recomp::call<void>(rdram, &ctx, func_80019F78, kResult, kStage, s[0], s[1], s[2], d[0], d[1], d[2]);
        return position();
    }
};

// A triangle facing +y at height 0 covering x, z in [0, 10] below the diagonal.
const Vec kA{0, 0, 0}, kB{0, 0, 10}, kC{10, 0, 0};

TEST_F(CollisionTest, TheSegmentCrossingCountsOnlyFrontToBackThroughTheTriangle) {
    struct Case {
        const char* what;
        Vec start, end;
        std::int32_t crossed;
    } cases[] = {
        {"through the inside", {2, 5, 2}, {2, -5, 2}, 1},
        {"ending exactly in the plane", {2, 5, 2}, {2, 0, 2}, 1},
        {"starting exactly in the plane", {2, 0, 2}, {2, -5, 2}, 0},
        {"from behind", {2, -5, 2}, {2, 5, 2}, 0},
        {"beside the triangle", {8, 5, 8}, {8, -5, 8}, 0},
        {"ending in front", {2, 5, 2}, {2, 1, 2}, 0},
        {"through an edge", {5, 5, 0}, {5, -5, 0}, 1},
        {"through a corner", {0, 5, 0}, {0, -5, 0}, 1},
    };
    set_triangle(kA, kB, kC);
    for (const Case& c : cases) {
        set_segment(c.start, c.end);
        EXPECT_EQ(recomp::call<std::int32_t>(rdram, &ctx, func_80016764), c.crossed) << c.what;
    }
    set_triangle(kA, kA, kC);  // two equal corners: no normal, never crossed
    set_segment({2, 5, 2}, {2, -5, 2});
    EXPECT_EQ(recomp::call<std::int32_t>(rdram, &ctx, func_80016764), 0);
}

TEST_F(CollisionTest, ThePrismIsTheSlabInFrontOfTheTriangle) {
    set_triangle(kA, kB, kC);
    for (std::uint32_t i = 0; i < 3; i++) recomp::store_f32(rdram, kVectors + 4 * i, i == 1 ? 1.0f : 0.0f);
    struct Case {
        Vec end;
        float depth;
        std::int32_t inside;
    } cases[] = {
        {{2, 3, 2}, 5.0f, 1},  {{2, 6, 2}, 5.0f, 0}, {{2, -1, 2}, 5.0f, 0},
        {{2, 0, 2}, 5.0f, 0},  // on the plane counts as behind
        {{8, 3, 8}, 5.0f, 0},  // beside a side face
        {{2, 0, 2}, 0.0f, 0},  {{2, 3, 2}, 0.0f, 0},  // no depth: never inside
    };
    for (const Case& c : cases) {
        set_segment({0, 0, 0}, c.end);
        EXPECT_EQ(recomp::call<std::int32_t>(rdram, &ctx, func_80017C00, kVectors, recomp::float_bits(c.depth)), c.inside)
            << c.end[0] << "," << c.end[1] << "," << c.end[2] << " depth " << c.depth;
    }
}

TEST_F(CollisionTest, VectorsAndBoxes) {
    const auto put = [&](std::uint32_t at, const Vec& v) {
        for (std::uint32_t i = 0; i < 3; i++) recomp::store_f32(rdram, at + 4 * i, v[i]);
    };
    const auto get = [&](std::uint32_t at) {
        return Vec{recomp::load_f32(rdram, at), recomp::load_f32(rdram, at + 4), recomp::load_f32(rdram, at + 8)};
    };
    put(kVectors, {1, 2, 3});
    put(kVectors + 16, {4, -5, 6});
    EXPECT_EQ(recomp::call<float>(rdram, &ctx, func_800165DC, kVectors, kVectors + 16), 12.0f);
    EXPECT_EQ(recomp::call<std::uint32_t>(rdram, &ctx, func_80016708, kVectors, kVectors, kVectors + 16), kVectors);
    EXPECT_EQ(get(kVectors), (Vec{-3, 7, -3}));  // the output is one of the inputs
    {
        recomp::Frame frame(&ctx, 0x20);
        recomp::call<std::uint32_t>(rdram, &ctx, func_8001660C, kVectors + 32, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
        EXPECT_EQ(get(kVectors + 32), (Vec{0, 0, 1}));
        const auto side = [&](const Vec& a, const Vec& n) {
            return recomp::call<std::int32_t>(rdram, &ctx, func_80016690, recomp::float_bits(a[0]), recomp::float_bits(a[1]),
                                              recomp::float_bits(a[2]), recomp::float_bits(n[0]), recomp::float_bits(n[1]),
                                              recomp::float_bits(n[2]));
        };
        EXPECT_EQ(side({0, 1, 0}, {0, 2, 0}), 1);
        EXPECT_EQ(side({1, 0, 0}, {0, 2, 0}), -1);  // a zero dot product counts as behind
        EXPECT_EQ(side({0, -1, 0}, {0, 2, 0}), -1);
    }
    // Every order of three values on an axis.
    const float orders[6][3] = {{1, 2, 3}, {1, 3, 2}, {2, 1, 3}, {2, 3, 1}, {3, 1, 2}, {3, 2, 1}};
    for (const auto& o : orders) {
        put(kVectors, {o[0], o[0], o[0]});
        put(kVectors + 16, {o[1], o[1], o[1]});
        put(kVectors + 32, {o[2], o[2], o[2]});
        put(kVectors + 48, {-9, -9, -9});
        put(kVectors + 64, {-9, -9, -9});
        recomp::Frame frame(&ctx, 0x20);
        recomp::store_u32(rdram, frame.at(0x10), kVectors + 64);
        recomp::call<void>(rdram, &ctx, func_80016AF4, kVectors, kVectors + 16, kVectors + 32, kVectors + 48, kVectors + 64);
        EXPECT_EQ(get(kVectors + 48), (Vec{1, 1, 1}));
        EXPECT_EQ(get(kVectors + 64), (Vec{3, 3, 3}));
        put(kVectors + 48, {-9, -9, -9});
        put(kVectors + 64, {-9, -9, -9});
        recomp::call<void>(rdram, &ctx, func_80016D30, kVectors, kVectors + 16, kVectors + 32, kVectors + 48, kVectors + 64);
        EXPECT_EQ(get(kVectors + 48), (Vec{1, -9, 1}));  // the y words stay
        EXPECT_EQ(get(kVectors + 64), (Vec{3, -9, 3}));
    }
}

TEST_F(CollisionTest, TheSlideStopsOneInFrontAndRecordsOnlyFloors) {
    stage.add({0, 0, 0}, test::StageGeometry::floor(0, 100), true, 3.5f);
    stage.add({0, 0, 0}, test::StageGeometry::wall(-50, 100), true, 9.0f);
    EXPECT_EQ(slide({10, 10, 10}, {5, 0, 5}), (Vec{15, 10, 15}));  // crosses nothing
    EXPECT_EQ(std::make_tuple(result.recorded(), result.hits(), result.last_placement(), result.value()),
              std::make_tuple(std::uint8_t{0}, std::uint8_t{0}, std::uint16_t{0xFFFF}, 0.0f));
    EXPECT_EQ(result.origin_placement(), 0);  // at x = z = 0, and its box held the segment (the wall's did not)

    EXPECT_EQ(slide({10, 10, 20}, {0, -30, 0}), (Vec{10, 1, 20}));  // onto the floor, 1.0 above it
    EXPECT_EQ(std::make_tuple(result.recorded(), result.hits(), result.last_placement(), result.value(), result.normal(1)),
              std::make_tuple(std::uint8_t{1}, std::uint8_t{1}, std::uint16_t{0}, 3.5f, 1.0f));

    result.set_normal(1, 0.25f);
    EXPECT_EQ(slide({10, 20, -40}, {0, 0, -30}), (Vec{10, 20, -49}));  // a wall: moved but not recorded
    EXPECT_EQ(std::make_tuple(result.recorded(), result.hits(), result.last_placement(), result.value(), result.normal(1)),
              std::make_tuple(std::uint8_t{0}, std::uint8_t{1}, std::uint16_t{1}, 9.0f, 0.25f));
}

TEST_F(CollisionTest, FiveHitsRefuseTheSlide) {
    stage.add({0, 0, 0}, test::StageGeometry::floor(0, 100));
    test::GameOverrides stuck{{"func_80016764", [](std::uint8_t*, RegisterContext* c) { recomp::set_result(c, 1); }}};
    EXPECT_EQ(slide({10, 10, 10}, {0, -30, 0}), (Vec{10, 10, 10}));
    EXPECT_EQ(result.hits(), 5);
}

TEST_F(CollisionTest, AFloorSlopeOfNyPointSixIsRecordedAndPointFiveIsNot) {
    // Planes through the origin with normal (0, ny, nz), built from two corners each.
    stage.add({0, 0, 0}, {test::Triangle{{{-100, 80, -60}, {0, 0, 0}, {100, 80, -60}}}});  // ny 0.6
    slide({0, 100, -40}, {0, -100, 0});
    EXPECT_EQ(result.recorded(), 1);
    test::StageGeometry steep(rdram, kStage);
    steep.add({0, 0, 0}, {test::Triangle{{{-100, 173, -100}, {0, 0, 0}, {100, 173, -100}}}});  // ny 0.5
    slide({0, 200, -66}, {0, -200, 0});
    EXPECT_EQ(std::make_tuple(result.recorded(), result.hits()), std::make_tuple(std::uint8_t{0}, std::uint8_t{1}));
}

TEST_F(CollisionTest, TheHighestCrossingKeepsTheHighestAndCountsAll) {
    stage.add({0, 0, 0}, test::StageGeometry::floor(50, 100), true, 1.0f);
    stage.add({0, 0, 0}, test::StageGeometry::floor(0, 100), true, 2.0f);
    EXPECT_EQ(probe({10, 80, 20}, {0, -100, 0}), (Vec{10, 50, 20}));
    EXPECT_EQ(std::make_tuple(result.recorded(), result.hits(), result.last_placement(), result.value()),
              std::make_tuple(std::uint8_t{1}, std::uint8_t{2}, std::uint16_t{1}, 2.0f));
    EXPECT_EQ(probe({10, 80, 20}, {0, 30, 0}), (Vec{10, 110, 20}));  // nothing: the end
    EXPECT_EQ(result.recorded(), 0);
    EXPECT_EQ(probe({10, -20, 20}, {0, 100, 0}), (Vec{10, 80, 20}));  // from below: not reported
    EXPECT_EQ(result.hits(), 0);
    // The vertical probe passes its dy as the displacement.
    recomp::call<void>(rdram, &ctx, func_8001B734, kResult, 0x10000u | kStage, 10.0f, 30.0f, 20.0f, -300.0f);
    EXPECT_EQ(std::make_tuple(result.recorded(), result.position(1)), std::make_tuple(std::uint8_t{1}, 0.0f));
}

TEST_F(CollisionTest, TheHighestCrossingFiltersOnlyOnXAndZ) {
    stage.add({0, 0, 0}, test::StageGeometry::floor(0, 10));
    probe({0, 5000, 0}, {0, -10000, 0});  // both ends far above and below the box's y range
    EXPECT_EQ(std::make_tuple(result.recorded(), result.position(1)), std::make_tuple(std::uint8_t{1}, 0.0f));
    recomp::call<void>(rdram, &ctx, func_80016EB8, kResult, kStage, 0.0f, 5000.0f, 0.0f, 0.0f, -10000.0f, 0.0f);
    EXPECT_EQ(result.hits(), 0);  // the slide's boxes hold neither end in y
}

TEST_F(CollisionTest, TheCameraWallTestWidensItsYRangeWithEveryTriangle) {
    // Three floors of one mesh far below the camera segment; the camera spans 10 in y.
    const game::CameraState camera(rdram, game::kCameraState);
    for (std::uint32_t i = 0; i < 3; i++) {
        camera.set_eye(i, 0.0f);
        camera.set_target(i, i == 1 ? 10.0f : 0.0f);
    }
    std::vector<test::Triangle> floors;
    for (const std::int16_t y : {-100, -100, -100, -100}) {
        const auto square = test::StageGeometry::floor(y, 50);
        floors.push_back(square[0]);
    }
    stage.add({0, 0, 0}, floors);
    // The segment from y = 20 down to y = -120: the mesh box (y -130 .. -70 after the margin 30)
    // holds its end; every triangle widens it by 30 more.
    recomp::call<void>(rdram, &ctx, func_8001AAB8, kResult, kStage, -10.0f, 20.0f, 10.0f, 0.0f, -140.0f, 0.0f);
    EXPECT_EQ(result.hits(), 4);
    const CollisionScratch s(rdram, game::kCollisionScratch);
    EXPECT_EQ(std::make_tuple(s.box_minimum(1), s.box_maximum(1)), std::make_tuple(-100.0f - 30.0f * 5, -100.0f + 30.0f * 5));
}

TEST_F(CollisionTest, DamagedStageDataIsCutWithoutReadingPastIt) {
    // A placement list that runs past the 100 placements without its end.
    for (std::uint32_t k = 0; k < 101; k++) {
        const game::StagePlacementEntry entry(rdram, test::StageGeometry::kPlacements + game::StagePlacementEntry::kSize * k);
        entry.set_unknown_0x10(1);
        entry.set_shape(0);
        entry.set_flags(0);
    }
    ::testing::internal::CaptureStderr();
    probe({0, 10, 0}, {0, -20, 0});
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("no end within 100 placements"), std::string::npos);

    test::StageGeometry fresh(rdram, kStage);
    fresh.add({0, 0, 0}, test::StageGeometry::floor(0, 100));
    const game::CollisionMeshCommand command(
        rdram, game::CollisionMeshRef(rdram, game::CollisionShape(rdram, fresh.entry(0).shape()).meshes()).commands());
    command.set_first_slot(15);  // three vertices from slot 15: past the buffer
    recomp::store_u8(rdram, command.triangles(), 200);
    ::testing::internal::CaptureStderr();
    probe({20, 10, 10}, {0, -20, 0});
    const std::string reports = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(reports.find("past the buffer's 16"), std::string::npos) << reports;
    EXPECT_EQ(result.hits(), 1);  // the second triangle still counts

    const game::CollisionMeshCommand second(rdram, command.address() + game::CollisionMeshCommand::kSize);
    second.set_triangles(0x807FFFFE);  // a triangle list that runs off the console's memory
    ::testing::internal::CaptureStderr();
    probe({20, 10, 10}, {0, -20, 0});
    EXPECT_EQ(result.hits(), 0);
    fresh.entry(0).set_shape(0x807FFFFC);  // a shape that runs off it
    probe({20, 10, 10}, {0, -20, 0});
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(result.hits(), 0);
    recomp::call<void>(rdram, &ctx, func_80019F78, kResult, 40u, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f);  // no such stage
    EXPECT_EQ(result.hits(), 0);
}

TEST_F(CollisionTest, ATriangleWithoutAreaIsNeverDividedBy) {
    stage.add({0, 0, 0}, {test::Triangle{{{0, 0, 0}, {0, 0, 0}, {10, 0, 10}}}});
    test::GameOverrides crossed{{"func_80016764", [](std::uint8_t*, RegisterContext* c) { recomp::set_result(c, 1); }}};
    EXPECT_EQ(slide({2, 5, 2}, {0, -10, 0}), (Vec{2, -5, 2}));
    EXPECT_EQ(result.hits(), 0);
    EXPECT_EQ(probe({2, 5, 2}, {0, -10, 0}), (Vec{2, -5, 2}));
    EXPECT_EQ(result.hits(), 0);
}

}  // namespace collision_tests_test
}  // namespace
