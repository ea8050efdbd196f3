// Pages 0 to 4 of the menu: the slot cursor, the buttons of page 0, the slide of the panels, the
// start prompt and the glide back.
#include <algorithm>
#include <cstdint>
#include <tuple>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/menus/menu_fixture.hpp"

namespace {

using namespace game::menus;
using Calls = std::vector<std::string>;

// A freshly built menu stands on page 0 with the cursor on slot 0, which the tests that set
// neither rely on.
class SlotChoicePages : public test::MenuTest {
protected:
    SlotChoicePages() { build_menu(); }
};

// x and y are the stick in this frame, px and py in the frame before. The slots form a grid with 0
// and 1 on top and 2 and 3 below.
struct CursorCase {
    const char* name;
    std::int16_t x, y, px, py;
    std::uint8_t from, to;
};

// A move needs a value beyond 60 now and not in the frame before: -61 after 0 moves, -60 does not,
// and -80 after -70 is a held stick. On a diagonal the vertical table entry decides alone, so up
// and right from slot 0 stays there although right by itself would lead to slot 1.
TEST_F(SlotChoicePages, TheStickMovesTheCursorOnlyWhenItCrossesTheThreshold) {
    const CursorCase cases[] = {
        {"down", 0, -61, 0, 0, 0, 2},
        {"right", 61, 0, 0, 0, 0, 1},
        {"up", 0, 61, 0, 0, 2, 0},
        {"left", -61, 0, 0, 0, 3, 2},
        {"held beyond the threshold", 0, -80, 0, -70, 0, 0},
        {"short of the threshold", 0, -60, 0, 0, 0, 0},
        {"towards an edge", 0, 61, 0, 0, 0, 0},
        {"diagonal: the vertical entry even when it is 255", 61, 61, 0, 0, 0, 0},
        {"diagonal with a vertical move", 61, -61, 0, 0, 0, 2},
    };
    for (const CursorCase& c : cases) {
        set_cursor(c.from);
        stick(c.x, c.y, c.px, c.py);
        recomp::call<void>(rdram, &ctx, func_80081EEC);
        EXPECT_EQ(cursor(), c.to) << c.name;
        EXPECT_EQ(calls(), c.to != c.from ? Calls{"sound 38 0"} : Calls{}) << c.name;
        for (std::uint32_t s = 0; s < 4; s++) {
            // Each slot has two of these images. Alpha 0 marks the cursor's slot and 64 the other
            // three, also when the cursor did not move.
            EXPECT_EQ(image(72 + 2 * s).alpha(), s == c.to ? 0 : 64) << c.name << " slot " << s;
            EXPECT_EQ(image(73 + 2 * s).alpha(), s == c.to ? 0 : 64) << c.name << " slot " << s;
        }
    }
}

// A set lock bit makes the page pass over that button; the button acted on adds its own bit and
// leaves the others in place.
struct ButtonCase {
    const char* name;
    std::vector<Button> pressed;
    std::uint16_t lock;
    std::uint8_t started_progress;
    std::uint8_t next_page;
    std::uint16_t lock_after;
    std::uint8_t options_form;
};

// The order is A, L, R, Z, whatever order they were pressed in. For Z, a started progress of 0
// selects the form for a new slot and 3 the form for a played one.
TEST_F(SlotChoicePages, PageZeroActsOnTheFirstButtonInItsOrder) {
    const ButtonCase cases[] = {
        {"A", {Button::A}, 0, 0, kPageSlide, kLockA, 0},
        {"L", {Button::L}, 0, 0, kPageEraseWobble, kLockL, 0},
        {"R", {Button::R}, 0, 0, kPageCopyWobble, kLockR, 0},
        {"Z on a new slot", {Button::Z}, 0, 0, kPageOptionsFadeOut, kLockZ, kFormNewSlot},
        {"Z on a played slot", {Button::Z}, 0, 3, kPageOptionsFadeOut, kLockZ, kFormPlayedSlot},
        {"A over L", {Button::L, Button::A}, 0, 0, kPageSlide, kLockA, 0},
        {"L over R", {Button::R, Button::L}, 0, 0, kPageEraseWobble, kLockL, 0},
        {"R over Z", {Button::Z, Button::R}, 0, 0, kPageCopyWobble, kLockR, 0},
        {"a locked A gives way to L", {Button::A, Button::L}, kLockA, 0, kPageEraseWobble, kLockA | kLockL, 0},
        {"Z locked", {Button::Z}, kLockZ, 0, kPageSlotChoice, kLockZ, 0},
    };
    for (const ButtonCase& c : cases) {
        release_all();
        stick(0, 0);
        set_page(kPageSlotChoice);
        recomp::store_u8(rdram, game::kPageEntry, 0);
        recomp::store_u8(rdram, game::kOptionsForm, 0);
        recomp::store_u16(rdram, game::kMenuInputLock, c.lock);
        slot(1).set_started_progress(c.started_progress);
        set_cursor(1);
        for (const Button b : c.pressed) press(b);
        pages();
        EXPECT_EQ(page(), c.next_page) << c.name;
        EXPECT_EQ(lock(), c.lock_after) << c.name;
        EXPECT_EQ(byte(game::kOptionsForm), c.options_form) << c.name;
        // A new page begins at entry 0 so that its set-up runs in the next frame; page 0, when it
        // stays, has already moved on to 1.
        EXPECT_EQ(entry(), c.next_page == kPageSlotChoice ? 1 : 0) << c.name;
        EXPECT_EQ(calls(), c.next_page == kPageSlotChoice ? Calls{} : Calls{"sound 173 0"}) << c.name;
        EXPECT_EQ(window().text(), kTexts) << c.name;
    }
}

// The lock stays 0, so the press has not been used up by the frame that moved the cursor.
TEST_F(SlotChoicePages, ACursorMoveInTheFrameOfAPressIgnoresThePress) {
    press(Button::A);
    stick(61, 0);
    pages();
    EXPECT_EQ(std::make_tuple(page(), cursor(), lock()), std::make_tuple(0, 1, 0));
    EXPECT_EQ(calls(), Calls{"sound 38 0"});
}

TEST_F(SlotChoicePages, TheSlideEndsWithOnlyTheChosenPanelShownAtTheCentre) {
    for (std::uint32_t s = 0; s < 4; s++) recomp::call<void>(rdram, &ctx, func_80083A18, s, 1u);
    set_cursor(3);
    set_page(kPageSlide);
    // The slide takes 12 frames. Panel 3 travels from its place at (164, 112) to (96, 88), and the
    // hidden panels end at the same point.
    EXPECT_EQ(until_page_changes(), 12);
    EXPECT_EQ(page(), kPagePromptSetUp);
    EXPECT_EQ(entry(), 0);
    for (std::uint32_t s = 0; s < 4; s++) {
        EXPECT_EQ(std::make_tuple(image(5 + 2 * s).x(), image(5 + 2 * s).y()), std::make_tuple(96, 88)) << s;
        EXPECT_EQ(image(5 + 2 * s).visible(), s == 3 ? 1 : 0) << s;
    }
    // The chosen slot's images get higher sort keys for the slide; the glide back returns the
    // first of them to 20.
    EXPECT_EQ(image(17 + 2 * 3).sort_key(), 120);
    EXPECT_EQ(image(72 + 2 * 3).sort_key(), 160);
    for (const std::uint32_t k : {1u, 2u, 3u, 13u, 14u, 15u, 25u, 26u, 27u, 80u, 81u, 82u}) {
        EXPECT_EQ(image(k).visible(), 0) << k;
    }
    EXPECT_EQ(window().state(), 0);
}

TEST_F(SlotChoicePages, ThePromptBobsAndBGivesTheChoiceUpThroughTheGlideBack) {
    set_cursor(2);
    slot(2).set_started_progress(2);
    // This position is set before the prompt moves the window to (48, 156), and B must bring the
    // window back to it.
    window().set_x(30);
    window().set_y(183);
    set_page(kPagePromptSetUp);
    pages();
    EXPECT_EQ(page(), kPageStartPrompt);
    EXPECT_EQ(std::make_tuple(window().x(), window().y(), window().state(), window().text()),
              std::make_tuple(48, 156, 2, kTexts + 0x100));
    EXPECT_EQ(std::make_tuple(element_a().visible(), element_a().y(), element_b().x(), element_b().y()),
              std::make_tuple(1, 172, 130, 174));
    // Over 40 frames element A moves away from 172 but never above it on the screen, and B stays 2
    // lower throughout.
    std::vector<int> ys;
    for (int i = 0; i < 40; i++) {
        pages();
        ys.push_back(element_a().y());
        EXPECT_EQ(element_b().y(), element_a().y() + 2);
    }
    EXPECT_EQ(*std::min_element(ys.begin(), ys.end()), 172);
    EXPECT_GT(*std::max_element(ys.begin(), ys.end()), 172);

    press(Button::A);
    press(Button::B);
    // A comes before B, so without its lock bit this frame would act on A and B would not be
    // reached.
    recomp::store_u16(rdram, game::kMenuInputLock, kLockA);  // A still held from the press before
    pages();
    EXPECT_EQ(page(), kPagePanelReturn);
    EXPECT_EQ(std::make_tuple(window().x(), window().y(), window().state()), std::make_tuple(30, 183, 0));
    EXPECT_EQ(std::make_tuple(element_a().visible(), element_b().visible()), std::make_tuple(0, 0));
    EXPECT_EQ(calls(), Calls{"sound 173 0"});

    release_all();
    EXPECT_EQ(until_page_changes(), 12);
    EXPECT_EQ(page(), kPageSlotChoice);
    // The places of the four panels in the grid, by slot; the glide back also takes 12 frames.
    const int targets[4][2] = {{28, 44}, {164, 44}, {28, 112}, {164, 112}};
    for (std::uint32_t s = 0; s < 4; s++) {
        EXPECT_EQ(std::make_tuple(image(5 + 2 * s).x(), image(5 + 2 * s).y()), std::make_tuple(targets[s][0], targets[s][1]));
        EXPECT_EQ(image(6 + 2 * s).visible(), 1);
    }
    EXPECT_EQ(std::make_tuple(image(52).x(), image(52).y(), image(53).x()), std::make_tuple(105, 85, 119));
    EXPECT_EQ(image(1).visible(), 1);
    EXPECT_EQ(image(17 + 2 * 2).sort_key(), 20);
    EXPECT_EQ(cursor(), 2);
}

// Slot 1 has progress, so A requests mode 500 and leaves the menu. Slot 0 has none, so A leads to
// the options page with the form for a first game and requests no mode.
TEST_F(SlotChoicePages, AOnThePromptStartsAPlayedSlotAndSendsANewOneToItsOptions) {
    set_page(kPageStartPrompt);
    set_cursor(1);
    slot(1).set_started_progress(2);
    press(Button::A);
    pages();
    EXPECT_EQ(state().mode_step(), kModeLeave);
    EXPECT_EQ(state().requested_mode(), 500);
    EXPECT_EQ(calls(), (Calls{"sound 173 0", "channels restored", "features 0x56"}));

    // A frame without buttons separates the two presses, since an A still locked from the first
    // would be passed over.
    release_all();
    pages();
    set_page(kPageStartPrompt);
    set_cursor(0);
    press(Button::A);
    // Clears the 500 left by the first half, so the 0 checked below shows that nothing was
    // requested.
    state().set_requested_mode(0);
    pages();
    EXPECT_EQ(state().mode_step(), kModePages);
    EXPECT_EQ(std::make_tuple(page(), byte(game::kOptionsForm), state().requested_mode()),
              std::make_tuple(kPageOptionsFadeOut, kFormBeforeFirstGame, 0));
    EXPECT_EQ(calls(), Calls{"sound 173 0"});
}

}  // namespace
