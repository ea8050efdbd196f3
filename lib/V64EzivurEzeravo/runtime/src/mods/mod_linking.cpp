/*
 * Connects the code of loaded mods to the game, to other mods and to itself, and takes all of it
 * apart again. For each mod, resolve_mod_dependencies binds imports, registers event callbacks and
 * hooks, sets section addresses and finally overwrites replaced game functions with jumps into mod
 * code. What it creates is recorded in the manager: trampolines in trampolines_, overwritten bytes
 * in replaced_functions_. ModManager::unload_mods uses those records to restore the game code and
 * free the trampolines. Other mods are looked up through their code handles, so these must exist
 * before any mod is linked.
 */
#include "recomp/mods/mod_linking.hpp"

#include <cstdio>
#include <cstring>
#include <type_traits>

#include "n64os/callbacks.hpp"
#include "platform/virtual_memory.hpp"
#include "recomp/mods/hook_slots.hpp"
#include "recomp/mods/mod_events.hpp"
#include "recomp/mods/runtime_mods.hpp"

namespace recomp::mods {

namespace {

// "section: 0x<rom> func: 0x<vram, 8 digits>".
std::string function_location(std::uint32_t section_rom, std::uint32_t vram) {
    // The longest text is 36 characters (11 + 8 + 9 + 8) plus the terminator, so 64 bytes cannot
    // truncate it.
    char text[64];
    std::snprintf(text, sizeof text, "section: 0x%x func: 0x%08x", section_rom, vram);
    return text;
}

// Stands in for a function of a dependency that is declared but not loaded, so the mod can load
// and fails only if it makes the call. The bound value packs two indices: the mod in the low 32
// bits and the import in the high 32. Import 5 of mod 3 arrives as 0x0000000500000003. Both must
// still index the manager's records when the call happens, since the names are looked up here.
void unmet_dependency_handler(std::uint8_t*, RegisterContext*, std::uint64_t value) {
    const auto mod_index = static_cast<std::size_t>(value & 0xFFFFFFFFu);
    const auto import_index = static_cast<std::size_t>(value >> 32);
    const std::string display_name = mods_get_display_name(mod_index);
    const auto [dependency_id, function_name] = mods_get_import_info(mod_index, import_index);
    n64os::report_error("Fatal error in mod \"" + display_name + "\": Called function \"" + function_name +
                        "\" in unmet optional dependency \"" + dependency_id + "\".\n");
    n64os::fatal_exit("lib/V64EzivurEzeravo/runtime/src/mods", 2670, "unmet_dependency_handler", 1);
}

}  // namespace

std::array<std::uint8_t, 16> absolute_jump_bytes(const void* code, const void* target) {
    std::array<std::uint8_t, 16> bytes{};
    // Starts from the bytes now at code, so the last four of the sixteen keep their present
    // values. All sixteen bytes must therefore be readable, although the jump takes twelve.
    std::memcpy(bytes.data(), code, bytes.size());
    const auto address = reinterpret_cast<std::uint64_t>(target);
    // x86-64 encoding: load a 64-bit immediate into rax, then jump through rax. The immediate is
    // little-endian, so for target 0x1122334455667788 bytes[2] is 0x88 and bytes[9] is 0x11. An
    // absolute target reaches mod code at any distance from the game function.
    bytes[0] = 0x48;
    bytes[1] = 0xB8;
    for (int i = 0; i < 8; i++) {
        bytes[2 + i] = static_cast<std::uint8_t>(address >> (8 * i));
    }
    bytes[10] = 0xFF;
    bytes[11] = 0xE0;
    return bytes;
}

// Overwrites the first 12 bytes of the function in place, so existing callers land in target
// without being changed. The old bytes are lost here: a caller that wants to undo the jump must
// copy them first. Returns what overwrite_code reports.
bool write_absolute_jump(RecompiledFunction* function, const void* target) {
    void* code = reinterpret_cast<void*>(function);
    const std::array<std::uint8_t, 16> bytes = absolute_jump_bytes(code, target);
    return platform::overwrite_code(code, bytes.data(), 12);
}

bool ModRecord::find_export(const std::string& name, ModFunction& out) const {
    // A recompiled export wins over a native one of the same name. Once the name is found here
    // with a code handle present, the answer is final: an empty function gives false and
    // native_exports is not tried. Without a code handle the search goes on to the native exports.
    if (auto it = exports_by_name.find(name); it != exports_by_name.end() && code_handle) {
        out = code_handle->function_at(it->second);
        return out.has_value();
    }
    if (auto it = native_exports.find(name); it != native_exports.end()) {
        out = it->second;
        return true;
    }
    return false;
}

// Links one mod; mod.code_handle must be set. Stops at the first problem and returns its code,
// with detail naming the culprit where there is one. Nothing is rolled back here: trampolines,
// callbacks and jumps made before the failure stay in place until load_enabled_mods calls
// unload_mods.
CodeLoadErrorCode resolve_mod_dependencies(ModManager& manager, ModRecord& mod, std::size_t mod_index,
                                           const PatchedFunctionMap& patched, std::string& detail) {
    ModCodeHandle& handle = *mod.code_handle;
    const recompiler::ModuleContext& context = mod.recompiler_context;
    CodeLoadErrorCode result = handle.bind_base_game_functions(context, detail, patched);
    if (result != CodeLoadErrorCode::Good) {
        return result;
    }
    const std::vector<std::string>& dependencies = context.dependency_names;
    auto dependency_name = [&](std::uint64_t index) -> const std::string& {
        // Static, because the lambda returns a reference that must outlive the call. An index
        // outside the dependency list yields this name, which then goes through the same lookups
        // as a real one.
        static const std::string none;
        return index < dependencies.size() ? dependencies[index] : none;
    };

    for (std::size_t i = 0; i < context.imports.size(); i++) {
        const recompiler::ImportSymbol& import = context.imports[i];
        const std::string& d = dependency_name(import.dependency_index);
        ModFunction function;
        bool found = false;
        if (d == "*") {
            // Plain exports are tried before mod-aware ones. A mod-aware function also needs to
            // know which mod calls it, so each such import gets its own trampoline carrying
            // mod_index.
            if (RecompiledFunction* base = lookup_named_export(import.base.name)) {
                function = base;
                found = true;
            } else if (ModAwareFunction* aware = lookup_mod_aware_export(import.base.name)) {
                static_assert(std::is_same_v<std::size_t, std::uint64_t>, "a mod index is passed as 64 bits");
                recompiler::Trampoline trampoline = recompiler::make_bound_trampoline(aware, mod_index);
                manager.trampolines_.push_back(trampoline);
                function = trampoline.entry;
                found = trampoline.entry != nullptr;
            }
        } else if (d == ".") {
            found = mod.find_export(import.base.name, function);
        } else if (auto loaded = manager.loaded_mods_by_id_.find(d); loaded != manager.loaded_mods_by_id_.end()) {
            found = manager.opened_mods_[loaded->second].find_export(import.base.name, function);
        } else if (mod.manifest.dependencies_by_id.count(d) != 0) {
            // A required dependency that is absent has already stopped the load in
            // check_mod_dependencies, so on that path this branch serves optional ones. The
            // trampoline carries both indices for unmet_dependency_handler.
            recompiler::Trampoline trampoline =
                recompiler::make_bound_trampoline(&unmet_dependency_handler, mod_index | (std::uint64_t{i} << 32));
            manager.trampolines_.push_back(trampoline);
            function = trampoline.entry;
            found = trampoline.entry != nullptr;
            if (!found) {
                detail.clear();
                return CodeLoadErrorCode::InternalError;
            }
        } else {
            detail = "Failed to find import dependency while loading code: " + d;
            return CodeLoadErrorCode::InternalError;
        }
        if (!found) {
            detail = d + ":" + import.base.name;
            return CodeLoadErrorCode::InvalidImport;
        }
        handle.bind_import(i, function);
    }

    for (const recompiler::ModuleCallback& callback : context.callbacks) {
        if (callback.dependency_event_index >= context.dependency_events.size()) {
            detail = "Failed to find callback dependency while loading code: ";
            return CodeLoadErrorCode::InternalError;
        }
        const recompiler::DependencyEvent& event = context.dependency_events[callback.dependency_event_index];
        const std::string& d = dependency_name(event.dependency_index);
        std::int64_t event_index = -1;
        // Turns an event's position within its owner into a program-wide index by adding the
        // owner's first index: event 2 of a mod whose events start at 5 becomes 7. A missing event
        // or an owner without code gives -1, reported below as InvalidCallbackEvent.
        auto index_in = [&event](const ModRecord& owner) -> std::int64_t {
            auto it = owner.events_by_name.find(event.event_name);
            if (it == owner.events_by_name.end() || !owner.code_handle) {
                return -1;
            }
            return static_cast<std::int64_t>(it->second + owner.code_handle->first_event_index());
        };
        if (d == "*") {
            event_index = -1;  // the base program declares no events
        } else if (d == ".") {
            event_index = index_in(mod);
        } else if (auto loaded = manager.loaded_mods_by_id_.find(d); loaded != manager.loaded_mods_by_id_.end()) {
            event_index = index_in(manager.opened_mods_[loaded->second]);
        } else if (auto declared = mod.manifest.dependencies_by_id.find(d);
                   declared != mod.manifest.dependencies_by_id.end() &&
                   mod.manifest.dependencies[declared->second].optional) {
            // The event of an absent optional dependency cannot fire, so the callback is dropped
            // without an error.
            continue;
        } else {
            detail = "Failed to find callback dependency while loading code: " + d;
            return CodeLoadErrorCode::InternalError;
        }
        if (event_index < 0) {
            detail = d + ":" + event.event_name;
            return CodeLoadErrorCode::InvalidCallbackEvent;
        }
        register_event_callback(static_cast<std::size_t>(event_index), mod_index,
                                handle.function_at(callback.function_index));
    }

    for (const recompiler::FunctionHook& hook : context.hooks) {
        // The key must match the hook definition exactly, including bit 0 of the flags, which
        // separates a hook at return from one at entry. The same function can thus have two slots.
        auto slot = manager.hook_definitions_.find({hook.original_section_vrom, hook.original_vram, (hook.flags & 1u) != 0});
        if (slot == manager.hook_definitions_.end()) {
            detail = "Failed to register hook";
            return CodeLoadErrorCode::InternalError;
        }
        add_hook_callback(slot->second, mod_index, handle.function_at(hook.function_index));
    }

    for (std::size_t i = 0; i < context.sections.size(); i++) {
        // Needs one entry in section_load_addresses for each section of the module;
        // enable_mod_contents empties that list at the start of every load.
        handle.bind_section_address(i, mod.section_load_addresses[i]);
    }

    for (const recompiler::FunctionReplacement& replacement : context.replacements) {
        RecompiledFunction* game_function =
            find_function_by_section_rom(replacement.original_section_vrom, replacement.original_vram);
        if (game_function == nullptr) {
            detail = function_location(replacement.original_section_vrom, replacement.original_vram);
            return CodeLoadErrorCode::InvalidFunctionReplacement;
        }
        // With bit 0 of the flags clear, a function found in the patched map may not be replaced.
        // Setting the bit lets the replacement go ahead.
        if ((replacement.flags & 1u) == 0 && patched.count(game_function) != 0) {
            detail = function_location(replacement.original_section_vrom, replacement.original_vram);
            return CodeLoadErrorCode::BaseRecompConflict;
        }
        // A game function can be replaced once per load. The detail names the mod that came first,
        // which may be this same mod if it lists the function twice.
        if (auto earlier = manager.replaced_functions_.find(game_function); earlier != manager.replaced_functions_.end()) {
            detail = earlier->second.mod_id;
            return CodeLoadErrorCode::ModConflict;
        }
        ModFunction replacing = handle.function_at(replacement.function_index);
        if (!replacing.has_value()) {
            detail = function_location(replacement.original_section_vrom, replacement.original_vram);
            return CodeLoadErrorCode::FailedToFindReplacement;
        }
        ReplacedFunction saved;
        // Must run before the jump is written, or the saved bytes would be the jump itself and
        // unload_mods could not bring the function back.
        std::memcpy(saved.original_code.data(), reinterpret_cast<const void*>(game_function), saved.original_code.size());
        saved.mod_id = mod.manifest.mod_id;
        if (!write_absolute_jump(game_function, reinterpret_cast<const void*>(replacing.get()))) {
            detail = function_location(replacement.original_section_vrom, replacement.original_vram);
            return CodeLoadErrorCode::InternalError;
        }
        // Recorded only after the write succeeded, so the map holds just the functions that really
        // were redirected.
        manager.replaced_functions_.emplace(game_function, std::move(saved));
    }
    return CodeLoadErrorCode::Good;
}

// Returns the manager to the state before a load; also the cleanup after a load that failed
// halfway, so each step must cope with empty containers. Opened mods and the enabled sets are
// kept, which allows another load. Game code is restored before the trampolines are freed, so game
// functions no longer lead into mod code by the time its trampolines go.
void ModManager::unload_mods() {
    for (auto& [function, replaced] : replaced_functions_) {
        platform::overwrite_code(reinterpret_cast<void*>(function), replaced.original_code.data(),
                                 replaced.original_code.size());
    }
    replaced_functions_.clear();
    for (auto& [function, original] : hooked_function_code_) {
        platform::overwrite_code(reinterpret_cast<void*>(function), original.data(), original.size());
    }
    hooked_function_code_.clear();
    loaded_mods_by_id_.clear();
    hook_definitions_.clear();
    hook_slots_served_by_mods_.clear();
    for (recompiler::Trampoline& trampoline : trampolines_) {
        recompiler::free_trampoline(trampoline);
    }
    trampolines_.clear();
    reset_events();
    clear_hook_slots();
    event_count_ = 0;
    loaded_game_index_ = kNotInModOrder;
}

}  // namespace recomp::mods
