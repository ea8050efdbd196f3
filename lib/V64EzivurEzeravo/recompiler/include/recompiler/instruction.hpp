#pragma once

#include <cstdint>
#include <string>

// The R4300 decoder of the live recompiler: one 32-bit word (host order) at its vram becomes an
// `Instruction` with its identity, its fields and what the recompiler needs to know of it (float
// format, compare condition, branch and jump targets, delay slot, which register field it writes).
// Words the R4300 does not define (and every coprocessor-2 operation but its loads and stores)
// decode as `InstrId::invalid`. Decoding is a pure function: any thread may call it.
//
// Pseudo-instruction forms: word 0 is `nop`, beq of register 0 with itself is `b`, subu from
// register 0 is `negu`; beqz, bnez, move, not and bal are never produced (they stay beq, bne, or,
// nor and bgezal).

namespace recompiler {

// How the operand fields of an instruction are shown and which register file each names.
enum class Shape : std::uint8_t {
    none,          // no operands (syscall, nop, eret, tlb*)
    code,          // break/syscall code field
    rd_rs_rt,      // three general registers
    rd_rt_rs,      // variable shifts: rd = rt shifted by rs
    rd_rt_sa,      // shifts by the sa field
    rt_rs_simm,    // immediate arithmetic with a signed immediate
    rt_rs_uimm,    // logical immediates (zero-extended)
    rt_uimm,       // lui
    rt_mem,        // general-register load or store: rt, imm(rs)
    ft_mem,        // float load or store: ft, imm(rs)
    cop2_mem,      // coprocessor-2 load or store: rt field names a cop2 register
    cache_mem,     // cache op, imm(rs)
    rs_rt_target,  // beq, bne and their likely forms
    rs_target,     // compare with zero
    target,        // b, bc1f, bc1t and likely forms
    jump,          // j, jal: 26-bit target
    rs,            // jr, mthi, mtlo
    rd,            // mfhi, mflo
    rd_rs,         // jalr
    rs_rt,         // multiply, divide, traps
    rs_simm,       // trap with an immediate
    rt_cop0,       // mfc0, mtc0, dmfc0, dmtc0: rd field names a cop0 register
    rt_fs,         // mfc1, mtc1, dmfc1, dmtc1: fs field names a float register
    rt_fcr,        // cfc1, ctc1: fs field names a float control register
    fd_fs_ft,      // float arithmetic
    fd_fs,         // float unary and conversions
    fs_ft,         // float compare
};

// The format of a coprocessor-1 operation (the fmt field), none for everything else.
enum class FloatFormat : std::uint8_t { none, s, d, w, l };

// The condition of c.cond.fmt: the low four bits of the function field, in encoding order.
enum class CompareCondition : std::uint8_t {
    f, un, eq, ueq, olt, ult, ole, ule, sf, ngle, seq, ngl, lt, nge, le, ngt, none
};

namespace instruction_flags {
inline constexpr std::uint32_t writes_rd = 1u << 0;    // the rd field names a general register it writes
inline constexpr std::uint32_t writes_rt = 1u << 1;    // the rt field names a general register it writes
inline constexpr std::uint32_t branch = 1u << 2;       // a branch with a 16-bit offset (includes b, bc1*)
inline constexpr std::uint32_t likely = 1u << 3;       // branch-likely: the delay slot runs only when taken
inline constexpr std::uint32_t jump = 1u << 4;         // j, jal, jr, jalr
inline constexpr std::uint32_t link = 1u << 5;         // writes a return address
inline constexpr std::uint32_t delay_slot = 1u << 6;   // the next word is its delay slot
inline constexpr std::uint32_t doubleword = 1u << 7;   // 64-bit form of an integer operation
inline constexpr std::uint32_t load = 1u << 8;         // reads memory
inline constexpr std::uint32_t store = 1u << 9;        // writes memory
}  // namespace instruction_flags

// X(identifier, mnemonic, shape, flags, float format)
#define RECOMPILER_INSTRUCTION_LIST(X)                                                     \
    X(invalid, "invalid", none, 0, none)                                                   \
    X(nop, "nop", none, 0, none)                                                           \
    /* main opcodes */                                                                     \
    X(j, "j", jump, JUMP | DS, none)                                                       \
    X(jal, "jal", jump, JUMP | LINK | DS, none)                                            \
    X(b, "b", target, BR | DS, none)                                                       \
    X(beq, "beq", rs_rt_target, BR | DS, none)                                             \
    X(bne, "bne", rs_rt_target, BR | DS, none)                                             \
    X(blez, "blez", rs_target, BR | DS, none)                                              \
    X(bgtz, "bgtz", rs_target, BR | DS, none)                                              \
    X(beql, "beql", rs_rt_target, BR | LK | DS, none)                                      \
    X(bnel, "bnel", rs_rt_target, BR | LK | DS, none)                                      \
    X(blezl, "blezl", rs_target, BR | LK | DS, none)                                       \
    X(bgtzl, "bgtzl", rs_target, BR | LK | DS, none)                                       \
    X(addi, "addi", rt_rs_simm, WRT, none)                                                 \
    X(addiu, "addiu", rt_rs_simm, WRT, none)                                               \
    X(slti, "slti", rt_rs_simm, WRT, none)                                                 \
    X(sltiu, "sltiu", rt_rs_simm, WRT, none)                                               \
    X(andi, "andi", rt_rs_uimm, WRT, none)                                                 \
    X(ori, "ori", rt_rs_uimm, WRT, none)                                                   \
    X(xori, "xori", rt_rs_uimm, WRT, none)                                                 \
    X(lui, "lui", rt_uimm, WRT, none)                                                      \
    X(daddi, "daddi", rt_rs_simm, WRT | DW, none)                                          \
    X(daddiu, "daddiu", rt_rs_simm, WRT | DW, none)                                        \
    X(ldl, "ldl", rt_mem, WRT | DW | LD, none)                                             \
    X(ldr, "ldr", rt_mem, WRT | DW | LD, none)                                             \
    X(lb, "lb", rt_mem, WRT | LD, none)                                                    \
    X(lh, "lh", rt_mem, WRT | LD, none)                                                    \
    X(lwl, "lwl", rt_mem, WRT | LD, none)                                                  \
    X(lw, "lw", rt_mem, WRT | LD, none)                                                    \
    X(lbu, "lbu", rt_mem, WRT | LD, none)                                                  \
    X(lhu, "lhu", rt_mem, WRT | LD, none)                                                  \
    X(lwr, "lwr", rt_mem, WRT | LD, none)                                                  \
    X(lwu, "lwu", rt_mem, WRT | LD, none)                                                  \
    X(sb, "sb", rt_mem, ST, none)                                                          \
    X(sh, "sh", rt_mem, ST, none)                                                          \
    X(swl, "swl", rt_mem, ST, none)                                                        \
    X(sw, "sw", rt_mem, ST, none)                                                          \
    X(sdl, "sdl", rt_mem, DW | ST, none)                                                   \
    X(sdr, "sdr", rt_mem, DW | ST, none)                                                   \
    X(swr, "swr", rt_mem, ST, none)                                                        \
    X(cache, "cache", cache_mem, 0, none)                                                  \
    X(ll, "ll", rt_mem, WRT | LD, none)                                                    \
    X(lwc1, "lwc1", ft_mem, LD, none)                                                      \
    X(lwc2, "lwc2", cop2_mem, LD, none)                                                    \
    X(lld, "lld", rt_mem, WRT | DW | LD, none)                                             \
    X(ldc1, "ldc1", ft_mem, LD, none)                                                      \
    X(ldc2, "ldc2", cop2_mem, LD, none)                                                    \
    X(ld, "ld", rt_mem, WRT | DW | LD, none)                                               \
    X(sc, "sc", rt_mem, WRT | ST, none)                                                    \
    X(swc1, "swc1", ft_mem, ST, none)                                                      \
    X(swc2, "swc2", cop2_mem, ST, none)                                                    \
    X(scd, "scd", rt_mem, WRT | DW | ST, none)                                             \
    X(sdc1, "sdc1", ft_mem, ST, none)                                                      \
    X(sdc2, "sdc2", cop2_mem, ST, none)                                                    \
    X(sd, "sd", rt_mem, DW | ST, none)                                                     \
    /* special */                                                                          \
    X(sll, "sll", rd_rt_sa, WRD, none)                                                     \
    X(srl, "srl", rd_rt_sa, WRD, none)                                                     \
    X(sra, "sra", rd_rt_sa, WRD, none)                                                     \
    X(sllv, "sllv", rd_rt_rs, WRD, none)                                                   \
    X(srlv, "srlv", rd_rt_rs, WRD, none)                                                   \
    X(srav, "srav", rd_rt_rs, WRD, none)                                                   \
    X(jr, "jr", rs, JUMP | DS, none)                                                       \
    X(jalr, "jalr", rd_rs, JUMP | LINK | DS | WRD, none)                                   \
    X(syscall, "syscall", code, 0, none)                                                   \
    X(break_, "break", code, 0, none)                                                      \
    X(sync, "sync", none, 0, none)                                                         \
    X(mfhi, "mfhi", rd, WRD, none)                                                         \
    X(mthi, "mthi", rs, 0, none)                                                           \
    X(mflo, "mflo", rd, WRD, none)                                                         \
    X(mtlo, "mtlo", rs, 0, none)                                                           \
    X(dsllv, "dsllv", rd_rt_rs, WRD | DW, none)                                            \
    X(dsrlv, "dsrlv", rd_rt_rs, WRD | DW, none)                                            \
    X(dsrav, "dsrav", rd_rt_rs, WRD | DW, none)                                            \
    X(mult, "mult", rs_rt, 0, none)                                                        \
    X(multu, "multu", rs_rt, 0, none)                                                      \
    X(div, "div", rs_rt, 0, none)                                                          \
    X(divu, "divu", rs_rt, 0, none)                                                        \
    X(dmult, "dmult", rs_rt, DW, none)                                                     \
    X(dmultu, "dmultu", rs_rt, DW, none)                                                   \
    X(ddiv, "ddiv", rs_rt, DW, none)                                                       \
    X(ddivu, "ddivu", rs_rt, DW, none)                                                     \
    X(add, "add", rd_rs_rt, WRD, none)                                                     \
    X(addu, "addu", rd_rs_rt, WRD, none)                                                   \
    X(sub, "sub", rd_rs_rt, WRD, none)                                                     \
    X(subu, "subu", rd_rs_rt, WRD, none)                                                   \
    X(negu, "negu", rd_rs_rt, WRD, none)                                                   \
    X(and_, "and", rd_rs_rt, WRD, none)                                                    \
    X(or_, "or", rd_rs_rt, WRD, none)                                                      \
    X(xor_, "xor", rd_rs_rt, WRD, none)                                                    \
    X(nor, "nor", rd_rs_rt, WRD, none)                                                     \
    X(slt, "slt", rd_rs_rt, WRD, none)                                                     \
    X(sltu, "sltu", rd_rs_rt, WRD, none)                                                   \
    X(dadd, "dadd", rd_rs_rt, WRD | DW, none)                                              \
    X(daddu, "daddu", rd_rs_rt, WRD | DW, none)                                            \
    X(dsub, "dsub", rd_rs_rt, WRD | DW, none)                                              \
    X(dsubu, "dsubu", rd_rs_rt, WRD | DW, none)                                            \
    X(tge, "tge", rs_rt, 0, none)                                                          \
    X(tgeu, "tgeu", rs_rt, 0, none)                                                        \
    X(tlt, "tlt", rs_rt, 0, none)                                                          \
    X(tltu, "tltu", rs_rt, 0, none)                                                        \
    X(teq, "teq", rs_rt, 0, none)                                                          \
    X(tne, "tne", rs_rt, 0, none)                                                          \
    X(dsll, "dsll", rd_rt_sa, WRD | DW, none)                                              \
    X(dsrl, "dsrl", rd_rt_sa, WRD | DW, none)                                              \
    X(dsra, "dsra", rd_rt_sa, WRD | DW, none)                                              \
    X(dsll32, "dsll32", rd_rt_sa, WRD | DW, none)                                          \
    X(dsrl32, "dsrl32", rd_rt_sa, WRD | DW, none)                                          \
    X(dsra32, "dsra32", rd_rt_sa, WRD | DW, none)                                          \
    /* regimm */                                                                           \
    X(bltz, "bltz", rs_target, BR | DS, none)                                              \
    X(bgez, "bgez", rs_target, BR | DS, none)                                              \
    X(bltzl, "bltzl", rs_target, BR | LK | DS, none)                                       \
    X(bgezl, "bgezl", rs_target, BR | LK | DS, none)                                       \
    X(tgei, "tgei", rs_simm, 0, none)                                                      \
    X(tgeiu, "tgeiu", rs_simm, 0, none)                                                    \
    X(tlti, "tlti", rs_simm, 0, none)                                                      \
    X(tltiu, "tltiu", rs_simm, 0, none)                                                    \
    X(teqi, "teqi", rs_simm, 0, none)                                                      \
    X(tnei, "tnei", rs_simm, 0, none)                                                      \
    X(bltzal, "bltzal", rs_target, BR | LINK | DS, none)                                   \
    X(bgezal, "bgezal", rs_target, BR | LINK | DS, none)                                   \
    X(bltzall, "bltzall", rs_target, BR | LINK | LK | DS, none)                            \
    X(bgezall, "bgezall", rs_target, BR | LINK | LK | DS, none)                            \
    /* cop0 */                                                                             \
    X(mfc0, "mfc0", rt_cop0, WRT, none)                                                    \
    X(dmfc0, "dmfc0", rt_cop0, WRT | DW, none)                                             \
    X(mtc0, "mtc0", rt_cop0, 0, none)                                                      \
    X(dmtc0, "dmtc0", rt_cop0, DW, none)                                                   \
    X(tlbr, "tlbr", none, 0, none)                                                         \
    X(tlbwi, "tlbwi", none, 0, none)                                                       \
    X(tlbwr, "tlbwr", none, 0, none)                                                       \
    X(tlbp, "tlbp", none, 0, none)                                                         \
    X(eret, "eret", none, 0, none)                                                         \
    /* cop1 moves and branches */                                                          \
    X(mfc1, "mfc1", rt_fs, WRT, none)                                                      \
    X(dmfc1, "dmfc1", rt_fs, WRT | DW, none)                                               \
    X(cfc1, "cfc1", rt_fcr, WRT, none)                                                     \
    X(mtc1, "mtc1", rt_fs, 0, none)                                                        \
    X(dmtc1, "dmtc1", rt_fs, DW, none)                                                     \
    X(ctc1, "ctc1", rt_fcr, 0, none)                                                       \
    X(bc1f, "bc1f", target, BR | DS, none)                                                 \
    X(bc1t, "bc1t", target, BR | DS, none)                                                 \
    X(bc1fl, "bc1fl", target, BR | LK | DS, none)                                          \
    X(bc1tl, "bc1tl", target, BR | LK | DS, none)                                          \
    /* cop1 arithmetic, single and double */                                               \
    RECOMPILER_FLOAT_ARITHMETIC(X, s)                                                      \
    RECOMPILER_FLOAT_ARITHMETIC(X, d)                                                      \
    X(cvt_d_s, "cvt.d.s", fd_fs, 0, s)                                                     \
    X(cvt_s_d, "cvt.s.d", fd_fs, 0, d)                                                     \
    X(cvt_s_w, "cvt.s.w", fd_fs, 0, w)                                                     \
    X(cvt_d_w, "cvt.d.w", fd_fs, 0, w)                                                     \
    X(cvt_s_l, "cvt.s.l", fd_fs, 0, l)                                                     \
    X(cvt_d_l, "cvt.d.l", fd_fs, 0, l)                                                     \
    RECOMPILER_FLOAT_COMPARES(X, s)                                                        \
    RECOMPILER_FLOAT_COMPARES(X, d)

// The operations both formats share, in function-field order (cvt.d.s and cvt.s.d are apart).
#define RECOMPILER_FLOAT_ARITHMETIC(X, f)                                   \
    X(add_##f, "add." #f, fd_fs_ft, 0, f)                                   \
    X(sub_##f, "sub." #f, fd_fs_ft, 0, f)                                   \
    X(mul_##f, "mul." #f, fd_fs_ft, 0, f)                                   \
    X(div_##f, "div." #f, fd_fs_ft, 0, f)                                   \
    X(sqrt_##f, "sqrt." #f, fd_fs, 0, f)                                    \
    X(abs_##f, "abs." #f, fd_fs, 0, f)                                      \
    X(mov_##f, "mov." #f, fd_fs, 0, f)                                      \
    X(neg_##f, "neg." #f, fd_fs, 0, f)                                      \
    X(round_l_##f, "round.l." #f, fd_fs, 0, f)                              \
    X(trunc_l_##f, "trunc.l." #f, fd_fs, 0, f)                              \
    X(ceil_l_##f, "ceil.l." #f, fd_fs, 0, f)                                \
    X(floor_l_##f, "floor.l." #f, fd_fs, 0, f)                              \
    X(round_w_##f, "round.w." #f, fd_fs, 0, f)                              \
    X(trunc_w_##f, "trunc.w." #f, fd_fs, 0, f)                              \
    X(ceil_w_##f, "ceil.w." #f, fd_fs, 0, f)                                \
    X(floor_w_##f, "floor.w." #f, fd_fs, 0, f)                              \
    X(cvt_w_##f, "cvt.w." #f, fd_fs, 0, f)                                  \
    X(cvt_l_##f, "cvt.l." #f, fd_fs, 0, f)

// c.cond.fmt in condition order (function fields 48 to 63).
#define RECOMPILER_FLOAT_COMPARES(X, f)                                     \
    X(c_f_##f, "c.f." #f, fs_ft, 0, f)                                      \
    X(c_un_##f, "c.un." #f, fs_ft, 0, f)                                    \
    X(c_eq_##f, "c.eq." #f, fs_ft, 0, f)                                    \
    X(c_ueq_##f, "c.ueq." #f, fs_ft, 0, f)                                  \
    X(c_olt_##f, "c.olt." #f, fs_ft, 0, f)                                  \
    X(c_ult_##f, "c.ult." #f, fs_ft, 0, f)                                  \
    X(c_ole_##f, "c.ole." #f, fs_ft, 0, f)                                  \
    X(c_ule_##f, "c.ule." #f, fs_ft, 0, f)                                  \
    X(c_sf_##f, "c.sf." #f, fs_ft, 0, f)                                    \
    X(c_ngle_##f, "c.ngle." #f, fs_ft, 0, f)                                \
    X(c_seq_##f, "c.seq." #f, fs_ft, 0, f)                                  \
    X(c_ngl_##f, "c.ngl." #f, fs_ft, 0, f)                                  \
    X(c_lt_##f, "c.lt." #f, fs_ft, 0, f)                                    \
    X(c_nge_##f, "c.nge." #f, fs_ft, 0, f)                                  \
    X(c_le_##f, "c.le." #f, fs_ft, 0, f)                                    \
    X(c_ngt_##f, "c.ngt." #f, fs_ft, 0, f)

enum class InstrId : std::uint16_t {
#define RECOMPILER_ENUMERATOR(id, text, shape, flags, format) id,
    RECOMPILER_INSTRUCTION_LIST(RECOMPILER_ENUMERATOR)
#undef RECOMPILER_ENUMERATOR
    count
};

// One decoded word.
struct Instruction {
    std::uint32_t word = 0;  // host order
    std::uint32_t vram = 0;
    InstrId id = InstrId::invalid;

    std::uint32_t opcode() const { return word >> 26; }
    std::uint32_t rs() const { return (word >> 21) & 31; }
    std::uint32_t rt() const { return (word >> 16) & 31; }
    std::uint32_t rd() const { return (word >> 11) & 31; }
    std::uint32_t sa() const { return (word >> 6) & 31; }
    std::uint32_t function() const { return word & 63; }
    std::uint32_t fs() const { return rd(); }
    std::uint32_t ft() const { return rt(); }
    std::uint32_t fd() const { return sa(); }
    std::uint16_t immediate() const { return static_cast<std::uint16_t>(word & 0xFFFF); }
    std::int32_t signed_immediate() const { return static_cast<std::int16_t>(word & 0xFFFF); }

    bool valid() const { return id != InstrId::invalid; }
    std::uint32_t flags() const;
    bool has(std::uint32_t flag) const { return (flags() & flag) != 0; }
    Shape shape() const;
    FloatFormat float_format() const;
    // The condition of a c.cond.fmt compare, none for any other instruction.
    CompareCondition compare_condition() const;

    // Target of a branch (vram + 4 + offset * 4) or of j/jal (the 26-bit field in the
    // 256 MiB region of the delay slot); 0 for any other instruction.
    std::uint32_t branch_target() const;
    std::uint32_t jump_target() const;
    // Whichever of the two applies (0 for instructions without a fixed target).
    std::uint32_t target() const;
};

// Decodes a word (host order) at its vram.
Instruction decode(std::uint32_t word, std::uint32_t vram);

// The mnemonic, as written in listings ("addu", "c.ueq.s").
const char* mnemonic(InstrId id);

// The listing text: "addu $v0, $a0, $a1", "lw $t0, 0x10($sp)", a branch's or j's target as
// "L_XXXXXXXX", a jal's as "0xXXXXXXXX".
std::string disassemble(const Instruction& instruction);

// Register names used in the listing text.
const char* gpr_name(std::uint32_t n);

}  // namespace recompiler
