/*
 * Loads the enabled mods for one game in stages: select mods, apply a ROM patch, check
 * dependencies, place code, create code handles, link, and apply the remaining hooks. Each stage
 * finishes for the whole selection before the next begins, because later ones look into other
 * mods' results. Errors are collected within a stage, then the load is undone with unload_mods and
 * the list returned. The stages share loaded_mods_by_id_, code_load_order_, event_count_ and
 * hook_definitions_ in the manager.
 */
#include <algorithm>
#include <cstdio>
#include <tuple>

#include "recomp/cartridge.hpp"
#include "recomp/mods/bps_patch.hpp"
#include "recomp/mods/hook_slots.hpp"
#include "recomp/mods/hooked_functions.hpp"
#include "recomp/mods/mod_code_placement.hpp"
#include "recomp/mods/mod_events.hpp"
#include "recomp/mods/mod_linking.hpp"
#include "recomp/mods/mod_manager.hpp"
#include "recomp/runtime_state.hpp"

namespace recomp::mods {

namespace {

// Compares numerically, part by part, so 1.9.0 is older than 1.10.0. Equal versions are not older,
// which lets a mod that is exactly at the required minimum pass.
bool older_version(const ProjectVersion& a, const ProjectVersion& b) {
    return std::tie(a.major, a.minor, a.patch) < std::tie(b.major, b.minor, b.patch);
}

std::string version_numbers(const ProjectVersion& v) {
    return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
}

// The code-load text, then ":" and the detail when there is one.
std::string code_error_text(CodeLoadErrorCode code, const std::string& detail) {
    std::string text = code_load_error_text(code);
    return detail.empty() ? text : text + ":" + detail;
}

}  // namespace

LoadErrorCode ModManager::enable_mod_contents(ModRecord& mod, std::string& detail) {
    // Drops addresses left by an earlier load, which would otherwise be mixed with those of this
    // one.
    mod.section_load_addresses.clear();
    if (older_version(project_version(), mod.manifest.minimum_recomp_version)) {
        detail = mod.manifest.minimum_recomp_version.to_string();
        return LoadErrorCode::MinimumRecompVersionNotMet;
    }
    // For mods with code this is what puts them into code_load_order_, through the callback
    // registered in the ModManager constructor. A mod that fails the version test above never gets
    // there.
    run_content_callbacks(mod, true);
    return LoadErrorCode::Good;
}

// Needs loaded_mods_by_id_ to hold the full selection. Besides collecting errors it withdraws
// run-time toggling from any mod that declares dependencies, even optional ones, and from each
// loaded mod that another one requires, as switching off either side alone could break the link
// between them.
void check_mod_dependencies(ModManager& manager, ModRecord& mod,
                            std::vector<std::pair<LoadErrorCode, std::string>>& errors) {
    errors.clear();
    if (!mod.manifest.dependencies.empty()) {
        mod.runtime_toggleable = false;
    }
    for (const Dependency& dependency : mod.manifest.dependencies) {
        if (dependency.optional) {
            continue;
        }
        auto loaded = manager.loaded_mods_by_id_.find(dependency.mod_id);
        if (loaded == manager.loaded_mods_by_id_.end()) {
            errors.emplace_back(LoadErrorCode::MissingDependency, dependency.mod_id);
            continue;
        }
        ModRecord& required = manager.opened_mods_[loaded->second];
        if (older_version(required.manifest.version, dependency.version)) {
            errors.emplace_back(LoadErrorCode::WrongDependencyVersion,
                                "requires mod \"" + dependency.mod_id + "\" " + version_numbers(dependency.version) +
                                    ", got " + version_numbers(required.manifest.version));
        }
        required.runtime_toggleable = false;
    }
}

// An empty result means success. used_bytes is the total size the mods' code took from
// start_address on. Mods are handled by their index in opened_mods_, not by mod_order_.
std::vector<ModLoadErrorDetails> ModManager::load_enabled_mods(const GameRegistration& game,
                                                               const std::string& game_mode_id, std::uint8_t* rdram,
                                                               std::uint32_t start_address,
                                                               std::uint32_t& used_bytes) {
    used_bytes = 0;
    event_count_ = 0;  // the base program declares no events
    code_load_order_.clear();

    // The image hooked game functions are regenerated from; a copy, as a ROM patch below may
    // install another image.
    std::vector<std::uint8_t> hook_rom;
    // For a game with a ROM patch the image comes from its callback and stays empty if there is
    // none. load_mod_code is told whether an image is available, and apply_hooks works from it.
    if (game.rom_patch_enabled) {
        if (game.rom_patch_callback) {
            hook_rom = game.rom_patch_callback(rom_image_span(), game, game_mode_id);
        }
    } else {
        std::span<const std::uint8_t> rom = rom_image_span();
        hook_rom.assign(rom.begin(), rom.end());
    }
    const PatchedFunctionMap patched = build_patched_function_map();

    std::vector<ModLoadErrorDetails> errors;
    auto game_index = game_indices_.find(game.mod_game_id);
    if (game_index == game_indices_.end()) {
        errors.push_back({game.mod_game_id, LoadErrorCode::InvalidGame, ""});
        return errors;
    }
    if (!replaced_functions_.empty()) {
        std::printf("Mods already loaded!\n");
        return {};
    }
    // Every failure after this point has to leave through here, so that jumps, trampolines and
    // registrations made so far are undone.
    auto fail = [this](std::vector<ModLoadErrorDetails>& list) {
        unload_mods();
        return std::move(list);
    };

    std::vector<std::size_t> selection;
    for (std::size_t i = 0; i < opened_mods_.size(); i++) {
        ModRecord& mod = opened_mods_[i];
        const std::string& id = mod.manifest.mod_id;
        // A mod that is a game mode of its own takes part only when it is the mode being started;
        // other mods are taken in any mode.
        if (!mod.supports_game(game_index->second) ||
            (enabled_mods_.count(id) == 0 && auto_enabled_mods_.count(id) == 0) ||
            (mod.manifest.custom_gamemode && id != game_mode_id)) {
            continue;
        }
        selection.push_back(i);
        // Must precede enable_mod_contents: the code content callback looks the id up in this map
        // and would otherwise leave the mod out of code_load_order_.
        loaded_mods_by_id_.emplace(id, i);
        std::printf("Loading mod %s\n", id.c_str());
        std::string detail;
        LoadErrorCode result = enable_mod_contents(mod, detail);
        if (result != LoadErrorCode::Good) {
            errors.push_back({id, result, detail});
        }
    }
    std::fflush(stdout);
    if (!errors.empty()) {
        return fail(errors);
    }

    // One ROM patch can be active at a time. The first mod that has one is kept, and each further
    // one is reported as conflicting with it, so three such mods give two errors.
    const ModRecord* patch_mod = nullptr;
    for (std::size_t index : selection) {
        const ModRecord& mod = opened_mods_[index];
        if (std::find(mod.content_types.begin(), mod.content_types.end(), rom_patch_content_type_id_) ==
            mod.content_types.end()) {
            continue;
        }
        if (patch_mod == nullptr) {
            patch_mod = &mod;
        } else {
            errors.push_back({mod.manifest.mod_id, LoadErrorCode::RomPatchConflict,
                              "conflicts with " + patch_mod->manifest.display_name});
        }
    }
    if (!errors.empty()) {
        return fail(errors);
    }
    if (patch_mod != nullptr) {
        bool found = false;
        std::vector<std::uint8_t> patch = patch_mod->manifest.file_handle->read_entry("patch.bps", found);
        std::vector<std::uint8_t> patched_rom;
        if (!found) {
            errors.push_back({patch_mod->manifest.mod_id, LoadErrorCode::FailedToLoadPatch, "Internal error"});
        } else if (apply_bps_patch(rom_image_span(), patch, patched_rom) != BpsPatchResult::Applied) {
            errors.push_back({patch_mod->manifest.mod_id, LoadErrorCode::FailedToLoadPatch, ""});
        } else {
            // Replaces the global image only when the patch applied in full; a missing entry or a
            // failed patch leaves the current image alone.
            set_rom_image(std::move(patched_rom));
        }
        if (!errors.empty()) {
            return fail(errors);
        }
    }

    // Runs after the whole selection is in loaded_mods_by_id_, so a mod may depend on one that
    // comes later in the list.
    for (std::size_t index : selection) {
        std::vector<std::pair<LoadErrorCode, std::string>> found;
        check_mod_dependencies(*this, opened_mods_[index], found);
        for (auto& [code, detail] : found) {
            errors.push_back({opened_mods_[index].manifest.mod_id, code, std::move(detail)});
        }
    }
    if (!errors.empty()) {
        return fail(errors);
    }

    std::vector<std::uint32_t> first_event_indices(opened_mods_.size(), 0);
    const SectionsByRomMap& game_sections = get_sections_by_rom_map();
    std::uint32_t load_address = start_address;
    for (std::size_t index : code_load_order_) {
        ModRecord& mod = opened_mods_[index];
        // The count before a mod is loaded is the index of its first event. If it stands at 4, the
        // mod's local event 1 becomes event 5 overall. The value is kept per mod until the handles
        // are created below.
        first_event_indices[index] = static_cast<std::uint32_t>(event_count_);
        std::uint32_t used = 0;
        CodeLoadErrorCode result =
            load_mod_code(*this, rdram, game_sections, mod, load_address, !hook_rom.empty(), used);
        if (result != CodeLoadErrorCode::Good) {
            errors.push_back({mod.manifest.mod_id, LoadErrorCode::FailedToLoadCode, code_load_error_text(result)});
            continue;
        }
        // Mods are placed one after another: with a start of 0x1000 and a first mod using 0x200
        // bytes, the second goes to 0x1200. A mod that fails does not advance the address, and the
        // loop goes on so that other failures are reported too.
        load_address += used;
        used_bytes += used;
    }
    if (!errors.empty()) {
        return fail(errors);
    }

    // The totals are final once every mod's code is loaded, and linking registers callbacks by
    // event and slot index, so the tables are sized between those two stages.
    set_event_count(event_count_);
    resize_hook_slots(hook_definitions_.size());
    hook_slots_served_by_mods_.assign(hook_definitions_.size(), false);

    // A separate pass from linking, because a mod may import from or listen to a mod that comes
    // later. resolve_mod_dependencies reads the other mod's code handle and would treat one not
    // yet created as a missing export or event.
    for (std::size_t index : code_load_order_) {
        ModRecord& mod = opened_mods_[index];
        std::string detail;
        CodeLoadErrorCode result = create_mod_code_handle(*this, rdram, mod, first_event_indices[index], detail);
        if (result != CodeLoadErrorCode::Good) {
            errors.push_back({mod.manifest.mod_id, LoadErrorCode::FailedToLoadCode, code_error_text(result, detail)});
        }
    }
    if (!errors.empty()) {
        return fail(errors);
    }

    for (std::size_t index : code_load_order_) {
        ModRecord& mod = opened_mods_[index];
        std::string detail;
        CodeLoadErrorCode result = resolve_mod_dependencies(*this, mod, index, patched, detail);
        if (result != CodeLoadErrorCode::Good) {
            errors.push_back({mod.manifest.mod_id, LoadErrorCode::FailedToLoadCode, code_error_text(result, detail)});
        }
    }
    if (!errors.empty()) {
        return fail(errors);
    }

    std::vector<HookListEntry> hooks;
    for (const auto& [definition, slot] : hook_definitions_) {
        set_hook_slot_flag(slot, definition.at_return);
        // Slots marked as served by mod code need no change to a game function. The others are
        // collected for apply_hooks; with none left the game code is not touched here.
        if (!hook_slots_served_by_mods_[slot]) {
            hooks.push_back({definition, slot});
        }
    }
    if (!hooks.empty()) {
        // The map is ordered by (section ROM address, vram, at-return): already sorted.
        apply_hooks(*this, errors, hooks, game_sections, patched, hook_rom);
        if (!errors.empty()) {
            return fail(errors);
        }
    }

    // Sorting needs the complete set of callbacks, so it follows linking. The game index is stored
    // last, which means a load that fails at any stage never records a game as loaded.
    sort_event_callbacks(*this);
    sort_hook_slots(*this);
    loaded_game_index_ = game_index->second;
    return {};
}

}  // namespace recomp::mods
