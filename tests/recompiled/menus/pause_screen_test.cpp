/*
 * Runs the pause routine func_8000EF48 one frame per call on staged RDRAM and checks the state
 * bytes, the fade and the calls it makes. A pause passes from the darkening (mode 0) to the screen
 * (mode 1), whose own state goes from set-up through active to a way out, and a resume then
 * brightens through transition 2. Nothing here advances the fade, so a test must store the fade
 * state that a step waits for before it calls the next frame. The callees are replaced by
 * recorders that append to one shared list of notes, which tests clear before the frame they want
 * to look at.
 */
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recomp/game_code.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "support/game_fakes.hpp"
#include "support/game_overrides.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

namespace {
namespace pause_screen_test {


// Each argument is written as a signed decimal with a space before it, so an RDRAM address such as
// 0x8020C820 appears as -2145335264. A count of 0 gives an empty text and leaves the bare name as
// the note.
std::string args(RegisterContext* ctx, int count) {
    std::string text;
    for (int r = 0; r < count; r++) text += " " + std::to_string(recomp::arg_s32(ctx, reg::a0 + r));
    return text;
}
// Name and argument count are template parameters, so each recorder is a plain function of its own
// that fits the override table without captured state.
template <const char* Name, int Args>
void record(std::uint8_t*, RegisterContext* ctx) {
    test::note(Name + args(ctx, Args));
}
// These are named arrays because a string literal cannot be a template argument.
constexpr char kPicture[] = "picture", kOpen[] = "open",
               kStep[] = "step", kClose[] = "close", kRespawn[] = "respawn",
               kSelector[] = "selector", kRomRead[] = "rom", kChannelsQuiet[] = "quiet", kChannelsBack[] = "back";

// Within a block, action n is the signed word at 4 * n. The words at 0xC0 and 0xC4 belong to the
// stick: positive is right and up, negative is left and down.
constexpr std::uint32_t kHoldCounters = 0x80300000;  // four characters, 0x100 apart

class PauseScreenTest : public RdramTest {
protected:
    RegisterContext ctx = test::context_with_stack(kTestStackTop);
    // What the screen asked of its callees, in order ("music volume 12000 0", "sound 186 0" ...); its
    // spawns hand out slot 17.
    test::GameFakes fakes{test::Routine::kPlaySound, test::Routine::kSetMusicVolume, test::Routine::kSpawn,
                          test::Routine::kSetBehaviour};
    // The number beside each name is how many arguments go into the note, so expected texts must
    // change together with it.
    test::GameOverrides overrides{{"func_80008EFC", record<kChannelsQuiet, 0>},
                                  {"func_80008F40", record<kChannelsBack, 0>},
                                  {"func_8001392C", record<kPicture, 1>},
                                  {"func_80088640", record<kOpen, 0>},
                                  {"func_80088844", record<kStep, 1>},
                                  {"func_800887C4", record<kClose, 0>},
                                  {"func_80076768", record<kRespawn, 0>},
                                  {"func_80010D28", record<kSelector, 0>},
                                  {"func_800111F0", record<kRomRead, 3>}};
    // These three are views on the same RDRAM that the routine works on, so a value set through
    // them is what the next frame reads.
    const game::PlayState play{rdram, game::kPlayState};
    const game::ScreenFade fade{rdram, game::kScreenFade};
    const game::ImageElement image{rdram, game::kPortraitElement};

    PauseScreenTest() {
        fakes.next_slot = 17;
        for (std::uint32_t k = 0; k < 4; k++) play.set_hold_counters(k, kHoldCounters + 0x100 * k);
        recomp::call<void>(rdram, &ctx, func_800151B4, game::kImagePool.address, game::kImagePoolElements.address,
                           game::kImagePoolHandles.address, 88);
        // The 48 by 16 size and the position (10, 20) let the tests work out the edges: moved to x
        // 136 the right edge is 184, and back at x 10 it is 58.
        image.set_width(48);
        image.set_height(16);
        image.set_x(10);
        image.set_y(20);
        // Picture numbers start at 50, so a note gives away its selection: "picture 52" belongs to
        // selection 2. Six entries cover selections 0 to 5.
        for (std::uint32_t s = 0; s < 6; s++) recomp::store_u8(rdram, game::kPausePictures + s, 50 + s);
    }

    std::uint8_t byte(std::uint32_t symbol) const { return recomp::load_u8(rdram, symbol); }
    void set_counter(std::uint32_t character, std::uint32_t offset, std::int32_t v) const {
        recomp::store_s32(rdram, kHoldCounters + 0x100 * character + offset, v);
    }
    // The counter keeps its value over later frames, so the action stays held until it is
    // overwritten or release_all() runs.
    void press(std::uint32_t character, std::uint32_t action, std::int32_t v = 1) const {
        set_counter(character, 4 * action, v);
    }
    void release_all() const {
        for (std::uint32_t a = kHoldCounters; a < kHoldCounters + 0x400; a += 4) recomp::store_u32(rdram, a, 0);
    }
    // Runs one frame. The stack pointer must come back to where it started; a failed ASSERT here
    // ends this helper but not the test that called it.
    void pause() {
        recomp::call<void>(rdram, &ctx, func_8000EF48);
        ASSERT_EQ(static_cast<std::uint32_t>(ctx.r[reg::sp]), kTestStackTop);
    }
    // Looks for the whole note, arguments included, at any position; "step" alone does not match
    // "step 2".
    bool called(const std::string& call) const {
        return std::find(fakes.notes.begin(), fakes.notes.end(), call) != fakes.notes.end();
    }

    // From play to the active pause screen: darken, open, brighten.
    void open_pause_screen() {
        // Needs mode, transition and screen state at 0. The stored fade states end the two waits:
        // covered takes the mode from 0 to 1, and idle takes the screen state from 1 to 2.
        fade.set_state(game::ScreenFade::kIdle);
        pause();  // the pause begins
        fade.set_state(game::ScreenFade::kFinishedCovered);
        pause();  // mode 1
        pause();  // set up
        fade.set_state(game::ScreenFade::kIdle);
        pause();  // active
        ASSERT_EQ(byte(game::kPauseScreenState), 2);
        // Drops the notes of the opening, so a test sees just what it causes afterwards.
        fakes.notes.clear();
    }
};

TEST_F(PauseScreenTest, APauseDarkensOpensAndBrightens) {
    game::ScreenWindow(rdram, game::kScreenWindow).set_kind(5);
    pause();
    EXPECT_EQ(play.pause(), 0);  // no pause while a window animation runs
    EXPECT_TRUE(fakes.notes.empty());

    game::ScreenWindow(rdram, game::kScreenWindow).set_kind(0);
    // Selection 2 and character 1 differ from each other, so a mix-up of the two saved values
    // would show.
    play.set_progress_index(2);
    play.set_current_character(1);
    pause();
    EXPECT_EQ(play.pause(), 1);
    EXPECT_EQ(fakes.notes, (std::vector<std::string>{"music volume 12000 0", "sound 186 0"}));
    EXPECT_EQ(fade.colour(), 1);
    EXPECT_EQ(fade.direction(), game::ScreenFade::kTowardsCovered);
    EXPECT_EQ(fade.state(), 1);
    // Both are saved because the screen can change them: the stick moves the selection, and a
    // confirming controller becomes the current character.
    EXPECT_EQ(recomp::load_u16(rdram, game::kPauseSavedSelection), 2);
    EXPECT_EQ(recomp::load_u16(rdram, game::kPauseSavedCharacter), 1);

    pause();
    EXPECT_EQ(byte(game::kPauseMode), 0);  // waits for the fade
    fade.set_state(game::ScreenFade::kFinishedCovered);
    pause();
    EXPECT_EQ(byte(game::kPauseMode), 1);

    // The set-up happens while the picture is still covered; in the same frame the fade is turned
    // towards clear.
    fakes.notes.clear();
    pause();
    EXPECT_EQ(fakes.notes, (std::vector<std::string>{"open", "step 2", "picture 52"}));
    EXPECT_EQ(image.x(), 136);
    EXPECT_EQ(image.y(), 84);
    EXPECT_EQ(image.right(), 184);
    EXPECT_EQ(image.bottom(), 100);
    // The portrait's old x is kept here, and resuming puts it back.
    EXPECT_EQ(recomp::load_u16(rdram, game::kPauseImageX), 10);
    EXPECT_EQ(play.draw_skip(), 0x000B);
    EXPECT_EQ(recomp::load_u16(rdram, game::kObjectGroupThreshold), 0x0100);
    EXPECT_EQ(fade.direction(), game::ScreenFade::kTowardsClear);
    EXPECT_EQ(byte(game::kPauseScreenState), 1);
}

// Storing mode 0 with transition 1 goes straight to the wait for the cover, the step that sets the
// cursor. Floors 1 and 3 allow position 0, floor 2 starts at 1, and the other values tried, 0 and
// 7, start at 2.
TEST_F(PauseScreenTest, TheLowestCursorComesFromThePlayState) {
    for (const auto& [floor, lowest] : {std::pair{1, 0}, {3, 0}, {2, 1}, {0, 2}, {7, 2}}) {
        recomp::store_u8(rdram, game::kPauseMode, 0);
        recomp::store_u8(rdram, game::kPauseTransition, 1);
        play.set_cursor_floor(static_cast<std::uint8_t>(floor));
        fade.set_state(game::ScreenFade::kFinishedCovered);
        pause();
        EXPECT_EQ(byte(game::kPauseCursor), lowest) << floor;
        EXPECT_EQ(recomp::load_u16(rdram, game::kPauseLowestCursor), lowest) << floor;
    }
}

TEST_F(PauseScreenTest, TheCursorWrapsAndHeldSticksRepeatEveryElevenCounts) {
    play.set_cursor_floor(2);  // lowest position 1
    open_pause_screen();
    EXPECT_EQ(byte(game::kPauseCursor), 1);
    set_counter(3, 0xC4, 1);  // up from the lowest position wraps to 3
    pause();
    EXPECT_EQ(byte(game::kPauseCursor), 3);
    EXPECT_TRUE(called("sound 38 0"));
    set_counter(3, 0xC4, -1);  // down from 3 wraps to the lowest
    pause();
    EXPECT_EQ(byte(game::kPauseCursor), 1);

    // Holding down: moves at 1, 20, then every 11 counts (a counter of 21 goes back to 10).
    release_all();
    // With positions 1 to 3 each move changes the cursor, so comparing it before and after a frame
    // finds them all.
    std::vector<int> moves;
    for (int count = 1; count <= 45; count++) {
        // The counter is read back each time because the routine rewrites it. Moves come at -1 and
        // -20; at count 21 the value -21 becomes -10, which reaches -20 again at count 31 and,
        // after the next reset, at 42.
        const std::int32_t before = recomp::load_s32(rdram, kHoldCounters + 0xC4);
        set_counter(0, 0xC4, count == 1 ? -1 : before - 1);
        const std::uint8_t cursor = byte(game::kPauseCursor);
        pause();
        if (byte(game::kPauseCursor) != cursor) moves.push_back(count);
    }
    EXPECT_EQ(moves, (std::vector<int>{1, 20, 31, 42}));

    // A magnitude of 20 is left alone and anything beyond it is set to 10 with its sign kept. The
    // 300 shows that 10 is stored, not that 11 is subtracted.
    const struct {
        std::int32_t in, out;
    } limits[] = {{21, 10}, {20, 20}, {-21, -10}, {-20, -20}, {300, 10}};
    for (const auto& c : limits) {
        set_counter(2, 0xC0, c.in);
        recomp::call<void>(rdram, &ctx, func_8000EE60);
        EXPECT_EQ(recomp::load_s32(rdram, kHoldCounters + 0x200 + 0xC0), c.out) << c.in;
    }
}

TEST_F(PauseScreenTest, TheSelectionWrapsOverFourOrFiveValues) {
    play.set_cursor_floor(1);
    open_pause_screen();
    // The counter goes back to 0 after the frame, so each call is a fresh push and not a held
    // stick.
    const auto right = [&] {
        set_counter(1, 0xC0, 1);
        pause();
        set_counter(1, 0xC0, 0);
        return play.progress_index();
    };
    const auto left = [&] {
        set_counter(1, 0xC0, -1);
        pause();
        set_counter(1, 0xC0, 0);
        return play.progress_index();
    };
    // Without the progress bit set below, the selection runs from 0 to 4 and wraps; with it,
    // position 5 is added.
    for (int expected : {1, 2, 3, 4, 0}) EXPECT_EQ(right(), expected);
    EXPECT_EQ(left(), 4);
    EXPECT_TRUE(called("picture 54"));
    play.set_progress(std::uint64_t{0x1000} << 32);
    EXPECT_EQ(right(), 5);
    EXPECT_EQ(right(), 0);
    EXPECT_EQ(left(), 5);
}

// Controllers 2 and 3 confirm in the same frame and 2 wins. The cursor position picks the next
// screen state: 1 gives 5, 2 gives 6 and 3 gives 4.
TEST_F(PauseScreenTest, TheLowestConfirmingControllerChoosesTheWayOut) {
    struct Case {
        std::uint8_t cursor;
        std::uint8_t state;
    };
    for (const Case c : {Case{1, 5}, Case{2, 6}, Case{3, 4}}) {
        recomp::store_u8(rdram, game::kPauseScreenState, 2);
        recomp::store_u8(rdram, game::kPauseMode, 1);
        recomp::store_u8(rdram, game::kPauseCursor, c.cursor);
        release_all();
        press(3, 15);
        press(2, 15);
        fakes.notes.clear();
        pause();
        EXPECT_EQ(play.current_character(), 2) << int{c.cursor};
        EXPECT_EQ(byte(game::kPauseScreenState), c.state);
        EXPECT_TRUE(called("sound 173 0"));
        EXPECT_FALSE(called("step " + std::to_string(c.cursor)));  // nothing else this frame
    }
}

TEST_F(PauseScreenTest, ResumingReloadsTheStageAndCopiesAChangedCharacter) {
    play.set_stage(4);
    play.set_cursor_floor(1);
    open_pause_screen();
    // Character 3 resumes: its block takes character 0's, and its object learns its number.
    const std::uint32_t block0 = game::kCharacterRecords + 8;
    const std::uint32_t block3 = game::kCharacterRecords + 8 + 3 * 104;
    // Every byte of a word holds that word's index, so a skipped or shifted word in the copy would
    // show.
    for (std::uint32_t b = 0; b < 104; b += 4) recomp::store_u32(rdram, block0 + b, 0x01010101u * (b / 4));
    // Written after the pattern, which covers this field too. It is the object slot, and through
    // the copied block the resume finds object 9 and gives it character 3.
    recomp::store_s16(rdram, block0 + 0x48, 9);
    press(3, 12);
    pause();
    EXPECT_EQ(byte(game::kPauseScreenState), 3);
    EXPECT_EQ(play.current_character(), 3);
    EXPECT_TRUE(called("sound 185 0") && called("music volume 20000 0") && called("back"));

    fakes.notes.clear();
    fade.set_state(game::ScreenFade::kFinishedCovered);
    pause();
    // The block is read before any other noted call of the frame.
    EXPECT_EQ(fakes.notes[0], "rom 3572480 -2145335264 93856");  // 0x368300 to 0x8020C820, 0x16EA0 bytes
    EXPECT_TRUE(called("close"));
    // The selection is the one the pause began with, so the characters stay as they are.
    EXPECT_FALSE(called("respawn"));
    for (std::uint32_t b = 0; b < 104; b += 4) EXPECT_EQ(recomp::load_u32(rdram, block3 + b), recomp::load_u32(rdram, block0 + b));
    EXPECT_EQ(game::GameObject::element(rdram, game::kGameObjects, 9).character(), 3);
    EXPECT_EQ(image.x(), 10);
    EXPECT_EQ(image.right(), 58);
    EXPECT_EQ(play.draw_skip(), 0);
    EXPECT_EQ(byte(game::kPauseMode), 0);
    EXPECT_EQ(byte(game::kPauseTransition), 2);

    pause();  // brighten
    EXPECT_EQ(fade.direction(), game::ScreenFade::kTowardsClear);
    fade.set_state(game::ScreenFade::kIdle);
    pause();
    EXPECT_EQ(play.pause(), 0);
    EXPECT_EQ(byte(game::kPauseTransition), 0);

    // A changed selection spawns the characters anew; stage 2 loads no block.
    play.set_stage(2);
    open_pause_screen();
    // Has to follow the opening, which saves the selection; set earlier, it would count as
    // unchanged.
    play.set_progress_index(3);
    release_all();
    press(0, 12);
    pause();
    fade.set_state(game::ScreenFade::kFinishedCovered);
    fakes.notes.clear();
    pause();
    EXPECT_TRUE(called("respawn"));
    // The empty check comes first so that notes[0] is not read from an empty list.
    EXPECT_FALSE(fakes.notes.empty() || fakes.notes[0].rfind("rom", 0) == 0);
}

TEST_F(PauseScreenTest, LeavingAsksTheGameLoopToEndTheStage) {
    // State 5 is what a confirm on position 1 gives; 99 is a value that no confirm tried above
    // gives, and it leaves the stage as well. State 5 makes the current stage the next one, clears
    // the cull override and keeps the play kind, while 99 keeps the first two and zeroes the play
    // kind.
    for (const std::uint8_t way : {5, 99}) {
        // Set again on each pass because leaving overwrites some of these values.
        play.set_stage(13);
        play.set_next_stage(4);
        play.set_play_kind(7);
        recomp::store_u16(rdram, game::kCullOverride, 1);
        open_pause_screen();
        recomp::store_u8(rdram, game::kPauseScreenState, way);
        fade.set_state(game::ScreenFade::kFinishedCovered);
        pause();
        const game::GameState state(rdram, game::kGameState);
        EXPECT_EQ(state.leave_request(), 1u);
        EXPECT_EQ(state.leave_retraces(), 20u);
        EXPECT_EQ(play.pause(), 0);
        EXPECT_EQ(play.draw_skip(), 0x0060);
        EXPECT_EQ(byte(game::kPauseMode), 0);
        EXPECT_EQ(byte(game::kPauseScreenState), 0);
        EXPECT_EQ(play.next_stage(), way == 5 ? 13 : 4);
        EXPECT_EQ(recomp::load_u16(rdram, game::kCullOverride), way == 5 ? 0 : 1);
        EXPECT_EQ(play.play_kind(), way == 5 ? 7 : 0);
        EXPECT_TRUE(called("music volume 20000 0"));
    }
}

TEST_F(PauseScreenTest, TheHandOverSpawnsItsObjectOrResumesWithoutASlot) {
    open_pause_screen();
    recomp::store_u8(rdram, game::kPauseScreenState, 6);
    fade.set_state(game::ScreenFade::kFinishedCovered);
    pause();
    ASSERT_EQ(fakes.spawned.size(), 1u);
    EXPECT_EQ(std::make_tuple(fakes.spawned[0].kind, fakes.spawned[0].type), std::make_tuple(6u, 395u));
    EXPECT_TRUE(called("install 17 0x8007CE34"));
    EXPECT_EQ(game::GameObject::element(rdram, game::kGameObjects, 17).group(), 310);
    // In mode 2 the routine does nothing more, as the next frame's empty notes show.
    EXPECT_EQ(byte(game::kPauseMode), 2);
    fakes.notes.clear();
    pause();
    EXPECT_TRUE(fakes.notes.empty());  // handed over: other code moves on

    fakes.next_slot = -1;
    // The hand-over left mode 2, in which the screen would not open, so the three bytes go back to
    // their starting values.
    recomp::store_u8(rdram, game::kPauseMode, 0);
    recomp::store_u8(rdram, game::kPauseTransition, 0);
    recomp::store_u8(rdram, game::kPauseScreenState, 0);
    open_pause_screen();
    recomp::store_u8(rdram, game::kPauseScreenState, 6);
    fade.set_state(game::ScreenFade::kFinishedCovered);
    // The message on stderr is part of the expected result. With slot -1 no behaviour may be
    // installed, and the game resumes instead of waiting for an object that does not exist.
    testing::internal::CaptureStderr();
    pause();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no free object slot"), std::string::npos);
    EXPECT_FALSE(called("install -1 0x8007CE34"));
    EXPECT_EQ(byte(game::kPauseMode), 0);
    EXPECT_EQ(byte(game::kPauseTransition), 2);
}

TEST_F(PauseScreenTest, TheTestSelectorTakesTheFrameWhileItsActionIsHeld) {
    open_pause_screen();
    press(0, 13);
    pause();
    EXPECT_TRUE(fakes.notes.empty() || !called("selector"));
    // The action is still held from the frame before, so the switch is the one thing that changes.
    // The exact list also shows that the screen's own step does not run in this frame.
    recomp::store_u16(rdram, game::kDebugSwitch, 0x0008);
    fakes.notes.clear();
    pause();
    EXPECT_EQ(fakes.notes, (std::vector<std::string>{"selector", "music volume 20000 0", "quiet"}));
}

}  // namespace pause_screen_test
}  // namespace
