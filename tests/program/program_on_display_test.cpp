// The program as a user runs it in a window on the test command's X server, on the synthetic ROM,
// whose game runs its first mode's frames until it is quit: start after start into the running
// game; quits by window close, SIGINT and SIGTERM at every moment; the PC menu and the inspector
// over the running game; a damaged save reported in one box that the game does not wait for; the
// settings files across starts, and folders in their place; a quit signal while the no-ROM box
// waits; a quit while a crash's box is up.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <X11/keysym.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "program/program_run.hpp"
#include "program/x11_client.hpp"
#include "support/durable_temporaries.hpp"

namespace {

using namespace std::chrono_literals;
using program::Outcome;
using program::ProgramRun;
using program::RunFolder;

constexpr const char* kTitle = "Zento64";
constexpr const char* kRendererUp = "Opal renderer initialized";
constexpr const char* kGameStarted = "Starting Zento64...\n";
constexpr auto kSetUpLimit = 60s;  // the renderer's set-up compiles its pipelines on lavapipe
constexpr auto kQuitLimit = 20s;
constexpr std::size_t kSaveSize = 0x20000;

// The suite keeps one connection to the X server from its first test to its last: an X server resets
// when its last client leaves and drops the connections that come meanwhile, and between two tests,
// once the programs of the first had quit, its connection was the last.
class ProgramOnTheDisplay : public ::testing::Test {
protected:
    static void SetUpTestSuite() { connection = std::make_unique<program::X11Client>(); }
    static void TearDownTestSuite() { connection.reset(); }
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "needs the test command's X server (DISPLAY)";
        }
        ASSERT_TRUE(x11.ok()) << "no connection to the X server " << std::getenv("DISPLAY");
    }
    static inline std::unique_ptr<program::X11Client> connection;
    const program::X11Client& x11 = *connection;
};

// The processes whose working folder is the run's (the program and whatever it started).
std::vector<pid_t> processes_in(const std::filesystem::path& folder) {
    std::vector<pid_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::error_code ec;
        const std::filesystem::path cwd = std::filesystem::read_symlink(entry.path() / "cwd", ec);
        if (!ec && cwd == folder && program::process_alive(static_cast<pid_t>(std::stol(name)))) {
            found.push_back(static_cast<pid_t>(std::stol(name)));
        }
    }
    return found;
}

// The game's threads have run a while: what a quit "while the game runs" meets.
constexpr auto kGameRunning = 500ms;

// Two rows of ten starts side by side. Each must start its game, keep it running (no hang, no crash,
// no race at the start), and end with status 0 within ten seconds of a SIGTERM; the renderer's set-up
// before the game, which compiles its pipelines on lavapipe, gets the set-up limit, since the test
// command runs other GPU tests beside this one.
TEST_F(ProgramOnTheDisplay, TwentyStartsInARowEachRunTheGameAndQuitWithStatusZero) {
    const auto row = [](int row_index) {
        std::vector<std::string> failures;
        RunFolder folder("row" + std::to_string(row_index));
        const std::filesystem::path program = folder.place_program(program::real_program());
        for (int start = 0; start < 10; start++) {
            const std::string name = "start " + std::to_string(start) + " of row " + std::to_string(row_index);
            ProgramRun run(program);
            if (!run.wait_for(kGameStarted, kSetUpLimit)) {
                failures.push_back(name + " never started the game:\n" + run.output());
                continue;
            }
            if (!run.runs_after(kGameRunning)) {
                failures.push_back(name + " ended while its game ran, with " + std::to_string(run.exit_code()) +
                                   ":\n" + run.output());
                continue;
            }
            const auto quit = std::chrono::steady_clock::now();
            run.send_signal(SIGTERM);
            const Outcome outcome = run.wait_exit(10s);
            const auto quit_time = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - quit);
            if (outcome != Outcome::exited || run.exit_code() != 0) {
                failures.push_back(name + (outcome == Outcome::timed_out
                                               ? " did not end within 10 s of its quit"
                                               : " ended with " + std::to_string(run.exit_code()) +
                                                     (outcome == Outcome::signalled ? " (signal)" : "")) +
                                   ":\n" + run.output());
            } else {
                std::printf("%s: %lld ms in all, %lld ms from the quit\n", name.c_str(),
                            static_cast<long long>(run.run_time().count()), static_cast<long long>(quit_time.count()));
            }
        }
        return failures;
    };
    auto first = std::async(std::launch::async, row, 0);
    auto second = std::async(std::launch::async, row, 1);
    for (auto* rows : {&first, &second}) {
        for (const std::string& failure : rows->get()) {
            ADD_FAILURE() << failure;
        }
    }
}

enum class QuitBy { window_close, sigint, sigterm };
enum class Moment { before_renderer, during_start_up, while_running };

struct QuitCase {
    QuitBy by;
    Moment moment;
    std::chrono::milliseconds delay;  // after the moment begins
    std::string name() const {
        const char* by_names[] = {"window close", "SIGINT", "SIGTERM"};
        const char* moment_names[] = {"before the renderer is up", "during start-up", "while the game runs"};
        return std::string(by_names[static_cast<int>(by)]) + " " + moment_names[static_cast<int>(moment)];
    }
};

// One quit: the program with a save of its own in place, quit at the moment (plus the case's
// delay), must end with status 0, leave the save whole (the one it had, or the game's new one with
// the old one as the backup), no temporary file and no process behind.
std::vector<std::string> run_quit_case(const QuitCase& c) {
    std::vector<std::string> failures;
    const auto fail = [&](const std::string& what, const std::string& out) {
        failures.push_back(c.name() + ": " + what + "\n" + out);
    };
    RunFolder folder(std::to_string(static_cast<int>(c.by)) + "-" + std::to_string(static_cast<int>(c.moment)));
    const std::filesystem::path program = folder.place_program(program::real_program());
    std::filesystem::create_directories(folder / "saves");
    const std::filesystem::path save = folder / "saves" / "zentorik.n64.jp.bin";
    std::vector<std::uint8_t> original(kSaveSize, 0);
    for (std::size_t i = 0; i < 64; i++) {
        original[i] = static_cast<std::uint8_t>(0xA0 + i);
    }
    program::write_bytes(save, original);

    program::X11Client x11;
    ProgramRun run(program);
    const auto window = x11.wait_for_window(run.pid(), kTitle, kSetUpLimit);
    if (!window) {
        fail("no window", run.output());
        return failures;
    }
    switch (c.moment) {
        case Moment::before_renderer:
            break;
        case Moment::during_start_up:
            if (!run.wait_for(kRendererUp, kSetUpLimit)) {
                fail("the renderer did not come up", run.output());
                return failures;
            }
            break;
        case Moment::while_running:
            if (!run.wait_for(kGameStarted, kSetUpLimit)) {
                fail("the game did not start", run.output());
                return failures;
            }
            std::this_thread::sleep_for(kGameRunning);
            break;
    }
    std::this_thread::sleep_for(c.delay);
    switch (c.by) {
        case QuitBy::window_close: x11.request_close(window->id); break;
        case QuitBy::sigint: run.send_signal(SIGINT); break;
        case QuitBy::sigterm: run.send_signal(SIGTERM); break;
    }
    // Before the renderer is up, the quit waits for the rest of its set-up.
    const Outcome outcome = run.wait_exit(c.moment == Moment::before_renderer ? kSetUpLimit : kQuitLimit);
    const std::string out = run.output();
    if (outcome != Outcome::exited || run.exit_code() != 0) {
        fail(outcome == Outcome::timed_out ? "did not end" : "ended with " + std::to_string(run.exit_code()) +
                                                                 (outcome == Outcome::signalled ? " (signal)" : ""),
             out);
    }
    const std::vector<std::uint8_t> now = program::read_bytes(save);
    std::filesystem::path backup = save;
    backup += ".bak";
    const bool kept = now == original;
    const bool rewritten = now.size() == kSaveSize && program::read_bytes(backup) == original;
    if (!kept && !rewritten) {
        fail("the save is not whole (" + std::to_string(now.size()) + " bytes)", out);
    }
    for (const std::filesystem::path& written : {save, backup}) {
        for (const std::string& name : test::temporaries_of(written)) {
            fail("a temporary file was left: " + name, out);
        }
    }
    if (!processes_in(folder.path()).empty()) {
        fail("a process of the run is still there", out);
    }
    return failures;
}

// Every way of quitting at every moment: three rounds, each the three ways side by side at three
// different moments (a rotation, so that the rounds cover every pairing), each after a delay of
// its own past its moment. Any moment must give the same result, so the pairings and delays are
// fixed: the test gives the same result twice on the same tree.
TEST_F(ProgramOnTheDisplay, QuitsAtEveryMomentEndWithStatusZeroAndAWholeSave) {
    const Moment moments[] = {Moment::before_renderer, Moment::during_start_up, Moment::while_running};
    for (unsigned round = 0; round < 3; round++) {
        std::vector<std::future<std::vector<std::string>>> runs;
        unsigned i = 0;
        for (QuitBy by : {QuitBy::window_close, QuitBy::sigint, QuitBy::sigterm}) {
            const QuitCase c{by, moments[(i + round) % 3], std::chrono::milliseconds(75 * ((i + 2 * round) % 3))};
            runs.push_back(std::async(std::launch::async, run_quit_case, c));
            i++;
        }
        for (auto& r : runs) {
            for (const std::string& failure : r.get()) {
                ADD_FAILURE() << failure;
            }
        }
    }
}

// The window's picture once it has something lit, or the last one after the timeout.
std::optional<program::WindowImage> wait_for_lit(const program::X11Client& x11, unsigned long window, double share,
                                                 std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::optional<program::WindowImage> image;
    do {
        image = x11.capture(window);
        if (image && image->lit_share() >= share) {
            return image;
        }
        std::this_thread::sleep_for(50ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return image;
}

TEST_F(ProgramOnTheDisplay, EscapeShowsThePcMenuAndF1TheInspectorOverTheRunningGame) {
    struct Case {
        std::vector<std::string> arguments;
        unsigned long key;
        const char* shows;
    };
    for (const Case& c : {Case{{}, XK_Escape, "menu"}, Case{{"--opal-developer"}, XK_F1, "inspector"}}) {
        SCOPED_TRACE(c.shows);
        RunFolder folder(c.shows);
        const std::filesystem::path program = folder.place_program(program::real_program());
        ProgramRun run(program, {c.arguments});
        const auto window = x11.wait_for_window(run.pid(), kTitle, kSetUpLimit);
        ASSERT_TRUE(window) << run.output();
        ASSERT_TRUE(run.wait_for(kGameStarted, kSetUpLimit)) << run.output();
        std::this_thread::sleep_for(kGameRunning);
        // What the game shows by itself (the synthetic ROM's game draws little or nothing).
        const auto before = wait_for_lit(x11, window->id, 0.0, 1s);
        ASSERT_TRUE(before);
        const double wanted = before->lit_share() + 0.05;
        // A loaded machine may draw the interface too seldom to see a press: then one more.
        x11.press_key(window->id, c.key);
        auto after = wait_for_lit(x11, window->id, wanted, 10s);
        if (after && after->lit_share() < wanted) {
            x11.press_key(window->id, c.key);
            after = wait_for_lit(x11, window->id, wanted, 10s);
        }
        ASSERT_TRUE(after);
        after->save(folder / (std::string(c.shows) + ".ppm"));
        EXPECT_GE(after->lit_share(), wanted) << "nothing drawn after the key; the picture is in " << folder.path();
        x11.request_close(window->id);
        EXPECT_EQ(run.wait_exit(kQuitLimit), Outcome::exited) << run.output();
        EXPECT_EQ(run.exit_code(), 0) << run.output();
    }
}

TEST_F(ProgramOnTheDisplay, DamagedSavesAreReportedAtOnceAndInOneBoxThatTheGameDoesNotWaitFor) {
    RunFolder folder;
    const std::filesystem::path program = folder.place_program(program::real_program());
    std::filesystem::create_directories(folder / "saves");
    program::write_text(folder / "saves" / "zentorik.n64.jp.bin", "12345");
    program::write_text(folder / "saves" / "zentorik.n64.jp.bin.bak", "1234567");

    ProgramRun run(program);
    const auto window = x11.wait_for_window(run.pid(), kTitle, kSetUpLimit);
    ASSERT_TRUE(window) << run.output();
    ASSERT_TRUE(run.wait_for("zentorik.n64.jp.bin.bak\nis damaged: it holds 7 bytes", kSetUpLimit)) << run.output();
    EXPECT_NE(run.output().find("zentorik.n64.jp.bin\nis damaged: it holds 5 bytes"), std::string::npos);
    // The game goes on while the box is up.
    ASSERT_TRUE(run.wait_for(kGameStarted, kSetUpLimit)) << run.output();
    const auto box = x11.wait_for_other_window(kTitle, {window->id}, 20s);
    ASSERT_TRUE(box) << run.output();
    EXPECT_LE(box->x + box->width, x11.screen_width()) << "the box leaves the screen";
    EXPECT_GE(box->x, 0);
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(x11.wait_for_other_window(kTitle, {window->id, box->id}, 0ms)) << "both reports go in one box";
    EXPECT_FALSE(run.children().empty()) << "the box is a process of its own";

    x11.request_close(window->id);
    EXPECT_EQ(run.wait_exit(kQuitLimit), Outcome::exited) << run.output();
    EXPECT_EQ(run.exit_code(), 0) << run.output();
    // The box's process ends with the program; the X server drops its window a moment later.
    const auto box_deadline = std::chrono::steady_clock::now() + 5s;
    while (x11.window_exists(box->id) && std::chrono::steady_clock::now() < box_deadline) {
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_FALSE(x11.window_exists(box->id)) << "the quit closes the box";
    EXPECT_TRUE(processes_in(folder.path()).empty()) << "the box or its helper outlived the program";

    // A program that dies with the box up (killed, or ended by a fatal error) takes the box with it.
    RunFolder killed("killed");
    const std::filesystem::path again = killed.place_program(program::real_program());
    std::filesystem::create_directories(killed / "saves");
    program::write_text(killed / "saves" / "zentorik.n64.jp.bin", "12345");
    ProgramRun doomed(again);
    const auto doomed_window = x11.wait_for_window(doomed.pid(), kTitle, kSetUpLimit);
    ASSERT_TRUE(doomed_window) << doomed.output();
    ASSERT_TRUE(doomed.wait_for("is damaged: it holds 5 bytes", kSetUpLimit)) << doomed.output();
    ASSERT_TRUE(x11.wait_for_other_window(kTitle, {doomed_window->id}, 20s)) << doomed.output();
    doomed.send_signal(SIGKILL);
    EXPECT_EQ(doomed.wait_exit(kQuitLimit), Outcome::signalled) << doomed.output();
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!processes_in(killed.path()).empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(processes_in(killed.path()).empty()) << "the box outlived the program";
}

// Runs the program in the folder until its game runs, then quits it with SIGTERM; its output.
std::string run_until_the_game_runs(const std::filesystem::path& program) {
    ProgramRun run(program);
    EXPECT_TRUE(run.wait_for(kGameStarted, kSetUpLimit)) << run.output();
    run.send_signal(SIGTERM);
    EXPECT_EQ(run.wait_exit(kQuitLimit), Outcome::exited) << run.output();
    EXPECT_EQ(run.exit_code(), 0) << run.output();
    return run.output();
}

// The settings across starts: the first start writes both files with the first start's values; a
// damaged file keeps every valid value, names every bad member and takes the first start's value
// for it (not those of a file's absent members), and is set aside; the next start reads what was
// written as it is.
TEST_F(ProgramOnTheDisplay, SettingsFilesAcrossStartsAndADamagedOneKeepsEveryValidValue) {
    RunFolder folder;
    const std::filesystem::path program = folder.place_program(program::real_program());
    const std::filesystem::path pc = folder / "zentorik_pc_settings.json";
    const std::filesystem::path input = folder / "zentorik_input_settings.json";

    run_until_the_game_runs(program);
    const nlohmann::json pc_first = nlohmann::json::parse(program::read_text(pc));
    EXPECT_EQ(pc_first["show_fps"], false);
    EXPECT_EQ(pc_first["camera"]["modern"], true);
    EXPECT_EQ(pc_first["graphics"]["render_resolution"], "Auto");
    EXPECT_EQ(nlohmann::json::parse(program::read_text(input))["background_gamepad_input"], true);

    const std::string pc_text = R"({"master_volume": "loud", "show_fps": 1,
        "camera": {"invert_x": true, "modern": "yes", "stick_speed": 200},
        "graphics": {"display_width": "wide", "antialiasing": "MSAA2X"}, "cheats": 7})";
    const std::string input_text = R"({"stick_dead_zone_percent": "big", "background_gamepad_input": "on",
        "bindings": {"move_up": {"keyboard": 20}, "pause": 5, "crouch": {"keyboard": 6, "gamepad": "A"}}})";
    program::write_text(pc, pc_text);
    program::write_text(input, input_text);
    const std::string out = run_until_the_game_runs(program);
    for (const char* named :
         {"Unable to load PC settings: \"show_fps\" must be a boolean, not number\n",
          "Unable to load PC settings: \"master_volume\" must be a number, not string\n",
          "Unable to load PC settings: \"camera\".\"modern\" must be a boolean, not string\n",
          "Unable to load PC settings: \"graphics\".\"display_width\" must be an integer, not string\n",
          "Unable to load PC settings: \"cheats\" must be an object, not number\n",
          "The damaged PC settings file was kept as\n",
          "Unable to load input settings: \"background_gamepad_input\" must be a boolean, not string\n",
          "Unable to load input settings: \"stick_dead_zone_percent\" must be an integer, not string\n",
          "Unable to load input settings: \"bindings\".\"pause\" must be an object, not number\n",
          "Unable to load input settings: \"bindings\".\"crouch\".\"gamepad\" must be an integer, not string\n",
          "The damaged input settings file was kept as\n"}) {
        EXPECT_NE(out.find(named), std::string::npos) << named << " missing from\n" << out;
    }
    EXPECT_EQ(program::read_text(folder / "zentorik_pc_settings.json.damaged"), pc_text);
    EXPECT_EQ(program::read_text(folder / "zentorik_input_settings.json.damaged"), input_text);

    // Every valid value was kept and written back at once; what could not be read has the first
    // start's value.
    const nlohmann::json pc_now = nlohmann::json::parse(program::read_text(pc));
    EXPECT_EQ(pc_now["show_fps"], false);
    EXPECT_EQ(pc_now["master_volume"], 1.0);
    EXPECT_EQ(pc_now["camera"]["invert_x"], true);
    EXPECT_EQ(pc_now["camera"]["stick_speed"], 200.0);
    EXPECT_EQ(pc_now["camera"]["modern"], true);
    EXPECT_EQ(pc_now["graphics"]["antialiasing"], "MSAA2X");
    EXPECT_EQ(pc_now["graphics"]["display_width"], 1280);
    const nlohmann::json input_now = nlohmann::json::parse(program::read_text(input));
    EXPECT_EQ(input_now["background_gamepad_input"], true);
    EXPECT_EQ(input_now["stick_dead_zone_percent"], 25);
    EXPECT_EQ(input_now["bindings"]["move_up"]["keyboard"], 20);
    EXPECT_EQ(input_now["bindings"]["crouch"]["keyboard"], 6);

    // The next start reads them as they are: no report, no first-start values.
    const std::string again = run_until_the_game_runs(program);
    EXPECT_EQ(again.find("Unable to load"), std::string::npos) << again;
    EXPECT_EQ(nlohmann::json::parse(program::read_text(pc)), pc_now);
    EXPECT_EQ(nlohmann::json::parse(program::read_text(input)), input_now);
}

// Once the program has ended: the box's window goes (the X server drops it a moment later) and no
// process of the run is left (the box's helper included).
void expect_gone_with_the_program(const program::X11Client& x11, unsigned long box,
                                  const std::filesystem::path& folder) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while ((x11.window_exists(box) || !processes_in(folder).empty()) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_FALSE(x11.window_exists(box)) << "the box outlived the program";
    EXPECT_TRUE(processes_in(folder).empty()) << "the box or its helper outlived the program";
}

// A folder in each settings file's place: each is reported as a file that cannot be loaded, on the
// terminal and in the box that the game does not wait for, and left as it is (nothing set aside,
// written over or removed); the game runs on the first start's values and the quit ends with 0.
TEST_F(ProgramOnTheDisplay, AFolderInASettingsFilesPlaceIsReportedInTheBoxAndLeftAsItIs) {
    RunFolder folder;
    const std::filesystem::path program = folder.place_program(program::real_program());
    const std::pair<const char*, const char*> files[] = {{"zentorik_pc_settings.json", "PC settings"},
                                                         {"zentorik_input_settings.json", "input settings"}};
    for (const auto& [name, what] : files) {
        std::filesystem::create_directories(folder / name / "inside");
    }

    ProgramRun run(program);
    const auto window = x11.wait_for_window(run.pid(), kTitle, kSetUpLimit);
    ASSERT_TRUE(window) << run.output();
    ASSERT_TRUE(run.wait_for(kGameStarted, kSetUpLimit)) << run.output();
    for (const auto& [name, what] : files) {
        const std::string report = "Unable to load " + std::string(what) + ":\n";
        const std::size_t at = run.output().find(report);
        ASSERT_NE(at, std::string::npos) << report << " missing from\n" << run.output();
        EXPECT_NE(run.output().find(std::string(name) + "\nis a folder, not a file; it was left as it is.", at),
                  std::string::npos)
            << run.output();
    }
    const auto box = x11.wait_for_other_window(kTitle, {window->id}, 20s);
    ASSERT_TRUE(box) << "no box on the display:\n" << run.output();

    x11.request_close(window->id);
    EXPECT_EQ(run.wait_exit(kQuitLimit), Outcome::exited) << run.output();
    EXPECT_EQ(run.exit_code(), 0) << run.output();
    for (const auto& [name, what] : files) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(std::filesystem::is_directory(folder / name / "inside"));
        EXPECT_FALSE(std::filesystem::exists(folder / (std::string(name) + ".damaged")));
        EXPECT_TRUE(test::temporaries_of(folder / name).empty());
    }
}

// Without a ROM the program shows its box and waits for it; a quit signal meanwhile ends the
// program with the box's status, 1, and takes the box and its helper with it.
TEST_F(ProgramOnTheDisplay, AQuitSignalWhileTheNoRomBoxIsUpEndsTheProgramWithStatusOne) {
    for (int signal_number : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal_number == SIGTERM ? "SIGTERM" : "SIGINT");
        RunFolder folder(signal_number == SIGTERM ? "term" : "int");
        const std::filesystem::path program = folder.place_program(program::real_program(), false);
        ProgramRun run(program);
        ASSERT_TRUE(run.wait_for("No supported ROM found.", kQuitLimit)) << run.output();
        const auto box = x11.wait_for_other_window(kTitle, {}, 20s);
        ASSERT_TRUE(box) << "no box on the display:\n" << run.output();
        EXPECT_TRUE(run.runs_after(300ms)) << "the box waits for the user:\n" << run.output();
        run.send_signal(signal_number);
        ASSERT_EQ(run.wait_exit(10s), Outcome::exited) << run.output();
        EXPECT_EQ(run.exit_code(), 1) << run.output();
        expect_gone_with_the_program(x11, box->id, folder.path());
    }
}

// The thread of the process with that name (from /proc), or 0.
pid_t thread_named(pid_t pid, const std::string& name) {
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(tasks, ec)) {
        std::ifstream comm(entry.path() / "comm");
        std::string line;
        if (std::getline(comm, line) && line == name) {
            return static_cast<pid_t>(std::stol(entry.path().filename().string()));
        }
    }
    return 0;
}

// A crash (the memory fault's signal, sent to the VI Thread as the kernel sends it to a thread that
// makes a bad access) shows its report in a box that waits for the user, after the saves; a quit
// while the box is up (SIGTERM, SIGINT, the window's close) ends the program at once with status 1
// and takes the box with it.
TEST_F(ProgramOnTheDisplay, AQuitWhileTheCrashBoxIsUpEndsTheProgramAtOnceWithStatusOne) {
    for (QuitBy by : {QuitBy::sigterm, QuitBy::sigint, QuitBy::window_close}) {
        const QuitCase c{by, Moment::while_running, std::chrono::milliseconds(0)};
        SCOPED_TRACE(c.name());
        RunFolder folder(std::to_string(static_cast<int>(by)));
        const std::filesystem::path program = folder.place_program(program::real_program());
        ProgramRun run(program);
        const auto window = x11.wait_for_window(run.pid(), kTitle, kSetUpLimit);
        ASSERT_TRUE(window) << run.output();
        ASSERT_TRUE(run.wait_for(kGameStarted, kSetUpLimit)) << run.output();
        const pid_t vi = thread_named(run.pid(), "VI Thread");
        ASSERT_NE(vi, 0) << run.output();
        ASSERT_EQ(syscall(SYS_tgkill, run.pid(), vi, SIGSEGV), 0);
        ASSERT_TRUE(run.wait_for("on the thread \"VI Thread\". The saves are written, then the program ends.\n", kQuitLimit))
            << run.output();
        const auto box = x11.wait_for_other_window(kTitle, {window->id}, 20s);
        ASSERT_TRUE(box) << "no crash box on the display:\n" << run.output();
        switch (by) {
            case QuitBy::window_close: x11.request_close(window->id); break;
            case QuitBy::sigint: run.send_signal(SIGINT); break;
            case QuitBy::sigterm: run.send_signal(SIGTERM); break;
        }
        ASSERT_EQ(run.wait_exit(10s), Outcome::exited) << run.output();
        EXPECT_EQ(run.exit_code(), 1) << run.output();
        EXPECT_EQ(run.output().find("The renderer was still busy"), std::string::npos) << run.output();
        expect_gone_with_the_program(x11, box->id, folder.path());
    }
}

// Closes each box the run shows (a window titled as the program's, other than the known ones) as a
// person closes it, until the program ends or the quit limit has passed.
void close_boxes_until_the_end(const program::X11Client& x11, ProgramRun& run, const std::vector<unsigned long>& known) {
    const auto deadline = std::chrono::steady_clock::now() + kQuitLimit;
    while (run.runs_after(100ms) && std::chrono::steady_clock::now() < deadline) {
        if (const auto shown = x11.wait_for_other_window(kTitle, known, 1s)) x11.request_close(shown->id);
    }
}

// A configuration folder that refuses files (read-only): the settings files cannot be written at
// the first start, nor the save the game's boot writes (each shown in the box that does not wait);
// they get their last chance at the quit and are then said to be lost, with the folder and the
// reason, in a box that the program waits for before it ends with status 1.
TEST_F(ProgramOnTheDisplay, SavesAndSettingsThatCouldNotBeWrittenByTheQuitAreSaidToBeLostInABoxAndTheStatusIsOne) {
    namespace fs = std::filesystem;
    RunFolder folder;
    const fs::path program = folder.place_program(program::real_program());
    fs::permissions(folder.path(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    struct Writable {  // the folder is the run's to remove again
        fs::path path;
        ~Writable() { fs::permissions(path, fs::perms::owner_write, fs::perm_options::add); }
    } writable{folder.path()};
    ProgramRun run(program, {.arguments = {}, .display = true, .bound_by_permissions = true});
    const auto window = x11.wait_for_window(run.pid(), kTitle, kSetUpLimit);
    ASSERT_TRUE(window) << run.output();
    ASSERT_TRUE(run.wait_for("Unable to save PC settings: ", kSetUpLimit)) << run.output();
    ASSERT_TRUE(run.wait_for(kGameStarted, kSetUpLimit)) << run.output();
    ASSERT_TRUE(run.wait_for("Failed to write to the save file.", kSetUpLimit)) << run.output();
    ASSERT_TRUE(x11.wait_for_other_window(kTitle, {window->id}, 20s)) << "the failed writes are not in a box:\n"
                                                                      << run.output();
    const std::vector<pid_t> first_box = run.children();

    run.send_signal(SIGTERM);
    for (const char* file : {"zentorik_pc_settings.json", "zentorik_input_settings.json"}) {
        const std::string lost = "the file\n" + (folder / file).string() +
                                 "\ncould not be written (the last attempt, at the quit: ";
        EXPECT_TRUE(run.wait_for(lost, kQuitLimit)) << lost << " missing from\n" << run.output();
    }
    EXPECT_TRUE(run.wait_for("); the settings changed in this run are lost.", kQuitLimit)) << run.output();
    EXPECT_TRUE(run.wait_for("The save file\n" + (folder / "saves" / "zentorik.n64.jp.bin").string() +
                                 "\ncould not be written (",
                             kQuitLimit))
        << run.output();
    EXPECT_TRUE(run.wait_for("); the progress since the last save that was written is lost.", kQuitLimit))
        << run.output();
    // The box of the loss is a box process of its own, which the program waits for (the X server
    // may give its window the first box's id).
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    std::vector<pid_t> box;
    while (std::chrono::steady_clock::now() < deadline) {
        box = run.children();
        if (!box.empty() && std::find(first_box.begin(), first_box.end(), box.front()) == first_box.end()) break;
        box.clear();
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_FALSE(box.empty()) << "the loss is not in a box:\n" << run.output();
    EXPECT_TRUE(program::process_alive(run.pid())) << "the program waits for the box:\n" << run.output();
    close_boxes_until_the_end(x11, run, {window->id});
    ASSERT_EQ(run.wait_exit(kQuitLimit), Outcome::exited) << run.output();
    EXPECT_EQ(run.exit_code(), 1) << run.output();
    EXPECT_FALSE(fs::exists(folder / "zentorik_pc_settings.json"));
}

// A second copy started on a folder in use says so, naming the first's process, in a box, and ends
// with status 1 once it is closed, before it reads or writes any file of the folder; the first goes
// on. A copy that was killed leaves its lock file, and the next start runs all the same.
TEST_F(ProgramOnTheDisplay, ASecondCopyOnAFolderInUseSaysSoAndEndsWithStatusOneAndAKilledCopyBlocksNothing) {
    RunFolder folder;
    const std::filesystem::path program = folder.place_program(program::real_program());
    ProgramRun first(program);
    const auto window = x11.wait_for_window(first.pid(), kTitle, kSetUpLimit);
    ASSERT_TRUE(window) << first.output();
    ASSERT_TRUE(first.wait_for(kGameStarted, kSetUpLimit)) << first.output();
    const std::string settings = program::read_text(folder / "zentorik_pc_settings.json");
    {
        ProgramRun second(program);
        const std::string in_use = "Zento64 is already running with this folder (process " +
                                   std::to_string(first.pid()) + ").\n\nConfiguration folder:\n" +
                                   folder.path().string() + "\n";
        ASSERT_TRUE(second.wait_for(in_use, kQuitLimit)) << second.output();
        close_boxes_until_the_end(x11, second, {window->id});
        ASSERT_EQ(second.wait_exit(kQuitLimit), Outcome::exited) << second.output();
        EXPECT_EQ(second.exit_code(), 1) << second.output();
        EXPECT_EQ(second.output().find("Opal renderer initialized"), std::string::npos) << second.output();
    }
    EXPECT_EQ(program::read_text(folder / "zentorik_pc_settings.json"), settings);
    ASSERT_TRUE(first.runs_after(0ms)) << first.output();
    first.send_signal(SIGKILL);
    EXPECT_EQ(first.wait_exit(kQuitLimit), Outcome::signalled);
    ASSERT_TRUE(std::filesystem::exists(folder / "zento64.lock"));

    ProgramRun next(program);
    ASSERT_TRUE(next.wait_for(kGameStarted, kSetUpLimit)) << next.output();
    next.send_signal(SIGTERM);
    EXPECT_EQ(next.wait_exit(kQuitLimit), Outcome::exited) << next.output();
    EXPECT_EQ(next.exit_code(), 0) << next.output();
}

}  // namespace
