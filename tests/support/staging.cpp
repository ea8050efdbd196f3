/*
 * Moves bytes and words between host buffers and emulated memory through the recomp helpers, and
 * packs big-endian words by shifting.
 */
#include "support/staging.hpp"

#include <gtest/gtest.h>

#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"

namespace test {

// ASSERT_TRUE returns from this helper only, so the calling test runs on after a failed copy.
void stage_bytes(std::uint8_t* rdram, std::uint32_t addr, const std::vector<std::uint8_t>& bytes) {
    ASSERT_TRUE(recomp::copy_to_rdram(rdram, addr, bytes.data(), bytes.size()));
}

void stage_words(std::uint8_t* rdram, std::uint32_t addr, std::initializer_list<std::uint32_t> words) {
    for (std::uint32_t w : words) {
        recomp::store_u32(rdram, addr, w);
        addr += 4;
    }
}

std::vector<std::uint8_t> read_bytes(const std::uint8_t* rdram, std::uint32_t addr, std::size_t size) {
    std::vector<std::uint8_t> out(size);
    // ASSERT_TRUE cannot stand in a function that returns a value.
    EXPECT_TRUE(recomp::copy_from_rdram(rdram, addr, out.data(), size));
    return out;
}

void append_be32(std::vector<std::uint8_t>& out, std::uint32_t word) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(word >> shift));
    }
}

// Widening before the shift keeps a first byte of 0x80 or more out of a signed int's sign bit.
std::uint32_t read_be32(const std::uint8_t* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) | bytes[3];
}

RegisterContext context_with_stack(std::uint32_t stack_top) {
    RegisterContext ctx;
    ctx.r[reg::sp] = recomp::sign_extend(stack_top);
    return ctx;
}

}  // namespace test
