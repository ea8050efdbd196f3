/*
 * Runs the game's start-up functions on emulated RDRAM and checks the memory they leave behind.
 * Functions that a test must intercept are replaced by fakes, which record the stack pointer or
 * the print arguments in globals. The fixture empties the print record before a test and removes
 * overrides and address mappings after it. Results are read from fixed game addresses or through
 * record views on the same memory, so a view made before a call shows what the call changed.
 */
#include <vector>

#include <gtest/gtest.h>

#include "n64os/sdk_records.hpp"
#include "recomp/game_code.hpp"
#include "recomp/sections.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "support/game_overrides.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

using game::GameState;
using game::RetraceTimer;

namespace {

std::uint64_t g_boot_sp = 0;
void fake_boot(std::uint8_t*, RegisterContext* ctx) { g_boot_sp = ctx->r[reg::sp]; }

std::vector<std::vector<std::uint32_t>> g_prints;
void fake_debug_print(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [text, a1, a2, a3] =
        recomp::args<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    g_prints.push_back({text, a1, a2, a3});
}

class BootTest : public RdramTest {
protected:
    BootTest() { g_prints.clear(); }
    ~BootTest() override {
        test::clear_game_overrides();
        recomp::reset_function_map();
    }
    RegisterContext ctx = test::context_with_stack(kTestStackTop);
};

TEST_F(BootTest, EntryClearsTheZeroInitialisedDataAndJumpsToBootOnItsStack) {
    recomp::reset_function_map();
    // The entry code finds boot by its address, so the fake has to be mapped at 0x80000450 before
    // the entry code runs.
    recomp::map_function_at_vram(static_cast<std::int32_t>(0x80000450u), fake_boot);
    // The fill ends at 0x8016F000, which leaves 0x210 marked bytes before the cleared range and
    // 0x2E0 after it. The two byte checks around the loop would catch a clear that ran one byte
    // too far either way.
    recomp::fill_rdram(rdram, 0x800CA000, 0xAB, 0xA5000);
    func_80000400(rdram, &ctx);  // as the game session runs it: it returns on the boot stack
    EXPECT_EQ(recomp::load_u8(rdram, 0x800CA20F), 0xAB);
    // ASSERT stops at the first word left set; the range has 168,644 words, and EXPECT could
    // report every one.
    for (std::uint32_t a = 0x800CA210; a < 0x8016ED20; a += 4) {
        ASSERT_EQ(recomp::load_u32(rdram, a), 0u) << std::hex << a;
    }
    EXPECT_EQ(recomp::load_u8(rdram, 0x8016ED20), 0xAB);
    EXPECT_EQ(static_cast<std::uint32_t>(g_boot_sp), 0x800DC4E0u);
}

TEST_F(BootTest, MemoryPlanByMode) {
    struct Case {
        std::int16_t mode;
        std::uint32_t total, end;
    };
    const Case cases[] = {{0, 0x39D260, 0x5ACCE0}, {500, 0x3EBF60, 0x763260}, {100, 0x3B0ED0, 0x5B9370}};
    test::override_game_function("func_8008C494", fake_debug_print);
    for (const Case& c : cases) {
        GameState(rdram, game::kGameState).set_current_mode(c.mode);
        recomp::call(rdram, &ctx, func_80003710);
        EXPECT_EQ(recomp::load_u32(rdram, 0x800F0514), c.total) << c.mode;
        EXPECT_EQ(recomp::load_u32(rdram, 0x800F0518), c.end) << c.mode;
        EXPECT_EQ(recomp::load_u32(rdram, 0x800F051C), 0u);
        EXPECT_EQ(recomp::load_u8(rdram, 0x800F0510), 0);
    }
    EXPECT_TRUE(g_prints.empty());

    // A large block at 0x80224820 records its shortfall.
    recomp::store_u32(rdram, 0x800F0520, 0x191000);
    // A block of 0x191000 bytes from 0x80224820 would end at 0x803B5820, which is 0x820 past
    // 0x803B5000. The shortfall is stored as a negative number, hence the signed load.
    recomp::call(rdram, &ctx, func_80003710);
    EXPECT_EQ(recomp::load_s32(rdram, 0x800F051C), -0x820);
}

TEST_F(BootTest, RegionOverItsBudgetIsReportedAndFlagged) {
    test::override_game_function("func_8008C494", fake_debug_print);
    // A size equal to its budget is accepted. The second call is over by 0x180 - 0x100 = 0x80, and
    // that excess is printed ahead of the region number and the size.
    recomp::call(rdram, &ctx, func_800036D0, 0x100u, 0x100u, 7u);
    EXPECT_TRUE(g_prints.empty());
    recomp::call(rdram, &ctx, func_800036D0, 0x180u, 0x100u, 7u);
    ASSERT_EQ(g_prints.size(), 1u);
    EXPECT_EQ(g_prints[0], (std::vector<std::uint32_t>{0x800C0110u, 0x80u, 7u, 0x180u}));
    EXPECT_EQ(recomp::load_u8(rdram, 0x800F0510), 1);
}

TEST_F(BootTest, SystemInitialisationTakesTheBootTimersAndSetsUpFadeAndQueues) {
    // Marks the halfword, so that the zero read back must come from the initialisation.
    recomp::store_u16(rdram, 0x803B5000, 0xFFFF);
    recomp::call(rdram, &ctx, func_80000800);
    EXPECT_EQ(recomp::load_u16(rdram, 0x803B5000), 0);
    EXPECT_EQ(recomp::load_u32(rdram, 0x800F0514), 0x39D260u);

    const RetraceTimer frames = RetraceTimer::element(rdram, game::kRetraceTimers, 0);
    const RetraceTimer seconds = RetraceTimer::element(rdram, game::kRetraceTimers, 1);
    const RetraceTimer countdown = RetraceTimer::element(rdram, game::kRetraceTimers, 2);
    const RetraceTimer fourth = RetraceTimer::element(rdram, game::kRetraceTimers, 3);
    EXPECT_EQ(frames.period(), 1u);
    EXPECT_EQ(frames.kind(), RetraceTimer::kStartFromZero);
    EXPECT_EQ(seconds.period(), 60u);
    EXPECT_EQ(countdown.step(), -1);
    EXPECT_EQ(countdown.value(), 3600);
    EXPECT_EQ(countdown.kind(), RetraceTimer::kResume);
    EXPECT_EQ(fourth.free(), 0);  // taken, with its initial contents
    EXPECT_EQ(fourth.kind(), 0);
    EXPECT_EQ(fourth.period(), 1u);
    EXPECT_EQ(RetraceTimer::element(rdram, game::kRetraceTimers, 4).free(), 1);

    // Sixty retraces: the frame counter counts each, the seconds one and the count-down once.
    for (int i = 0; i < 60; i++) {
        recomp::call(rdram, &ctx, func_80013BB0, game::kRetraceTimers.address, game::kRetraceTimers.count());
    }
    EXPECT_EQ(frames.value(), 60);
    EXPECT_EQ(seconds.value(), 1);
    // One step of -1 in sixty retraces shows that the count-down, like the seconds, moves once per
    // 60 calls: 3600 becomes 3599.
    EXPECT_EQ(countdown.value(), 3599);

    const game::ScreenFade fade(rdram, game::kScreenFade);
    EXPECT_EQ(fade.kind(), 20);
    EXPECT_EQ(fade.display_list(), 0x801BAAA0u);
    EXPECT_EQ(fade.colour_block(), 0x801BAA80u);
    EXPECT_EQ(fade.duration(), 60u);

    EXPECT_EQ(n64os::OSMesgQueue(rdram, 0x800E3F18).msg_count(), 1);
    // An OSMesgQueue takes 0x18 bytes, so each of these two queues has its message buffer directly
    // behind it: 0x800E3F18 + 0x18 = 0x800E3F30.
    EXPECT_EQ(n64os::OSMesgQueue(rdram, 0x800E3F18).msg(), 0x800E3F30u);
    EXPECT_EQ(n64os::OSMesgQueue(rdram, 0x800EDDD0).msg(), 0x800EDDE8u);
    EXPECT_EQ(static_cast<std::uint32_t>(ctx.r[reg::sp]), kTestStackTop);
}

TEST_F(BootTest, OptionParserSetsTheDebugWordForLeadingDashDOptions) {
    struct Case {
        const char* text;
        std::int32_t debug;
    };
    // The first word is skipped, so "-d" alone sets nothing. Parsing ends at the first later word
    // without a dash, which is why "game x -d" gives 0, while an unknown option such as -x is
    // passed over.
    const Case cases[] = {{"game -d", 1}, {"game -x -d", 1}, {"game x -d", 0}, {"-d", 0}, {"game -dd", 1},
                          {"game -a", 0}};
    for (const Case& c : cases) {
        const std::string text(c.text);
        std::vector<std::uint8_t> bytes(text.begin(), text.end());
        bytes.push_back(0);
        test::stage_bytes(rdram, 0x80100000, bytes);
        // Cleared for each case, or a 1 from the case before would hide an option that was missed.
        recomp::store_s32(rdram, 0x800F03F0, 0);
        recomp::call(rdram, &ctx, func_80002D30, 0x80100000u);
        EXPECT_EQ(recomp::load_s32(rdram, 0x800F03F0), c.debug) << c.text;
    }
    recomp::call(rdram, &ctx, func_80002D30, 0u);  // what boot passes: returns at once
    EXPECT_EQ(static_cast<std::uint32_t>(ctx.r[reg::sp]), kTestStackTop);
}

}  // namespace
