/*
 * Checks how the input settings file is read, repaired and written. The start_with helper puts a
 * text in place and runs input::init on its folder; the tests then compare the settings in memory,
 * the messages on stderr and the file that is left. Four outcomes are told apart: a missing file
 * is created with defaults, a file that reads is left alone, a damaged one is set aside and
 * replaced, and a failed save keeps the change in memory. A temporary folder separates the files
 * of the tests, while the settings themselves belong to the process and are loaded anew by init.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "input/input_bindings.hpp"
#include "input/input_settings.hpp"
#include "support/durable_temporaries.hpp"
#include "support/rom_files.hpp"
#include "support/text_files.hpp"

namespace {
namespace input_settings_test {

namespace input = zentorik::input;
using input::InputAction;

constexpr std::size_t idx(InputAction a) { return static_cast<std::size_t>(a); }

class InputSettingsFile : public testing::Test {
protected:
    std::filesystem::path file() const { return folder_ / input::kInputSettingsFileName; }
    // Starts the input settings on a file holding text; returns what the reader printed.
    std::string start_with(const std::string& text) {
        // The text has to be in place before init, which would otherwise treat the folder as a
        // first start and write the defaults.
        test::write_text(file(), text);
        testing::internal::CaptureStderr();
        input::init(folder_.path());
        return testing::internal::GetCapturedStderr();
    }
    test::TempFolder folder_;
};

TEST_F(InputSettingsFile, FirstStartWritesTheDefaultsWithBackgroundInputOn) {
    input::init(folder_.path());
    ASSERT_TRUE(std::filesystem::exists(file()));
    const std::string text = test::read_text(file());
    nlohmann::json j = nlohmann::json::parse(text);
    EXPECT_EQ(j["version"], 3);
    EXPECT_EQ(j["background_gamepad_input"], true);
    EXPECT_EQ(j["stick_dead_zone_percent"], 25);
    ASSERT_EQ(j["bindings"].size(), input::kActionCount);
    for (std::size_t a = 0; a < input::kActionCount; a++) {
        EXPECT_EQ(j["bindings"][input::action_key(a)]["keyboard"], input::default_bindings()[a].keyboard);
        EXPECT_EQ(j["bindings"][input::action_key(a)]["gamepad"], input::default_bindings()[a].gamepad);
    }
    // Comparing with a fresh dump pins the whole layout: four-space indent, one final newline and
    // the JSON library's alphabetical key order. That order is why the background member comes
    // first in the text.
    EXPECT_EQ(text, j.dump(4) + "\n");
    EXPECT_EQ(text.find("{\n    \"background_gamepad_input\""), 0u);
    EXPECT_TRUE(input::background_input_enabled());
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS), "1");

    // A second start reads the same file back and leaves it as it was; it removes what a killed
    // write of it left, and nothing else.
    std::filesystem::path left = file(), alike = file();
    // The suffix has 16 hexadecimal digits and the look-alike below only 8. The name is thus the
    // one difference between the file that is removed and the one that must stay.
    left += ".temp-00000000deadbeef";
    alike += ".temp-deadbeef";
    for (const std::filesystem::path& planted : {left, alike}) {
        test::write_text(planted, "{");
        // Both files are aged alike, so age cannot be the reason that one of them survives.
        test::make_stale(planted);
    }
    input::init(folder_.path());
    EXPECT_EQ(test::read_text(file()), text);
    EXPECT_EQ(test::temporaries_of(file()), std::set<std::string>{alike.filename().string()});
    EXPECT_EQ(input::copy_bindings(), input::default_bindings());
}

TEST_F(InputSettingsFile, AnEmptyObjectGivesDefaultsWithBackgroundOffAndIsNotRewritten) {
    EXPECT_EQ(start_with("{}"), "");
    // An existing file without this member gives off, while a missing file gives on, so the two
    // defaults must stay separate.
    EXPECT_FALSE(input::background_input_enabled());
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS), "0");
    EXPECT_EQ(input::stick_dead_zone(), 25);
    EXPECT_EQ(test::read_text(file()), "{}");
}

TEST_F(InputSettingsFile, ValuesAreClampedOrKeptToTheirDefaults) {
    // The dead zone is clamped, 99 to 50, but a bad binding number is not: 600, -4 and gamepad
    // source 24 each leave that half at its default. The other half of the same entry still
    // counts, as move_up takes source 3 and keeps W. Zero is valid and unbinds.
    start_with(R"({"stick_dead_zone_percent": 99, "bindings": {
        "move_up": {"keyboard": 600, "gamepad": 3},
        "jump_confirm": {"gamepad": 0},
        "pause": {"keyboard": -4, "gamepad": 24}}})");
    EXPECT_EQ(input::stick_dead_zone(), 50);
    EXPECT_EQ(input::binding_of(idx(InputAction::move_up)), (input::InputBinding{SDL_SCANCODE_W, 3}));
    EXPECT_EQ(input::binding_of(idx(InputAction::jump_confirm)), (input::InputBinding{SDL_SCANCODE_SPACE, 0}));
    EXPECT_EQ(input::binding_of(idx(InputAction::pause)), input::default_bindings()[idx(InputAction::pause)]);
    // Clamping happens in memory, so the 99 stays in the file until something is saved.
    EXPECT_NE(test::read_text(file()).find("99"), std::string::npos) << "the reader rewrote the file";

    start_with(R"({"stick_dead_zone_percent": -5, "bindings": 7})");
    EXPECT_EQ(input::stick_dead_zone(), 0);
    EXPECT_EQ(input::copy_bindings(), input::default_bindings());
}

TEST_F(InputSettingsFile, EveryValidMemberIsKeptEveryBadOneIsNamedAndTheDamagedFileIsSetAside) {
    const std::string damaged = R"({"background_gamepad_input": true, "stick_dead_zone_percent": "25",
        "bindings": {"move_up": {"keyboard": 20}, "pause": 5, "crouch": {"keyboard": "x", "gamepad": 4}}})";
    std::string err = start_with(damaged);
    // The position 0 pins the start and the order of the messages. Crouch is reported before pause
    // although pause comes first in the text, so the order is not that of the file. The path of
    // the kept copy follows and is not compared.
    EXPECT_EQ(err.find("Unable to load input settings: \"stick_dead_zone_percent\" must be an integer, not string\n"
                       "Unable to load input settings: \"bindings\".\"crouch\".\"keyboard\" must be an integer, not "
                       "string\n"
                       "Unable to load input settings: \"bindings\".\"pause\" must be an object, not number\n"
                       "The damaged input settings file was kept as\n"),
              0u)
        << err;
    EXPECT_TRUE(input::background_input_enabled());
    EXPECT_EQ(input::stick_dead_zone(), 25);
    // Scancode 20 is SDL's Q key.
    EXPECT_EQ(input::binding_of(idx(InputAction::move_up)).keyboard, SDL_SCANCODE_Q);
    EXPECT_EQ(input::binding_of(idx(InputAction::pause)), input::default_bindings()[idx(InputAction::pause)]);
    EXPECT_EQ(input::binding_of(idx(InputAction::crouch)),
              (input::InputBinding{input::default_bindings()[idx(InputAction::crouch)].keyboard, 4}))
        << "the entry's good member is read, and the actions after a bad one too";
    // The damaged text is kept, and what was read is written beside it at once.
    std::filesystem::path aside = file();
    aside += ".damaged";
    EXPECT_EQ(test::read_text(aside), damaged);
    const nlohmann::json written = nlohmann::json::parse(test::read_text(file()));
    EXPECT_EQ(written["bindings"]["move_up"]["keyboard"], SDL_SCANCODE_Q);
    EXPECT_EQ(written["background_gamepad_input"], true);
    // A later save replaces the settings file but must leave the copy of the damaged text alone.
    input::set_stick_dead_zone(30);
    EXPECT_EQ(nlohmann::json::parse(test::read_text(file()))["stick_dead_zone_percent"], 30);
    EXPECT_EQ(test::read_text(aside), damaged);
}

// What cannot be read takes the first start's values: background input on. A member that is
// absent from a file that reads keeps its default (background input off).
TEST_F(InputSettingsFile, WrongTypesAndSyntaxErrorsFallBackToTheFirstStartValues) {
    struct Case {
        const char* text;
        bool background;
    };
    // Background input is off where the file parses to an object and the member is merely absent,
    // as with the bad dead zone or the bad crouch entry. It is on where the file or the member
    // itself cannot be read.
    const Case broken[] = {
        {"{\"bindings\": {", true},                       // syntax error
        {"", true},                                       // empty file
        {"[1, 2]", true},                                 // not an object
        {"{\"stick_dead_zone_percent\": \"25\"}", false},  // string for an integer
        {"{\"background_gamepad_input\": 1}", true},      // number for a boolean
        {"{\"stick_dead_zone_percent\": 2.5}", false},    // not an integer
        {"{\"bindings\": {\"crouch\": []}}", false},       // entry not an object
        {"{// comment\n}", true},                         // comments are not accepted
    };
    for (const Case& c : broken) {
        // The previous case left a settings file and its damaged copy, so the folder is emptied to
        // give each text the same start.
        for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
            std::filesystem::remove(entry.path());
        }
        std::string err = start_with(c.text);
        EXPECT_EQ(err.find("Unable to load input settings: "), 0u) << c.text << ": " << err;
        EXPECT_EQ(input::background_input_enabled(), c.background) << c.text;
        EXPECT_EQ(input::copy_bindings(), input::default_bindings()) << c.text;
        EXPECT_EQ(input::stick_dead_zone(), 25) << c.text;
        // The file parses again, so the values fallen back to have already been written over the
        // broken text.
        EXPECT_EQ(nlohmann::json::parse(test::read_text(file()))["background_gamepad_input"], c.background) << c.text;
    }
}

TEST_F(InputSettingsFile, AFailedSaveIsReportedAndKeepsTheChange) {
    input::init(folder_.path());
    std::filesystem::remove(file());
    // A folder under the file's name makes the save fail whatever rights the user running the
    // tests has.
    std::filesystem::create_directory(file());  // a folder where the file should be
    testing::internal::CaptureStderr();
    input::set_keyboard_binding(idx(InputAction::crouch), SDL_SCANCODE_X);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("Unable to save input settings: "), 0u) << err;
    // The binding works for the rest of the session even though it could not be stored.
    EXPECT_EQ(input::binding_of(idx(InputAction::crouch)).keyboard, SDL_SCANCODE_X);
    EXPECT_TRUE(std::filesystem::is_directory(file()));
}

}  // namespace input_settings_test
}  // namespace
