/*
 * Brings a mod's code into the running game in two stages. load_mod_code parses the symbols and
 * binary, gives each section an address, fills RDRAM, patches data words and adds the mod's events
 * and hooks to the manager's totals. create_mod_code_handle then matches hooks to the functions
 * the mod replaces, gets host code from a ready-built library or the live recompiler, loads native
 * libraries and maps the functions at their guest addresses. The second stage reads the section
 * addresses and hook numbers left by the first, so a hook counts only if the mod that defines it
 * has already been through load_mod_code.
 */
#include "recomp/mods/mod_code_placement.hpp"

#include <string>

#include "recomp/mods/mod_events.hpp"
#include "recomp/rdram.hpp"

namespace recomp::mods {

namespace {

#ifdef _WIN32
constexpr const char* kNativeLibraryExtension = ".dll";
#else
constexpr const char* kNativeLibraryExtension = ".so";
#endif
constexpr std::string_view kOfflineSuffix = ".offline.nrm";

// 0x1001 becomes 0x1010, while 0x1000 stays as it is.
std::uint32_t align_up_16(std::uint64_t value) { return static_cast<std::uint32_t>((value + 15) & ~std::uint64_t{15}); }

bool is_offline_mod(const std::filesystem::path& path) {
    std::string text = path.string();
    return text.size() >= kOfflineSuffix.size() && text.ends_with(kOfflineSuffix);
}

}  // namespace

// Fills detail only for an unsupported version, so callers can tell that case from a missing one
// (-1) by whether detail is empty. The number is shown unsigned: 2 gives "2", and -2 gives
// "4294967294".
CodeLoadErrorCode check_api_version(std::int32_t api_version, std::string& detail) {
    if (api_version == 1) {
        return CodeLoadErrorCode::Good;
    }
    if (api_version == -1) {
        return CodeLoadErrorCode::NoSpecifiedApiVersion;
    }
    detail = std::to_string(static_cast<std::uint32_t>(api_version));
    return CodeLoadErrorCode::UnsupportedApiVersion;
}

void ModRecord::build_export_table() {
    const recompiler::ModuleContext& context = recompiler_context;
    for (std::uint64_t function_index : context.exported_functions) {
        // The index comes from the symbol file, so one past the function list is skipped instead
        // of read. If two exports share a name, emplace keeps the first.
        if (function_index < context.functions.size()) {
            exports_by_name.emplace(context.functions[function_index].name, static_cast<std::size_t>(function_index));
        }
    }
}

void ModRecord::build_event_table() {
    for (std::size_t i = 0; i < recompiler_context.event_symbols.size(); i++) {
        // The stored number is the event's index within this mod, not its index among the events
        // of all mods.
        events_by_name.emplace(recompiler_context.event_symbols[i].name, i);
    }
}

CodeLoadErrorCode ModRecord::load_native_library(const NativeLibraryManifest& library, std::string& detail) {
    const std::string file_name = library.name + kNativeLibraryExtension;
    // Libraries are looked for in the folder that holds the mod. The entry is added before it is
    // checked, so a library that fails below still has its place in the list.
    native_libraries.emplace_back(manifest.mod_root_path.parent_path() / file_name);
    const NativeLibrary& loaded = native_libraries.back();
    if (!loaded.loaded()) {
        detail = file_name;
        return CodeLoadErrorCode::FailedToLoadNativeLibrary;
    }
    std::string version_detail;
    CodeLoadErrorCode version = check_api_version(loaded.api_version(), version_detail);
    if (version != CodeLoadErrorCode::Good) {
        // A library foo.so that reports version 2 gives "foo.so:2"; one that reports no version
        // gives just "foo.so".
        detail = version_detail.empty() ? file_name : file_name + ":" + version_detail;
        return version;
    }
    for (const std::string& name : library.exports) {
        // The table covers all of the mod's libraries, so a name is refused both when one library
        // lists it twice and when two libraries share it.
        if (native_exports.count(name) != 0) {
            detail = name;
            return CodeLoadErrorCode::DuplicateExport;
        }
        void* symbol = loaded.find_symbol(name.c_str());
        if (symbol == nullptr) {
            detail = library.name + ":" + name;
            return CodeLoadErrorCode::FailedToFindNativeExport;
        }
        native_exports.emplace(name, reinterpret_cast<RecompiledFunction*>(symbol));
    }
    return CodeLoadErrorCode::Good;
}

CodeLoadErrorCode load_mod_code(ModManager& manager, std::uint8_t* rdram, const SectionsByRomMap& game_sections,
                                ModRecord& mod, std::uint32_t load_address, bool rom_available,
                                std::uint32_t& used_bytes) {
    bool has_symbols = false;
    bool has_binary = false;
    ModFileHandle& files = *mod.manifest.file_handle;
    std::vector<std::uint8_t> symbols = files.read_entry("mod_syms.bin", has_symbols);
    std::vector<std::uint8_t> binary = files.read_entry("mod_binary.bin", has_binary);
    // The two entries are only useful together: symbols describe sections whose bytes lie in the
    // binary.
    if (has_symbols && !has_binary) {
        return CodeLoadErrorCode::HasSymsButNoBinary;
    }
    if (has_binary && !has_symbols) {
        return CodeLoadErrorCode::HasBinaryButNoSyms;
    }
    recompiler::ModuleContext& context = mod.recompiler_context;
    std::unordered_map<std::uint32_t, std::uint16_t> section_map(game_sections.begin(), game_sections.end());
    if (recompiler::read_symbol_file(symbols, binary, section_map, context) != recompiler::SymbolFileResult::success) {
        return CodeLoadErrorCode::FailedToParseSyms;
    }
    if (!rom_available && !context.hooks.empty()) {
        return CodeLoadErrorCode::HooksUnavailable;
    }
    context.all_reference_sections_relocatable = true;
    context.mod_mode = true;
    // Both tables are built from the context that read_symbol_file has just filled, so they can't
    // be built earlier.
    mod.build_export_table();
    mod.build_event_table();
    for (const std::string& name : context.dependency_names) {
        // The names "*" and "." are exempt; any other dependency the symbols mention must also
        // stand in the manifest.
        if (name != "*" && name != "." && mod.manifest.dependencies_by_id.count(name) == 0) {
            return CodeLoadErrorCode::MissingDependencyInManifest;
        }
    }

    // Sections in order from the load address, each followed by its zeroed bss, 16-byte aligned
    // with a 1 KiB gap; fixed-address sections stay at their own vram and are not copied. A
    // section whose bytes lie outside the binary or whose place leaves RDRAM refuses the file.
    // Everything is checked before the first byte is written, so a refused mod leaves RDRAM as
    // it was.
    std::vector<std::uint32_t> load_addresses(context.sections.size(), 0);
    // Kept in 64 bits so that large sizes or offsets from the file can't wrap around and pass the
    // checks below.
    std::uint64_t address = load_address;
    for (std::size_t i = 0; i < context.sections.size(); i++) {
        const recompiler::ModuleSection& section = context.sections[i];
        if (section.fixed_address) {
            load_addresses[i] = section.vram;
            continue;
        }
        const std::uint64_t total = std::uint64_t{section.size} + section.bss_size;
        // The range check sees only the low 32 bits of the address, so the last test is needed to
        // catch a section that would run past the 32-bit space.
        if (std::uint64_t{section.rom_offset} + section.size > binary.size() ||
            !rdram_range_valid(static_cast<std::uint32_t>(address), total) || address + total > 0xFFFFFFFFull) {
            return CodeLoadErrorCode::FailedToParseSyms;
        }
        load_addresses[i] = static_cast<std::uint32_t>(address);
        // A section at 0x80100000 with 0x123 bytes in all ends at 0x80100123, is rounded up to
        // 0x80100130, and the next one starts at 0x80100530.
        address = std::uint64_t{align_up_16(address + total)} + 0x400;
    }

    // Data words that hold addresses of the mod's own sections: each must be an aligned word of
    // its own section's bytes, placed inside RDRAM.
    struct WordRelocation {
        std::uint32_t word;   // where the placed word lies
        std::uint32_t delta;  // how far its target section moved
    };
    std::vector<WordRelocation> words;
    for (std::size_t i = 0; i < context.sections.size(); i++) {
        const recompiler::ModuleSection& section = context.sections[i];
        for (const recompiler::Relocation& relocation : section.relocations) {
            // Only whole-word addresses of the mod's own sections are patched here; other
            // relocations are passed over.
            if (relocation.type != recompiler::relocation_type::word32 || relocation.reference) {
                continue;
            }
            if (relocation.target_section >= context.sections.size()) {
                return CodeLoadErrorCode::FailedToParseSyms;
            }
            // An address below the section makes this wrap. Two bytes below gives 2^64 - 2, and
            // adding 4 wraps again to 2, which would pass the size test, so the address is also
            // compared directly. Size leaves out the bss, so a word there is refused.
            const std::uint64_t offset = std::uint64_t{relocation.address} - section.vram;
            if (relocation.address < section.vram || offset + 4 > section.size) {
                return CodeLoadErrorCode::FailedToParseSyms;
            }
            const std::uint32_t word = static_cast<std::uint32_t>(offset) + load_addresses[i];
            if ((word & 3u) != 0 || !rdram_range_valid(word, 4)) {
                return CodeLoadErrorCode::FailedToParseSyms;
            }
            const recompiler::ModuleSection& target = context.sections[relocation.target_section];
            // Unsigned wraparound lets one addition move a target up or down. A section linked at
            // 0x81000000 and placed at 0x80100000 gives 0xFF100000, which turns the word
            // 0x81000010 into 0x80100010. For a fixed section the difference is 0.
            words.push_back({word, load_addresses[relocation.target_section] - target.vram});
        }
    }

    for (std::size_t i = 0; i < context.sections.size(); i++) {
        const recompiler::ModuleSection& section = context.sections[i];
        if (!section.fixed_address) {
            copy_to_rdram(rdram, load_addresses[i], binary.data() + section.rom_offset, section.size);
            fill_rdram(rdram, load_addresses[i] + section.size, 0, section.bss_size);
        }
    }
    // Has to follow the copy, which would otherwise overwrite the patched words with the linked
    // addresses.
    for (const WordRelocation& relocation : words) {
        store_u32(rdram, relocation.word, load_u32(rdram, relocation.word) + relocation.delta);
    }
    mod.section_load_addresses = std::move(load_addresses);

    // Includes the padding and gap after the last placed section, so another mod can start right
    // at load_address + used_bytes. It is 0 when all sections are fixed.
    used_bytes = static_cast<std::uint32_t>(address - load_address);
    manager.event_count_ += context.event_symbols.size();
    for (const recompiler::FunctionHook& hook : context.hooks) {
        // Bit 0 of the flags chooses a hook at the function's return instead of its entry.
        HookDefinition definition{hook.original_section_vrom, hook.original_vram, (hook.flags & 1u) != 0};
        // The number given is the map's size before the insertion, so hooks are numbered 0, 1, 2
        // and so on without holes. When a second mod hooks the same point, emplace changes nothing
        // and both share the first number.
        manager.hook_definitions_.emplace(definition, manager.hook_definitions_.size());
    }
    // Moved only now because the copy above still reads from it.
    context.module_binary = std::move(binary);
    return CodeLoadErrorCode::Good;
}

CodeLoadErrorCode create_mod_code_handle(ModManager& manager, std::uint8_t*, ModRecord& mod,
                                         std::uint32_t first_event_index, std::string& detail) {
    const recompiler::ModuleContext& context = mod.recompiler_context;
    // Both maps lead from a function index in this mod to a hook number. They cover functions that
    // replace a hooked game function, and the live recompiler receives them so that the hooks
    // still apply to the replacement.
    std::unordered_map<std::size_t, std::size_t> entry_hooks;
    std::unordered_map<std::size_t, std::size_t> return_hooks;
    for (const recompiler::FunctionReplacement& replacement : context.replacements) {
        for (bool at_return : {false, true}) {
            auto found = manager.hook_definitions_.find(
                {replacement.original_section_vrom, replacement.original_vram, at_return});
            if (found == manager.hook_definitions_.end()) {
                continue;
            }
            (at_return ? return_hooks : entry_hooks)[replacement.function_index] = found->second;
            // The number may lie beyond the end of this list, in which case there is no slot to
            // mark.
            if (found->second < manager.hook_slots_served_by_mods_.size()) {
                manager.hook_slots_served_by_mods_[found->second] = true;
            }
        }
    }
    ModCodeInputs inputs = runtime_mod_code_inputs(first_event_index);

    if (is_offline_mod(mod.manifest.mod_root_path)) {
        // The code of an offline mod is already compiled, so hooks can't be built into it as the
        // live recompiler does.
        if (!entry_hooks.empty() || !return_hooks.empty()) {
            return CodeLoadErrorCode::OfflineModHooked;
        }
        std::filesystem::path library = mod.manifest.mod_root_path;
        // Replaces only the last extension: foo.offline.nrm leads to foo.offline.so, or
        // foo.offline.dll on Windows.
        library.replace_extension(kNativeLibraryExtension);
        mod.code_handle = std::make_unique<DynamicLibraryCodeHandle>(library, context, inputs);
        if (!mod.code_handle->is_loaded()) {
            // Dropped so that the mod does not keep a handle with no code behind it.
            mod.code_handle.reset();
            detail = library.string();
            return CodeLoadErrorCode::FailedToLoadNativeCode;
        }
        std::string version_detail;
        CodeLoadErrorCode version = check_api_version(mod.code_handle->api_version(), version_detail);
        if (version != CodeLoadErrorCode::Good) {
            detail = version_detail.empty() ? library.string() : library.string() + ":" + version_detail;
            return version;
        }
    } else {
        mod.code_handle = std::make_unique<LiveRecompilerCodeHandle>(context, inputs, entry_hooks, return_hooks,
                                                                     std::vector<std::uint16_t>{}, false);
        if (!mod.code_handle->is_loaded()) {
            mod.code_handle.reset();
            detail.clear();
            return CodeLoadErrorCode::FailedToRecompile;
        }
    }

    // Names left from an earlier call would make the same libraries fail as duplicate exports.
    mod.native_exports.clear();
    for (const NativeLibraryManifest& library : mod.manifest.native_libraries) {
        CodeLoadErrorCode result = mod.load_native_library(library, detail);
        if (result != CodeLoadErrorCode::Good) {
            return result;
        }
    }

    // Mapping comes last, so a failed native library above leaves none of this mod's functions
    // mapped by this call.
    for (std::size_t i = 0; i < context.functions.size(); i++) {
        const recompiler::ModuleFunction& function = context.functions[i];
        if (function.section_index >= context.sections.size()) {
            return CodeLoadErrorCode::FailedToParseSyms;
        }
        // The function keeps its distance from the section start: one linked at 0x81000040 in a
        // section linked at 0x81000000 and loaded at 0x80100000 is mapped at 0x80100040.
        const std::uint32_t vram = mod.section_load_addresses[function.section_index] + function.vram -
                                   context.sections[function.section_index].vram;
        ModFunction host = mod.code_handle->function_at(i);
        // A function without host code is passed over and its address is not mapped here.
        if (host.has_value()) {
            map_function_at_vram(static_cast<std::int32_t>(vram), host.get());
        }
    }
    return CodeLoadErrorCode::Good;
}

}  // namespace recomp::mods
