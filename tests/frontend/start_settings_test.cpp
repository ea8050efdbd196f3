#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/start_settings.hpp"
#include "input/input_settings.hpp"
#include "settings/pc_settings.hpp"
#include "support/rom_files.hpp"
#include "support/text_files.hpp"

namespace {

TEST(StartSettings, AFirstStartWritesBothFilesAndASecondStartReadsThemBackUnchanged) {
    test::TempFolder folder;
    zentorik::app::start_settings(folder.path());
    const std::string pc = test::read_text(folder / "zentorik_pc_settings.json");
    const std::string input = test::read_text(folder / "zentorik_input_settings.json");
    EXPECT_NE(pc.find("\"version\": 14"), std::string::npos) << pc;
    EXPECT_NE(input.find("\"version\": 3"), std::string::npos) << input;

    zentorik::app::start_settings(folder.path());
    EXPECT_EQ(test::read_text(folder / "zentorik_pc_settings.json"), pc);
    EXPECT_EQ(test::read_text(folder / "zentorik_input_settings.json"), input);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder.path())) {
        entries++;
    }
    EXPECT_EQ(entries, 2u) << "no temporary or damaged file is left behind";
}

struct SettingsFileCase {
    const char* name;
    const char* what;
};
const SettingsFileCase kSettingsFiles[] = {
    {"zentorik_pc_settings.json", "PC settings"},
    {"zentorik_input_settings.json", "input settings"},
};

// A start with the files' names as they stand in folder; what it printed.
std::string start_in(const std::filesystem::path& folder) {
    testing::internal::CaptureStderr();
    zentorik::app::start_settings(folder);
    return testing::internal::GetCapturedStderr();
}

// A folder in a settings file's place is reported as a file that cannot be loaded and left as it
// is: nothing is set aside, written over or removed, the settings take their first start's values
// and the other file is read and written as ever. A name that cannot be read at all (a loop of
// links) is a damaged file: reported with the system's reason and set aside.
TEST(StartSettings, AnEntryInASettingsFilesPlaceThatCannotBeReadIsReported) {
    for (const SettingsFileCase& c : kSettingsFiles) {
        SCOPED_TRACE(c.name);
        test::TempFolder folder;
        const std::filesystem::path path = folder / c.name;
        std::filesystem::create_directories(path / "inside");
        const std::string report = "Unable to load " + std::string(c.what) + ":\n" + path.string() +
                                   "\nis a folder, not a file; it was left as it is. The " + c.what +
                                   " start from their first start's values, and no change can be saved until the "
                                   "folder is moved away.\n";
        const std::string err = start_in(folder.path());
        EXPECT_NE(err.find(report), std::string::npos) << err;
        EXPECT_TRUE(std::filesystem::is_directory(path / "inside"));
        EXPECT_FALSE(std::filesystem::exists(path.string() + ".damaged"));
        EXPECT_TRUE(zentorik::settings::pc_settings().modern_camera) << "the first start's value";
        EXPECT_TRUE(zentorik::input::background_input_enabled()) << "the first start's value";
        std::size_t entries = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder.path())) entries++;
        EXPECT_EQ(entries, 2u) << "the other file, and nothing else";
        EXPECT_EQ(start_in(folder.path()), report) << "each start says it again, and nothing else";

        std::filesystem::remove_all(path);
        std::filesystem::create_symlink(c.name, path);
        const std::string loop = start_in(folder.path());
        EXPECT_NE(loop.find("Unable to load " + std::string(c.what) + ": " + path.string() +
                            " cannot be read: Too many levels of symbolic links\n"),
                  std::string::npos)
            << loop;
        EXPECT_TRUE(std::filesystem::is_symlink(path.string() + ".damaged")) << loop;
        EXPECT_TRUE(std::filesystem::is_regular_file(path)) << "a fresh file holds the first start's values";
    }
}

// A settings file that is a link (into a synced folder) stays one: a first start through links that
// name no file yet writes the files they name, a later start reads them and each change replaces
// them.
TEST(StartSettings, ALinkedSettingsFileIsWrittenToTheFileItNames) {
    test::TempFolder folder;
    std::filesystem::create_directories(folder / "config");
    std::filesystem::create_directories(folder / "synced");
    for (const SettingsFileCase& c : kSettingsFiles) {
        std::filesystem::create_symlink(std::filesystem::path("../synced") / c.name, folder / "config" / c.name);
    }
    EXPECT_EQ(start_in(folder / "config"), "");
    EXPECT_NE(test::read_text(folder / "synced" / "zentorik_pc_settings.json").find("\"version\": 14"),
              std::string::npos);
    EXPECT_NE(test::read_text(folder / "synced" / "zentorik_input_settings.json").find("\"version\": 3"),
              std::string::npos);
    EXPECT_EQ(start_in(folder / "config"), "");
    zentorik::settings::pc_settings().show_fps = true;
    zentorik::settings::save();
    zentorik::input::set_stick_dead_zone(40);
    EXPECT_NE(test::read_text(folder / "synced" / "zentorik_pc_settings.json").find("\"show_fps\": true"),
              std::string::npos);
    EXPECT_NE(test::read_text(folder / "synced" / "zentorik_input_settings.json").find("\"stick_dead_zone_percent\": 40"),
              std::string::npos);
    for (const SettingsFileCase& c : kSettingsFiles) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(std::filesystem::is_symlink(folder / "config" / c.name));
    }
}

}  // namespace
