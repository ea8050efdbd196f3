/*
 * Pins down the model that recompiled game code runs on: guest memory in host words, the register
 * context, float conversions, the calling convention, and faults reported once. The memory tests
 * write through one access width and read through another or straight from the host buffer, which
 * shows the byte order. The call tests run small example functions that take arguments from
 * registers and stack as game code does, entered through call with a context that has a stack. The
 * rounding mode is state that outlasts a call, so tests that change it set it back to 0.
 */
#include <atomic>
#include <cfenv>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "recomp/entry_points.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recomp/record_view.hpp"
#include "recomp/report_once.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

using namespace recomp;

namespace {

class RdramByteOrderTest : public RdramTest {};

TEST_F(RdramByteOrderTest, SubWordAccessesUseXorAddressing) {
    // Words are kept in host order, so a byte's offset is XORed with 3: guest offset 1 lands at
    // host offset 2, which is bits 16..23 on a little-endian host.
    store_u8(rdram, 0x80000001, 0x12);
    std::uint32_t host_word;
    std::memcpy(&host_word, rdram, 4);
    EXPECT_EQ(host_word, 0x00120000u);  // bits 16..23 of the word at offset 0

    std::uint32_t word = 0xAABBCCDD;
    std::memcpy(rdram, &word, 4);
    // Halfwords are XORed with 2: guest offset 2 reads host offset 0, the low half 0xCCDD. Bytes
    // run the other way round as well, so guest byte 0 is the top byte 0xAA.
    EXPECT_EQ(load_u16(rdram, 0x80000002), 0xCCDD);
    EXPECT_EQ(load_u16(rdram, 0x80000000), 0xAABB);
    EXPECT_EQ(load_u8(rdram, 0x80000000), 0xAA);
    EXPECT_EQ(load_u8(rdram, 0x80000003), 0xDD);

    store_u16(rdram, 0x800E69C8, 0xBEEF);
    std::uint16_t host_half;
    // 0x800E69C8 is offset 0xE69C8, and 0xE69C8 ^ 2 = 0xE69CA.
    std::memcpy(&host_half, rdram + 0xE69CA, 2);
    EXPECT_EQ(host_half, 0xBEEF);
}

TEST_F(RdramByteOrderTest, DoublesAreTwoWordsHighFirst) {
    // 1.5 is 0x3FF8000000000000 as a double. The high word goes to the lower address; a plain
    // 8-byte host copy would swap the two words.
    store_f64(rdram, 0x80001000, 1.5);
    EXPECT_EQ(load_u32(rdram, 0x80001000), 0x3FF80000u);
    EXPECT_EQ(load_u32(rdram, 0x80001004), 0u);
    EXPECT_EQ(load_f64(rdram, 0x80001000), 1.5);
}

TEST_F(RdramByteOrderTest, StagedBigEndianBytesReadBackAsWords) {
    // The bytes are given in the order the game sees them. The fifth starts a new word of its own,
    // so a length that is not a multiple of four has to work, as does the unaligned read of three
    // bytes below.
    test::stage_bytes(rdram, 0x80002000, {0x12, 0x34, 0x56, 0x78, 0x9A});
    EXPECT_EQ(load_u32(rdram, 0x80002000), 0x12345678u);
    EXPECT_EQ(load_u8(rdram, 0x80002004), 0x9A);
    EXPECT_EQ(test::read_bytes(rdram, 0x80002001, 3), (std::vector<std::uint8_t>{0x34, 0x56, 0x78}));
}

TEST_F(RdramByteOrderTest, CopiesOutsideTheWindowAreRefused) {
    std::uint8_t bytes[8] = {};
    // The window is 0x80000000 up to, but not including, 0xA0000000. Eight bytes from 0x9FFFFFF8
    // end exactly there; starting one byte later they would pass the end. The fill asks for one
    // byte more than the whole window of 0x20000000.
    EXPECT_TRUE(copy_to_rdram(rdram, 0x9FFFFFF8, bytes, 8));
    EXPECT_FALSE(copy_to_rdram(rdram, 0x9FFFFFF9, bytes, 8));
    EXPECT_FALSE(copy_to_rdram(rdram, 0x7FFFFFFF, bytes, 1));
    EXPECT_FALSE(fill_rdram(rdram, 0x80000000, 0, 0x20000001));
}

TEST(StatusRegister, FlippingFrMovesTheOddFloatView) {
    RegisterContext ctx;
    // With FR clear, an odd float register is the high half of the even one below it. With FR set
    // (bit 26, 0x04000000) it is a register of its own, so the view moves to f[1].
    EXPECT_EQ(ctx.f_odd, &ctx.f[0].u32h);
    cop0_status_write(&ctx, 0x04000000);
    EXPECT_EQ(ctx.f_odd, &ctx.f[1].u32l);
    EXPECT_EQ(ctx.fr_mode, 1);
    EXPECT_EQ(ctx.status, 0x04000000u);
    // Writing the same value again must not move the view: it follows the state of the bit, not
    // the number of writes.
    cop0_status_write(&ctx, 0x04000000);
    EXPECT_EQ(ctx.f_odd, &ctx.f[1].u32l);
    EXPECT_EQ(cop0_status_read(&ctx), 0x04000000u);

    ctx.f[3].u32l = 77;
    // Register 3 is f[3].u32l while FR is set and f[2].u32h once it is cleared, so the two values
    // are stored in different places.
    EXPECT_EQ(ctx.odd_float_word(3), 77u);
    cop0_status_write(&ctx, 0);
    ctx.f[2].u32h = 55;
    EXPECT_EQ(ctx.odd_float_word(3), 55u);
}

TEST(StatusRegister, ReadIsSignExtended) {
    RegisterContext ctx;
    // Bit 31 is set, so the upper half of the 64-bit result is filled with ones.
    ctx.status = 0x80000001;
    EXPECT_EQ(cop0_status_read(&ctx), 0xFFFFFFFF80000001ull);
}

TEST(StatusRegister, CopiedContextKeepsItsOwnOddView) {
    RegisterContext a;
    cop0_status_write(&a, 0x04000000);
    // f_odd points into the context itself. A copy member by member would leave b looking at a's
    // registers, so copying has to aim the pointer at b's own.
    RegisterContext b = a;
    EXPECT_EQ(b.f_odd, &b.f[1].u32l);
}

// Death tests capture stderr; these messages go to stdout, so the child re-routes them.
void expect_stdout_exit(void (*body)(), const char* text) {
    // The statement runs in the child process, so redirecting descriptor 1 to stderr leaves the
    // test runner's stdout alone. The flush comes first, or text still buffered would end up in
    // the captured output. The body has to exit with code 1 by itself; returning fails the test.
    EXPECT_EXIT(
        {
            std::fflush(stdout);
            dup2(2, 1);
            body();
        },
        ::testing::ExitedWithCode(1), text);
}

TEST(RuntimeEntryPointsDeathTest, MessagesAreTheSystemsOwn) {
    // In this style the child runs the test binary afresh instead of going on from a bare fork,
    // which is the sounder choice once a process has threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    expect_stdout_exit([] { do_break(0x80001234); }, "Encountered break at original vram 0x80001234\n");
    expect_stdout_exit([] { switch_error("func_80001000", 0x80001010, 0x800C0000); },
                       "Switch-case out of bounds in func_80001000 at 0x80001010 for jump table at 0x800C0000\n");
    // The write changes bits 26 and 0. FR is handled, so the message names only the bit that is
    // left, 0x00000001.
    expect_stdout_exit(
        [] {
            RegisterContext ctx;
            cop0_status_write(&ctx, 0x04000001);
        },
        "Unhandled status register bits changed: 0x00000001\n");
}

TEST(FpuRoundingMode, MapsTheRmFieldBothWays) {
    for (std::uint32_t rm = 0; rm < 4; rm++) {
        // Sets every bit above the two of the mode, to show that only the low two count.
        set_fpu_rounding_mode(rm | 0xFFFFFFFC);
        EXPECT_EQ(get_fpu_rounding_mode(), rm);
    }
    set_fpu_rounding_mode(0xFFFFFFFE);
    EXPECT_EQ(get_fpu_rounding_mode(), 2u);
    // The rounding mode stays with the thread after the test, so it goes back to nearest for the
    // tests that follow.
    set_fpu_rounding_mode(0);
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
}

struct ConversionCase {
    double value;
    std::int32_t as_s32;
    std::uint32_t as_u32;
};

// The instantiated suite is registered as GameRules/ConversionRules, so the plain ConversionRules
// tests further down do not clash with it.
class ConversionRules : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(ConversionRules, TruncateTowardZero) {
    const ConversionCase& c = GetParam();
    EXPECT_EQ(trunc_to_s32(c.value), c.as_s32);
    EXPECT_EQ(trunc_to_u32(c.value), c.as_u32);
}

// For s32, NaN and values out of range give INT32_MIN. For u32, a value that truncates below zero
// is out of range and gives all ones, not its wrapped form: -2.9 gives 0xFFFFFFFF and not
// 0xFFFFFFFE. -0.5 truncates to 0 and is in range. NaN alone gives 0x80000000 without being that
// number.
INSTANTIATE_TEST_SUITE_P(
    GameRules, ConversionRules,
    ::testing::Values(ConversionCase{2.9, 2, 2}, ConversionCase{-2.9, -2, 0xFFFFFFFFu}, ConversionCase{-0.5, 0, 0},
                      ConversionCase{-0.0, 0, 0}, ConversionCase{2147483647.0, INT32_MAX, 0x7FFFFFFFu},
                      ConversionCase{2147483648.0, INT32_MIN, 0x80000000u},
                      ConversionCase{-2147483648.9, INT32_MIN, 0xFFFFFFFFu},
                      ConversionCase{4294967296.0, INT32_MIN, 0xFFFFFFFFu},
                      ConversionCase{std::numeric_limits<double>::infinity(), INT32_MIN, 0xFFFFFFFFu},
                      ConversionCase{std::numeric_limits<double>::quiet_NaN(), INT32_MIN, 0x80000000u}));

// Conversions in the current rounding mode follow the mode the game set; integers to floats
// round like the console's cvt instructions.
TEST(ConversionRules, CurrentModeConversionsFollowTheGamesRoundingMode) {
    struct Case {
        std::uint32_t mode;
        double value;
        std::int32_t as_s32;
    };
    // Mode 0 rounds to nearest with ties to even (2.5 to 2, 3.5 to 4), 1 toward zero, 2 up (2.1 to
    // 3) and 3 down (-2.1 to -3).
    for (const Case& c : {Case{0, 2.5, 2}, Case{0, 3.5, 4}, Case{0, -2.5, -2}, Case{1, 2.9, 2}, Case{1, -2.9, -2},
                          Case{2, 2.1, 3}, Case{3, -2.1, -3}, Case{1, 2147483648.0, INT32_MIN}}) {
        set_fpu_rounding_mode(c.mode);
        EXPECT_EQ(convert_to_s32(c.value), c.as_s32) << "mode " << c.mode << ", " << c.value;
    }
    set_fpu_rounding_mode(1);
    EXPECT_EQ(f64_to_f32(1.0 + 0x1p-23 - 0x1p-30), 1.0f);  // toward zero, not to the nearer 1 + 2^-23
    set_fpu_rounding_mode(0);
    EXPECT_EQ(f64_to_f32(1.0 + 0x1p-23 - 0x1p-30), 1.0f + 0x1p-23f);

    EXPECT_EQ(u32_to_f64(0xFFFFFFFFu), 4294967295.0);
    // The top bit must not be taken as a sign. 2147483649 has no float of its own, so it becomes
    // the nearest one, 2147483648.
    EXPECT_EQ(u32_to_f32(0x80000001u), 2147483648.0f);
    // 2^24 + 1 lies halfway between two floats and goes to the even one, 2^24. The next line is
    // the same case for doubles at 2^53, with a negative value.
    EXPECT_EQ(s32_to_f32(16777217), 16777216.0f);
    EXPECT_EQ(s64_to_f64(-(std::int64_t{1} << 53) - 1), -9007199254740992.0);
    EXPECT_EQ(trunc_to_s64(-3.9), -3);
    // 2^63 is one more than INT64_MAX, so it gives the same value as NaN does.
    EXPECT_EQ(trunc_to_s64(9223372036854775808.0), INT64_MIN);
    EXPECT_EQ(trunc_to_s64(std::numeric_limits<double>::quiet_NaN()), INT64_MIN);
}

TEST(ConversionRules, ByteStoresKeepTheLowBits) {
    EXPECT_EQ(low_byte(0x1234), 0x34);
    // 300.7 truncates to 300, which is 0x12C, and the low byte 0x2C is kept; the value is not
    // clamped to 255.
    EXPECT_EQ(float_to_byte(300.7f), 300 & 0xFF);
    EXPECT_EQ(float_to_byte(-1.0f), 0xFF);
}

// ---- example game functions, written the way the game's code is written ----------------------

// A record view as game code uses them.
struct ExampleObject : RecordView {
    using RecordView::RecordView;
    static constexpr std::uint32_t kState = 0x04;
    static constexpr std::uint32_t kHitPoints = 0x74;
    std::int32_t state() const { return s32(kState); }
    // The setters are const because they change game memory, not the view itself.
    void set_state(std::int32_t v) const { set_s32(kState, v); }
    std::int32_t hit_points() const { return s32(kHitPoints); }
    void set_hit_points(std::int32_t v) const { set_s32(kHitPoints, v); }
};

// Subtracts a0 hit points from the object at a1; returns 1 when it is defeated.
void example_damage(std::uint8_t* rdram, RegisterContext* ctx) {
    ExampleObject object(rdram, arg_u32(ctx, reg::a1));
    std::int32_t hp = object.hit_points() - arg_s32(ctx, reg::a0);
    object.set_hit_points(hp);
    if (hp <= 0) {
        object.set_state(9);
    }
    set_return(ctx, hp <= 0 ? 1 : 0);
}

// Sums its eight integer arguments: four in registers, four on the stack from sp + 0x10.
void example_sum8(std::uint8_t* rdram, RegisterContext* ctx) {
    std::int32_t sum = arg_s32(ctx, reg::a0) + arg_s32(ctx, reg::a1) + arg_s32(ctx, reg::a2) + arg_s32(ctx, reg::a3);
    // Covers the offsets 0x10, 0x14, 0x18 and 0x1C. The 16 bytes below them are the home area of
    // the four register arguments.
    for (std::uint32_t off = 0x10; off < 0x20; off += 4) {
        sum += static_cast<std::int32_t>(stack_word(rdram, ctx, off));
    }
    set_return(ctx, sum);
}

// f0 = f12 * f14.
void example_scale(std::uint8_t*, RegisterContext* ctx) { set_return_f32(ctx, ctx->f[12].fl * ctx->f[14].fl); }

// An integer first, then a float: the float travels as bits in a1.
void example_int_then_float(std::uint8_t*, RegisterContext* ctx) {
    set_return_f32(ctx, static_cast<float>(arg_s32(ctx, reg::a0)) + bits_float(arg_u32(ctx, reg::a1)));
}

// A caller that hands a stack address to its callee and reads the result from its frame.
void example_writes_out(std::uint8_t* rdram, RegisterContext* ctx) {
    store_u32(rdram, arg_u32(ctx, reg::a0), 0xC0FFEE);
}
void example_uses_stack_local(std::uint8_t* rdram, RegisterContext* ctx) {
    // Lowers sp by 0x20 for the life of the object. The result must be loaded before the function
    // ends, while the slot still belongs to this frame.
    StackFrame frame(ctx, 0x20);
    call<void>(rdram, ctx, example_writes_out, frame.at(0x18));
    set_return(ctx, load_u32(rdram, frame.at(0x18)));
}

class GameCallTest : public RdramTest {
protected:
    // The fixture is built anew for each test, so registers left by one call sequence do not reach
    // another test.
    RegisterContext ctx = test::context_with_stack(kTestStackTop);
};

TEST_F(GameCallTest, IntegerArgumentsAndResult) {
    ExampleObject object(rdram, 0x800FB820);
    object.set_hit_points(5);
    // 5 - 3 leaves 2, so the first call returns 0 and does not touch the state. The second goes to
    // -1, returns 1 and sets the state to 9.
    EXPECT_EQ(call(rdram, &ctx, example_damage, 3, object.address()), 0);
    EXPECT_EQ(call(rdram, &ctx, example_damage, 3, object.address()), 1);
    EXPECT_EQ(object.hit_points(), -1);
    EXPECT_EQ(object.state(), 9);
    EXPECT_EQ(ctx.r[reg::v0], 1u);
}

TEST_F(GameCallTest, StackArgumentsGoAboveTheHomeArea) {
    // call stores the arguments after the fourth at sp + 0x10 and up, so the caller needs a frame
    // open first; 0x20 bytes hold the home area and four more words. 1 to 7 add up to 28, and -8
    // makes 20.
    StackFrame frame(&ctx, 0x20);
    EXPECT_EQ(call(rdram, &ctx, example_sum8, 1, 2, 3, 4, 5, 6, 7, -8), 20);
    EXPECT_EQ(load_u32(rdram, frame.at(0x10)), 5u);
}

TEST_F(GameCallTest, LeadingFloatsUseF12AndF14) {
    EXPECT_EQ(call<float>(rdram, &ctx, example_scale, 1.5f, 4.0f), 6.0f);
    EXPECT_EQ(call<float>(rdram, &ctx, example_int_then_float, 2, 0.25f), 2.25f);
}

TEST_F(GameCallTest, NegativeValuesAreHeldSignExtended) {
    // A guest address with bit 31 set is held in a 64-bit register with its upper half all ones,
    // yet must still reach offset 0x10 of memory.
    call<void>(rdram, &ctx, example_writes_out, 0x80000010u);
    EXPECT_EQ(ctx.r[reg::a0], 0xFFFFFFFF80000010ull);
    EXPECT_EQ(load_u32(rdram, 0x80000010), 0xC0FFEEu);
}

TEST_F(GameCallTest, FramesRestoreTheStackPointer) {
    std::uint64_t sp = ctx.r[reg::sp];
    EXPECT_EQ(call(rdram, &ctx, example_uses_stack_local), 0xC0FFEE);
    EXPECT_EQ(ctx.r[reg::sp], sp);
    // Closing a frame moves only sp and does not clear memory, so the word is still found at the
    // place the frame had.
    EXPECT_EQ(load_u32(rdram, kTestStackTop - 0x20 + 0x18), 0xC0FFEEu);
}

}  // namespace

// A fault game data can cause every frame is reported the first time its text is seen, from any
// thread, and only then.
TEST(ReportOnce, EachTextIsPrintedOnceFromAnyThread) {
    testing::internal::CaptureStderr();
    std::vector<std::thread> threads;
    // Counts the calls that returned true: of 400 calls with one text from four threads, exactly
    // one may.
    std::atomic<int> printed{0};
    for (int t = 0; t < 4; t++) {
        threads.emplace_back([&printed] {
            for (int i = 0; i < 100; i++) printed += recomp::report_once("report-once test: list without its end") ? 1 : 0;
        });
    }
    // All threads are joined before the second text is reported, which fixes the order of the two
    // lines in the captured output.
    for (std::thread& thread : threads) thread.join();
    EXPECT_TRUE(recomp::report_once("report-once test: another fault"));
    EXPECT_FALSE(recomp::report_once("report-once test: another fault"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "report-once test: list without its end\nreport-once test: another fault\n");
    EXPECT_EQ(printed.load(), 1);
}

// A fault whose text carries changing data is reported once under its key; keys and texts are
// apart.
TEST(ReportOnce, AKeyedFaultIsPrintedOnceWhateverItsText) {
    testing::internal::CaptureStderr();
    // With two arguments the first is the key and the second is what gets printed. The next call
    // has the same key and another address in its text, and stays silent.
    EXPECT_TRUE(recomp::report_once("report-once test: keyed", "a record at 0x80001000 is damaged"));
    EXPECT_FALSE(recomp::report_once("report-once test: keyed", "a record at 0x80002000 is damaged"));
    EXPECT_TRUE(recomp::report_once("report-once test: keyed"));  // the same text as a key: apart
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "a record at 0x80001000 is damaged\nreport-once test: keyed\n");
}
