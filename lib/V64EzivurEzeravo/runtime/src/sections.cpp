/*
 * Keeps the table of recompiled code sections and the map from game addresses to host functions
 * that indirect calls read. Tables are registered first, then reset_function_map sorts them by ROM
 * address and empties the map, and only then do the map_ calls place sections at their load
 * addresses. get_function is the strict lookup at the end of that path, while the section queries
 * answer from the registered table whether or not a section is loaded. No lock guards this state,
 * so mapping must not overlap lookups on another thread.
 */
#include "recomp/sections.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/quick_exit.hpp"

namespace recomp {
namespace {

// The loaded-function map. The game's own code range is a flat array with one 16-bit slot per
// instruction word, indexing a dense list of host functions, so the lookup of every indirect call
// is a subtraction and two loads from a table small enough to stay in cache; addresses outside
// that range (code mapped by the mod loader) fall back to a hash map.
struct FunctionMap {
    std::uint32_t flat_base = 0;
    std::vector<std::uint16_t> flat;            // 0 = nothing mapped, else index + 1 into targets
    std::vector<RecompiledFunction*> targets;
    std::unordered_map<std::uint32_t, RecompiledFunction*> overflow;
    std::size_t count = 0;

    // The base must be a multiple of 4, because slots are counted in words from it. Equal bounds
    // give an empty array, and then each address goes through the hash map.
    void clear(std::uint32_t base, std::uint32_t end) {
        flat_base = base;
        flat.assign((end - base) / 4, 0);
        targets.clear();
        overflow.clear();
        count = 0;
    }

    // The unsigned subtraction does both bounds checks: an address below the base wraps to a huge
    // value and fails the comparison. With base 0x80000400, address 0x80000410 gives 0x10, which
    // is slot 4.
    bool in_flat_range(std::uint32_t vram) const { return (vram & 3) == 0 && vram - flat_base < flat.size() * 4; }

    void set(std::uint32_t vram, RecompiledFunction* function) {
        // The size limit keeps index + 1 within 16 bits: the last target that fits is number
        // 65535. Once the list is full, even addresses inside the flat range go to the hash map.
        if (in_flat_range(vram) && targets.size() < UINT16_MAX) {
            std::uint16_t& slot = flat[(vram - flat_base) / 4];
            // Counts distinct addresses: the comparison must run before the slot is written, so
            // that mapping an address again does not raise the count.
            count += slot == 0;
            targets.push_back(function);
            slot = static_cast<std::uint16_t>(targets.size());
        } else {
            count += overflow.insert_or_assign(vram, function).second;
        }
    }

    RecompiledFunction* find(std::uint32_t vram) const {
        if (in_flat_range(vram)) {
            if (std::uint16_t slot = flat[(vram - flat_base) / 4]) {
                return targets[slot - 1];
            }
        }
        // An empty slot does not settle the lookup, since an address in the flat range may have
        // spilled over when the target list was full.
        if (overflow.empty()) {
            return nullptr;
        }
        auto it = overflow.find(vram);
        return it == overflow.end() ? nullptr : it->second;
    }
};

// Read by every indirect call: a plain global, so the lookup pays no guard of a function-local static.
FunctionMap g_functions;

// Two numberings meet here: by_rom holds positions in the sorted table, while addresses is indexed
// by each section's own index field. The two must not be interchanged.
struct SectionState {
    SectionTable table{};
    OverlayTable overlays{};
    FunctionMap& functions = g_functions;
    std::vector<LoadedSection> loaded;
    std::vector<std::int32_t> addresses;
    SectionsByRomMap by_rom;
    SectionsByRomMap by_name;  // nothing fills it in this program
    std::unordered_map<std::string, RecompiledFunction*> named_exports;
    std::unordered_map<std::string, ModAwareFunction*> mod_aware_exports;
};

SectionState& state() {
    static SectionState s;
    return s;
}

const CodeSection* section_at(std::uint16_t position) {
    const SectionState& s = state();
    return position < s.table.count ? &s.table.sections[position] : nullptr;
}

}  // namespace

void register_overlay_tables(SectionTable sections, OverlayTable overlays) {
    state().table = sections;
    state().overlays = overlays;
}

// Gives the address from the section table, not where the section is currently loaded. Scans every
// section in turn, so it costs far more than a map lookup; 0 means null or not found.
std::uint32_t section_function_vram(RecompiledFunction* function) {
    const SectionTable& table = state().table;
    for (std::size_t i = 0; function != nullptr && i < table.count; i++) {
        const CodeSection& section = table.sections[i];
        for (std::size_t j = 0; j < section.function_count; j++) {
            if (section.functions[j].function == function) {
                return section.ram_addr + section.functions[j].offset;
            }
        }
    }
    return 0;
}

// Leaves no function mapped: it only sizes the flat range to span all sections and seeds the
// addresses with those of the table. The exports survive it.
void reset_function_map() {
    SectionState& s = state();
    std::uint32_t low = UINT32_MAX;
    std::uint32_t high = 0;
    for (std::size_t i = 0; i < s.table.count; i++) {
        low = std::min(low, s.table.sections[i].ram_addr & ~3u);
        high = std::max(high, s.table.sections[i].ram_addr + s.table.sections[i].size);
    }
    // An empty table leaves low at its starting value, which is turned into the empty range 0 to
    // 0.
    s.functions.clear(low == UINT32_MAX ? 0 : low, low == UINT32_MAX ? 0 : high);
    s.loaded.clear();
    s.by_rom.clear();
    s.addresses.assign(s.table.total_count, 0);

    // Sorts the registered array in place, so positions taken before this call may name other
    // sections afterwards. Both the binary searches and by_rom depend on this order, so by_rom is
    // filled after it.
    std::sort(s.table.sections, s.table.sections + s.table.count,
              [](const CodeSection& a, const CodeSection& b) { return a.rom_addr < b.rom_addr; });
    for (std::size_t i = 0; i < s.table.count; i++) {
        const CodeSection& section = s.table.sections[i];
        if (section.index < s.addresses.size()) {
            s.addresses[section.index] = static_cast<std::int32_t>(section.ram_addr);
        }
        s.by_rom[section.rom_addr] = static_cast<std::uint16_t>(i);
    }
    // Patch sections would be mapped here at their own addresses; this program has none.
}

// The position is not checked here and must be below the section count. Each call appends to the
// loaded list, even for a section that is already there, and the section's address entry then
// holds the latest load address.
void map_section_at(std::size_t position, std::int32_t load_vram) {
    SectionState& s = state();
    const CodeSection& section = s.table.sections[position];
    for (std::size_t i = 0; i < section.function_count; i++) {
        s.functions.set(static_cast<std::uint32_t>(load_vram) + section.functions[i].offset, section.functions[i].function);
    }
    s.loaded.push_back({load_vram, position});
    if (section.index < s.addresses.size()) {
        s.addresses[section.index] = load_vram;
    }
}

// Maps only sections that lie wholly inside the range. With sections at ROM 0x1000 (size 0x200)
// and 0x1200 (size 0x300), loading 0x400 bytes from 0x1000 maps the first, which ends at 0x1200,
// and leaves out the second, which ends at 0x1500, past 0x1400.
void map_sections_in_rom_range(std::uint32_t rom, std::int32_t vram, std::uint32_t size) {
    SectionState& s = state();
    CodeSection* begin = s.table.sections;
    CodeSection* end = begin + s.table.count;
    // The sum is 64 bits wide so that a range reaching the top of the 32-bit space does not wrap.
    std::uint64_t range_end = static_cast<std::uint64_t>(rom) + size;
    CodeSection* first = std::lower_bound(begin, end, rom,
                                          [](const CodeSection& c, std::uint32_t r) { return c.rom_addr < r; });
    // Finds the first section that ends past the range. This search needs the section ends to rise
    // in ROM order as the starts do.
    CodeSection* last = std::upper_bound(begin, end, range_end, [](std::uint64_t e, const CodeSection& c) {
        return static_cast<std::uint64_t>(c.rom_addr) + c.size > e;
    });
    // Compares with less-than because last can lie before first when no section fits. Each section
    // keeps its distance from the range's start: ROM 0x1200 in a load of 0x1000 to 0x80200000
    // lands at 0x80200200.
    for (CodeSection* c = first; c < last; c++) {
        map_section_at(static_cast<std::size_t>(c - begin),
                       static_cast<std::int32_t>(static_cast<std::uint32_t>(vram) + (c->rom_addr - rom)));
    }
}

void map_function_at_vram(std::int32_t vram, RecompiledFunction* function) {
    state().functions.set(static_cast<std::uint32_t>(vram), function);
}

void copy_patch_data(std::uint8_t*, std::uint32_t) {
    // No base patch data in this program.
}

// Reads the global directly instead of through state(), whose functions member refers to the same
// map.
RecompiledFunction* find_function(std::uint32_t vram) { return g_functions.find(vram); }

std::size_t loaded_function_count() { return state().functions.count; }

// The span views the live vector: a later map_section_at or reset_function_map can leave it
// dangling.
std::span<const LoadedSection> loaded_sections() { return state().loaded; }

std::span<const std::int32_t> section_addresses() { return state().addresses; }

// A second registration under the same name replaces the first.
void add_named_export(const std::string& name, RecompiledFunction* function) {
    state().named_exports[name] = function;
}

void add_mod_aware_export(const std::string& name, ModAwareFunction* function) {
    state().mod_aware_exports[name] = function;
}

RecompiledFunction* lookup_named_export(const std::string& name) {
    auto it = state().named_exports.find(name);
    return it == state().named_exports.end() ? nullptr : it->second;
}

ModAwareFunction* lookup_mod_aware_export(const std::string& name) {
    auto it = state().mod_aware_exports.find(name);
    return it == state().mod_aware_exports.end() ? nullptr : it->second;
}

// Matches only the exact start of a function; an offset into the middle of one gives null.
RecompiledFunction* find_section_function_by_offset(std::uint16_t position, std::uint32_t offset) {
    const CodeSection* section = section_at(position);
    if (section == nullptr || offset >= section->size) {
        return nullptr;
    }
    for (std::size_t i = 0; i < section->function_count; i++) {
        if (section->functions[i].offset == offset) {
            return section->functions[i].function;
        }
    }
    return nullptr;
}

// The vram is taken relative to the section's address in the table, not its load address. One
// below the section wraps to a large offset, which the size check in
// find_section_function_by_offset normally turns away.
RecompiledFunction* find_function_by_section_rom(std::uint32_t section_rom, std::uint32_t vram) {
    auto it = state().by_rom.find(section_rom);
    if (it == state().by_rom.end()) {
        return nullptr;
    }
    return find_section_function_by_offset(it->second, vram - state().table.sections[it->second].ram_addr);
}

// Writes out only when it returns true; otherwise the caller's record keeps its old contents.
bool get_section_function_record(std::uint16_t position, std::uint32_t offset, SectionFunction& out) {
    const CodeSection* section = section_at(position);
    if (section == nullptr || offset >= section->size) {
        return false;
    }
    for (std::size_t i = 0; i < section->function_count; i++) {
        if (section->functions[i].offset == offset) {
            out = section->functions[i];
            return true;
        }
    }
    return false;
}

// Gives the address in the table; section_addresses has the one that follows loading.
std::uint32_t get_section_vram(std::uint16_t position) {
    const CodeSection* section = section_at(position);
    return section ? section->ram_addr : 0;
}

RelocationSpan get_section_relocs(std::uint16_t position) {
    const CodeSection* section = section_at(position);
    return section ? RelocationSpan{section->relocations, section->relocation_count} : RelocationSpan{nullptr, 0};
}

const SectionsByRomMap& get_sections_by_rom_map() { return state().by_rom; }

std::int32_t find_section_index_by_name(const std::string&) { return -1; }

std::size_t named_section_count() { return 0; }

// This and the patch queries below return fixed empty results, in keeping with a program that has
// no patch sections.
std::unordered_map<RecompiledFunction*, PatchedFunctionRef> build_patched_function_map() { return {}; }

std::span<const std::uint8_t> get_patch_data_span() { return {}; }

bool get_patch_section_function_record(std::uint16_t, std::uint32_t, SectionFunction&) { return false; }

RecompiledFunction* get_patch_section_function(std::uint16_t, std::uint32_t) { return nullptr; }

std::int32_t get_patch_section_vram(std::uint16_t) { return -1; }

std::int32_t get_patch_section_rom(std::uint16_t) { return -1; }

RelocationSpan get_patch_section_relocs(std::uint16_t) { return {nullptr, 0}; }

const SectionsByRomMap& get_section_name_map() { return state().by_name; }

}  // namespace recomp

// Never returns null: an unmapped address ends the process, so callers can call the result at
// once. Use recomp::find_function where a miss is acceptable.
RecompiledFunction* get_function(std::uint32_t vram) {
    RecompiledFunction* function = recomp::find_function(vram);
    if (function == nullptr) {
        std::fprintf(stderr, "Failed to find function at 0x%08X\n", vram);
        std::fflush(stderr);
        platform::quick_exit(EXIT_FAILURE);
    }
    return function;
}
