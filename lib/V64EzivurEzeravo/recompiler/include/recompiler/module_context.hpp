#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// The recompiler's model of one module of MIPS code (a mod's code, or the game functions that are
// regenerated with hooks): its sections, functions and relocations, and for a mod the names it
// imports, the events it declares and listens to, and the functions it replaces, exports and hooks.
// A context is filled once (by `read_symbol_file` or by the hook regeneration) and then only read;
// it is moved, never copied, and owned by the mod record. Not thread-safe while being filled.

namespace recompiler {

// Section numbers above 65,500 are markers, not positions in the section list.
inline constexpr std::uint16_t absolute_section = 0xFFFE;  // an absolute address; relocations ignored
inline constexpr std::uint16_t import_section = 0xFFFD;    // symbol index = position in the imports
inline constexpr std::uint16_t event_section = 0xFFFC;     // symbol index = position in the events
inline constexpr std::uint16_t first_section_marker = 0xFFDC;  // 65,500: below it a section number

// MIPS ELF relocation types the recompiler and the loader use.
namespace relocation_type {
inline constexpr std::uint8_t none = 0;
inline constexpr std::uint8_t word32 = 2;  // 32-bit word (the loader)
inline constexpr std::uint8_t jump26 = 4;  // 26-bit jump target
inline constexpr std::uint8_t high16 = 5;  // high 16 bits of an address
inline constexpr std::uint8_t low16 = 6;   // low 16 bits of an address
}  // namespace relocation_type

struct Relocation {
    std::uint32_t address = 0;               // vram of the relocated instruction
    std::uint32_t target_section_offset = 0;
    std::uint32_t symbol_index = 0;          // position in the import or event list, or 0
    std::uint16_t target_section = 0;        // a section number or a marker
    std::uint8_t type = relocation_type::none;
    bool reference = false;                  // the target lies outside this module
    bool operator==(const Relocation&) const = default;
};

struct ModuleSection {
    std::uint32_t rom_offset = 0;  // where its bytes start in the module binary
    std::uint32_t vram = 0;
    std::uint32_t size = 0;
    std::uint32_t bss_size = 0;
    std::vector<Relocation> relocations;
    std::string name;
    bool relocatable = false;
    bool fixed_address = false;
    bool globally_loaded = false;
    std::optional<std::uint32_t> got_address;  // vram of the section's global offset table
};

struct ModuleFunction {
    std::uint32_t vram = 0;
    std::uint32_t rom_offset = 0;
    std::vector<std::uint32_t> words;  // as they lie in the binary: big-endian, byte for byte
    std::string name;                  // empty unless exported or named by the hook regeneration
    std::uint16_t section_index = 0;
};

struct ReferenceSection {
    std::uint32_t rom_offset = 0;
    std::uint32_t vram = 0;
    std::uint32_t size = 0;
    bool relocatable = false;
};

struct ReferenceSymbol {
    std::string name;
    std::uint16_t section = 0;
    std::uint32_t section_offset = 0;
    bool is_function = false;
};

struct ImportSymbol {
    ReferenceSymbol base;  // section `import_section`, offset 0, is-function set
    std::uint64_t dependency_index = 0;
};

struct DependencyEvent {
    std::uint64_t dependency_index = 0;
    std::string event_name;
};

// A replacement or a hook of a base-game function by a function of this module. For a hook,
// flags bit 0 set means at the function's return, clear at its entry.
struct FunctionReplacement {
    std::uint32_t function_index = 0;
    std::uint32_t original_section_vrom = 0;
    std::uint32_t original_vram = 0;
    std::uint32_t flags = 0;
    bool operator==(const FunctionReplacement&) const = default;
};
using FunctionHook = FunctionReplacement;

struct ModuleCallback {
    std::uint64_t function_index = 0;
    std::uint64_t dependency_event_index = 0;
};

struct SymbolLocation {
    std::uint16_t section = 0;  // a marker for events
    std::size_t index = 0;
};

struct ModuleContext {
    std::vector<ReferenceSection> reference_sections;
    std::vector<ReferenceSymbol> reference_symbols;
    std::unordered_map<std::string, SymbolLocation> symbols_by_name;
    bool all_reference_sections_relocatable = false;
    std::vector<ModuleSection> sections;
    std::vector<ModuleFunction> functions;
    std::vector<std::vector<std::size_t>> section_functions;
    std::unordered_map<std::uint32_t, std::vector<std::size_t>> functions_by_vram;
    std::unordered_map<std::uint16_t, std::uint16_t> section_renumbering;
    std::vector<std::uint8_t> module_binary;
    bool mod_mode = false;
    bool regeneration_mode = false;
    std::vector<std::string> dependency_names;
    std::unordered_map<std::string, std::size_t> dependencies_by_name;
    std::vector<ImportSymbol> imports;
    std::vector<DependencyEvent> dependency_events;
    std::vector<std::unordered_map<std::string, std::size_t>> dependency_events_by_name;
    std::vector<std::unordered_map<std::string, std::size_t>> dependency_imports_by_name;
    std::vector<FunctionReplacement> replacements;
    std::vector<std::uint64_t> exported_functions;
    std::vector<ModuleCallback> callbacks;
    std::vector<ReferenceSymbol> event_symbols;
    std::vector<FunctionHook> hooks;

    ModuleContext() = default;
    ModuleContext(ModuleContext&&) = default;
    ModuleContext& operator=(ModuleContext&&) = default;
    ModuleContext(const ModuleContext&) = delete;
    ModuleContext& operator=(const ModuleContext&) = delete;
};

// Results of `read_symbol_file`.
enum class SymbolFileResult : std::uint8_t {
    success = 0,
    not_a_symbol_file = 1,
    unknown_version = 2,
    malformed = 3,
    function_outside_binary = 4,
};

// Reads a mod symbol file ("MODSYMBS", version 1) and the module binary it describes into
// `context` (emptied first, and again on any result but success). `base_sections_by_rom` maps the
// ROM address of each of the base game's code sections to its section index. Every refusal of a
// malformed file prints one line to stdout (some none); nothing is thrown.
SymbolFileResult read_symbol_file(std::span<const std::uint8_t> symbol_file,
                                  std::span<const std::uint8_t> module_binary,
                                  const std::unordered_map<std::uint32_t, std::uint16_t>& base_sections_by_rom,
                                  ModuleContext& context);

// The import, event or reference symbol at index, by the section marker.
const ReferenceSymbol& get_reference_symbol(const ModuleContext& context, std::uint16_t section, std::size_t index);

bool is_relocatable_reference_section(const ModuleContext& context, std::uint16_t section);

// Answers of `find_function_in_section`.
enum class FunctionSearch : std::uint8_t {
    not_found = 0,    // no function anywhere
    found = 1,        // the function index is the answer
    in_section_none = 2,  // the vram lies in the section but no function starts there
    ambiguous = 3,    // several candidates (or the regeneration context): look it up at run time
};

// Finds the function a jal to `vram` reaches from a function of `section_index`. Uses a
// per-thread scratch list; otherwise pure.
std::pair<FunctionSearch, std::size_t> find_function_in_section(const ModuleContext& context,
                                                                std::uint16_t section_index, std::uint32_t vram);

}  // namespace recompiler
