/*
 * Turns generator callbacks into text that a test can compare line by line. Each operation
 * callback formats its arguments, with register, immediate, conversion and relocation text built
 * by the private helpers, and passes one string to add. The lines keep the order of the calls, so
 * they show control flow as a flat sequence of opens, labels and closes. Nothing checks that opens
 * and closes pair up or that a label exists. Operation names come from tables indexed by
 * enumerator value, which ties them to the order of the recompiler's enums.
 */
#pragma once

// A generator that writes each call it receives as one line of text, for the translation tests:
// "add32 r2 <- r4, r5", "branch equal r4, r0", "label L_80000010", "call_local 1".
// Comments go to `comments`, not to the lines.

#include <string>
#include <vector>

#include <fmt/format.h>

#include "recompiler/generator.hpp"
#include "recompiler/jump_tables.hpp"

namespace test {

class RecordingGenerator final : public recompiler::Generator {
public:
    // Grows in call order and is not cleared by any callback, so a reused generator appends the
    // next translation after the previous one.
    std::vector<std::string> lines;
    std::vector<std::string> comments;

    // Inputs go through input, which shows their conversion; the output is a bare operand. The
    // relocation text is empty for an unrelocated instruction, so the line then ends at the second
    // input.
    void binary_operation(const recompiler::BinaryOperation& op, const recompiler::InstructionOperands& o) override {
        add(fmt::format("{} {} <- {}, {}{}", binary_name(op.op), operand(op.output, o), input(op.inputs[0], o),
                        input(op.inputs[1], o), relocation(o)));
    }
    // The input is a plain operand here, so no conversion is shown.
    void unary_operation(const recompiler::UnaryOperation& op, const recompiler::InstructionOperands& o) override {
        add(fmt::format("{} {} <- {}{}", unary_name(op.op), operand(op.output, o), operand(op.input, o), relocation(o)));
    }
    void store_operation(const recompiler::StoreOperation& op, const recompiler::InstructionOperands& o) override {
        // The cast makes the 16-bit offset signed, and {:+} prints its sign, which also separates
        // it from the base: immediate 0xFFFC on r29 reads "r29-4", and 16 reads "r29+16".
        add(fmt::format("{} {} -> r{}{:+}{}", store_name(op.op), operand(op.value, o), o.rs,
                        static_cast<std::int16_t>(o.immediate), relocation(o)));
    }
    void function_prologue(const std::string& name, std::size_t index) override {
        // An empty name leaves two spaces before the index, as in "prologue  0"; expected text
        // must match that.
        add(fmt::format("prologue {} {}", name, index));
    }
    void function_epilogue() override { add("epilogue"); }
    void call_by_lookup(std::uint32_t vram) override { add(fmt::format("call_lookup 0x{:08X}", vram)); }
    void call_by_register(std::uint32_t reg) override { add(fmt::format("call_register r{}", reg)); }
    // The section is four-digit hex, the symbol decimal and the offset unpadded hex, for example
    // "call_reference 0x0003 12 +0x10". The context is not recorded.
    void call_reference_symbol(const recompiler::ModuleContext&, std::uint16_t section, std::size_t symbol,
                               std::uint32_t offset) override {
        add(fmt::format("call_reference 0x{:04X} {} +0x{:X}", section, symbol, offset));
    }
    void call_local_function(const recompiler::ModuleContext&, std::size_t index) override {
        add(fmt::format("call_local {}", index));
    }
    void call_by_name(const std::string& name) override { add("call_name " + name); }
    // The label text is written as received, so a jump and its "label" line can be matched by
    // name.
    void jump_to_label(const std::string& label) override { add("jump " + label); }
    void place_label(const std::string& label) override { add("label " + label); }
    // Table address first, then register; open_switch writes the same two the other way round.
    void declare_jump_table_addend(const recompiler::JumpTable& table, std::uint32_t reg) override {
        add(fmt::format("addend 0x{:08X} r{}", table.vram, reg));
    }
    // The suffixes have a fixed order, link before likely. Register r0 reads "r0", while
    // Operand::zero reads "0", so the two stay distinct in the text.
    void open_branch(const recompiler::ConditionalBranch& b, const recompiler::InstructionOperands& o) override {
        add(fmt::format("branch {} {}, {}{}{}", comparison_name(b.comparison), input(b.inputs[0], o),
                        input(b.inputs[1], o), b.link ? " link" : "", b.likely ? " likely" : ""));
    }
    void close_branch() override { add("close_branch"); }
    void open_switch(const recompiler::ModuleContext&, const recompiler::JumpTable& table, std::uint32_t reg) override {
        add(fmt::format("switch r{} 0x{:08X}", reg, table.vram));
    }
    // Entries that share a target still give separate lines, since the entry number is part of the
    // text.
    void switch_case(std::size_t entry, const std::string& label) override {
        add(fmt::format("case {} {}", entry, label));
    }
    // Both arguments are printed as eight-digit hex, the jump before the table.
    void switch_default(std::uint32_t jump, std::uint32_t table) override {
        add(fmt::format("default 0x{:08X} 0x{:08X}", jump, table));
    }
    void close_switch() override { add("close_switch"); }
    void function_return(const recompiler::ModuleContext&, std::size_t index) override {
        add(fmt::format("return {}", index));
    }
    // The operands are ignored; only the register and the kind, as a plain number, reach the line.
    void float_mode_check(std::uint32_t reg, const recompiler::InstructionOperands&, int kind) override {
        add(fmt::format("mode_check f{} {}", reg, kind));
    }
    void float_operand_check(std::uint32_t reg, bool is_double, int kind) override {
        add(fmt::format("operand_check f{} {} {}", reg, is_double ? "d" : "s", kind));
    }
    void read_cop0_status(std::uint32_t reg) override { add(fmt::format("read_status r{}", reg)); }
    void write_cop0_status(std::uint32_t reg) override { add(fmt::format("write_status r{}", reg)); }
    void read_fp_control(std::uint32_t reg) override { add(fmt::format("read_fcr r{}", reg)); }
    void write_fp_control(std::uint32_t reg) override { add(fmt::format("write_fcr r{}", reg)); }
    // No destination is shown, as these instructions leave their results in hi and lo. The name is
    // the mnemonic of the instruction, not an entry of a table here.
    void multiply_divide(recompiler::InstrId id, std::uint32_t rs, std::uint32_t rt) override {
        add(fmt::format("{} r{}, r{}", recompiler::mnemonic(id), rs, rt));
    }
    void system_call(std::uint32_t vram) override { add(fmt::format("syscall 0x{:08X}", vram)); }
    void break_trap(std::uint32_t vram) override { add(fmt::format("break 0x{:08X}", vram)); }
    void pause_thread() override { add("pause"); }
    void trigger_event(std::size_t index) override { add(fmt::format("event {}", index)); }
    // Kept apart so that a change in comment wording does not alter the lines a test compares.
    void comment(const std::string& text) override { comments.push_back(text); }

private:
    void add(std::string line) { lines.push_back(std::move(line)); }

    // The leading space belongs to the suffix, so callers append it without a separator. Type 5,
    // section 1, offset 0x20 as a reference gives " [reloc 5 0x0001+0x20 ref]"; type 0 means no
    // relocation and gives an empty string.
    static std::string relocation(const recompiler::InstructionOperands& o) {
        if (o.relocation_type == 0) return "";
        return fmt::format(" [reloc {} 0x{:04X}+0x{:X}{}]", o.relocation_type, o.relocation_section,
                           o.relocation_target_offset, o.relocation_as_reference ? " ref" : "");
    }
    // The letter after a floating-point register tells which view of it is used: none for the
    // plain register, d for double, w for the low word, h for the high word and l for the 64-bit
    // form. Without it, accesses to different parts of one register would read the same.
    static std::string operand(recompiler::Operand kind, const recompiler::InstructionOperands& o) {
        using recompiler::Operand;
        switch (kind) {
            case Operand::rd: return fmt::format("r{}", o.rd);
            case Operand::rs: return fmt::format("r{}", o.rs);
            case Operand::rt: return fmt::format("r{}", o.rt);
            case Operand::fd: return fmt::format("f{}", o.fd);
            case Operand::fs: return fmt::format("f{}", o.fs);
            case Operand::ft: return fmt::format("f{}", o.ft);
            case Operand::fd_double: return fmt::format("f{}d", o.fd);
            case Operand::fs_double: return fmt::format("f{}d", o.fs);
            case Operand::ft_double: return fmt::format("f{}d", o.ft);
            case Operand::fd_low_word: return fmt::format("f{}w", o.fd);
            case Operand::fs_low_word: return fmt::format("f{}w", o.fs);
            case Operand::ft_low_word: return fmt::format("f{}w", o.ft);
            case Operand::fd_high_word: return fmt::format("f{}h", o.fd);
            case Operand::fs_high_word: return fmt::format("f{}h", o.fs);
            case Operand::ft_high_word: return fmt::format("f{}h", o.ft);
            case Operand::fd_64: return fmt::format("f{}l", o.fd);
            case Operand::fs_64: return fmt::format("f{}l", o.fs);
            case Operand::ft_64: return fmt::format("f{}l", o.ft);
            case Operand::imm_u16: return fmt::format("0x{:X}", o.immediate);
            // The same immediate field reads as signed decimal here and as hex in imm_u16: 0xFFFC
            // gives "-4" or "0xFFFC".
            case Operand::imm_s16: return fmt::format("{}", static_cast<std::int16_t>(o.immediate));
            case Operand::sa: return fmt::format("{}", o.sa);
            // Prints the effective shift amount, so an encoded sa of 4 reads "36".
            case Operand::sa_plus_32: return fmt::format("{}", o.sa + 32);
            case Operand::cop1_condition: return "c1";
            case Operand::hi: return "hi";
            case Operand::lo: return "lo";
            case Operand::zero: return "0";
        }
        // Reached only by a value that matches no case; the mark then shows up in the recorded
        // line.
        return "?";
    }
    // Wraps the operand text in the conversion's name, such as "s64(r4)", or returns it bare when
    // there is none. The names are picked by numeric value, so their order must follow
    // recompiler::Conversion.
    static std::string input(const recompiler::Input& in, const recompiler::InstructionOperands& o) {
        constexpr const char* kConversions[] = {"", "u32", "s64", "u64", "m5", "m6"};
        const std::string text = operand(in.operand, o);
        if (in.conversion == recompiler::Conversion::none) return text;
        return fmt::format("{}({})", kConversions[static_cast<int>(in.conversion)], text);
    }
    // The position in the table is the enumerator's value: 0 gives "add32" and 14 gives "less". A
    // new or moved BinaryOp needs the same change here, or later names shift; a value past the
    // last entry would read outside the array. The unary, store and comparison tables follow the
    // same rule.
    static const char* binary_name(recompiler::BinaryOp op) {
        constexpr const char* kNames[] = {
            "add32", "sub32", "add64", "sub64", "and64", "or64", "nor64", "xor64", "sll32", "srl32", "sra32",
            "sll64", "srl64", "sra64", "less", "add_float", "subtract_float", "multiply_float", "divide_float",
            "add_double", "subtract_double", "multiply_double", "divide_double", "equal_float", "less_float",
            "less_equal_float", "equal_double", "less_double", "less_equal_double", "false_value", "load_byte",
            "load_byte_unsigned", "load_half", "load_half_unsigned", "load_word", "load_word_unsigned",
            "load_double", "load_word_left", "load_word_right", "load_double_left", "load_double_right"};
        return kNames[static_cast<int>(op)];
    }
    static const char* unary_name(recompiler::UnaryOp op) {
        constexpr const char* kNames[] = {
            "move", "to_s32", "lui", "neg_float", "neg_double", "abs_float", "abs_double", "sqrt_float",
            "sqrt_double", "cvt_s_from_w", "cvt_w_from_s", "cvt_d_from_w", "cvt_w_from_d", "cvt_d_from_s",
            "cvt_s_from_d", "cvt_d_from_l", "cvt_l_from_d", "cvt_s_from_l", "cvt_l_from_s", "trunc_w_from_s",
            "trunc_w_from_d", "round_w_from_s", "round_w_from_d", "ceil_w_from_s", "ceil_w_from_d",
            "floor_w_from_s", "floor_w_from_d"};
        return kNames[static_cast<int>(op)];
    }
    static const char* store_name(recompiler::StoreOp op) {
        constexpr const char* kNames[] = {"store_byte", "store_half", "store_word", "store_word_left",
                                          "store_word_right", "store_double", "store_double_left",
                                          "store_double_right", "store_word_float", "store_double_float"};
        return kNames[static_cast<int>(op)];
    }
    // Value 3, for example, reads "less_equal" in a branch line.
    static const char* comparison_name(recompiler::Comparison c) {
        constexpr const char* kNames[] = {"equal", "not_equal", "less", "less_equal", "greater", "greater_equal"};
        return kNames[static_cast<int>(c)];
    }
};

}  // namespace test
