// The program as a user starts it, on the X server of DISPLAY with the machine's Vulkan device
// (lavapipe here): from its start (fork and exec of the program built for the tests' synthetic
// ROM, beside the ROM in a folder of its own, SDL's dummy audio driver) to its first frame on the
// screen, the cleared screen its renderer presents before the game's first frame. The frame is
// seen on the X server: a window of this benchmark covers the screen in a colour of its own, and
// the program's window, mapped above it without a background of its own, shows that colour until
// the first present reaches it (the program's window mapping, window_ms, is timed apart; a change
// seen before or with the notice of the mapping is reported as an error). The argument: 0 starts with the
// driver's on-disk shader cache emptied, 1 with the cache the start before left (the first start of
// 1 warms it); the program itself keeps no Vulkan pipeline cache file. renderer_ms is when the
// program printed "Opal renderer initialized" (its renderer set up). Medians over the iterations.
// The environment variable ZENTO64_PROGRAM_UNDER_TEST names another build of the program to start
// (one built for the same ROM), for a comparison in one run of the benchmark.
#include <benchmark/benchmark.h>

#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Xlib last: its macros would otherwise clash.
#include "start_timing.hpp"

#include <X11/Xutil.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned long kCover = 0xFF00FF;  // the colour under the program's window

double ms_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The benchmark's own connection: the covering window, the samples of the screen and the
// notice of the program's window being mapped.
class Screen {
public:
    bool open() {
        display_ = bench::open_display();
        if (display_ == nullptr) return false;
        root_ = DefaultRootWindow(display_);
        width_ = DisplayWidth(display_, DefaultScreen(display_));
        height_ = DisplayHeight(display_, DefaultScreen(display_));
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = kCover;
        cover_ = XCreateWindow(display_, root_, 0, 0, static_cast<unsigned>(width_), static_cast<unsigned>(height_), 0,
                               CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
        XSelectInput(display_, root_, SubstructureNotifyMask);
        XMapWindow(display_, cover_);
        XSync(display_, False);
        drain_events();
        return true;
    }
    ~Screen() {
        if (display_ == nullptr) return;
        XDestroyWindow(display_, cover_);
        XCloseDisplay(display_);
    }

    // Whether every sample shows the cover's colour: a grid over the screen, so that the
    // program's window meets some of it wherever it is placed.
    bool all_covered() {
        for (int gy = 1; gy <= 3; ++gy) {
            for (int gx = 1; gx <= 3; ++gx) {
                XImage* image = XGetImage(display_, root_, width_ * gx / 4, height_ * gy / 4, 1, 1, AllPlanes, ZPixmap);
                if (image == nullptr) return false;
                const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
                XDestroyImage(image);
                if (pixel != kCover) return false;
            }
        }
        return true;
    }
    // True once a window other than the cover was mapped (reads the notices so far).
    bool window_mapped() {
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == MapNotify && event.xmap.window != cover_) mapped_ = true;
        }
        return mapped_;
    }
    void reset_mapped() {
        drain_events();
        mapped_ = false;
    }

private:
    void drain_events() {
        XSync(display_, False);
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
        }
    }

    Display* display_ = nullptr;
    Window root_ = 0;
    Window cover_ = 0;
    int width_ = 0;
    int height_ = 0;
    bool mapped_ = false;
};

// One start of the program, its output read from a pseudo-terminal (line by line, as on a
// user's console) with the time of each line.
class ProgramStart {
public:
    ProgramStart(const std::filesystem::path& folder, const std::vector<std::string>& environment) {
        started_ = Clock::now();
        pid_ = forkpty(&terminal_, nullptr, nullptr, nullptr);
        if (pid_ == 0) {
            if (chdir(folder.c_str()) != 0) _exit(127);
            std::vector<char*> env;
            for (const std::string& entry : environment) env.push_back(const_cast<char*>(entry.c_str()));
            env.push_back(nullptr);
            char name[] = "./zento64";
            char* arguments[] = {name, nullptr};
            execve(name, arguments, env.data());
            _exit(127);
        }
        if (pid_ > 0) reader_ = std::thread([this] { read_output(); });
    }
    ~ProgramStart() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGTERM);
            const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
            int status = 0;
            while (waitpid(pid_, &status, WNOHANG) == 0) {
                if (Clock::now() > deadline) {
                    kill(pid_, SIGKILL);
                    waitpid(pid_, &status, 0);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        if (terminal_ >= 0) close(terminal_);
        if (reader_.joinable()) reader_.join();
    }
    ProgramStart(const ProgramStart&) = delete;
    ProgramStart& operator=(const ProgramStart&) = delete;

    bool running() {
        if (pid_ <= 0 || ended_) return false;
        ended_ = waitpid(pid_, nullptr, WNOHANG) != 0;
        return !ended_;
    }
    Clock::time_point started() const { return started_; }
    std::optional<double> time_of(const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const Line& line : lines_) {
            if (line.text.find(text) != std::string::npos) return ms_between(started_, line.at);
        }
        return std::nullopt;
    }

private:
    struct Line {
        std::string text;
        Clock::time_point at;
    };
    void read_output() {
        std::string pending;
        char buffer[4096];
        for (;;) {
            const ssize_t count = read(terminal_, buffer, sizeof(buffer));
            if (count <= 0) break;
            pending.append(buffer, static_cast<std::size_t>(count));
            for (std::size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
                std::lock_guard<std::mutex> lock(mutex_);
                lines_.push_back({pending.substr(0, end), Clock::now()});
                pending.erase(0, end + 1);
            }
        }
    }

    Clock::time_point started_;
    pid_t pid_ = -1;
    bool ended_ = false;  // collected
    int terminal_ = -1;
    std::thread reader_;
    std::mutex mutex_;
    std::vector<Line> lines_;
};

void BM_ProgramStartToFirstFrame(benchmark::State& s) {
    const bool warm = s.range(0) != 0;
    if (std::getenv("DISPLAY") == nullptr) {
        s.SkipWithError("needs an X server (DISPLAY)");
        return;
    }
    Screen screen;
    if (!screen.open()) {
        s.SkipWithError("the X server does not open");
        return;
    }
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zento64-program-start-" + std::to_string(getpid()));
    const std::filesystem::path driverCache = folder / "driver-cache";
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    std::filesystem::create_directories(driverCache, error);
    const char* other = std::getenv("ZENTO64_PROGRAM_UNDER_TEST");
    const std::filesystem::path program = other != nullptr ? other : ZENTO64_PROGRAM;
    for (const auto& [from, to] : {std::pair<std::filesystem::path, const char*>{program, "zento64"},
                                   {ZENTO64_SYNTHETIC_ROM, "game.z64"}}) {
        std::filesystem::create_hard_link(from, folder / to, error);
        if (error) std::filesystem::copy_file(from, folder / to, error);
        if (error) {
            s.SkipWithError("the program or the ROM cannot be placed in the run folder");
            return;
        }
    }
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; entry++) {
        const std::string text = *entry;
        bool replaced = false;
        for (const char* name : {"SDL_AUDIODRIVER=", "XDG_DATA_HOME=", "XDG_CONFIG_HOME=", "MESA_SHADER_CACHE_DIR="}) {
            replaced = replaced || text.rfind(name, 0) == 0;
        }
        if (!replaced) environment.push_back(text);
    }
    environment.push_back("SDL_AUDIODRIVER=dummy");
    environment.push_back("XDG_DATA_HOME=" + (folder / "user-data").string());
    environment.push_back("XDG_CONFIG_HOME=" + (folder / "user-config").string());
    environment.push_back("MESA_SHADER_CACHE_DIR=" + driverCache.string());

    // One start to its first frame; false (with the reason) when none came.
    std::vector<double> frame, window, renderer;
    const auto start_once = [&](bool record) -> const char* {
        screen.reset_mapped();
        if (!screen.all_covered()) return "the screen does not show the covering window";
        ProgramStart program(folder, environment);
        std::optional<double> mapped;
        const Clock::time_point deadline = program.started() + std::chrono::seconds(120);
        for (;;) {
            const bool was_mapped = mapped.has_value();
            if (!mapped && screen.window_mapped()) mapped = ms_between(program.started(), Clock::now());
            if (!screen.all_covered()) {
                const double shown = ms_between(program.started(), Clock::now());
                if (!was_mapped) return "the screen changed before the program's window was mapped";
                if (record) {
                    frame.push_back(shown);
                    window.push_back(*mapped);
                    renderer.push_back(program.time_of("Opal renderer initialized").value_or(0.0));
                }
                return nullptr;
            }
            if (Clock::now() > deadline) return "no frame within 120 s";
            if (!program.running()) return "the program ended before its first frame";
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    };
    if (warm) {
        if (const char* failure = start_once(false)) {
            s.SkipWithError(failure);
            return;
        }
    }
    for (auto _ : s) {
        if (!warm) {
            std::filesystem::remove_all(driverCache, error);
            std::filesystem::create_directories(driverCache, error);
        }
        if (const char* failure = start_once(true)) {
            s.SkipWithError(failure);
            break;
        }
        s.SetIterationTime(frame.back() / 1000.0);
    }
    s.counters["first_frame_ms"] = bench::median(frame);
    s.counters["window_ms"] = bench::median(window);
    s.counters["renderer_ms"] = bench::median(renderer);
    s.counters["driver_cache_bytes"] = static_cast<double>(bench::folder_bytes(driverCache));
    std::filesystem::remove_all(folder, error);
}
BENCHMARK(BM_ProgramStartToFirstFrame)->ArgName("warm")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
