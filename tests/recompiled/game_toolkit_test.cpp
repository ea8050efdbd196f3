// The toolkit game functions are written in: reading arguments, typed results, registers of a
// routine's own convention, frames and home slots, the checked call, overrides by name, generated record views, and child-process scenarios.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "recomp/game_code.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/sample_records.hpp"
#include "shared/routines.hpp"
#include "support/child_process.hpp"
#include "support/game_fakes.hpp"
#include "support/game_overrides.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

namespace {

class GameToolkitTest : public RdramTest {
protected:
    RegisterContext ctx = test::context_with_stack(kTestStackTop);
};

// A callee that reads its arguments as Ts... and keeps them for the test to compare.
template <typename... Ts>
std::tuple<Ts...> received;
template <typename... Ts>
void echo(std::uint8_t* rdram, RegisterContext* ctx) {
    received<Ts...> = recomp::args<Ts...>(rdram, ctx);
}

template <typename... Ts>
void expect_round_trip(std::uint8_t* rdram, RegisterContext* ctx, Ts... values) {
    recomp::Frame frame(ctx, 0x28);  // room for the stack arguments
    received<Ts...> = {};
    recomp::call<void>(rdram, ctx, echo<Ts...>, values...);
    EXPECT_EQ(received<Ts...>, std::make_tuple(values...));
}

TEST_F(GameToolkitTest, ArgumentsReadBackAsTheCallWroteThem) {
    expect_round_trip(rdram, &ctx, 1.5f, -2.25f);                          // f12, f14
    expect_round_trip(rdram, &ctx, 0.5, 3u);                               // f12 (double), a2
    expect_round_trip(rdram, &ctx, 7, 0.75f, 9);                           // a0, float bits in a1, a2
    expect_round_trip(rdram, &ctx, 1.0f, 2, 3.0f);                         // f12, a1, float bits in a2
    expect_round_trip(rdram, &ctx, 5u, std::uint64_t{0x0123456789ABCDEF});  // a0, a2:a3
    expect_round_trip(rdram, &ctx, 1, 2, 3, 4, -5, std::int16_t{-6}, 0x80000000u);  // stack from sp + 0x10
    expect_round_trip(rdram, &ctx, 1, 2, 3, -1.5, std::int64_t{-7});       // double and s64 on the stack
    expect_round_trip(rdram, &ctx, std::uint8_t{0xFE}, std::int8_t{-3}, true);
}

TEST_F(GameToolkitTest, ResultsAreHeldAsTheConventionHoldsThem) {
    recomp::set_result(&ctx, std::uint8_t{0xFF});
    EXPECT_EQ(ctx.r[reg::v0], 0xFFu);
    recomp::set_result(&ctx, std::int16_t{-2});
    EXPECT_EQ(ctx.r[reg::v0], 0xFFFFFFFFFFFFFFFEull);
    recomp::set_result(&ctx, 0x80000000u);
    EXPECT_EQ(ctx.r[reg::v0], 0xFFFFFFFF80000000ull);
    recomp::set_result(&ctx, std::uint64_t{0x80000001'00000002});
    EXPECT_EQ(ctx.r[reg::v0], 0xFFFFFFFF80000001ull);
    EXPECT_EQ(ctx.r[reg::v1], 2u);
    recomp::set_result(&ctx, 2.5f);
    EXPECT_EQ(ctx.f[0].fl, 2.5f);
    recomp::set_result(&ctx, -0.125);
    EXPECT_EQ(ctx.f[0].d, -0.125);
}

// A routine of its own convention: takes a value in s2 and a halfword in s3, leaves their sum in
// s4 and uses s0 freely, as the game's routines that pass values in s-registers do.
void sums_in_s_registers(std::uint8_t*, RegisterContext* ctx) {
    const auto [value, half] = recomp::registers<std::uint32_t, std::int16_t>(ctx, reg::s2, reg::s3);
    recomp::set_registers(ctx, {{reg::s0, 0xDEADu}, {reg::s4, value + static_cast<std::uint32_t>(half)}});
}

TEST_F(GameToolkitTest, RegisterConventionsHoldValuesSignExtendedAndCallersKeepTheirSRegisters) {
    ctx.r[reg::s0] = 0x1111;
    ctx.r[reg::s7] = 0x7777;
    {
        const recomp::CalleeSaved saved(&ctx);
        recomp::set_registers(&ctx, {{reg::s2, 0x7FFFFFF0u}, {reg::s3, 0x1234FFFEu}});  // s3's halfword is -2
        EXPECT_EQ(ctx.r[reg::s2], 0x7FFFFFF0u);
        recomp::call(rdram, &ctx, sums_in_s_registers);
        EXPECT_EQ(ctx.r[reg::s4], 0x7FFFFFEEu);
        recomp::set_registers(&ctx, {{reg::s4, std::int8_t{-1}}, {reg::s5, 0x80000000u}});
        EXPECT_EQ(ctx.r[reg::s4], 0xFFFFFFFFFFFFFFFFull);
        EXPECT_EQ(ctx.r[reg::s5], 0xFFFFFFFF80000000ull);
        EXPECT_EQ(recomp::register_value<std::uint8_t>(&ctx, reg::s5), 0u);
        EXPECT_EQ(recomp::register_value<std::int32_t>(&ctx, reg::s5), INT32_MIN);
    }
    EXPECT_EQ(ctx.r[reg::s0], 0x1111u);  // put back when the caller's scope ends
    EXPECT_EQ(ctx.r[reg::s4], 0u);
    EXPECT_EQ(ctx.r[reg::s7], 0x7777u);
    EXPECT_EQ(recomp::stack_address(&ctx, 0x18), kTestStackTop + 0x18);
}

// Keeps a0 in its home slot, then has the callee read it back from the caller's sp.
void keeps_argument(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [value] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x18);
    recomp::store_u32(rdram, frame.home(0), value);
    recomp::set_result(ctx, frame.home(3) - frame.at(0));
}

TEST_F(GameToolkitTest, HomeSlotsAreTheCallersArgumentArea) {
    EXPECT_EQ(recomp::call<std::uint32_t>(rdram, &ctx, keeps_argument, 0xC0DEu), 0x18u + 12u);
    EXPECT_EQ(recomp::load_u32(rdram, kTestStackTop), 0xC0DEu);  // the caller's sp + 0
}

void leaves_sp_lowered(std::uint8_t*, RegisterContext* ctx) { ctx->r[reg::sp] -= 0x10; }
void opens_a_misaligned_frame(std::uint8_t*, RegisterContext* ctx) { recomp::Frame frame(ctx, 0x14); }

TEST_F(GameToolkitTest, CheckedCallsEndTheProcessOnABrokenStack) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(recomp::call(rdram, &ctx, leaves_sp_lowered), ::testing::ExitedWithCode(1),
                "A game function returned with sp 0x806FFFF0 instead of 0x80700000");
    EXPECT_EXIT(recomp::call(rdram, &ctx, opens_a_misaligned_frame), ::testing::ExitedWithCode(1),
                "opened a frame of 0x14 bytes, not a multiple of 8");
}

void always_seven(std::uint8_t*, RegisterContext* ctx) { recomp::set_result(ctx, 7u); }

TEST_F(GameToolkitTest, AnOverrideReplacesABuiltFunctionUntilCleared) {
    {
        test::GameOverrides overrides{{"func_800114B0", always_seven}};  // the random step, built
        EXPECT_EQ(recomp::call<std::uint32_t>(rdram, &ctx, func_80011528, 0u), 7u);
        EXPECT_EQ(recomp::load_u32(rdram, game::kRandomState), 0u);  // the real step never ran
    }
    recomp::call<std::uint32_t>(rdram, &ctx, func_80011528, 0u);
    EXPECT_NE(recomp::load_u32(rdram, game::kRandomState), 0u);
}

TEST_F(GameToolkitTest, AnOverrideOfAnUnknownNameFailsTheTest) {
    EXPECT_FATAL_FAILURE(test::override_game_function("func_DEADBEEF", always_seven), "no game function is named");
}

TEST_F(GameToolkitTest, ChildProcessScenariosRunTheirAssertions) {
    std::uint32_t in_parent = 1;
    test::expect_in_child_process([&] {
        in_parent = 2;  // the child's own copy
        test::override_game_function("func_800114B0", always_seven);
        EXPECT_EQ(recomp::call<std::uint32_t>(rdram, &ctx, func_800114B0), 7u);
    });
    EXPECT_EQ(in_parent, 1u);
    EXPECT_EQ(recomp::overridden(func_800114B0), func_800114B0);
}

TEST_F(GameToolkitTest, SymbolsReadAndWriteAsTheirListedTypes) {
    game::kFallScale.store(rdram, -0.5);  // f64
    EXPECT_EQ(recomp::load_f64(rdram, game::kFallScale), -0.5);
    recomp::store_u16(rdram, game::kStageMusic.element_address(3), 0xFFFE);  // s16[20]: signed elements
    EXPECT_EQ(game::kStageMusic.load(rdram, 3), -2);
    EXPECT_EQ(game::kStageMusic.element_address(3), game::kStageMusic + 6);
    static_assert(game::kStageMusic.count() == 20);
    recomp::store_u32(rdram, game::kViModeIndex & ~3u, 0);
    game::kViModeIndex.store(rdram, 0xFF);  // u8: its byte alone
    EXPECT_EQ(recomp::load_u8(rdram, game::kViModeIndex), 0xFFu);
    EXPECT_EQ(recomp::load_u8(rdram, game::kViModeIndex - 1), 0u);
    game::kRomLoadDestination.store(rdram, 0x80400000u);  // addr: a word
    EXPECT_EQ(game::kRomLoadDestination.load(rdram), 0x80400000u);
    static_assert(std::is_same_v<decltype(game::kRomLoadDestination.load(rdram)), std::uint32_t>);

    EXPECT_EQ(game::FrameFog(rdram, game::kFrameFog).address(), game::kFrameFog.address);  // a record
    EXPECT_EQ(game::GfxFrame::element(rdram, game::kGfxFrames, 1).address(), game::kGfxFrames + game::GfxFrame::kSize);
    static_assert(game::kGfxMicrocodeBoot.size == 0xD0 && game::kGfxMicrocode0.size == 0);  // sized and not
}

// What the game's routines were handed is what the shared fakes note, read as each routine reads
// its arguments.
void halves(std::uint8_t* rdram, RegisterContext* ctx) { recomp::set_result(ctx, std::get<0>(recomp::args<float>(rdram, ctx)) / 2); }

TEST_F(GameToolkitTest, RoutinesHandTheGamesRoutinesTheirArgumentsByItsConvention) {
    test::GameFakes fakes{test::Routine::kPlaySound, test::Routine::kPlaySoundAtPoint, test::Routine::kPlaySoundFollowing,
                          test::Routine::kRandomNumber};
    fakes.notes_randoms = true;
    fakes.random_after = 0x1234;
    test::GameOverrides maths{{"func_8000ADE0", halves}, {"func_8008C4E0", halves}};
    recomp::Frame frame(&ctx, 0x20);  // the point's stack words
    game::play_sound(rdram, &ctx, -1, 3);
    game::play_sound_at_point(rdram, &ctx, 7, 2, 10000, 0x5FFF, 1.5f, -2.0f, 3.0f);
    game::play_sound_following(rdram, &ctx, 9, 1, 20);
    EXPECT_EQ(game::random_number(rdram, &ctx), 0x1234u);
    EXPECT_EQ(fakes.notes, (std::vector<std::string>{"sound -1 3", "sound 7 2 at (1.5,-2,3) within 10000 volume 24575",
                                                     "sound 9 1 at 20", "random 0"}));
    EXPECT_EQ(game::wrap_angle(rdram, &ctx, 9.0f), 4.5f);
    EXPECT_EQ(game::sine(rdram, &ctx, -1.0f), -0.5f);
}

TEST_F(GameToolkitTest, SpawnsHandBackTheSlotAsTheGameKeepsItOrTheCheckedObject) {
    // The spawns answer the next of a list of results.
    test::GameFakes fakes{test::Routine::kSpawn, test::Routine::kSpawnBare};
    fakes.spawn_slots = {7, 0x1FFFF, 12, -1, 300};
    recomp::Frame frame(&ctx, 0x28);  // the placement's stack words
    EXPECT_EQ(game::spawn_slot(rdram, &ctx, 6, 393, {1.0f, 2.0f, 3.0f, 0.0f, 90.0f}), 7);
    EXPECT_EQ(game::spawn_slot(rdram, &ctx, 6, 393, {}, game::ShadowChild::kWithout), -1);  // the low halfword
    EXPECT_EQ(fakes.notes, (std::vector<std::string>{"spawn 6 393 (1,2,3) rot (0,90,0)", "spawn-bare 6 393 (0,0,0)"}));
    const auto spawned = game::spawn(rdram, &ctx, "a test", 1, 66, {});
    ASSERT_TRUE(spawned);
    EXPECT_EQ(spawned->slot, 12);
    EXPECT_EQ(spawned->object.address(), game::kGameObjects + game::GameObject::kSize * 12);
    EXPECT_FALSE(game::spawn(rdram, &ctx, "a test", 1, 66, {}));   // the kind was full
    EXPECT_FALSE(game::spawn(rdram, &ctx, "a test", 1, 66, {}));   // no slot of the 256: reported
}

TEST_F(GameToolkitTest, RecordViewsCoverEveryKindOfField) {
    const std::uint32_t base = 0x80100000;
    const game::Sample s(rdram, base);
    s.set_flags(0x8A);
    s.set_visible(true);
    s.set_layer(5);
    EXPECT_EQ(s.flags(), 0x8A | 0x01 | 0x50);  // other bits of the byte stay
    EXPECT_EQ(s.layer(), 5);
    s.set_layer(9);                            // wider than the field: only its three bits
    EXPECT_EQ(s.flags(), 0x8B | 0x10);
    s.set_visible(false);
    EXPECT_FALSE(s.visible());

    s.set_timer(0x0102030405060708);
    s.set_scale(-2.5);
    EXPECT_EQ(test::read_bytes(rdram, s.timer_address(), 8), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(recomp::load_u32(rdram, base + 0x18), 0xC0040000u);  // high word first
    EXPECT_EQ(s.scale(), -2.5);

    s.set_path(3, 0xBEEF);
    EXPECT_EQ(recomp::load_u16(rdram, base + 0x26), 0xBEEF);
    EXPECT_EQ(game::Sample::kPathCount, 4u);
    s.part(1).set_kind(9);
    EXPECT_EQ(recomp::load_u8(rdram, base + 0x2C + 8 + 4), 9);
    EXPECT_EQ(game::Sample::element(rdram, base, 2).address(), base + 2 * game::Sample::kSize);
    EXPECT_EQ(s.name_address(), base + 0x3C);
    EXPECT_EQ(game::Sample::kIdle, 3);
}

}  // namespace
