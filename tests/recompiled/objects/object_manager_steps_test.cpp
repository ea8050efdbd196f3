// The manager's later steps: the triangle effect list's reset, the owner counts and the defeat
// switch.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "support/game_fakes.hpp"
#include "support/game_overrides.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

namespace {
namespace object_manager_steps_test {

using game::GameObject;

// Calls three of the manager's steps directly, each on tables staged by hand. Every test includes
// entries just outside the range the step may touch, or fields it must keep, so a loop bound or a
// mask that is off by one shows up as a changed value.
class ObjectManagerStepsTest : public RdramTest {
protected:
    RegisterContext ctx = test::context_with_stack(kTestStackTop);
    // The sound and behaviour routines are replaced by fakes that append to fakes.notes, which
    // lets the defeat test check their arguments and their order.
    test::GameFakes fakes{test::Routine::kPlaySound, test::Routine::kSetBehaviour};

    GameObject object(std::uint32_t s) { return GameObject::element(rdram, game::kGameObjects, s); }
    void run(RecompiledFunction* fn) { recomp::call<void>(rdram, &ctx, fn); }
};

TEST_F(ObjectManagerStepsTest, TheTriangleListResetClearsEachEntrysKindAndBothCounts) {
    // 640 bytes are 128 entries of 5 bytes, with the kind in the first byte. The reset may clear
    // that byte alone.
    for (std::uint32_t b = 0; b < 640; b++) recomp::store_u8(rdram, game::kTriangleEffects + b, 0x5A);
    recomp::store_s16(rdram, game::kTriangleEffectCount, 9);
    recomp::store_s16(rdram, game::kTriangleVertexCount, 27);
    run(func_8001CE84);
    for (std::uint32_t k = 0; k < 128; k++) {
        // ASSERT stops at the first wrong entry instead of printing a failure for each of the 128.
        ASSERT_EQ(recomp::load_u8(rdram, game::kTriangleEffects + 5 * k), 0) << k;
        ASSERT_EQ(recomp::load_u8(rdram, game::kTriangleEffects + 5 * k + 1), 0x5A) << k;
    }
    EXPECT_EQ(recomp::load_s16(rdram, game::kTriangleEffectCount), 0);
    EXPECT_EQ(recomp::load_s16(rdram, game::kTriangleVertexCount), 0);
}

TEST_F(ObjectManagerStepsTest, OwnerCountsCountSlots76To85InUseAndSkipOwnersWithoutACount) {
    // There are five counts; the sixth halfword is a guard. Starting at 50 also shows that the
    // step counts from zero instead of adding to the last result.
    for (std::uint32_t i = 0; i < 6; i++) recomp::store_s16(rdram, game::kOwnerCounts + 2 * i, 50);
    const struct {
        std::uint32_t slot, owner;
        std::uint16_t in_use;
    } objects[] = {{76, 2, 1}, {80, 2, 1}, {85, 4, 1}, {81, 0, 0}, {75, 1, 1}, {86, 1, 1}, {82, 5, 1}, {83, 0xFFFFFFFF, 1}};
    // Slots 76 and 80 give owner 2 a count of 2, and slot 85 gives owner 4 a count of 1. Slot 81
    // is not in use, while 75 and 86 lie just outside the range. Owner 5 would hit the guard, and
    // 0xFFFFFFFF, read as -1, would write in front of the table.
    for (const auto& o : objects) {
        object(o.slot).set_in_use(o.in_use);
        object(o.slot).set_vars(1, o.owner);
    }
    run(func_8001E63C);
    const std::int16_t expected[6] = {0, 0, 2, 0, 1, 50};  // the word after the counts stays
    for (std::uint32_t i = 0; i < 6; i++) EXPECT_EQ(recomp::load_s16(rdram, game::kOwnerCounts + 2 * i), expected[i]) << i;
}

TEST_F(ObjectManagerStepsTest, TheDefeatSwitchTakesObjectsOutOfHitPointsOnceByTheirStyle) {
    struct Case {
        std::uint32_t slot;
        std::uint8_t style;
        std::uint32_t word08, flags;
        std::int32_t hit_points;
        // Tells whether the step is expected to change the flags, which is separate from whether
        // it installs a behaviour: style 7 does the first without the second.
        bool switched;
    };
    // The step covers slots 20 to 39, so 19 and 40 sit on either side of it. Slots 32 to 34 each
    // fail one condition and would otherwise be switched.
    const Case cases[] = {
        {20, 0, 0, 0x84000 | 0x1, 0, true},   // plain defeat; released and suspended cleared
        {25, 5, 0, 0, 0, true},
        {30, 6, 0, 0, 0, true},               // heavy defeat
        {31, 7, 0, 0, 0, true},               // no behaviour for this style, but the flags change
        {32, 0, 0x100, 0, 0, false},          // exempt
        {33, 0, 0, 0, 1, false},              // still alive
        {34, 0, 0, 0x8000, 0, false},         // already defeated
        {19, 0, 0, 0, 0, false},              // outside the slots
        {40, 0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        const GameObject o = object(c.slot);
        o.set_in_use(1);
        o.set_word08(c.word08);
        o.set_flags(c.flags);
        o.set_hit_points(c.hit_points);
        // The style is not part of the object record; it comes from a byte table indexed by slot.
        recomp::store_u8(rdram, game::kDefeatStyles + c.slot, c.style);
    }
    object(21).set_in_use(0);  // a free slot with zero hit points is left alone
    run(func_8001E2C0);
    for (const Case& c : cases) {
        // Slot 20 starts with 0x84001: clearing 0x84000 leaves 0x1, and adding 0x8010 gives
        // 0x8011. The 0x8000 bit is also what excludes slot 34, so a switched object is not
        // switched again on the next frame.
        const std::uint32_t expected = c.switched ? ((c.flags & ~0x84000u) | 0x8010u) : c.flags;
        EXPECT_EQ(object(c.slot).flags(), expected) << c.slot;
    }
    EXPECT_EQ(object(21).flags(), 0u);
    // Objects are handled in slot order, the sound before the install. Slot 31 leaves no note at
    // all although its flags changed.
    EXPECT_EQ(fakes.notes, (std::vector<std::string>{"sound 227 3", "install 20 0x8002D7AC", "sound 227 3",
                                                     "install 25 0x8002D7AC", "sound 222 3", "install 30 0x8002D998"}));
}

}  // namespace object_manager_steps_test
}  // namespace
