// Byte copy, string length and search, the overlapping block move and the 64-bit division.
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/sdk_records.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

namespace {

constexpr std::uint32_t kString = 0x80100000;

class MemoryTest : public RdramTest {
protected:
    RegisterContext ctx = test::context_with_stack(kTestStackTop);

    // Counts up from 1 and wraps to 0 after 255. The longest block here has 77 bytes, so its bytes
    // all differ and a block shifted by even one byte fails the comparison.
    std::vector<std::uint8_t> pattern(std::size_t n) {
        std::vector<std::uint8_t> bytes(n);
        std::iota(bytes.begin(), bytes.end(), std::uint8_t{1});
        return bytes;
    }
};

TEST_F(MemoryTest, ByteCopyGoesUpwardAndAZeroCountWritesNothing) {
    test::stage_bytes(rdram, kString, {1, 2, 3, 4, 5, 6});
    // The destination is the first argument and also the result. The source starts with 1, so a
    // stray write at +8 could not pass for the expected 0.
    EXPECT_EQ(recomp::call<std::uint32_t>(rdram, &ctx, func_800984C0, kString + 8, kString, 0u), kString + 8);
    EXPECT_EQ(recomp::load_u8(rdram, kString + 8), 0);
    // Each 1 just stored is the next byte loaded, so it spreads through +1 to +5; a move that
    // allowed for overlap would leave 1, 1, 2, 3, 4, 5.
    recomp::call(rdram, &ctx, func_800984C0, kString + 1, kString, 5u);  // overlapping upward: repeats
    EXPECT_EQ(test::read_bytes(rdram, kString, 6), (std::vector<std::uint8_t>{1, 1, 1, 1, 1, 1}));
}

TEST_F(MemoryTest, StringLengthAndSearch) {
    test::stage_bytes(rdram, kString, {'a', 'b', 'c', 0, 'd'});
    EXPECT_EQ(recomp::call<std::uint32_t>(rdram, &ctx, func_800984EC, kString), 3u);
    EXPECT_EQ(recomp::call<std::uint32_t>(rdram, &ctx, func_800984EC, kString + 3), 0u);
    struct Case {
        std::uint32_t byte, found;
    };
    // The search ends at the terminator, so the 'd' behind it is not found, while 0 finds the
    // terminator itself. Only the low byte of the wanted value counts: 0x163 matches 'c', which is
    // 0x63.
    for (const Case c : {Case{'c', kString + 2}, Case{'a', kString}, Case{'d', 0}, Case{'z', 0}, Case{0, kString + 3},
                         Case{0x163, kString + 2}}) {
        EXPECT_EQ(recomp::call<std::uint32_t>(rdram, &ctx, func_80098514, kString, c.byte), c.found) << c.byte;
    }
}

TEST_F(MemoryTest, BlockMoveReproducesTheSourceInEveryDirectionAndAlignment) {
    struct Case {
        std::uint32_t source, dest, count;
    };
    const Case cases[] = {
        {0x80100000, 0x80100001, 40}, {0x80100001, 0x80100000, 40}, {0x80100002, 0x80200006, 40},
        {0x80100003, 0x80100007, 15}, {0x80100004, 0x80100008, 64}, {0x80100009, 0x80100005, 77},
        {0x80100001, 0x80100011, 33}, {0x80100000, 0x80100000, 16}, {0x80100002, 0x80100003, 0},
    };
    for (const Case& c : cases) {
        // The previous case leaves its bytes behind, so the area is refilled. The expected bytes
        // are kept in a vector because an overlapping move overwrites part of its own source.
        test::stage_bytes(rdram, 0x80100000, std::vector<std::uint8_t>(0x100, 0xEE));
        const std::vector<std::uint8_t> source = pattern(c.count);
        test::stage_bytes(rdram, c.source, source);
        // The source comes before the destination here, the reverse of func_800984C0.
        EXPECT_EQ(recomp::call<std::uint32_t>(rdram, &ctx, func_80098560, c.source, c.dest, c.count), c.dest);
        EXPECT_EQ(test::read_bytes(rdram, c.dest, c.count), source) << std::hex << c.source << " -> " << c.dest;
    }
    // Nothing beyond the block is touched.
    test::stage_bytes(rdram, 0x80100000, std::vector<std::uint8_t>(0x40, 0xEE));
    test::stage_bytes(rdram, 0x80100001, pattern(20));
    recomp::call(rdram, &ctx, func_80098560, 0x80100001u, 0x80100003u, 20u);
    EXPECT_EQ(recomp::load_u8(rdram, 0x80100017), 0xEE);
    EXPECT_EQ(recomp::load_u8(rdram, 0x80100002), 2);  // below the destination: the source's own byte
}

TEST_F(MemoryTest, DivisionMovesANegativeQuotientTowardAPositiveRemainder) {
    constexpr std::uint32_t kRecord = 0x80100100;
    struct Case {
        std::int64_t numerator, denominator, quotient, remainder;
    };
    // For 7 / -2, truncation gives -3 remainder 1; the signs then differ, so the quotient goes up
    // by one and the remainder becomes 1 + 2 = 3. INT64_MIN / -1 is written out because evaluating
    // it in C++ overflows.
    const Case cases[] = {{7, 2, 3, 1},
                          {-7, 2, -3, -1},
                          {7, -2, -2, 3},
                          {-7, -2, 3, -1},
                          {0x123456789ABCDEF0, 10, 0x123456789ABCDEF0 / 10, 0x123456789ABCDEF0 % 10},
                          {5, 0, 0, 5},
                          {INT64_MIN, -1, INT64_MIN, 0}};
    recomp::Frame frame(&ctx, 0x18);
    for (const Case& c : cases) {
        EXPECT_EQ(recomp::call<std::uint32_t>(rdram, &ctx, func_8009F9D0, kRecord, c.numerator, c.denominator), kRecord);
        const game::DivisionResult r(rdram, kRecord);
        EXPECT_EQ(r.quotient(), c.quotient) << c.numerator << " / " << c.denominator;
        EXPECT_EQ(r.remainder(), c.remainder) << c.numerator << " / " << c.denominator;
    }
    // The record still holds the last case, whose quotient INT64_MIN is 0x80000000 followed by a
    // zero word, so that case has to stay last.
    EXPECT_EQ(recomp::load_u32(rdram, kRecord + 4), 0u);  // the low word of the quotient, big-endian order
    EXPECT_EQ(recomp::load_u32(rdram, kRecord + 0), 0x80000000u);
}

}  // namespace
