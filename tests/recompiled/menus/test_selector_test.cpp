/*
 * Runs the test selector on emulated memory: func_800109B4 moves the row and its value,
 * func_80010D28 handles confirm and the button combination, and func_80010F48 draws the overlay.
 * Input reaches them as hold counters in memory, and the results are read back from the selector's
 * words and the play state. The routines they call are replaced by recorders that append a line to
 * a shared list of notes, so order and arguments can be compared as text. The fixture sets up the
 * counter block and the bank headers first, because the selector takes its limits from them.
 */
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "support/game_fakes.hpp"
#include "support/game_overrides.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

namespace {
namespace test_selector_test {

// Answers with a fixed 77, which the confirm test looks for in kSelectorAreaSum.
void area_sum(std::uint8_t*, RegisterContext* ctx) { recomp::set_result(ctx, 77); }
// Notes the row and the value only. The fifth argument lies on the stack under the MIPS calling
// convention, which is why this recorder needs rdram.
void record_number(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [group, digits, column, row, value] =
        recomp::args<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    (void)group;
    (void)digits;
    (void)column;
    test::note("number " + std::to_string(row) + " " + std::to_string(value));
}
// Notes the text's address and its row, not its characters, so the labels may point at memory
// without any text.
void record_text(std::uint8_t*, RegisterContext* ctx) {
    test::note("text " + std::to_string(recomp::arg_u32(ctx, reg::a1)) + " " +
                    std::to_string(recomp::arg_u32(ctx, reg::a3)));
}
// The number noted is the fourth argument, which the overlay test expects to be the 12 it stored
// at the blank list.
void record_begin(std::uint8_t*, RegisterContext* ctx) {
    test::note("begin " + std::to_string(recomp::arg_u32(ctx, reg::a3)));
}
// Appends one command's worth: the pointer word at a0 moves on by 8.
void record_draw(std::uint8_t* rdram, RegisterContext* ctx) {
    // a0 is the address of the word that holds the list pointer, so the new value has to be
    // written back through it.
    const std::uint32_t word = recomp::arg_u32(ctx, reg::a0);
    recomp::store_u32(rdram, word, recomp::load_u32(rdram, word) + 8);
    test::note("draw");
}

// Work areas in emulated memory, 0x10000 bytes apart so that the counters and the two headers
// don't overlap.
constexpr std::uint32_t kHoldCounters = 0x80300000;
constexpr std::uint32_t kSoundBankHeader = 0x80310000;
constexpr std::uint32_t kSequenceBankHeader = 0x80320000;

class TestSelectorTest : public RdramTest {
protected:
    RegisterContext ctx = test::context_with_stack(kTestStackTop);
    // What the selector asked of its callees, in order: "sound 38 0", "begin 12", "number 0 4" ...
    test::GameFakes fakes{test::Routine::kPlaySound, test::Routine::kPlayMusic};
    test::GameOverrides overrides{{"func_8001CAA0", area_sum},        {"func_800810EC", record_number},
                                  {"func_80080FCC", record_text},   {"func_80080F4C", record_begin},
                                  {"func_80080F10", record_draw}};
    const game::PlayState play{rdram, game::kPlayState};

    // Leaves the selector with its four basic rows: area 0xFFFF stands for no area. The bank
    // headers announce ten sounds and three sequences, the limits at which those rows wrap.
    TestSelectorTest() {
        play.set_hold_counters(0, kHoldCounters);
        play.set_area(0xFFFF);
        recomp::store_u32(rdram, game::kSoundBank, kSoundBankHeader);
        recomp::store_s16(rdram, kSoundBankHeader + 0x0E, 10);
        recomp::store_u32(rdram, game::kSequenceBank, kSequenceBankHeader);
        recomp::store_s16(rdram, kSequenceBankHeader + 0x02, 3);
        recomp::store_u16(rdram, game::kDebugSwitch, 0x0008);
    }
    // Offsets are in bytes, four per action: action 13 is at 0x34. The two directional counters
    // are at 0xC0 and 0xC4.
    void counter(std::uint32_t offset, std::int32_t v) const { recomp::store_s32(rdram, kHoldCounters + offset, v); }
    // One press: sets both directions, runs the selector once and clears them again, so the next
    // tap starts from rest. Positive x raises the value and positive y moves up a row; a larger
    // number, such as -20, acts as a direction held that long.
    void tap(std::int32_t x, std::int32_t y) {
        counter(0xC0, x);
        counter(0xC4, y);
        recomp::call<void>(rdram, &ctx, func_800109B4);
        counter(0xC0, 0);
        counter(0xC4, 0);
    }
    // Selects a row directly, without the sound and the steps a tap would cause.
    void row(std::uint8_t r) const { recomp::store_u8(rdram, game::kSelectorRow, r); }
};

TEST_F(TestSelectorTest, RowsWrapAsTheirValuesAllow) {
    tap(0, 1);
    EXPECT_EQ(recomp::load_u8(rdram, game::kSelectorRow), 3);  // up from row 0
    tap(0, -1);
    EXPECT_EQ(recomp::load_u8(rdram, game::kSelectorRow), 0);

    // Stages run from 0 to 16: one up from 16 gives 0, and one down from 0 gives 16.
    play.set_next_stage(16);
    tap(1, 0);
    EXPECT_EQ(play.next_stage(), 0);
    tap(-1, 0);
    EXPECT_EQ(play.next_stage(), 16);

    row(1);
    recomp::store_s16(rdram, game::kObjectUpdateInterval, 32767);
    tap(1, 0);
    EXPECT_EQ(recomp::load_s16(rdram, game::kObjectUpdateInterval), -32768);  // no limit upwards
    // Downwards there is a limit: stepping down from -32768 gives 0 and doesn't wrap to 32767.
    tap(-1, 0);
    EXPECT_EQ(recomp::load_s16(rdram, game::kObjectUpdateInterval), 0);

    row(2);  // ten sound effects: 0..9 both ways
    std::vector<std::uint32_t> values;
    for (int k = 0; k < 10; k++) {
        tap(1, 0);
        values.push_back(recomp::load_u32(rdram, game::kSelectorSound));
    }
    // The tenth step up would give 10, the bank's count, and so returns to 0.
    EXPECT_EQ(values, (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 0}));
    tap(-1, 0);
    EXPECT_EQ(recomp::load_u32(rdram, game::kSelectorSound), 9u);
    // One sound for each tap so far: two on the rows, two on the stage, two on the interval, and
    // ten up and one down on the sounds.
    EXPECT_EQ(std::count(fakes.notes.begin(), fakes.notes.end(), "sound 38 0"), 17);

    // While the game state's leave word is set, single taps do nothing; holds of 20 move.
    game::GameState(rdram, game::kGameState).set_leave_request(1);
    tap(-1, 0);
    EXPECT_EQ(recomp::load_u32(rdram, game::kSelectorSound), 9u);
    tap(-20, 0);
    EXPECT_EQ(recomp::load_u32(rdram, game::kSelectorSound), 8u);
}

TEST_F(TestSelectorTest, ConfirmPlaysOrLeavesAndTheCombinationNeedsAction13) {
    // One frame of the confirm handling, run on whatever counters the test has set by then.
    const auto frame = [&] { recomp::call<void>(rdram, &ctx, func_80010D28); };
    play.set_next_stage(5);
    frame();
    // The first frame copies the next stage to the start value and marks the selector as started,
    // with no button held.
    EXPECT_EQ(recomp::load_u32(rdram, game::kSelectorStartValue), 5u);
    EXPECT_EQ(recomp::load_u32(rdram, game::kSelectorStarted), 1u);

    counter(0x34, 3);  // action 13 held
    row(2);
    // The upper half is set on purpose: the sound played is 7, the low 16 bits.
    recomp::store_u32(rdram, game::kSelectorSound, 0x00010007);
    // Confirm, which stays at 1 for the next three frames so that each row is confirmed in turn.
    counter(0x3C, 1);
    frame();
    EXPECT_EQ(fakes.notes.back(), "sound 7 0");
    row(3);
    recomp::store_u32(rdram, game::kSelectorSequence, 2);
    frame();
    EXPECT_EQ(fakes.notes.back(), "music 2 0");
    row(0);
    frame();
    // Confirming row 0 leaves: the pause state becomes 99, the fade turns towards covered and
    // sound 173 plays.
    EXPECT_EQ(recomp::load_u8(rdram, game::kPauseScreenState), 99);
    EXPECT_EQ(game::ScreenFade(rdram, game::kScreenFade).direction(), game::ScreenFade::kTowardsCovered);
    EXPECT_EQ(fakes.notes.back(), "sound 173 0");
    // Confirm has to be released here, or the next leave could come from it and not from the
    // combination.
    counter(0x3C, 0);

    // Actions 0 to 3 together: the leave with the spawn-point selector set, only under action 13.
    recomp::store_u8(rdram, game::kPauseScreenState, 2);
    for (std::uint32_t a = 0; a < 4; a++) counter(4 * a, 5);
    counter(0x34, 0);
    frame();
    EXPECT_EQ(recomp::load_u8(rdram, game::kPauseScreenState), 2);
    counter(0x34, 1);
    frame();
    EXPECT_EQ(recomp::load_u8(rdram, game::kPauseScreenState), 99);
    EXPECT_EQ(play.alternative_start(), 1);

    // A real area in place of 0xFFFF makes the frame store the area's sum, the 77 from area_sum.
    play.set_area(3);
    frame();
    EXPECT_EQ(recomp::load_u32(rdram, game::kSelectorAreaSum), 77u);
}

TEST_F(TestSelectorTest, TheOverlayShowsTheRowsAndABlinkingMarker) {
    const std::uint32_t list_word = 0x80330000;
    recomp::store_u32(rdram, list_word, 0x80340000);
    recomp::store_u32(rdram, game::kHudBlankList, 0x80350000);
    // The halfword at the start of the blank list comes back as the number in "begin 12".
    recomp::store_u16(rdram, 0x80350000, 12);
    // Each label gets an address of its own, so a text note tells which label was drawn.
    for (std::uint32_t w = 0; w < 8; w++) recomp::store_u32(rdram, game::kSelectorLabels + 4 * w, 0x80360000 + w);
    const auto overlay = [&] {
        // Clears the notes first, so each comparison covers a single overlay. The stack pointer
        // must be back where it started after the call.
        fakes.notes.clear();
        recomp::call<void>(rdram, &ctx, func_80010F48, list_word);
        ASSERT_EQ(static_cast<std::uint32_t>(ctx.r[reg::sp]), kTestStackTop);
    };
    overlay();
    EXPECT_TRUE(fakes.notes.empty());  // only on the active pause screen
    recomp::store_u8(rdram, game::kPauseMode, 1);
    recomp::store_u8(rdram, game::kPauseScreenState, 2);
    play.set_next_stage(4);
    play.set_second_area(0xFFFF);
    row(2);
    overlay();
    // Without an area the four rows use labels 0, 1, 6 and 7. The marker comes after them, as the
    // blank list's own address on the selected row 2, and the draw comes last.
    EXPECT_EQ(fakes.notes, (std::vector<std::string>{"begin 12", "number 0 4", "text " + std::to_string(0x80360000) + " 0",
                                               "number 1 0", "text " + std::to_string(0x80360001) + " 1",
                                               "number 2 0", "text " + std::to_string(0x80360006) + " 2",
                                               "number 3 0", "text " + std::to_string(0x80360007) + " 3",
                                               "text " + std::to_string(0x80350000) + " 2", "draw"}));
    // One command was appended, so the list pointer moved on by 8.
    EXPECT_EQ(recomp::load_u32(rdram, list_word), 0x80340008u);
    play.set_area(5);
    recomp::store_u32(rdram, game::kSelectorBlink, 15);  // the 16th frame: the marker hides
    overlay();
    EXPECT_NE(std::find(fakes.notes.begin(), fakes.notes.end(), "number 6 0"), fakes.notes.end());
    // The draw is still last, and the note before it is the last row's label, where the marker
    // would otherwise stand.
    EXPECT_EQ(fakes.notes[fakes.notes.size() - 2], "text " + std::to_string(0x80360004) + " 6");
}

}  // namespace test_selector_test
}  // namespace
