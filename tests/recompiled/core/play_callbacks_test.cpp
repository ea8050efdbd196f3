/*
 * Runs the per-frame update and pre-draw step of play, and the angle arithmetic beside them, on
 * staged console memory. The pause, object, camera and area routines are replaced by recorders
 * that add to one list of notes, so a test can read which ran and in what order. Button input is
 * staged as counters that the play state points to. Cheats and the camera gate come in through a
 * hook policy that the fixture installs and later removes. The angle tests check returned floats
 * and some registers left behind.
 */
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "port_hooks/cheat_hooks.hpp"
#include "port_hooks/game_hooks.hpp"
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

// These two sit at namespace scope because the hook lambdas capture nothing. A test changes
// cheat_flags and the next hook call sees the new value.
std::uint32_t cheat_flags = 0;
int gate_reports = 0;

void record_pause(std::uint8_t*, RegisterContext*) { test::note("pause"); }
void record_objects(std::uint8_t*, RegisterContext*) { test::note("objects"); }
void record_camera(std::uint8_t*, RegisterContext*) { test::note("camera"); }
// The area routine's argument is noted as well, to show that it is handed the current stage.
void record_areas(std::uint8_t*, RegisterContext* ctx) {
    test::note("areas " + std::to_string(recomp::arg_u32(ctx, reg::a0)));
}

constexpr std::uint32_t kHoldCounters = 0x80300000;  // four characters, 0x100 apart

class PlayCallbacksTest : public RdramTest {
protected:
    RegisterContext ctx = test::context_with_stack(kTestStackTop);
    // What the callbacks asked of their callees, in order ("pause", "sound 77 0", "objects" ...).
    test::GameFakes fakes{test::Routine::kPlaySound};
    test::GameOverrides overrides{{"func_8000EF48", record_pause},
                                  {"func_8001DAC8", record_objects},
                                  {"func_80004408", record_camera},
                                  {"func_8001BC08", record_areas}};
    const game::PlayState play{rdram, game::kPlayState};
    const game::GameState state{rdram, game::kGameState};

    PlayCallbacksTest() {
        cheat_flags = 0;
        gate_reports = 0;
        zentorik::game_hooks::install_hook_policy({.cheat_flags = [] { return cheat_flags; },
                                                   .set_camera_gate = [](bool, std::int64_t) { gate_reports++; }});
        // The play state holds one pointer per character, so the counters must be linked here
        // before an update reads them.
        for (std::uint32_t k = 0; k < 4; k++) play.set_hold_counters(k, kHoldCounters + 0x100 * k);
        recomp::store_s16(rdram, game::kExtraLifeSound, 77);
    }
    // The policy is global; an empty one keeps these hooks from reaching later tests.
    ~PlayCallbacksTest() override { zentorik::game_hooks::install_hook_policy({}); }

    // A counter of 1 stands for a new press, 2 for a held button and 0 for none. press(2, 12)
    // writes 1 to 0x80300000 + 0x200 + 0x30 = 0x80300230.
    void press(std::uint32_t character, std::uint32_t action, std::int32_t count = 1) const {
        recomp::store_s32(rdram, kHoldCounters + 0x100 * character + 4 * action, count);
    }
    void update() { recomp::call<void>(rdram, &ctx, func_8000BB58, game::kGameLoopContext.address); }
    float call_f(RecompiledFunction* fn, float a, float b = 0.0f) { return recomp::call<float>(rdram, &ctx, fn, a, b); }
};

TEST_F(PlayCallbacksTest, EveryHundredItemsGiveALifeAndLivesStayAtTen) {
    // One update trades a single hundred: 250 items become 150 and one life, and it takes a second
    // update to reach 50.
    play.set_items(250);
    play.set_lives(3);
    update();
    EXPECT_EQ(play.items(), 150);
    EXPECT_EQ(play.lives(), 4);
    EXPECT_EQ(play.progress(), 0x40000000u);
    EXPECT_EQ(fakes.notes, (std::vector<std::string>{"sound 77 0"}));
    update();
    EXPECT_EQ(play.items(), 50);
    EXPECT_EQ(play.lives(), 5);

    struct Case {
        std::uint16_t lives;
        std::uint32_t cheats;
        std::uint16_t after;
    };
    // Counts above 10 come down to 10, and 10 itself stays. With the infinite lives cheat the
    // result is 9 even from 12.
    for (const Case c : {Case{12, 0, 10}, Case{11, 0, 10}, Case{10, 0, 10}, Case{12, zentorik::cheats::kInfiniteLives, 9}}) {
        play.set_lives(c.lives);
        cheat_flags = c.cheats;
        recomp::call<void>(rdram, &ctx, func_8000BAD0);
        EXPECT_EQ(play.lives(), c.after) << c.lives << " lives, cheats " << c.cheats;
    }
}

TEST_F(PlayCallbacksTest, ThePauseScreenRunsWhilePausedOrOnANewPress) {
    struct Case {
        const char* what;
        std::uint8_t pause;
        std::uint8_t window;
        std::int32_t pause_counter;
        bool runs;
    };
    // A new press runs the pause screen in both pause states and even during a window animation.
    // Without one, the game must be paused and the window idle. A held button does not count as a
    // press.
    const Case cases[] = {
        {"in play", 0, 0, 0, false},
        {"pause pressed", 0, 0, 1, true},
        {"pause held", 0, 0, 2, false},
        {"paused", 1, 0, 0, true},
        {"paused with a window animation", 1, 5, 0, false},
        {"paused with a window animation, pause newly pressed", 1, 5, 1, true},
    };
    play.set_current_character(2);
    for (const Case& c : cases) {
        fakes.notes.clear();
        play.set_pause(c.pause);
        game::ScreenWindow(rdram, game::kScreenWindow).set_kind(c.window);
        // The counter belongs to the current character, 2, and is written in every case, 0
        // included, so that a press does not carry over into the next row.
        press(2, 12, c.pause_counter);
        update();
        EXPECT_EQ(fakes.notes == std::vector<std::string>{"pause"}, c.runs) << c.what;
    }
    // In the MIPS calling convention the caller reserves stack slots for the first four arguments;
    // the update stores a0 in the first of them.
    EXPECT_EQ(recomp::load_u32(rdram, kTestStackTop), game::kGameLoopContext);  // a0 in its home slot
}

TEST_F(PlayCallbacksTest, TheDebugSwitchLetsCharacterOneAskForTheEnding) {
    press(1, 14);
    update();
    // The press alone does nothing. It stays staged, so the second update differs just by the
    // debug switch.
    EXPECT_EQ(state.requested_mode(), 0);
    recomp::store_u16(rdram, game::kDebugSwitch, 0x02);
    update();
    EXPECT_EQ(state.requested_mode(), game::GameState::kModeEnding);
    EXPECT_EQ(state.leave_request(), 1u);
    EXPECT_EQ(state.leave_retraces(), 20u);
}

TEST_F(PlayCallbacksTest, PreDrawRunsWhatTheGameStatesBitsAsk) {
    struct Case {
        std::uint8_t bits;
        std::uint8_t pause;
        std::vector<std::string> calls;
    };
    play.set_stage(6);
    // Bit 0x04 by itself runs the areas. Pausing drops the camera and the areas even though their
    // bits are set, while the objects still run.
    const Case cases[] = {
        {0x07, 0, {"objects", "camera", "areas 6"}},
        {0x07, 1, {"objects"}},
        {0x04, 0, {"areas 6"}},
        {0x00, 0, {}},
    };
    for (const Case& c : cases) {
        fakes.notes.clear();
        state.set_pre_draw_bits(c.bits);
        play.set_pause(c.pause);
        recomp::call<void>(rdram, &ctx, func_8000AD54, game::kGameLoopContext.address);
        EXPECT_EQ(fakes.notes, c.calls) << int{c.bits} << " paused " << int{c.pause};
    }
    // The cheats' frame hook runs first (character 0 plays the object in slot 0).
    game::GameObject::element(rdram, game::kGameObjects, 0).set_in_use(game::GameObject::kInUseMark);
    cheat_flags = zentorik::cheats::kInfiniteLives;
    recomp::call<void>(rdram, &ctx, func_8000AD54, game::kGameLoopContext.address);
    // The pre-draw bits are still 0 from the last case, so the lives were set by the hook and not
    // by one of the recorded routines.
    EXPECT_EQ(play.lives(), 9);
    // Then the free camera's gate is evaluated and handed to the front-end, once per call.
    EXPECT_EQ(gate_reports, static_cast<int>(std::size(cases)) + 1);
}

TEST_F(PlayCallbacksTest, AnglesWrapIntoOneTurn) {
    struct Case {
        float in;
        float out;
    };
    // The range includes 0 and excludes 360: -30 becomes 330, while 360, 720 and -720 all become
    // 0. The large input must match fmod exactly, without rounding error from repeated
    // subtraction.
    for (const Case c : {Case{-30.0f, 330.0f}, Case{720.0f, 0.0f}, Case{359.9f, 359.9f}, Case{-720.0f, 0.0f},
                         Case{360.0f, 0.0f}, Case{1.0e10f, std::fmod(1.0e10f, 360.0f)}}) {
        EXPECT_EQ(call_f(func_8000ADE0, c.in), c.out) << c.in;
        // Besides the return value, the routine leaves the result in f12 and the divisor in f2,
        // and both are held fixed here.
        EXPECT_EQ(ctx.f[12].fl, c.out);
        EXPECT_EQ(ctx.f[2].fl, 360.0f);
    }
    EXPECT_TRUE(std::isnan(call_f(func_8000ADE0, NAN)));
    // Infinity less 360 is still infinity, so stepping down turn by turn would never end; the
    // answer is NaN, as fmod gives.
    EXPECT_TRUE(std::isnan(call_f(func_8000ADE0, INFINITY)));  // no turn ever reaches it
}

TEST_F(PlayCallbacksTest, ArctangentAndVectorAngleFollowTheGamesConstants) {
    // The routines read these constants from game data, so they must be staged before the first
    // call.
    recomp::store_u64(rdram, game::kAtanUpperOffset, std::bit_cast<std::uint64_t>(M_PI / 2));
    recomp::store_u64(rdram, game::kAtanLowerOffset, std::bit_cast<std::uint64_t>(-M_PI / 2));
    // 1.5 and 4.5 are near a quarter and three quarters of a turn but not equal to them, so an
    // exact match below shows that the value came from memory.
    recomp::store_f32(rdram, game::kAngleStraightUp, 1.5f);
    recomp::store_f32(rdram, game::kAngleStraightDown, 4.5f);
    recomp::store_u64(rdram, game::kAngleLeftHalf, std::bit_cast<std::uint64_t>(M_PI));
    recomp::store_u64(rdram, game::kAngleLowerRight, std::bit_cast<std::uint64_t>(2 * M_PI));

    for (float x : {0.0f, 0.25f, 1.0f, -1.0f, 2.0f, -7.5f, 1000.0f}) {
        EXPECT_NEAR(call_f(func_8000AE70, x), std::atan(x), 1e-6) << x;
    }
    call_f(func_8000AE70, 1.0f);
    EXPECT_EQ(recomp::arg_s32(&ctx, reg::v0), 0);  // strictly greater than 1 reduces
    // Above 1 the routine uses atan(x) = pi/2 - atan(1/x), here with 1/2. The subtraction is done
    // in double and then narrowed, and the result must match to the last bit.
    EXPECT_EQ(call_f(func_8000AE70, 2.0f), recomp::f64_to_f32(M_PI / 2 - recomp::f32_to_f64(call_f(func_8000AE70, 0.5f))));
    // Called again because the comparison above makes two calls in an unspecified order, so v0 and
    // f12 could be left over from the 0.5 call.
    call_f(func_8000AE70, 2.0f);
    EXPECT_EQ(recomp::arg_s32(&ctx, reg::v0), 1);
    EXPECT_EQ(ctx.f[12].fl, 0.5f);

    struct Case {
        float a, b, angle;
    };
    // With b at 0 there is no quotient to take: the sign of a picks one of the staged constants,
    // and a of 0 gives 0. Two NaNs also give 0.
    for (const Case c : {Case{0, 0, 0.0f}, Case{1, 0, 1.5f}, Case{-1, 0, 4.5f}, Case{NAN, NAN, 0.0f}}) {
        EXPECT_EQ(call_f(func_8000B038, c.a, c.b), c.angle) << c.a << ", " << c.b;
    }
    EXPECT_NEAR(call_f(func_8000B038, 1, 1), M_PI / 4, 1e-6);
    // The arctangent of a / b covers half a turn, so an offset is added by quadrant: 2 pi here,
    // where a alone is negative, and pi for a negative b. Results thus run from 0 up to a full
    // turn.
    EXPECT_NEAR(call_f(func_8000B038, -1, 1), 2 * M_PI - M_PI / 4, 1e-6);
    EXPECT_NEAR(call_f(func_8000B038, 1, -1), M_PI - M_PI / 4, 1e-6);
    EXPECT_NEAR(call_f(func_8000B038, -1, -1), M_PI + M_PI / 4, 1e-6);
    EXPECT_EQ(static_cast<std::uint32_t>(ctx.r[reg::sp]), kTestStackTop);
}

}  // namespace
