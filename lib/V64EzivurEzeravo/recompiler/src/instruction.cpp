/*
 * Turns 32-bit MIPS words into instruction identities and readable text. `decode` relies on
 * `decode_id`, which picks a table or a sub-decoder by the major opcode and yields an `InstrId`.
 * That identity indexes one description table, from which the text, operand shape, flags and float
 * format are read. Branch and jump targets are computed on demand from the stored word and vram,
 * and `disassemble` joins all of this according to the shape. The tables are constants, so results
 * depend on the arguments alone, and an encoding without an entry becomes `invalid` rather than an
 * error.
 */
#include "recompiler/instruction.hpp"

#include <array>

#include <fmt/format.h>

namespace recompiler {
namespace {

// Short names that must be in scope where the instruction list is expanded below, since the macro
// pastes its flags column unchanged into each row.
constexpr std::uint32_t WRD = instruction_flags::writes_rd;
constexpr std::uint32_t WRT = instruction_flags::writes_rt;
constexpr std::uint32_t BR = instruction_flags::branch;
constexpr std::uint32_t LK = instruction_flags::likely;
constexpr std::uint32_t JUMP = instruction_flags::jump;
constexpr std::uint32_t LINK = instruction_flags::link;
constexpr std::uint32_t DS = instruction_flags::delay_slot;
constexpr std::uint32_t DW = instruction_flags::doubleword;
constexpr std::uint32_t LD = instruction_flags::load;
constexpr std::uint32_t ST = instruction_flags::store;

// What follows from an instruction's identity alone; operands are read from the word instead.
struct Description {
    const char* text;
    Shape shape;
    std::uint32_t flags;
    FloatFormat format;
};

// Rows are found by the numeric value of the identity, so their order has to be that of the
// `InstrId` enumerators.
constexpr Description kDescriptions[] = {
#define RECOMPILER_DESCRIPTION(id, text, shape, flags, format) \
    {text, Shape::shape, flags, FloatFormat::format},
    RECOMPILER_INSTRUCTION_LIST(RECOMPILER_DESCRIPTION)
#undef RECOMPILER_DESCRIPTION
};
// Compares the number of rows only, not their order. With it, every identity below `count` has a
// row and `describe` can index without a bounds check.
static_assert(std::size(kDescriptions) == static_cast<std::size_t>(InstrId::count));

const Description& describe(InstrId id) { return kDescriptions[static_cast<std::size_t>(id)]; }

using I = InstrId;
// Marks encodings that name no instruction. In `kOpcodes` it also fills the slots of opcodes 0, 1,
// 16 and 17, which `decode_id` handles before it reaches that table.
constexpr I x = I::invalid;

// Main opcode field (bits 26-31); 0, 1, 16 and 17 lead to the tables below.
constexpr std::array<I, 64> kOpcodes = {
    x,       x,       I::j,    I::jal,   I::beq,  I::bne,  I::blez,  I::bgtz,
    I::addi, I::addiu, I::slti, I::sltiu, I::andi, I::ori,  I::xori,  I::lui,
    x,       x,       x,       x,        I::beql, I::bnel, I::blezl, I::bgtzl,
    I::daddi, I::daddiu, I::ldl, I::ldr, x,       x,       x,        x,
    I::lb,   I::lh,   I::lwl,  I::lw,    I::lbu,  I::lhu,  I::lwr,   I::lwu,
    I::sb,   I::sh,   I::swl,  I::sw,    I::sdl,  I::sdr,  I::swr,   I::cache,
    I::ll,   I::lwc1, I::lwc2, x,        I::lld,  I::ldc1, I::ldc2,  I::ld,
    I::sc,   I::swc1, I::swc2, x,        I::scd,  I::sdc1, I::sdc2,  I::sd,
};

// SPECIAL function field.
constexpr std::array<I, 64> kSpecial = {
    I::sll,   x,        I::srl,   I::sra,    I::sllv,  x,        I::srlv,  I::srav,
    I::jr,    I::jalr,  x,        x,         I::syscall, I::break_, x,     I::sync,
    I::mfhi,  I::mthi,  I::mflo,  I::mtlo,   I::dsllv, x,        I::dsrlv, I::dsrav,
    I::mult,  I::multu, I::div,   I::divu,   I::dmult, I::dmultu, I::ddiv, I::ddivu,
    I::add,   I::addu,  I::sub,   I::subu,   I::and_,  I::or_,   I::xor_,  I::nor,
    x,        x,        I::slt,   I::sltu,   I::dadd,  I::daddu, I::dsub,  I::dsubu,
    I::tge,   I::tgeu,  I::tlt,   I::tltu,   I::teq,   x,        I::tne,   x,
    I::dsll,  x,        I::dsrl,  I::dsra,   I::dsll32, x,       I::dsrl32, I::dsra32,
};

// REGIMM rt field.
constexpr std::array<I, 32> kRegimm = {
    I::bltz,   I::bgez,   I::bltzl,   I::bgezl,   x,       x, x,       x,
    I::tgei,   I::tgeiu,  I::tlti,    I::tltiu,   I::teqi, x, I::tnei, x,
    I::bltzal, I::bgezal, I::bltzall, I::bgezall, x,       x, x,       x,
    x,         x,         x,          x,          x,       x, x,       x,
};

// COP1 S and D function fields; cvt.s.s, cvt.d.d and the gaps are invalid.
constexpr std::array<I, 64> float_table(bool is_double) {
    // Starting from all invalid leaves the gaps between the runs below undecodable without listing
    // them.
    std::array<I, 64> table{};
    table.fill(x);
    // Both runs are filled by adding to the first enumerator, so the enumerators of each format
    // must stay contiguous and in the order of the function field.
    const I first = is_double ? I::add_d : I::add_s;
    // add .. floor.w occupy functions 0 to 15 in enumeration order.
    for (int f = 0; f < 16; f++) table[f] = static_cast<I>(static_cast<int>(first) + f);
    // Functions 32, 33, 36 and 37 convert to single, double, word and long. A conversion from a
    // format to itself stays invalid.
    table[32] = is_double ? I::cvt_s_d : x;
    table[33] = is_double ? x : I::cvt_d_s;
    table[36] = is_double ? I::cvt_w_d : I::cvt_w_s;
    table[37] = is_double ? I::cvt_l_d : I::cvt_l_s;
    // Functions 48 to 63 are the sixteen compares, the low four bits being the condition: function
    // 49 gives the first compare plus 1, which is c.un.
    const I first_compare = is_double ? I::c_f_d : I::c_f_s;
    for (int c = 0; c < 16; c++) table[48 + c] = static_cast<I>(static_cast<int>(first_compare) + c);
    return table;
}
constexpr auto kFloatS = float_table(false);
constexpr auto kFloatD = float_table(true);
// Pins the last slot of the arithmetic run and two slots of the compare runs, so that shifting the
// enumerators there stops the build instead of decoding wrongly.
static_assert(kFloatS[15] == I::floor_w_s && kFloatD[63] == I::c_ngt_d && kFloatS[49] == I::c_un_s);

InstrId decode_cop0(std::uint32_t word) {
    const std::uint32_t rs = (word >> 21) & 31;
    // The top bit of the rs field separates the TLB and eret operations, chosen by the function
    // field, from the register moves, chosen by rs itself.
    if (rs & 16) {
        switch (word & 63) {
            case 1: return I::tlbr;
            case 2: return I::tlbwi;
            case 6: return I::tlbwr;
            case 8: return I::tlbp;
            case 24: return I::eret;
            default: return x;
        }
    }
    switch (rs) {
        case 0: return I::mfc0;
        case 1: return I::dmfc0;
        case 4: return I::mtc0;
        case 5: return I::dmtc0;
        default: return x;
    }
}

// The rs field is either a move, the branch group (8) or the operand format: 16 single, 17 double,
// 20 word, 21 long.
InstrId decode_cop1(std::uint32_t word) {
    const std::uint32_t rs = (word >> 21) & 31;
    const std::uint32_t function = word & 63;
    switch (rs) {
        case 0: return I::mfc1;
        case 1: return I::dmfc1;
        case 2: return I::cfc1;
        case 4: return I::mtc1;
        case 5: return I::dmtc1;
        case 6: return I::ctc1;
        case 8:
            // The whole rt field is compared, not just its two low bits, so a branch that names a
            // condition code other than 0 (rt 4, for example) decodes as invalid.
            switch ((word >> 16) & 31) {
                case 0: return I::bc1f;
                case 1: return I::bc1t;
                case 2: return I::bc1fl;
                case 3: return I::bc1tl;
                default: return x;
            }
        case 16: return kFloatS[function];
        case 17: return kFloatD[function];
        // Word and long operands can only be converted to single or double; other functions in
        // these formats are invalid.
        case 20: return function == 32 ? I::cvt_s_w : function == 33 ? I::cvt_d_w : x;
        case 21: return function == 32 ? I::cvt_s_l : function == 33 ? I::cvt_d_l : x;
        default: return x;
    }
}

// The special spellings nop, negu and b are recognised here, ahead of the plain table answer, so
// later stages see them as identities of their own.
InstrId decode_id(std::uint32_t word) {
    // Must come first: the zero word would otherwise be found in `kSpecial` as sll. Only the exact
    // zero word counts; a shift into $zero with other fields set stays sll.
    if (word == 0) return I::nop;
    const std::uint32_t opcode = word >> 26;
    const std::uint32_t rs = (word >> 21) & 31;
    const std::uint32_t rt = (word >> 16) & 31;
    switch (opcode) {
        case 0: {
            const InstrId id = kSpecial[word & 63];
            // Subtracting from $zero is a negation: subu $v0, $zero, $a0 becomes negu.
            if (id == I::subu && rs == 0) return I::negu;
            return id;
        }
        case 1: return kRegimm[rt];
        // Comparing $zero with itself always holds, so this beq is an unconditional branch.
        case 4: return (rs == 0 && rt == 0) ? I::b : I::beq;
        case 16: return decode_cop0(word);
        case 17: return decode_cop1(word);
        default: return kOpcodes[opcode];
    }
}

constexpr const char* kGprNames[32] = {
    "$zero", "$at", "$v0", "$v1", "$a0", "$a1", "$a2", "$a3", "$t0", "$t1", "$t2",
    "$t3",   "$t4", "$t5", "$t6", "$t7", "$s0", "$s1", "$s2", "$s3", "$s4", "$s5",
    "$s6",   "$s7", "$t8", "$t9", "$k0", "$k1", "$gp", "$sp", "$fp", "$ra",
};

// Writes the sign ahead of the digits, so -16 gives -0x10. Widening to 64 bits first keeps the
// negation from overflowing even for the smallest 32-bit value.
std::string signed_hex(std::int32_t value) {
    return value < 0 ? fmt::format("-0x{:X}", -static_cast<std::int64_t>(value)) : fmt::format("0x{:X}", value);
}

}  // namespace

// Does not fail: an unknown word is kept with the identity `invalid`, and its raw value remains
// available for the text.
Instruction decode(std::uint32_t word, std::uint32_t vram) { return Instruction{word, vram, decode_id(word)}; }

const char* mnemonic(InstrId id) { return describe(id).text; }

// The mask keeps the index inside the table for any argument, so 33 gives the name of register 1.
const char* gpr_name(std::uint32_t n) { return kGprNames[n & 31]; }

std::uint32_t Instruction::flags() const { return describe(id).flags; }
Shape Instruction::shape() const { return describe(id).shape; }
FloatFormat Instruction::float_format() const { return describe(id).format; }

// Finds the condition as the distance from the first compare of either format, the reverse of the
// fill in `float_table`. It relies on `CompareCondition` numbering the conditions 0 to 15 in the
// same order; other instructions give `none`.
CompareCondition Instruction::compare_condition() const {
    const auto value = static_cast<int>(id);
    for (const InstrId first : {I::c_f_s, I::c_f_d}) {
        const auto base = static_cast<int>(first);
        if (value >= base && value < base + 16) return static_cast<CompareCondition>(value - base);
    }
    return CompareCondition::none;
}

// The offset counts instructions from the delay slot, not from the branch. At 0x80001000 an
// immediate of 0xFFFF (-1) gives 0x80001004 - 4, the branch itself. Anything without the branch
// flag gives 0.
std::uint32_t Instruction::branch_target() const {
    if (!has(instruction_flags::branch)) return 0;
    return vram + 4 + static_cast<std::uint32_t>(signed_immediate() * 4);
}

// The 26-bit field replaces the low 28 bits of the delay slot's address, whose top four bits are
// kept. The word 0x0C000400 at 0x80001000 is a jal to 0x80001000. Jumps through a register give 0,
// as their target is not in the word.
std::uint32_t Instruction::jump_target() const {
    if (id != I::j && id != I::jal) return 0;
    return ((vram + 4) & 0xF0000000u) | ((word & 0x03FFFFFFu) << 2);
}

// 0 here means no target encoded in the word, which callers have to tell apart by the instruction.
std::uint32_t Instruction::target() const {
    return has(instruction_flags::branch) ? branch_target() : jump_target();
}

std::string disassemble(const Instruction& in) {
    const char* name = mnemonic(in.id);
    const auto r = [](std::uint32_t n) { return gpr_name(n); };
    // Built for every instruction, but printed only by the shapes that carry a target; for the
    // rest it is a meaningless L_00000000.
    const std::string label = fmt::format("L_{:08X}", in.target());
    switch (in.shape()) {
        // `invalid` prints its raw word, since the name alone would lose the encoding.
        case Shape::none: return in.valid() ? name : fmt::format("invalid 0x{:08X}", in.word);
        case Shape::code: {
            // The 20 bits between the function field and the opcode; a zero code is left out of
            // the text.
            const std::uint32_t code = (in.word >> 6) & 0xFFFFF;
            return code == 0 ? std::string(name) : fmt::format("{} 0x{:X}", name, code);
        }
        case Shape::rd_rs_rt: return fmt::format("{} {}, {}, {}", name, r(in.rd()), r(in.rs()), r(in.rt()));
        case Shape::rd_rt_rs: return fmt::format("{} {}, {}, {}", name, r(in.rd()), r(in.rt()), r(in.rs()));
        case Shape::rd_rt_sa: return fmt::format("{} {}, {}, {}", name, r(in.rd()), r(in.rt()), in.sa());
        case Shape::rt_rs_simm:
            return fmt::format("{} {}, {}, {}", name, r(in.rt()), r(in.rs()), signed_hex(in.signed_immediate()));
        case Shape::rt_rs_uimm:
            return fmt::format("{} {}, {}, 0x{:X}", name, r(in.rt()), r(in.rs()), in.immediate());
        case Shape::rt_uimm: return fmt::format("{} {}, 0x{:X}", name, r(in.rt()), in.immediate());
        case Shape::rt_mem:
            return fmt::format("{} {}, {}({})", name, r(in.rt()), signed_hex(in.signed_immediate()), r(in.rs()));
        case Shape::ft_mem:
            return fmt::format("{} $f{}, {}({})", name, in.ft(), signed_hex(in.signed_immediate()), r(in.rs()));
        case Shape::cop2_mem:
            return fmt::format("{} $c2_{}, {}({})", name, in.rt(), signed_hex(in.signed_immediate()), r(in.rs()));
        // The rt field holds the cache operation here, not a register, so it is printed as a
        // number.
        case Shape::cache_mem:
            return fmt::format("{} 0x{:X}, {}({})", name, in.rt(), signed_hex(in.signed_immediate()), r(in.rs()));
        case Shape::rs_rt_target: return fmt::format("{} {}, {}, {}", name, r(in.rs()), r(in.rt()), label);
        case Shape::rs_target: return fmt::format("{} {}, {}", name, r(in.rs()), label);
        case Shape::target: return fmt::format("{} {}", name, label);
        case Shape::jump:
            // A jal shows a plain address because it calls a function, while j shows a label like
            // the branches do.
            return in.id == I::jal ? fmt::format("{} 0x{:08X}", name, in.target()) : fmt::format("{} {}", name, label);
        case Shape::rs: return fmt::format("{} {}", name, r(in.rs()));
        case Shape::rd: return fmt::format("{} {}", name, r(in.rd()));
        case Shape::rd_rs: return fmt::format("{} {}, {}", name, r(in.rd()), r(in.rs()));
        case Shape::rs_rt: return fmt::format("{} {}, {}", name, r(in.rs()), r(in.rt()));
        case Shape::rs_simm: return fmt::format("{} {}, {}", name, r(in.rs()), signed_hex(in.signed_immediate()));
        case Shape::rt_cop0: return fmt::format("{} {}, $cop0_{}", name, r(in.rt()), in.rd());
        case Shape::rt_fs: return fmt::format("{} {}, $f{}", name, r(in.rt()), in.fs());
        case Shape::rt_fcr: return fmt::format("{} {}, $fcr{}", name, r(in.rt()), in.fs());
        case Shape::fd_fs_ft: return fmt::format("{} $f{}, $f{}, $f{}", name, in.fd(), in.fs(), in.ft());
        case Shape::fd_fs: return fmt::format("{} $f{}, $f{}", name, in.fd(), in.fs());
        case Shape::fs_ft: return fmt::format("{} $f{}, $f{}", name, in.fs(), in.ft());
    }
    // Reached only if the shape matches no case above.
    return name;
}

}  // namespace recompiler
