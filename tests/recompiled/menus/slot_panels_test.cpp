// The menu's set-up and the save-slot panels: pictures, digits, group icons, placement, order and
// visibility.
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/menus/menu_fixture.hpp"

namespace {

using Calls = std::vector<std::string>;

// Tests of the menu image pool after set-up. Their expected positions are image indices, worked
// out as a base plus a stride times the slot number.
class SlotPanels : public test::MenuTest {
protected:
    // Refreshes the panel of slot s through func_800826FC. The tests run build_menu() first and
    // set the slot's progress before the call, because the panel is drawn from it.
    void panel(std::uint32_t s) {
        recomp::call<void>(rdram, &ctx, func_800826FC, s);
    }
};

TEST_F(SlotPanels, TheSetUpTakes87ImagesAndPreparesElementsAAndB) {
    build_menu();
    // Two more images are in use than the menu counts as its own elements, 87 against 85.
    EXPECT_EQ(pool().in_use(), 87);
    EXPECT_EQ(recomp::load_u16(rdram, game::kMenuElementCount), 85);
    // Image k has to lie k records after kRecords. The other tests address images by fixed index,
    // so the loop stops at the first one out of place.
    for (std::uint32_t k = 0; k < 85; k++) {
        ASSERT_EQ(image(k).address(), kRecords + kRecordBytes * k) << k;
    }
    EXPECT_EQ(std::make_tuple(image(72).alpha(), image(73).alpha(), image(74).alpha(), image(79).alpha()),
              std::make_tuple(0, 0, 64, 64));
    EXPECT_EQ(element_a().address(), kPooledRecords);
    EXPECT_EQ(element_b().address(), kPooledRecords + kRecordBytes * 23);
    // Element A spans 32 by 24, from (128, 172) to (160, 196), and starts out invisible. Element B
    // starts 4 further in on both axes and has the lower sort key, 250 against 255.
    EXPECT_EQ(std::make_tuple(element_a().x(), element_a().y(), element_a().right(), element_a().bottom(),
                              element_a().sort_key(), element_a().alpha(), element_a().visible()),
              std::make_tuple(128, 172, 160, 196, 255, 255, 0));
    EXPECT_EQ(std::make_tuple(element_b().x(), element_b().y(), element_b().sort_key(), element_b().alpha()),
              std::make_tuple(132, 176, 250, 136));
    EXPECT_EQ(game::GamePool(rdram, game::kSceneImagePool).in_use(), 18) << "the menu's backdrop";
}

TEST_F(SlotPanels, APlayedSlotsPictureComesFromItsProgress) {
    build_menu();
    slot(1).set_started_progress(3);
    panel(1);
    // The whole call list is compared, so an extra load, a missing one or a swapped order fails as
    // well.
    EXPECT_EQ(calls(), (Calls{"rom 0x3E6660 0x801DBFE0 0x7E0", "rom 0x3FA940 0x801DD980 0x200"}));
}

TEST_F(SlotPanels, TheFlagCountAndTheGroupsFollowTheSlotsFlags) {
    build_menu();
    struct Case {
        std::uint64_t flags;
        std::uint32_t tens, units;
        std::uint8_t shown[3];
        std::uint32_t counters[3];
    };
    // The two digits count the set bits of the low 32: 0xFFFFF has twenty, shown as 2 and 0. Above
    // them, bits 33 to 35 give group 0 the counter 3, bit 36 finishes group 1 and hides its
    // counter, and bits 41 and 42 give group 2 the counter 2.
    const Case cases[] = {
        {0, 0, 0, {1, 1, 1}, {0, 0, 0}},
        {0xFFFFFFFFull, 3, 2, {1, 1, 1}, {0, 0, 0}},
        {(0xEull << 32) | 0xFFFFF, 2, 0, {1, 1, 1}, {3, 0, 0}},
        {(0x1ull << 36) | (0x3ull << 41), 0, 0, {1, 0, 1}, {0, 0, 2}},
    };
    for (const Case& c : cases) {
        slot(2).set_progress(c.flags);
        panel(2);
        // Digit images take two per slot, so slot 2 starts at 52 + 2 × 2. One digit's texels are
        // 256 bytes: a 3 lies 768 bytes into kDigitImages.
        EXPECT_EQ(image(52 + 4).texels(), game::kDigitImages + 256 * c.tens) << std::hex << c.flags;
        EXPECT_EQ(image(53 + 4).texels(), game::kDigitImages + 256 * c.units) << std::hex << c.flags;
        for (std::uint32_t g = 0; g < 3; g++) {
            // Group images take three per slot, so slot 2 starts at 40 + 3 × 2.
            EXPECT_EQ(byte(game::kSlotGroupShown + 6 + g), c.shown[g]) << g;
            EXPECT_EQ(image(40 + 6 + g).visible(), c.shown[g]) << g;
            if (c.shown[g] != 0) {
                EXPECT_EQ(image(40 + 6 + g).texels(), game::kDigitImages + 256 * c.counters[g]) << g;
            }
        }
    }
    // The last case is still in effect here: group 1 finished, group 0 open.
    EXPECT_EQ(image(28 + 6 + 1).texels(), game::kGroup1DoneImage);
    EXPECT_EQ(image(28 + 6 + 1).palette(), game::kGroup1DonePalette);
    EXPECT_EQ(image(28 + 6 + 0).palette(), game::kGroup0OpenPalette);
    // Showing the panel keeps the counter of the finished group hidden.
    recomp::call<void>(rdram, &ctx, func_80083A18, 2u, 1u);
    EXPECT_EQ(image(40 + 6 + 1).visible(), 0);
    EXPECT_EQ(image(40 + 6 + 0).visible(), 1);
    // With 0 as the second argument the slot's images go invisible, including a counter that was
    // showing.
    recomp::call<void>(rdram, &ctx, func_80083A18, 2u, 0u);
    EXPECT_EQ(image(40 + 6 + 0).visible(), 0);
    EXPECT_EQ(image(6 + 4).visible(), 0);
}

TEST_F(SlotPanels, APanelMovesAsOneAndItsOrderWrapsInTheByte) {
    build_menu();
    recomp::call<void>(rdram, &ctx, func_80082B88, 0u, 28u, 44u);
    EXPECT_EQ(std::make_tuple(image(5).x(), image(5).y(), image(6).x(), image(6).y()), std::make_tuple(28, 44, 28, 76));
    EXPECT_EQ(std::make_tuple(image(52).x(), image(52).y(), image(53).x(), image(53).y()),
              std::make_tuple(105, 85, 119, 85));
    // The first digit's right edge lies 68 beyond its x, at 173, and its bottom 8 below its y.
    EXPECT_EQ(std::make_tuple(image(52).right(), image(52).bottom()), std::make_tuple(105 + 16 + 52, 93));
    recomp::call<void>(rdram, &ctx, func_80082B88, 0x10003u, 0xFFFFFFF6u, 0x20000u);  // slot 3 at (-10, 0)
    // The arguments count by their low 16 bits. The x of -10 reads back as 65526, while the image
    // 104 further right comes out at 94, so the addition still works from a negative origin.
    EXPECT_EQ(std::make_tuple(image(11).x(), image(11).y(), image(67).x()),
              std::make_tuple(std::uint16_t(-10 & 0xFFFF), 0, 104 - 10));

    recomp::call<void>(rdram, &ctx, func_80083758, 1u, 100u);
    // The layers of slot 1 lie 10 apart, starting 20 above the order passed in.
    EXPECT_EQ(std::make_tuple(image(19).sort_key(), image(7).sort_key(), image(69).sort_key(), image(43).sort_key(),
                              image(74).sort_key()),
              std::make_tuple(120, 130, 140, 150, 160));
    recomp::call<void>(rdram, &ctx, func_80083758, 1u, 200u);
    // 200 + 60 is 260, which leaves 4 in a byte, so the top layer now sorts below the one at 220.
    EXPECT_EQ(std::make_tuple(image(74).sort_key(), image(19).sort_key()), std::make_tuple(4, 220));
}

}  // namespace
