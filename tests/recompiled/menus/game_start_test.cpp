// The game start from a save slot, over synthetic save slots.
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "port_hooks/cheat_hooks.hpp"
#include "recompiled/menus/menu_fixture.hpp"

namespace {

using Calls = std::vector<std::string>;

// Each test writes a slot, runs the start and reads back the play state. Memory carries over
// between starts within one test, so a later start sees what an earlier one left.
class GameStart : public test::MenuTest {
protected:
    // The slot to start is passed through the menu's cursor byte in RDRAM, not as an argument.
    void start(std::uint8_t n) {
        set_cursor(n);
        recomp::call<void>(rdram, &ctx, func_80081C40);
    }
};

TEST_F(GameStart, ANewSlotStartsTheFirstSceneAndAPlayedOneContinues) {
    struct Case {
        std::uint8_t started, index_after, started_after;
        std::uint16_t stage;
        std::int16_t mode;
    };
    // A started value of 0 gives index 0, is raised to 1 and asks for mode 151. Any other row
    // continues at one less than its value: 6 gives index 5, and the slot keeps 6.
    const Case cases[] = {{0, 0, 1, 16, 151}, {1, 0, 1, 13, 500}, {6, 5, 6, 13, 500}};
    for (const Case& c : cases) {
        slot(2).set_started_progress(c.started);
        // A nonzero kind is set first, so the 0 expected below proves that the start clears it.
        play().set_play_kind(4);
        start(2);
        EXPECT_EQ(std::make_tuple(play().progress_index(), slot(2).started_progress(), play().next_stage(),
                                  state().requested_mode(), play().play_kind(), byte(game::kSaveSlotByte)),
                  std::make_tuple(c.index_after, c.started_after, c.stage, c.mode, std::uint8_t{0}, std::uint8_t{2}))
            << int{c.started};
    }
}

TEST_F(GameStart, TheSlotsValuesBecomeThePlayState) {
    const game::SaveSlot s = slot(1);
    s.set_started_progress(3);
    // The fields get different bit patterns, so a value copied to the wrong field shows up.
    s.set_health(0x1212);
    s.set_lives(4);
    s.set_items(0x1616);
    s.set_progress_high(0x18181818);
    s.set_progress_low(0x1C1C1C1C);
    s.set_saved_word(0x20202020);
    s.set_options(0x04);
    for (std::uint32_t i = 0; i < 18; i++) s.set_saved_values(i, static_cast<std::uint16_t>(0x100 + i));
    play().set_follow_mode(1);
    start(1);
    // The two progress words join with the high one on top: 0x18181818 and 0x1C1C1C1C become
    // 0x181818181C1C1C1C. Option bit 0x04 gives reveal speed 5; with it clear, the second start
    // gives 10.
    EXPECT_EQ(std::make_tuple(play().health(), play().lives(), play().items(), play().progress(), play().saved_word(),
                              play().options(), play().follow_mode(), play().reveal_speed()),
              std::make_tuple(0x1212, 4, 0x1616, 0x181818181C1C1C1Cull, 0x20202020u, 0x04, 0, 5));
    for (std::uint32_t i = 0; i < 18; i++) EXPECT_EQ(play().saved_values(i), 0x100 + i);
    s.set_options(0);
    start(1);
    EXPECT_EQ(play().reveal_speed(), 10);
}

TEST_F(GameStart, TheSoundOptionIsAppliedOnlyOnAChangeAndTheGammaAlways) {
    struct Case {
        std::uint8_t options;
        Calls calls;
    };
    // The order of the rows matters, as each is compared with the sound option before it. Bit 0x02
    // changes from row 2 to 3 and from row 4 to 5, while 0x0A keeps it set and makes no channel
    // call. Bit 0x08 selects 0x55 instead of 0x56.
    const Case cases[] = {
        {0x00, {"channels restored", "features 0x56"}},
        {0x00, {"features 0x56"}},
        {0x02, {"channels centred", "features 0x56"}},
        {0x0A, {"features 0x55"}},
        {0x08, {"channels restored", "features 0x55"}},
    };
    for (const Case& c : cases) {
        slot(0).set_options(c.options);
        start(0);
        EXPECT_EQ(calls(), c.calls) << int{c.options};
    }
}

TEST_F(GameStart, AProgressValueTheGameDoesNotHaveStartsANewGameWithAWarning) {
    slot(3).set_started_progress(7);
    ::testing::internal::CaptureStderr();
    start(3);
    // The message counts slots from one, so slot(3) is reported as slot 4.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[WARN] Save slot 4 holds the progress value 7, which the game does not have; the slot starts as a new "
              "game.\n");
    EXPECT_EQ(std::make_tuple(play().progress_index(), slot(3).started_progress(), state().requested_mode()),
              std::make_tuple(0, 1, 151));
    // The value has to be spoiled again, because the first start stored 1 in the slot.
    slot(3).set_started_progress(255);
    ::testing::internal::CaptureStderr();
    start(3);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("value 255"), std::string::npos);
    EXPECT_EQ(play().progress_index(), 0);
}

}  // namespace
