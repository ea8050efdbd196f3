// The program as a user starts it without a display: bad arguments, no display, refused ROM
// entries and damaged settings files. None of these runs opens a window, so they run beside the
// tests that hold the display.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "program/program_run.hpp"

namespace {

using namespace std::chrono_literals;
using program::Outcome;
using program::ProgramRun;
using program::RunFolder;

constexpr auto kQuickEnd = 20s;  // none of these runs starts the renderer

// Runs the program placed in folder without a display and waits for its end.
std::string run_to_end(const std::filesystem::path& program, std::vector<std::string> arguments, int expected_code) {
    ProgramRun run(program, {std::move(arguments), false});
    EXPECT_EQ(run.wait_exit(kQuickEnd), Outcome::exited) << run.output();
    EXPECT_EQ(run.exit_code(), expected_code) << run.output();
    return run.output();
}

TEST(ProgramWithoutDisplay, AnUnknownArgumentIsNamedWithTheArgumentsTakenAndEndsWithStatusTwo) {
    RunFolder folder;
    const std::filesystem::path program = folder.place_program(program::real_program());
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"--help"}, {"--no-such-flag"}, {"--opal-developer=1"}, {"--opal-developer", "extra"}}) {
        SCOPED_TRACE(arguments.back());
        const std::string out = run_to_end(program, arguments, 2);
        EXPECT_NE(out.find("Unknown argument: " + arguments.back() + "\n"), std::string::npos) << out;
        EXPECT_NE(out.find("Zento64 takes these arguments:\n  --opal-developer  "), std::string::npos) << out;
        EXPECT_EQ(out.find("Config path:"), std::string::npos) << "nothing starts: " << out;
    }
}

TEST(ProgramWithoutDisplay, WithoutADisplayTheRunEndsWithAClearMessageBeforeAnyGameThreadStarts) {
    RunFolder folder;
    const std::filesystem::path program = folder.place_program(program::real_program());
    const std::string out = run_to_end(program, {}, 1);
    EXPECT_NE(out.find("No display is available: Zento64 needs a graphical desktop"), std::string::npos) << out;
    EXPECT_NE(out.find("Unable to open the game window, so the game cannot start.\n"), std::string::npos) << out;
    for (const char* never : {"Opal renderer initialized", "Starting Zento64...", "Initializing recomp heap",
                              "Vulkan", "not built yet"}) {
        EXPECT_EQ(out.find(never), std::string::npos) << never << " in\n" << out;
    }
}

TEST(ProgramWithoutDisplay, EveryRefusedRomEntryIsNamedOnTheTerminalAndInTheDialog) {
    RunFolder folder;
    const std::filesystem::path program = folder.place_program(program::real_program(), false);
    std::filesystem::create_directory(folder / "dir.z64");
    std::filesystem::create_symlink(folder / "nowhere.z64", folder / "gone.z64");
    program::write_text(folder / "short.z64", "12345");
    program::write_text(folder / "notes.txt", "not a candidate");
    const std::string lines = "Skipped dir.z64: not a file\n"
                              "Skipped gone.z64: cannot be opened: No such file or directory\n"
                              "Skipped short.z64: wrong size (5 bytes, the supported ROM has 8388608)\n";
    const std::string out = run_to_end(program, {}, 1);
    const std::size_t terminal = out.find(lines + "No supported ROM found.\n");
    ASSERT_NE(terminal, std::string::npos) << out;
    // Without a display the dialog cannot be shown: its text follows the reason, as the box has it.
    const std::size_t dialog = out.find("Could not display error dialog: ", terminal);
    ASSERT_NE(dialog, std::string::npos) << out;
    EXPECT_NE(out.find(lines + "No supported ROM found.\n", dialog), std::string::npos) << out;

    // With the ROM beside them: the same lines, then the file that is used.
    std::filesystem::create_hard_link(program::synthetic_rom(), folder / "game.z64");
    const std::string accepted = run_to_end(program, {}, 1);
    EXPECT_NE(accepted.find("Skipped dir.z64: not a file\nUsing ROM game.z64\n"), std::string::npos) << accepted;
    EXPECT_EQ(accepted.find("short.z64"), std::string::npos) << "entries after the accepted one are not examined";
}

TEST(ProgramWithoutDisplay, ADamagedSettingsFileKeepsEveryValidValueAndNamesEveryBadMember) {
    RunFolder folder;
    const std::filesystem::path program = folder.place_program(program::real_program());
    const std::filesystem::path pc = folder / "zentorik_pc_settings.json";
    const std::filesystem::path input = folder / "zentorik_input_settings.json";
    const std::string pc_text = R"({"show_fps": true, "master_volume": "loud",
        "camera": {"invert_x": true, "modern": "yes", "stick_speed": 200},
        "graphics": {"display_width": "wide", "antialiasing": "MSAA2X"}, "cheats": 7})";
    const std::string input_text = R"({"stick_dead_zone_percent": "big", "background_gamepad_input": true,
        "bindings": {"move_up": {"keyboard": 20}, "pause": 5, "crouch": {"keyboard": 6, "gamepad": "A"}}})";
    program::write_text(pc, pc_text);
    program::write_text(input, input_text);

    const std::string out = run_to_end(program, {}, 1);
    for (const char* named :
         {"Unable to load PC settings: \"master_volume\" must be a number, not string\n",
          "Unable to load PC settings: \"camera\".\"modern\" must be a boolean, not string\n",
          "Unable to load PC settings: \"graphics\".\"display_width\" must be an integer, not string\n",
          "Unable to load PC settings: \"cheats\" must be an object, not number\n",
          "The damaged PC settings file was kept as\n",
          "Unable to load input settings: \"stick_dead_zone_percent\" must be an integer, not string\n",
          "Unable to load input settings: \"bindings\".\"pause\" must be an object, not number\n",
          "Unable to load input settings: \"bindings\".\"crouch\".\"gamepad\" must be an integer, not string\n",
          "The damaged input settings file was kept as\n"}) {
        EXPECT_NE(out.find(named), std::string::npos) << named << " missing from\n" << out;
    }
    EXPECT_EQ(program::read_text(folder / "zentorik_pc_settings.json.damaged"), pc_text);
    EXPECT_EQ(program::read_text(folder / "zentorik_input_settings.json.damaged"), input_text);

    // Every valid value was kept and written back at once; the bad ones have their defaults.
    const nlohmann::json pc_now = nlohmann::json::parse(program::read_text(pc));
    EXPECT_EQ(pc_now["show_fps"], true);
    EXPECT_EQ(pc_now["master_volume"], 1.0);
    EXPECT_EQ(pc_now["camera"]["invert_x"], true);
    EXPECT_EQ(pc_now["camera"]["stick_speed"], 200.0);
    EXPECT_EQ(pc_now["camera"]["modern"], false);
    EXPECT_EQ(pc_now["graphics"]["antialiasing"], "MSAA2X");
    EXPECT_EQ(pc_now["graphics"]["display_width"], 1280);
    const nlohmann::json input_now = nlohmann::json::parse(program::read_text(input));
    EXPECT_EQ(input_now["background_gamepad_input"], true);
    EXPECT_EQ(input_now["stick_dead_zone_percent"], 25);
    EXPECT_EQ(input_now["bindings"]["move_up"]["keyboard"], 20);
    EXPECT_EQ(input_now["bindings"]["crouch"]["keyboard"], 6);

    // The next start reads them as they are: no report, no first-start values.
    const std::string again = run_to_end(program, {}, 1);
    EXPECT_EQ(again.find("Unable to load"), std::string::npos) << again;
    EXPECT_EQ(nlohmann::json::parse(program::read_text(pc)), pc_now);
    EXPECT_EQ(nlohmann::json::parse(program::read_text(input)), input_now);
}

}  // namespace
