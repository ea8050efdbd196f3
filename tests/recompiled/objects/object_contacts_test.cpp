// The contact table: the reset of the slots in use, the sphere and box tests of one pair of slot
// ranges, and the manager's schedule of ranges and categories.
#include <cstdint>
#include <utility>

#include <gtest/gtest.h>

#include "recompiled/objects/object_fixture.hpp"
#include "recompiled/shared/missing_input.hpp"
#include "support/child_process.hpp"

namespace {

using game::DrawEntry;
using game::GameObject;

class ObjectContactsTest : public test::ObjectTest {
protected:
    std::uint32_t next_entry = 0;

    ObjectContactsTest() {
        for (std::uint32_t i = 0; i < 256 * 7; i++) recomp::store_s16(rdram, game::kContactLists + 2 * i, -1);
        // The third character's hold counters, for the schedule's last test.
        game::PlayState(rdram, game::kPlayState).set_hold_counters(2, 0x80600000);
    }

    std::int16_t contact(std::uint32_t slot, std::uint32_t category) const {
        return recomp::load_s16(rdram, game::kContactLists + 2 * (7 * slot + category));
    }
    // An object with a one-entry run whose entry has the shape (kind, size x, height, size z).
    GameObject shaped(std::uint32_t slot, float x, float y, float z, std::uint16_t kind, float size, float height = 0.0f,
                      float depth = 0.0f) {
        const GameObject o = place(slot, 1, x, y, z);
        for (std::uint32_t i = 0; i < 3; i++) o.set_scale(i, 1.0f);
        o.set_first_entry(next_entry);
        o.set_part_count(1);
        const DrawEntry e = pool_record(next_entry++);
        for (std::uint32_t i = 0; i < 3; i++) e.set_part_scale(i, 1.0f);
        e.set_contact_shape(kind);
        e.set_contact_size(0, size);
        e.set_contact_size(1, height);
        e.set_contact_size(2, depth);
        e.set_first_child(DrawEntry::kNone);
        return o;
    }
    void test_ranges(std::uint32_t a0, std::uint32_t a1, std::uint32_t b0, std::uint32_t b1, std::uint32_t x,
                     std::uint32_t y) {
        recomp::call<void>(rdram, &ctx, func_8001D52C, a0, a1, b0, b1, x, y);
    }
};

TEST_F(ObjectContactsTest, SpheresAndBoxesTouchByTheirStrictAndInclusiveEdges) {
    struct Case {
        const char* what;
        float bx, by;
        std::uint16_t kind;
        float size, height;
        bool touch;
    };
    const Case cases[] = {
        {"spheres exactly touching", 10.0f, 0.0f, 2, 5.0f, 0.0f, false},
        {"spheres overlapping", 9.9f, 0.0f, 2, 5.0f, 0.0f, true},
        {"point on the box face", 5.0f, 0.0f, 3, 5.0f, 10.0f, false},
        {"point inside the box", 4.9f, 0.0f, 3, 5.0f, 10.0f, true},
        {"box top exactly at the point", 4.9f, -10.0f, 3, 5.0f, 10.0f, true},
        {"box below the point", 4.9f, -10.5f, 3, 5.0f, 10.0f, false},
        {"no contact shape", 1.0f, 0.0f, 1, 5.0f, 10.0f, false},
    };
    for (const Case& c : cases) {
        next_entry = 0;
        for (std::uint32_t i = 0; i < 256 * 7; i++) recomp::store_s16(rdram, game::kContactLists + 2 * i, -1);
        shaped(0, 0.0f, 0.0f, 0.0f, 2, 5.0f);
        shaped(90, c.bx, c.by, 0.0f, c.kind, c.size, c.height, c.size);
        test_ranges(0, 4, 86, 118, 0, 5);
        EXPECT_EQ(contact(0, 5), c.touch ? 90 : -1) << c.what;
        EXPECT_EQ(contact(90, 0), c.touch ? 0 : -1) << c.what;
    }
}

TEST_F(ObjectContactsTest, TheShapeIsFoundDownTheFirstChildrenAndExcludedObjectsTakeNoPart) {
    // A: a wrapper (no shape) whose child, 4 further along x at scale 2, is the sphere.
    const GameObject a = shaped(0, 0.0f, 0.0f, 0.0f, 0, 0.0f);
    a.set_part_count(2);
    pool_record(0).set_first_child(1);
    pool_record(0).set_part_scale(0, 2.0f);
    const DrawEntry child = pool_record(next_entry++);
    for (std::uint32_t i = 0; i < 3; i++) child.set_part_scale(i, 1.0f);
    child.set_offset(0, 2.0f);
    child.set_contact_shape(2);
    child.set_contact_size(0, 1.0f);  // radius 1 x scale 2
    shaped(90, 9.9f, 0.0f, 0.0f, 2, 4.0f);  // 5.9 from the child's base: within 2 + 4
    test_ranges(0, 4, 86, 118, 0, 5);
    EXPECT_EQ(contact(0, 5), 90);

    child.set_first_child(DrawEntry::kNone);
    child.set_contact_shape(0);  // the chain ends before a shape
    for (std::uint32_t i = 0; i < 256 * 7; i++) recomp::store_s16(rdram, game::kContactLists + 2 * i, -1);
    test_ranges(0, 4, 86, 118, 0, 5);
    EXPECT_EQ(contact(90, 0), -1);

    child.set_contact_shape(2);
    for (const std::uint32_t flags : {0x10u, 0x100u}) {
        object(90).set_flags(flags);
        test_ranges(0, 4, 86, 118, 0, 5);
        EXPECT_EQ(contact(90, 0), -1) << flags;
    }
    object(90).set_flags(0);
    object(90).set_in_use(2);  // the other side looks at the in-use halfword's lowest bit
    test_ranges(0, 4, 86, 118, 0, 5);
    EXPECT_EQ(contact(90, 0), -1);
}

TEST_F(ObjectContactsTest, TheScheduleWritesEachRangesCategoryAndItsSpecialCases) {
    shaped(0, 0.0f, 0.0f, 0.0f, 2, 5.0f);
    shaped(1, 3.0f, 0.0f, 0.0f, 2, 5.0f);    // another player
    shaped(2, 500.0f, 0.0f, 0.0f, 2, 5.0f);  // a player far away, owner of slot 76
    shaped(76, 500.0f, 0.0f, 1.0f, 2, 5.0f).set_vars(1, 2);
    shaped(77, 0.0f, 0.0f, 1.0f, 2, 5.0f).set_vars(1, 2);
    shaped(230, 0.0f, 0.0f, -1.0f, 2, 5.0f);  // slots 220 to 239: category 8, the next slot's 1
    shaped(21, 100.0f, 0.0f, 0.0f, 2, 5.0f);
    shaped(22, 101.0f, 0.0f, 0.0f, 2, 5.0f);
    recomp::store_s32(rdram, 0x80600000 + 4 * 14, 1);  // held: enemies do not touch each other
    recomp::call<void>(rdram, &ctx, func_8001D400);
    EXPECT_EQ(contact(0, 0), 1);
    EXPECT_EQ(contact(1, 0), 0);
    EXPECT_EQ(contact(0, 4), 77);
    EXPECT_EQ(contact(77, 0), 1);   // slot 1 came later in the range
    EXPECT_EQ(contact(2, 4), -1);   // slot 76 never touches its owner
    EXPECT_EQ(contact(230, 0), 1);  // slot 1 touched it last
    EXPECT_EQ(contact(1, 1), 230);  // slot 0's category 8 is slot 1's category 1
    EXPECT_EQ(contact(2, 1), 230);  // and slot 1's is slot 2's
    EXPECT_EQ(contact(21, 2), -1);

    recomp::store_s32(rdram, 0x80600000 + 4 * 14, 0);
    recomp::call<void>(rdram, &ctx, func_8001D400);
    EXPECT_EQ(std::make_pair(contact(21, 2), contact(22, 2)), std::make_pair(std::int16_t{22}, std::int16_t{21}));

    object(22).set_in_use(0);
    recomp::call<void>(rdram, &ctx, func_8001CF5C);
    EXPECT_EQ(contact(21, 2), -1);  // in use: emptied
    EXPECT_EQ(contact(22, 2), 21);  // free: kept
}

// Without the third character's input record its action reads as released: the enemies touch each
// other, and the fault is reported. (In a child: the reports seen are process-wide.)
TEST_F(ObjectContactsTest, WithoutTheThirdCharactersInputTheScheduleRunsWhole) {
    test::expect_in_child_process([&] {
        shaped(21, 100.0f, 0.0f, 0.0f, 2, 5.0f);
        shaped(22, 101.0f, 0.0f, 0.0f, 2, 5.0f);
        game::PlayState(rdram, game::kPlayState).set_hold_counters(2, 0);
        ::testing::internal::CaptureStderr();
        recomp::call<void>(rdram, &ctx, func_8001D400);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), test::missing_input_report(0, 2));
        EXPECT_EQ(std::make_pair(contact(21, 2), contact(22, 2)), std::make_pair(std::int16_t{22}, std::int16_t{21}));
    });
}

}  // namespace
