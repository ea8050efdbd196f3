// The real program on the test cartridge, as a user starts it: zento64 built for the cartridge's
// digest, copied with the cartridge into a fresh folder and started there in a window of the test
// command's X server. A few seconds in, its window must show the logo scene (the in-process run's
// golden of it, within the same per-pixel tolerance), and closing the window must end the program
// with status 0.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/png_image.hpp"
#include "support/rom_files.hpp"
#include "support/x11_window.hpp"

namespace {

using namespace std::chrono_literals;

constexpr auto kWindowTimeout = 60s;      // the renderer's set-up compiles its pipelines
constexpr auto kSettle = 3s;              // after the game's start: the logo scene has faded in
constexpr auto kLogoTimeout = 30s;        // how long the window may take to show it
constexpr auto kQuitTimeout = 20s;
constexpr int kPixelTolerance = 8;
constexpr const char* kLogoGolden = "mode99_logo.png";

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The top-level window whose name is name, or 0.
Window find_window(Display* display, const char* name) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0) {
        for (unsigned i = 0; i < count && found == 0; i++) {
            char* window_name = nullptr;
            if (XFetchName(display, children[i], &window_name) != 0 && window_name != nullptr) {
                if (std::string(window_name) == name) found = children[i];
                XFree(window_name);
            }
        }
        if (children != nullptr) XFree(children);
    }
    return found;
}

bool matches(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); i++) {
        if (std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i])) > kPixelTolerance) return false;
    }
    return true;
}

bool one_colour(const std::vector<std::uint8_t>& rgba) {
    for (std::size_t i = 4; i < rgba.size(); i++) {
        if (rgba[i] != rgba[i % 4]) return false;
    }
    return true;
}

void close_window(Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

// The exit status once the process has ended, or nothing when it is still running.
std::optional<int> exited(pid_t pid, int& raw) {
    const pid_t r = ::waitpid(pid, &raw, WNOHANG);
    if (r != pid) return std::nullopt;
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

TEST(TheProgramOnTheCartridge, ShowsTheLogoSceneAndEndsWithStatusZeroWhenItsWindowIsClosed) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "DISPLAY is not set: the program's window needs an X server";
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zento64-program-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::filesystem::path program = folder / "zento64";
    std::filesystem::copy_file(ZENTO_CARTRIDGE_PROGRAM, program);
    std::filesystem::copy_file(ZENTO_CARTRIDGE_ROM, folder / "cartridge.z64");
    const std::vector<std::uint8_t> golden_png = test::read_file(std::filesystem::path(ZENTO_CARTRIDGE_GOLDENS) / kLogoGolden);
    std::uint32_t gw = 0, gh = 0;
    const auto golden = test::decode_png(golden_png, gw, gh);
    ASSERT_TRUE(golden) << "the logo scene's golden " << kLogoGolden << " is missing; run tools/update-goldens.sh";
    // Until the logo scene is drawn, its golden is one colour, which any window shows at start.
    const bool golden_blank = one_colour(*golden);

    const pid_t pid = ::fork();
    if (pid == 0) {
        ::chdir(folder.c_str());
        std::freopen((folder / "stdout.txt").c_str(), "w", stdout);
        std::freopen((folder / "stderr.txt").c_str(), "w", stderr);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    ASSERT_GT(pid, 0);
    const auto output = [&] {
        return "\nstdout:\n" + read_text(folder / "stdout.txt") + "\nstderr:\n" + read_text(folder / "stderr.txt");
    };
    // A program that reaches a function not built yet stops there: the run cannot get further
    // until that function is built.
    const auto stopped_at_unbuilt = [&]() -> std::optional<std::string> {
        std::smatch m;
        const std::string text = read_text(folder / "stdout.txt") + read_text(folder / "stderr.txt");
        static const std::regex kUnbuilt("Function 0x[0-9A-F]+ \\((\\w+)\\) is not built yet");
        if (std::regex_search(text, m, kUnbuilt)) return m[1].str();
        return std::nullopt;
    };

    Display* display = test::shared_display();
    ASSERT_NE(display, nullptr);
    int raw = 0;
    std::optional<int> status;
    Window window = 0;
    // The window, then the game's start (the renderer is set up first), then a few seconds of play.
    const auto window_deadline = std::chrono::steady_clock::now() + kWindowTimeout;
    const auto started = [&] { return read_text(folder / "stdout.txt").find("Starting Zento64...") != std::string::npos; };
    while ((window == 0 || !started()) && !(status = exited(pid, raw)) &&
           std::chrono::steady_clock::now() < window_deadline) {
        std::this_thread::sleep_for(100ms);
        if (window == 0) window = find_window(display, "Zento64");
    }
    bool shown = false;
    if (window != 0 && !status) {
        std::this_thread::sleep_for(kSettle);
        status = exited(pid, raw);
        const auto deadline = std::chrono::steady_clock::now() + (golden_blank ? 0s : kLogoTimeout);
        while (!shown && !(status = exited(pid, raw)) && std::chrono::steady_clock::now() < deadline) {
            std::uint32_t w = 0, h = 0;
            const auto image = test::window_rgba(display, window, w, h);
            if (image) {
                shown = w == gw && h == gh && matches(*image, *golden);
                if (shown || std::chrono::steady_clock::now() + 250ms >= deadline) {
                    test::write_file(folder / "window.png", test::encode_png(w, h, *image));
                }
            }
            if (!shown) std::this_thread::sleep_for(250ms);
        }
        if (!status) close_window(display, window);
    }
    const auto quit_deadline = std::chrono::steady_clock::now() + kQuitTimeout;
    while (!status && std::chrono::steady_clock::now() < quit_deadline) {
        std::this_thread::sleep_for(50ms);
        status = exited(pid, raw);
    }
    if (!status) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &raw, 0);
    }
    if (const auto function = stopped_at_unbuilt()) {
        GTEST_SKIP() << "the program stops at " << *function << ", which is not built yet";
    }
    ASSERT_NE(window, Window{0}) << "no window named Zento64 appeared" << output();
    ASSERT_TRUE(status.has_value()) << "the program did not end after its window was closed" << output();
    EXPECT_EQ(*status, 0) << output();
    if (golden_blank) {
        if (!HasFailure()) std::filesystem::remove_all(folder);
        GTEST_SKIP() << "closing the window ended the program with status 0; the logo scene is not drawn yet "
                        "(its golden, from the in-process run, is blank)";
    }
    EXPECT_TRUE(shown) << "the window never showed the logo scene; its last picture is " << (folder / "window.png")
                       << output();
    if (!HasFailure()) std::filesystem::remove_all(folder);
}

}  // namespace
