// The options pages: the hand-over to the options screen and back, in its three forms.
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/menus/menu_fixture.hpp"

namespace {

using namespace game::menus;
using Calls = std::vector<std::string>;

// The menu built in the constructor holds 87 pool elements, and the release counts below start
// from that number.
class OptionsPages : public test::MenuTest {
protected:
    OptionsPages() { build_menu(); }
};

// Slots 1 and 2 get different options, so the 0x0B at the end must come from the cursor's slot.
// The test moves the fade by hand: in state 2 the page waits with the menu still in the pool, and
// state 3 lets it go on.
TEST_F(OptionsPages, PageFortyFadesOutFreesTheMenuAndLoadsTheCursorsSlotsOptions) {
    set_page(kPageOptionsFadeOut);
    set_cursor(2);
    slot(2).set_options(0x0B);
    slot(1).set_options(0x04);
    window().set_state(3);
    recomp::store_u8(rdram, game::kOptionsState, 5);
    pages();
    EXPECT_EQ(std::make_tuple(fade().colour(), fade().direction(), fade().duration(), fade().state(), window().state()),
              std::make_tuple(std::uint16_t{1}, std::uint8_t{2}, 30u, std::uint8_t{1}, std::int16_t{0}));
    fade().set_state(2);
    pages(4);
    EXPECT_EQ(page(), kPageOptionsFadeOut);
    EXPECT_EQ(pool().in_use(), 87);
    fade().set_state(3);
    pages();
    EXPECT_EQ(std::make_tuple(page(), entry(), byte(game::kOptionsState), play().options(), pool().in_use()),
              std::make_tuple(kPageOptions, 0, 0, 0x0B, 0));
}

TEST_F(OptionsPages, WithAnEmptyListOnlyElementsAAndBAreReleased) {
    recomp::store_u16(rdram, game::kMenuElementCount, 0);
    set_page(kPageOptionsFadeOut);
    // Entry 1 passes over the page's set-up, which would start the fade again and overwrite the
    // state 3 stored next.
    recomp::store_u8(rdram, game::kPageEntry, 1);
    fade().set_state(3);
    pages();
    EXPECT_EQ(pool().in_use(), 85);
}

TEST_F(OptionsPages, OnlyTheFirstGameFormStartsAGameAndOnlyWithItsConfirmation) {
    struct Case {
        std::uint8_t form;
        std::int32_t result;
        std::uint8_t mode_after;
    };
    const Case cases[] = {{kFormPlayedSlot, 2, kModeReset}, {kFormPlayedSlot, 3, kModeReset},
                          {kFormNewSlot, 2, kModeReset},    {kFormBeforeFirstGame, 3, kModeReset},
                          {kFormBeforeFirstGame, 2, kModeLeave}};
    for (const Case& c : cases) {
        set_page(kPageOptions);
        set_cursor(3);
        recomp::store_u8(rdram, game::kOptionsForm, c.form);
        slot(3).set_options(0);
        slot(0).set_options(0);
        play().set_options(0x06);
        state().set_requested_mode(0);
        pages();  // the screen still runs
        // The play state's 0x06 reaches the cursor's slot once the screen returns a non-zero
        // result, not while it runs.
        EXPECT_EQ(slot(3).options(), 0);
        EXPECT_EQ(calls(), Calls{"options screen " + std::to_string(c.form)});
        test::g_options_result = c.result;
        pages();
        EXPECT_EQ(state().mode_step(), c.mode_after) << int{c.form} << " " << c.result;
        EXPECT_EQ(std::make_tuple(slot(3).options(), slot(0).options()), std::make_tuple(0x06, 0));
        EXPECT_EQ(state().requested_mode(), c.mode_after == kModeLeave ? 151 : 0);
        // Drops the second frame's notes, because the next case compares its first frame's calls
        // exactly.
        calls();
    }
}

}  // namespace
