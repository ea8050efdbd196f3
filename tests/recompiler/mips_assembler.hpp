/*
 * Packs register numbers, immediates and jump targets into the bit fields of 32-bit MIPS
 * instructions. The named encoders take operands in assembly order and reorder them for one of
 * three field packers, or shift the fields into place themselves. All of them are constexpr and
 * stateless, so a test can combine them in any order. Register arguments are not masked and must
 * be 0 to 31, or their bits spill into neighbouring fields. big_endian_bytes then turns a finished
 * word list into the byte order of the binary.
 */
#pragma once

// Encoders of R4300 words for the recompiler's tests: each returns the host-order word, so a
// function reads as a list of instructions. Branch offsets are given in instructions, jump
// targets as addresses.

#include <cstdint>
#include <vector>

namespace test::mips {

// Opcode 0 is implied, so the function number in the low six bits selects the operation. For
// example addu(2, 4, 5) packs rs 4, rt 5, rd 2 and function 33 into 0x00851021.
constexpr std::uint32_t r_type(std::uint32_t rs, std::uint32_t rt, std::uint32_t rd, std::uint32_t sa,
                               std::uint32_t function) {
    return (rs << 21) | (rt << 16) | (rd << 11) | (sa << 6) | function;
}
constexpr std::uint32_t i_type(std::uint32_t opcode, std::uint32_t rs, std::uint32_t rt, std::int32_t imm) {
    // The mask keeps the sign bits of a negative immediate out of the opcode and register fields:
    // addiu(29, 29, -24) gives 0x27BDFFE8. It also drops the high bits of a larger value silently,
    // so -1 and 0xFFFF encode the same.
    return (opcode << 26) | (rs << 21) | (rt << 16) | (static_cast<std::uint32_t>(imm) & 0xFFFF);
}
// Here ft, fs and fd take the places that rt, rd and sa have in r_type, and fmt takes that of rs.
// add_s(0, 12, 14) gives 0x460E6000.
constexpr std::uint32_t cop1(std::uint32_t fmt, std::uint32_t ft, std::uint32_t fs, std::uint32_t fd,
                             std::uint32_t function) {
    return (17u << 26) | (fmt << 21) | (ft << 16) | (fs << 11) | (fd << 6) | function;
}
// Values of the fmt field. For conversions they name the format of the source, not of the result.
inline constexpr std::uint32_t kFmtS = 16, kFmtD = 17, kFmtW = 20, kFmtL = 21;

// The all-zero word is also what sll(0, 0, 0) gives: a shift whose result goes to r0 and is lost.
constexpr std::uint32_t nop() { return 0; }
constexpr std::uint32_t addu(int rd, int rs, int rt) { return r_type(rs, rt, rd, 0, 33); }
constexpr std::uint32_t subu(int rd, int rs, int rt) { return r_type(rs, rt, rd, 0, 35); }
constexpr std::uint32_t daddu(int rd, int rs, int rt) { return r_type(rs, rt, rd, 0, 45); }
// The trailing underscore is needed because "or" is a C++ operator token; break_ has it for the
// same reason.
constexpr std::uint32_t or_(int rd, int rs, int rt) { return r_type(rs, rt, rd, 0, 37); }
constexpr std::uint32_t slt(int rd, int rs, int rt) { return r_type(rs, rt, rd, 0, 42); }
constexpr std::uint32_t sltu(int rd, int rs, int rt) { return r_type(rs, rt, rd, 0, 43); }
constexpr std::uint32_t sll(int rd, int rt, int sa) { return r_type(0, rt, rd, sa, 0); }
constexpr std::uint32_t sra(int rd, int rt, int sa) { return r_type(0, rt, rd, sa, 3); }
// The register holding the shift amount comes last, as in assembly, but lands in the rs field.
constexpr std::uint32_t sllv(int rd, int rt, int rs) { return r_type(rs, rt, rd, 0, 4); }
// The processor adds 32 to sa, so dsll32(2, 3, 0) shifts by 32 and sa stays within 0 to 31.
constexpr std::uint32_t dsll32(int rd, int rt, int sa) { return r_type(0, rt, rd, sa, 60); }
constexpr std::uint32_t jr(int rs) { return r_type(rs, 0, 0, 0, 8); }
constexpr std::uint32_t jalr(int rd, int rs) { return r_type(rs, 0, rd, 0, 9); }
constexpr std::uint32_t syscall() { return 12; }
// The code sits above the function number: break_(7) gives 0x1CD.
constexpr std::uint32_t break_(std::uint32_t code = 0) { return (code << 6) | 13; }
constexpr std::uint32_t mfhi(int rd) { return r_type(0, 0, rd, 0, 16); }
constexpr std::uint32_t mflo(int rd) { return r_type(0, 0, rd, 0, 18); }
// There is no destination field: the result goes to hi and lo, which mfhi and mflo read. div works
// the same way.
constexpr std::uint32_t mult(int rs, int rt) { return r_type(rs, rt, 0, 0, 24); }
constexpr std::uint32_t div(int rs, int rt) { return r_type(rs, rt, 0, 0, 26); }
constexpr std::uint32_t teq(int rs, int rt) { return r_type(rs, rt, 0, 0, 52); }

constexpr std::uint32_t addiu(int rt, int rs, std::int32_t imm) { return i_type(9, rs, rt, imm); }
constexpr std::uint32_t addi(int rt, int rs, std::int32_t imm) { return i_type(8, rs, rt, imm); }
constexpr std::uint32_t ori(int rt, int rs, std::int32_t imm) { return i_type(13, rs, rt, imm); }
constexpr std::uint32_t andi(int rt, int rs, std::int32_t imm) { return i_type(12, rs, rt, imm); }
// The processor sign-extends the immediate before the unsigned compare, so -1 stands for the
// largest unsigned value.
constexpr std::uint32_t sltiu(int rt, int rs, std::int32_t imm) { return i_type(11, rs, rt, imm); }
constexpr std::uint32_t lui(int rt, std::int32_t imm) { return i_type(15, 0, rt, imm); }
// Loads and stores take the offset before the base, like "lw r8, -4(r29)"; the base goes to the rs
// field. That example, lw(8, -4, 29), gives 0x8FA8FFFC.
constexpr std::uint32_t lb(int rt, std::int32_t off, int base) { return i_type(32, base, rt, off); }
constexpr std::uint32_t lbu(int rt, std::int32_t off, int base) { return i_type(36, base, rt, off); }
constexpr std::uint32_t lh(int rt, std::int32_t off, int base) { return i_type(33, base, rt, off); }
constexpr std::uint32_t lw(int rt, std::int32_t off, int base) { return i_type(35, base, rt, off); }
constexpr std::uint32_t lwl(int rt, std::int32_t off, int base) { return i_type(34, base, rt, off); }
constexpr std::uint32_t ld(int rt, std::int32_t off, int base) { return i_type(55, base, rt, off); }
constexpr std::uint32_t sb(int rt, std::int32_t off, int base) { return i_type(40, base, rt, off); }
constexpr std::uint32_t sh(int rt, std::int32_t off, int base) { return i_type(41, base, rt, off); }
constexpr std::uint32_t sw(int rt, std::int32_t off, int base) { return i_type(43, base, rt, off); }
constexpr std::uint32_t sd(int rt, std::int32_t off, int base) { return i_type(63, base, rt, off); }
// The floating-point register takes the rt field; the base stays a general register.
constexpr std::uint32_t lwc1(int ft, std::int32_t off, int base) { return i_type(49, base, ft, off); }
constexpr std::uint32_t ldc1(int ft, std::int32_t off, int base) { return i_type(53, base, ft, off); }
constexpr std::uint32_t swc1(int ft, std::int32_t off, int base) { return i_type(57, base, ft, off); }
constexpr std::uint32_t sdc1(int ft, std::int32_t off, int base) { return i_type(61, base, ft, off); }

// Branches: offset in instructions from the delay slot.
constexpr std::uint32_t beq(int rs, int rt, std::int32_t off) { return i_type(4, rs, rt, off); }
// A branch at 0x80000010 with offset 3 goes to 0x80000014 + 12 = 0x80000020. Offset -1 targets the
// branch itself, and 0 its delay slot.
constexpr std::uint32_t bne(int rs, int rt, std::int32_t off) { return i_type(5, rs, rt, off); }
// The likely forms run the delay slot only when the branch is taken; otherwise it is skipped.
constexpr std::uint32_t beql(int rs, int rt, std::int32_t off) { return i_type(20, rs, rt, off); }
constexpr std::uint32_t bnel(int rs, int rt, std::int32_t off) { return i_type(21, rs, rt, off); }
constexpr std::uint32_t blez(int rs, std::int32_t off) { return i_type(6, rs, 0, off); }
constexpr std::uint32_t bgtz(int rs, std::int32_t off) { return i_type(7, rs, 0, off); }
// Opcode 1 is shared, and the rt field selects the condition: 0 for bltz, 17 for bgezal, which
// also writes the return address to r31.
constexpr std::uint32_t bltz(int rs, std::int32_t off) { return i_type(1, rs, 0, off); }
constexpr std::uint32_t bgezal(int rs, std::int32_t off) { return i_type(1, rs, 17, off); }
constexpr std::uint32_t b(std::int32_t off) { return beq(0, 0, off); }
// In the rt field, bit 0 is the condition value to branch on and bit 1 marks the likely form. So
// bc1t uses 1 and bc1fl uses 2; bc1t(3) gives 0x45010003.
constexpr std::uint32_t bc1t(std::int32_t off) { return (17u << 26) | (8u << 21) | (1u << 16) | (off & 0xFFFF); }
constexpr std::uint32_t bc1fl(std::int32_t off) { return (17u << 26) | (8u << 21) | (2u << 16) | (off & 0xFFFF); }
// Only bits 2 to 27 of the target fit; the processor takes the top four from the delay slot's
// address. Jump and target must therefore share a 256 MB region. jal(0x80000010) gives 0x0C000004.
constexpr std::uint32_t j(std::uint32_t target) { return (2u << 26) | ((target >> 2) & 0x03FFFFFF); }
constexpr std::uint32_t jal(std::uint32_t target) { return (3u << 26) | ((target >> 2) & 0x03FFFFFF); }

constexpr std::uint32_t mfc0(int rt, int rd) { return (16u << 26) | (rt << 16) | (rd << 11); }
constexpr std::uint32_t mtc0(int rt, int rd) { return (16u << 26) | (4u << 21) | (rt << 16) | (rd << 11); }
constexpr std::uint32_t mfc1(int rt, int fs) { return (17u << 26) | (rt << 16) | (fs << 11); }
// The general register comes first although the move writes fs, as in assembly.
constexpr std::uint32_t mtc1(int rt, int fs) { return (17u << 26) | (4u << 21) | (rt << 16) | (fs << 11); }
constexpr std::uint32_t cfc1(int rt, int fs) { return (17u << 26) | (2u << 21) | (rt << 16) | (fs << 11); }
constexpr std::uint32_t ctc1(int rt, int fs) { return (17u << 26) | (6u << 21) | (rt << 16) | (fs << 11); }
constexpr std::uint32_t add_s(int fd, int fs, int ft) { return cop1(kFmtS, ft, fs, fd, 0); }
constexpr std::uint32_t mul_d(int fd, int fs, int ft) { return cop1(kFmtD, ft, fs, fd, 2); }
constexpr std::uint32_t cvt_s_w(int fd, int fs) { return cop1(kFmtW, 0, fs, fd, 32); }
// The source format goes in fmt, while the function number selects the result: 13 for a word, 9
// for a long in trunc_l_s.
constexpr std::uint32_t trunc_w_s(int fd, int fs) { return cop1(kFmtS, 0, fs, fd, 13); }
constexpr std::uint32_t trunc_l_s(int fd, int fs) { return cop1(kFmtS, 0, fs, fd, 9); }
constexpr std::uint32_t c_cond(std::uint32_t fmt, std::uint32_t cond, int fs, int ft) {
    // cond must be 0 to 15 to stay inside the compare functions 48 to 63. The fd field is zero
    // because the result goes to the condition bit that bc1t and bc1fl test.
    return cop1(fmt, ft, fs, 0, 48 + cond);
}

// Big-endian bytes of the words, as a module binary holds them.
inline std::vector<std::uint8_t> big_endian_bytes(const std::vector<std::uint32_t>& words) {
    // Shifting instead of copying memory makes the bytes independent of the host's byte order:
    // 0x27BDFFE8 becomes 27 BD FF E8. An empty list gives an empty vector.
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t w : words) {
        bytes.push_back(static_cast<std::uint8_t>(w >> 24));
        bytes.push_back(static_cast<std::uint8_t>(w >> 16));
        bytes.push_back(static_cast<std::uint8_t>(w >> 8));
        bytes.push_back(static_cast<std::uint8_t>(w));
    }
    return bytes;
}

}  // namespace test::mips
