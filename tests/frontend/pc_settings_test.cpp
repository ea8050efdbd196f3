/*
 * Starts the settings code on JSON files in a temporary folder and compares the outcome in three
 * places: the settings structure, the modules that receive the values (graphics, camera, audio,
 * language, cheats) and the file written back. A typical test writes a text, calls init on the
 * folder, checks what was printed on standard error and reads the file again. The settings, the
 * graphics record, the languages and the error reports belong to the process and outlive a test,
 * so SetUp resets what a start builds on, and the tests of the error box run in a child process.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/error_reports.hpp"
#include "audio/audio.hpp"
#include "camera/free_camera.hpp"
#include "cheats/cheats.hpp"
#include "draw_distance/draw_distance.hpp"
#include "localization/languages.hpp"
#include "n64os/graphics_config.hpp"
#include "recomp/runtime_state.hpp"
#include "settings/displays.hpp"
#include "settings/pc_settings.hpp"
#include "settings/settings_file.hpp"
#include "support/child_process.hpp"
#include "support/durable_temporaries.hpp"
#include "support/rom_files.hpp"
#include "support/text_files.hpp"

namespace {

namespace settings = zentorik::settings;
namespace localization = zentorik::localization;
using nlohmann::json;

// Each test starts from the runtime's default graphics record, three languages and a locale that
// prefers English.
class PcSettingsFile : public testing::Test {
protected:
    void SetUp() override {
        // init applies what it reads to this process-wide record (a first start leaves
        // render_resolution at 2), so without the reset a test would begin with the values of the
        // one before.
        n64os::renderer::apply_graphics_config(n64os::renderer::GraphicsConfig{});
        // The order counts: the legacy dialogue number is an index into this list, so 2 is ru and
        // 1 is en, and the first entry, ja, is what an unknown code falls back to.
        localization::set_languages({{"ja", "Japanese", "", true}, {"en", "English", "en.json", false}, {"ru", "Russian", "ru.json", false}});
        // The final 1 replaces a value already set, so the developer's own locale cannot decide
        // the language. EN_GB has to lead to the code en, which has neither the capitals nor the
        // region.
        setenv("LANGUAGE", "EN_GB:ru", 1);  // read by SDL's locale query on each call
        setenv("LANG", "en_GB.UTF-8", 1);
    }
    std::filesystem::path file() const { return folder_ / "zentorik_pc_settings.json"; }
    json saved() const { return json::parse(test::read_text(file())); }
    // Returns what the start printed on standard error; an empty result means that init had
    // nothing to report. The unnamed stream is destroyed at the end of its statement, so the text
    // is flushed and closed before init opens the file.
    std::string start_with(const std::string& text) {
        std::ofstream(file()) << text;
        testing::internal::CaptureStderr();
        settings::init(folder_.path());
        return testing::internal::GetCapturedStderr();
    }
    test::TempFolder folder_;
};

TEST_F(PcSettingsFile, FirstStartWritesTheFirstStartValuesAndASecondStartReadsThemBack) {
    settings::init(folder_.path());
    ASSERT_TRUE(std::filesystem::exists(file()));
    const std::string text = test::read_text(file());
    json j = json::parse(text);
    // Compares bytes, not only values: four spaces of indentation, the keys in the library's
    // sorted order and one newline at the end.
    EXPECT_EQ(text, j.dump(4) + "\n");
    EXPECT_EQ(j["version"], 14);
    EXPECT_EQ(j["game"]["autosave"], true);
    EXPECT_EQ(j["camera"]["modern"], true);
    EXPECT_EQ(j["show_fps"], false);
    EXPECT_EQ(j["master_volume"], 1.0);
    EXPECT_EQ(j["language"], json({{"code", "en"}}));
    const json& g = j["graphics"];
    EXPECT_EQ(g["frame_rate_mode"], "Display");
    EXPECT_EQ(g["frame_rate_limit"], 144);
    EXPECT_EQ(g["render_resolution"], "Auto");
    EXPECT_EQ(g["aspect_ratio"], "Expand");
    EXPECT_EQ(g["hud_layout"], "Full");
    EXPECT_EQ(g["draw_distance"], 5.0);
    EXPECT_EQ(g["model_lod_distance"], 5.0);
    EXPECT_EQ(g["window_mode"], "Windowed");
    EXPECT_EQ(g["texture_filtering"], "ThreePoint");
    // Nine of these keys are checked above; a key added to or taken from the graphics object has
    // to change this count.
    EXPECT_EQ(g.size(), 14u);
    EXPECT_EQ(localization::current_language().code, "en");
    EXPECT_EQ(n64os::renderer::current_graphics_config().render_resolution, 2);
    EXPECT_TRUE(zentorik::camera::settings().enabled);

    settings::init(folder_.path());
    EXPECT_EQ(test::read_text(file()), text);
    EXPECT_EQ(settings::pc_settings().graphics.frame_rate_mode, 1);
    EXPECT_FALSE(settings::pc_settings().show_fps);
}

// A start removes the stale temporary files that killed writes of the settings file left, even
// when it does not write the file, and nothing else.
TEST_F(PcSettingsFile, AStartRemovesWhatKilledWritesOfTheFileLeft) {
    settings::init(folder_.path());
    // The first two suffixes are .temp- and 16 hexadecimal digits; the other two lack that form
    // and have to survive.
    for (const char* suffix : {".temp-0123456789abcdef", ".temp-fedcba9876543210", ".temp-xyz", ".temp"}) {
        std::filesystem::path left = file();
        left += suffix;
        std::ofstream(left) << "{";
        // Applied to the four files alike, so the name alone separates what is removed from what
        // stays.
        test::make_stale(left);
    }
    const std::string text = test::read_text(file());
    settings::init(folder_.path());
    EXPECT_EQ(test::read_text(file()), text);
    EXPECT_EQ(test::temporaries_of(file()),
              (std::set<std::string>{"zentorik_pc_settings.json.temp", "zentorik_pc_settings.json.temp-xyz"}));
}

TEST_F(PcSettingsFile, ValuesAreClampedAndEnumerationsReadThroughTheirTables) {
    // Out-of-range numbers move to the nearest bound, for example stick_speed 10 to 30,
    // display_width 100 to 320 and frame_rate_limit 1000 to 360. The empty output is part of the
    // rule: clamping, and a number where a name belongs, are not treated as damage and print
    // nothing.
    EXPECT_EQ(start_with(R"({"master_volume": 3, "camera": {"stick_speed": 10, "invert_y": true},
        "graphics": {"display_width": 100, "display_index": -2, "display_refresh_rate": 5000,
                     "texture_filtering": "Linear", "hud_layout": "Clamp16x9", "frame_rate_limit": 1000,
                     "window_mode": "Fullscreen", "render_resolution": 7, "draw_distance": 9}})"),
              "");
    const settings::PcSettings& s = settings::pc_settings();
    EXPECT_EQ(s.master_volume, 1.0f);
    EXPECT_EQ(zentorik::audio::master_volume(), 1.0f);
    EXPECT_EQ(s.stick_speed, 30.0f);
    EXPECT_FALSE(s.modern_camera) << "a camera object without \"modern\" turns the camera off";
    EXPECT_TRUE(s.invert_y);
    EXPECT_EQ(s.graphics.display_width, 320);
    EXPECT_EQ(s.graphics.display_index, 0);
    EXPECT_EQ(s.graphics.display_refresh_rate, 1000);
    EXPECT_EQ(s.graphics.texture_filtering, 1);
    EXPECT_EQ(s.graphics.hud_layout, 0) << "Clamp16x9 keeps the runtime's layout";
    EXPECT_EQ(s.graphics.frame_rate_limit, 360);
    EXPECT_EQ(s.graphics.frame_rate_mode, 0) << "absent: Original";
    EXPECT_EQ(s.graphics.window_mode, 1);
    EXPECT_EQ(s.graphics.render_resolution, 0) << "a number is no name: the first pair";
    EXPECT_EQ(s.draw_distance, 5.0f);
    EXPECT_EQ(s.model_lod_distance, 5.0f);
    EXPECT_EQ(zentorik::draw_distance::object_distance(), 5.0f);

    // Saving writes the values in memory, not the text that was read, so Linear comes back under
    // the name Bilinear and draw_distance 9 as 5.0.
    settings::save();
    json j = saved();
    EXPECT_EQ(j["graphics"]["texture_filtering"], "Bilinear");
    EXPECT_EQ(j["graphics"]["draw_distance"], 5.0);

    start_with(R"({"graphics": {"texture_filtering": "linear", "hud_layout": "Full"}})");
    EXPECT_EQ(settings::pc_settings().graphics.texture_filtering, 0);
    EXPECT_EQ(settings::pc_settings().graphics.hud_layout, 2);
}

TEST_F(PcSettingsFile, EightTimesMsaaBecomesFourTimesAndIsSavedAtOnce) {
    // The start itself rewrites the file: no save is called before it is read again. MSAA8X is
    // taken as 2, the value written as MSAA4X.
    start_with(R"({"graphics": {"antialiasing": "MSAA8X"}})");
    EXPECT_EQ(n64os::renderer::current_graphics_config().antialiasing, 2);
    EXPECT_EQ(saved()["graphics"]["antialiasing"], "MSAA4X");
}

TEST_F(PcSettingsFile, LanguageCodesAndTheLegacyDialogueKey) {
    // Index 2 of ja, en, ru is ru, which is not the locale's choice, so the number decided. The
    // save then drops the dialogue key and leaves the code in its place.
    start_with(R"({"language": {"dialogue": 2}})");
    EXPECT_EQ(localization::current_language().code, "ru");
    settings::save();
    EXPECT_EQ(saved()["language"], json({{"code", "ru"}}));

    start_with(R"({"language": {"code": "xx"}})");
    EXPECT_EQ(localization::current_language().code, "ja");
    EXPECT_EQ(settings::pc_settings().language_code, "ja");

    start_with(R"({"language": {"code": 5, "dialogue": 1}})");
    EXPECT_EQ(settings::pc_settings().language_code, "en");
    start_with(R"({"language": {"dialogue": "1"}})");  // not an integer: the locale's choice stays
    EXPECT_EQ(settings::pc_settings().language_code, "en");
}

TEST_F(PcSettingsFile, EveryValidMemberIsKeptEveryBadOneIsNamedAndTheDamagedFileIsKept) {
    const std::string damaged = R"({"show_fps": false, "master_volume": "loud", "cheats": {"infinite_lives": true},
        "camera": {"modern": "yes", "invert_y": true}, "game": [],
        "graphics": {"frame_rate_mode": "Manual", "display_width": "wide", "aspect_ratio": "Expand"}})";
    const std::string err = start_with(damaged);
    const std::string path_of_aside = file().string() + ".damaged";
    // The whole output is compared, so the order is fixed too: the top-level members come first,
    // then those of camera, then those of graphics, although camera stands before game in the
    // text.
    EXPECT_EQ(err,
              "Unable to load PC settings: \"master_volume\" must be a number, not string\n"
              "Unable to load PC settings: \"game\" must be an object, not array\n"
              "Unable to load PC settings: \"camera\".\"modern\" must be a boolean, not string\n"
              "Unable to load PC settings: \"graphics\".\"display_width\" must be an integer, not string\n"
              "The damaged PC settings file was kept as\n" + path_of_aside +
                  "\nThe values it held were kept; defaults are used for what could not be read.\n");
    const settings::PcSettings& s = settings::pc_settings();
    EXPECT_FALSE(s.show_fps);
    EXPECT_EQ(s.master_volume, 1.0f);
    EXPECT_TRUE(zentorik::cheats::flags().infinite_lives);
    EXPECT_TRUE(s.modern_camera) << "a member that cannot be read takes the first start's value";
    EXPECT_TRUE(s.invert_y) << "a member after a bad one is still read";
    EXPECT_EQ(s.graphics.frame_rate_mode, 2);
    EXPECT_EQ(s.graphics.aspect_ratio, 1) << "every member is read, whatever failed before it";
    EXPECT_EQ(s.graphics.display_width, 1280);
    EXPECT_EQ(test::read_text(path_of_aside), damaged);
    // What was read is written at once, so that the next start reads it instead of starting afresh.
    const json written = saved();
    EXPECT_EQ(written["show_fps"], false);
    EXPECT_EQ(written["camera"]["invert_y"], true);
    EXPECT_EQ(written["camera"]["modern"], true);
    EXPECT_EQ(written["graphics"]["frame_rate_mode"], "Manual");
    EXPECT_EQ(start_with(test::read_text(file())), "") << "the written file reads back without a report";

    for (const char* text : {"", "[]", "{\"show_fps\": 1}", "{\"graphics\": 3}", "{\"master_volume\": \"loud\"}"}) {
        // Clears the .damaged file of the round before, which would otherwise satisfy the check
        // below.
        std::filesystem::remove_all(folder_.path());
        std::filesystem::create_directories(folder_.path());
        EXPECT_EQ(start_with(text).find("Unable to load PC settings: "), 0u) << text;
        EXPECT_TRUE(std::filesystem::exists(file().string() + ".damaged")) << text;
    }
}

// What cannot be read of a damaged file takes the first start's values, never those a file's absent
// members keep (the "Original" profile's, show_fps on): the file is damaged, not an older one.
TEST_F(PcSettingsFile, AMemberThatCannotBeReadTakesTheFirstStartValue) {
    // text is what the file holds, the rest what the start has to give. The two sets of defaults
    // can be told apart by draw_distance, 5.0 on a first start and 1.0 for an absent member, and
    // by render_resolution, 2 (Auto) and 0 (Original).
    struct Case {
        const char* text;
        bool show_fps, modern_camera, autosave;
        float draw_distance;
        std::int32_t render_resolution;
    };
    // The rule works by member. In the fourth case the graphics object is readable, so the bad
    // draw_distance takes 5.0 while the absent render_resolution stays 0; in the fifth graphics is
    // an array, nothing in it can be read, and both take the first start's values.
    const Case cases[] = {
        {"", false, true, true, 5.0f, 2},                  // nothing can be read
        {"{\"show_fps\": tru", false, true, true, 5.0f, 2},  // a syntax error
        {"[]", false, true, true, 5.0f, 2},                // no object
        {R"({"show_fps": "on", "camera": {"modern": 1}, "game": {"autosave": 0}, "graphics": {"draw_distance": "far"}})",
         false, true, true, 5.0f, 0},
        {R"({"show_fps": true, "camera": 3, "graphics": []})", true, true, true, 5.0f, 2},
        // A readable file: absent members keep their values (modern camera off, show_fps on).
        {R"({"camera": {}, "graphics": {}, "game": {"autosave": false}})", true, false, false, 1.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        n64os::renderer::apply_graphics_config(n64os::renderer::GraphicsConfig{});
        std::filesystem::remove_all(folder_.path());
        std::filesystem::create_directories(folder_.path());
        start_with(c.text);
        const settings::PcSettings& s = settings::pc_settings();
        EXPECT_EQ(s.show_fps, c.show_fps);
        EXPECT_EQ(s.modern_camera, c.modern_camera);
        EXPECT_EQ(s.autosave, c.autosave);
        EXPECT_EQ(s.draw_distance, c.draw_distance);
        EXPECT_EQ(s.graphics.render_resolution, c.render_resolution);
        if (std::filesystem::exists(file().string() + ".damaged")) {
            EXPECT_EQ(saved()["show_fps"], c.show_fps) << "the fresh file holds them too";
        }
    }
}

// A damaged file that cannot be set aside is left as it is: nothing is written over it.
TEST_F(PcSettingsFile, ADamagedFileThatCannotBeSetAsideIsNotReplaced) {
    // Occupies the names that could hold the copy: .damaged for n = 1, then .damaged-2 up to
    // .damaged-1000. If the settings code tried more names than this, the file would be set aside
    // and the test would fail.
    for (int n = 1; n <= 1000; n++) {
        std::filesystem::create_directory(file().string() + (n == 1 ? ".damaged" : ".damaged-" + std::to_string(n)));
    }
    const std::string err = start_with(R"({"show_fps": "yes"})");
    EXPECT_NE(err.find("could not be kept aside"), std::string::npos) << err;
    EXPECT_EQ(test::read_text(file()), R"({"show_fps": "yes"})");
}

TEST_F(PcSettingsFile, ProfilesSetTheirValuesAndKeepTheRest) {
    start_with(R"({"master_volume": 0.3, "graphics": {"antialiasing": "MSAA2X", "frame_rate_limit": 90}})");
    // false selects the Original values and true those of a first start. The call also saves: the
    // file holds the new values with no save in between.
    settings::apply_profile(false);
    json j = saved();
    EXPECT_EQ(j["graphics"]["render_resolution"], "Original");
    EXPECT_EQ(j["graphics"]["hud_layout"], "Original");
    EXPECT_EQ(j["graphics"]["draw_distance"], 1.0);
    EXPECT_EQ(j["camera"]["modern"], false);
    EXPECT_EQ(j["game"]["autosave"], false);
    EXPECT_EQ(j["graphics"]["antialiasing"], "MSAA2X");
    EXPECT_EQ(j["graphics"]["frame_rate_limit"], 90);
    // 0.3 has no exact binary form, and its float differs from the double a JSON parser gives, so
    // the comparison is made in float; 1.0 and 5.0 are exact in both.
    EXPECT_FLOAT_EQ(j["master_volume"].get<float>(), 0.3f);
    settings::apply_profile(true);
    j = saved();
    EXPECT_EQ(j["graphics"]["render_resolution"], "Auto");
    EXPECT_EQ(j["graphics"]["aspect_ratio"], "Expand");
    EXPECT_EQ(j["graphics"]["frame_rate_mode"], "Display");
    EXPECT_EQ(n64os::renderer::current_graphics_config().hud_layout, 2);
    EXPECT_TRUE(zentorik::camera::settings().enabled);
}

TEST_F(PcSettingsFile, AFailedSaveIsReported) {
    settings::init(folder_.path());
    std::filesystem::remove(file());
    // A folder under the settings file's own name cannot be replaced by a file, whoever runs the
    // test; permission bits would not stop root.
    std::filesystem::create_directory(file());
    testing::internal::CaptureStderr();
    settings::save();
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("Unable to save PC settings: "), 0u);
}

// Filled by record_box, which as a plain function has no object to keep the texts in. The
// presenter is installed inside child processes, so both tests that use it begin with an empty
// list.
std::vector<std::string> g_boxes;
void record_box(const char*, const char* text) { g_boxes.emplace_back(text); }

// In a child process: the boxes recorded, the game booted, and the path of a configuration folder
// that runs through a regular file (as a read-only folder refuses files to a user).
std::filesystem::path boxes_and_a_file_for_a_folder(const std::filesystem::path& folder) {
    zentorik::app::set_error_dialog_presenter(record_box);
    zentorik::app::enable_error_boxes();
    recomp::set_game_entered();
    const std::filesystem::path not_a_folder = folder / "not-a-folder";
    // A regular file where a folder is expected makes the system refuse any path below it with the
    // reason Not a directory, for root as well.
    test::write_text(not_a_folder, "a file");
    return not_a_folder;
}

// A configuration folder that cannot hold files (its path runs through a regular file, as a
// read-only folder would refuse them to a user): the system's reason is printed at every failure
// and shown in the box once for each run of failures. The error reports are process-wide.
TEST_F(PcSettingsFile, AFailedSaveIsShownInTheBoxWithTheSystemsReason) {
    // The presenter, the entered game and the failures recorded by the body stay in the child. An
    // ASSERT that fails leaves the body at that point, not the test around it.
    test::expect_in_child_process([&] {
        const std::filesystem::path not_a_folder = boxes_and_a_file_for_a_folder(folder_.path());
        testing::internal::CaptureStderr();
        settings::init(not_a_folder);  // a first start: it writes the file
        settings::save();
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string failure = "Unable to save PC settings: create " + (not_a_folder / "zentorik_pc_settings.json").string();
        ASSERT_NE(err.find(failure), std::string::npos) << err;
        EXPECT_NE(err.find("Not a directory", err.find(failure)), std::string::npos) << err;
        EXPECT_NE(err.find(failure, err.find(failure) + 1), std::string::npos) << "every failure is printed: " << err;
        // The boxes are counted after this call, once both failures have been reported: two
        // failures, one box.
        zentorik::app::service_error_reports();
        ASSERT_EQ(g_boxes.size(), 1u);
        EXPECT_EQ(g_boxes[0].find("Unable to save PC settings: create"), 0u) << g_boxes[0];
        EXPECT_NE(g_boxes[0].find("Not a directory"), std::string::npos) << g_boxes[0];

        // A write that lands ends the run: the next failure is shown again.
        std::filesystem::remove(not_a_folder);
        std::filesystem::create_directory(not_a_folder);
        settings::save();
        ASSERT_TRUE(std::filesystem::exists(not_a_folder / "zentorik_pc_settings.json"));
        std::filesystem::remove_all(not_a_folder);
        test::write_text(not_a_folder, "a file again");
        testing::internal::CaptureStderr();
        settings::save();
        testing::internal::GetCapturedStderr();
        zentorik::app::service_error_reports();
        EXPECT_EQ(g_boxes.size(), 2u);
        zentorik::app::set_error_dialog_presenter(nullptr);
    });
}

// At the quit a file whose last write failed is written once more: one that lands is kept with
// the run's last values; one that still fails is said to be lost, with its path and the system's
// reason, on the terminal and in the box, and the quit reports the loss.
TEST_F(PcSettingsFile, AFileThatCouldNotBeWrittenIsWrittenAtTheQuitOrSaidToBeLost) {
    test::expect_in_child_process([&] {
        const std::filesystem::path not_a_folder = boxes_and_a_file_for_a_folder(folder_.path());
        const std::filesystem::path file = not_a_folder / "zentorik_pc_settings.json";
        testing::internal::CaptureStderr();
        settings::init(not_a_folder);
        // Set after the start, which gives a new file show_fps off, so true on disk later comes
        // from this change.
        settings::pc_settings().show_fps = true;
        settings::save();
        testing::internal::GetCapturedStderr();
        zentorik::app::service_error_reports();
        ASSERT_EQ(g_boxes.size(), 1u);
        EXPECT_NE(g_boxes[0].find("written again at the next change and when the game quits"), std::string::npos)
            << g_boxes[0];

        // The folder can hold files by the quit: the last values land.
        std::filesystem::remove(not_a_folder);
        std::filesystem::create_directory(not_a_folder);
        // No save is called here: the write that failed before is made up for, with the values
        // held now. The result true means that no loss had to be reported.
        EXPECT_TRUE(settings::write_pending_settings_files());
        EXPECT_EQ(nlohmann::json::parse(test::read_text(file))["show_fps"], true);
        EXPECT_TRUE(settings::write_pending_settings_files()) << "nothing is pending any more";

        // It cannot: the loss is said, once, where the person looks.
        std::filesystem::remove_all(not_a_folder);
        test::write_text(not_a_folder, "a file again");
        testing::internal::CaptureStderr();
        settings::save();
        EXPECT_FALSE(settings::write_pending_settings_files());
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string lost = "Unable to save PC settings: the file\n" + file.string() +
                                 "\ncould not be written (the last attempt, at the quit: create ";
        EXPECT_NE(err.find(lost), std::string::npos) << err;
        zentorik::app::service_error_reports();
        // The save and the last attempt both failed with no service_error_reports between them;
        // together they add one box, and its text is the loss.
        ASSERT_EQ(g_boxes.size(), 2u);
        EXPECT_NE(g_boxes[1].find("Not a directory); the settings changed in this run are lost."), std::string::npos)
            << g_boxes[1];
        // The box wraps a long path at its separators.
        std::string unwrapped = g_boxes[1];
        std::erase(unwrapped, '\n');
        EXPECT_NE(unwrapped.find(not_a_folder.string()), std::string::npos) << g_boxes[1];
        // The file is still not written; after a reported loss nothing is left pending, so true
        // does not mean that the values are on disk.
        EXPECT_TRUE(settings::write_pending_settings_files()) << "a loss is said once";
        zentorik::app::set_error_dialog_presenter(nullptr);
    });
}

TEST(EnumTables, ReadTheFirstMatchAndWriteTheFirstValue) {
    // Linear and Bilinear share the value 1. Reading looks for the name, writing takes the first
    // pair with the value, so the name to be saved has to stand before its aliases in the table.
    EXPECT_EQ(settings::enum_from_name(settings::kTextureFilters, "Linear"), 1);
    EXPECT_STREQ(settings::enum_to_name(settings::kTextureFilters, 1), "Bilinear");
    // 9 is in no pair, so the first pair's name is the answer rather than a null pointer.
    EXPECT_STREQ(settings::enum_to_name(settings::kAntialiasingModes, 9), "None");
    EXPECT_EQ(settings::enum_from_name(settings::kWindowModes, "fullscreen"), 0);
}

}  // namespace
