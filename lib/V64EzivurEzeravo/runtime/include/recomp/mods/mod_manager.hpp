#pragma once

#include <array>
#include <chrono>
#include <compare>
#include <span>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "recomp/config/config.hpp"
#include "recomp/game_registry.hpp"
#include "recomp/mods/code_handles.hpp"
#include "recomp/mods/error_codes.hpp"
#include "recomp/mods/manifest.hpp"
#include "recomp/mods/mod_callback.hpp"
#include "recomp/mods/mod_files.hpp"
#include "recompiler/live_generator.hpp"
#include "recompiler/module_context.hpp"

// The mod manager: every mod opened from the mods folder with its manifest and configuration, the
// user's order and enabled set, the games mods may target, and the thread that writes mod
// configuration files and mods.json.
//
// Threads and locks, outermost first: the runtime's recomp::mods_mutex (held by every runtime call
// into the manager: registration, the folder scan, the queries behind the mod interface), the
// manager mutex (the opened-mod tables, the order and the enabled sets; taken by the scan while it
// empties and adds, by set_mod_enabled throughout, and by the saver thread), the configuration
// mutex (every mod's Config values). No path takes them in another order. The latest game mode has
// a lock of its own, taken alone.
//
// The saver thread ("mod configuration saver") is started by the constructor and joined by the
// destructor; requests reach it through a lock-free queue. It writes each file concerned once the
// requests have stopped for the quiet period (one second in the program), and a stop request
// writes whatever is still pending before the thread ends, so no change is lost at exit.
//
// Loading (load_enabled_mods), linking and unloading run on the Game Start Thread under
// recomp::mods_mutex before any game thread runs; they rewrite the start of compiled game
// functions' host code while nothing executes it.
namespace recomp::mods {

class ModManager;
struct ModRecord;

// A kind of mod content, present when its marker file is in the package.
struct ModContentType {
    std::string content_filename;
    bool allow_runtime_toggle = false;
    std::function<void(ModManager&, const ModRecord&)> on_enabled;
    std::function<void(ModManager&, const ModRecord&)> on_disabled;
};

// A file extension that marks a mod package: the content types it may carry and whether it needs a
// manifest.
struct ModContainerType {
    std::vector<std::size_t> supported_content_types;
    bool requires_manifest = true;
};

// One opened mod, addressed by its index in the manager's list.
struct ModRecord {
    ManifestInfo manifest;
    config::Config config;
    std::vector<std::size_t> content_types;
    std::vector<std::uint8_t> thumbnail;
    std::vector<std::size_t> game_indices;
    bool runtime_toggleable = true;
    // Filled while the mod's code is loaded.
    std::unique_ptr<ModCodeHandle> code_handle;
    recompiler::ModuleContext recompiler_context;
    std::vector<std::uint32_t> section_load_addresses;  // one N64 address per context section
    std::unordered_map<std::string, std::size_t> exports_by_name;       // -> function index
    std::unordered_map<std::string, RecompiledFunction*> native_exports;  // from native libraries
    std::unordered_map<std::string, std::size_t> events_by_name;        // -> index among its events
    std::vector<NativeLibrary> native_libraries;

    bool supports_game(std::size_t game_index) const;
    // Name -> function index of every exported function, and name -> index of every event
    // symbol; a repeated name keeps its first entry.
    void build_export_table();
    void build_event_table();
    // Loads one native library beside the mod file and takes its exports.
    CodeLoadErrorCode load_native_library(const NativeLibraryManifest& library, std::string& detail);
    // The host function of an export of this mod (its code, then its native libraries).
    bool find_export(const std::string& name, ModFunction& out) const;
};

// One hooked game function point: its section's ROM address, its vram and whether the hook
// runs at its return.
struct HookDefinition {
    std::uint32_t section_rom = 0;
    std::uint32_t function_vram = 0;
    bool at_return = false;
    auto operator<=>(const HookDefinition&) const = default;
};

// One hook to be compiled into a regenerated game function, with its slot. Lists of them are
// sorted by section ROM address, then vram.
struct HookListEntry {
    HookDefinition definition;
    std::size_t slot = 0;
};

// A game function replaced by a mod: the host bytes found at its start and the replacing mod.
struct ReplacedFunction {
    std::array<std::uint8_t, 16> original_code{};
    std::string mod_id;
};

struct ModVersion {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t patch = 0;
    std::string label;
};

// The summary of an opened mod handed to callers.
struct ModDetails {
    std::string mod_id;
    std::string display_name;
    std::string description;
    std::string short_description;
    ModVersion version;
    std::vector<std::string> authors;
    std::vector<Dependency> dependencies;
    bool runtime_toggleable = false;
    bool enabled_by_default = true;
    bool custom_gamemode = false;
};

// One mod that failed to open: its path (or, for a mod in memory, its id), the code and the detail.
struct ModOpenError {
    std::filesystem::path mod_path;
    OpenErrorCode error = OpenErrorCode::Good;
    std::string error_param;
};

// One load error: the mod, the code and the detail.
struct ModLoadErrorDetails {
    std::string mod_id;
    LoadErrorCode error = LoadErrorCode::Good;
    std::string error_param;
};

// Requests of the saver thread, in tag order.
struct ModConfigQueueSaveMod {
    std::string mod_id;  // that mod's configuration file must be written
};
struct ModConfigQueueSave {};          // mods.json must be written
struct ModConfigQueueEnd {};           // write what is pending, then stop
struct ModConfigSetLatestGamemode {};  // the latest game mode changed; mods.json must be written
using ModConfigQueueItem = std::variant<ModConfigQueueSaveMod, ModConfigQueueSave, ModConfigQueueEnd, ModConfigSetLatestGamemode>;

inline constexpr std::size_t kNotInModOrder = static_cast<std::size_t>(-1);

class ModManager final : public ModOrderLookup {
public:
    // Registers the code content type ("mod_syms.bin") and the ROM-patch content type
    // ("patch.bps"), the container type "nrm" (any content, manifest required), then starts the
    // saver thread. quiet_period: how long requests must stop before the saver writes.
    explicit ModManager(std::chrono::milliseconds quiet_period = std::chrono::milliseconds(1000));
    // Stops the saver (which first writes what is pending) and joins it.
    ~ModManager();
    ModManager(const ModManager&) = delete;
    ModManager& operator=(const ModManager&) = delete;

    // ---- registration and settings (the runtime, under recomp::mods_mutex) ----
    // Gives the id the next game index; an id already registered keeps its index.
    std::size_t register_game_id(const std::string& game_id);
    void set_mod_list_path(const std::filesystem::path& path);
    void set_mod_config_folder(const std::filesystem::path& path);
    // Stores the id and asks the saver to rewrite mods.json. Any thread.
    void set_latest_game_mode(const std::string& game_mode_id);
    std::string latest_game_mode() const;
    // False when a content type id is unknown, the extension holds a '.', or it is registered.
    bool register_container_type(const std::string& extension, const std::vector<std::size_t>& content_types,
                                 bool requires_manifest);
    std::size_t code_content_type() const { return code_content_type_id_; }
    std::size_t rom_patch_content_type() const { return rom_patch_content_type_id_; }

    // ---- opening and discovery (the scanning thread) ----
    OpenErrorCode open_mod_from_path(const std::filesystem::path& path, std::string& detail,
                                     const std::vector<std::size_t>& content_types, bool requires_manifest);
    // The bytes must stay valid while the mod is open.
    OpenErrorCode open_mod_from_memory(const std::uint8_t* data, std::size_t size, std::string& detail,
                                       const std::vector<std::size_t>& content_types, bool requires_manifest);
    // Drops every opened mod, then opens each candidate of the folder (not recursively): folders,
    // and files whose extension is a registered container type. Returns the failures.
    std::vector<ModOpenError> scan_mod_folder(const std::filesystem::path& mods_folder);
    // Reads mods.json (or its backup) and applies the saved order and enabled set; a missing or
    // damaged list leaves every mod at its manifest's default.
    void apply_saved_mod_settings();
    // Enables or disables an opened mod (and, through the dependency walk, the mods it requires);
    // save asks the saver to rewrite mods.json. An unknown id or a refused change does nothing.
    void set_mod_enabled(const std::string& mod_id, bool enabled, bool save);
    bool is_mod_enabled(const std::string& mod_id) const;       // in effect: enabled or auto-enabled
    bool is_mod_auto_enabled(const std::string& mod_id) const;
    std::set<std::string> enabled_mod_ids() const;               // the user's choice

    // ---- the opened mods (callers hold recomp::mods_mutex) ----
    std::size_t num_opened_mods() const;
    std::vector<std::string> mod_ids_in_order() const;
    void rebuild_mod_order_index();
    std::size_t get_mod_order_index(std::size_t mod_index) const override;  // kNotInModOrder when not ordered
    std::optional<ModDetails> get_mod_summary_by_id(const std::string& mod_id) const;
    // The stored value, else the default, else none (also for an index out of range).
    config::ConfigValue get_config_value(std::size_t mod_index, const std::string& option_id) const;
    // These four take an index mod code was given; they do not check it.
    const std::string& get_display_name(std::size_t mod_index) const;
    const std::string& get_mod_id(std::size_t mod_index) const;
    const std::filesystem::path& get_mod_path(std::size_t mod_index) const;
    ModVersion get_mod_version(std::size_t mod_index) const;
    // 0 met, 1 not declared by the mod, 2 no loaded mod has that id, 3 the loaded one is older.
    std::int32_t dependency_status(std::size_t mod_index, const std::string& dependency_id) const;

    // (dependency id, function name) of an import of a mod's code.
    std::pair<std::string, std::string> get_import_info(std::size_t mod_index, std::size_t import_index) const;

    // ---- loading (the Game Start Thread, under recomp::mods_mutex) ----
    // Checks, patches the ROM with at most one mod, places every code mod from start_address on,
    // links the mods and hooks the game; the errors of the first failing step (empty: loaded).
    // used_bytes: RDRAM bytes taken by mod code.
    std::vector<ModLoadErrorDetails> load_enabled_mods(const GameRegistration& game, const std::string& game_mode_id,
                                                       std::uint8_t* rdram, std::uint32_t start_address,
                                                       std::uint32_t& used_bytes);
    // Puts back the game functions the mods replaced or hooked and forgets the loaded mods, their
    // hooks, events and trampolines. Mod code and handles stay.
    void unload_mods();
    bool game_is_loaded() const { return game_loaded(); }
    // The mod records by index (tests and the loader's steps).
    ModRecord& opened_mod(std::size_t mod_index) { return opened_mods_[mod_index]; }

    // ---- the saver thread's queue ----
    void queue_mod_config_save(const std::string& mod_id);
    // Files the saver has written (mods.json and configuration files), and a wait for a count, for
    // diagnostics and tests. The wait returns false when timeout passes first.
    std::uint64_t saver_write_count() const;
    bool wait_for_saver_writes(std::uint64_t count, std::chrono::milliseconds timeout) const;

private:
    friend void mod_config_saver_thread(ModManager* manager);
    friend CodeLoadErrorCode load_mod_code(ModManager& manager, std::uint8_t* rdram,
                                           const SectionsByRomMap& game_sections, ModRecord& mod,
                                           std::uint32_t load_address, bool rom_available, std::uint32_t& used_bytes);
    friend CodeLoadErrorCode create_mod_code_handle(ModManager& manager, std::uint8_t* rdram, ModRecord& mod,
                                                    std::uint32_t first_event_index, std::string& detail);
    friend CodeLoadErrorCode resolve_mod_dependencies(ModManager& manager, ModRecord& mod, std::size_t mod_index,
                                                      const PatchedFunctionMap& patched, std::string& detail);
    friend void apply_hooks(ModManager& manager, std::vector<ModLoadErrorDetails>& errors,
                            const std::vector<HookListEntry>& hooks, const SectionsByRomMap& game_sections,
                            const PatchedFunctionMap& patched, std::span<const std::uint8_t> rom);
    friend void check_mod_dependencies(ModManager& manager, ModRecord& mod,
                                       std::vector<std::pair<LoadErrorCode, std::string>>& errors);
    struct SaveQueue;

    std::size_t register_content_type(ModContentType type);
    // Checks the mod's minimum system version, then runs its content types' enabled callbacks.
    LoadErrorCode enable_mod_contents(ModRecord& mod, std::string& detail);
    OpenErrorCode open_mod_package(ManifestInfo manifest, std::string& detail,
                                   const std::vector<std::size_t>& content_types, bool requires_manifest);
    void add_opened_mod(ManifestInfo manifest, config::Config config, std::vector<std::size_t> game_indices,
                        std::vector<std::size_t> content_types, std::vector<std::uint8_t> thumbnail);
    bool game_loaded() const { return loaded_game_index_ != kNotInModOrder; }
    void run_content_callbacks(const ModRecord& mod, bool enabled);
    std::set<std::string> walk_dependencies(const std::string& mod_id, std::set<std::string> auto_enabled,
                                            bool run_callbacks);
    void enqueue(ModConfigQueueItem item);
    void note_saver_write();

    std::vector<ModContentType> content_types_;
    std::map<std::string, ModContainerType> container_types_;
    std::unordered_map<std::string, std::size_t> game_indices_;
    std::vector<ModRecord> opened_mods_;
    std::unordered_map<std::string, std::size_t> opened_mods_by_id_;
    std::map<std::filesystem::path, std::size_t> opened_mods_by_path_;
    std::vector<std::size_t> mod_order_;
    std::vector<std::size_t> mod_order_index_;
    mutable std::mutex manager_mutex_;
    std::unordered_set<std::string> mod_ids_seen_;
    std::set<std::string> enabled_mods_;
    std::set<std::string> auto_enabled_mods_;
    std::unordered_map<std::string, std::size_t> loaded_mods_by_id_;
    std::filesystem::path mod_list_path_;
    std::filesystem::path mod_config_folder_;
    mutable std::mutex config_mutex_;
    std::vector<std::size_t> code_load_order_;
    std::size_t code_content_type_id_ = 0;
    std::size_t rom_patch_content_type_id_ = 0;
    std::size_t loaded_game_index_ = kNotInModOrder;
    std::map<RecompiledFunction*, ReplacedFunction> replaced_functions_;
    std::map<HookDefinition, std::size_t> hook_definitions_;
    std::vector<bool> hook_slots_served_by_mods_;
    std::vector<recompiler::Trampoline> trampolines_;
    std::size_t event_count_ = 0;
    // The first bytes of every hooked game function before its jump, put back by unload_mods so
    // that no game function reaches hook calls whose slots are gone.
    std::map<RecompiledFunction*, std::array<std::uint8_t, 16>> hooked_function_code_;
    std::unique_ptr<ModCodeHandle> regenerated_game_functions_;
    std::unique_ptr<ModCodeHandle> regenerated_patch_functions_;
    mutable std::mutex latest_game_mode_mutex_;
    std::string latest_game_mode_;

    std::chrono::milliseconds quiet_period_;
    mutable std::mutex saver_count_mutex_;
    mutable std::condition_variable saver_count_changed_;
    std::uint64_t saver_writes_ = 0;
    std::unique_ptr<SaveQueue> save_queue_;
    std::thread saver_thread_;
};

// The saver thread's body (see ModManager).
void mod_config_saver_thread(ModManager* manager);

// Reads mods.json (or its ".bak"): fills the set, the order and, when the member is present, the
// latest game mode. False when neither file parses; nothing is filled then.
bool read_mod_list(const std::filesystem::path& path, std::string& latest_game_mode,
                   std::set<std::string>& enabled_mods, std::vector<std::string>& mod_order);
// Writes mods.json through its ".temp", keeping the previous list as ".bak". Saver thread.
bool write_mod_list(const std::filesystem::path& path, const std::string& latest_game_mode,
                    const std::set<std::string>& enabled_mods, const std::vector<std::string>& mod_order);

// The process's one mod manager, made at its first use (only a game registered with a mod game id
// uses it, so a program without mods runs no saver thread) and destroyed at exit.
ModManager& mod_manager();

}  // namespace recomp::mods

namespace recomp {
// The runtime's lock around every call into the mod manager.
std::mutex& mods_mutex();
}  // namespace recomp
