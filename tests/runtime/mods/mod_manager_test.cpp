/*
 * Runs ModManager against real files: packages and JSON are written under a temporary root, opened
 * through the manager, and the outcome is read back through its queries or from disk. ModFolders
 * holds the paths and builds managers, open wraps the opening call, and open_three gives the later
 * tests three mods at known indices. Saved settings are applied after the mods are open, since
 * they order and enable mods that exist. A manager writes its list and configuration late, from a
 * saver, so tests that look at written files first destroy the manager or wait for a number of
 * writes.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "mod_test_files.hpp"
#include "recomp/mods/mod_manager.hpp"

namespace {

using namespace std::chrono_literals;
using recomp::mods::ModManager;
using recomp::mods::OpenErrorCode;

// A manager for game "game" over a configuration folder with "mods" and "mod_config". The saver's
// quiet period is long, so that only the stop request (the destructor) makes it write, unless a
// test asks for a short one.
struct ModFolders {
    // Must stay the first member: members are initialised in the order of declaration, and the
    // paths below are built from root.path().
    test::TempFolder root;
    std::filesystem::path mods = root.path() / "mods";
    std::filesystem::path configs = root.path() / "mod_config";
    std::filesystem::path list = root.path() / "mods.json";

    // libzip creates a missing archive but not a missing folder, so both folders exist before
    // zip_mod or a test writes into them.
    ModFolders() {
        std::filesystem::create_directories(mods);
        std::filesystem::create_directories(configs);
    }
    // The manager comes in a unique_ptr so that a test can end it early and look at what the stop
    // wrote. Tests declare their ModFolders first; locals are destroyed in reverse order, so the
    // manager makes its last writes while the ModFolders object is still alive.
    std::unique_ptr<ModManager> manager(std::chrono::milliseconds quiet = 1h) const {
        auto m = std::make_unique<ModManager>(quiet);
        m->register_game_id("game");
        m->set_mod_list_path(list);
        m->set_mod_config_folder(configs);
        return m;
    }
    // ASSERT_TRUE needs a void function and returns only from this one: after a failed write the
    // test is marked as failed but goes on with its next line.
    void zip_mod(const std::string& file, const test::ZipEntries& entries) const {
        ASSERT_TRUE(test::write_zip(mods / file, entries));
    }
};

// Opens one package with an empty fourth argument. The detail text is copied out on success as
// well as on failure, so a string reused over several calls holds the detail of the latest one.
OpenErrorCode open(ModManager& manager, const std::filesystem::path& path, std::string* detail_out = nullptr,
                   bool requires_manifest = true) {
    std::string detail;
    OpenErrorCode code = manager.open_mod_from_path(path, detail, {}, requires_manifest);
    if (detail_out) *detail_out = detail;
    return code;
}

TEST(ModManagerRegistration, GameIdsAndContainerTypes) {
    ModManager manager(1h);
    // Ids are given out from 0 in order of registration, and registering a name again returns its
    // first id instead of a new one.
    EXPECT_EQ(manager.register_game_id("one"), 0u);
    EXPECT_EQ(manager.register_game_id("two"), 1u);
    EXPECT_EQ(manager.register_game_id("one"), 0u);
    // "nrm" is refused though this test never registered it, so the manager knows it from the
    // start. An extension with a dot inside is refused too. The refused "pak" call with {2} leaves
    // nothing behind: the same extension is accepted afterwards with {0, 1}.
    EXPECT_FALSE(manager.register_container_type("nrm", {}, true));
    EXPECT_FALSE(manager.register_container_type("a.b", {}, true));
    EXPECT_FALSE(manager.register_container_type("pak", {2}, true));
    EXPECT_TRUE(manager.register_container_type("pak", {0, 1}, false));
}

TEST(OpeningMods, ZipAndFolderPackagesWithContentConfigurationAndThumbnail) {
    ModFolders f;
    auto manager = f.manager();
    f.zip_mod("zipped.nrm", {{"mod.json", test::manifest_text("zipped", R"("config_schema": {"options": [
                                  {"id": "o", "name": "O", "type": "String", "default": "d"}]})")},
                             {"patch.bps", "BPS1"},
                             {"thumb.dds", "DDS"},
                             {"thumb.png", "PNG"}});
    // Stored values lie in mod_config under the mod's id and win over the schema's default: option
    // o has the default "d" but reads back as "stored".
    test::write_text(f.configs / "zipped.json", R"({"mod_id": "zipped", "storage": {"o": "stored"}})");
    // A folder is opened as a package without needing an extension. Its storage file below names
    // another mod_id, which must not stop the mod itself from opening.
    test::write_folder(f.mods / "loose", {{"mod.json", test::manifest_text("loose")}, {"mod_syms.bin", ""}});
    test::write_text(f.configs / "loose.json", R"({"mod_id": "someone_else", "storage": {}})");

    EXPECT_EQ(open(*manager, f.mods / "zipped.nrm"), OpenErrorCode::Good);
    EXPECT_EQ(open(*manager, f.mods / "loose"), OpenErrorCode::Good);
    ASSERT_EQ(manager->num_opened_mods(), 2u);
    EXPECT_EQ(manager->get_mod_id(0), "zipped");
    EXPECT_EQ(manager->get_mod_path(0), f.mods / "zipped.nrm");
    // Index 1 is the second mod opened, loose; manifest_text gives every mod version 1.2.3, hence
    // patch 3.
    EXPECT_EQ(manager->get_mod_version(1).patch, 3u);
    EXPECT_EQ(manager->get_config_value(0, "o"), recomp::config::ConfigValue(std::string("stored")));
    // Only indices 0 and 1 exist. An index past the end gives an empty ConfigValue, not a failure.
    EXPECT_EQ(manager->get_config_value(5, "o"), recomp::config::ConfigValue());
    auto summary = manager->get_mod_summary_by_id("zipped");
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->display_name, "zipped");
    EXPECT_FALSE(summary->runtime_toggleable);  // ROM patches cannot be toggled while running
    EXPECT_FALSE(manager->get_mod_summary_by_id("nobody"));
    EXPECT_EQ(manager->mod_ids_in_order(), (std::vector<std::string>{"zipped", "loose"}));
    // The foreign storage file was refused and left as it was.
    EXPECT_EQ(test::read_text(f.configs / "loose.json"), R"({"mod_id": "someone_else", "storage": {}})");
    EXPECT_EQ(manager->dependency_status(1, "zipped"), 1);
}

TEST(OpeningMods, FailuresGiveTheirCodes) {
    ModFolders f;
    auto manager = f.manager();
    // Entry names are matched with their case: "Mod.json" does not count as "mod.json", so this
    // package ends in NoManifest.
    f.zip_mod("capital.nrm", {{"Mod.json", test::manifest_text("capital")}});
    // Carries the same id, "dup", as the package after it but another game_id, which sets up the
    // WrongGame and DuplicateMod checks below.
    f.zip_mod("other_game.nrm", {{"mod.json", R"({"game_id": "elsewhere", "id": "dup", "display_name": "D",
        "authors": [], "version": "1.0.0", "minimum_recomp_version": "0.0.0"})"}});
    f.zip_mod("dup.nrm", {{"mod.json", test::manifest_text("dup")}});
    f.zip_mod("bad_manifest.nrm", {{"mod.json", "{"}});
    test::write_text(f.mods / "text.nrm", "this is not a zip archive at all");
    // Two bytes are fewer than the end record that every zip must have, so this covers a file too
    // short to search for one.
    test::write_text(f.mods / "tiny.nrm", "PK");

    std::string detail;
    EXPECT_EQ(open(*manager, f.mods / "missing.nrm"), OpenErrorCode::DoesNotExist);
    EXPECT_EQ(open(*manager, f.mods / "text.nrm"), OpenErrorCode::InvalidZip);
    EXPECT_EQ(open(*manager, f.mods / "tiny.nrm"), OpenErrorCode::InvalidZip);
    EXPECT_EQ(open(*manager, f.mods / "capital.nrm"), OpenErrorCode::NoManifest);
    EXPECT_EQ(open(*manager, f.mods / "bad_manifest.nrm"), OpenErrorCode::FailedToParseManifest);
    // Has to be opened before dup.nrm, because the duplicate check below rests on this refused
    // package. The detail names the value at fault: the foreign game id here, the repeated mod id
    // there.
    EXPECT_EQ(open(*manager, f.mods / "other_game.nrm", &detail), OpenErrorCode::WrongGame);
    EXPECT_EQ(detail, "elsewhere");
    // The refused mod's id was seen by this scan, so the next package with it is a duplicate.
    EXPECT_EQ(open(*manager, f.mods / "dup.nrm", &detail), OpenErrorCode::DuplicateMod);
    EXPECT_EQ(detail, "dup");
    EXPECT_EQ(manager->num_opened_mods(), 0u);

    // The same bytes given from memory must fail with the same code as the file did.
    std::vector<std::uint8_t> bytes = test::read_bytes(f.mods / "text.nrm");
    EXPECT_EQ(manager->open_mod_from_memory(bytes.data(), bytes.size(), detail, {}, true), OpenErrorCode::InvalidZip);
}

TEST(OpeningMods, APackageWithoutManifestGetsADefaultOneWhenAllowed) {
    ModFolders f;
    auto manager = f.manager();
    // With no manifest to read, id and display name both come from the file name without its
    // extension: "plain.pak" gives "plain". The false passed to open below is what allows this;
    // capital.nrm in the test above was refused for the same lack.
    f.zip_mod("plain.pak", {{"patch.bps", "BPS1"}});
    EXPECT_EQ(open(*manager, f.mods / "plain.pak", nullptr, false), OpenErrorCode::Good);
    auto summary = manager->get_mod_summary_by_id("plain");
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->display_name, "plain");
    EXPECT_EQ(summary->authors, std::vector<std::string>{"Unknown"});
    EXPECT_TRUE(summary->enabled_by_default);
}

TEST(ScanningMods, OpensCandidatesAndReportsFailures) {
    ModFolders f;
    auto manager = f.manager();
    f.zip_mod("good.nrm", {{"mod.json", test::manifest_text("good")}});
    // The extension is compared with its case, so "shouting.NRM" is passed over: it is neither
    // opened nor listed among the failures.
    f.zip_mod("shouting.NRM", {{"mod.json", test::manifest_text("shouting")}});
    // std::filesystem takes a name that is nothing but a leading dot and letters as a stem without
    // extension, so this valid zip is no candidate either.
    f.zip_mod(".nrm", {{"mod.json", test::manifest_text("hidden")}});
    test::write_text(f.mods / "broken.nrm", "not a zip, but long enough to be looked at as one");
    // A folder is tried whatever its name, so one without mod.json is reported, while notes.txt is
    // skipped silently.
    test::write_folder(f.mods / "folder_without_manifest", {{"readme.txt", "hi"}});
    test::write_text(f.mods / "notes.txt", "x");

    std::vector<recomp::mods::ModOpenError> failures = manager->scan_mod_folder(f.mods);
    EXPECT_EQ(manager->mod_ids_in_order(), std::vector<std::string>{"good"});
    // Six entries lie in the folder: one opens, two fail, and three (shouting.NRM, .nrm and
    // notes.txt) are not candidates.
    ASSERT_EQ(failures.size(), 2u);
    // Directory iteration has no defined order, so the failures are looked up by file name and not
    // by position.
    std::map<std::string, OpenErrorCode> by_name;
    for (const auto& failure : failures) by_name[failure.mod_path.filename().string()] = failure.error;
    EXPECT_EQ(by_name["broken.nrm"], OpenErrorCode::InvalidZip);
    EXPECT_EQ(by_name["folder_without_manifest"], OpenErrorCode::NoManifest);

    // A second scan starts from nothing.
    std::filesystem::remove(f.mods / "good.nrm");
    // The two broken entries fail again, so a count of 0 shows that the mod of the first scan was
    // dropped and not carried over.
    manager->scan_mod_folder(f.mods);
    EXPECT_EQ(manager->num_opened_mods(), 0u);
}

// Opens mods a, b and r (in that order) with the given extra manifest members.
void open_three(const ModFolders& f, ModManager& manager, const std::string& a = "", const std::string& b = "",
                const std::string& r = "") {
    // The extra text is put after a comma inside the manifest's object, so it must be whole
    // members without a leading comma; an empty string adds nothing.
    test::write_folder(f.mods / "1a", {{"mod.json", test::manifest_text("a", a)}});
    test::write_folder(f.mods / "2b", {{"mod.json", test::manifest_text("b", b)}});
    test::write_folder(f.mods / "3r", {{"mod.json", test::manifest_text("r", r)}});
    // The order of this array fixes the opening indices the tests rely on: a is 0, b is 1 and r is
    // 2.
    for (const char* name : {"1a", "2b", "3r"}) {
        ASSERT_EQ(open(manager, f.mods / name), OpenErrorCode::Good);
    }
}

TEST(SavedModList, OrderAndEnabledSetAreApplied) {
    ModFolders f;
    test::write_text(f.list, R"({"enabled_mods": ["b", "ghost"], "mod_order": ["b", "a"], "latest_game_mode": "m"})");
    auto manager = f.manager();
    // a is on by default and r is off, opposite to what a wrong rule would need to pass: a listed
    // mod follows enabled_mods, and only an unlisted one falls back to its default.
    open_three(f, *manager, R"("enabled_by_default": true)", "", R"("enabled_by_default": false)");
    manager->apply_saved_mod_settings();
    // The list orders b before a. r is not in it, so it goes in front of the listed mods.
    EXPECT_EQ(manager->mod_ids_in_order(), (std::vector<std::string>{"r", "b", "a"}));
    // The argument is the opening index and the result the position in the order: r, opened as 2,
    // stands at 0, and a, opened as 0, stands at 2.
    EXPECT_EQ(manager->get_mod_order_index(2), 0u);
    EXPECT_EQ(manager->get_mod_order_index(0), 2u);
    // a is listed but not enabled; r is new and off by default; ghost names no mod.
    EXPECT_EQ(manager->enabled_mod_ids(), std::set<std::string>{"b"});
    EXPECT_EQ(manager->latest_game_mode(), "m");
}

TEST(SavedModList, ADamagedListIsKeptAsideAndItsBackupApplied) {
    ModFolders f;
    // JSON cut off in the middle, so it cannot be parsed and the .bak file is used in its place.
    test::write_text(f.list, R"({"enabled_mods": [)");
    test::write_text(f.root.path() / "mods.json.bak", R"({"enabled_mods": ["r"], "mod_order": ["r"]})");
    {
        // The inner scope ends the manager, which is what writes the list: with the quiet period
        // of an hour nothing is written before that, and the files are checked after it.
        auto manager = f.manager();
        open_three(f, *manager, R"("enabled_by_default": false)", R"("enabled_by_default": false)");
        manager->apply_saved_mod_settings();
        // The backup names only r, so a and b count as new: they come first, in their opening
        // order, and stay off by their defaults.
        EXPECT_EQ(manager->mod_ids_in_order(), (std::vector<std::string>{"a", "b", "r"}));
        EXPECT_EQ(manager->enabled_mod_ids(), std::set<std::string>{"r"});
        manager->set_mod_enabled("a", true, true);
    }
    EXPECT_EQ(test::read_text(f.root.path() / "mods.json.damaged"), R"({"enabled_mods": [)");
    // The write kept the good backup: the damaged list was no longer in the way.
    EXPECT_EQ(test::read_text(f.root.path() / "mods.json.bak"), R"({"enabled_mods": ["r"], "mod_order": ["r"]})");
    // The text is compared exactly: keys and enabled ids are sorted, the indent is four spaces and
    // no newline ends the file. The order is written in full, including a and b, which the backup
    // lacked.
    EXPECT_EQ(test::read_text(f.list),
              "{\n    \"enabled_mods\": [\n        \"a\",\n        \"r\"\n    ],\n    \"latest_game_mode\": \"\",\n"
              "    \"mod_order\": [\n        \"a\",\n        \"b\",\n        \"r\"\n    ]\n}");
}

TEST(SavedModList, WithoutAnyListEveryModTakesItsDefault) {
    ModFolders f;
    auto manager = f.manager();
    // Only b states a default. a and r leave the member out, which counts as enabled.
    open_three(f, *manager, "", R"("enabled_by_default": false)");
    manager->apply_saved_mod_settings();
    EXPECT_EQ(manager->enabled_mod_ids(), (std::set<std::string>{"a", "r"}));
}

TEST(EnablingMods, RequiredDependenciesFollowTheMod) {
    ModFolders f;
    auto manager = f.manager();
    // A chain: a requires b, and b requires r. a names r only as optional, so r is switched on
    // through b. b's version 1.2.3 meets the asked 1.0.0.
    open_three(f, *manager, R"("dependencies": ["b:1.0.0"], "optional_dependencies": ["r"])", R"("dependencies": ["r"])");
    manager->set_mod_enabled("a", true, false);
    EXPECT_TRUE(manager->is_mod_auto_enabled("b"));
    EXPECT_TRUE(manager->is_mod_auto_enabled("r"));
    // Enabling r by name turns it from automatically enabled into chosen. That is why it survives
    // when a goes off, while b, which was on only for a's sake, goes off with it.
    manager->set_mod_enabled("r", true, false);
    manager->set_mod_enabled("a", false, false);
    EXPECT_FALSE(manager->is_mod_enabled("b"));
    EXPECT_TRUE(manager->is_mod_enabled("r"));
    EXPECT_FALSE(manager->is_mod_auto_enabled("r"));
    // An id that no open mod has is ignored and does not reach the enabled set.
    manager->set_mod_enabled("nobody", true, true);
    EXPECT_EQ(manager->enabled_mod_ids(), std::set<std::string>{"r"});
}

TEST(ConfigurationSaver, RequestsInABurstGiveOneWriteAtTheStop) {
    ModFolders f;
    std::unique_ptr<ModManager> manager = f.manager();
    open_three(f, *manager);
    manager->set_mod_enabled("a", true, true);
    manager->set_mod_enabled("b", true, true);
    manager->set_latest_game_mode("mode");
    // A configuration save is queued per mod id; the unknown id in the next call leaves no file
    // behind.
    manager->queue_mod_config_save("a");
    manager->queue_mod_config_save("nobody");
    EXPECT_EQ(manager->saver_write_count(), 0u);  // nothing before the stop
    manager.reset();  // the stop request writes what is pending: mods.json once, a's file once
    EXPECT_TRUE(std::filesystem::exists(f.configs / "a.json"));
    EXPECT_FALSE(std::filesystem::exists(f.configs / "nobody.json"));
    std::string latest;
    std::set<std::string> enabled;
    std::vector<std::string> order;
    ASSERT_TRUE(recomp::mods::read_mod_list(f.list, latest, enabled, order));
    EXPECT_EQ(latest, "mode");
    // r is missing although its default is on: defaults take effect in apply_saved_mod_settings,
    // which this test does not call.
    EXPECT_EQ(enabled, (std::set<std::string>{"a", "b"}));
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "r"}));
}

TEST(ConfigurationSaver, WritesOnceTheRequestsStop) {
    ModFolders f;
    // A quiet period of 5 ms lets the saver write while the manager lives. The 60 s below are only
    // an upper bound for a slow machine.
    auto manager = f.manager(5ms);
    open_three(f, *manager);
    manager->set_latest_game_mode("first");
    ASSERT_TRUE(manager->wait_for_saver_writes(1, 60s));
    std::string latest;
    std::set<std::string> enabled;
    std::vector<std::string> order;
    ASSERT_TRUE(recomp::mods::read_mod_list(f.list, latest, enabled, order));
    EXPECT_EQ(latest, "first");
    manager->set_mod_enabled("r", true, true);
    // The number is the total since the manager was made, not a count of further writes, so the
    // second wait asks for 2.
    ASSERT_TRUE(manager->wait_for_saver_writes(2, 60s));
    // Emptied so that the set compared below can only come from the second read.
    enabled.clear();
    ASSERT_TRUE(recomp::mods::read_mod_list(f.list, latest, enabled, order));
    EXPECT_EQ(enabled, std::set<std::string>{"r"});
    // The second write found a list already in place, and that is when there is something to keep
    // as a backup.
    EXPECT_TRUE(std::filesystem::exists(f.root.path() / "mods.json.bak"));
}

// The real check is that the test ends: a destructor that waited out the quiet period would hold
// it for an hour.
TEST(ConfigurationSaver, StopsAtOnceWhenIdle) {
    ModManager manager(1h);
    EXPECT_EQ(manager.saver_write_count(), 0u);
}

}  // namespace
