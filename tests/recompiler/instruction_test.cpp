/*
 * Checks the instruction decoder against words from a small assembler and a few raw encodings. A
 * table pairs words with the identity and the listing they must give, which covers decode() and
 * disassemble() together. The remaining tests look at what a listing does not show: field
 * accessors, float formats, compare conditions, branch and jump targets, and the flags for delay
 * slots, links and written registers. A final sweep over opcodes and function values asks just for
 * a valid identity and some text.
 */
#include "recompiler/instruction.hpp"

#include <gtest/gtest.h>

#include "mips_assembler.hpp"

namespace {

using namespace test::mips;
using recompiler::CompareCondition;
using recompiler::decode;
using recompiler::FloatFormat;
using recompiler::InstrId;
namespace flags = recompiler::instruction_flags;

// One word with its expected identity and listing. The identity can depend on more than the
// opcode: subu with $zero as its first operand must come out as negu, while or with $zero stays
// or.
struct DecodeCase {
    std::uint32_t word;
    InstrId id;
    const char* text;  // listing at vram 0x80001000
};

// One word per class and field: every table of the decoder, the pseudo forms and the gaps.
const DecodeCase kCases[] = {
    {0x00000000, InstrId::nop, "nop"},
    {0x27BDFFE8, InstrId::addiu, "addiu $sp, $sp, -0x18"},
    {0x03E00008, InstrId::jr, "jr $ra"},
    {0x3C048010, InstrId::lui, "lui $a0, 0x8010"},
    {0x8FBF0014, InstrId::lw, "lw $ra, 0x14($sp)"},
    {0x46062100, InstrId::add_s, "add.s $f4, $f4, $f6"},
    {addu(2, 4, 5), InstrId::addu, "addu $v0, $a0, $a1"},
    {subu(2, 0, 5), InstrId::negu, "negu $v0, $zero, $a1"},
    {subu(2, 4, 5), InstrId::subu, "subu $v0, $a0, $a1"},
    {or_(2, 4, 0), InstrId::or_, "or $v0, $a0, $zero"},
    {sllv(2, 4, 5), InstrId::sllv, "sllv $v0, $a0, $a1"},
    {sra(2, 4, 7), InstrId::sra, "sra $v0, $a0, 7"},
    {dsll32(2, 4, 1), InstrId::dsll32, "dsll32 $v0, $a0, 1"},
    {ori(8, 8, 0xABCD), InstrId::ori, "ori $t0, $t0, 0xABCD"},
    {sltiu(8, 9, -1), InstrId::sltiu, "sltiu $t0, $t1, -0x1"},
    {sd(31, 8, 29), InstrId::sd, "sd $ra, 0x8($sp)"},
    {lwl(8, -3, 9), InstrId::lwl, "lwl $t0, -0x3($t1)"},
    {ldc1(20, 0x10, 4), InstrId::ldc1, "ldc1 $f20, 0x10($a0)"},
    {beq(4, 5, 3), InstrId::beq, "beq $a0, $a1, L_80001010"},
    {b(-1), InstrId::b, "b L_80001000"},
    {beq(0, 5, 1), InstrId::beq, "beq $zero, $a1, L_80001008"},
    {bnel(4, 0, 2), InstrId::bnel, "bnel $a0, $zero, L_8000100C"},
    {bltz(4, 1), InstrId::bltz, "bltz $a0, L_80001008"},
    {bgezal(0, 4), InstrId::bgezal, "bgezal $zero, L_80001014"},
    {bc1t(2), InstrId::bc1t, "bc1t L_8000100C"},
    {bc1fl(2), InstrId::bc1fl, "bc1fl L_8000100C"},
    {j(0x80001000), InstrId::j, "j L_80001000"},
    {jal(0x80123450), InstrId::jal, "jal 0x80123450"},
    {jalr(31, 25), InstrId::jalr, "jalr $ra, $t9"},
    {syscall(), InstrId::syscall, "syscall"},
    {break_(7), InstrId::break_, "break 0x7"},
    {mult(4, 5), InstrId::mult, "mult $a0, $a1"},
    {mflo(2), InstrId::mflo, "mflo $v0"},
    {teq(4, 0), InstrId::teq, "teq $a0, $zero"},
    {mfc0(8, 12), InstrId::mfc0, "mfc0 $t0, $cop0_12"},
    {mtc0(8, 12), InstrId::mtc0, "mtc0 $t0, $cop0_12"},
    {0x42000018, InstrId::eret, "eret"},
    {mfc1(2, 12), InstrId::mfc1, "mfc1 $v0, $f12"},
    {mtc1(4, 13), InstrId::mtc1, "mtc1 $a0, $f13"},
    {cfc1(2, 31), InstrId::cfc1, "cfc1 $v0, $fcr31"},
    {ctc1(2, 31), InstrId::ctc1, "ctc1 $v0, $fcr31"},
    {mul_d(0, 2, 4), InstrId::mul_d, "mul.d $f0, $f2, $f4"},
    {cvt_s_w(0, 2), InstrId::cvt_s_w, "cvt.s.w $f0, $f2"},
    {cop1(kFmtL, 0, 2, 0, 33), InstrId::cvt_d_l, "cvt.d.l $f0, $f2"},
    {cop1(kFmtS, 0, 2, 0, 33), InstrId::cvt_d_s, "cvt.d.s $f0, $f2"},
    {cop1(kFmtD, 0, 2, 0, 32), InstrId::cvt_s_d, "cvt.s.d $f0, $f2"},
    {trunc_w_s(0, 2), InstrId::trunc_w_s, "trunc.w.s $f0, $f2"},
    {trunc_l_s(0, 2), InstrId::trunc_l_s, "trunc.l.s $f0, $f2"},
    {cop1(kFmtD, 0, 2, 0, 12), InstrId::round_w_d, "round.w.d $f0, $f2"},
    {c_cond(kFmtS, 3, 12, 14), InstrId::c_ueq_s, "c.ueq.s $f12, $f14"},
    {c_cond(kFmtD, 15, 12, 14), InstrId::c_ngt_d, "c.ngt.d $f12, $f14"},
    {i_type(50, 4, 1, 0), InstrId::lwc2, "lwc2 $c2_1, 0x0($a0)"},
    // Words the R4300 does not define.
    {cop1(kFmtS, 0, 2, 0, 32), InstrId::invalid, "invalid 0x46001020"},  // cvt.s.s
    {cop1(kFmtW, 0, 2, 0, 0), InstrId::invalid, "invalid 0x46801000"},   // add.w
    {r_type(0, 0, 0, 0, 1), InstrId::invalid, "invalid 0x00000001"},
    {0x48000000, InstrId::invalid, "invalid 0x48000000"},                 // coprocessor 2
    {0x70000000, InstrId::invalid, "invalid 0x70000000"},
    {0x04040000, InstrId::invalid, "invalid 0x04040000"},                 // regimm rt 4
};

TEST(InstructionDecoder, DecodesEachClassAndShowsItsListing) {
    for (const DecodeCase& c : kCases) {
        // The address matters for the labels in the listings: a beq with offset 3 gives 0x80001000
        // + 4 + 3 * 4 = 0x80001010.
        const auto in = decode(c.word, 0x80001000);
        EXPECT_EQ(in.id, c.id) << std::hex << c.word << " " << c.text;
        EXPECT_EQ(recompiler::disassemble(in), c.text) << std::hex << c.word;
    }
}

TEST(InstructionDecoder, FieldsAndImmediates) {
    const auto in = decode(0x8FBF0014, 0x80000000);
    EXPECT_EQ(in.rs(), 29u);
    EXPECT_EQ(in.rt(), 31u);
    EXPECT_EQ(in.immediate(), 0x14);
    // The same 16 bits read both ways: -24 is stored as 0x10000 - 24 = 0xFFE8.
    const auto neg = decode(addiu(29, 29, -24), 0);
    EXPECT_EQ(neg.signed_immediate(), -24);
    EXPECT_EQ(neg.immediate(), 0xFFE8);
    // The three register numbers differ, so a mix-up of the fd, fs and ft fields would show.
    const auto f = decode(mul_d(6, 8, 10), 0);
    EXPECT_EQ(f.fd(), 6u);
    EXPECT_EQ(f.fs(), 8u);
    EXPECT_EQ(f.ft(), 10u);
    EXPECT_EQ(f.float_format(), FloatFormat::d);
    // For a conversion the format is that of the source: cvt.s.w reads a word and reports w,
    // although it produces a single.
    EXPECT_EQ(decode(cvt_s_w(0, 2), 0).float_format(), FloatFormat::w);
    EXPECT_EQ(decode(addu(1, 2, 3), 0).float_format(), FloatFormat::none);
}

TEST(InstructionDecoder, CompareConditionsFollowTheFunctionField) {
    // The condition sits in the low four bits of the function field, so these 16 values cover it.
    // The cast also fixes the order of the CompareCondition enumerators, which must follow the
    // encoding.
    for (std::uint32_t cond = 0; cond < 16; cond++) {
        EXPECT_EQ(decode(c_cond(kFmtS, cond, 0, 2), 0).compare_condition(), static_cast<CompareCondition>(cond));
        EXPECT_EQ(decode(c_cond(kFmtD, cond, 0, 2), 0).float_format(), FloatFormat::d);
    }
    EXPECT_EQ(decode(c_cond(kFmtD, 12, 0, 2), 0).id, InstrId::c_lt_d);
    // An arithmetic float instruction has function bits too, but they must not be read as a
    // condition.
    EXPECT_EQ(decode(add_s(0, 2, 4), 0).compare_condition(), CompareCondition::none);
}

TEST(InstructionDecoder, TargetsAndDelaySlots) {
    // A backward branch, and a j whose region comes from its delay slot's address.
    const auto back = decode(bne(4, 0, -4), 0x80000010);
    // Offsets count words from the delay slot: 0x80000014 - 4 * 4 = 0x80000004.
    EXPECT_EQ(back.branch_target(), 0x80000004u);
    EXPECT_TRUE(back.has(flags::branch | flags::delay_slot));
    EXPECT_FALSE(back.has(flags::likely));
    // A j keeps the top four bits of its delay slot's address. At 0x8FFFFFFC that slot is
    // 0x90000000, so the target lies in the next region; taking the bits from the jump itself
    // would give 0x80000040.
    EXPECT_EQ(decode(j(0x00000040), 0x8FFFFFFC).jump_target(), 0x90000040u);
    EXPECT_EQ(decode(jal(0x80200000), 0x80001000).target(), 0x80200000u);
    // The target of jr is in a register and unknown to the decoder, so target() gives 0.
    EXPECT_EQ(decode(jr(31), 0).target(), 0u);
    EXPECT_TRUE(decode(beql(1, 2, 1), 0).has(flags::likely));
    EXPECT_TRUE(decode(bgezal(1, 1), 0).has(flags::link));
    EXPECT_TRUE(decode(jalr(31, 4), 0).has(flags::jump | flags::link | flags::writes_rd));
    EXPECT_FALSE(decode(addu(1, 2, 3), 0).has(flags::delay_slot));
}

// The flags speak of general registers named by the rd or rt field. So mtc1 and sw, which read rt,
// have neither flag, lwc1 has none because its rt field names a float register, and jal and mult
// have none because $ra, hi and lo are not named by a field.
TEST(InstructionDecoder, WrittenRegisterFields) {
    struct Case {
        std::uint32_t word;
        bool rd, rt;
    };
    const Case cases[] = {
        {addu(1, 2, 3), true, false}, {addiu(1, 2, 3), false, true}, {lw(1, 0, 2), false, true},
        {sw(1, 0, 2), false, false},  {mfc1(1, 2), false, true},     {mtc1(1, 2), false, false},
        {lwc1(1, 0, 2), false, false}, {jal(0), false, false},       {mflo(3), true, false},
        {mult(1, 2), false, false},   {cfc1(1, 31), false, true},
    };
    for (const Case& c : cases) {
        const auto in = decode(c.word, 0);
        EXPECT_EQ(in.has(flags::writes_rd), c.rd) << recompiler::disassemble(in);
        EXPECT_EQ(in.has(flags::writes_rt), c.rt) << recompiler::disassemble(in);
    }
    EXPECT_TRUE(decode(daddu(1, 2, 3), 0).has(flags::doubleword));
    EXPECT_FALSE(decode(addu(1, 2, 3), 0).has(flags::doubleword));
}

// Every word decodes to an identity whose own listing is not empty; invalid words say so.
TEST(InstructionDecoder, EveryOpcodeAndFunctionDecodes) {
    for (std::uint32_t opcode = 0; opcode < 64; opcode++) {
        for (std::uint32_t low = 0; low < 64; low++) {
            // For coprocessor 1 this field selects the kind of operation: 16, 17, 20 and 21 are
            // the formats s, d, w and l, 8 is the branch group and 0 a register move. With other
            // opcodes it is mostly a plain register number.
            for (std::uint32_t rs : {0u, 8u, 16u, 17u, 20u, 21u}) {
                // rt is fixed at 3 and rd at 5, with the shift amount 0, so opcodes that decode
                // further by rt are seen here with that one value.
                const std::uint32_t word = (opcode << 26) | (rs << 21) | (3u << 16) | (5u << 11) | low;
                const auto in = decode(word, 0x80000000);
                // Holds for invalid words as well, as long as count stays behind the real
                // identities in the enumeration.
                EXPECT_LT(static_cast<int>(in.id), static_cast<int>(InstrId::count));
                EXPECT_FALSE(recompiler::disassemble(in).empty());
            }
        }
    }
}

}  // namespace
