#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "recomp/register_context.hpp"
#include "recompiler/generator.hpp"

// The live generator: turns the translation's generator calls into x86-64 machine code at run
// time, so that a mod's MIPS code (or a game function regenerated with hooks) becomes host
// functions of the compiled game functions' form (RDRAM base, register context, no result).
// One generator serves one module: built with its function count, given every function in index
// order on one thread, then finished into a `GeneratedModule`. The generator prints nothing; any
// operation it cannot generate sets its generation-failed flag and the module comes out empty.
//
// Generated code keeps RDRAM base + 0x80000000 in a register, so that an N64 address held as a
// sign-extended 64-bit value addresses RDRAM directly (bytes at address ^ 3, halfwords at
// address ^ 2, doublewords as two host-order words swapped); the coprocessor-1 condition, hi and
// lo live in registers within each function. Calls out follow the host calling convention.

namespace recompiler {

// The runtime entry points and tables generated code uses; copied into the generator.
struct LiveGeneratorInputs {
    std::uint32_t base_event_index = 0;
    void (*cop0_status_write)(RegisterContext*, std::uint64_t) = nullptr;
    std::uint64_t (*cop0_status_read)(RegisterContext*) = nullptr;
    void (*switch_error)(const char* function, std::uint32_t vram, std::uint32_t table) = nullptr;
    void (*do_break)(std::uint32_t vram) = nullptr;
    RecompiledFunction* (*get_function)(std::uint32_t vram) = nullptr;
    void (*syscall_handler)(std::uint8_t* rdram, RegisterContext*, std::uint32_t vram) = nullptr;  // may be null
    RecompiledFunction* pause_self = nullptr;  // the routine of a paused thread; never returns
    void (*trigger_event)(std::uint8_t* rdram, RegisterContext*, std::uint32_t event) = nullptr;
    // Read by the generated code each time it runs, so they may be filled after generation.
    const std::int32_t* reference_section_addresses = nullptr;  // one load address per base-game section
    const std::int32_t* section_addresses = nullptr;             // one load address per module section
    void (*run_hook)(std::uint8_t* rdram, RegisterContext*, std::uint64_t slot) = nullptr;
    std::unordered_map<std::size_t, std::size_t> entry_hooks;   // function index -> hook slot
    std::unordered_map<std::size_t, std::size_t> return_hooks;  // function index -> hook slot
    std::vector<std::uint16_t> original_section_indices;        // base-game section of each module section
    // The FPU control register's rounding mode for the calling thread (cfc1/ctc1 of register 31).
    std::uint32_t (*get_fpu_rounding_mode)() = nullptr;
    void (*set_fpu_rounding_mode)(std::uint32_t) = nullptr;
};

// One block of generated code with the entry of each function and the call sites still to bind.
// Moved, never copied; the owner frees the code. Binding may happen on any thread before the
// module's code first runs; nothing here is locked.
class GeneratedModule {
public:
    struct ReferenceSite {
        std::uint16_t section;
        std::uint32_t target_offset;
        std::uint64_t* target;
    };

    GeneratedModule() = default;
    GeneratedModule(GeneratedModule&& other) noexcept;
    GeneratedModule& operator=(GeneratedModule&& other) noexcept;
    GeneratedModule(const GeneratedModule&) = delete;
    GeneratedModule& operator=(const GeneratedModule&) = delete;
    ~GeneratedModule();

    bool success() const { return success_; }
    std::size_t reference_count() const { return reference_sites_.size(); }
    std::pair<std::uint16_t, std::uint32_t> reference_at(std::size_t i) const {
        return {reference_sites_[i].section, reference_sites_[i].target_offset};
    }
    void bind_reference(std::size_t i, RecompiledFunction* function);
    void bind_import(std::uint64_t import_index, RecompiledFunction* function);
    // Null for a function that was never generated.
    RecompiledFunction* function_entry(std::size_t index) const {
        return index < entries_.size() ? entries_[index] : nullptr;
    }
    std::size_t function_count() const { return entries_.size(); }
    std::size_t jump_table_count() const { return jump_tables_.size(); }
    std::size_t owned_name_count() const { return names_.size(); }
    const void* code() const { return code_; }
    std::size_t code_size() const { return code_size_; }

private:
    friend class LiveGenerator;
    void release();

    bool success_ = false;
    std::vector<std::unique_ptr<char[]>> names_;
    std::vector<std::unique_ptr<std::uint64_t[]>> jump_tables_;
    void* code_ = nullptr;
    std::size_t code_size_ = 0;
    std::vector<RecompiledFunction*> entries_;
    std::vector<ReferenceSite> reference_sites_;
    std::multimap<std::uint64_t, std::uint64_t*> import_sites_;
    std::unique_ptr<std::deque<std::uint64_t>> call_targets_;  // the 64-bit target of every bindable call
};

class LiveGenerator final : public Generator {
public:
    LiveGenerator(std::size_t function_count, const LiveGeneratorInputs& inputs);
    ~LiveGenerator();
    LiveGenerator(const LiveGenerator&) = delete;
    LiveGenerator& operator=(const LiveGenerator&) = delete;

    bool generation_failed() const;
    // Once, after the last function; the generator can then only be destroyed.
    GeneratedModule finish_module();

    void binary_operation(const BinaryOperation& operation, const InstructionOperands& operands) override;
    void unary_operation(const UnaryOperation& operation, const InstructionOperands& operands) override;
    void store_operation(const StoreOperation& operation, const InstructionOperands& operands) override;
    void function_prologue(const std::string& name, std::size_t function_index) override;
    void function_epilogue() override;
    void call_by_lookup(std::uint32_t vram) override;
    void call_by_register(std::uint32_t reg) override;
    void call_reference_symbol(const ModuleContext& context, std::uint16_t section, std::size_t symbol_index,
                               std::uint32_t target_offset) override;
    void call_local_function(const ModuleContext& context, std::size_t function_index) override;
    void call_by_name(const std::string& name) override;
    void jump_to_label(const std::string& label) override;
    void place_label(const std::string& label) override;
    void declare_jump_table_addend(const JumpTable&, std::uint32_t) override {}
    void open_branch(const ConditionalBranch& branch, const InstructionOperands& operands) override;
    void close_branch() override;
    void open_switch(const ModuleContext& context, const JumpTable& table, std::uint32_t reg) override;
    void switch_case(std::size_t, const std::string&) override {}
    void switch_default(std::uint32_t, std::uint32_t) override {}
    void close_switch() override {}
    void function_return(const ModuleContext& context, std::size_t function_index) override;
    void float_mode_check(std::uint32_t, const InstructionOperands&, int) override {}
    void float_operand_check(std::uint32_t, bool, int) override {}
    void read_cop0_status(std::uint32_t reg) override;
    void write_cop0_status(std::uint32_t reg) override;
    void read_fp_control(std::uint32_t reg) override;
    void write_fp_control(std::uint32_t reg) override;
    void multiply_divide(InstrId id, std::uint32_t rs, std::uint32_t rt) override;
    void system_call(std::uint32_t vram) override;
    void break_trap(std::uint32_t vram) override;
    void pause_thread() override;
    void trigger_event(std::size_t event_index) override;
    void comment(const std::string&) override {}

private:
    struct State;
    std::unique_ptr<State> state_;
};

// A generated function of (RDRAM base, register context) that calls f with the same two and v.
struct Trampoline {
    void* code = nullptr;
    RecompiledFunction* entry = nullptr;
};
Trampoline make_bound_trampoline(void (*f)(std::uint8_t*, RegisterContext*, std::uint64_t), std::uint64_t v);
void free_trampoline(Trampoline& trampoline);

}  // namespace recompiler
