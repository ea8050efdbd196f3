// Formatted printing through the string printer and the debug print: literal runs, flags, width,
// precision, qualifiers, every conversion, the output routine's stop, and the float conversions.
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recomp/game_code.hpp"
#include "recomp/sections.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "sdk_tables.hpp"
#include "support/game_overrides.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

namespace {

// Runs the recompiled string printer and debug print on formats staged in emulated memory and
// checks text, counts and output pieces. The conversion tests go through print(), which calls both
// printers with the same values and returns the string printer's text. The staged tables make fill
// visible: padding shows as '_' and filled zeros as 'z', while a plain '0' comes from the
// conversion itself. Two tests replace an output routine with a probe that works through a global.
constexpr std::uint32_t kFormat = 0x80100000, kDest = 0x80110000, kText = 0x80120000, kCounter = 0x80120100;

std::vector<std::uint32_t> g_piece_sizes;
void record_piece(std::uint8_t*, RegisterContext* ctx) {
    g_piece_sizes.push_back(recomp::arg_u32(ctx, reg::a2));
    recomp::set_result(ctx, 1u);
}

int g_pieces_left;
// Forwards g_pieces_left pieces, then answers 0 to the next without storing it. The counter drops
// to -1 at that point, so a further call would be forwarded again; the test relies on the driver
// making none.
void stop_after_pieces(std::uint8_t* rdram, RegisterContext* ctx) {
    if (g_pieces_left-- == 0) {
        recomp::set_result(ctx, 0u);
        return;
    }
    func_8008B250(rdram, ctx);
}

class PrintfTest : public RdramTest {
protected:
    PrintfTest() {
        test::stage_printf_tables(rdram);
        recomp::map_function_at_vram(static_cast<std::int32_t>(game::kBufferOutputRoutine), func_8008B250);
        recomp::map_function_at_vram(static_cast<std::int32_t>(game::kDiscardingOutputRoutine), func_8008C480);
        g_piece_sizes.clear();
    }
    RegisterContext ctx = test::context_with_stack(kTestStackTop);

    void stage_format(const std::string& format) {
        std::vector<std::uint8_t> bytes(format.begin(), format.end());
        bytes.push_back(0);
        test::stage_bytes(rdram, kFormat, bytes);
    }
    std::string read_text(std::uint32_t at, std::size_t max = 4096) {
        std::string s;
        for (std::uint8_t c; s.size() < max && (c = recomp::load_u8(rdram, at + static_cast<std::uint32_t>(s.size()))) != 0;) {
            s.push_back(static_cast<char>(c));
        }
        return s;
    }
    // The string printer's text, checked against its count and the debug print's count.
    template <typename... Ts>
    std::string print(const std::string& format, Ts... values) {
        stage_format(format);
        // With a nonzero byte here, an empty result can only come from a terminator the printer
        // wrote.
        recomp::store_u8(rdram, kDest, 0xAA);
        const auto n = recomp::call<std::int32_t>(rdram, &ctx, func_8008B274, kDest, kFormat, values...);
        const std::string text = read_text(kDest);
        EXPECT_EQ(static_cast<std::size_t>(n), text.size()) << format;
        // Without a destination, the values start one argument earlier than above. This call runs
        // second, so a %n counter read after print() holds the debug print's store.
        EXPECT_EQ(recomp::call<std::int32_t>(rdram, &ctx, func_8008C494, kFormat, values...), n) << format;
        EXPECT_EQ(static_cast<std::uint32_t>(ctx.r[reg::sp]), kTestStackTop);
        return text;
    }
};

TEST_F(PrintfTest, LiteralRunsAndCharacterConversions) {
    EXPECT_EQ(print(""), "");
    EXPECT_EQ(print("plain text"), "plain text");
    EXPECT_EQ(print("%5%"), "____%");
    EXPECT_EQ(print("%-5c|", 65), "A____|");
    EXPECT_EQ(print("a%cb", 0x1234567A), "azb");
    EXPECT_EQ(print("%y%F"), "yF");  // unknown conversions print as themselves
    test::stage_bytes(rdram, kText, {'h', 'e', 'l', 'l', 'o', 0});
    EXPECT_EQ(print("[%s|%.3s|%7.2s|%-6s]", kText, kText, kText, kText), "[hello|hel|_____he|hello_]");
    EXPECT_EQ(print("[%s]", 0u), "[]");  // a string outside the emulated memory prints as empty
}

TEST_F(PrintfTest, IntegerWidthPrecisionAndFlags) {
    struct Case {
        const char* format;
        std::uint32_t value;
        const char* text;
    };
    // Signs and prefixes precede zero fill: %#05x of 255 is "0x", one 'z' and two digits. A '-'
    // flag or a precision turns off zero fill to the width, so %08.3d of 7 is five '_' and then
    // "zz7". The h qualifier keeps the low 16 bits (0x5678 is 22136), while l and %p show the
    // 32-bit argument sign-extended to 64 bits.
    const Case cases[] = {
        {"%d", 0, "0"},
        {"%d", static_cast<std::uint32_t>(-123), "-123"},
        {"%i", 0x7FFFFFFF, "2147483647"},
        {"%.0d", 0, ""},
        {"%#o", 0, "00"},
        {"%#x", 0, "0x0"},
        {"%#05x", 255, "0xzff"},
        {"%#X", 0xABC, "0XABC"},
        {"%o", 8, "10"},
        {"%05d", static_cast<std::uint32_t>(-42), "-zz42"},
        {"%-05d|", static_cast<std::uint32_t>(-42), "-42__|"},
        {"%.3d", 7, "zz7"},
        {"%08.3d", 7, "_____zz7"},
        {"%hd", 0x12345678, "22136"},
        {"%hu", 0xFFFFFFFF, "65535"},
        {"%lx", 0xFFFFFFFF, "ffffffffffffffff"},
        {"%x", 0xFFFFFFFF, "ffffffff"},
        {"%u", 0x80000000, "2147483648"},
        {"%p", 0x80123456, "ffffffff80123456"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(print(c.format, c.value), c.text) << c.format;
    }
    EXPECT_EQ(print("%+d|% d|%+ d|% d", 5, 5, 5, -5), "+5| 5|+5|-5");
    std::string widest(1234, '_');  // the width stops growing at 1234
    widest.back() = '7';
    EXPECT_EQ(print("%12345d", 7), widest);
    // A negative width argument left-justifies: -4 acts as width 4 with the padding after the
    // digit.
    EXPECT_EQ(print("%*d|", -4, 7), "7___|");
    EXPECT_EQ(print("%*.*d", 6, 4, 7), "__zzz7");
    EXPECT_EQ(print("%.*d", -1, 0), "0");  // a negative precision counts as none
    EXPECT_EQ(print("%Ld", std::int64_t{INT64_MIN}), "-9223372036854775808");
    EXPECT_EQ(print("%llx|%Lu", std::uint64_t{0x123456789A}, std::uint64_t{10}), "123456789a|10");
}

TEST_F(PrintfTest, CountStoresAreSizedByTheQualifierAndStillFillTheWidth) {
    recomp::store_u32(rdram, kCounter, 0xFFFFFFFF);
    recomp::store_u32(rdram, kCounter + 4, 0xFFFFFFFF);
    EXPECT_EQ(print("abc%Ln", kCounter), "abc");
    EXPECT_EQ(recomp::load_u64(rdram, kCounter), 3u);
    recomp::store_u32(rdram, kCounter, 0xFFFFFFFF);
    // Emulated memory is big-endian, so the halfword at kCounter is the word's upper half and the
    // lower half keeps its FFFF.
    EXPECT_EQ(print("ab%hn", kCounter), "ab");
    EXPECT_EQ(recomp::load_u32(rdram, kCounter), 0x0002FFFFu);
    // The stored count is 1, taken before the five fill characters go out.
    EXPECT_EQ(print("x%5n|", kCounter), "x_____|");
    EXPECT_EQ(recomp::load_u32(rdram, kCounter), 1u);
}

TEST_F(PrintfTest, PiecesAreOneLiteralRunAndFillsOfAtMost32) {
    test::GameOverrides overrides{{"func_8008C480", record_piece}};
    stage_format("no percent here");
    recomp::call(rdram, &ctx, func_8008C494, kFormat);
    EXPECT_EQ(g_piece_sizes, (std::vector<std::uint32_t>{15}));
    g_piece_sizes.clear();
    // Width 70 less one digit leaves 69 fill characters, sent as 32 + 32 + 5 ahead of the digit.
    stage_format("%70d");
    EXPECT_EQ(recomp::call<std::int32_t>(rdram, &ctx, func_8008C494, kFormat, 1), 70);
    EXPECT_EQ(g_piece_sizes, (std::vector<std::uint32_t>{32, 32, 5, 1}));
}

TEST_F(PrintfTest, AnOutputRoutineThatSaysStopEndsTheDriver) {
    test::GameOverrides overrides{{"func_8008B250", stop_after_pieces}};
    // "ab" and "7" pass and "cd" is refused, so the count is 2 + 1 = 3.
    g_pieces_left = 2;
    stage_format("ab%dcd%def");
    EXPECT_EQ(recomp::call<std::int32_t>(rdram, &ctx, func_8008B274, kDest, kFormat, 7, 8), 3);
    EXPECT_EQ(read_text(kDest), "ab7");  // still terminated at the count
}

TEST_F(PrintfTest, AFormatEndingInsideADirectiveStopsAtItsEnd) {
    // Without a conversion letter nothing is printed, not even padding: "ab%5" still counts 2.
    for (const char* format : {"ab%", "ab%-", "ab%5", "ab%.", "ab%.3", "ab%l", "ab%ll", "ab%*"}) {
        EXPECT_EQ(print(format, 1), "ab") << format;
    }
}

TEST_F(PrintfTest, FloatConversions) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* format;
        double value;
        const char* text;
    };
    // Rounding can carry into a new digit: 9.9996 at three decimals becomes 1z.zzz, and 9.999 in
    // %.2e raises the exponent to +01. The exact ties 2.5 and 12.25 go up, to 3 and 12.3. At its
    // default precision of 6, %g keeps the fixed form for 0.0001 and 100000 but switches to an
    // exponent at 1e-05 and 1e+06. Infinity ignores the zero flag and is padded with '_'.
    const Case cases[] = {
        {"%f", 0.0, "0.zzzzzz"},
        {"%e", 0.0, "0.zzzzzze+00"},
        {"%g", 0.0, "0"},
        {"%f", -0.0, "-0.zzzzzz"},
        {"%f", 1.5, "1.5zzzzz"},
        {"%.3f", 9.9996, "1z.zzz"},
        {"%.2e", 9.999, "1.zze+01"},
        {"%g", 100000.0, "1zzzzz"},
        {"%g", 1000000.0, "1e+06"},
        {"%g", 0.0001, "0.zzz1"},
        {"%g", 0.00001, "1e-05"},
        {"%#g", 1.5, "1.5zzzz"},
        {"%#.0f", 2.0, "2."},
        {"%e", 1e100, "1.zzzzzze+100"},
        {"%.0f", 2.5, "3"},
        {"%.0e", 5.5, "6e+00"},
        {"%.0f", 0.6, "0"},
        {"%.1f", 0.05, "0.z"},
        {"%.1f", 0.96, "1.z"},
        {"%f", 1e-15, "0.zzzzzz"},
        {"%f", 1e20, "1zzzzzzzzzzzzzzzzzzzz.zzzzzz"},
        {"%f", 3.14159265, "3.141593"},
        {"%E", -1234.5, "-1.2345zzE+03"},
        {"%G", 0.000012345, "1.2345E-05"},
        {"%+.2f", 2.0 / 3.0, "+0.67"},
        {"% .1f", 12.25, " 12.3"},
        {"%08.2f", -3.5, "-zzz3.5z"},
        {"%-8.1f|", 3.5, "3.5_____|"},
        {"%f", inf, "inf"},
        {"%05f", -inf, "_-inf"},
        {"%8e", std::numeric_limits<double>::quiet_NaN(), "_____nan"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(print(c.format, c.value), std::string(c.text)) << c.format << " of " << c.value;
    }
}

}  // namespace
