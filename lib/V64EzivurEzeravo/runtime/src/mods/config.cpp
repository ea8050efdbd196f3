#include "recomp/config/config.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "recomp/game_code.hpp"
#include "recomp/mods/json_files.hpp"
#include "recomp/runtime_state.hpp"

namespace recomp::config {
namespace {

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_folded(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return fold(x) == fold(y); });
}

bool plain_file_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos &&
           name.find('\0') == std::string::npos;
}

}  // namespace

const ConfigOptionEnumEntry* ConfigOptionEnum::find_key_folded(std::string_view text) const {
    for (const ConfigOptionEnumEntry& entry : options) {
        if (equal_folded(entry.key, text)) {
            return &entry;
        }
    }
    return nullptr;
}

const ConfigOptionEnumEntry* ConfigOptionEnum::find_value(std::uint32_t value) const {
    for (const ConfigOptionEnumEntry& entry : options) {
        if (entry.value == value) {
            return &entry;
        }
    }
    return nullptr;
}

ConfigValue ConfigOption::default_value() const {
    switch (type) {
        case OptionType::Enum: return std::get<ConfigOptionEnum>(variant).default_value;
        case OptionType::Number: return std::get<ConfigOptionNumber>(variant).default_value;
        case OptionType::String: return std::get<ConfigOptionString>(variant).default_value;
        case OptionType::Bool: return std::get<ConfigOptionBool>(variant).default_value;
        default: return std::monostate{};
    }
}

void ConfigDependencies::add_dependency(std::size_t dependent, std::size_t source, std::vector<ConfigValue> values) {
    dependents[source].insert(dependent);
    match_values[dependent] = std::move(values);
}

Config::Config() : name_("Mod Config") {}

void Config::set_id(const std::string& id) {
    id_ = id;
    file_name_ = id + ".json";
}

void Config::set_mod_version(const std::string& version) { mod_version_ = version; }

void Config::add_option(ConfigOption option) {
    std::size_t index = options_.size();
    ConfigValue value = option.default_value();
    option_indices_.emplace(option.id, index);
    storage_.emplace(option.id, value);
    if (requires_confirmation_) {
        temp_storage_.emplace(option.id, value);
    }
    options_.push_back(std::move(option));
}

std::optional<std::size_t> Config::find_option(const std::string& id) const {
    auto it = option_indices_.find(id);
    if (it == option_indices_.end()) {
        return std::nullopt;
    }
    return it->second;
}

ConfigValue Config::get_option_value(const std::string& id) const { return lookup_value(id, storage_); }

ConfigValue Config::lookup_value(const std::string& id, const Storage& storage) const {
    if (auto it = storage.find(id); it != storage.end()) {
        return it->second;
    }
    if (std::optional<std::size_t> index = find_option(id)) {
        return options_[*index].default_value();
    }
    return std::monostate{};
}

void Config::set_option_value(const std::string& id, ConfigValue value) {
    std::optional<std::size_t> index = find_option(id);
    if (!index) {
        return;
    }
    if (requires_confirmation_) {
        temp_storage_[id] = std::move(value);
        changed_.insert(*index);
    } else {
        storage_[id] = std::move(value);
    }
    update_dependents(*index);
}

void Config::apply_temp_value(const std::string& id) {
    if (!requires_confirmation_) {
        return;
    }
    ConfigValue old_value = lookup_value(id, storage_);
    ConfigValue new_value = lookup_value(id, temp_storage_);
    storage_[id] = new_value;
    notify_value_changed(id, new_value, old_value, ChangeReason::Applied);
}

void Config::revert_temp_storage() {
    if (!requires_confirmation_) {
        return;
    }
    changed_.clear();
    for (const ConfigOption& option : options_) {
        ConfigValue old_value = lookup_value(option.id, temp_storage_);
        ConfigValue stored = lookup_value(option.id, storage_);
        temp_storage_[option.id] = stored;
        notify_value_changed(option.id, stored, old_value, ChangeReason::Reverted);
    }
    for (std::size_t i = 0; i < options_.size(); i++) {
        record_change(i, ConfigChange::ValueReverted);
    }
    update_all_dependents();
}

ConfigValue Config::parse_option_value(const ConfigOption& option, const nlohmann::json& value) const {
    switch (option.type) {
        case OptionType::Enum: {
            const auto& details = std::get<ConfigOptionEnum>(option.variant);
            if (value.is_string()) {
                const std::string& text = value.get_ref<const std::string&>();
                for (const ConfigOptionEnumEntry& entry : details.options) {
                    if (entry.key == text) {
                        return entry.value;
                    }
                }
            }
            return details.default_value;
        }
        case OptionType::Number:
            if (value.is_number()) {
                return value.get<double>();
            }
            return std::get<ConfigOptionNumber>(option.variant).default_value;
        case OptionType::String:
            if (value.is_string()) {
                return value.get<std::string>();
            }
            return std::get<ConfigOptionString>(option.variant).default_value;
        case OptionType::Bool:
            if (value.is_boolean()) {
                return value.get<bool>();
            }
            return std::get<ConfigOptionBool>(option.variant).default_value;
        default: return std::monostate{};
    }
}

nlohmann::json Config::storage_to_json() const {
    nlohmann::json storage = nlohmann::json::object();
    for (const ConfigOption& option : options_) {
        ConfigValue value = lookup_value(option.id, storage_);
        switch (option.type) {
            case OptionType::Enum:
                if (const auto* v = std::get_if<std::uint32_t>(&value)) {
                    if (const ConfigOptionEnumEntry* entry = std::get<ConfigOptionEnum>(option.variant).find_value(*v)) {
                        storage[option.id] = entry->key;
                    }
                }
                break;
            case OptionType::Number:
                if (const auto* v = std::get_if<double>(&value)) {
                    if (std::get<ConfigOptionNumber>(option.variant).precision == 0) {
                        storage[option.id] = recomp::trunc_to_s32(*v);
                    } else {
                        storage[option.id] = *v;
                    }
                }
                break;
            case OptionType::String:
                if (const auto* v = std::get_if<std::string>(&value)) {
                    storage[option.id] = *v;
                }
                break;
            case OptionType::Bool:
                if (const auto* v = std::get_if<bool>(&value)) {
                    storage[option.id] = *v;
                }
                break;
            default: break;
        }
    }
    return storage;
}

nlohmann::json Config::to_json() const {
    if (!mod_flag_) {
        return storage_to_json();
    }
    nlohmann::json document = nlohmann::json::object();
    document["mod_id"] = id_;
    document["mod_version"] = mod_version_;
    document["recomp_version"] = recomp::project_version().to_string();
    document["storage"] = storage_to_json();
    return document;
}

void Config::update_dependents(std::size_t source) {
    if (source >= options_.size()) {
        return;
    }
    const std::string& source_id = options_[source].id;
    ConfigValue source_value = lookup_value(source_id, requires_confirmation_ ? temp_storage_ : storage_);
    auto matches = [&](const ConfigDependencies& table, std::size_t dependent) {
        auto it = table.match_values.find(dependent);
        if (it == table.match_values.end()) {
            return false;
        }
        return std::find(it->second.begin(), it->second.end(), source_value) != it->second.end();
    };
    if (auto it = disabled_from_.dependents.find(source); it != disabled_from_.dependents.end()) {
        for (std::size_t dependent : it->second) {
            bool disable = matches(disabled_from_, dependent);
            bool disabled = disabled_.count(dependent) != 0;
            if (disable != disabled) {
                if (disable) {
                    disabled_.insert(dependent);
                } else {
                    disabled_.erase(dependent);
                }
                record_change(dependent, ConfigChange::DisabledChanged);
            }
        }
    }
    if (auto it = hidden_from_.dependents.find(source); it != hidden_from_.dependents.end()) {
        for (std::size_t dependent : it->second) {
            set_option_hidden(dependent, matches(hidden_from_, dependent));
        }
    }
}

void Config::update_all_dependents() {
    for (std::size_t i = 0; i < options_.size(); i++) {
        update_dependents(i);
    }
}

void Config::set_option_hidden(std::size_t option, bool hidden) {
    if (option >= options_.size() || options_[option].flags != 0) {
        return;
    }
    bool is_hidden = hidden_.count(option) != 0;
    if (hidden == is_hidden) {
        return;
    }
    if (hidden) {
        hidden_.insert(option);
    } else {
        hidden_.erase(option);
    }
    record_change(option, ConfigChange::HiddenChanged);
}

void Config::record_change(std::size_t option, ConfigChange kind) {
    for (auto& [index, kinds] : changes_) {
        if (index == option) {
            kinds.push_back(kind);
            return;
        }
    }
    changes_.emplace_back(option, std::vector<ConfigChange>{kind});
}

void Config::notify_value_changed(const std::string& id, const ConfigValue& new_value, const ConfigValue& old_value,
                                  ChangeReason reason) {
    std::optional<std::size_t> index = find_option(id);
    if (!index) {
        return;
    }
    auto it = change_callbacks_.find(*index);
    if (it == change_callbacks_.end() || !it->second) {
        return;
    }
    if (reason == ChangeReason::Loaded || new_value != old_value) {
        it->second(new_value, old_value, reason);
    }
}

void Config::set_change_callback(std::size_t option, ChangeCallback callback) {
    change_callbacks_[option] = std::move(callback);
}

std::filesystem::path Config::storage_path(const std::filesystem::path& folder) const {
    if (!plain_file_name(file_name_)) {
        return {};
    }
    return folder / file_name_;
}

bool load_storage(Config& config, const std::filesystem::path& folder, const Config::Validator& validator) {
    std::filesystem::path path = config.storage_path(folder);
    std::optional<nlohmann::json> document;
    if (!path.empty()) {
        document = recomp::mods::read_json_file_or_backup(path);
    }
    if (!document) {
        if (config.requires_confirmation_) {
            config.revert_temp_storage();
        }
        if (!config.mod_flag_ && !path.empty()) {
            if (config.requires_confirmation_) {
                for (const ConfigOption& option : config.options_) {
                    config.apply_temp_value(option.id);
                }
                config.changed_.clear();
            }
            save_storage(config, folder, config.to_json());
        }
        config.changes_.clear();
        config.loaded_ = true;
        return true;
    }
    if (validator && !validator(*document)) {
        return false;
    }
    static const nlohmann::json kNull;
    const nlohmann::json* storage = &*document;
    if (config.mod_flag_) {
        auto it = document->find("storage");
        storage = (it != document->end()) ? &*it : &kNull;
    }
    for (const ConfigOption& option : config.options_) {
        const nlohmann::json* member = &kNull;
        if (storage->is_object()) {
            if (auto it = storage->find(option.id); it != storage->end()) {
                member = &*it;
            }
        }
        ConfigValue value = config.parse_option_value(option, *member);
        config.storage_[option.id] = value;
        if (config.requires_confirmation_) {
            config.temp_storage_[option.id] = value;
        }
        config.notify_value_changed(option.id, value, value, ChangeReason::Loaded);
    }
    config.update_all_dependents();
    config.changes_.clear();
    config.loaded_ = true;
    if (config.on_loaded_) {
        config.on_loaded_();
    }
    return true;
}

bool save_storage(const Config& config, const std::filesystem::path& folder, const nlohmann::json& document) {
    std::filesystem::path path = config.storage_path(folder);
    bool saved = !path.empty() && recomp::mods::write_json_file(path, document);
    if (config.on_saved_) {
        config.on_saved_(saved);
    }
    return saved;
}

}  // namespace recomp::config
