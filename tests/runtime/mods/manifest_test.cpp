/*
 * Feeds manifest texts to the parser and checks what comes back: the error code, the detail string
 * and, on success, the filled manifest and config. Many texts come from manifest_with, which
 * starts from a valid manifest, so such a failure case differs from a good one only in the member
 * under test. parse runs the text and gathers the outputs in a Parsed. A table of refused texts
 * drives the failure suite, and the last two tests call the dependency string functions and the
 * error text functions directly.
 */
#include <gtest/gtest.h>

#include <string>

#include "mod_test_files.hpp"
#include "recomp/mods/error_codes.hpp"
#include "recomp/mods/manifest.hpp"

namespace {
namespace manifest_test {

using recomp::mods::ManifestInfo;
using recomp::mods::OpenErrorCode;

// Everything one call of the parser leaves behind. The code has no initial value here; parse
// assigns it before handing the struct out.
struct Parsed {
    OpenErrorCode code;
    std::string detail;
    ManifestInfo manifest;
    recomp::config::Config config;
};

Parsed parse(const std::string& text) {
    Parsed out;
    // A marker that shows whether the parser wrote a detail. Broken JSON and a top-level array
    // have to leave it as it is, while an error about a member or a version string replaces it.
    out.detail = "untouched";
    out.code = test::parse_manifest_text(text, out.manifest, out.detail, out.config);
    return out;
}

// A valid manifest with extra members spliced in before the closing brace; a member given again
// replaces the earlier one (nlohmann keeps the last).
std::string manifest_with(const std::string& extra, const std::string& version = "\"1.0.0\"") {
    // The version is pasted in as raw JSON, so the caller supplies the quotes. This lets a test
    // pass 1 to put a number where a string is due, while the default gives the string 1.0.0.
    std::string text = R"({"game_id": "game", "id": "mod_a", "display_name": "Mod A", "authors": ["Ann"],
        "minimum_recomp_version": "0.1.0", "version": )" + version;
    // The comma is added only together with an extra member, because the parser refuses a trailing
    // comma before the closing brace.
    if (!extra.empty()) {
        text += ", " + extra;
    }
    return text + "}";
}

TEST(Manifest, ReadsEveryMemberOfAFullManifest) {
    // core_mod stands in both dependency lists to exercise a repeated id, zeta is written before
    // alpha to show in which order the libraries come out, and unknown_member has to be passed
    // over without an error.
    Parsed p = parse(manifest_with(R"("description": "Long", "short_description": "Short",
        "enabled_by_default": false, "custom_gamemode": true,
        "dependencies": ["core_mod:1.2.0", "util_mod"], "optional_dependencies": ["core_mod:1.0.0"],
        "native_libraries": {"zeta": ["z1"], "alpha": ["a1", "a2"]}, "unknown_member": 3)",
                                   "\"1.0.0-rc1\""));
    ASSERT_EQ(p.code, OpenErrorCode::Good) << p.detail;
    const ManifestInfo& m = p.manifest;
    EXPECT_EQ(m.mod_game_ids, std::vector<std::string>{"game"});
    EXPECT_EQ(m.mod_id, "mod_a");
    EXPECT_EQ(m.display_name, "Mod A");
    EXPECT_EQ(m.description, "Long");
    EXPECT_EQ(m.short_description, "Short");
    EXPECT_EQ(m.authors, std::vector<std::string>{"Ann"});
    // The suffix keeps its leading separator, so the three numbers followed directly by the suffix
    // give the written string back.
    EXPECT_EQ(m.version.suffix, "-rc1");
    EXPECT_EQ(m.version.to_string(), "1.0.0-rc1");
    EXPECT_EQ(m.minimum_recomp_version.to_string(), "0.1.0");
    EXPECT_FALSE(m.enabled_by_default);
    EXPECT_TRUE(m.custom_gamemode);
    // Both lists end up in one vector, required entries first: core_mod 1.2.0, util_mod, then the
    // optional core_mod at index 2. The assertion ends the test on a wrong count, since the lines
    // below index the vector.
    ASSERT_EQ(m.dependencies.size(), 3u);
    EXPECT_EQ(m.dependencies[0].mod_id, "core_mod");
    EXPECT_EQ(m.dependencies[0].version.to_string(), "1.2.0");
    EXPECT_FALSE(m.dependencies[0].optional);
    EXPECT_EQ(m.dependencies[1].mod_id, "util_mod");
    // A dependency written without a colon and version gets 0.0.0.
    EXPECT_EQ(m.dependencies[1].version.to_string(), "0.0.0");
    EXPECT_TRUE(m.dependencies[2].optional);
    // The lookup keeps the first (required) entry of a repeated id.
    EXPECT_EQ(m.dependencies_by_id.at("core_mod"), 0u);
    ASSERT_EQ(m.native_libraries.size(), 2u);
    // nlohmann's default object type sorts its keys, so alpha comes before zeta whatever the
    // text's order. The exports are a JSON array and keep the order in which they were written.
    EXPECT_EQ(m.native_libraries[0].name, "alpha");
    EXPECT_EQ(m.native_libraries[0].exports, (std::vector<std::string>{"a1", "a2"}));
    EXPECT_EQ(m.native_libraries[1].name, "zeta");
}

TEST(Manifest, DefaultsOfTheOptionalMembers) {
    // The second authors member replaces the one naming Ann, so this also shows that an empty list
    // is accepted.
    Parsed p = parse(manifest_with("\"authors\": []"));
    ASSERT_EQ(p.code, OpenErrorCode::Good);
    EXPECT_TRUE(p.manifest.enabled_by_default);
    EXPECT_FALSE(p.manifest.custom_gamemode);
    EXPECT_TRUE(p.manifest.description.empty());
    EXPECT_TRUE(p.manifest.authors.empty());
    EXPECT_TRUE(p.manifest.dependencies.empty());
    EXPECT_TRUE(p.config.get_options().empty());
}

// One refused text with the code and detail it must give. The name becomes part of the test's
// name, so it has to be unique in the table and made of letters, digits or underscores.
struct FailureCase {
    const char* name;
    std::string text;
    OpenErrorCode code;
    std::string detail;
};

class ManifestFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ManifestFailure, GivesTheCodeAndDetail) {
    const FailureCase& c = GetParam();
    // Only the code and the detail are compared; what a failed parse leaves in the manifest is not
    // checked.
    Parsed p = parse(c.text);
    EXPECT_EQ(p.code, c.code);
    EXPECT_EQ(p.detail, c.detail);
}

// Texts with more than one gap also pin the order of the checks: with only an id present, game_id
// is the member reported, and a null id is reported before the absent display_name. A null counts
// as a wrong type, not as a missing member. The NUL case gives its length, 7 for "ok", the NUL and
// "evil", because a plain C string would end after "ok" and hide the rest of the name.
INSTANTIATE_TEST_SUITE_P(
    Cases, ManifestFailure,
    ::testing::Values(
        FailureCase{"TrailingComma", R"({"id": "a",})", OpenErrorCode::FailedToParseManifest, "untouched"},
        FailureCase{"Comment", "{/* no */}", OpenErrorCode::FailedToParseManifest, "untouched"},
        FailureCase{"TopLevelArray", "[1]", OpenErrorCode::InvalidManifestSchema, "untouched"},
        FailureCase{"MissingGameId", R"({"id": "a"})", OpenErrorCode::MissingManifestField, "game_id"},
        FailureCase{"NullId", R"({"game_id": "g", "id": null})", OpenErrorCode::IncorrectManifestFieldType, "id"},
        FailureCase{"TwoNumberVersion", manifest_with("", "\"1.0\""), OpenErrorCode::InvalidVersionString, "1.0"},
        FailureCase{"PatchTooLarge", manifest_with("", "\"1.0.70000\""), OpenErrorCode::InvalidVersionString, "1.0.70000"},
        FailureCase{"NumericVersion", manifest_with("", "1"), OpenErrorCode::IncorrectManifestFieldType, "version"},
        FailureCase{"MissingVersion",
                    R"({"game_id": "g", "id": "a", "display_name": "A", "authors": []})",
                    OpenErrorCode::MissingManifestField, "version"},
        FailureCase{"AuthorNumber", manifest_with("\"authors\": [\"a\", 2]"), OpenErrorCode::IncorrectManifestFieldType, "authors"},
        FailureCase{"BadMinimumVersion", manifest_with("\"minimum_recomp_version\": \"x\""),
                    OpenErrorCode::InvalidMinimumRecompVersionString, "x"},
        FailureCase{"EnabledAsString", manifest_with("\"enabled_by_default\": \"yes\""),
                    OpenErrorCode::IncorrectManifestFieldType, "enabled_by_default"},
        FailureCase{"HyphenatedDependency", manifest_with("\"dependencies\": [\"bad-id\"]"),
                    OpenErrorCode::InvalidDependencyString, "bad-id"},
        FailureCase{"EmptyDependencyVersion", manifest_with("\"optional_dependencies\": [\"ok:\"]"),
                    OpenErrorCode::InvalidDependencyString, "ok:"},
        FailureCase{"DependenciesNotArray", manifest_with("\"dependencies\": \"a\""),
                    OpenErrorCode::IncorrectManifestFieldType, "dependencies"},
        FailureCase{"NativeLibraryNotArray", manifest_with("\"native_libraries\": {\"lib\": 3}"),
                    OpenErrorCode::IncorrectManifestFieldType, "native_libraries"},
        // Native library names are joined to the mods folder: only plain file names are taken.
        FailureCase{"NativeLibraryInParentFolder", manifest_with(R"("native_libraries": {"../evil": []})"),
                    OpenErrorCode::InvalidManifestSchema, "../evil"},
        FailureCase{"NativeLibraryAbsolute", manifest_with(R"("native_libraries": {"/usr/lib/evil": []})"),
                    OpenErrorCode::InvalidManifestSchema, "/usr/lib/evil"},
        FailureCase{"NativeLibraryBackslash", manifest_with(R"("native_libraries": {"sub\\evil": []})"),
                    OpenErrorCode::InvalidManifestSchema, "sub\\evil"},
        FailureCase{"NativeLibraryDrive", manifest_with(R"("native_libraries": {"C:evil": []})"),
                    OpenErrorCode::InvalidManifestSchema, "C:evil"},
        FailureCase{"NativeLibraryNul", manifest_with(R"("native_libraries": {"ok\u0000evil": []})"),
                    OpenErrorCode::InvalidManifestSchema, std::string("ok\0evil", 7)},
        FailureCase{"NativeLibraryDot", manifest_with(R"("native_libraries": {"ok": [], ".": []})"),
                    OpenErrorCode::InvalidManifestSchema, "."},
        FailureCase{"NativeLibraryDotDot", manifest_with(R"("native_libraries": {"..": []})"),
                    OpenErrorCode::InvalidManifestSchema, ".."},
        FailureCase{"NativeLibraryEmpty", manifest_with(R"("native_libraries": {"": []})"),
                    OpenErrorCode::InvalidManifestSchema, ""},
        FailureCase{"SchemaNotObject", manifest_with("\"config_schema\": []"),
                    OpenErrorCode::IncorrectManifestFieldType, "config_schema"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DependencyString, IdRules) {
    using recomp::mods::validate_dependency_id;
    // A lone "." or "*" is accepted as a whole id. Otherwise the accepted ids here use letters,
    // digits and underscores and do not begin with a digit.
    for (const char* id : {".", "*", "_x", "Abc_09"}) {
        EXPECT_TRUE(validate_dependency_id(id)) << id;
    }
    // The two special ids do not work as parts of a longer one: "a.b" and "**" are refused.
    for (const char* id : {"", "9abc", "a-b", "a.b", "**", "a b"}) {
        EXPECT_FALSE(validate_dependency_id(id)) << id;
    }
    recomp::mods::Dependency d;
    // An empty id before the colon and a version of only two numbers each make the whole string
    // fail.
    EXPECT_FALSE(recomp::mods::parse_dependency(":1.0.0", d));
    EXPECT_FALSE(recomp::mods::parse_dependency("a:1.0", d));
    // The string is split at its first colon: the id is "a" and the version is "1.2.3+b:c", whose
    // suffix may hold further colons. A split at the last colon would leave "c" as the version.
    ASSERT_TRUE(recomp::mods::parse_dependency("a:1.2.3+b:c", d));
    EXPECT_EQ(d.version.suffix, "+b:c");
}

TEST(ErrorTexts, TablesAndFallbacks) {
    using namespace recomp::mods;
    EXPECT_EQ(open_error_text(OpenErrorCode::Good), "Good");
    EXPECT_EQ(open_error_text(OpenErrorCode::DuplicateEnumStrings),
              "Duplicate enum strings found in mod.json (enum strings are case insensitive)");
    // Values on both sides of the table get the fallback text with their number. The negative one
    // matters because a check of the upper bound alone on a signed index would let it through to
    // the table.
    EXPECT_EQ(open_error_text(static_cast<OpenErrorCode>(21)), "Unknown mod opening error: 21");
    EXPECT_EQ(open_error_text(static_cast<OpenErrorCode>(-1)), "Unknown mod opening error: -1");
    EXPECT_EQ(load_error_text(LoadErrorCode::Good), "Good");
    EXPECT_EQ(load_error_text(LoadErrorCode::FailedToLoadPatch), "Invalid ROM patch");
    // This fallback has no colon before the number, unlike the one for opening errors.
    EXPECT_EQ(load_error_text(static_cast<LoadErrorCode>(8)), "Unknown mod loading error 8");
    EXPECT_EQ(code_load_error_text(CodeLoadErrorCode::Good), "Good");
    EXPECT_EQ(code_load_error_text(CodeLoadErrorCode::BaseRecompConflict),
              "Attempted to replace a function that's been patched by the base recomp");
    EXPECT_EQ(code_load_error_text(CodeLoadErrorCode::UnsupportedApiVersion), "Mod DLL has an unsupported API version");
}

}  // namespace manifest_test
}  // namespace
