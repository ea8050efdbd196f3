/*
 * Saves and loads mod configurations in temporary folders and checks the exact files and values
 * that result. All the tests start from one schema with an option of each type, built by parsing a
 * manifest. Loading takes a validator that decides whether a parsed document belongs to the mod,
 * and falls back on defaults or on a backup file depending on what is wrong. The last test leaves
 * files aside and checks how option values are compared when one option depends on another.
 */
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "mod_test_files.hpp"
#include "recomp/config/config.hpp"
#include "recomp/mods/manifest.hpp"

namespace {

using recomp::config::Config;
using recomp::config::ConfigValue;

// A mod configuration "m" at version 1.2.3 with one option of each type.
Config make_config(const std::string& id = "m") {
    // The array order gives the option indices used by the dependency test: quality 0, whole 1,
    // fine 2, label 3, flag 4.
    std::string text = test::manifest_text(id, R"("config_schema": {"options": [
        {"id": "quality", "name": "Q", "type": "Enum", "options": ["Off", "Low", "High"]},
        {"id": "whole", "name": "W", "type": "Number", "max": 100},
        {"id": "fine", "name": "F", "type": "Number", "precision": 1},
        {"id": "label", "name": "L", "type": "String", "default": "hi"},
        {"id": "flag", "name": "B", "type": "Bool"}]})");
    Config config;
    recomp::mods::ManifestInfo manifest;
    std::string detail;
    // EXPECT_EQ is used because ASSERT_EQ can't appear in a function that returns a value.
    EXPECT_EQ(test::parse_manifest_text(text, manifest, detail, config), recomp::mods::OpenErrorCode::Good);
    // The id names the storage file, so "m" is kept in m.json, and it is also written as mod_id.
    config.set_id(id);
    config.set_mod_version("1.2.3");
    return config;
}

// The contains checks have to come first: operator[] on a const JSON object requires the key to
// exist.
bool accept_mod(const nlohmann::json& document, const std::string& id) {
    return document.is_object() && document.contains("mod_id") && document["mod_id"] == id &&
           document.contains("storage") && document["storage"].is_object();
}

// The id is captured by value, so the returned function does not depend on the caller's string.
Config::Validator validator_for(const std::string& id) {
    return [id](const nlohmann::json& document) { return accept_mod(document, id); };
}

// The version written here, 1.0.0, is older than the 1.2.3 of make_config; loading accepts the
// file all the same.
std::string storage_file(const std::string& storage) {
    return R"({"mod_id": "m", "mod_version": "1.0.0", "recomp_version": "0.0.0", "storage": )" + storage + "}";
}

TEST(ConfigStorage, WritesEachTypeInItsStoredForm) {
    test::TempFolder folder;
    Config config = make_config();
    config.set_option_value("quality", std::uint32_t{2});
    // "whole" sets no precision, so 7.9 is written as 7. "fine" keeps one decimal and is written
    // as 7.9.
    config.set_option_value("whole", 7.9);
    config.set_option_value("fine", 7.9);
    config.set_option_value("flag", true);
    ASSERT_TRUE(recomp::config::save_storage(config, folder.path(), config.to_json()));
    // The whole text is compared, so indentation, key order and the missing final newline all
    // count. The options come out sorted by name, not in schema order, and the Enum is stored as
    // its choice name, "High". The program's own version is read at run time, so a new release
    // does not break the comparison.
    EXPECT_EQ(test::read_text(folder.path() / "m.json"),
              "{\n"
              "    \"mod_id\": \"m\",\n"
              "    \"mod_version\": \"1.2.3\",\n"
              "    \"recomp_version\": \"" + recomp::project_version().to_string() + "\",\n"
              "    \"storage\": {\n"
              "        \"fine\": 7.9,\n"
              "        \"flag\": true,\n"
              "        \"label\": \"hi\",\n"
              "        \"quality\": \"High\",\n"
              "        \"whole\": 7\n"
              "    }\n"
              "}");
    // No temporary file is left behind once the save has succeeded.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "m.json.temp"));
}

TEST(ConfigStorage, LoadsStoredValuesAndDefaultsWhatDoesNotFit) {
    test::TempFolder folder;
    // "Medium" is not a choice and "x" is not a number, so those two options fall back to their
    // defaults while the others in the same file still load.
    test::write_text(folder.path() / "m.json",
                     storage_file(R"({"quality": "Medium", "whole": 500, "fine": "x", "label": "yo", "flag": true})"));
    Config config = make_config();
    ASSERT_TRUE(recomp::config::load_storage(config, folder.path(), validator_for("m")));
    EXPECT_TRUE(config.is_loaded());
    EXPECT_EQ(config.get_option_value("quality"), ConfigValue(std::uint32_t{0}));
    EXPECT_EQ(config.get_option_value("whole"), ConfigValue(500.0));  // not limited to the maximum
    EXPECT_EQ(config.get_option_value("fine"), ConfigValue(0.0));
    EXPECT_EQ(config.get_option_value("label"), ConfigValue(std::string("yo")));
    EXPECT_EQ(config.get_option_value("flag"), ConfigValue(true));
}

TEST(ConfigStorage, AFileOfAnotherModIsRefusedAndLeftAlone) {
    test::TempFolder folder;
    std::string other = R"({"mod_id": "other", "storage": {"label": "theirs"}})";
    test::write_text(folder.path() / "m.json", other);
    Config config = make_config();
    // The document is valid JSON but its mod_id is "other", so the validator turns it down. The
    // label stays at its default and the file keeps its contents.
    EXPECT_FALSE(recomp::config::load_storage(config, folder.path(), validator_for("m")));
    EXPECT_EQ(config.get_option_value("label"), ConfigValue(std::string("hi")));
    EXPECT_EQ(test::read_text(folder.path() / "m.json"), other);
}

TEST(ConfigStorage, ADamagedFileIsKeptAsideAndTheBackupRead) {
    test::TempFolder folder;
    // The text breaks off in the middle of a key, so it can't be parsed at all, unlike a file that
    // the validator refuses.
    test::write_text(folder.path() / "m.json", "{\"mod_id\": \"m\", \"stor");
    test::write_text(folder.path() / "m.json.bak", storage_file(R"({"label": "from backup"})"));
    Config config = make_config();
    // The load counts as a success because the backup was readable. The broken text is kept under
    // a .damaged name.
    ASSERT_TRUE(recomp::config::load_storage(config, folder.path(), validator_for("m")));
    EXPECT_EQ(config.get_option_value("label"), ConfigValue(std::string("from backup")));
    EXPECT_EQ(test::read_text(folder.path() / "m.json.damaged"), "{\"mod_id\": \"m\", \"stor");
    // The next save keeps the good backup: there is no damaged file left to rotate into it.
    ASSERT_TRUE(recomp::config::save_storage(config, folder.path(), config.to_json()));
    EXPECT_EQ(test::read_text(folder.path() / "m.json.bak"), storage_file(R"({"label": "from backup"})"));
}

TEST(ConfigStorage, MissingFilesKeepTheDefaultsAndSavingTwiceKeepsTheFirstAsBackup) {
    test::TempFolder folder;
    Config config = make_config();
    // Having no file is not a failure: the load returns true, keeps the defaults and creates
    // nothing.
    ASSERT_TRUE(recomp::config::load_storage(config, folder.path(), validator_for("m")));
    EXPECT_EQ(config.get_option_value("label"), ConfigValue(std::string("hi")));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "m.json"));

    ASSERT_TRUE(recomp::config::save_storage(config, folder.path(), config.to_json()));
    std::string first = test::read_text(folder.path() / "m.json");
    config.set_option_value("label", std::string("second"));
    ASSERT_TRUE(recomp::config::save_storage(config, folder.path(), config.to_json()));
    // The second save moved the first file's text to .bak before the new one took its place.
    EXPECT_EQ(test::read_text(folder.path() / "m.json.bak"), first);
    Config reloaded = make_config();
    ASSERT_TRUE(recomp::config::load_storage(reloaded, folder.path(), validator_for("m")));
    EXPECT_EQ(reloaded.get_option_value("label"), ConfigValue(std::string("second")));
}

TEST(ConfigStorage, AnIdThatWouldLeaveTheFolderIsNeitherReadNorWritten) {
    test::TempFolder folder;
    // The storage folder sits one level down, so "../escape" would lead to a real file with
    // acceptable contents. If it were read, the label would become "outside".
    std::filesystem::path inner = folder.path() / "mod_config";
    std::filesystem::create_directories(inner);
    test::write_text(folder.path() / "escape.json", storage_file(R"({"label": "outside"})"));
    for (const std::string id : {"../escape", "a/b", "a\\b", "/abs"}) {
        Config config = make_config(id);
        // An empty path is how storage_path reports an id that can't be used as a file name.
        EXPECT_TRUE(config.storage_path(inner).empty()) << id;
        // With no validator there is nothing to refuse a document, so the unchanged label shows
        // that no file was read. Loading reports success, as it does for a missing file, while
        // saving reports failure.
        EXPECT_TRUE(recomp::config::load_storage(config, inner, nullptr)) << id;
        EXPECT_EQ(config.get_option_value("label"), ConfigValue(std::string("hi"))) << id;
        EXPECT_FALSE(recomp::config::save_storage(config, inner, config.to_json())) << id;
    }
    EXPECT_EQ(test::read_text(folder.path() / "escape.json"), storage_file(R"({"label": "outside"})"));
    // Nothing was created for the ids with separators either, not even a subfolder.
    EXPECT_TRUE(std::filesystem::is_empty(inner));
}

TEST(ConfigValues, DependencyMatchesNeedTheSameTypeAndValue) {
    Config config = make_config();
    // flag is disabled while quality is 1; a bool match value of quality never matches.
    config.disabled_from().add_dependency(4, 0, {ConfigValue(std::uint32_t{1})});
    // The arguments are the dependent option, the option it depends on, and the matching values.
    // quality holds an unsigned number, so the bool true never equals it, even when its value is
    // 1.
    config.hidden_from().add_dependency(3, 0, {ConfigValue(true)});
    config.set_option_value("quality", std::uint32_t{1});
    EXPECT_EQ(config.disabled_options(), std::set<std::size_t>{4});
    EXPECT_TRUE(config.hidden_options().empty());
    config.set_option_value("quality", std::uint32_t{2});
    EXPECT_TRUE(config.disabled_options().empty());
    // Both changes concern option 4, so they are gathered in a single entry with two steps.
    ASSERT_EQ(config.changes().size(), 1u);
    EXPECT_EQ(config.changes()[0].second.size(), 2u);  // disabled, then enabled again
    // NaN differs from itself, as for plain doubles, whereas two empty values are equal.
    EXPECT_NE(ConfigValue(std::nan("")), ConfigValue(std::nan("")));
    EXPECT_EQ(ConfigValue(), ConfigValue());
}

}  // namespace
