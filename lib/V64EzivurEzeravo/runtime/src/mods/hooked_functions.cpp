/*
 * Makes recompiled game functions hookable by generating them again with hooks in place and
 * redirecting the existing host functions to the new code. apply_hooks drives this: the hook list
 * is flattened into a set of sections, functions and relocations, the set and the ROM image become
 * recompiler input, and the finished code is reached through jumps written over the old entry
 * points. One index ties the parts together: function i of the set, its host pointer, its hook
 * slots and function i of the new code handle all belong to each other, so their order must not
 * change along the way.
 */
#include "recomp/mods/hooked_functions.hpp"

#include <cstdio>
#include <cstring>

#include "recomp/mods/mod_linking.hpp"

namespace recomp::mods {

namespace {

// With 32-bit values the location text is at most 36 characters (28 fixed, two times 8 digits),
// which fits the 64-byte buffer with its terminator.
std::string hook_error(CodeLoadErrorCode code, const HookDefinition& hook) {
    char location[64];
    std::snprintf(location, sizeof location, "section: 0x%x func: 0x%08x", hook.section_rom, hook.function_vram);
    return code_load_error_text(code) + ":" + location;
}

}  // namespace

// Entries must be grouped by section and, within one, ordered by rising function address. Each
// entry is compared only with the one before it, and the relocation cursor never moves back, so
// another order would record sections or functions twice and lose relocations. On failure the set
// stays partly filled and must not be used.
bool collect_hooked_game_functions(std::vector<ModLoadErrorDetails>& errors, const std::vector<HookListEntry>& hooks,
                                   const SectionsByRomMap& game_sections, const PatchedFunctionMap& patched,
                                   HookRegenerationSet& out) {
    const HookRegenerationSet::Section* section = nullptr;
    RelocationSpan relocations{nullptr, 0};
    std::size_t relocation_cursor = 0;
    bool have_function = false;
    std::uint32_t function_vram = 0;
    const PatchedFunctionRef* patched_ref = nullptr;
    for (const HookListEntry& entry : hooks) {
        const HookDefinition& hook = entry.definition;
        if (section == nullptr || section->rom != hook.section_rom) {
            auto found = game_sections.find(hook.section_rom);
            if (found == game_sections.end()) {
                errors.push_back({"", LoadErrorCode::FailedToLoadCode, hook_error(CodeLoadErrorCode::InvalidHook, hook)});
                return false;
            }
            relocations = get_section_relocs(found->second);
            // The current array sizes mark where this section's functions and relocations begin;
            // they end where the next section's begin.
            out.sections.push_back({hook.section_rom, get_section_vram(found->second), found->second,
                                    out.functions.size(), out.relocations.size(), relocations.count != 0});
            // Taken again after each push_back, because growth of the vector may move its
            // elements.
            section = &out.sections.back();
            relocation_cursor = 0;
            have_function = false;
        }
        // Several hooks on one function, such as an entry and a return hook, share a single
        // record; only the first of them looks it up.
        if (!have_function || function_vram != hook.function_vram) {
            SectionFunction record{};
            const std::uint32_t offset = hook.function_vram - section->vram;
            if (!get_section_function_record(section->game_section, offset, record)) {
                errors.push_back({"", LoadErrorCode::FailedToLoadCode, hook_error(CodeLoadErrorCode::InvalidHook, hook)});
                return false;
            }
            // A function without a ROM size has no instruction words to generate from, so it is
            // refused with a separate error.
            if (record.rom_size == 0) {
                errors.push_back(
                    {"", LoadErrorCode::FailedToLoadCode, hook_error(CodeLoadErrorCode::CannotBeHooked, hook)});
                return false;
            }
            // The map is keyed by host function pointer. Patched functions are not added to the
            // set, so the index used for ordinary hooks is unaffected by them.
            auto patched_function = patched.find(record.function);
            patched_ref = patched_function == patched.end() ? nullptr : &patched_function->second;
            if (patched_ref == nullptr) {
                out.functions.push_back({offset, record.rom_size});
                out.host_functions.push_back(record.function);
                // Skips relocations that belong to code between the previous hooked function and
                // this one.
                while (relocation_cursor < relocations.count &&
                       relocations.relocations[relocation_cursor].offset < offset) {
                    relocation_cursor++;
                }
                // Takes relocations inside the function: with offset 0x40 and size 0x20, those
                // from 0x40 up to but not including 0x60. The end is computed in 64 bits so that
                // it cannot wrap.
                while (relocation_cursor < relocations.count &&
                       relocations.relocations[relocation_cursor].offset < std::uint64_t{offset} + record.rom_size) {
                    const RelocationEntry& r = relocations.relocations[relocation_cursor++];
                    out.relocations.push_back({r.offset, static_cast<std::uint16_t>(r.target_section), r.target_offset,
                                               r.type});
                }
            }
            have_function = true;
            function_vram = hook.function_vram;
        }
        // An ordinary hook is filed under the index of the function added last, which is the
        // current one.
        if (patched_ref != nullptr) {
            out.patched_hooks.push_back({patched_ref->patch_section, patched_ref->function_index, entry});
        } else {
            (hook.at_return ? out.return_hooks : out.entry_hooks)[out.functions.size() - 1] = entry.slot;
        }
    }
    return true;
}

// Expands the set into the recompiler's own structures. Sections and functions keep their order,
// so indices in the context equal indices in the set.
void build_regeneration_context(recompiler::ModuleContext& context, const HookRegenerationSet& set,
                                std::span<const std::uint8_t> image) {
    context = recompiler::ModuleContext{};
    context.module_binary.assign(image.begin(), image.end());
    for (std::size_t i = 0; i < set.sections.size(); i++) {
        const HookRegenerationSet::Section& source = set.sections[i];
        // A range ends at the next section's start, or at the array's end for the last section.
        // With 5 functions and starts 0 and 3, the ranges are 0 to 2 and 3 to 4.
        const std::size_t function_end =
            i + 1 < set.sections.size() ? set.sections[i + 1].first_function : set.functions.size();
        const std::size_t relocation_end =
            i + 1 < set.sections.size() ? set.sections[i + 1].first_relocation : set.relocations.size();
        recompiler::ModuleSection section;
        section.rom_offset = source.rom;
        section.vram = source.vram;
        section.name = "patch_section_" + std::to_string(i);
        section.relocatable = source.has_relocations;
        for (std::size_t r = source.first_relocation; r < relocation_end; r++) {
            const HookRegenerationSet::Relocation& relocation = set.relocations[r];
            // Offsets in the set are relative to the section, while the context wants full
            // addresses: section vram 0x80001000 and offset 0x44 give 0x80001044.
            section.relocations.push_back(
                {source.vram + relocation.offset, relocation.target_offset,
                 relocation.target_section == recompiler::event_section ? relocation.target_offset : 0u,
                 relocation.target_section, static_cast<std::uint8_t>(relocation.type), true});
        }
        context.sections.push_back(std::move(section));
        // Adds one list for each section, so that section_functions stays parallel to sections.
        context.section_functions.emplace_back();
        for (std::size_t g = source.first_function; g < function_end; g++) {
            const HookRegenerationSet::Function& f = set.functions[g];
            recompiler::ModuleFunction function;
            function.vram = source.vram + f.offset;
            function.rom_offset = source.rom + f.offset;
            // MIPS instructions are 4 bytes long, so a size of 0x20 gives 8 words. resize fills
            // them with zero, and they stay zero if the range below lies outside the image.
            function.words.resize(f.size / 4);
            if (std::uint64_t{function.rom_offset} + f.size <= image.size()) {
                std::memcpy(function.words.data(), image.data() + function.rom_offset, function.words.size() * 4);
            }
            function.name = "patch_function_" + std::to_string(g);
            function.section_index = static_cast<std::uint16_t>(i);
            // size() is read before the push_back below, so it is the index this function is about
            // to get.
            context.functions_by_vram[function.vram].push_back(context.functions.size());
            context.section_functions.back().push_back(context.functions.size());
            context.functions.push_back(std::move(function));
        }
    }
}

// Returns null on failure, with no host function changed. On success the host functions jump into
// code owned by the returned handle, so it must outlive those jumps.
std::unique_ptr<ModCodeHandle> regenerate_hooked_functions(const HookRegenerationSet& set,
                                                           std::span<const std::uint8_t> image) {
    for (std::size_t i = 0; i < set.sections.size(); i++) {
        const std::size_t end = i + 1 < set.sections.size() ? set.sections[i + 1].first_function : set.functions.size();
        for (std::size_t g = set.sections[i].first_function; g < end; g++) {
            // The 64-bit sum cannot wrap: rom 0x1000, offset 0x40 and size 0x20 need an image of
            // at least 0x1060 bytes.
            if (std::uint64_t{set.sections[i].rom} + set.functions[g].offset + set.functions[g].size > image.size()) {
                return nullptr;  // the function's words lie outside the image
            }
        }
    }
    recompiler::ModuleContext context;
    build_regeneration_context(context, set, image);
    context.all_reference_sections_relocatable = true;
    context.regeneration_mode = true;
    std::vector<std::uint16_t> game_sections;
    for (const HookRegenerationSet::Section& section : set.sections) {
        game_sections.push_back(section.game_section);
    }
    auto handle = std::make_unique<LiveRecompilerCodeHandle>(context, runtime_mod_code_inputs(0), set.entry_hooks,
                                                             set.return_hooks, std::move(game_sections), true);
    if (!handle->is_loaded()) {
        return nullptr;
    }
    std::string detail;
    if (handle->bind_base_game_functions(context, detail, {}) != CodeLoadErrorCode::Good) {
        return nullptr;
    }
    // All functions are checked before the first jump is written, so a missing one cannot leave
    // the game half redirected.
    for (std::size_t i = 0; i < set.host_functions.size(); i++) {
        ModFunction regenerated = handle->function_at(i);
        if (!regenerated.has_value()) {
            return nullptr;
        }
    }
    for (std::size_t i = 0; i < set.host_functions.size(); i++) {
        write_absolute_jump(set.host_functions[i], reinterpret_cast<const void*>(handle->function_at(i).get()));
    }
    return handle;
}

void apply_hooks(ModManager& manager, std::vector<ModLoadErrorDetails>& errors, const std::vector<HookListEntry>& hooks,
                 const SectionsByRomMap& game_sections, const PatchedFunctionMap& patched,
                 std::span<const std::uint8_t> rom) {
    HookRegenerationSet game_set;
    if (!collect_hooked_game_functions(errors, hooks, game_sections, patched, game_set)) {
        return;
    }
    if (!game_set.functions.empty()) {
        for (RecompiledFunction* function : game_set.host_functions) {
            // The entry bytes must be copied before regeneration, which overwrites the start of
            // each function with a jump.
            std::array<std::uint8_t, 16> original{};
            std::memcpy(original.data(), reinterpret_cast<const void*>(function), original.size());
            manager.hooked_function_code_.emplace(function, original);  // a function hooked before keeps its bytes
        }
        // The manager holds the handle because the redirected functions run code inside it.
        manager.regenerated_game_functions_ = regenerate_hooked_functions(game_set, rom);
        if (!manager.regenerated_game_functions_) {
            errors.push_back({"", LoadErrorCode::FailedToLoadCode, code_load_error_text(CodeLoadErrorCode::InternalError)});
            return;
        }
    }
    if (!game_set.patched_hooks.empty()) {
        // The base program carries no patches of its own, so no hooked function is a patched
        // one; a map that names one cannot be served.
        errors.push_back({"", LoadErrorCode::FailedToLoadCode, code_load_error_text(CodeLoadErrorCode::InternalError)});
    }
}

}  // namespace recomp::mods
