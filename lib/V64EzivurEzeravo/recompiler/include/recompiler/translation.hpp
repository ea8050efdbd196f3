#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <unordered_set>
#include <vector>

#include "recompiler/generator.hpp"
#include "recompiler/instruction.hpp"
#include "recompiler/jump_tables.hpp"
#include "recompiler/module_context.hpp"

// The translation of MIPS functions into calls on a `Generator`: one function at a time, its
// instructions in address order, with the labels, the delay slots and the skip logic of
// branch-likely delay slots. Results are booleans; failures print one line ("[Warn] " and
// "[Info] " lines are notes, not failures). Runs on the thread that loads mods (the Game Start
// Thread); one generator per call sequence.

namespace recompiler {

// One list of vram values per section of the context: a call into a section where no function
// begins records its target there. Empty when the caller keeps no such lists.
using StaticFunctionLists = std::vector<std::vector<std::uint32_t>>;

// Called once before any live recompilation. The decoder produces only the instruction forms the
// translation expects (no beqz, bnez, move, not or bal; b and negu stay) without configuration,
// so nothing is left to set; the call is kept for the runtime's start-up order.
void live_recompiler_init();

// Translates function `function_index` of the context. false: a line was printed and the
// generator's output for the function is incomplete (a prologue and no epilogue).
bool translate_function(Generator& generator, const ModuleContext& context, std::size_t function_index,
                        std::ostream& output, StaticFunctionLists& static_functions, bool tag_relocations);

// The entry the code handles call; forwards to `translate_function`.
bool translate_function_for_mod(Generator& generator, const ModuleContext& context, std::size_t function_index,
                                std::ostream& output, StaticFunctionLists& static_functions, bool tag_relocations);

// What `translate_instruction` needs of the function being translated.
struct FunctionTranslation {
    const ModuleContext& context;
    const ModuleFunction& function;
    std::size_t function_index;
    const std::vector<JumpTable>& jump_tables;
    const std::unordered_set<std::uint32_t>& jump_table_loads;
    const std::vector<Instruction>& instructions;
    std::ostream& output;
    bool tag_relocations;
    StaticFunctionLists& static_functions;
};

// Translates the instruction at `position` (and, for a control transfer, its delay slot).
// `relocation_cursor` indexes the relocations of the function's section. The out-flags tell
// whether the instruction is a call whose return lands after its delay slot (link) and a likely
// branch (likely).
bool translate_instruction(Generator& generator, const FunctionTranslation& function, std::size_t position,
                           bool in_delay_slot, bool pending_link, int link_counter, std::size_t relocation_cursor,
                           bool& out_link, bool& out_likely);

// The operation tables, keyed by the decoder's identity; null when the table has no entry.
const BinaryOperation* binary_operation_of(InstrId id);
const UnaryOperation* unary_operation_of(InstrId id);
const ConditionalBranch* branch_of(InstrId id);
const StoreOperation* store_of(InstrId id);

}  // namespace recompiler
