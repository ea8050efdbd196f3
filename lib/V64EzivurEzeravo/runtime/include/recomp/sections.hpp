#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>

#include "recomp/register_context.hpp"

// The generated section table, the map from N64 addresses to host functions, and the functions
// the runtime offers to mod code by name.
namespace recomp {

struct SectionFunction {
    RecompiledFunction* function;
    std::uint32_t offset;    // from the section's start
    std::uint32_t rom_size;  // 0 for rows served by a runtime replacement of an SDK routine
};

struct RelocationEntry {
    std::uint32_t offset;
    std::uint32_t type;
    std::uint32_t target_section;
    std::uint32_t target_offset;
};

struct CodeSection {
    std::uint32_t rom_addr;
    std::uint32_t ram_addr;
    std::uint32_t size;
    const SectionFunction* functions;  // ascending offset
    std::size_t function_count;
    const RelocationEntry* relocations;
    std::size_t relocation_count;
    std::size_t index;  // position in the game's full section list
};

struct SectionTable {
    CodeSection* sections;
    std::size_t count;
    std::size_t total_count;
};

struct OverlayEntry {
    std::uint32_t section_index;
};

struct OverlayTable {
    const OverlayEntry* entries;
    std::size_t count;
};

using ModAwareFunction = void(std::uint8_t* rdram, RegisterContext* ctx, std::size_t mod_index);

// Registration and mapping. All of these run on one thread while no game thread exists (start-up,
// boot, soft reset); lookups afterwards take no lock.
void register_overlay_tables(SectionTable sections, OverlayTable overlays);
void reset_function_map();
void map_section_at(std::size_t position, std::int32_t load_vram);
void map_sections_in_rom_range(std::uint32_t rom, std::int32_t vram, std::uint32_t size);
void map_function_at_vram(std::int32_t vram, RecompiledFunction* function);
void copy_patch_data(std::uint8_t* rdram, std::uint32_t vram);

// The host function mapped at vram, or null (the non-fatal form of get_function).
RecompiledFunction* find_function(std::uint32_t vram);
// The N64 address of function's row in the registered section table (the game names it func_ and
// that address in hex), or 0 when no row has it. A plain scan of the table, without a lock or an
// allocation: the fault report calls it on the faulting thread.
std::uint32_t section_function_vram(RecompiledFunction* function);
// Number of entries in the loaded-function map.
std::size_t loaded_function_count();

struct LoadedSection {
    std::int32_t load_vram;
    std::size_t position;
};
std::span<const LoadedSection> loaded_sections();
std::span<const std::int32_t> section_addresses();

// Base exports, registered once by the start routine before any reader runs.
void add_named_export(const std::string& name, RecompiledFunction* function);
void add_mod_aware_export(const std::string& name, ModAwareFunction* function);
RecompiledFunction* lookup_named_export(const std::string& name);
ModAwareFunction* lookup_mod_aware_export(const std::string& name);

// Queries of the mod loader and the live recompiler.
struct PatchedFunctionRef {
    std::size_t patch_section;
    std::size_t function_index;
};
struct RelocationSpan {
    const RelocationEntry* relocations;
    std::size_t count;
};
using SectionsByRomMap = std::unordered_map<std::uint32_t, std::uint16_t>;

RecompiledFunction* find_section_function_by_offset(std::uint16_t position, std::uint32_t offset);
RecompiledFunction* find_function_by_section_rom(std::uint32_t section_rom, std::uint32_t vram);
bool get_section_function_record(std::uint16_t position, std::uint32_t offset, SectionFunction& out);
std::uint32_t get_section_vram(std::uint16_t position);
RelocationSpan get_section_relocs(std::uint16_t position);
const SectionsByRomMap& get_sections_by_rom_map();
std::int32_t find_section_index_by_name(const std::string& name);
std::size_t named_section_count();
std::unordered_map<RecompiledFunction*, PatchedFunctionRef> build_patched_function_map();
std::span<const std::uint8_t> get_patch_data_span();
bool get_patch_section_function_record(std::uint16_t position, std::uint32_t offset, SectionFunction& out);
RecompiledFunction* get_patch_section_function(std::uint16_t position, std::uint32_t offset);
std::int32_t get_patch_section_vram(std::uint16_t position);
std::int32_t get_patch_section_rom(std::uint16_t position);
RelocationSpan get_patch_section_relocs(std::uint16_t position);
const SectionsByRomMap& get_section_name_map();

}  // namespace recomp
