/*
 * Drives func_80012D40, which runs a message conversation one step per call and returns the
 * current page's number from 1, or 0 once the conversation has ended. At the start it locks the
 * character's controls, takes two places in the image pool and asks the message window for the
 * first page; presses of the advance button then hurry or turn pages, and the end undoes the
 * start's changes. A framed conversation also waits for a screen transition and a delay before the
 * first page, and for another transition at the end. The window's and the screen's own updates do
 * not run here, so the tests set their states by hand between steps.
 */
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "recomp/game_code.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "recompiled/world_records.hpp"
#include "support/game_fakes.hpp"
#include "support/game_overrides.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

namespace {

using game::MessageConversation;
using game::MessageWindow;

constexpr std::uint32_t kGroup = 0x80400000;  // group 3's entries
constexpr std::uint32_t kPages = 0x80400100;  // entry 2's page list
// The entry's page count is 2, so the third text lies past its end and should not reach the
// window.
constexpr std::uint32_t kPageTexts[] = {0x80400200, 0x80400300, 0x80400400};
constexpr std::uint32_t kCompanion = 0x80400500;
constexpr std::uint32_t kInput = 0x80401000;  // character 1's PlayerInput
constexpr std::uint8_t kCharacter = 1;
constexpr std::int16_t kObjectSlot = 5;
constexpr std::uint8_t kRevealSpeed = 3;

// The arguments of the layout calls. A plain conversation must leave this empty.
std::vector<std::uint32_t> g_layouts;
void record_layout(std::uint8_t*, RegisterContext* ctx) { g_layouts.push_back(recomp::arg_u32(ctx, reg::a0)); }

// Stages one entry with two pages, a companion picture and a character that can be stopped. The
// flag and callback values chosen here let the tests see both the change at the start and the
// return to the old value at the end.
class MessageConversationTest : public RdramTest {
protected:
    RegisterContext ctx = test::context_with_stack(kTestStackTop);
    test::GameFakes fakes{test::Routine::kStopCharacter};
    test::GameOverrides overrides{{"func_8000B120", record_layout}};
    const MessageWindow window{rdram, game::kMessageWindow};
    const MessageConversation talk{rdram, game::kMessageConversation};
    const game::GameState state{rdram, game::kGameState};
    const game::ScreenWindow screen{rdram, game::kScreenWindow};
    const game::PlayerInput input{rdram, kInput};
    const game::GameObject character{
        game::GameObject::element(rdram, game::kGameObjects, static_cast<std::uint32_t>(kObjectSlot))};
    const game::GamePool pool{rdram, game::kImagePool};

    MessageConversationTest() {
        g_layouts.clear();
        recomp::store_u32(rdram, game::kMessageGroupTable + 4 * 3, kGroup);
        // Entry 2 of group 3, the pair that step() asks for.
        const game::MessageEntry entry(rdram, kGroup + 2 * game::MessageEntry::kSize);
        entry.set_page_count(2);
        entry.set_pages(kPages);
        for (std::uint32_t i = 0; i < 3; i++) recomp::store_u32(rdram, kPages + 4 * i, kPageTexts[i]);

        const game::ImageElement companion(rdram, kCompanion);
        companion.set_width(40);
        companion.set_height(30);
        companion.set_visible(1);
        recomp::store_u32(rdram, game::kCompanionElement, kCompanion);

        const game::PlayState play(rdram, game::kPlayState);
        play.set_current_character(kCharacter);
        play.set_hold_counters(kCharacter, input.hold_address(0));
        play.set_reveal_speed(kRevealSpeed);
        game::CharacterRecord::element(rdram, game::kCharacterRecords, kCharacter).set_object_slot(kObjectSlot);
        // The end of a conversation clears 0x4000, and the lowest bit shows that the other flags
        // are kept.
        character.set_flags(0x4001);
        state.set_callback_bits(0x31);
        state.set_frame_clear_bits(0x02);
        // A framed conversation takes one of these timers for its delay, so they have to be marked
        // free beforehand.
        for (std::uint32_t i = 0; i < 16; i++) game::RetraceTimer::element(rdram, game::kRetraceTimers, i).set_free(1);
    }

    // The low nibble of the options selects the framed kind, and the high nibble forces the start
    // without waiting for the character to stop.
    std::uint32_t step(std::uint32_t options = 0) {
        return recomp::call<std::uint32_t>(rdram, &ctx, func_80012D40, 3u, 2u, options);
    }
    // Counter 15 is the advance button; any nonzero count means that it is held.
    void hold(bool held) { input.set_hold(15, held ? 4 : 0); }
    // Releases the button, then presses it: two steps.
    std::uint32_t press() {
        // A press counts only after a step has seen the button up, so the release needs a step of
        // its own. Going straight to held would look like the same long press.
        hold(false);
        step();
        hold(true);
        return step();
    }
    bool running() const { return recomp::load_u8(rdram, game::kConversationRunning) != 0; }
    std::vector<std::uint8_t> locks() const {
        std::vector<std::uint8_t> out;
        for (std::uint32_t a = 0; a < 16; a++) out.push_back(input.lock(a));
        return out;
    }
    // Only inputs 0 to 5 and 14 are locked. The advance button, 15, has to stay free or the pages
    // could not be turned.
    static std::vector<std::uint8_t> locked(std::uint8_t v) { return {v, v, v, v, v, v, 0, 0, 0, 0, 0, 0, 0, 0, v, 0}; }
};

TEST_F(MessageConversationTest, APlainConversationLocksTheCharacterShowsItsPagesAndEndsOnTheLastPress) {
    hold(true);  // held at the start: the first page cannot be skipped by that press
    EXPECT_EQ(step(), 1u);
    EXPECT_TRUE(running());
    EXPECT_EQ(locks(), locked(1));
    EXPECT_EQ(window.text(), kPageTexts[0]);
    EXPECT_EQ(window.state(), MessageWindow::kPageRequested);
    EXPECT_EQ(window.speed(), kRevealSpeed);
    EXPECT_EQ(window.conversation_flags(), 0x21);
    // Bit 0 is taken out of the callback bits and put into the frame clear bits for the length of
    // the conversation; the end puts both back to 0x31 and 0x02.
    EXPECT_EQ(state.callback_bits(), 0x30);
    EXPECT_EQ(state.frame_clear_bits(), 0x03);
    EXPECT_EQ(screen.flags() & game::ScreenWindow::kLeaveGameState, 1);
    EXPECT_EQ(talk.page_count(), 2);
    EXPECT_EQ(talk.released(), 0);
    EXPECT_EQ(pool.in_use(), 2);
    const game::ImageElement portrait(rdram, game::kPortraitElement);
    EXPECT_EQ(portrait.sort_key(), 200);
    EXPECT_EQ(portrait.visible(), 0);
    const game::ImageElement companion(rdram, kCompanion);
    // The companion is 40 by 30 and is placed at 16, 180, so its right and bottom edges are 56 and
    // 210. It was visible before and is hidden now.
    EXPECT_EQ(std::vector<int>({companion.x(), companion.y(), companion.right(), companion.bottom(),
                                companion.sort_key(), companion.visible()}),
              std::vector<int>({16, 180, 56, 210, 10, 0}));

    window.set_state(MessageWindow::kRevealing);
    EXPECT_EQ(step(), 1u);  // still held since the start: no press
    EXPECT_EQ(window.speed(), kRevealSpeed);
    EXPECT_EQ(press(), 1u);  // a press during the typewriter runs the page out
    // Speed 1 in place of the usual 3 lets the rest of the page run out; the next page gets the
    // speed 3 again.
    EXPECT_EQ(window.speed(), 1);

    window.set_state(MessageWindow::kComplete);
    EXPECT_EQ(step(), 1u);  // the press that ran the page out does not turn it
    EXPECT_EQ(press(), 2u);
    EXPECT_EQ(window.text(), kPageTexts[1]);
    EXPECT_EQ(window.state(), MessageWindow::kPageRequested);
    EXPECT_EQ(window.speed(), kRevealSpeed);

    window.set_state(MessageWindow::kComplete);
    hold(false);
    EXPECT_EQ(step(), 2u);
    hold(true);
    EXPECT_EQ(step(), 0u);  // the press that ends it
    EXPECT_FALSE(running());
    // The end leaves 10 in the advance button's counter in place of the 4 that the test put there.
    EXPECT_EQ(input.hold(15), 10);
    EXPECT_EQ(locks(), locked(0));
    EXPECT_EQ(character.flags(), 0x0001u);
    EXPECT_EQ(window.state(), MessageWindow::kClosed);
    EXPECT_EQ(window.conversation_flags(), 0);
    EXPECT_EQ(window.x(), 75);
    EXPECT_EQ(window.y(), 183);
    EXPECT_EQ(state.callback_bits(), 0x31);
    EXPECT_EQ(state.frame_clear_bits(), 0x02);
    EXPECT_EQ(screen.flags() & game::ScreenWindow::kLeaveGameState, 0);
    EXPECT_EQ(pool.in_use(), 0);
    EXPECT_EQ(fakes.noted("stop character").size(), 1u);
    EXPECT_TRUE(g_layouts.empty());
}

TEST_F(MessageConversationTest, ACharacterThatCannotStopKeepsItWaitingUnlessTheHighNibbleForcesTheStart) {
    // The character refuses to stop, so each step asks once more and changes nothing: no locks, no
    // page, but still 1 as the answer.
    fakes.stop_answer = 0;
    EXPECT_EQ(step(), 1u);
    EXPECT_EQ(step(), 1u);
    EXPECT_FALSE(running());
    EXPECT_EQ(locks(), locked(0));
    EXPECT_EQ(window.state(), 0);
    EXPECT_EQ(fakes.noted("stop character").size(), 2u);

    // The count of stop requests stays at 2: a forced start does not ask the character at all.
    EXPECT_EQ(step(0x10), 1u);
    EXPECT_EQ(fakes.noted("stop character").size(), 2u);
    EXPECT_TRUE(running());
    EXPECT_EQ(window.state(), MessageWindow::kPageRequested);
}

TEST_F(MessageConversationTest, AFramedConversationWaitsForTheLayoutAndTheDelayAndEndsAfterTheClosingTransition) {
    EXPECT_EQ(step(1), 1u);
    EXPECT_EQ(g_layouts, std::vector<std::uint32_t>{2});
    EXPECT_EQ(screen.kind(), game::ScreenWindow::kTowardsB);
    EXPECT_EQ(screen.duration(), 10);
    EXPECT_EQ(talk.mode(), MessageConversation::kFramedWaiting);
    EXPECT_EQ(talk.start_delay(), 60);  // 0 became the default
    // The timer is the one the conversation noted for itself, and it must be taken as long as the
    // delay runs.
    const game::RetraceTimer timer = game::RetraceTimer::element(rdram, game::kRetraceTimers, talk.timer());
    EXPECT_EQ(timer.free(), 0);
    EXPECT_EQ(timer.period(), 60u);
    EXPECT_EQ(timer.kind(), game::RetraceTimer::kStartFromZero);
    EXPECT_EQ(timer.step(), 1);
    EXPECT_EQ(window.state(), 0);  // no page before the delay

    for (int i = 0; i < 5; i++) EXPECT_EQ(step(), 1u);  // the layout is still moving: no count
    screen.set_kind(game::ScreenWindow::kIdle);
    // 59 settled steps must not open the page. ASSERT ends the test at the first wrong step, so a
    // page that opens early is not reported again and again.
    for (int i = 1; i < 60; i++) ASSERT_EQ(step(), 1u) << i;
    EXPECT_EQ(window.state(), 0);
    EXPECT_EQ(step(), 1u);  // the 60th call after the layout settled opens the first page
    EXPECT_EQ(window.state(), MessageWindow::kPageRequested);
    EXPECT_EQ(window.text(), kPageTexts[0]);
    EXPECT_EQ(talk.mode(), MessageConversation::kFramedRunning);
    EXPECT_EQ(timer.free(), 1);

    window.set_state(MessageWindow::kComplete);
    EXPECT_EQ(press(), 2u);
    window.set_state(MessageWindow::kComplete);
    hold(false);
    step();
    hold(true);
    EXPECT_EQ(step(), 3u);  // the last press starts the closing transition, past the last page
    EXPECT_EQ(g_layouts, (std::vector<std::uint32_t>{2, 2}));
    EXPECT_EQ(screen.kind(), game::ScreenWindow::kTowardsA);
    EXPECT_EQ(talk.end_pending(), 1);
    // The pictures are given back when the closing transition starts, but the conversation counts
    // as running until the transition is over.
    EXPECT_EQ(pool.in_use(), 0);
    EXPECT_EQ(window.x(), 75);
    EXPECT_TRUE(running());

    EXPECT_EQ(step(), 3u);
    // The end waits for the screen to be idle; until then the steps keep returning 3.
    screen.set_kind(game::ScreenWindow::kIdle);
    EXPECT_EQ(step(), 0u);
    EXPECT_FALSE(running());
    EXPECT_EQ(input.hold(15), 10);
    EXPECT_EQ(locks(), locked(0));
    EXPECT_EQ(pool.in_use(), 0);
}

TEST_F(MessageConversationTest, AWindowResetUnderTheConversationEndsItAtOnce) {
    hold(true);
    step();
    // The window is closed from outside, as a reset would do, while the conversation still
    // believes that its page is open.
    window.set_state(MessageWindow::kClosed);
    EXPECT_EQ(step(), 0u);
    EXPECT_FALSE(running());
    EXPECT_EQ(locks(), locked(0));
    EXPECT_EQ(character.flags(), 0x0001u);
    EXPECT_EQ(pool.in_use(), 0);
    EXPECT_EQ(state.callback_bits(), 0x31);
    // Unlike the normal end, the advance counter and the layout's flag stay.
    EXPECT_EQ(input.hold(15), 4);
    EXPECT_EQ(screen.flags() & game::ScreenWindow::kLeaveGameState, 1);
}

TEST_F(MessageConversationTest, AFullPoolOrADamagedGroupAddressDoesNotStopTheConversation) {
    // A pool with room for 0 elements makes the portrait's request fail, which is recorded as slot
    // -1.
    recomp::call(rdram, &ctx, func_800151B4, game::kImagePool.address, game::kImagePoolElements.address, game::kImagePoolHandles.address, 0u);
    window.set_conversation_flags(MessageWindow::kPoolReady);  // the empty pool stays
    recomp::store_u32(rdram, game::kMessageGroupTable + 4 * 3, 0x00000010);
    const game::ImageElement portrait(rdram, game::kPortraitElement);
    // A normal start sets the sort key to 200. The 7 has to survive, because without a slot the
    // portrait must not be written.
    portrait.set_sort_key(7);
    EXPECT_EQ(step(), 1u);
    EXPECT_EQ(talk.portrait_slot(), -1);
    EXPECT_EQ(portrait.sort_key(), 7);
    EXPECT_EQ(window.text(), 0u);  // the window refuses a page it cannot read
    window.set_state(MessageWindow::kClosed);
    EXPECT_EQ(step(), 0u);
    EXPECT_FALSE(running());
}

}  // namespace
