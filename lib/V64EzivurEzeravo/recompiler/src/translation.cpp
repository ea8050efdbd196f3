#include "recompiler/translation.hpp"

#include <algorithm>
#include <functional>
#include <set>

#include <fmt/format.h>

namespace recompiler {
namespace {

std::string instruction_label(std::uint32_t vram) { return fmt::format("L_{:08X}", vram); }
std::string after_label(int counter) { return fmt::format("after_{}", counter); }

// The relocation that applies to one instruction, as the translation uses it.
struct AppliedRelocation {
    std::uint8_t type = relocation_type::none;
    std::uint16_t section = 0;
    std::uint32_t target_offset = 0;
    bool has_symbol_index = false;
    std::uint32_t symbol_index = 0;
};

class InstructionTranslator {
public:
    InstructionTranslator(Generator& generator, const FunctionTranslation& f, std::size_t position, bool pending_link,
                          int link_counter, std::size_t cursor, bool& out_link, bool& out_likely)
        : g_(generator),
          f_(f),
          position_(position),
          in_(f.instructions[position]),
          pending_link_(pending_link),
          link_counter_(link_counter),
          cursor_(cursor),
          out_link_(out_link),
          out_likely_(out_likely) {}

    bool translate() {
        const std::uint32_t v = in_.vram;
        g_.comment(fmt::format("0x{:08X}: {}", v, disassemble(in_)));
        InstrId id = in_.id;
        // The entry load of a jump table yields the entry's address, not the entry.
        if (id == InstrId::lw && f_.jump_table_loads.contains(v)) id = InstrId::addiu;

        apply_relocation();
        operands_ = InstructionOperands::of(in_);
        operands_.relocation_type = relocation_.type;
        operands_.relocation_section = relocation_.section;
        operands_.relocation_target_offset = relocation_.target_offset;
        operands_.relocation_as_reference = relocation_.has_symbol_index && f_.tag_relocations;

        bool handled = false;
        if (!translate_special(id, handled)) return false;
        if (!handled && !translate_from_tables(id)) return false;
        if (pending_link_) g_.place_label(after_label(link_counter_));
        return true;
    }

private:
    const std::string& name() const { return f_.function.name; }
    const ModuleSection& section() const { return f_.context.sections[f_.function.section_index]; }
    std::uint32_t function_end() const {
        return f_.function.vram + 4 * static_cast<std::uint32_t>(f_.function.words.size());
    }
    bool outside_function(std::uint32_t target) const {
        return target < f_.function.vram || target >= function_end();
    }
    bool module_has_function_at(std::uint32_t vram) const {
        const auto found = f_.context.functions_by_vram.find(vram);
        return found != f_.context.functions_by_vram.end() && !found->second.empty();
    }

    void apply_relocation() {
        const std::vector<Relocation>& relocations = section().relocations;
        if (cursor_ >= relocations.size() || relocations[cursor_].address != in_.vram) return;
        const Relocation& r = relocations[cursor_];
        const bool own_relocatable = r.target_section < f_.context.sections.size() &&
                                     f_.context.sections[r.target_section].relocatable;
        if (!r.reference && (r.target_section == absolute_section || !own_relocatable)) return;
        relocation_.type = r.type;
        relocation_.target_offset = r.target_section_offset;
        relocation_.section = r.target_section;
        if (r.reference && (r.type == relocation_type::jump26 || r.type == relocation_type::high16 ||
                            r.type == relocation_type::low16)) {
            relocation_.has_symbol_index = true;
            relocation_.symbol_index = r.symbol_index;
            if (r.target_section != import_section && r.target_section != event_section &&
                !is_relocatable_reference_section(f_.context, r.target_section) &&
                (r.type == relocation_type::high16 || r.type == relocation_type::low16)) {
                relocation_ = AppliedRelocation{};
                return;
            }
        }
        const auto renumbered = f_.context.section_renumbering.find(relocation_.section);
        if (renumbered != f_.context.section_renumbering.end()) relocation_.section = renumbered->second;
    }

    // Translates the delay slot of this instruction; nothing when it is the function's last.
    bool delay_slot() {
        if (position_ + 1 >= f_.instructions.size()) return true;
        const std::vector<Relocation>& relocations = section().relocations;
        std::size_t cursor = cursor_;
        if (cursor + 1 < relocations.size() && relocations[cursor].address < in_.vram + 4) cursor++;
        bool link = false, likely = false;
        return translate_instruction(g_, f_, position_ + 1, true, false, link_counter_, cursor, link, likely);
    }

    // The call rules: a call (the return continues after the delay slot) or a tail call.
    bool call(std::uint32_t target, bool is_call) {
        out_link_ = is_call;
        if (relocation_.type != relocation_type::none && relocation_.section == event_section) {
            if (!delay_slot()) return false;
            g_.trigger_event(relocation_.symbol_index);
            if (is_call) g_.jump_to_label(after_label(link_counter_));
            return true;
        }
        std::function<void()> emit;
        if (!relocation_.has_symbol_index) {
            const bool in_relocation_section =
                relocation_.type != relocation_type::none && relocation_.section < first_section_marker;
            const std::uint16_t search_section = in_relocation_section ? relocation_.section : f_.function.section_index;
            const auto [result, index] = find_function_in_section(f_.context, search_section, target);
            switch (result) {
                case FunctionSearch::not_found:
                    fmt::print(stderr, "No function found for jal target: 0x{:08X}\n", target);
                    return false;
                case FunctionSearch::found:
                    emit = [this, index = index] { g_.call_local_function(f_.context, index); };
                    break;
                case FunctionSearch::in_section_none:
                    if (search_section < f_.static_functions.size()) {
                        f_.static_functions[search_section].push_back(target);
                    }
                    emit = [this, name = fmt::format("static_{}_{:08X}", search_section, target)] {
                        g_.call_by_name(name);
                    };
                    break;
                case FunctionSearch::ambiguous:
                    if (!f_.context.regeneration_mode) {
                        fmt::print(stderr,
                                   "[Info] Ambiguous jal target 0x{:08X} in function {}, falling back to function "
                                   "lookup\n",
                                   target, name());
                    }
                    emit = [this, target] { g_.call_by_lookup(target); };
                    break;
            }
        } else {
            if (relocation_.type != relocation_type::jump26) {
                fmt::print(stderr, "Unsupported reloc type {} on jal instruction in {}\n", relocation_.type, name());
                return false;
            }
            if (!f_.context.mod_mode) {
                const ReferenceSymbol& symbol =
                    get_reference_symbol(f_.context, relocation_.section, relocation_.symbol_index);
                if (symbol.section_offset != relocation_.target_offset) {
                    fmt::print(stderr, "Function {} uses a MIPS_R_26 addend, which is not supported yet\n", name());
                    return false;
                }
            }
            emit = [this] {
                g_.call_reference_symbol(f_.context, relocation_.section, relocation_.symbol_index,
                                         relocation_.target_offset);
            };
        }
        if (!delay_slot()) return false;
        emit();
        if (is_call) g_.jump_to_label(after_label(link_counter_));
        return true;
    }

    bool tail_call(std::uint32_t target) {
        if (!call(target, false)) return false;
        g_.function_return(f_.context, f_.function_index);
        return true;
    }

    // The target rules of a conditional branch without link.
    bool branch_target(std::uint32_t target) {
        if (outside_function(target)) {
            if (module_has_function_at(target)) {
                fmt::print("Tail call in {} to 0x{:08X}\n", name(), target);
                return tail_call(target);
            }
            fmt::print(stderr, "[Warn] Function {} is branching outside of the function (to 0x{:08X})\n", name(),
                       target);
        }
        if (!delay_slot()) return false;
        g_.jump_to_label(instruction_label(target));
        return true;
    }

    bool translate_jump(std::uint32_t target) {
        if (target == in_.vram) {
            g_.pause_thread();
            return true;
        }
        if (outside_function(target)) {
            if (!module_has_function_at(target)) {
                fmt::print(stderr, "Unhandled branch in {} at 0x{:08X} to 0x{:08X}\n", name(), in_.vram, target);
                return false;
            }
            fmt::print("[Info] Tail call in {} to 0x{:08X}\n", name(), target);
            return tail_call(target);
        }
        if (!delay_slot()) return false;
        g_.jump_to_label(instruction_label(target));
        return true;
    }

    bool translate_jr() {
        if (in_.rs() == 31) {
            if (!delay_slot()) return false;
            g_.function_return(f_.context, f_.function_index);
            return true;
        }
        const auto table = std::find_if(f_.jump_tables.begin(), f_.jump_tables.end(),
                                        [this](const JumpTable& t) { return t.jump_vram == in_.vram; });
        if (table != f_.jump_tables.end()) {
            if (!delay_slot()) return false;
            g_.open_switch(f_.context, *table, in_.rs());
            for (std::size_t i = 0; i < table->entries.size(); i++) {
                g_.switch_case(i, instruction_label(table->entries[i]));
            }
            g_.switch_default(in_.vram, table->vram);
            g_.close_switch();
            return true;
        }
        fmt::print("[Info] Indirect tail call in {}\n", name());
        if (!delay_slot()) return false;
        g_.call_by_register(in_.rs());
        g_.function_return(f_.context, f_.function_index);
        return true;
    }

    // Control transfers and the operations the translation handles itself; `handled` stays
    // false for identities that go on to the tables.
    bool translate_special(InstrId id, bool& handled) {
        handled = true;
        switch (id) {
            case InstrId::j:
            case InstrId::b: return translate_jump(in_.target());
            case InstrId::jal: return call(in_.jump_target(), true);
            case InstrId::jr: return translate_jr();
            case InstrId::jalr:
                if (in_.rd() != 31) {
                    fmt::print(stderr, "Invalid return address reg for jalr: f{}\n", in_.rd());
                    return false;
                }
                out_link_ = true;
                if (!delay_slot()) return false;
                g_.call_by_register(in_.rs());
                g_.jump_to_label(after_label(link_counter_));
                return true;
            case InstrId::div:
            case InstrId::divu:
            case InstrId::ddiv:
            case InstrId::ddivu:
            case InstrId::mult:
            case InstrId::multu:
            case InstrId::dmult:
            case InstrId::dmultu: g_.multiply_divide(id, in_.rs(), in_.rt()); return true;
            case InstrId::add:
            case InstrId::addu: {
                const auto table = std::find_if(f_.jump_tables.begin(), f_.jump_tables.end(),
                                                [this](const JumpTable& t) { return t.addend_vram == in_.vram; });
                if (table != f_.jump_tables.end()) g_.declare_jump_table_addend(*table, table->addend_register);
                handled = false;
                return true;
            }
            case InstrId::syscall:
                g_.system_call(in_.vram);
                g_.function_return(f_.context, f_.function_index);
                return true;
            case InstrId::break_: g_.break_trap(in_.vram); return true;
            case InstrId::nop: f_.output << "\n"; return true;
            case InstrId::mfc0:
            case InstrId::mtc0:
                if (in_.rd() != 12) {
                    fmt::print(stderr, "Unhandled cop0 register in {}: {}\n", mnemonic(id), in_.rd());
                    return false;
                }
                id == InstrId::mfc0 ? g_.read_cop0_status(in_.rt()) : g_.write_cop0_status(in_.rt());
                return true;
            case InstrId::cfc1:
            case InstrId::ctc1:
                if (in_.fs() != 31) {
                    fmt::print(stderr, "Invalid FP control register for {}: {}\n", mnemonic(id), in_.fs());
                    return false;
                }
                id == InstrId::cfc1 ? g_.read_fp_control(in_.rt()) : g_.write_fp_control(in_.rt());
                return true;
            default: handled = false; return true;
        }
    }

    static bool is_float_register(Operand o) { return o >= Operand::fd && o <= Operand::ft_64; }

    void check_mode(Operand o) {
        if (!is_float_register(o)) return;
        const int kind = static_cast<int>(o) - static_cast<int>(Operand::fd);
        g_.float_mode_check(register_of(kind), operands_, kind);
    }
    void check_operand(Operand o) {
        if (o < Operand::fd || o > Operand::ft_double) return;
        const int kind = static_cast<int>(o) - static_cast<int>(Operand::fd);
        g_.float_operand_check(register_of(kind), o >= Operand::fd_double, kind);
    }
    std::uint32_t register_of(int kind) const {
        switch (kind % 3) {
            case 0: return operands_.fd;
            case 1: return operands_.fs;
            default: return operands_.ft;
        }
    }

    bool translate_from_tables(InstrId id) {
        if (const BinaryOperation* op = binary_operation_of(id)) {
            if (op->check_float_mode) {
                check_mode(op->output);
                check_mode(op->inputs[0].operand);
                check_mode(op->inputs[1].operand);
            }
            if (op->check_float_operands) {
                check_operand(op->inputs[0].operand);
                check_operand(op->inputs[1].operand);
            }
            g_.binary_operation(*op, operands_);
            return true;
        }
        if (const UnaryOperation* op = unary_operation_of(id)) {
            if (op->check_float_mode) {
                check_mode(op->output);
                check_mode(op->input);
            }
            if (op->check_float_operands) check_operand(op->input);
            g_.unary_operation(*op, operands_);
            return true;
        }
        if (const ConditionalBranch* branch = branch_of(id)) {
            g_.open_branch(*branch, operands_);
            const std::uint32_t target = in_.branch_target();
            if (!(branch->link ? call(target, true) : branch_target(target))) return false;
            g_.close_branch();
            out_likely_ = branch->likely;
            return true;
        }
        if (const StoreOperation* store = store_of(id)) {
            if (store->op == StoreOp::store_double_float) check_mode(store->value);
            g_.store_operation(*store, operands_);
            return true;
        }
        fmt::print(stderr, "Unhandled instruction: {}\n", disassemble(in_));
        return false;
    }

    Generator& g_;
    const FunctionTranslation& f_;
    std::size_t position_;
    const Instruction& in_;
    bool pending_link_;
    int link_counter_;
    std::size_t cursor_;
    bool& out_link_;
    bool& out_likely_;
    AppliedRelocation relocation_;
    InstructionOperands operands_;
};

}  // namespace

void live_recompiler_init() {}

bool translate_instruction(Generator& generator, const FunctionTranslation& function, std::size_t position,
                           bool /*in_delay_slot: only the text output differs*/, bool pending_link, int link_counter,
                           std::size_t relocation_cursor, bool& out_link, bool& out_likely) {
    return InstructionTranslator(generator, function, position, pending_link, link_counter, relocation_cursor,
                                 out_link, out_likely)
        .translate();
}

bool translate_function(Generator& generator, const ModuleContext& context, std::size_t function_index,
                        std::ostream& output, StaticFunctionLists& static_functions, bool tag_relocations) {
    const ModuleFunction& function = context.functions[function_index];
    generator.function_prologue(function.name, function_index);

    std::vector<Instruction> instructions;
    instructions.reserve(function.words.size());
    for (std::size_t i = 0; i < function.words.size(); i++) {
        instructions.push_back(decode(__builtin_bswap32(function.words[i]),
                                      function.vram + 4 * static_cast<std::uint32_t>(i)));
    }

    std::set<std::uint32_t> labels;
    for (const Instruction& in : instructions) {
        if (in.has(instruction_flags::branch) || in.id == InstrId::j) labels.insert(in.target());
    }

    std::vector<JumpTable> tables;
    if (!find_jump_tables(context, function, instructions, tables)) {
        fmt::print(stderr, "Failed to analyze {}\n", function.name);
        output.clear();
        return false;
    }
    std::unordered_set<std::uint32_t> table_loads;
    for (const JumpTable& table : tables) {
        labels.insert(table.entries.begin(), table.entries.end());
        table_loads.insert(table.load_vram);
    }

    const FunctionTranslation translation{context, function, function_index, tables, table_loads,
                                          instructions, output, tag_relocations, static_functions};
    const std::vector<Relocation>& relocations = context.sections[function.section_index].relocations;
    auto next_label = labels.begin();
    std::size_t cursor = 0;
    int likely_counter = 0, link_counter = 0;
    bool pending_likely = false, pending_link = false;
    for (std::size_t i = 0; i < instructions.size(); i++) {
        const std::uint32_t v = instructions[i].vram;
        if (pending_likely) generator.jump_to_label(fmt::format("skip_{}", likely_counter));
        for (; next_label != labels.end() && *next_label <= v; ++next_label) {
            generator.place_label(instruction_label(*next_label));
        }
        while (cursor + 1 < relocations.size() && relocations[cursor].address < v) cursor++;

        bool link = false, likely = false;
        if (!translate_instruction(generator, translation, i, false, pending_link, link_counter, cursor, link,
                                   likely)) {
            fmt::print(stderr, "Error in recompiling {}, clearing output file\n", function.name);
            output.clear();
            return false;
        }
        if (pending_link) link_counter++;
        if (pending_likely) {
            output << "    ";
            generator.place_label(fmt::format("skip_{}", likely_counter));
            likely_counter++;
        }
        pending_link = link;
        pending_likely = likely;
    }
    generator.function_epilogue();
    return true;
}

bool translate_function_for_mod(Generator& generator, const ModuleContext& context, std::size_t function_index,
                                std::ostream& output, StaticFunctionLists& static_functions, bool tag_relocations) {
    return translate_function(generator, context, function_index, output, static_functions, tag_relocations);
}

}  // namespace recompiler
