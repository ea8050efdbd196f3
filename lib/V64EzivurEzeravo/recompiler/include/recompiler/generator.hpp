#pragma once

#include <cstdint>
#include <string>

#include "recompiler/instruction.hpp"

// The one interface between the translation of MIPS code and a code generator: what an operation
// reads and writes (operand kinds and input conversions), the operands decoded from one
// instruction, the descriptors the operation tables hold, and the generator's operations. The
// translation calls a generator from one thread, one function at a time, in the order that
// `translate_function` gives; a generator keeps what it needs between those calls.

namespace recompiler {

struct ModuleContext;
struct JumpTable;

// What an operation reads or writes. The float kinds count from `fd` in this order.
enum class Operand : std::uint8_t {
    rd, rs, rt,
    fd, fs, ft,
    fd_double, fs_double, ft_double,
    fd_low_word, fs_low_word, ft_low_word,
    fd_high_word, fs_high_word, ft_high_word,
    fd_64, fs_64, ft_64,
    imm_u16, imm_s16,
    sa, sa_plus_32,
    cop1_condition,
    hi, lo,
    zero,
};

// Applied to an input before the operation.
enum class Conversion : std::uint8_t { none, to_u32, to_s64, to_u64, mask5, mask6 };

enum class BinaryOp : std::uint8_t {
    add32, sub32, add64, sub64, and64, or64, nor64, xor64,
    sll32, srl32, sra32, sll64, srl64, sra64,
    less,
    add_float, subtract_float, multiply_float, divide_float,
    add_double, subtract_double, multiply_double, divide_double,
    equal_float, less_float, less_equal_float,
    equal_double, less_double, less_equal_double,
    false_value,
    load_byte, load_byte_unsigned, load_half, load_half_unsigned, load_word, load_word_unsigned, load_double,
    load_word_left, load_word_right, load_double_left, load_double_right,
};

enum class UnaryOp : std::uint8_t {
    move, to_s32, lui,
    neg_float, neg_double, abs_float, abs_double, sqrt_float, sqrt_double,
    cvt_s_from_w, cvt_w_from_s, cvt_d_from_w, cvt_w_from_d, cvt_d_from_s, cvt_s_from_d,
    cvt_d_from_l, cvt_l_from_d, cvt_s_from_l, cvt_l_from_s,
    trunc_w_from_s, trunc_w_from_d, round_w_from_s, round_w_from_d,
    ceil_w_from_s, ceil_w_from_d, floor_w_from_s, floor_w_from_d,
};

enum class Comparison : std::uint8_t { equal, not_equal, less, less_equal, greater, greater_equal };

enum class StoreOp : std::uint8_t {
    store_byte, store_half, store_word, store_word_left, store_word_right,
    store_double, store_double_left, store_double_right, store_word_float, store_double_float,
};

struct Input {
    Operand operand = Operand::zero;
    Conversion conversion = Conversion::none;
};

struct BinaryOperation {
    BinaryOp op;
    Operand output;
    Input inputs[2];
    bool check_float_mode = false;
    bool check_float_operands = false;
};

struct UnaryOperation {
    UnaryOp op;
    Operand output;
    Operand input;
    bool check_float_mode = false;
    bool check_float_operands = false;
};

struct ConditionalBranch {
    Comparison comparison;
    Input inputs[2];
    bool link = false;
    bool likely = false;
};

struct StoreOperation {
    StoreOp op;
    Operand value;
};

// The fields of one instruction, with the relocation that applies to it.
struct InstructionOperands {
    std::uint32_t rd = 0, rs = 0, rt = 0;
    std::uint32_t sa = 0;
    std::uint32_t fd = 0, fs = 0, ft = 0;
    std::uint32_t cop1_control = 0;
    std::uint16_t immediate = 0;
    bool relocation_as_reference = false;
    std::uint8_t relocation_type = 0;
    std::uint16_t relocation_section = 0;
    std::uint32_t relocation_target_offset = 0;

    static InstructionOperands of(const Instruction& in) {
        InstructionOperands o;
        o.rd = in.rd();
        o.rs = in.rs();
        o.rt = in.rt();
        o.sa = in.sa();
        o.fd = in.fd();
        o.fs = in.fs();
        o.ft = in.ft();
        o.cop1_control = in.fs();
        o.immediate = in.immediate();
        return o;
    }
};

// The code generator's operations, in interface order.
class Generator {
public:
    virtual void binary_operation(const BinaryOperation& operation, const InstructionOperands& operands) = 0;
    virtual void unary_operation(const UnaryOperation& operation, const InstructionOperands& operands) = 0;
    virtual void store_operation(const StoreOperation& operation, const InstructionOperands& operands) = 0;
    virtual void function_prologue(const std::string& name, std::size_t function_index) = 0;
    virtual void function_epilogue() = 0;
    virtual void call_by_lookup(std::uint32_t vram) = 0;
    virtual void call_by_register(std::uint32_t reg) = 0;
    virtual void call_reference_symbol(const ModuleContext& context, std::uint16_t section, std::size_t symbol_index,
                                       std::uint32_t target_offset) = 0;
    virtual void call_local_function(const ModuleContext& context, std::size_t function_index) = 0;
    virtual void call_by_name(const std::string& name) = 0;
    virtual void jump_to_label(const std::string& label) = 0;
    virtual void place_label(const std::string& label) = 0;
    virtual void declare_jump_table_addend(const JumpTable& table, std::uint32_t addend_register) = 0;
    virtual void open_branch(const ConditionalBranch& branch, const InstructionOperands& operands) = 0;
    virtual void close_branch() = 0;
    virtual void open_switch(const ModuleContext& context, const JumpTable& table, std::uint32_t reg) = 0;
    virtual void switch_case(std::size_t entry, const std::string& label) = 0;
    virtual void switch_default(std::uint32_t jump_vram, std::uint32_t table_vram) = 0;
    virtual void close_switch() = 0;
    virtual void function_return(const ModuleContext& context, std::size_t function_index) = 0;
    virtual void float_mode_check(std::uint32_t reg, const InstructionOperands& operands, int kind_index) = 0;
    virtual void float_operand_check(std::uint32_t reg, bool is_double, int kind_index) = 0;
    virtual void read_cop0_status(std::uint32_t reg) = 0;
    virtual void write_cop0_status(std::uint32_t reg) = 0;
    virtual void read_fp_control(std::uint32_t reg) = 0;
    virtual void write_fp_control(std::uint32_t reg) = 0;
    virtual void multiply_divide(InstrId id, std::uint32_t rs, std::uint32_t rt) = 0;
    virtual void system_call(std::uint32_t vram) = 0;
    virtual void break_trap(std::uint32_t vram) = 0;
    virtual void pause_thread() = 0;
    virtual void trigger_event(std::size_t event_index) = 0;
    virtual void comment(const std::string& text) = 0;

protected:
    // Generators are owned and destroyed through their own type.
    ~Generator() = default;
};

}  // namespace recompiler
