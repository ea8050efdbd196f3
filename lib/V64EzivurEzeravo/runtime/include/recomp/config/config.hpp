#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

// A mod's configuration: the options its manifest declares, their current values, the states that
// option dependencies derive from those values, and the storage file that keeps the values between
// runs ("<mod id>.json" in the configuration folder's "mod_config" folder).
//
// A Config has no lock of its own. The mod manager guards reads of values and the building of the
// storage document with its configuration mutex; save_storage touches only the file name and flags
// and runs on the configuration saving thread.
namespace recomp::config {

enum class OptionType : std::int32_t {
    None = 0,
    Enum = 1,
    Number = 2,
    String = 3,
    Bool = 4,
};

// One value, in tag order: none, an Enum option's choice value, a Number, a String, a Bool. Two
// values are equal when their tags and contents are (NaN is never equal).
using ConfigValue = std::variant<std::monostate, std::uint32_t, double, std::string, bool>;

struct ConfigOptionEnumEntry {
    std::uint32_t value = 0;
    std::string key;
    std::string name;
};

struct ConfigOptionEnum {
    std::vector<ConfigOptionEnumEntry> options;
    std::uint32_t default_value = 0;

    // The entry whose key equals text with ASCII letters folded to one case, or null.
    const ConfigOptionEnumEntry* find_key_folded(std::string_view text) const;
    const ConfigOptionEnumEntry* find_value(std::uint32_t value) const;
};

struct ConfigOptionNumber {
    double min = 0.0;
    double max = 0.0;
    double step = 0.0;
    std::int32_t precision = 0;  // 0: the stored value is an integer
    bool percent = false;
    double default_value = 0.0;
};

struct ConfigOptionString {
    std::string default_value;
};

struct ConfigOptionBool {
    bool default_value = false;
};

using ConfigOptionVariant =
    std::variant<std::monostate, ConfigOptionEnum, ConfigOptionNumber, ConfigOptionString, ConfigOptionBool>;

struct ConfigOption {
    std::string id;
    std::string name;
    std::string description;
    std::uint32_t flags = 0;  // non-zero keeps the hidden state out of hidden_from updates
    OptionType type = OptionType::None;
    ConfigOptionVariant variant;

    // The option's default as a value of its type (none for an option without a type).
    ConfigValue default_value() const;
};

// One dependency table: which options depend on each source option, and each dependent's match
// values (a dependent is in effect when the source's value equals any of them).
struct ConfigDependencies {
    std::map<std::size_t, std::set<std::size_t>> dependents;
    std::map<std::size_t, std::vector<ConfigValue>> match_values;

    // Adds dependent to source's set and makes values its match list, replacing any earlier list.
    void add_dependency(std::size_t dependent, std::size_t source, std::vector<ConfigValue> values);
};

enum class ConfigChange : std::int32_t {
    DisabledChanged = 0,
    HiddenChanged = 1,
    ValueReverted = 4,
};

enum class ChangeReason : std::int32_t {
    Loaded = 0,
    Reverted = 1,
    Applied = 2,
};

class Config {
public:
    using Storage = std::unordered_map<std::string, ConfigValue>;
    using ChangeCallback = std::function<void(const ConfigValue& new_value, const ConfigValue& old_value, ChangeReason)>;
    using Validator = std::function<bool(const nlohmann::json&)>;

    // A mod configuration: name "Mod Config", the mod flag set, no confirmation.
    Config();

    void set_id(const std::string& id);  // also names the storage file id + ".json"
    void set_mod_version(const std::string& version);
    const std::string& get_id() const { return id_; }
    const std::string& get_name() const { return name_; }
    const std::string& get_file_name() const { return file_name_; }
    const std::string& get_mod_version() const { return mod_version_; }
    bool is_mod_config() const { return mod_flag_; }
    bool is_loaded() const { return loaded_; }
    // Configurations other than a mod's (the storage object alone, in the configuration folder
    // itself) and the confirmation mode (edits wait in a temporary storage until applied).
    void set_mod_flag(bool mod) { mod_flag_ = mod; }
    void set_requires_confirmation(bool confirm) { requires_confirmation_ = confirm; }

    // Appends the option, maps its id to its index and stores its default. A second option of an
    // id already present is appended but the id keeps naming the first (and its stored value).
    void add_option(ConfigOption option);
    const std::vector<ConfigOption>& get_options() const { return options_; }
    std::optional<std::size_t> find_option(const std::string& id) const;

    // The stored value, else the option's default, else none.
    ConfigValue get_option_value(const std::string& id) const;
    ConfigValue lookup_value(const std::string& id, const Storage& storage) const;
    // Stores a value for an option of the configuration (no change for an unknown id), then
    // recomputes the option's dependents. Confirmation mode writes the temporary storage.
    void set_option_value(const std::string& id, ConfigValue value);
    void apply_temp_value(const std::string& id);
    void revert_temp_storage();

    // Reading a stored JSON value for an option: the value when it fits the option, else its default.
    ConfigValue parse_option_value(const ConfigOption& option, const nlohmann::json& value) const;

    // The storage document: for a mod configuration an object with mod_id, mod_version,
    // recomp_version and storage; otherwise the storage object alone.
    nlohmann::json to_json() const;
    nlohmann::json storage_to_json() const;

    ConfigDependencies& disabled_from() { return disabled_from_; }
    ConfigDependencies& hidden_from() { return hidden_from_; }
    const std::set<std::size_t>& disabled_options() const { return disabled_; }
    const std::set<std::size_t>& hidden_options() const { return hidden_; }
    void update_dependents(std::size_t source);
    void update_all_dependents();
    void set_option_hidden(std::size_t option, bool hidden);
    void record_change(std::size_t option, ConfigChange kind);
    const std::vector<std::pair<std::size_t, std::vector<ConfigChange>>>& changes() const { return changes_; }
    void notify_value_changed(const std::string& id, const ConfigValue& new_value, const ConfigValue& old_value,
                              ChangeReason reason);
    void set_change_callback(std::size_t option, ChangeCallback callback);
    void set_loaded_callback(std::function<void()> callback) { on_loaded_ = std::move(callback); }
    void set_saved_callback(std::function<void(bool)> callback) { on_saved_ = std::move(callback); }

    // The storage file's path: the file name in folder (the "mod_config" folder for a mod
    // configuration, the configuration folder otherwise). Empty when the file name would leave
    // the folder (an id with a path separator, "." or ".."); such a configuration is neither
    // read nor written.
    std::filesystem::path storage_path(const std::filesystem::path& folder) const;

private:
    friend bool load_storage(Config& config, const std::filesystem::path& folder, const Validator& validator);
    friend bool save_storage(const Config& config, const std::filesystem::path& folder, const nlohmann::json& document);

    std::string name_;
    std::string id_;
    bool requires_confirmation_ = false;
    std::set<std::size_t> changed_;
    bool loaded_ = false;
    bool mod_flag_ = true;
    std::string file_name_;
    std::string mod_version_;
    std::vector<ConfigOption> options_;
    std::unordered_map<std::string, std::size_t> option_indices_;
    ConfigDependencies disabled_from_;
    ConfigDependencies hidden_from_;
    Storage storage_;
    Storage temp_storage_;
    std::map<std::size_t, ChangeCallback> change_callbacks_;
    std::function<void()> on_loaded_;
    std::function<void(bool)> on_saved_;
    std::vector<std::pair<std::size_t, std::vector<ConfigChange>>> changes_;
    std::set<std::size_t> disabled_;
    std::set<std::size_t> hidden_;
};

// Loads the storage file from folder (see storage_path): the file, or its ".bak" when the file is
// missing or damaged. A damaged file (not JSON) is reported on standard error and kept aside as
// ".damaged", so that the next write cannot put it over the good backup. When neither parses the
// defaults stay and the result is true; when the validator refuses the document the result is
// false, nothing changes and the file is left alone. Any thread that owns the Config.
bool load_storage(Config& config, const std::filesystem::path& folder, const Config::Validator& validator);
// Writes document to the storage file: through path + ".temp", keeping the previous file as
// ".bak". False when a step fails; the previous file (or its backup) stays readable.
bool save_storage(const Config& config, const std::filesystem::path& folder, const nlohmann::json& document);

}  // namespace recomp::config
