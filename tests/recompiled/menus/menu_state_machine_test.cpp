// The menu's state machine (mode 300's update callback) and the lock release before each page.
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

// The tests set the state bytes by hand and run single frames, so a step can be entered without
// playing through the ones before it.
class MenuStateMachine : public test::MenuTest {};

// One frame per row: the mode before, what the fade and the window show, the mode after and the
// calls made.
struct Step {
    // The first three fields are written before the frame; next and calls are what must be found
    // after it.
    std::uint8_t mode, fade_state;
    std::int16_t window_state;
    std::uint8_t next;
    Calls calls;
};

TEST_F(MenuStateMachine, ANormalRunGoesThroughEveryStateInOrder) {
    // Each row sets its own mode, but memory carries over: the images made in the build row are
    // the ones the release row must free. The jump from kModePages to kModeLeave is made by hand,
    // since no page runs here.
    const Step steps[] = {
        {kModeFadeToBlack, 0, 0, kModeStartMusic, {}},
        {kModeStartMusic, 2, 0, kModeStartMusic, {}},  // the fade still runs
        {kModeStartMusic, 3, 0, kModeReset, {"music 9 0"}},
        {kModeReset, 3, 0, kModeBuild, {}},
        {kModeBuild, 3, 0, kModeFadeIn, {"rom 0x3FB080 0x801DB800 0x7E0", "rom 0x3FB860 0x801DD780 0x200",
                                         "rom 0x3FB080 0x801DBFE0 0x7E0", "rom 0x3FB860 0x801DD980 0x200",
                                         "rom 0x3FB080 0x801DC7C0 0x7E0", "rom 0x3FB860 0x801DDB80 0x200",
                                         "rom 0x3FB080 0x801DCFA0 0x7E0", "rom 0x3FB860 0x801DDD80 0x200"}},
        {kModeFadeIn, 0, 3, kModeWaitForMessage, {}},
        {kModeWaitForMessage, 0, 3, kModeWaitForMessage, {}},  // the opening message still shows
        {kModeWaitForMessage, 0, 0, kModePages, {}},
        {kModeLeave, 0, 0, kModeRelease, {"sound 173 0"}},
        {kModeRelease, 1, 0, kModeRelease, {}},
        {kModeRelease, 2, 0, kModeRelease, {}},
        {kModeRelease, 0, 0, kModeDone, {"stop music 0"}},
        {kModeDone, 0, 0, kModeDone, {}},
    };
    // These bytes are made nonzero so that the zeros expected after kModeReset prove they were
    // cleared.
    recomp::store_u8(rdram, game::kSlotCursor, 3);
    recomp::store_u8(rdram, game::kMenuPage, 41);
    recomp::store_u16(rdram, game::kMenuInputLock, 0x3F);
    window().set_default_speed(7);
    for (const Step& s : steps) {
        state().set_mode_step(s.mode);
        // Fade and window are set for each row because the test does not wait for them to
        // progress. This is how the waiting rows hold a step in place, such as kModeRelease with
        // fade states 1 and 2.
        fade().set_state(s.fade_state);
        window().set_state(s.window_state);
        frame();
        EXPECT_EQ(state().mode_step(), s.next) << "from " << int{s.mode};
        EXPECT_EQ(calls(), s.calls) << "from " << int{s.mode};
        if (s.mode == kModeFadeToBlack) {
            EXPECT_EQ(std::make_tuple(fade().colour(), fade().direction(), fade().duration(), fade().state()),
                      std::make_tuple(std::uint16_t{1}, std::uint8_t{2}, 1u, std::uint8_t{1}));
        }
        if (s.mode == kModeReset) {
            EXPECT_EQ(std::make_tuple(cursor(), page(), entry(), byte(game::kCopySource), lock(), window().default_speed()),
                      std::make_tuple(0, 0, 0, 0, 0, 0));
        }
        if (s.mode == kModeBuild) {
            // The count is the 85 image records plus two further elements.
            EXPECT_EQ(pool().in_use(), 87);
        }
        if (s.mode == kModeFadeIn) {
            EXPECT_EQ(std::make_tuple(fade().direction(), fade().duration(), fade().state()),
                      std::make_tuple(std::uint8_t{1}, 30u, std::uint8_t{1}));
        }
        // Leaving fades over 30 like the fade in, but in direction 2 instead of 1.
        if (s.mode == kModeLeave) {
            EXPECT_EQ(std::make_tuple(fade().direction(), fade().duration()), std::make_tuple(std::uint8_t{2}, 30u));
        }
    }
    EXPECT_EQ(pool().in_use(), 0) << "every image of the menu is released";
    // Checked after the loop, since the request to leave belongs to the end of the run.
    EXPECT_EQ(std::make_tuple(state().leave_request(), state().leave_retraces()), std::make_tuple(1u, 20u));
}

TEST_F(MenuStateMachine, StatesAndPagesWithoutACaseDoNothing) {
    for (const std::uint8_t mode : {2, 3, 5, 9, 11, 13, 69, 71, 99, 101, 255}) {
        state().set_mode_step(mode);
        frame();
        EXPECT_EQ(state().mode_step(), mode);
    }
    build_menu();
    for (const std::uint8_t p : {5, 25, 53, 200}) {
        set_page(p);
        // The counter stays at 1 for the three frames, so a page that handled A would have three
        // chances to act.
        press(Button::A);
        pages(3);
        EXPECT_EQ(page(), p);
        EXPECT_TRUE(calls().empty());
    }
}

// The lock is a set of bits, one per button, that keeps a held button from acting again.
TEST_F(MenuStateMachine, AReleasedButtonClearsItsLockButZStaysLockedUntilTheReset) {
    build_menu();
    set_page(5);  // a page without a handler: only the release runs
    // 0x3F sets six lock bits. With B held, one frame leaves B and Z; once B is released, Z alone
    // remains, although it was never held.
    recomp::store_u16(rdram, game::kMenuInputLock, 0x3F);
    hold(Button::B, 3);
    pages();
    EXPECT_EQ(lock(), kLockB | kLockZ);
    release_all();
    pages();
    EXPECT_EQ(lock(), kLockZ);
    // The reset step zeroes the whole lock word, which is what finally frees Z.
    state().set_mode_step(kModeReset);
    frame();
    EXPECT_EQ(lock(), 0);
}

TEST_F(MenuStateMachine, AButtonHeldAcrossAPageChangeDoesNotActOnTheNewPage) {
    build_menu();
    press(Button::A);
    pages();  // page 0: A slides the panels
    EXPECT_EQ(page(), kPageSlide);
    // The limit ends the loop if the slide never finishes, and the ASSERT after it then reports
    // the wrong page.
    for (int i = 0; i < 20 && page() != kPageStartPrompt; i++) {
        // The counter rises from 2 to imitate a button kept down since the press, so no frame
        // looks like a new press.
        hold(Button::A, 2 + i);
        pages();
    }
    ASSERT_EQ(page(), kPageStartPrompt);
    hold(Button::A, 20);
    pages();
    EXPECT_EQ(page(), kPageStartPrompt);
    // The page must stay because A is still locked, not because it ignores A; the lock bit tells
    // the two apart.
    EXPECT_NE(lock() & kLockA, 0);
}

}  // namespace
