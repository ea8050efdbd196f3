// The stage's part records and their order: the build (centres by bounds, the shared centre of
// placements without a shape, the cleared state), the distances from the camera eye and the sort.
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/core_records.hpp"
#include "recompiled/objects/object_fixture.hpp"
#include "recompiled/world/stage_geometry.hpp"

namespace {

constexpr std::uint32_t kStage = 5;

// Connects the synthetic stage to the game's own records: build() and sort_from() call the
// recompiled functions, while part() and order() read back what these left in RDRAM.
class StagePartsTest : public test::ObjectTest {
protected:
    test::StageGeometry stage{rdram, kStage};
    game::AreaState part(std::uint32_t i) const { return game::AreaState::element(rdram, game::kAreaStates, i); }
    // Returns the order list with its 0xFFFF end included, so its size is one more than the number
    // of parts. The count bounds the loop, and a list that lost its end comes back at full length
    // instead of running on.
    std::vector<std::uint16_t> order() const {
        std::vector<std::uint16_t> list;
        for (std::uint32_t i = 0; i < game::kAreaOrder.count(); i++) {
            list.push_back(recomp::load_u16(rdram, game::kAreaOrder + 2 * i));
            if (list.back() == 0xFFFF) break;
        }
        return list;
    }
    // The argument is 0x10005 while the list is registered for stage 5, so the tests hold only if
    // the bit above the low half takes no part in the table lookup.
    void build() { recomp::call<void>(rdram, &ctx, func_8001B788, 0x10000u | kStage); }
    // Sets the eye's x and z alone; the height keeps its value.
    void sort_from(float eye_x, float eye_z) {
        const game::CameraState camera(rdram, game::kCameraState);
        camera.set_eye(0, eye_x);
        camera.set_eye(2, eye_z);
        recomp::call<void>(rdram, &ctx, func_8001B914);
    }
};

TEST_F(StagePartsTest, TheBuildGivesEachPlacementItsCentreAndClearedState) {
    recomp::store_f32(rdram, game::kUnshapedPartCentre, 777.0f);
    stage.add({100, 5, 200}, test::StageGeometry::floor(0, 10));
    // This placement has a shape but not the solid flag, and it is the one expected to take the
    // shared centre, 777, while its home stays its own position.
    stage.add({1, 2, 3}, test::StageGeometry::floor(0, 10), false);
    stage.add({0, 0, 0}, test::StageGeometry::floor(0, 10));
    // Bounds halved toward zero: min -5, max 2 gives -2; inverted min 2, max -5 gives -1.
    stage.bounds(2).set_minimum(0, -5);
    stage.bounds(2).set_maximum(0, 2);
    stage.bounds(2).set_minimum(2, 2);
    stage.bounds(2).set_maximum(2, -5);
    // Dirty values put in beforehand, so that the zeros expected below prove the build wrote them.
    part(0).set_flags(0xFFFF);
    part(1).motion(2).set_frames(9.0f);
    build();
    EXPECT_EQ(order(), (std::vector<std::uint16_t>{0, 1, 2, 0xFFFF}));
    EXPECT_EQ(std::make_tuple(part(0).reference_x(), part(0).reference_z(), part(0).home(1), part(0).flags()),
              std::make_tuple(100.0f, 200.0f, 5.0f, std::uint16_t{0}));
    EXPECT_EQ(std::make_tuple(part(1).reference_x(), part(1).reference_z(), part(1).home(2), part(1).motion(2).frames()),
              std::make_tuple(777.0f, 777.0f, 3.0f, 0.0f));
    // Both pairs add up to -3, so halving the sum would give the same centre twice. The two
    // results fit min + (max - min) / 2 with the half cut toward zero: -5 + 3 = -2 and 2 - 3 = -1.
    EXPECT_EQ(std::make_tuple(part(2).reference_x(), part(2).reference_z()), std::make_tuple(-2.0f, -1.0f));
}

TEST_F(StagePartsTest, TheOrderIsSortedNearestFirst) {
    // The distances are 500, 40, 30, 0, 1000 and 30. Parts 2 and 5 tie, so the loop below checks
    // for order without saying which of them comes first.
    const float xs[] = {500, -40, 30, 0, 1000, 30};
    for (const float x : xs) stage.add({x, 0, 0}, test::StageGeometry::floor(0, 10));
    build();
    sort_from(0.0f, 0.0f);
    EXPECT_EQ(part(3).distance(), 0.0f);  // right below the eye: no square root
    EXPECT_EQ(part(1).distance(), 40.0f);
    const std::vector<std::uint16_t> sorted = order();
    ASSERT_EQ(sorted.size(), 7u);
    // Stops before the last element, which is the end mark and not a part index.
    for (std::size_t i = 1; i + 1 < sorted.size(); i++) {
        EXPECT_LE(part(sorted[i - 1]).distance(), part(sorted[i]).distance());
    }
    EXPECT_EQ(sorted.front(), 3);
    EXPECT_EQ(sorted[sorted.size() - 2], 4);

    // A new object on the same stage writes the end mark into slot 0, which hides the six
    // placements still in memory.
    test::StageGeometry empty(rdram, kStage);
    build();
    EXPECT_EQ(order(), (std::vector<std::uint16_t>{0xFFFF}));
    sort_from(5.0f, 5.0f);
    EXPECT_EQ(order(), (std::vector<std::uint16_t>{0xFFFF}));
}

TEST_F(StagePartsTest, AListPastTheRecordsIsCutAndTheOrderKeepsItsEnd) {
    // Written by hand, over the fixture's end mark in slot 0 and with no new one after the last.
    // The shape is merely non-zero: no record exists for it, and the placements are not solid.
    for (std::uint32_t k = 0; k < 120; k++) {
        const game::StagePlacementEntry entry(rdram, test::StageGeometry::kPlacements + game::StagePlacementEntry::kSize * k);
        entry.set_unknown_0x10(1);
        entry.set_shape(0x1000);
        entry.set_flags(0);
        for (std::uint32_t i = 0; i < 3; i++) entry.set_position(i, static_cast<float>(k));
    }
    // The halfword just behind the list, kept to show that neither its entries nor its end mark
    // spill over.
    const std::uint16_t after = recomp::load_u16(rdram, game::kAreaOrder + 2 * game::kAreaOrder.count());
    ::testing::internal::CaptureStderr();
    build();
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("more than 99"), std::string::npos);
    // 99 parts and the end mark fill the list exactly.
    EXPECT_EQ(order().size(), 100u);
    EXPECT_EQ(recomp::load_u16(rdram, game::kAreaOrder + 2 * game::kAreaOrder.count()), after);  // nothing past the list
    sort_from(0.0f, 0.0f);
    EXPECT_EQ(order().size(), 100u);

    // An order list without its end stops the distance pass at its 100 entries.
    recomp::store_u16(rdram, game::kAreaOrder + 2 * 99, 7);
    ::testing::internal::CaptureStderr();
    sort_from(0.0f, 0.0f);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("no end within its 100"), std::string::npos);
}

}  // namespace
