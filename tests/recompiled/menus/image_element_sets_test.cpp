// The pooled image element sets: the backdrop, the choice and option pages with their blinking
// cursor, the dialogue panel and the prompt set.
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/menus/menu_fixture.hpp"

namespace {

// The helpers reach elements in two ways: pooled_record follows a table of record addresses, and
// listed resolves a handle through the image pool.
class ImageElementSets : public test::MenuTest {
protected:
    game::GamePool scene_pool() const { return game::GamePool(rdram, game::kSceneImagePool); }
    game::ImageElement pooled_record(std::uint32_t i) const {
        return game::ImageElement(rdram, recomp::load_u32(rdram, game::kPooledElementRecords + 4 * i));
    }
    // The list holds 32-bit handles, four bytes apart. The dialogue and prompt lists hold 16-bit
    // ones and are read separately in their tests.
    game::ImageElement listed(std::uint32_t list, std::uint32_t i) const {
        return game::menus::pooled(rdram, game::kImagePool, recomp::load_u32(rdram, list + 4 * i)).value();
    }
    void call(RecompiledFunction* fn, std::uint32_t a0 = 0, std::uint32_t a1 = 0) {
        recomp::call<void>(rdram, &ctx, fn, a0, a1);
    }
};

TEST_F(ImageElementSets, TheBackdropTilesSixColumnsByThreeRowsAndTheGalleryAddsTenAbove) {
    // Kind 1 comes last because the position checks after the loop need its 28 elements. No
    // release runs between the kinds, so the matching pool count also shows that a new backdrop
    // replaces the previous one instead of adding to it.
    for (const std::uint32_t kind : {0u, 2u, 4u, 1u}) {
        call(func_80089130, kind);
        const std::int16_t count = recomp::load_s16(rdram, game::kBackdropCount);
        EXPECT_EQ(count, kind == 1 ? 28 : 18) << kind;
        EXPECT_EQ(scene_pool().in_use(), count) << kind;
        // The fixture stages the palettes 0x100 apart, so kind 2 must point at 0x80440200.
        EXPECT_EQ(pooled_record(5).palette(), 0x80440000 + 0x100 * kind);
        EXPECT_EQ(pooled_record(14).palette(), 0x80440000 + 0x100 * kind);
    }
    // The positions fit a grid that starts at (16, 12) with steps of 48 and 72. Record 22 is in
    // the last column and row: 16 + 5 * 48 = 256 and 12 + 2 * 72 = 156. Records do not follow the
    // columns in order, as record 7 is already at x 208.
    EXPECT_EQ(std::make_tuple(pooled_record(5).x(), pooled_record(5).y(), pooled_record(7).x(), pooled_record(8).y()),
              std::make_tuple(16, 12, 208, 84));
    EXPECT_EQ(std::make_tuple(pooled_record(14).x(), pooled_record(22).x(), pooled_record(22).y(), pooled_record(22).sort_key()),
              std::make_tuple(64, 256, 156, 10));
    EXPECT_EQ(pooled_record(24).sort_key(), 20);
    call(func_8008943C);
    EXPECT_EQ(scene_pool().in_use(), 0);
    // A nonzero count therefore does not mean that a backdrop is still allocated.
    EXPECT_EQ(recomp::load_s16(rdram, game::kBackdropCount), 28) << "the count keeps its value";
    // The fixture stages palettes for kinds 0 to 4. Kind 5 allocates no element, yet the pool
    // still reports its capacity of 88.
    call(func_80089130, 5);
    EXPECT_EQ(std::make_tuple(scene_pool().in_use(), scene_pool().capacity()), std::make_tuple(0, 88));
}

TEST_F(ImageElementSets, TheChosenChoiceBlinksThirtyTwoFramesOffAndOnFromAMove) {
    call(func_80088640);
    EXPECT_EQ(pool().in_use(), 28);
    EXPECT_EQ(recomp::load_u16(rdram, game::kChoicePageCount), 28);
    // Byte offset 24 is record 6, so from here on a handle's index is not its record's index.
    EXPECT_EQ(listed(game::kChoicePageHandles, 5).address(),
              recomp::load_u32(rdram, game::kChoicePageRecords + 24)) << "entry 5 is skipped";
    call(func_80088844, 2);  // a move: the counter becomes 0x20
    std::vector<std::uint8_t> alphas;
    // Seventy frames cover one whole blink and the start of the next: 0 to 31 dark, 32 to 63 lit,
    // 64 dark again.
    for (int i = 0; i < 70; i++) {
        call(func_80088844, 2);
        // The blinking element is 21 plus the choice, here 21 + 2 = 23. Its neighbours must stay
        // lit throughout.
        alphas.push_back(listed(game::kChoicePageHandles, 23).alpha());
        EXPECT_EQ(listed(game::kChoicePageHandles, 21).alpha(), 0x88);
        EXPECT_EQ(listed(game::kChoicePageHandles, 25).alpha(), 0x88);
    }
    EXPECT_EQ(alphas[0], 0);
    EXPECT_EQ(alphas[31], 0);
    EXPECT_EQ(alphas[32], 0x88);
    EXPECT_EQ(alphas[63], 0x88);
    EXPECT_EQ(alphas[64], 0);
    // The first call is the move from choice 2 to 0 and the second is a blink frame, which falls
    // in the dark half. Choice 0 also darkens 25 to 27, although 25 stayed lit under choice 2.
    call(func_80088844, 0);
    call(func_80088844, 0);
    for (const std::uint32_t p : {21u, 25u, 26u, 27u}) EXPECT_EQ(listed(game::kChoicePageHandles, p).alpha(), 0) << p;
    call(func_800887C4);
    EXPECT_EQ(std::make_tuple(pool().in_use(), scene_pool().in_use()), std::make_tuple(0, 0));
}

TEST_F(ImageElementSets, TheOptionPageShowsItsBitsAsPairsAndModeThreeHidesTheExitRow) {
    play().set_options(0x04);
    call(func_80088A80, 3);
    EXPECT_EQ(pool().in_use(), 55);
    for (const std::uint32_t p : {9u, 23u, 37u, 50u}) EXPECT_EQ(listed(game::kOptionPageHandles, p).visible(), 0) << p;
    // Option bit i lights element 42 + i when set and 51 + i when clear. With options 0x04, bit 2
    // lights 44 and darkens 53, and the other three pairs are the other way round.
    for (std::uint32_t i = 0; i < 4; i++) {
        EXPECT_EQ(listed(game::kOptionPageHandles, 42 + i).alpha(), i == 2 ? 0x88 : 0) << i;
        EXPECT_EQ(listed(game::kOptionPageHandles, 51 + i).alpha(), i == 2 ? 0 : 0x88) << i;
    }
    call(func_80088C64);
    EXPECT_EQ(pool().in_use(), 0);
    call(func_80088A80, 1);
    EXPECT_EQ(listed(game::kOptionPageHandles, 50).visible(), 1);
}

TEST_F(ImageElementSets, TheDialoguePanelOpensAsABlockAndClosesOnlyItsBit) {
    // Other bits are set beforehand, so the test can tell the panel's own bit 0x10 apart: opening
    // gives 0x31 and closing must bring back 0x21.
    window().set_conversation_flags(0x21);
    call(func_800894B8, 30, 174);
    EXPECT_EQ(pool().in_use(), 4);
    const auto e = [&](std::uint32_t i) {
        return game::menus::pooled(rdram, game::kImagePool, recomp::load_u16(rdram, game::kDialoguePanelHandles + 2 * i)).value();
    };
    // The four pieces form a two by two block from (30, 174), with steps of 128 and 24. The far
    // edges come from the fixture's 32 by 24 records: 158 + 32 = 190 and 198 + 24 = 222.
    EXPECT_EQ(std::make_tuple(e(0).x(), e(1).x(), e(2).y(), e(3).x(), e(3).y(), e(3).right(), e(3).bottom()),
              std::make_tuple(30, 158, 198, 158, 198, 190, 222));
    // palette() is an address; the 13 is the halfword stored there.
    EXPECT_EQ(recomp::load_u16(rdram, e(0).palette()), 13);
    EXPECT_EQ(std::make_tuple(e(2).alpha(), e(2).sort_key(), e(2).visible()), std::make_tuple(0x88, 110, 1));
    EXPECT_EQ(window().conversation_flags(), 0x31);
    call(func_80089A4C);
    EXPECT_EQ(window().conversation_flags(), 0x21);
    EXPECT_EQ(pool().in_use(), 0);
}

TEST_F(ImageElementSets, ThePromptSetOpensHiddenAndItsThirdVariantHasTwoElements) {
    struct Case {
        std::uint32_t variant;
        std::int16_t count;
        std::uint8_t alpha;
    };
    for (const Case& c : {Case{1, 4, 0xFF}, Case{2, 4, 0xFF}, Case{3, 2, 0x88}}) {
        call(func_80089AC0, c.variant);
        EXPECT_EQ(recomp::load_s16(rdram, game::kPromptSetCount), c.count);
        const auto first = game::menus::pooled(rdram, game::kImagePool, recomp::load_u16(rdram, game::kPromptSetHandles)).value();
        // Records are grouped by four per variant, even for the variant that shows two. Variant 3
        // therefore starts at record 8, byte offset 32.
        EXPECT_EQ(first.address(), recomp::load_u32(rdram, game::kPromptSetRecords + 4 * (4 * (c.variant - 1))));
        EXPECT_EQ(std::make_tuple(first.alpha(), first.sort_key(), first.visible()), std::make_tuple(c.alpha, 100, 0));
        EXPECT_EQ(recomp::load_u16(rdram, first.palette()), c.variant == 3 ? 13 : 0);
        // Each variant is released before the next opens, so the empty pool is checked for each
        // one.
        call(func_80089C90);
        EXPECT_EQ(pool().in_use(), 0);
    }
}

}  // namespace
