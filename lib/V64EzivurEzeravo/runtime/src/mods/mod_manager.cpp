/*
 * Holds the registries of content types, container types and games, and the records of opened mods
 * that listing, loading and linking work on. A mod's index in opened_mods_ is its identity
 * throughout: the id, path and order tables store it, and the query methods take it. The
 * constructor registers the built-in types and starts a saver thread that is fed by queued
 * messages and joined in the destructor. mod_manager() provides the single shared instance.
 */
#include "recomp/mods/mod_manager.hpp"

#include <algorithm>

#include "save_queue.hpp"

namespace recomp::mods {

bool ModRecord::supports_game(std::size_t game_index) const {
    return std::find(game_indices.begin(), game_indices.end(), game_index) != game_indices.end();
}

ModManager::ModManager(std::chrono::milliseconds quiet_period)
    : quiet_period_(quiet_period), save_queue_(std::make_unique<SaveQueue>()) {
    code_content_type_id_ = register_content_type(
        {"mod_syms.bin", false,
         [](ModManager& manager, const ModRecord& mod) {
             // Runs while mods are being loaded and marks this one as having code to load. It does
             // nothing for a mod that is not in loaded_mods_by_id_, so load_enabled_mods must add
             // the id first.
             auto it = manager.loaded_mods_by_id_.find(mod.manifest.mod_id);
             if (it != manager.loaded_mods_by_id_.end()) {
                 manager.code_load_order_.push_back(it->second);
             }
         },
         nullptr});
    rom_patch_content_type_id_ = register_content_type({"patch.bps", false, nullptr, nullptr});
    register_container_type("nrm", {}, true);
    // Started last, since the thread receives this and must find the queue and the registered
    // types already in place.
    saver_thread_ = std::thread(mod_config_saver_thread, this);
}

ModManager::~ModManager() {
    // The end message goes first, as join waits for the thread to finish. Joining here keeps the
    // thread from using members after they are destroyed, and destroying a thread that is still
    // joinable would terminate the program.
    enqueue(ModConfigQueueEnd{});
    if (saver_thread_.joinable()) {
        saver_thread_.join();
    }
}

// The returned id is the position in content_types_, which run_content_callbacks and
// add_opened_mod use as an index without a check. Entries must therefore not be removed or
// reordered.
std::size_t ModManager::register_content_type(ModContentType type) {
    content_types_.push_back(std::move(type));
    return content_types_.size() - 1;
}

std::size_t ModManager::register_game_id(const std::string& game_id) {
    // Registering an id again returns its first index, because emplace leaves an existing entry
    // alone. Two new ids get 0 and 1, and repeating the first gives 0 again.
    return game_indices_.emplace(game_id, game_indices_.size()).first->second;
}

void ModManager::set_mod_list_path(const std::filesystem::path& path) {
    std::lock_guard lock(manager_mutex_);
    mod_list_path_ = path;
}

void ModManager::set_mod_config_folder(const std::filesystem::path& path) {
    std::lock_guard lock(manager_mutex_);
    mod_config_folder_ = path;
}

void ModManager::set_latest_game_mode(const std::string& game_mode_id) {
    {
        std::lock_guard lock(latest_game_mode_mutex_);
        latest_game_mode_ = game_mode_id;
    }
    // Queued after the new mode is stored and the lock released, so whoever handles the message
    // can already read the new value.
    enqueue(ModConfigSetLatestGamemode{});
}

std::string ModManager::latest_game_mode() const {
    std::lock_guard lock(latest_game_mode_mutex_);
    return latest_game_mode_;
}

// Returns false if a content type id is unknown, the extension contains a dot, or the extension is
// already registered, in which case the earlier entry stays. The dot is added here: "nrm" is
// stored as ".nrm".
bool ModManager::register_container_type(const std::string& extension, const std::vector<std::size_t>& content_types,
                                         bool requires_manifest) {
    for (std::size_t id : content_types) {
        if (id >= content_types_.size()) {
            return false;
        }
    }
    if (extension.find('.') != std::string::npos) {
        return false;
    }
    return container_types_.emplace("." + extension, ModContainerType{content_types, requires_manifest}).second;
}

void ModManager::add_opened_mod(ManifestInfo manifest, config::Config config, std::vector<std::size_t> game_indices,
                                std::vector<std::size_t> content_types, std::vector<std::uint8_t> thumbnail) {
    std::lock_guard lock(manager_mutex_);
    std::size_t index = opened_mods_.size();
    // Both lookups are filled before the manifest is moved into the record, as its id and path
    // would no longer be usable afterwards. If an id or path is already known, the lookup keeps
    // pointing at the mod opened first.
    opened_mods_by_id_.emplace(manifest.mod_id, index);
    opened_mods_by_path_.emplace(manifest.mod_root_path, index);
    ModRecord record;
    record.manifest = std::move(manifest);
    record.config = std::move(config);
    record.content_types = std::move(content_types);
    record.thumbnail = std::move(thumbnail);
    record.game_indices = std::move(game_indices);
    // A single content type that does not allow toggling at run time is enough to rule it out for
    // the whole mod.
    for (std::size_t type : record.content_types) {
        if (!content_types_[type].allow_runtime_toggle) {
            record.runtime_toggleable = false;
        }
    }
    opened_mods_.push_back(std::move(record));
    mod_order_.push_back(index);
}

std::size_t ModManager::num_opened_mods() const {
    std::lock_guard lock(manager_mutex_);
    return opened_mods_.size();
}

std::vector<std::string> ModManager::mod_ids_in_order() const {
    std::lock_guard lock(manager_mutex_);
    std::vector<std::string> ids;
    for (std::size_t index : mod_order_) {
        ids.push_back(opened_mods_[index].manifest.mod_id);
    }
    return ids;
}

// Builds the inverse of mod_order_, from mod index to position: an order of 1, 2, 0 gives 2, 0, 1.
// Has to run again whenever mod_order_ changes, and apply_saved_mod_settings calls it with
// manager_mutex_ held.
void ModManager::rebuild_mod_order_index() {
    mod_order_index_.assign(opened_mods_.size(), kNotInModOrder);
    for (std::size_t position = 0; position < mod_order_.size(); position++) {
        mod_order_index_[mod_order_[position]] = position;
    }
}

std::size_t ModManager::get_mod_order_index(std::size_t mod_index) const {
    // An index beyond the table, such as that of a mod opened since the last rebuild, gives the
    // sentinel instead of a position.
    return mod_index < mod_order_index_.size() ? mod_order_index_[mod_index] : kNotInModOrder;
}

namespace {

ModVersion version_of(const ProjectVersion& version) {
    return {static_cast<std::uint32_t>(version.major), static_cast<std::uint32_t>(version.minor),
            static_cast<std::uint32_t>(version.patch), version.suffix};
}

// Major, then minor, then patch; the suffix takes no part.
bool older_than(const ProjectVersion& a, const ProjectVersion& b) {
    return std::tie(a.major, a.minor, a.patch) < std::tie(b.major, b.minor, b.patch);
}

}  // namespace

// Returns a copy, or nullopt for an id that is not opened. The values are given by position, so
// their sequence has to follow the fields of ModDetails.
std::optional<ModDetails> ModManager::get_mod_summary_by_id(const std::string& mod_id) const {
    auto it = opened_mods_by_id_.find(mod_id);
    if (it == opened_mods_by_id_.end()) {
        return std::nullopt;
    }
    const ModRecord& mod = opened_mods_[it->second];
    const ManifestInfo& m = mod.manifest;
    return ModDetails{m.mod_id,          m.display_name,       m.description,       m.short_description,
                      version_of(m.version), m.authors,        m.dependencies,      mod.runtime_toggleable,
                      m.enabled_by_default, m.custom_gamemode};
}

config::ConfigValue ModManager::get_config_value(std::size_t mod_index, const std::string& option_id) const {
    if (mod_index >= opened_mods_.size()) {
        // An index that is out of range yields an empty value, not an error.
        return std::monostate{};
    }
    std::lock_guard lock(config_mutex_);
    return opened_mods_[mod_index].config.get_option_value(option_id);
}

// The index must be valid; it is not checked here or in the next three accessors. The reference
// points into the mod's record and lives no longer than that record.
const std::string& ModManager::get_display_name(std::size_t mod_index) const {
    return opened_mods_[mod_index].manifest.display_name;
}

const std::string& ModManager::get_mod_id(std::size_t mod_index) const { return opened_mods_[mod_index].manifest.mod_id; }

const std::filesystem::path& ModManager::get_mod_path(std::size_t mod_index) const {
    return opened_mods_[mod_index].manifest.mod_root_path;
}

ModVersion ModManager::get_mod_version(std::size_t mod_index) const {
    return version_of(opened_mods_[mod_index].manifest.version);
}

// Returns 0 when the dependency is loaded and new enough, 1 when the mod does not declare it, 2
// when it is not loaded, and 3 when it is too old. With 1.2.0 required, a loaded 1.1.5 gives 3 and
// a loaded 1.2.0 gives 0. Optional dependencies are treated like required ones.
std::int32_t ModManager::dependency_status(std::size_t mod_index, const std::string& dependency_id) const {
    const ManifestInfo& manifest = opened_mods_[mod_index].manifest;
    auto declared = manifest.dependencies_by_id.find(dependency_id);
    if (declared == manifest.dependencies_by_id.end()) {
        return 1;
    }
    auto loaded = loaded_mods_by_id_.find(dependency_id);
    if (loaded == loaded_mods_by_id_.end()) {
        return 2;
    }
    if (older_than(opened_mods_[loaded->second].manifest.version, manifest.dependencies[declared->second].version)) {
        return 3;
    }
    return 0;
}

// Gives the dependency name and function name that unmet_dependency_handler reports. Both indices
// must be valid, whereas a dependency index outside the name list just yields an empty name, as it
// does during linking.
std::pair<std::string, std::string> ModManager::get_import_info(std::size_t mod_index, std::size_t import_index) const {
    const recompiler::ModuleContext& context = opened_mods_[mod_index].recompiler_context;
    const recompiler::ImportSymbol& import = context.imports[import_index];
    const std::uint64_t dependency = import.dependency_index;
    return {dependency < context.dependency_names.size() ? context.dependency_names[dependency] : std::string(),
            import.base.name};
}

ModManager& mod_manager() {
    // Built on the first call, which also starts the saver thread, and destroyed at program exit,
    // where the destructor joins it. The language guarantees a single construction even if several
    // threads make the first call together.
    static ModManager manager;
    return manager;
}

}  // namespace recomp::mods

namespace recomp {

std::mutex& mods_mutex() {
    // A local static is constructed on first use, so code that runs during the initialization of
    // other globals can already lock it.
    static std::mutex mutex;
    return mutex;
}

}  // namespace recomp
