/*
 * Translates small MIPS functions into host code at run time, runs them and compares registers,
 * memory and runtime calls with what the R4300 would give. A fixture holds the register context,
 * the generator's inputs and fakes for the runtime's entry points, which write to a log. Most
 * tests pass words to run(), which builds a one-function module; those about calls, switches,
 * hooks or relocations build the module themselves, generate it, bind its open call sites and then
 * run it. The order matters: inputs go in before generation, bindings before the first run.
 */
#include "recompiler/live_generator.hpp"

#include <limits>
#include <sstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "module_fixture.hpp"
#include "recomp/float_conversions.hpp"
#include "recomp/rdram.hpp"
#include "recompiler/translation.hpp"
#include "support/test_rdram.hpp"

namespace {
namespace live_generator_test {

using namespace test::mips;
using recompiler::GeneratedModule;
using recompiler::LiveGenerator;
using recompiler::LiveGeneratorInputs;
using test::ModuleFixture;

constexpr int v0 = 2, v1 = 3, a0 = 4, a1 = 5, a2 = 6, t0 = 8, t1 = 9, t2 = 10, t9 = 25, ra = 31;

// What the fakes of the runtime's entry points saw.
struct Calls {
    // Events in the order they happened, as text, so one comparison checks both the arguments and
    // the sequence.
    std::vector<std::string> log;
    std::uint32_t fcr31 = 0;
};
// The entry points are plain function pointers with no room for a test object, so the fakes reach
// the current log through this global. The fixture sets it and clears it again.
Calls* g_calls = nullptr;

void fake_switch_error(const char* function, std::uint32_t vram, std::uint32_t table) {
    g_calls->log.push_back(fmt::format("switch_error {} 0x{:08X} 0x{:08X}", function, vram, table));
}
void fake_break(std::uint32_t vram) { g_calls->log.push_back(fmt::format("break 0x{:08X}", vram)); }
void fake_trigger(std::uint8_t*, RegisterContext*, std::uint32_t event) {
    g_calls->log.push_back(fmt::format("event {}", event));
}
void fake_pause(std::uint8_t*, RegisterContext*) { g_calls->log.push_back("pause"); }
// The two host functions return different values, so v0 tells which of them a call site reached.
void host_function(std::uint8_t*, RegisterContext* ctx) { ctx->r[v0] = 0x1234; }
void other_host_function(std::uint8_t*, RegisterContext* ctx) { ctx->r[v0] = 0x5678; }
// Answers any address with the same function and logs the address, which shows when generated code
// had to look a target up.
RecompiledFunction* fake_get_function(std::uint32_t vram) {
    g_calls->log.push_back(fmt::format("lookup 0x{:08X}", vram));
    return &host_function;
}
std::uint32_t fake_get_rounding() { return g_calls->fcr31; }
void fake_set_rounding(std::uint32_t v) { g_calls->fcr31 = v; }
// Sign-extends the 32-bit status, as a move into a 64-bit register does.
std::uint64_t fake_status_read(RegisterContext* ctx) { return static_cast<std::uint64_t>(static_cast<std::int32_t>(ctx->status)); }
void fake_status_write(RegisterContext* ctx, std::uint64_t v) { ctx->status = static_cast<std::uint32_t>(v); }

// Owns everything the generated code touches, so registers and memory carry over from one run to
// the next within a test.
class LiveGeneratorTest : public RdramTest {
protected:
    LiveGeneratorTest() {
        g_calls = &calls;
        inputs.switch_error = &fake_switch_error;
        inputs.do_break = &fake_break;
        inputs.trigger_event = &fake_trigger;
        inputs.pause_self = &fake_pause;
        inputs.get_function = &fake_get_function;
        inputs.get_fpu_rounding_mode = &fake_get_rounding;
        inputs.set_fpu_rounding_mode = &fake_set_rounding;
        inputs.cop0_status_read = &fake_status_read;
        inputs.cop0_status_write = &fake_status_write;
        // The inputs keep pointers to the fixture's arrays, so a test can change a section's
        // address after generation and the generated code sees it.
        inputs.section_addresses = section_addresses;
        inputs.reference_section_addresses = reference_addresses;
        // Events of the module are numbered from here: its event 0 reaches the runtime as event
        // 10.
        inputs.base_event_index = 10;
    }
    ~LiveGeneratorTest() override { g_calls = nullptr; }

    // Feeds all functions of the module to one generator, in index order, so that calls between
    // them can be resolved when the module is finished. Translation errors fail the test here with
    // their captured text, while problems found at the end show up in the module's success().
    GeneratedModule generate(const ModuleFixture& m) {
        LiveGenerator generator(m.context.functions.size(), inputs);
        for (std::size_t i = 0; i < m.context.functions.size(); i++) {
            std::ostringstream text;
            recompiler::StaticFunctionLists lists;
            testing::internal::CaptureStdout();
            testing::internal::CaptureStderr();
            const bool ok = recompiler::translate_function(generator, m.context, i, text, lists, true);
            testing::internal::GetCapturedStdout();
            const std::string err = testing::internal::GetCapturedStderr();
            EXPECT_TRUE(ok) << err;
        }
        return generator.finish_module();
    }
    // Generates one function and runs it.
    void run(const std::vector<std::uint32_t>& words) {
        // The module lives for this one call, so the code is gone when run() returns; results are
        // read from ctx and RDRAM. A failed assertion leaves run() but not the calling test.
        ModuleFixture m;
        m.add_function(words, "f");
        GeneratedModule module = generate(m);
        ASSERT_TRUE(module.success());
        module.function_entry(0)(rdram, &ctx);
    }

    Calls calls;
    LiveGeneratorInputs inputs;
    // Kept as signed 32-bit values, so that addresses from 0x80000000 up sign-extend to the 64-bit
    // form registers hold.
    std::int32_t section_addresses[2] = {static_cast<std::int32_t>(0x80000000u), 0};
    std::int32_t reference_addresses[8] = {};
    RegisterContext ctx;
};

TEST_F(LiveGeneratorTest, ArithmeticAndMemoryThroughTheByteRule) {
    recomp::store_u32(rdram, 0x80100000, 0x89ABCDEF);
    recomp::store_u64(rdram, 0x80100008, 0x0123456789ABCDEFull);
    // Addresses in registers are sign-extended 32-bit values, here 0xFFFFFFFF80100000.
    ctx.r[a0] = static_cast<std::uint64_t>(static_cast<std::int32_t>(0x80100000u));
    ctx.r[a1] = 5;
    run({
        lw(t0, 0, a0),           // t0 = sign-extended 0x89ABCDEF
        lbu(t1, 1, a0),          // 0xAB
        lh(t2, 2, a0),           // 0xCDEF sign-extended
        addu(v0, t1, a1),        // 0xB0
        addu(0, t1, a1),         // writes nothing
        sb(a1, 3, a0),           // the low byte of the word becomes 05
        sh(a1, 4, a0),
        ld(v1, 8, a0),
        sd(v1, 16, a0),
        sll(a2, a1, 31),         // 32-bit result sign-extended
        sltu(t9, a1, t0),
        jr(ra), nop(),
    });
    // The upper half must be all ones: lw sign-extends, and the sltu further down compares all 64
    // bits.
    EXPECT_EQ(ctx.r[t0], 0xFFFFFFFF89ABCDEFull);
    EXPECT_EQ(ctx.r[t1], 0xABu);
    EXPECT_EQ(ctx.r[t2], 0xFFFFFFFFFFFFCDEFull);
    EXPECT_EQ(ctx.r[v0], 0xB0u);
    EXPECT_EQ(ctx.r[0], 0u);
    // Guest byte 3 is the lowest byte of the word, as in big-endian memory; with the host's byte
    // order 0x89 would have changed instead.
    EXPECT_EQ(recomp::load_u32(rdram, 0x80100000), 0x89ABCD05u);
    EXPECT_EQ(recomp::load_u16(rdram, 0x80100004), 5u);
    EXPECT_EQ(ctx.r[v1], 0x0123456789ABCDEFull);
    EXPECT_EQ(recomp::load_u64(rdram, 0x80100010), 0x0123456789ABCDEFull);
    // 5 << 31 is 0x280000000; the low 32 bits are 0x80000000, and these are sign-extended.
    EXPECT_EQ(ctx.r[a2], 0xFFFFFFFF80000000ull);
    EXPECT_EQ(ctx.r[t9], 1u);
}

TEST_F(LiveGeneratorTest, UnalignedLoadsAndStores) {
    recomp::store_u32(rdram, 0x80100000, 0x00112233);
    recomp::store_u32(rdram, 0x80100004, 0x44556677);
    ctx.r[a0] = static_cast<std::uint64_t>(static_cast<std::int32_t>(0x80100000u));
    // The set upper half must not reach memory, as swl and swr store bytes of the low word.
    ctx.r[a1] = 0xFFFFFFFFAABBCCDDull;
    // lwl/lwr pair reading the word at +1; swl/swr writing a1 at +9.
    run({lwl(t0, 1, a0), i_type(38, a0, t0, 4), i_type(42, a0, a1, 9), i_type(46, a0, a1, 12), jr(ra), nop()});
    // lwl at +1 brings the bytes 11 22 33 into the top of t0 and lwr at +4 adds 44 at the bottom.
    EXPECT_EQ(ctx.r[t0], 0x11223344u);
    EXPECT_EQ(recomp::load_u8(rdram, 0x80100008), 0u);
    // The store covers bytes 9 to 12: AA BB CC end the word at +8 and DD starts the next. Byte 8
    // lies before it and must stay 0.
    EXPECT_EQ(recomp::load_u32(rdram, 0x80100008) & 0x00FFFFFF, 0xAABBCCu);
    EXPECT_EQ(recomp::load_u8(rdram, 0x8010000C), 0xDDu);
}

// Fixes hi and lo where C++ or the host gives no usable answer. Division by zero leaves the
// dividend in hi and puts -1 in lo, or 1 when a signed dividend is negative; the 32-bit forms look
// at the low words and sign-extend both results.
TEST_F(LiveGeneratorTest, MultiplyAndDivideEdges) {
    struct Case {
        std::uint32_t function;  // SPECIAL function field
        std::uint64_t n, d, hi, lo;
    };
    const std::uint64_t minus7 = static_cast<std::uint64_t>(-7);
    // The smallest 64-bit value divided by -1 does not fit, and the x86 divide instruction traps
    // on it. The expected result is the dividend itself with remainder 0.
    const std::uint64_t smallest = std::uint64_t{1} << 63;
    const Case cases[] = {
        {26, minus7, 0, minus7, 1},                          // div by zero, negative dividend
        {26, 7, 0, 7, ~0ull},                                // div by zero, positive dividend
        {27, 7, 0, 7, ~0ull},                                // divu by zero
        {26, minus7, 2, ~0ull, static_cast<std::uint64_t>(-3)},
        {27, 0xFFFFFFFFFFFFFFF9ull, 2, 1, 0x7FFFFFFCull},     // divu sees 0xFFFFFFF9
        {30, smallest, ~0ull, 0, smallest},                  // ddiv without a host fault
        {31, ~0ull, 0, ~0ull, ~0ull},                        // ddivu by zero
        {24, 0xFFFFFFFF80000000ull, 2, ~0ull, 0},            // mult
        {25, 0xFFFFFFFFFFFFFFFFull, 2, 1, 0xFFFFFFFFFFFFFFFEull},  // multu
        {29, ~0ull, 2, 1, 0xFFFFFFFFFFFFFFFEull},            // dmultu
        {28, ~0ull, 2, ~0ull, 0xFFFFFFFFFFFFFFFEull},        // dmult
    };
    for (const Case& c : cases) {
        ctx.r[a0] = c.n;
        ctx.r[a1] = c.d;
        // Moves hi and lo into v0 and v1, where the test can read them like other results.
        run({r_type(a0, a1, 0, 0, c.function), mfhi(v0), mflo(v1), jr(ra), nop()});
        EXPECT_EQ(ctx.r[v0], c.hi) << c.function << " " << c.n << " " << c.d;
        EXPECT_EQ(ctx.r[v1], c.lo) << c.function << " " << c.n << " " << c.d;
    }
}

TEST_F(LiveGeneratorTest, LoopsAndLikelyBranches) {
    // v0 = sum of 1..a0; a beql whose delay slot must not run when it is not taken.
    ctx.r[a0] = 10;
    run({
        addu(v0, 0, 0),
        addu(v0, v0, a0),       // 0x04: loop
        addiu(a0, a0, -1),
        bne(a0, 0, -3),
        nop(),
        beql(v0, 0, 2),         // not taken: the delay slot is skipped
        addiu(v0, v0, 100),
        addiu(v1, 0, 1),
        jr(ra), nop(),
    });
    // 155 here would mean that the delay slot ran although the beql was not taken.
    EXPECT_EQ(ctx.r[v0], 55u);
    EXPECT_EQ(ctx.r[v1], 1u);
}

TEST_F(LiveGeneratorTest, FloatOperationsAndRounding) {
    // 2.5 and -2.5 lie halfway between integers, so rounding to even (2, -2) differs from rounding
    // away from zero (3, -3).
    ctx.f[2].fl = 2.5f;
    ctx.f[4].fl = -2.5f;
    ctx.f[6].fl = 1.5f;
    run({
        add_s(8, 2, 6),                        // 4.0
        cop1(kFmtS, 0, 2, 10, 12),             // round.w.s f10 <- 2.5 (to even)
        cop1(kFmtS, 0, 4, 12, 12),             // round.w.s f12 <- -2.5 (to even)
        cop1(kFmtS, 0, 2, 14, 36),             // cvt.w.s f14 <- 2.5 (to even)
        cop1(kFmtS, 0, 6, 6, 12),              // round.w.s f6 <- 1.5
        c_cond(kFmtS, 12, 4, 2),               // c.lt.s -2.5 < 2.5
        bc1t(2), nop(),
        addiu(v0, 0, 1),                       // skipped
        mfc1(v1, 6),                           // 1.5 rounds up to 2
        cvt_s_w(16, 10),
        trunc_w_s(18, 2),
        jr(ra), nop(),
    });
    EXPECT_EQ(ctx.f[8].fl, 4.0f);
    EXPECT_EQ(static_cast<std::int32_t>(ctx.f[10].u32l), 2);
    EXPECT_EQ(static_cast<std::int32_t>(ctx.f[12].u32l), -2);
    EXPECT_EQ(static_cast<std::int32_t>(ctx.f[14].u32l), 2);
    // Stays 0 because the compare sets the condition and bc1t jumps over the addiu.
    EXPECT_EQ(ctx.r[v0], 0u);
    // f6 is an operand of the add before its own rounded value replaces it: 1.5 first counts
    // towards 4.0 and then becomes 2.
    EXPECT_EQ(ctx.r[v1], 2u);
    EXPECT_EQ(ctx.f[16].fl, 2.0f);
    EXPECT_EQ(static_cast<std::int32_t>(ctx.f[18].u32l), 2);
}

// Mod code and game code convert the same float to the same integer: every float-to-word
// conversion of the live code gives what the game code's helper of the same rule gives, and
// invalid input (NaN, infinities, out of range) gives 0x80000000 in each of them.
TEST_F(LiveGeneratorTest, FloatToWordConversionsFollowTheGameCodesRules) {
    constexpr std::uint32_t kRound = 12, kTrunc = 13, kCeil = 14, kFloor = 15, kConvert = 36;
    // One rounding rule twice over: the function field for the generated instruction and the
    // helper that game code calls.
    struct Rule {
        const char* name;
        std::uint32_t function;
        std::int32_t (*game)(double);
    };
    const Rule rules[] = {
        {"round.w", kRound, [](double v) { return recomp::round_to_s32(v); }},
        {"trunc.w", kTrunc, [](double v) { return recomp::trunc_to_s32(v); }},
        {"ceil.w", kCeil, [](double v) { return recomp::ceil_to_s32(v); }},
        {"floor.w", kFloor, [](double v) { return recomp::floor_to_s32(v); }},
        {"cvt.w", kConvert, [](double v) { return recomp::convert_to_s32(v); }},  // round to nearest here
    };
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double value;
        std::int32_t round, trunc, ceil, floor;
    };
    const Case cases[] = {
        {2.5, 2, 2, 3, 2},
        {-2.5, -2, -2, -2, -3},
        {3.5, 4, 3, 4, 3},
        {-0.0, 0, 0, 0, 0},
        {2147483520.0, 2147483520, 2147483520, 2147483520, 2147483520},  // exact as a float too
        {3.0e9, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN},
        {-3.0e9, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN},
        {5.0e9, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN},  // low bits would be 705032704
        {kInf, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN},
        {-kInf, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN},
        {nan, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN},
    };
    for (const Case& c : cases) {
        // One result per rule, in the order of rules[]. The round column serves again for cvt.w,
        // which follows the current mode, here to nearest.
        const std::int32_t expected[] = {c.round, c.trunc, c.ceil, c.floor, c.round};
        for (std::size_t r = 0; r < std::size(rules); r++) {
            // The finite values in the table are exact as singles, so the single and the double
            // form can share one expected result.
            ctx.f[2].fl = static_cast<float>(c.value);
            ctx.f[4].d = c.value;
            run({cop1(kFmtS, 0, 2, 6, rules[r].function), cop1(kFmtD, 0, 4, 8, rules[r].function), jr(ra), nop()});
            const std::string what = fmt::format("{} of {}", rules[r].name, c.value);
            EXPECT_EQ(static_cast<std::int32_t>(ctx.f[6].u32l), expected[r]) << what << " (single)";
            EXPECT_EQ(static_cast<std::int32_t>(ctx.f[8].u32l), expected[r]) << what << " (double)";
            EXPECT_EQ(rules[r].game(c.value), expected[r]) << what << " (game code)";
        }
    }
}

// A switch without a range check: t1 = a0 * 4, the target is loaded from 0x80000030 + t1 and the
// jr sits at 0x10. Each case sets its result in the delay slot of its return. The 12 words end at
// 0x30, so the table must be the next data added to the module.
std::vector<std::uint32_t> switch_words() {
    return {
        sll(t1, a0, 2), lui(t0, 0x8000), addu(t0, t0, t1), lw(t2, 0x30, t0), jr(t2), nop(),
        nop(), nop(),
        jr(ra), addiu(v0, 0, 10), jr(ra), addiu(v0, 0, 20),  // 0x20: case 0, 0x28: case 1
    };
}

TEST_F(LiveGeneratorTest, JumpTablesAndTheSwitchError) {
    ModuleFixture m;
    m.add_function(switch_words(), "pick");
    m.add_data({0x80000020, 0x80000028});
    GeneratedModule module = generate(m);
    ASSERT_TRUE(module.success());
    EXPECT_EQ(module.jump_table_count(), 1u);
    for (const auto& [index, expected] : {std::pair{0u, 10u}, std::pair{1u, 20u}}) {
        ctx.r[a0] = index;
        module.function_entry(0)(rdram, &ctx);
        EXPECT_EQ(ctx.r[v0], expected);
    }
    // Offset 8 lies behind the two words of the table. The generated code must report the jump and
    // the table it belongs to instead of reading on.
    ctx.r[a0] = 2;  // one beyond the last entry
    module.function_entry(0)(rdram, &ctx);
    EXPECT_EQ(calls.log, std::vector<std::string>{"switch_error pick 0x80000010 0x80000030"});
}

// An entry offset between the table's words (the index not scaled by 4) is not an entry.
TEST_F(LiveGeneratorTest, AnOffsetBetweenTableWordsGoesToTheSwitchError) {
    ModuleFixture m;
    std::vector<std::uint32_t> words = switch_words();
    words[0] = addu(t1, a0, 0);  // the offset is a0 itself, not a0 * 4
    m.add_function(words, "pick");
    m.add_data({0x80000020, 0x80000028});
    GeneratedModule module = generate(m);
    ASSERT_TRUE(module.success());
    ASSERT_EQ(module.jump_table_count(), 1u);
    // Offset 4 is exactly the second word, so it still selects case 1.
    ctx.r[a0] = 4;
    module.function_entry(0)(rdram, &ctx);
    EXPECT_EQ(ctx.r[v0], 20u);
    EXPECT_TRUE(calls.log.empty());
    for (std::uint64_t offset : {1u, 2u, 3u, 5u}) {
        // Clears the 20 left by the good call, so a case that ran by mistake would be seen.
        ctx.r[v0] = 0;
        ctx.r[a0] = offset;
        module.function_entry(0)(rdram, &ctx);
        EXPECT_EQ(ctx.r[v0], 0u) << offset;
    }
    EXPECT_EQ(calls.log, std::vector<std::string>(4, "switch_error pick 0x80000010 0x80000030"));
}

// Three ways to call: a jal to a function of the module, a jal to an import bound later, and a
// jalr through a register. The log must hold a single lookup, as just the jalr needs the runtime
// to find its target.
TEST_F(LiveGeneratorTest, LocalLookupAndBoundCalls) {
    ModuleFixture m;
    m.add_function({addiu(v0, a0, 1), jr(ra), nop()}, "inc");                  // 0x80000000
    m.add_function({jal(0x80000000), nop(), addu(a1, v0, 0), jal(0), nop(),   // 0x8000000C
                    addu(a2, v0, 0), jalr(ra, t9), nop(), jr(ra), nop()}, "f");
    m.context.imports.push_back({{"puts", recompiler::import_section, 0, true}, 0});
    // Ties the jal at 0x80000018 to the import; its encoded target of 0 means nothing by itself.
    m.context.sections[0].relocations = {{0x80000018, 0, 0, recompiler::import_section, 4, true}};
    GeneratedModule module = generate(m);
    ASSERT_TRUE(module.success());
    module.bind_import(0, &other_host_function);
    module.bind_import(5, &host_function);  // no call site: nothing changes
    ctx.r[a0] = 41;
    ctx.r[t9] = 0x80400000;
    ctx.r[ra] = 0;
    module.function_entry(1)(rdram, &ctx);
    EXPECT_EQ(ctx.r[a1], 42u);
    EXPECT_EQ(ctx.r[a2], 0x5678u);
    EXPECT_EQ(ctx.r[v0], 0x1234u);
    EXPECT_EQ(calls.log, std::vector<std::string>{"lookup 0x80400000"});
}

TEST_F(LiveGeneratorTest, RelocatedAddressesAreReadWhenTheCodeRuns) {
    ModuleFixture m;
    m.add_function({lui(t0, 0), lw(v0, 0, t0), lui(v1, 0), jr(ra), nop()}, "f");
    m.context.sections.push_back({});
    m.context.sections[1].relocatable = true;
    // The instructions hold 0 and the offset comes from here. Type 5 is the high half of an
    // address and type 6 the low half.
    m.context.sections[0].relocations = {
        {0x80000000, 0x10, 0, 1, 5, false},
        {0x80000004, 0x10, 0, 1, 6, false},
        {0x80000008, 0x8000, 0, 1, 5, false},  // the low half has bit 15 set
    };
    GeneratedModule module = generate(m);
    ASSERT_TRUE(module.success());
    recomp::store_u32(rdram, 0x80200010, 111);
    recomp::store_u32(rdram, 0x80300010, 222);
    // Set after generation: the load must use base + 0x10 at the time of the call, so the same
    // code reads 111 here and 222 once the section moves.
    section_addresses[1] = 0x80200000;
    module.function_entry(0)(rdram, &ctx);
    EXPECT_EQ(ctx.r[v0], 111u);
    // The low half is added as a signed number, so the high half is rounded up when bit 15 is set:
    // 0x80208000 is 0x8021 in the high half and -0x8000 in the low one.
    EXPECT_EQ(ctx.r[v1], 0xFFFFFFFF80210000ull);
    section_addresses[1] = 0x80300000;
    module.function_entry(0)(rdram, &ctx);
    EXPECT_EQ(ctx.r[v0], 222u);
}

TEST_F(LiveGeneratorTest, RuntimeCalls) {
    ctx.status = 0x24000000;
    ctx.r[a0] = 2;
    // The fake break returns, so the code runs on to the jr and the values moved before it can
    // still be checked.
    run({mfc0(t0, 12), mtc0(a0, 12), ctc1(a0, 31), cfc1(t1, 31), break_(), jr(ra), nop()});
    EXPECT_EQ(ctx.r[t0], 0x24000000u);
    EXPECT_EQ(ctx.status, 2u);
    EXPECT_EQ(calls.fcr31, 2u);
    EXPECT_EQ(ctx.r[t1], 2u);
    EXPECT_EQ(calls.log, std::vector<std::string>{"break 0x80000010"});
}

TEST_F(LiveGeneratorTest, RefusedModulesAreEmpty) {
    // A call to a static function (no named functions here), and a local call to a function
    // that is never generated.
    {
        ModuleFixture m;
        // 0x80000010 is the last word of f and not the start of a function in the module.
        // Translation still succeeds; it is the finished module that is refused.
        m.add_function({jal(0x80000010), nop(), jr(ra), nop(), nop()}, "f");
        m.add_function({jr(ra), nop()}, "g");
        EXPECT_FALSE(generate(m).success());
    }
    {
        ModuleFixture m;
        m.add_function({jal(0x80000008), nop()}, "f");
        m.add_function({jr(ra), nop()}, "g");
        // The generator expects two functions but gets just f, whose jal to g then has no code to
        // lead to.
        LiveGenerator generator(2, inputs);
        std::ostringstream text;
        recompiler::StaticFunctionLists lists;
        ASSERT_TRUE(recompiler::translate_function(generator, m.context, 0, text, lists, true));
        const GeneratedModule module = generator.finish_module();
        EXPECT_FALSE(module.success());
        // A refused module gives no entry at all, so nothing half-linked can be called.
        EXPECT_EQ(module.function_entry(0), nullptr);
    }
    // Generator misuse: a jump to a label never placed, a second open branch.
    {
        LiveGenerator generator(1, inputs);
        generator.function_prologue("f", 0);
        // Failure is checked after the epilogue, when the label can no longer be placed.
        generator.jump_to_label("L_80001000");
        generator.function_epilogue();
        EXPECT_TRUE(generator.generation_failed());
        EXPECT_FALSE(generator.finish_module().success());
    }
    {
        LiveGenerator generator(1, inputs);
        generator.function_prologue("f", 0);
        recompiler::ConditionalBranch branch{recompiler::Comparison::equal, {}, false, false};
        recompiler::InstructionOperands ops;
        generator.open_branch(branch, ops);
        // A branch must be closed before the next is opened; the generator records the misuse at
        // once and does not wait for the epilogue.
        generator.open_branch(branch, ops);
        EXPECT_TRUE(generator.generation_failed());
    }
}

TEST_F(LiveGeneratorTest, ModulesMoveAndTrampolinesBind) {
    ModuleFixture m;
    m.add_function({addiu(v0, 0, 9), jr(ra), nop()}, "f");
    GeneratedModule first = generate(m);
    EXPECT_EQ(first.jump_table_count(), 0u);
    EXPECT_EQ(first.owned_name_count(), 0u);
    GeneratedModule second = std::move(first);
    // The moved-from module must look like a refused one, since the code now belongs to the other
    // object and may be freed once.
    EXPECT_FALSE(first.success());
    EXPECT_EQ(first.function_entry(0), nullptr);
    {
        GeneratedModule gone = std::move(first);  // empty: frees nothing
    }
    second.function_entry(0)(rdram, &ctx);
    EXPECT_EQ(ctx.r[v0], 9u);

    // Statics, because the lambda has to convert to a plain function pointer and so cannot capture
    // locals.
    static std::uint64_t seen = 0;
    static RegisterContext* seen_ctx = nullptr;
    recompiler::Trampoline trampoline = recompiler::make_bound_trampoline(
        [](std::uint8_t*, RegisterContext* c, std::uint64_t v) {
            seen = v;
            seen_ctx = c;
        },
        7);
    ASSERT_NE(trampoline.entry, nullptr);
    // Called with the two usual arguments; the trampoline adds the bound 7 as the third.
    trampoline.entry(rdram, &ctx);
    EXPECT_EQ(seen, 7u);
    EXPECT_EQ(seen_ctx, &ctx);
    // Releases the code and clears the pointer, so entry must not be called after this.
    recompiler::free_trampoline(trampoline);
    EXPECT_EQ(trampoline.code, nullptr);
}

void fake_run_hook(std::uint8_t*, RegisterContext* ctx, std::uint64_t slot) {
    // Logs v0 at the moment of the hook, which shows whether it ran before or after the body of
    // the function.
    g_calls->log.push_back(fmt::format("hook {} v0={}", slot, ctx->r[v0]));
}

TEST_F(LiveGeneratorTest, HooksEventsAndPause) {
    // Hooks are inputs of the generator, so they have to be set before generate().
    inputs.run_hook = &fake_run_hook;
    // Pairs of function index and slot: function 0 reports slot 3 on entry and slot 4 on return.
    // Function 1 has no hook and logs its pause alone.
    inputs.entry_hooks = {{0, 3}};
    inputs.return_hooks = {{0, 4}};
    ModuleFixture m;
    // jal to an event, then a return; a second function pauses at a jump to itself.
    m.add_function({jal(0), addiu(v0, 0, 5), jr(ra), nop()}, "f");
    m.add_function({j(0x80000010), nop()}, "idle");
    m.context.event_symbols.push_back({"ready", recompiler::event_section, 0, true});
    m.context.sections[0].relocations = {{0x80000000, 0, 0, recompiler::event_section, 4, true}};
    GeneratedModule module = generate(m);
    ASSERT_TRUE(module.success());
    module.function_entry(0)(rdram, &ctx);
    module.function_entry(1)(rdram, &ctx);
    // The delay slot of the event call sets v0 to 5, hence 0 at entry and 5 at return. Event 10 is
    // the base index plus the module's event 0.
    EXPECT_EQ(calls.log, (std::vector<std::string>{"hook 3 v0=0", "event 10", "hook 4 v0=5", "pause"}));
}

TEST_F(LiveGeneratorTest, EachSwitchErrorNamesItsFunction) {
    ModuleFixture m;
    m.add_function(switch_words(), "first");  // table at 0x80000030
    std::vector<std::uint32_t> second = switch_words();
    // The second function starts at 0x38, behind the first one's 12 words and 2 table words, so
    // its own table lies at 0x38 + 0x30 = 0x68.
    second[3] = lw(t2, 0x68, t0);             // table at 0x80000068, after the first table
    m.add_data({0x80000020, 0x80000028});
    m.add_function(second, "second");         // 0x80000038
    m.add_data({0x80000058, 0x80000060});
    GeneratedModule module = generate(m);
    ASSERT_TRUE(module.success());
    // The module keeps a copy of the name for each of the two functions with a switch, as the
    // error call passes it on when the code runs.
    EXPECT_EQ(module.owned_name_count(), 2u);
    ctx.r[a0] = 7;
    module.function_entry(0)(rdram, &ctx);
    module.function_entry(1)(rdram, &ctx);
    EXPECT_EQ(calls.log, (std::vector<std::string>{"switch_error first 0x80000010 0x80000030",
                                                   "switch_error second 0x80000048 0x80000068"}));
}

TEST_F(LiveGeneratorTest, ReferenceAndImportSitesAreBoundBeforeTheyRun) {
    ModuleFixture m;
    // Two calls of import 0 and one of a base-game function (section 7, offset 0x40).
    m.add_function({jal(0), nop(), addu(a0, v0, 0), jal(0), nop(), addu(a1, v0, 0), jal(0), nop(), jr(ra), nop()},
                   "f");
    // One import with two call sites: a single bind_import must reach both.
    m.context.imports.push_back({{"puts", recompiler::import_section, 0, true}, 0});
    m.context.sections[0].relocations = {
        {0x80000000, 0, 0, recompiler::import_section, 4, true},
        {0x8000000C, 0, 0, recompiler::import_section, 4, true},
        {0x80000018, 0x40, 0, 7, 4, true},
    };
    GeneratedModule module = generate(m);
    ASSERT_TRUE(module.success());
    ASSERT_EQ(module.reference_count(), 1u);
    // The reference is known by section and offset, which is what a loader needs to find the
    // function to bind.
    EXPECT_EQ(module.reference_at(0), (std::pair<std::uint16_t, std::uint32_t>{7, 0x40}));
    module.bind_import(0, &other_host_function);
    module.bind_reference(0, &host_function);
    module.function_entry(0)(rdram, &ctx);
    // Each call returns through v0, so the code saves the first two results in a0 and a1 before
    // the next call overwrites them.
    EXPECT_EQ(ctx.r[a0], 0x5678u);
    EXPECT_EQ(ctx.r[a1], 0x5678u);
    EXPECT_EQ(ctx.r[v0], 0x1234u);
}

}  // namespace live_generator_test
}  // namespace
