#pragma once

#include <cstdint>
#include <vector>

#include "recompiler/instruction.hpp"

// The switch statements that the MIPS compiler turned into jump tables, found before a function
// is translated by tracking, in address order and without following branches, how each register's
// value was built, and sized by reading the table's entries from the module binary. Pure
// functions over their arguments; any thread may call them.

namespace recompiler {

struct ModuleContext;
struct ModuleFunction;

// How one register's (or one stack slot's) value was built.
struct RegisterState {
    std::uint32_t lui_value = 0;
    bool valid_lui = false;
    std::int32_t addiu_immediate = 0;
    bool valid_addiu = false;
    std::uint32_t addend_vram = 0;
    std::uint8_t addend_register = 0;
    bool valid_addend = false;
    std::uint32_t got_offset = 0;
    bool valid_got = false;
    std::uint32_t load_vram = 0;
    std::uint32_t load_addend_vram = 0;
    std::uint32_t loaded_address = 0;
    std::uint8_t loaded_addend_register = 0;
    bool valid_loaded = false;
    bool valid_got_loaded = false;

    void clear() { *this = RegisterState{}; }
};

struct JumpTable {
    std::uint32_t vram = 0;             // address of the first entry
    std::uint32_t addend_register = 0;  // the scaled index added to the table address
    std::uint32_t rom_offset = 0;       // offset of the table in the module binary
    std::uint32_t load_vram = 0;        // the lw that reads the entry
    std::uint32_t addend_vram = 0;      // the add that forms its address
    std::uint32_t jump_vram = 0;        // the jr through it
    std::uint16_t section_index = 0;
    std::uint32_t got_offset = 0;
    bool got = false;
    std::vector<std::uint32_t> entries;
};

using RegisterStates = RegisterState[32];

// Tracks one instruction; false (with a line on stderr) when a stack access is misaligned or
// negative. Appends a table for a jr through a loaded table entry.
bool track_register_states(const Instruction& instruction, const ModuleFunction& function,
                           std::vector<JumpTable>& tables, RegisterStates& registers,
                           std::vector<RegisterState>& stack, bool section_has_got);

// Finds and sizes the function's jump tables; false (with a line) when the tracking fails or a
// table has no entry.
bool find_jump_tables(const ModuleContext& context, const ModuleFunction& function,
                      const std::vector<Instruction>& instructions, std::vector<JumpTable>& tables);

}  // namespace recompiler
