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
namespace options_screen_test {

template <const char* Name>
void record(std::uint8_t*, RegisterContext* ctx) {
    test::note(std::string(Name) + " " + std::to_string(recomp::arg_s32(ctx, reg::a0)));
}
constexpr char kOpen[] = "open", kStep[] = "step", kClose[] = "close",
               kRestore[] = "restore", kFlatten[] = "flatten", kFeatures[] = "features";

constexpr std::uint32_t kHoldCounters = 0x80300000;

class OptionsScreenTest : public RdramTest {
protected:
    RegisterContext ctx = test::context_with_stack(kTestStackTop);
    // What the screen asked of its callees, in order ("sound 38 0", "step 1" ...).
    test::GameFakes fakes{test::Routine::kPlaySound};
    test::GameOverrides overrides{{"func_80088A80", record<kOpen>},
                                  {"func_80088CC4", record<kStep>},      {"func_80088C64", record<kClose>},
                                  {"func_8000741C", record<kRestore>},   {"func_800074A8", record<kFlatten>},
                                  {"osViSetSpecialFeatures_recomp", record<kFeatures>}};
    const game::PlayState play{rdram, game::kPlayState};
    const game::ScreenFade fade{rdram, game::kScreenFade};

    OptionsScreenTest() {
        play.set_current_character(2);
        for (std::uint32_t k = 0; k < 4; k++) play.set_hold_counters(k, k == 2 ? kHoldCounters : kHoldCounters + 0x1000);
    }
    std::int32_t frame(std::uint32_t kind) {
        const auto v0 = recomp::call<std::int32_t>(rdram, &ctx, func_80010208, kind);
        EXPECT_EQ(static_cast<std::uint32_t>(ctx.r[reg::sp]), kTestStackTop);
        return v0;
    }
    void counter(std::uint32_t offset, std::int32_t v) const { recomp::store_s32(rdram, kHoldCounters + offset, v); }
    std::uint8_t cursor() const { return recomp::load_u8(rdram, game::kOptionsCursor); }
    void open(std::uint32_t kind) {
        recomp::store_u8(rdram, game::kOptionsState, 0);
        frame(kind);
        fade.set_state(game::ScreenFade::kIdle);
        frame(kind);
        ASSERT_EQ(recomp::load_u8(rdram, game::kOptionsState), 2);
        fakes.notes.clear();
    }
    // One frame with the stick at (x, y) for that frame only.
    std::int32_t tap(std::uint32_t kind, std::int32_t x, std::int32_t y) {
        counter(0xC0, x);
        counter(0xC4, y);
        const auto v0 = frame(kind);
        counter(0xC0, 0);
        counter(0xC4, 0);
        return v0;
    }
    bool called(const std::string& c) const { return std::find(fakes.notes.begin(), fakes.notes.end(), c) != fakes.notes.end(); }
};

TEST_F(OptionsScreenTest, CursorsRunOverTheKindsItems) {
    struct Case {
        std::uint32_t kind;
        std::vector<int> down;  // cursor after each down tap, from the start
        int up_from_start;
    };
    const Case cases[] = {
        {0, {2, 3, 4, 1}, 4},
        {0x101, {2, 3, 4, 1}, 4},  // only the low byte counts
        {2, {1, 2, 3, 4, 0}, 4},
        {3, {1, 2, 3, 0}, 3},
    };
    for (const Case& c : cases) {
        open(c.kind);
        const int start = cursor();
        for (int expected : c.down) {
            tap(c.kind, 0, -1);
            EXPECT_EQ(cursor(), expected) << c.kind;
        }
        EXPECT_EQ(cursor(), start);
        tap(c.kind, 0, 1);
        EXPECT_EQ(cursor(), c.up_from_start) << c.kind;
    }
}

TEST_F(OptionsScreenTest, OptionsTakeEffectWhileTheCursorRestsOnThem) {
    open(0);  // cursor on item 1
    recomp::store_u32(rdram, game::kMusicChannelsRestored, 1);
    tap(0, 1, 0);
    EXPECT_EQ(play.options(), 0x02);
    EXPECT_TRUE(called("flatten 0") && called("sound 38 0"));
    fakes.notes.clear();
    tap(0, 1, 0);  // already on: the sound again, nothing else
    EXPECT_EQ(fakes.notes, (std::vector<std::string>{"sound 38 0", "step 1"}));
    tap(0, -1, 0);
    EXPECT_EQ(play.options(), 0);
    EXPECT_TRUE(called("restore 0"));

    tap(0, 0, -1);  // item 2
    tap(0, 1, 0);
    EXPECT_EQ(play.reveal_speed(), 5);
    tap(0, -1, 0);
    EXPECT_EQ(play.reveal_speed(), 10);

    tap(0, 0, -1);  // item 3: the video features every frame
    fakes.notes.clear();
    frame(0);
    frame(0);
    EXPECT_EQ(std::count(fakes.notes.begin(), fakes.notes.end(), "features 86"), 2);
    tap(0, 1, 0);
    EXPECT_TRUE(called("features 85"));
}

TEST_F(OptionsScreenTest, ClosingReturnsItsResultOnceTheFadeCovers) {
    struct Case {
        std::uint32_t kind;
        std::uint32_t action;
        int cursor_moves;
        std::int32_t result;
    };
    const Case cases[] = {
        {0, 14, 0, 3},  // the close action anywhere
        {0, 15, 3, 3},  // confirm on the exit item
        {3, 15, 0, 2},  // the kind without an exit item closes with confirm
        {3, 14, 0, 0},  // ... and not with the close action
    };
    for (const Case& c : cases) {
        open(c.kind);
        for (int m = 0; m < c.cursor_moves; m++) tap(c.kind, 0, -1);
        counter(4 * c.action, 1);
        EXPECT_EQ(frame(c.kind), 0);
        counter(4 * c.action, 0);
        const bool closing = recomp::load_u8(rdram, game::kOptionsState) == 3;
        EXPECT_EQ(closing, c.result != 0) << c.kind << " action " << c.action;
        if (!closing) continue;
        EXPECT_TRUE(called("sound 173 0"));
        EXPECT_EQ(fade.direction(), game::ScreenFade::kTowardsCovered);
        EXPECT_EQ(frame(c.kind), 0);  // not covered yet
        fade.set_state(game::ScreenFade::kFinishedCovered);
        EXPECT_EQ(frame(c.kind), c.result);
        EXPECT_EQ(fakes.notes.back().rfind("close", 0), 0u);
    }
}

// The set's open takes elements into a pool and the sound starts a voice: both leave a value of
// their own in v0, which must not become the screen's result (a menu page reads a non-zero v0 as
// the screen's end and builds the menu anew while the screen opens).
void leaves_v0(std::uint8_t* rdram, RegisterContext* ctx) {
    record<kOpen>(rdram, ctx);
    recomp::set_result(ctx, 0x2A);
}

TEST_F(OptionsScreenTest, NoFrameBeforeTheCoveredCloseReturnsWhatItsCalleesLeftInV0) {
    overrides.add("func_80088A80", leaves_v0);
    overrides.add("func_80088CC4", leaves_v0);
    overrides.add("func_80008C6C", leaves_v0);
    recomp::store_u8(rdram, game::kOptionsState, 0);
    EXPECT_EQ(frame(3), 0);  // open: the set opens and steps
    fade.set_state(game::ScreenFade::kIdle);
    EXPECT_EQ(frame(3), 0);
    EXPECT_EQ(tap(3, 0, -1), 0);  // a move: its sound
    counter(4 * 15, 1);
    EXPECT_EQ(frame(3), 0);  // the close: its sound
    counter(4 * 15, 0);
    fade.set_state(game::ScreenFade::kFinishedCovered);
    EXPECT_EQ(frame(3), 2);
}

}  // namespace options_screen_test
}  // namespace
