/*
 * Reads and writes the mod list as a JSON object and keeps two sets in step: mods enabled by
 * choice and mods enabled because another one requires them. apply_saved_mod_settings reads the
 * file, rebuilds the load order and passes each mod to be enabled through set_mod_enabled. That
 * method updates both sets with walk_dependencies and, once a game is loaded, runs the content
 * callbacks of the mods affected. The sets and the order are guarded by manager_mutex_, the game
 * mode by a mutex of its own.
 */
#include <algorithm>
#include <numeric>

#include <nlohmann/json.hpp>

#include "recomp/mods/json_files.hpp"
#include "recomp/mods/mod_manager.hpp"

// The saved mod list (mods.json: the enabled mods, their order, the latest game mode) and enabling
// and disabling mods with the mods they require.
namespace recomp::mods {
namespace {

// One element of another type rejects the whole array; an empty array is accepted.
bool string_array(const nlohmann::json& value) {
    return value.is_array() && std::all_of(value.begin(), value.end(), [](const nlohmann::json& v) { return v.is_string(); });
}

}  // namespace

// Returns false only when no document could be read. Anything else counts as read, even a document
// that is not an object, which leaves the arguments as they were. Ids are added to what the
// containers already hold, so callers wanting just the file's content pass empty ones.
bool read_mod_list(const std::filesystem::path& path, std::string& latest_game_mode, std::set<std::string>& enabled_mods,
                   std::vector<std::string>& mod_order) {
    std::optional<nlohmann::json> document = read_json_file_or_backup(path);
    if (!document) {
        return false;
    }
    if (!document->is_object()) {
        return true;
    }
    if (auto it = document->find("enabled_mods"); it != document->end() && string_array(*it)) {
        for (const nlohmann::json& id : *it) {
            enabled_mods.insert(id.get<std::string>());
        }
    }
    if (auto it = document->find("mod_order"); it != document->end() && string_array(*it)) {
        for (const nlohmann::json& id : *it) {
            mod_order.push_back(id.get<std::string>());
        }
    }
    if (auto it = document->find("latest_game_mode"); it != document->end()) {
        // A missing key keeps the caller's value, while a value that is not a string clears it.
        latest_game_mode = it->is_string() ? it->get<std::string>() : std::string();
    }
    return true;
}

// Writes the same three keys that read_mod_list looks for; a renamed key has to change in both.
// The set becomes a sorted array, whereas mod_order keeps its sequence.
bool write_mod_list(const std::filesystem::path& path, const std::string& latest_game_mode,
                    const std::set<std::string>& enabled_mods, const std::vector<std::string>& mod_order) {
    nlohmann::json document = nlohmann::json::object();
    document["enabled_mods"] = enabled_mods;
    document["latest_game_mode"] = latest_game_mode;
    document["mod_order"] = mod_order;
    return write_json_file(path, document);
}

void ModManager::apply_saved_mod_settings() {
    std::set<std::string> enabled;
    std::vector<std::string> order;
    std::filesystem::path list_path;
    {
        std::lock_guard lock(manager_mutex_);
        list_path = mod_list_path_;
    }
    // Seeded with the current mode, so a missing or unreadable file does not wipe it when it is
    // stored back below.
    std::string latest = latest_game_mode();
    read_mod_list(list_path, latest, enabled, order);
    {
        std::lock_guard lock(latest_game_mode_mutex_);
        latest_game_mode_ = latest;
    }

    std::vector<bool> listed;
    {
        std::lock_guard lock(manager_mutex_);
        const std::size_t count = opened_mods_.size();
        // Mods absent from the saved order keep their own index as key and come first, in the
        // order they were opened. Listed ones get count + position and follow in saved order. With
        // a, b, c at 0, 1, 2 and a saved order of c, a the keys are 4, 1, 3 and mod_order_ becomes
        // 1, 2, 0. Saved ids that match no opened mod are skipped, and for an id listed twice the
        // later position counts.
        std::vector<std::size_t> keys(count);
        std::iota(keys.begin(), keys.end(), 0);
        listed.assign(count, false);
        for (std::size_t i = 0; i < order.size(); i++) {
            auto it = opened_mods_by_id_.find(order[i]);
            if (it != opened_mods_by_id_.end()) {
                keys[it->second] = count + i;
                listed[it->second] = true;
            }
        }
        mod_order_.resize(count);
        std::iota(mod_order_.begin(), mod_order_.end(), 0);
        std::stable_sort(mod_order_.begin(), mod_order_.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
        rebuild_mod_order_index();
    }
    for (std::size_t index = 0; index < listed.size(); index++) {
        std::string id;
        bool enable = false;
        {
            std::lock_guard lock(manager_mutex_);
            const ModRecord& mod = opened_mods_[index];
            id = mod.manifest.mod_id;
            // The default applies only to mods the saved order doesn't mention. A listed mod
            // missing from the enabled set stays off, whatever its default.
            enable = enabled.count(id) != 0 || (!listed[index] && mod.manifest.enabled_by_default);
        }
        if (enable) {
            // Called with the lock released, since set_mod_enabled takes manager_mutex_ itself.
            // Passing false for save avoids queuing a write of the settings just read.
            set_mod_enabled(id, true, false);
        }
    }
}

void ModManager::run_content_callbacks(const ModRecord& mod, bool enabled) {
    for (std::size_t type : mod.content_types) {
        const auto& callback = enabled ? content_types_[type].on_enabled : content_types_[type].on_disabled;
        if (callback) {
            callback(*this, mod);
        }
    }
}

// The mods that mod_id requires, directly or through others, added to auto_enabled (required
// dependencies only; ids already there are not walked again).
std::set<std::string> ModManager::walk_dependencies(const std::string& mod_id, std::set<std::string> auto_enabled,
                                                    bool run_callbacks) {
    // An id is pushed only when newly inserted, so mods that require each other do not loop
    // forever. If A requires B and B requires C, starting at A with an empty set gives B and C; A
    // itself is added only if something in the chain requires it. A required mod that is not
    // opened still enters the set, but its own dependencies are unknown and the walk ends there.
    std::vector<std::string> work{mod_id};
    while (!work.empty()) {
        std::string id = std::move(work.back());
        work.pop_back();
        auto it = opened_mods_by_id_.find(id);
        if (it == opened_mods_by_id_.end()) {
            continue;
        }
        for (const Dependency& dependency : opened_mods_[it->second].manifest.dependencies) {
            if (dependency.optional || auto_enabled.count(dependency.mod_id) != 0) {
                continue;
            }
            auto_enabled.insert(dependency.mod_id);
            work.push_back(dependency.mod_id);
            auto found = opened_mods_by_id_.find(dependency.mod_id);
            if (run_callbacks && game_loaded() && found != opened_mods_by_id_.end()) {
                run_content_callbacks(opened_mods_[found->second], true);
            }
        }
    }
    return auto_enabled;
}

// An unknown id is ignored, and nothing is saved. While a game is loaded the same holds for a mod
// that cannot be toggled at run time or does not support that game. Content callbacks run with
// manager_mutex_ held.
void ModManager::set_mod_enabled(const std::string& mod_id, bool enabled, bool save) {
    {
        std::lock_guard lock(manager_mutex_);
        auto it = opened_mods_by_id_.find(mod_id);
        if (it == opened_mods_by_id_.end()) {
            return;
        }
        const ModRecord& mod = opened_mods_[it->second];
        if (game_loaded() && !(mod.runtime_toggleable && mod.supports_game(loaded_game_index_))) {
            return;
        }
        if (enabled) {
            if (enabled_mods_.insert(mod_id).second) {
                if (game_loaded()) {
                    run_content_callbacks(mod, true);
                }
                auto_enabled_mods_ = walk_dependencies(mod_id, std::move(auto_enabled_mods_), true);
            }
        } else if (enabled_mods_.erase(mod_id) != 0) {
            if (game_loaded()) {
                run_content_callbacks(mod, false);
            }
            // Rebuilt from the remaining enabled mods instead of removing this mod's dependencies,
            // because others may share them. If A and D both require B, disabling A leaves B in
            // still_needed, so B stays on and gets no callback.
            std::set<std::string> still_needed;
            for (const std::string& id : enabled_mods_) {
                still_needed = walk_dependencies(id, std::move(still_needed), false);
            }
            if (game_loaded()) {
                // Must come before auto_enabled_mods_ is replaced: the difference between the old
                // and new sets is what was just switched off.
                for (const std::string& id : auto_enabled_mods_) {
                    auto found = opened_mods_by_id_.find(id);
                    if (still_needed.count(id) == 0 && found != opened_mods_by_id_.end()) {
                        run_content_callbacks(opened_mods_[found->second], false);
                    }
                }
            }
            auto_enabled_mods_ = std::move(still_needed);
        }
    }
    // Reached even if the mod was already in the requested state. The message is queued after the
    // lock is released.
    if (save) {
        enqueue(ModConfigQueueSave{});
    }
}

bool ModManager::is_mod_enabled(const std::string& mod_id) const {
    std::lock_guard lock(manager_mutex_);
    // A mod disabled by choice still counts as enabled while another enabled mod requires it.
    return enabled_mods_.count(mod_id) != 0 || auto_enabled_mods_.count(mod_id) != 0;
}

bool ModManager::is_mod_auto_enabled(const std::string& mod_id) const {
    std::lock_guard lock(manager_mutex_);
    return auto_enabled_mods_.count(mod_id) != 0;
}

// Returns a copy of the mods enabled by choice; those enabled as dependencies are left out.
std::set<std::string> ModManager::enabled_mod_ids() const {
    std::lock_guard lock(manager_mutex_);
    return enabled_mods_;
}

}  // namespace recomp::mods
