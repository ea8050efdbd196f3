/*
 * Tests three pieces of per-frame arithmetic by calling the game functions on records in RDRAM: a
 * table of retrace timers, a screen fade and a back-and-forth stepper. One call stands for one
 * frame, so the tests set the fields, call a number of times and compare the values with sequences
 * worked out by hand. Timers must be taken from the table before they count, and a fade must be
 * initialised and requested before it runs. Kind and state fields carry the requests: the step
 * functions read them and move them on.
 */
#include <vector>

#include <gtest/gtest.h>

#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

using game::RetraceTimer;
using game::ScreenFade;

namespace {

constexpr std::uint32_t kTable = game::kRetraceTimers;
constexpr std::int32_t kEntries = game::kRetraceTimers.count();

class RetraceTimerTest : public RdramTest {
protected:
    // Every test starts from an initialised table, as take and step rely on its free flags and
    // periods.
    RetraceTimerTest() { recomp::call(rdram, &ctx, func_80013CF0, kTable, kEntries); }
    // The function gives an index, which is turned into a record here. Index 0 is both the first
    // entry and the answer of a full table, so the result alone doesn't tell them apart.
    RetraceTimer take() {
        const std::uint32_t i = recomp::call<std::uint32_t>(rdram, &ctx, func_80013DDC, kTable, kEntries);
        return RetraceTimer::element(rdram, kTable, i);
    }
    // One call steps the whole table by one retrace, so timers taken together stay in step.
    void step(int retraces = 1) {
        for (int i = 0; i < retraces; i++) {
            recomp::call(rdram, &ctx, func_80013BB0, kTable, kEntries);
        }
    }
    RegisterContext ctx = test::context_with_stack(kTestStackTop);
};

TEST_F(RetraceTimerTest, InitialisationMakesEveryEntryFree) {
    EXPECT_EQ(recomp::call<std::int32_t>(rdram, &ctx, func_80013CF0, kTable, kEntries), kEntries);
    // A negative count gives 0 and leaves the table as the call before set it up.
    EXPECT_EQ(recomp::call<std::int32_t>(rdram, &ctx, func_80013CF0, kTable, -3), 0);
    for (std::uint32_t i = 0; i < 16; i++) {
        RetraceTimer t = RetraceTimer::element(rdram, kTable, i);
        EXPECT_EQ(t.free(), 1);
        EXPECT_EQ(t.kind(), 0);
        EXPECT_EQ(t.step(), 1);
        EXPECT_EQ(t.counter(), 0u);
        EXPECT_EQ(t.period(), 1u);
        EXPECT_EQ(t.value(), 0);
    }
}

TEST_F(RetraceTimerTest, RunningTimersCountPeriodsUpAndDown) {
    RetraceTimer up = take();
    up.set_period(60);
    up.set_kind(RetraceTimer::kRunning);
    RetraceTimer down = take();
    down.set_period(60);
    // The byte has to be sign-extended when it is added: read as 255, the value would climb from
    // 3600 instead of falling to 3599.
    down.set_step(-1);  // stored as 0xFF
    down.set_value(3600);
    down.set_kind(RetraceTimer::kRunning);
    RetraceTimer free_one = RetraceTimer::element(rdram, kTable, 2);
    free_one.set_kind(RetraceTimer::kRunning);  // free entries are not stepped

    // The counter goes up once per retrace. On reaching the period it returns to 0 and the step is
    // added to the value: 59 retraces leave the value at 0, the 60th makes it 1, and 120 more make
    // it 3.
    step(59);
    EXPECT_EQ(up.value(), 0);
    EXPECT_EQ(up.counter(), 59u);
    step();
    EXPECT_EQ(up.value(), 1);
    EXPECT_EQ(up.counter(), 0u);
    EXPECT_EQ(down.value(), 3599);
    step(120);
    EXPECT_EQ(up.value(), 3);
    EXPECT_EQ(down.value(), 3597);
    EXPECT_EQ(free_one.counter(), 0u);
}

TEST_F(RetraceTimerTest, StartAndResumeKinds) {
    RetraceTimer frames = take();
    frames.set_value(77);
    frames.set_step(2);
    frames.set_kind(RetraceTimer::kStartFromZero);  // period 1
    step();
    // The old 77 is dropped and the same retrace already counts: 0 + 2 = 2 with a period of 1. The
    // kind then becomes running, so the next retrace adds to the value instead of clearing it
    // again.
    EXPECT_EQ(frames.value(), 2);
    EXPECT_EQ(frames.kind(), RetraceTimer::kRunning);
    step();
    EXPECT_EQ(frames.value(), 4);

    RetraceTimer resumed = take();
    resumed.set_period(60);
    resumed.set_value(10);
    resumed.set_kind(RetraceTimer::kResume);
    step();
    // Resuming keeps the value of 10 and counts this retrace, so the counter is 1 of 60.
    EXPECT_EQ(resumed.value(), 10);
    EXPECT_EQ(resumed.counter(), 1u);
    EXPECT_EQ(resumed.kind(), RetraceTimer::kRunning);

    resumed.set_kind(RetraceTimer::kStopped);
    step();
    // A stopped timer loses its partly counted period, here the 1 left by the resume.
    EXPECT_EQ(resumed.counter(), 0u);
    resumed.set_kind(9);  // unknown kinds do nothing
    resumed.set_counter(5);
    step();
    EXPECT_EQ(resumed.counter(), 5u);
}

TEST_F(RetraceTimerTest, TakingFromAFullTableGivesZeroAndChangesNothing) {
    for (int i = 0; i < kEntries; i++) {
        // Entries are 16 bytes long, and the lowest free one is given out first.
        EXPECT_EQ(take().address(), kTable + 16u * static_cast<std::uint32_t>(i));
    }
    RetraceTimer first = RetraceTimer::element(rdram, kTable, 0);
    first.set_value(42);
    EXPECT_EQ(take().address(), kTable);
    EXPECT_EQ(first.free(), 0);
    EXPECT_EQ(first.value(), 42);

    // Release gives the entry back with its initial contents.
    RetraceTimer fifth = RetraceTimer::element(rdram, kTable, 5);
    fifth.set_period(60);
    // Releasing returns the entry's address and resets its fields, so the period of 60 is back to
    // 1. It is the only free entry now, so the next take must find it.
    EXPECT_EQ(recomp::call<std::uint32_t>(rdram, &ctx, func_80013ECC, kTable, 5), fifth.address());
    EXPECT_EQ(fifth.free(), 1);
    EXPECT_EQ(fifth.period(), 1u);
    EXPECT_EQ(take().address(), fifth.address());
}

TEST_F(RetraceTimerTest, ZeroPeriodStopsTheGame) {
    RetraceTimer t = take();
    t.set_period(0);
    t.set_kind(RetraceTimer::kRunning);
    // The exit check runs the step in a child process, so the test program survives the exit with
    // code 1.
    EXPECT_EXIT(step(), ::testing::ExitedWithCode(1), "");
}

class ScreenFadeTest : public RdramTest {
protected:
    static constexpr std::uint32_t kBlock = game::kFadeOverlayColourBlock;
    // Gives each of the sixteen halfwords its own value, from 0x100 to 0x10F, so a copy in the
    // wrong order or of the wrong length shows up.
    ScreenFadeTest() {
        for (std::uint32_t i = 0; i < 16; i++) {
            recomp::store_u16(rdram, kBlock + 2 * i, static_cast<std::uint16_t>(0x100 + i));
        }
    }
    void init() {
        recomp::call(rdram, &ctx, func_80013F00, fade.address(), game::kFadeOverlayDisplayList.address, kBlock);
    }
    void step() { recomp::call(rdram, &ctx, func_80013FE4, fade.address()); }
    // Only fills in the record. The fade begins at the next step, which sees the requested state
    // and works out the rate, so duration and direction must be set before that step.
    void start(std::uint32_t duration, std::uint8_t direction) {
        fade.set_colour(0x1234);
        fade.set_duration(duration);
        fade.set_direction(direction);
        fade.set_state(ScreenFade::kStartRequested);
    }
    RegisterContext ctx = test::context_with_stack(kTestStackTop);
    ScreenFade fade{rdram, game::kScreenFade};
};

TEST_F(ScreenFadeTest, InitialisationDefaults) {
    // State, order and frame get nonzero values first, to show that the initialisation clears
    // them.
    fade.set_state(2);
    fade.set_order(7);
    fade.set_frame(9);
    init();
    EXPECT_EQ(fade.display_list(), game::kFadeOverlayDisplayList);
    EXPECT_EQ(fade.colour_block(), kBlock);
    EXPECT_EQ(fade.state(), 0);
    EXPECT_EQ(fade.kind(), ScreenFade::kDark);
    EXPECT_EQ(fade.colour(), 0x0001);
    EXPECT_EQ(fade.direction(), ScreenFade::kTowardsClear);
    EXPECT_EQ(fade.alpha(), 0);
    EXPECT_EQ(fade.unknown_0x08(), 1u);
    EXPECT_EQ(fade.duration(), 60u);
    EXPECT_EQ(fade.frame(), 0u);
    EXPECT_EQ(fade.order(), 0);
    for (std::uint32_t i = 0; i < 16; i++) {
        EXPECT_EQ(fade.colour_copy(i), 0x100 + i);
    }
}

TEST_F(ScreenFadeTest, InitialisationKeepsLightKindAndCoveredDirection) {
    fade.set_kind(ScreenFade::kLight);
    fade.set_direction(ScreenFade::kTowardsCovered);
    fade.set_duration(15);
    fade.set_unknown_0x08(3);
    init();
    EXPECT_EQ(fade.kind(), ScreenFade::kLight);
    EXPECT_EQ(fade.direction(), ScreenFade::kTowardsCovered);
    EXPECT_EQ(fade.colour(), 0xFFFF);
    // The starting alpha follows the direction: 255 towards covered, 0 towards clear.
    EXPECT_EQ(fade.alpha(), 255);
    // A duration and an unknown_0x08 that are already set survive, where the test above gets the
    // defaults 60 and 1.
    EXPECT_EQ(fade.duration(), 15u);
    EXPECT_EQ(fade.unknown_0x08(), 3u);

    fade.set_kind(33);  // other kinds keep kind and colour; other directions become covered
    fade.set_colour(0x4321);
    fade.set_direction(7);
    init();
    EXPECT_EQ(fade.kind(), 33);
    EXPECT_EQ(fade.colour(), 0x4321);
    EXPECT_EQ(fade.direction(), ScreenFade::kTowardsCovered);
}

TEST_F(ScreenFadeTest, DarkFadeTowardsCoveredAlphaSequence) {
    init();
    fade.set_alpha(99);
    start(15, ScreenFade::kTowardsCovered);
    step();  // the start frame fills the colour block and writes no alpha
    EXPECT_EQ(fade.state(), ScreenFade::kRunning);
    EXPECT_EQ(fade.alpha(), 99);
    // The rate is the full alpha over the duration: 255 / 15 = 17 per frame.
    EXPECT_FLOAT_EQ(fade.rate(), 17.0f);
    for (std::uint32_t i = 0; i < 16; i++) {
        EXPECT_EQ(recomp::load_u16(rdram, kBlock + 2 * i), 0x1234);
    }
    // The first 14 steps give 17 to 238, the next reaches 255, and one more repeats it. That is
    // why a duration of 15 is checked over 16 steps.
    std::vector<int> alphas;
    for (int i = 0; i < 16; i++) {
        step();
        alphas.push_back(fade.alpha());
    }
    std::vector<int> expected;
    for (int i = 1; i <= 14; i++) {
        expected.push_back(17 * i);
    }
    expected.push_back(255);
    expected.push_back(255);
    EXPECT_EQ(alphas, expected);
    EXPECT_EQ(fade.state(), ScreenFade::kFinishedCovered);
    EXPECT_EQ(fade.frame(), 1u);
    step();  // finished fades stay as they are
    EXPECT_EQ(fade.frame(), 1u);
}

TEST_F(ScreenFadeTest, PartialFadeTowardsClearFallsFromItsTarget) {
    init();
    fade.set_kind(ScreenFade::kPartial);
    fade.set_target(128);
    start(4, ScreenFade::kTowardsClear);
    step();
    EXPECT_FLOAT_EQ(fade.level(), 128.0f);
    // The fade covers only the way from its target to 0, so the rate is 128 / 4 = 32 and not a
    // quarter of 255.
    EXPECT_FLOAT_EQ(fade.rate(), 32.0f);
    std::vector<int> alphas;
    for (int i = 0; i < 5; i++) {
        step();
        alphas.push_back(fade.alpha());
    }
    EXPECT_EQ(alphas, (std::vector<int>{96, 64, 32, 0, 0}));
    // A fade towards clear ends idle, while one towards covered ends in its own finished state.
    EXPECT_EQ(fade.state(), ScreenFade::kIdle);
}

TEST(BackAndForthStepper, TurnsRoundAndMovesByTruncatedSpeed) {
    TestRdram memory;
    std::uint8_t* rdram = memory.base();
    constexpr std::uint32_t kPeriod = 0x80100000, kCounter = 0x80100002, kChange = 0x80100004, kSpeed = 0x80100008,
                            kDirection = 0x8010000C, kPosition = 0x8010000E;
    recomp::store_s16(rdram, kPeriod, 4);
    recomp::store_s16(rdram, kCounter, 0);
    recomp::store_f32(rdram, kChange, 1.0f);
    recomp::store_f32(rdram, kSpeed, 0.5f);
    recomp::store_u8(rdram, kDirection, 1);
    recomp::store_s16(rdram, kPosition, 100);
    RegisterContext ctx = test::context_with_stack(0x80200000);
    auto call = [&] {
        // The first four arguments go in registers and the last two on the stack. The frame of
        // 0x18 bytes has room for the four register slots (16 bytes) and those two words, and is
        // given back after each call.
        recomp::StackFrame frame(&ctx, 0x18);
        recomp::call(rdram, &ctx, func_80011564, kPeriod, kCounter, kChange, kSpeed, kDirection, kPosition);
    };
    call();
    EXPECT_EQ(recomp::load_s16(rdram, kCounter), 4);
    EXPECT_FLOAT_EQ(recomp::load_f32(rdram, kSpeed), -3.0f);
    EXPECT_EQ(recomp::load_u8(rdram, kDirection), 0);
    std::vector<int> positions;
    for (int i = 0; i < 4; i++) {
        call();
        positions.push_back(recomp::load_s16(rdram, kPosition));
    }
    // The speed rises by the change of 1.0 on each call, from -3 through -2 and -1 to 0, so 100
    // becomes 97, 95, 94 and 94. The first call left 100 in place, since its speed of 0.5
    // truncates to 0.
    EXPECT_EQ(positions, (std::vector<int>{97, 95, 94, 94}));
    call();  // counter below 0 with direction 0: speed 0, direction back to 1
    EXPECT_FLOAT_EQ(recomp::load_f32(rdram, kSpeed), 0.0f);
    EXPECT_EQ(recomp::load_u8(rdram, kDirection), 1);
}

}  // namespace
