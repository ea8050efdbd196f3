/*
 * Finds the jump tables behind a function's `jr` instructions and reads their entries from the
 * module binary. `find_jump_tables` runs the instructions in address order through
 * `track_register_states`, which notes symbolically how each register got its value, without
 * following branches. A `jr` through a register loaded from an indexed address adds a table. When
 * all are known, GOT-based addresses are resolved, the tables are sorted, and each is read until a
 * word no longer points into the function.
 */
#include "recompiler/jump_tables.hpp"

#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "recompiler/module_context.hpp"

namespace recompiler {
namespace {

constexpr std::uint32_t kGp = 28, kSp = 29, kRa = 31;

// The big-endian word of the module binary at offset, none when it does not lie inside.
std::optional<std::uint32_t> binary_word(const ModuleContext& context, std::uint32_t offset) {
    // Added in 64 bits, so an offset close to 0xFFFFFFFF cannot wrap round and pass the check.
    if (static_cast<std::uint64_t>(offset) + 4 > context.module_binary.size()) return std::nullopt;
    const std::uint8_t* b = context.module_binary.data() + offset;
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
}

// The stack slot of an sp-relative lw or sw, growing the slots; none (with the line) when the
// offset is misaligned or negative.
RegisterState* stack_slot(const Instruction& in, std::vector<RegisterState>& stack, const char* access) {
    const std::int32_t offset = in.signed_immediate();
    if (offset % 4 != 0) {
        fmt::print(stderr, "Invalid alignment on offset for {}: {}\n", access, offset);
        return nullptr;
    }
    if (offset < 0) {
        fmt::print(stderr, "Negative offset for {}: {}\n", access, offset);
        return nullptr;
    }
    const std::size_t index = static_cast<std::size_t>(offset / 4);
    // Growing may move the slots, so the returned pointer holds only until the next call; both
    // callers use it at once. Offset 0x18 is slot 6.
    if (index >= stack.size()) stack.resize(index + 1);
    return &stack[index];
}

// Recognises the addition of an index to a table base, and of $gp to an entry loaded through the
// GOT. The inputs are copied because rd may be the same register as rs or rt.
void track_addu(const Instruction& in, RegisterStates& registers) {
    const RegisterState a = registers[in.rs()];
    const RegisterState b = registers[in.rt()];
    RegisterState& out = registers[in.rd()];
    const auto with_addend = [&](const RegisterState& base, std::uint32_t other) {
        out = base;
        out.addend_register = static_cast<std::uint8_t>(other);
        out.addend_vram = in.vram;
        out.valid_addend = true;
    };
    // Exactly one side may be the base; the other is then recorded as the index register. With two
    // bases or none the sum is unknown and rd is cleared.
    if (a.valid_got != b.valid_got) {
        a.valid_got ? with_addend(a, in.rt()) : with_addend(b, in.rs());
    } else if ((in.rs() == kGp || in.rt() == kGp) && a.valid_got_loaded != b.valid_got_loaded) {
        // Adding $gp turns a GOT-relative entry into an address, so the state of the loaded entry
        // passes through unchanged for the `jr` that follows.
        out = a.valid_got_loaded ? a : b;
    } else if (a.valid_lui != b.valid_lui) {
        a.valid_lui ? with_addend(a, in.rt()) : with_addend(b, in.rs());
    } else {
        out.clear();
    }
}

void track_load(const Instruction& in, RegisterStates& registers, bool section_has_got) {
    const RegisterState s = registers[in.rs()];
    // Starts empty, so a load matching none of the patterns below makes rt unknown.
    RegisterState t;
    if (s.valid_lui && s.valid_addend) {
        // The low half of the address comes from an earlier addiu or from the load itself, not
        // both. After lui 0x8012, a load with immediate 0x9ABC gives 0x80120000 - 0x6544 =
        // 0x80119ABC.
        std::optional<std::int32_t> offset;
        if (in.immediate() == 0) {
            offset = s.addiu_immediate;
        } else if (!s.valid_addiu) {
            offset = in.signed_immediate();
        }
        if (offset) {
            t.valid_loaded = true;
            t.loaded_address = s.lui_value + static_cast<std::uint32_t>(*offset);
            t.loaded_addend_register = s.addend_register;
            t.load_vram = in.vram;
            t.load_addend_vram = s.addend_vram;
        }
    } else if (s.valid_got && s.valid_addend) {
        // `loaded_address` is only the load's immediate at this point; `find_jump_tables` adds the
        // GOT word and the section's vram later.
        t.valid_got_loaded = true;
        t.loaded_address = in.immediate();
        t.loaded_addend_register = s.addend_register;
        t.load_addend_vram = s.addend_vram;
        t.load_vram = in.vram;
        t.got_offset = s.got_offset;
    } else if (in.rs() == kGp && section_has_got) {
        // A load relative to $gp reads a GOT slot; its offset is kept until the slot can be read
        // from the binary.
        t.got_offset = in.immediate();
        t.valid_got = true;
    }
    registers[in.rt()] = t;
}

}  // namespace

// Updates the state for one instruction and appends a table when it is a `jr` through a tracked
// load. Calls must follow instruction order with the same registers and stack. false comes only
// from a stack access that `stack_slot` rejects.
bool track_register_states(const Instruction& in, const ModuleFunction&, std::vector<JumpTable>& tables,
                           RegisterStates& registers, std::vector<RegisterState>& stack, bool section_has_got) {
    switch (in.id) {
        case InstrId::lui:
            registers[in.rt()].clear();
            registers[in.rt()].lui_value = std::uint32_t{in.immediate()} << 16;
            registers[in.rt()].valid_lui = true;
            return true;
        case InstrId::addiu: {
            RegisterState copy = registers[in.rs()];
            // The state has room for one immediate, so a second addiu on the same value makes it
            // unknown.
            if (copy.valid_addiu) {
                copy.clear();
            } else {
                copy.addiu_immediate = in.signed_immediate();
                copy.valid_addiu = true;
            }
            registers[in.rt()] = copy;
            return true;
        }
        case InstrId::addu: track_addu(in, registers); return true;
        case InstrId::or_:
        case InstrId::daddu: registers[in.rd()].clear(); return true;
        case InstrId::lw:
            if (in.rs() == kSp) {
                // Saving and reloading a register through the stack carries its state along, so a
                // table base or entry survives a spill.
                RegisterState* slot = stack_slot(in, stack, "lw from stack");
                if (slot == nullptr) return false;
                registers[in.rt()] = *slot;
            } else {
                track_load(in, registers, section_has_got);
            }
            return true;
        case InstrId::sw:
            if (in.rs() == kSp) {
                RegisterState* slot = stack_slot(in, stack, "sw to stack");
                if (slot == nullptr) return false;
                *slot = registers[in.rt()];
            }
            return true;
        case InstrId::jr: {
            const RegisterState& s = registers[in.rs()];
            // `jr $ra` is a return, and a jump through an untracked register is no error here: it
            // simply adds no table.
            if (in.rs() == kRa || !(s.valid_loaded || s.valid_got_loaded)) return true;
            JumpTable table;
            table.vram = s.loaded_address;
            table.addend_register = s.loaded_addend_register;
            table.load_vram = s.load_vram;
            table.addend_vram = s.load_addend_vram;
            table.jump_vram = in.vram;
            if (!s.valid_loaded) {
                table.got_offset = s.got_offset;
                table.got = true;
            }
            tables.push_back(std::move(table));
            return true;
        }
        default:
            // Overwritten registers must be forgotten, or an old lui could later pass for a table
            // base.
            if (in.has(instruction_flags::writes_rd)) registers[in.rd()].clear();
            if (in.has(instruction_flags::writes_rt)) registers[in.rt()].clear();
            return true;
    }
}

// Expects `tables` to be empty, as it processes the whole list: tables already there would be
// relocated and filled a second time. On false the list may be partly filled.
bool find_jump_tables(const ModuleContext& context, const ModuleFunction& function,
                      const std::vector<Instruction>& instructions, std::vector<JumpTable>& tables) {
    RegisterStates registers{};
    std::vector<RegisterState> stack;
    const ModuleSection& section = context.sections[function.section_index];
    const bool has_got = section.got_address.has_value();

    for (const Instruction& in : instructions) {
        if (!track_register_states(in, function, tables, registers, stack, has_got)) return false;
    }

    // Returns false so that callers can report and give up in one statement.
    const auto report_unsized = [](const JumpTable& table) {
        fmt::print("Failed to determine size of jump table at 0x{:08X} for instruction at 0x{:08X}\n", table.vram,
                   table.jump_vram);
        return false;
    };

    if (has_got) {
        for (JumpTable& table : tables) {
            if (!table.got) continue;
            // Turns the slot's vram into a binary offset by the function's own displacement. With
            // the function at vram 0x80801000 and offset 0x1040, a GOT at 0x80803000 and slot
            // 0x18, the word is read at 0x3058.
            const auto word = binary_word(context, function.rom_offset + *section.got_address + table.got_offset -
                                                       function.vram);
            // A GOT slot outside the binary leaves the table unsized.
            if (!word) return report_unsized(table);
            table.vram += *word + section.vram;
        }
    }

    // The reading loop takes the start of the next table as the end of the current one, so the
    // order by address is required.
    std::stable_sort(tables.begin(), tables.end(),
                     [](const JumpTable& a, const JumpTable& b) { return a.vram < b.vram; });

    const std::uint32_t function_end = function.vram + 4 * static_cast<std::uint32_t>(function.words.size());
    for (std::size_t t = 0; t < tables.size(); t++) {
        JumpTable& table = tables[t];
        table.rom_offset = function.rom_offset + (table.vram - function.vram);
        table.section_index = function.section_index;
        const bool last = t + 1 == tables.size();
        // The last table has no such limit and ends at the first foreign word or at the end of the
        // binary.
        for (std::uint32_t address = table.vram; last || address < tables[t + 1].vram; address += 4) {
            const auto word = binary_word(context, function.rom_offset + address - function.vram);
            if (!word) break;
            std::uint32_t entry = *word;
            // Entries of these tables are relative to the GOT: 0xFFFFE100 with a GOT at 0x80803000
            // wraps to 0x80801100.
            if (table.got && has_got) entry += *section.got_address;
            // The end is exclusive: for 0x40 words at 0x80001000, the entry 0x800010FC is taken
            // and 0x80001100 ends the table.
            if (entry < function.vram || entry >= function_end) break;
            table.entries.push_back(entry);
        }
        if (table.entries.empty()) return report_unsized(table);
    }
    return true;
}

}  // namespace recompiler
