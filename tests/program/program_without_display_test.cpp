// The program as a user starts it without a display: bad arguments, help, no display (and the
// settings files it leaves alone) and refused ROM entries. None of these runs opens a window, so
// they run beside the tests that hold the display.
#include <gtest/gtest.h>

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
             {"--no-such-flag"}, {"--opal-developer=1"}, {"--opal-developer", "extra"}, {"-help"}}) {
        SCOPED_TRACE(arguments.back());
        const std::string out = run_to_end(program, arguments, 2);
        EXPECT_NE(out.find("Unknown argument: " + arguments.back() + "\n"), std::string::npos) << out;
        EXPECT_NE(out.find("Zento64 takes these arguments:\n  --opal-developer  "), std::string::npos) << out;
        EXPECT_EQ(out.find("Config path:"), std::string::npos) << "nothing starts: " << out;
    }
}

// A user who asks for help gets the list and a status that says all went well; nothing starts.
TEST(ProgramWithoutDisplay, HelpPrintsTheArgumentsAndEndsWithStatusZero) {
    RunFolder folder;
    const std::filesystem::path program = folder.place_program(program::real_program());
    for (const char* asked : {"--help", "-h"}) {
        SCOPED_TRACE(asked);
        const std::string out = run_to_end(program, {asked}, 0);
        EXPECT_EQ(out, "Zento64 takes these arguments:\n"
                       "  --opal-developer  makes the renderer's inspector available (F1)\n"
                       "  --help, -h        prints this list\n");
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "zentorik_pc_settings.json"));
}

// Without a display the run ends before the settings start: a first start leaves no file behind,
// and an existing file, a damaged one included, stays as it is.
TEST(ProgramWithoutDisplay, WithoutADisplayTheRunEndsWithAClearMessageBeforeTheSettingsOrAnyGameThreadStart) {
    RunFolder folder;
    const std::filesystem::path program = folder.place_program(program::real_program());
    const std::string out = run_to_end(program, {}, 1);
    EXPECT_NE(out.find("No display is available: Zento64 needs a graphical desktop"), std::string::npos) << out;
    for (const char* never : {"Opal renderer initialized", "Starting Zento64...", "Initializing recomp heap",
                              "Vulkan", "not built yet", "Audio initialized"}) {
        EXPECT_EQ(out.find(never), std::string::npos) << never << " in\n" << out;
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "zentorik_pc_settings.json"));
    EXPECT_FALSE(std::filesystem::exists(folder / "zentorik_input_settings.json"));

    const std::string damaged = R"({"show_fps": "yes")";
    program::write_text(folder / "zentorik_pc_settings.json", damaged);
    const std::string again = run_to_end(program, {}, 1);
    EXPECT_EQ(again.find("Unable to load"), std::string::npos) << again;
    EXPECT_EQ(program::read_text(folder / "zentorik_pc_settings.json"), damaged);
    EXPECT_FALSE(std::filesystem::exists(folder / "zentorik_pc_settings.json.damaged"));
    EXPECT_FALSE(std::filesystem::exists(folder / "zentorik_input_settings.json"));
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
    // Without a display the dialog cannot be shown: the terminal says so, and holds its text once.
    EXPECT_NE(out.find("Could not display error dialog: no display is available\n", terminal), std::string::npos)
        << out;
    EXPECT_EQ(out.find("No supported ROM found.", terminal + lines.size() + 1), std::string::npos)
        << "printed twice:\n" << out;
    EXPECT_EQ(out.find("Skipped dir.z64", terminal + 1), std::string::npos) << "printed twice:\n" << out;

    // With the ROM beside them: the same lines, then the file that is used.
    std::filesystem::create_hard_link(program::synthetic_rom(), folder / "game.z64");
    const std::string accepted = run_to_end(program, {}, 1);
    EXPECT_NE(accepted.find("Skipped dir.z64: not a file\nUsing ROM game.z64\n"), std::string::npos) << accepted;
    EXPECT_EQ(accepted.find("short.z64"), std::string::npos) << "entries after the accepted one are not examined";
}

}  // namespace
