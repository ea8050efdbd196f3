/*
 * Parses manifests that carry a config_schema and checks the resulting options, defaults and
 * dependencies, or the error code and detail for a bad schema. Each schema is pasted into an
 * otherwise complete manifest, so a failure comes from the schema itself. The failure cases are a
 * table run through one parameterised test. The later tests parse a good schema and then query or
 * change the resulting configuration.
 */
#include <gtest/gtest.h>

#include <string>

#include "mod_test_files.hpp"

namespace {
namespace config_schema_test {

using recomp::config::Config;
using recomp::config::ConfigValue;
using recomp::mods::OpenErrorCode;

// Holds everything one parse gives back. detail names the offending field on failure, and the
// success tests print it if parsing unexpectedly fails.
struct Parsed {
    OpenErrorCode code;
    std::string detail;
    Config config;
};

// A manifest whose config_schema is schema.
Parsed parse_schema(const std::string& schema) {
    // The schema is inserted as raw text, not as a quoted string, so it has to be valid JSON by
    // itself.
    std::string text = R"({"game_id": "g", "id": "m", "display_name": "M", "authors": [], "version": "1.0.0",
        "minimum_recomp_version": "0.0.0", "config_schema": )" + schema + "}";
    Parsed out;
    recomp::mods::ManifestInfo manifest;
    out.code = test::parse_manifest_text(text, manifest, out.detail, out.config);
    return out;
}

// entries is the inside of the array: it may hold several objects separated by commas, or
// something that is not an object, such as 3.
std::string options(const std::string& entries) { return R"({"options": [)" + entries + "]}"; }

struct SchemaFailure {
    const char* name;
    std::string schema;
    OpenErrorCode code;
    const char* detail;
};

class ConfigSchemaFailure : public ::testing::TestWithParam<SchemaFailure> {};

// Both values are compared because many cases share a code and differ only in the field that
// detail names.
TEST_P(ConfigSchemaFailure, GivesTheCodeAndDetail) {
    Parsed p = parse_schema(GetParam().schema);
    EXPECT_EQ(p.code, GetParam().code);
    EXPECT_EQ(p.detail, GetParam().detail);
}

// Some rows fix which problem is reported. An entry that is not an object counts as one without an
// id. MinBeforeDefault has a bad default and a bad min, and min is the one named. Type names are
// case-sensitive, so "enum" is refused, while enum choices are compared without case, so "Low" and
// "low" collide. An Enum with no choices can't accept any default, and a Number can't be what
// another option depends on.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigSchemaFailure,
    ::testing::Values(
        SchemaFailure{"NoOptions", "{}", OpenErrorCode::MissingConfigSchemaField, "options"},
        SchemaFailure{"OptionsObject", R"({"options": {}})", OpenErrorCode::IncorrectManifestFieldType, "options"},
        SchemaFailure{"EntryNotObject", options("3"), OpenErrorCode::MissingConfigSchemaField, "id"},
        SchemaFailure{"IdNumber", options(R"({"id": 1})"), OpenErrorCode::IncorrectConfigSchemaType, "id"},
        SchemaFailure{"NoName", options(R"({"id": "a"})"), OpenErrorCode::MissingConfigSchemaField, "name"},
        SchemaFailure{"NoType", options(R"({"id": "a", "name": "A"})"), OpenErrorCode::MissingConfigSchemaField, "type"},
        SchemaFailure{"LowerCaseType", options(R"({"id": "a", "name": "A", "type": "enum"})"),
                      OpenErrorCode::IncorrectConfigSchemaType, "type"},
        SchemaFailure{"DescriptionNumber", options(R"({"id": "a", "name": "A", "description": 1, "type": "Bool"})"),
                      OpenErrorCode::IncorrectConfigSchemaType, "description"},
        SchemaFailure{"FoldedDuplicateChoice",
                      options(R"({"id": "a", "name": "A", "type": "Enum", "options": ["Low", "low"]})"),
                      OpenErrorCode::DuplicateEnumStrings, "options"},
        SchemaFailure{"EnumDefaultWithoutChoices", options(R"({"id": "a", "name": "A", "type": "Enum", "default": "x"})"),
                      OpenErrorCode::InvalidConfigSchemaDefault, "default"},
        SchemaFailure{"PercentNumber", options(R"({"id": "a", "name": "A", "type": "Number", "percent": 1})"),
                      OpenErrorCode::IncorrectConfigSchemaType, "percent"},
        SchemaFailure{"MinBeforeDefault",
                      options(R"({"id": "a", "name": "A", "type": "Number", "default": "x", "min": "y"})"),
                      OpenErrorCode::IncorrectConfigSchemaType, "min"},
        SchemaFailure{"StringDefaultBool", options(R"({"id": "a", "name": "A", "type": "String", "default": true})"),
                      OpenErrorCode::IncorrectConfigSchemaType, "default"},
        SchemaFailure{"HiddenFromUnknownId",
                      options(R"({"id": "a", "name": "A", "type": "Bool", "hidden_from": {"id": "zz", "matches": true}})"),
                      OpenErrorCode::InvalidHideOptionDependency, "hidden_from"},
        SchemaFailure{"DisabledFromNumber",
                      options(R"({"id": "n", "name": "N", "type": "Number"},
                                 {"id": "a", "name": "A", "type": "Bool", "disabled_from": {"id": "n", "matches": [1]}})"),
                      OpenErrorCode::InvalidDisableOptionDependency, "disabled_from"},
        SchemaFailure{"DisabledFromWithoutMatches",
                      options(R"({"id": "a", "name": "A", "type": "Bool", "disabled_from": {"id": "a"}})"),
                      OpenErrorCode::InvalidDisableOptionDependency, "disabled_from"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConfigSchema, OptionsAndDefaultsByType) {
    Parsed p = parse_schema(options(R"(
        {"id": "quality", "name": "Quality", "type": "Enum", "options": ["Low", "High"], "default": "HIGH"},
        {"id": "empty", "name": "Empty", "type": "Enum"},
        {"id": "scale", "name": "Scale", "type": "Number", "min": 1, "max": 2.5, "precision": 2.9, "default": 1.5},
        {"id": "label", "name": "Label", "description": "D", "type": "String", "default": "hi"},
        {"id": "flag", "name": "Flag", "type": "Bool"})"));
    // Stops the test here on failure, because the lines below index into the options.
    ASSERT_EQ(p.code, OpenErrorCode::Good) << p.detail;
    const auto& opts = p.config.get_options();
    ASSERT_EQ(opts.size(), 5u);
    // Enum values are stored as the index of the choice. The default "HIGH" matches "High" without
    // regard to case, giving 1.
    EXPECT_EQ(p.config.get_option_value("quality"), ConfigValue(std::uint32_t{1}));
    // With neither choices nor a default, an Enum still has the value 0.
    EXPECT_EQ(p.config.get_option_value("empty"), ConfigValue(std::uint32_t{0}));
    // std::get throws if the option is of another type, so this also checks that "scale" became a
    // Number.
    const auto& number = std::get<recomp::config::ConfigOptionNumber>(opts[2].variant);
    // A fractional precision is cut down, not rounded: 2.9 gives 2.
    EXPECT_EQ(number.precision, 2);
    EXPECT_EQ(number.max, 2.5);
    EXPECT_EQ(p.config.get_option_value("scale"), ConfigValue(1.5));
    EXPECT_EQ(opts[3].description, "D");
    EXPECT_EQ(p.config.get_option_value("label"), ConfigValue(std::string("hi")));
    // No default was given, so a Bool starts as false.
    EXPECT_EQ(p.config.get_option_value("flag"), ConfigValue(false));
    // An unknown id gives the empty value and is not an error.
    EXPECT_EQ(p.config.get_option_value("missing"), ConfigValue());
}

TEST(ConfigSchema, DependenciesAreRecordedAndDriveTheStates) {
    // hidden_from names an option defined later; the matches stop at the first unknown choice.
    Parsed p = parse_schema(options(R"(
        {"id": "extra", "name": "Extra", "type": "Bool",
         "hidden_from": {"id": "colour", "matches": ["green", "Pink", "Blue"]},
         "disabled_from": {"id": "on", "matches": false}},
        {"id": "colour", "name": "Colour", "type": "Enum", "options": ["Red", "Green", "Blue"], "default": "Green"},
        {"id": "on", "name": "On", "type": "Bool", "default": true})"));
    ASSERT_EQ(p.code, OpenErrorCode::Good) << p.detail;
    Config& c = p.config;
    // Options are numbered by their place in the array: extra 0, colour 1, on 2. "green" matches
    // choice 1 without regard to case, "Pink" is unknown and ends the list, so "Blue" is never
    // recorded.
    EXPECT_EQ(c.hidden_from().match_values.at(0), std::vector<ConfigValue>{ConfigValue(std::uint32_t{1})});
    // The reverse direction: option 1, colour, lists option 0 as depending on it.
    EXPECT_EQ(c.hidden_from().dependents.at(1), std::set<std::size_t>{0});
    // Works out the hidden and disabled sets from the default values before they are read.
    c.update_all_dependents();
    EXPECT_EQ(c.hidden_options().count(0), 1u);  // colour is Green
    // on defaults to true and the match value is false, so extra is not disabled yet.
    EXPECT_EQ(c.disabled_options().count(0), 0u);
    // Blue is choice 2. Had it been recorded as a match, extra would stay hidden here.
    c.set_option_value("colour", std::uint32_t{2});
    c.set_option_value("on", false);
    EXPECT_EQ(c.hidden_options().count(0), 0u);
    // The sets followed the two assignments without another call to update_all_dependents. The
    // match value false was written without an array and still took effect.
    EXPECT_EQ(c.disabled_options().count(0), 1u);
}

}  // namespace config_schema_test
}  // namespace
