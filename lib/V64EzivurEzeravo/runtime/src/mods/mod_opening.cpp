/*
 * Turns a file, a folder or a block of memory into an entry in the mod manager's tables. The two
 * open functions only choose a file handle and pass it to open_mod_package, which reads the
 * manifest, refuses duplicate ids and unknown games, gathers content types, storage and thumbnail,
 * and hands the result to add_opened_mod. scan_mod_folder empties the tables first, then opens the
 * entries of the folder one by one and collects the failures instead of stopping at one.
 * mod_ids_seen_ carries over from one open to the next, which is how two packages with the same id
 * are noticed.
 */
#include <cstdio>
#include <system_error>

#include <nlohmann/json.hpp>

#include "recomp/mods/mod_manager.hpp"

// Opening mod packages and scanning the mods folder. Runs on the thread that scans (the main
// thread at start, under recomp::mods_mutex); the manager mutex is taken only to empty the tables
// and to add each opened mod.
namespace recomp::mods {
namespace {

// The storage file of a mod is accepted only when it names the mod and holds a storage object.
config::Config::Validator storage_validator(const std::string& mod_id) {
    // The id is captured by value, so the returned validator does not depend on the caller's
    // string staying alive.
    return [mod_id](const nlohmann::json& document) {
        if (!document.is_object()) {
            return false;
        }
        auto id = document.find("mod_id");
        auto storage = document.find("storage");
        // The order matters: get_ref throws when the value is not a string, so a document with
        // "mod_id": 5 has to be turned away by is_string before the comparison.
        return id != document.end() && id->is_string() && id->get_ref<const std::string&>() == mod_id &&
               storage != document.end() && storage->is_object();
    };
}

}  // namespace

OpenErrorCode ModManager::open_mod_from_path(const std::filesystem::path& path, std::string& detail,
                                             const std::vector<std::size_t>& content_types, bool requires_manifest) {
    ManifestInfo manifest;
    // Set before the package is opened, because open_mod_package takes the id of a mod without a
    // manifest from this path.
    manifest.mod_root_path = path;
    detail.clear();
    std::error_code ec;
    // The overload with an error code reports a failed query through ec instead of throwing, and
    // this one status answers all the type checks below.
    std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) {
        return OpenErrorCode::DoesNotExist;
    }
    if (std::filesystem::is_regular_file(status)) {
        std::string error;
        manifest.file_handle = ZipModFileHandle::open_file(path, error);
        if (!manifest.file_handle) {
            // Only the exact text "file" from open_file selects FileError; any other text is
            // reported as InvalidZip.
            return error == "file" ? OpenErrorCode::FileError : OpenErrorCode::InvalidZip;
        }
    } else if (std::filesystem::is_directory(status)) {
        manifest.file_handle = std::make_unique<LooseModFileHandle>(path);
    } else {
        return OpenErrorCode::NotAFileOrFolder;
    }
    return open_mod_package(std::move(manifest), detail, content_types, requires_manifest);
}

// Memory has no path, so mod_root_path stays empty and any failure to open the data is reported as
// InvalidZip.
OpenErrorCode ModManager::open_mod_from_memory(const std::uint8_t* data, std::size_t size, std::string& detail,
                                               const std::vector<std::size_t>& content_types, bool requires_manifest) {
    ManifestInfo manifest;
    detail.clear();
    manifest.file_handle = ZipModFileHandle::open_memory(data, size);
    if (!manifest.file_handle) {
        return OpenErrorCode::InvalidZip;
    }
    return open_mod_package(std::move(manifest), detail, content_types, requires_manifest);
}

// Takes the manifest by value and owns its file handle, so a refused package is closed on return.
// On failure detail names the offending id where there is one.
OpenErrorCode ModManager::open_mod_package(ManifestInfo manifest, std::string& detail,
                                           const std::vector<std::size_t>& content_types, bool requires_manifest) {
    config::Config config;
    bool found = false;
    std::vector<std::uint8_t> manifest_bytes = manifest.file_handle->read_entry("mod.json", found);
    if (found) {
        if (OpenErrorCode code = parse_manifest(manifest_bytes, manifest, detail, config); code != OpenErrorCode::Good) {
            return code;
        }
    } else if (requires_manifest) {
        return OpenErrorCode::NoManifest;
    } else {
        // A mod without a manifest counts for every registered game, so the game check further
        // down cannot refuse it.
        for (const auto& [game_id, index] : game_indices_) {
            manifest.mod_game_ids.push_back(game_id);
        }
        const std::filesystem::path& path = manifest.mod_root_path;
        std::error_code ec;
        // A folder keeps its whole name while a file loses its last extension: the folder
        // "my.pack" and the file "my.pack.zip" both get the id "my.pack".
        manifest.mod_id = (std::filesystem::is_directory(path, ec) ? path.filename() : path.stem()).string();
        manifest.display_name = manifest.mod_id;
        manifest.authors = {"Unknown"};
    }

    // insert reports false when the id was already in the set. The id is recorded before the game
    // check, so a package refused with WrongGame still holds its id, and a later one with the same
    // id gets DuplicateMod until the next scan.
    if (!mod_ids_seen_.insert(manifest.mod_id).second) {
        detail = manifest.mod_id;
        return OpenErrorCode::DuplicateMod;
    }

    std::vector<std::size_t> game_indices;
    // One unregistered game refuses the whole mod, even when its other games are known.
    for (const std::string& game_id : manifest.mod_game_ids) {
        auto it = game_indices_.find(game_id);
        if (it == game_indices_.end()) {
            detail = game_id;
            return OpenErrorCode::WrongGame;
        }
        game_indices.push_back(it->second);
    }

    std::vector<std::size_t> present;
    // Ids are used directly as indexes into content_types_, so the ids a caller passes must come
    // from that table.
    auto test_type = [&](std::size_t id) {
        if (manifest.file_handle->has_entry(content_types_[id].content_filename)) {
            present.push_back(id);
        }
    };
    // An empty list means no restriction: every registered content type is tested.
    if (content_types.empty()) {
        for (std::size_t id = 0; id < content_types_.size(); id++) test_type(id);
    } else {
        for (std::size_t id : content_types) test_type(id);
    }

    config.set_id(manifest.mod_id);
    config.set_mod_version(manifest.version.to_string());
    std::filesystem::path config_folder;
    {
        // The path is copied under the mutex and used after its release, so the storage is read
        // without holding up other users of the manager.
        std::lock_guard lock(manager_mutex_);
        config_folder = mod_config_folder_;
    }
    if (!config_folder.empty()) {
        config::load_storage(config, config_folder, storage_validator(manifest.mod_id));
    }

    std::vector<std::uint8_t> thumbnail;
    // The first name found wins, so a package with both files shows thumb.dds.
    for (const char* name : {"thumb.dds", "thumb.png"}) {
        bool thumb_found = false;
        thumbnail = manifest.file_handle->read_entry(name, thumb_found);
        if (thumb_found) {
            break;
        }
    }

    // manifest is moved from here, so everything that reads its id, version or file handle has to
    // come earlier.
    add_opened_mod(std::move(manifest), std::move(config), std::move(game_indices), std::move(present),
                   std::move(thumbnail));
    return OpenErrorCode::Good;
}

std::vector<ModOpenError> ModManager::scan_mod_folder(const std::filesystem::path& mods_folder) {
    {
        // The tables are emptied together under one lock, so they stay consistent with each other.
        // The lock ends with this block because open_mod_package takes the same mutex.
        std::lock_guard lock(manager_mutex_);
        opened_mods_.clear();
        opened_mods_by_id_.clear();
        opened_mods_by_path_.clear();
        mod_order_.clear();
        mod_order_index_.clear();
        mod_ids_seen_.clear();
        enabled_mods_.clear();
        auto_enabled_mods_.clear();
    }
    std::vector<ModOpenError> failures;
    std::error_code ec;
    // A folder that cannot be opened sets ec, which skips the loop and gives an empty list. An
    // error while advancing ends the scan but keeps the failures found so far.
    std::filesystem::directory_iterator it(mods_folder, std::filesystem::directory_options::skip_permission_denied, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::filesystem::path& path = it->path();
        std::error_code type_error;
        std::filesystem::file_status status = std::filesystem::status(path, type_error);
        std::string stem = path.stem().string();
        std::string extension = path.extension().string();
        const ModContainerType* container = nullptr;
        // A folder has no extension to look up. The empty list lets it hold any content type, and
        // true makes its manifest compulsory.
        ModContainerType folder_type{{}, true};
        if (!type_error && std::filesystem::is_regular_file(status)) {
            // extension() keeps the dot, so "pack.zip" is looked up as ".zip".
            auto found = container_types_.find(extension);
            container = found == container_types_.end() ? nullptr : &found->second;
        } else if (!type_error && std::filesystem::is_directory(status)) {
            container = &folder_type;
        }
        if (container == nullptr) {
            std::printf("Skipping non-mod %s%s\n", stem.c_str(), extension.c_str());
            continue;
        }
        std::printf("Opening mod %s\n", stem.c_str());
        // Flushed before the open, so the log names the mod even if opening it ends the process.
        std::fflush(stdout);
        std::string detail;
        OpenErrorCode code = open_mod_from_path(path, detail, container->supported_content_types, container->requires_manifest);
        if (code != OpenErrorCode::Good) {
            failures.push_back({path, code, detail});
        }
    }
    std::fflush(stdout);
    return failures;
}

}  // namespace recomp::mods
