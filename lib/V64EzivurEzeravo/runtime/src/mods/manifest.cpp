/*
 * Turns a mod's manifest JSON into a ManifestInfo and its configuration schema into options,
 * reporting the first problem as an error code with a detail string. The readers run in a fixed
 * order, each only if those before it succeeded, and most of them share one lookup that checks
 * presence and type; the manifest and the schema differ in the codes they pass to it. Options are
 * read in two passes, because one option may depend on another that is listed later. Results are
 * stored as reading proceeds, so after a failure the manifest and config may be partly filled.
 */
#include "recomp/mods/manifest.hpp"

#include <optional>

#include <nlohmann/json.hpp>

#include "recomp/game_code.hpp"

namespace recomp::mods {
namespace {

using nlohmann::json;
using config::ConfigOption;
using config::ConfigValue;
using config::OptionType;

// Plain range tests keep the result independent of the locale and accept a negative char, which
// the standard isalpha does not allow.
bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// The member key of object, or null when absent.
const json* member(const json& object, const char* key) {
    // The returned pointer refers into object and is valid only as long as that document lives
    // unchanged.
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// An empty array passes, since no element fails the test.
bool is_string_array(const json& value) {
    if (!value.is_array()) {
        return false;
    }
    for (const json& element : value) {
        if (!element.is_string()) {
            return false;
        }
    }
    return true;
}

// get<std::string>() throws on any other type, so callers check the array with is_string_array
// first.
std::vector<std::string> strings_of(const json& array) {
    std::vector<std::string> out;
    for (const json& element : array) {
        out.push_back(element.get<std::string>());
    }
    return out;
}

// A member of object (which may be any value): absent is fine unless required (missing);
// present it must pass is_type (else wrong). The detail of a failure is the key.
template <typename IsType>
OpenErrorCode find_member(const json& object, const char* key, bool required, IsType is_type, OpenErrorCode missing,
                          OpenErrorCode wrong, const json*& out, std::string& detail) {
    // A value that is not an object counts as having no members. A schema option written as 5
    // therefore fails with its required "id" missing, not with a wrong type.
    out = object.is_object() ? member(object, key) : nullptr;
    if (out == nullptr) {
        if (required) {
            detail = key;
            return missing;
        }
        // Good with a null out means the optional member is absent, so callers must test the
        // pointer before using it.
        return OpenErrorCode::Good;
    }
    // A member present with the value null fails the type tests in use here; it does not count as
    // absent.
    if (!is_type(*out)) {
        detail = key;
        return wrong;
    }
    return OpenErrorCode::Good;
}

constexpr auto kIsString = [](const json& v) { return v.is_string(); };
// Accepts integers and fractions alike.
constexpr auto kIsNumber = [](const json& v) { return v.is_number(); };
constexpr auto kIsBool = [](const json& v) { return v.is_boolean(); };
constexpr auto kIsStringArray = [](const json& v) { return is_string_array(v); };

// The manifest's member readers: each returns Good or the code with detail set to the key.
template <typename IsType>
OpenErrorCode manifest_member(const json& root, const char* key, bool required, IsType is_type, const json*& out,
                              std::string& detail) {
    return find_member(root, key, required, is_type, OpenErrorCode::MissingManifestField,
                       OpenErrorCode::IncorrectManifestFieldType, out, detail);
}

OpenErrorCode read_string(const json& root, const char* key, bool required, std::string& out, std::string& detail) {
    const json* value = nullptr;
    OpenErrorCode code = manifest_member(root, key, required, kIsString, value, detail);
    // When the member is absent, out keeps what the caller put there, so defaults set in the
    // manifest survive.
    if (code == OpenErrorCode::Good && value != nullptr) {
        out = value->get<std::string>();
    }
    return code;
}

OpenErrorCode read_version(const json& root, const char* key, OpenErrorCode invalid, ProjectVersion& out,
                           std::string& detail) {
    std::string text;
    // The version is required, so after Good the text really came from the manifest.
    if (OpenErrorCode code = read_string(root, key, true, text, detail); code != OpenErrorCode::Good) {
        return code;
    }
    if (!recomp::parse_project_version(text, out)) {
        // Here the detail is the rejected version text, not the key as for missing or mistyped
        // members.
        detail = text;
        return invalid;
    }
    return OpenErrorCode::Good;
}

OpenErrorCode read_bool(const json& root, const char* key, bool& out, std::string& detail) {
    const json* value = nullptr;
    OpenErrorCode code = manifest_member(root, key, false, kIsBool, value, detail);
    // An absent flag leaves the caller's default in place.
    if (code == OpenErrorCode::Good && value != nullptr) {
        out = value->get<bool>();
    }
    return code;
}

// An array of strings: absent leaves out empty (or gives 15 when required).
OpenErrorCode read_strings(const json& root, const char* key, bool required, std::vector<std::string>& out,
                           std::string& detail) {
    const json* value = nullptr;
    OpenErrorCode code = manifest_member(root, key, required, kIsStringArray, value, detail);
    if (code == OpenErrorCode::Good && value != nullptr) {
        out = strings_of(*value);
    }
    return code;
}

// Called once for the required and once for the optional list. Both append to the same vector, and
// only the optional flag tells the entries apart.
OpenErrorCode read_dependencies(const json& root, const char* key, bool optional, ManifestInfo& manifest,
                                std::string& detail) {
    std::vector<std::string> texts;
    if (OpenErrorCode code = read_strings(root, key, false, texts, detail); code != OpenErrorCode::Good) {
        return code;
    }
    for (const std::string& text : texts) {
        Dependency dependency;
        if (!parse_dependency(text, dependency)) {
            detail = text;
            return OpenErrorCode::InvalidDependencyString;
        }
        dependency.optional = optional;
        // The index is the size before the push_back. This line must also come before it, since
        // the move below empties mod_id.
        manifest.dependencies_by_id.emplace(dependency.mod_id, manifest.dependencies.size());
        manifest.dependencies.push_back(std::move(dependency));
    }
    return OpenErrorCode::Good;
}

OpenErrorCode read_native_libraries(const json& root, ManifestInfo& manifest, std::string& detail) {
    const json* value = member(root, "native_libraries");
    if (value == nullptr) {
        return OpenErrorCode::Good;
    }
    // Set ahead of time because two of the failures below report this key; it is cleared again on
    // success.
    detail = "native_libraries";
    if (!value->is_object()) {
        return OpenErrorCode::IncorrectManifestFieldType;
    }
    for (const auto& [name, exports] : value->items()) {
        if (!is_string_array(exports)) {
            return OpenErrorCode::IncorrectManifestFieldType;
        }
        // The name must be a bare file name without any path, and a bad one is reported itself in
        // place of the key.
        if (!is_plain_file_name(name)) {
            detail = name;
            return OpenErrorCode::InvalidManifestSchema;
        }
        manifest.native_libraries.push_back({name, strings_of(exports)});
    }
    detail.clear();
    return OpenErrorCode::Good;
}

// The schema may be absent, but once present it must hold an "options" array, which may be empty.
OpenErrorCode read_config_schema(const json& root, config::Config& config, std::string& detail) {
    const json* schema = member(root, "config_schema");
    if (schema == nullptr) {
        return OpenErrorCode::Good;
    }
    if (!schema->is_object()) {
        detail = "config_schema";
        return OpenErrorCode::IncorrectManifestFieldType;
    }
    const json* options = member(*schema, "options");
    if (options == nullptr) {
        detail = "options";
        return OpenErrorCode::MissingConfigSchemaField;
    }
    if (!options->is_array()) {
        detail = "options";
        return OpenErrorCode::IncorrectManifestFieldType;
    }
    // The first pass adds every option to config and the second resolves dependencies by id. With
    // a single pass, an option hidden by one further down the list would not find it.
    for (const json& option : *options) {
        if (OpenErrorCode code = parse_config_schema(option, config, detail); code != OpenErrorCode::Good) {
            return code;
        }
    }
    for (const json& option : *options) {
        if (OpenErrorCode code = parse_option_dependencies(option, config, detail); code != OpenErrorCode::Good) {
            return code;
        }
    }
    return OpenErrorCode::Good;
}

// ---- the configuration schema ------------------------------------------------------------------

OptionType option_type_named(const std::string& name) {
    // Names are matched exactly, so "enum" gives None, which parse_config_schema then refuses.
    if (name == "Enum") return OptionType::Enum;
    if (name == "Number") return OptionType::Number;
    if (name == "String") return OptionType::String;
    if (name == "Bool") return OptionType::Bool;
    return OptionType::None;
}

// A schema member: absent is fine unless required (9); present must pass is_type (else 10).
template <typename IsType>
OpenErrorCode check_schema_member(const json& option, const char* key, bool required, IsType is_type,
                                  const json*& out, std::string& detail) {
    return find_member(option, key, required, is_type, OpenErrorCode::MissingConfigSchemaField,
                       OpenErrorCode::IncorrectConfigSchemaType, out, detail);
}

OpenErrorCode parse_enum_details(const json& option, config::ConfigOptionEnum& details, std::string& detail) {
    const json* choices = nullptr;
    if (OpenErrorCode code = check_schema_member(option, "options", false, kIsStringArray, choices, detail);
        code != OpenErrorCode::Good) {
        return code;
    }
    if (choices != nullptr) {
        // A choice's value is its position: "Low", "Medium", "High" become 0, 1 and 2. Reordering
        // the choices in a manifest thus changes their numbers.
        for (const json& choice : *choices) {
            const std::string& text = choice.get_ref<const std::string&>();
            // Duplicates are judged by the same folded lookup that later resolves defaults and
            // dependency matches, so a text cannot stand for two entries.
            if (details.find_key_folded(text) != nullptr) {
                detail = "options";
                return OpenErrorCode::DuplicateEnumStrings;
            }
            auto value = static_cast<std::uint32_t>(details.options.size());
            details.options.push_back({value, text, text});
        }
    }
    const json* default_value = nullptr;
    if (OpenErrorCode code = check_schema_member(option, "default", false, kIsString, default_value, detail);
        code != OpenErrorCode::Good) {
        return code;
    }
    if (default_value != nullptr) {
        // The default must name one of the choices read above, so it can only be parsed after
        // them. A default without any choices is an error.
        const config::ConfigOptionEnumEntry* entry = details.find_key_folded(default_value->get_ref<const std::string&>());
        if (entry == nullptr) {
            detail = "default";
            return OpenErrorCode::InvalidConfigSchemaDefault;
        }
        // The entry's number is stored, not the text: a default of "Medium" in the list "Low",
        // "Medium", "High" is kept as 1.
        details.default_value = entry->value;
    }
    return OpenErrorCode::Good;
}

OpenErrorCode parse_number_details(const json& option, config::ConfigOptionNumber& details, std::string& detail) {
    struct Member {
        const char* key;
        bool is_bool;
    };
    const json* values[6] = {};
    // values and kMembers share their index, and the code after the loop uses these positions as
    // plain numbers, so a change in order here must be made there too.
    constexpr Member kMembers[6] = {{"min", false}, {"max", false}, {"step", false},
                                    {"precision", false}, {"percent", true}, {"default", false}};
    for (int i = 0; i < 6; i++) {
        OpenErrorCode code = kMembers[i].is_bool
                                 ? check_schema_member(option, kMembers[i].key, false, kIsBool, values[i], detail)
                                 : check_schema_member(option, kMembers[i].key, false, kIsNumber, values[i], detail);
        if (code != OpenErrorCode::Good) {
            return code;
        }
    }
    // Absent members fall back to the given value, so a schema with only a "max" of 10 gets a
    // minimum, step and default of 0.
    auto number = [&](int i, double fallback) { return values[i] ? values[i]->get<double>() : fallback; };
    details.min = number(0, 0.0);
    details.max = number(1, 0.0);
    details.step = number(2, 0.0);
    // Precision is a whole number, so a fraction is cut off: 2.9 becomes 2.
    details.precision = values[3] ? recomp::trunc_to_s32(values[3]->get<double>()) : 0;
    details.percent = values[4] ? values[4]->get<bool>() : false;
    details.default_value = number(5, 0.0);
    return OpenErrorCode::Good;
}

// The controlling values of one dependency member; empty means invalid.
std::vector<ConfigValue> parse_dependency_matches(const ConfigOption& source, const json& matches) {
    std::vector<ConfigValue> values;
    // An enum source takes an array of choice texts, which are translated to the numbers the
    // option stores.
    if (source.type == OptionType::Enum) {
        if (!is_string_array(matches)) {
            return values;
        }
        const auto& details = std::get<config::ConfigOptionEnum>(source.variant);
        for (const json& text : matches) {
            const config::ConfigOptionEnumEntry* entry = details.find_key_folded(text.get_ref<const std::string&>());
            if (entry == nullptr) {
                break;
            }
            values.emplace_back(entry->value);
        }
    } else if (source.type == OptionType::Bool) {
        // A Bool source takes a single true or false, not an array. Number and String sources
        // match neither branch, so the list stays empty and they cannot control another option.
        if (matches.is_boolean()) {
            values.emplace_back(matches.get<bool>());
        }
    }
    return values;
}

// One of "disabled_from" and "hidden_from": true when absent or valid (and then recorded).
bool parse_option_dependency(const json& option, const char* key, std::size_t dependent, config::Config& config,
                             config::ConfigDependencies& table) {
    const json* dependency = member(option, key);
    if (dependency == nullptr) {
        return true;
    }
    if (!dependency->is_object()) {
        return false;
    }
    const json* id = member(*dependency, "id");
    // Unlike the schema members, every fault here ends in a plain false, and the caller turns it
    // into one code for the whole key.
    if (id == nullptr || !id->is_string()) {
        return false;
    }
    // Finds only options already added to config, which is why this runs after all of them have
    // been parsed.
    std::optional<std::size_t> source = config.find_option(id->get<std::string>());
    const json* matches = member(*dependency, "matches");
    if (!source || matches == nullptr) {
        return false;
    }
    std::vector<ConfigValue> values = parse_dependency_matches(config.get_options()[*source], *matches);
    if (values.empty()) {
        return false;
    }
    // Recorded by option index, not id, so the order of options in config must stay as it is from
    // here on.
    table.add_dependency(dependent, *source, std::move(values));
    return true;
}

}  // namespace

// The single characters "." and "*" are accepted as whole ids. Otherwise the id needs a letter or
// underscore first, then letters, digits or underscores: "my_mod2" passes, while "2mod" and
// "my-mod" fail.
bool validate_dependency_id(std::string_view id) {
    if (id.empty()) {
        return false;
    }
    if (id == "." || id == "*") {
        return true;
    }
    if (!is_ascii_letter(id.front()) && id.front() != '_') {
        return false;
    }
    for (char c : id) {
        if (!is_ascii_letter(c) && !is_ascii_digit(c) && c != '_') {
            return false;
        }
    }
    return true;
}

// The length 4 is given explicitly because the set ends in a NUL character; built from the literal
// alone, the view would stop before it and names containing NUL would pass.
bool is_plain_file_name(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

// Splits "id" or "id:version" at the first colon: "my_mod:1.2.0" gives the id "my_mod" and hands
// "1.2.0" to the version parser. The output may already be changed when false is returned.
bool parse_dependency(const std::string& text, Dependency& out) {
    std::size_t colon = text.find(':');
    // Without a colon, find returns npos and substr takes the whole text as the id.
    std::string_view id = std::string_view(text).substr(0, colon);
    if (!validate_dependency_id(id)) {
        return false;
    }
    out.mod_id = std::string(id);
    out.version = ProjectVersion{};
    // No version leaves the default one set above, whereas a colon with nothing after it, as in
    // "my_mod:", is an error.
    if (colon == std::string::npos) {
        return true;
    }
    std::string_view version = std::string_view(text).substr(colon + 1);
    return !version.empty() && recomp::parse_project_version(version, out.version);
}

// First pass for one option: reads the common members, then those of its type. Dependencies are
// left to parse_option_dependencies.
OpenErrorCode parse_config_schema(const json& option, config::Config& config, std::string& detail) {
    const json* id = nullptr;
    const json* name = nullptr;
    const json* description = nullptr;
    const json* type = nullptr;
    OpenErrorCode code = check_schema_member(option, "id", true, kIsString, id, detail);
    if (code == OpenErrorCode::Good) code = check_schema_member(option, "name", true, kIsString, name, detail);
    if (code == OpenErrorCode::Good) code = check_schema_member(option, "description", false, kIsString, description, detail);
    if (code == OpenErrorCode::Good) code = check_schema_member(option, "type", true, kIsString, type, detail);
    // Past this check id, name and type are not null, because they are required; description still
    // may be.
    if (code != OpenErrorCode::Good) {
        return code;
    }
    ConfigOption parsed;
    parsed.id = id->get<std::string>();
    parsed.name = name->get<std::string>();
    parsed.description = description ? description->get<std::string>() : std::string();
    parsed.type = option_type_named(type->get<std::string>());
    switch (parsed.type) {
        case OptionType::Enum: {
            config::ConfigOptionEnum details;
            // The variant is filled even if this fails, but the check after the switch returns
            // before the option is added.
            code = parse_enum_details(option, details, detail);
            parsed.variant = std::move(details);
            break;
        }
        case OptionType::Number: {
            config::ConfigOptionNumber details;
            code = parse_number_details(option, details, detail);
            parsed.variant = details;
            break;
        }
        case OptionType::String: {
            const json* default_value = nullptr;
            code = check_schema_member(option, "default", false, kIsString, default_value, detail);
            if (code == OpenErrorCode::Good) {
                parsed.variant = config::ConfigOptionString{default_value ? default_value->get<std::string>() : std::string()};
            }
            break;
        }
        case OptionType::Bool: {
            const json* default_value = nullptr;
            code = check_schema_member(option, "default", false, kIsBool, default_value, detail);
            if (code == OpenErrorCode::Good) {
                parsed.variant = config::ConfigOptionBool{default_value ? default_value->get<bool>() : false};
            }
            break;
        }
        // Reached for a type name that is not known, which is reported like a "type" member of the
        // wrong JSON type.
        default:
            detail = "type";
            return OpenErrorCode::IncorrectConfigSchemaType;
    }
    if (code != OpenErrorCode::Good) {
        return code;
    }
    // Added only once every part has parsed, so a faulty option never reaches config, though those
    // before it stay there.
    config.add_option(std::move(parsed));
    return OpenErrorCode::Good;
}

OpenErrorCode parse_option_dependencies(const json& option, config::Config& config, std::string& detail) {
    // Only entries that parse_config_schema accepted reach this point: an object with a string id.
    std::optional<std::size_t> index = config.find_option(option.at("id").get<std::string>());
    if (!index) {
        return OpenErrorCode::Good;
    }
    // The disabling rule is checked first, so if both are invalid only "disabled_from" is
    // reported.
    if (!parse_option_dependency(option, "disabled_from", *index, config, config.disabled_from())) {
        detail = "disabled_from";
        return OpenErrorCode::InvalidDisableOptionDependency;
    }
    if (!parse_option_dependency(option, "hidden_from", *index, config, config.hidden_from())) {
        detail = "hidden_from";
        return OpenErrorCode::InvalidHideOptionDependency;
    }
    return OpenErrorCode::Good;
}

OpenErrorCode parse_manifest(std::span<const std::uint8_t> bytes, ManifestInfo& manifest, std::string& detail,
                             config::Config& config) {
    // The last two arguments turn off exceptions and comments: bad JSON gives a discarded value,
    // and a manifest containing comments does not parse.
    json root = json::parse(bytes.begin(), bytes.end(), nullptr, false, false);
    if (root.is_discarded()) {
        return OpenErrorCode::FailedToParseManifest;
    }
    // Valid JSON with another root, such as an array, gets a different code from text that does
    // not parse.
    if (!root.is_object()) {
        return OpenErrorCode::InvalidManifestSchema;
    }
    // Held locally and moved into the manifest only at the end, so mod_game_ids is set only when
    // everything was read successfully.
    std::string game_id;
    OpenErrorCode code = read_string(root, "game_id", true, game_id, detail);
    // Each step runs only while code is Good, so the first failure is the one returned and later
    // readers cannot overwrite its detail.
    if (code == OpenErrorCode::Good) code = read_string(root, "id", true, manifest.mod_id, detail);
    if (code == OpenErrorCode::Good) code = read_string(root, "display_name", true, manifest.display_name, detail);
    if (code == OpenErrorCode::Good) code = read_string(root, "description", false, manifest.description, detail);
    if (code == OpenErrorCode::Good) code = read_string(root, "short_description", false, manifest.short_description, detail);
    if (code == OpenErrorCode::Good) code = read_version(root, "version", OpenErrorCode::InvalidVersionString, manifest.version, detail);
    if (code == OpenErrorCode::Good) code = read_strings(root, "authors", true, manifest.authors, detail);
    if (code == OpenErrorCode::Good) {
        code = read_version(root, "minimum_recomp_version", OpenErrorCode::InvalidMinimumRecompVersionString,
                            manifest.minimum_recomp_version, detail);
    }
    if (code == OpenErrorCode::Good) code = read_bool(root, "enabled_by_default", manifest.enabled_by_default, detail);
    if (code == OpenErrorCode::Good) code = read_bool(root, "custom_gamemode", manifest.custom_gamemode, detail);
    // Required dependencies are read before optional ones, so they come first in the manifest's
    // list.
    if (code == OpenErrorCode::Good) code = read_dependencies(root, "dependencies", false, manifest, detail);
    if (code == OpenErrorCode::Good) code = read_dependencies(root, "optional_dependencies", true, manifest, detail);
    if (code == OpenErrorCode::Good) code = read_native_libraries(root, manifest, detail);
    if (code == OpenErrorCode::Good) code = read_config_schema(root, config, detail);
    if (code == OpenErrorCode::Good) {
        manifest.mod_game_ids = {std::move(game_id)};
    }
    return code;
}

}  // namespace recomp::mods
