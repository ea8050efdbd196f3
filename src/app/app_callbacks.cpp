#include "app/app_callbacks.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <stb/stb_image.h>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

#include "app/error_reports.hpp"
#include "app/report_box_process.hpp"
#include "app/stopped_game_watch.hpp"
#include "app/window_icon.hpp"
#include "audio/audio.hpp"
#include "input/input.hpp"
#include "menu/pc_menu.hpp"
#include "n64os/event_threads.hpp"
#include "n64os/host_clock.hpp"
#include "n64os/sdk_records.hpp"
#include "n64os/stopped_game_report.hpp"
#include "recomp/fault_report.hpp"
#include "recomp/game_registry.hpp"
#include "recomp/runtime_state.hpp"
#include "rsp/asp_main.hpp"

namespace zentorik::app {
namespace {

constexpr const char* kTitle = "Zento64";
constexpr n64os::NativeWindowRef kNoWindow{};

std::once_flag g_start_once;

// Set by the signal handler, taken by the event pump (async-signal-safe: a lock-free atomic).
std::atomic<int> g_quit_signals{0};
static_assert(std::atomic<int>::is_always_lock_free);

#if defined(_WIN32)
// The auto-reset event each quit request sets, so that a wait can watch for it (quit_signal_wake):
// made by install_quit_signals before it installs the handler.
HANDLE g_quit_event = nullptr;

// Wakes the wait that watches for a quit (quit_signal_wake).
void wake_quit_waits() {
    if (g_quit_event != nullptr) SetEvent(g_quit_event);
}

// Counts a quit request and wakes the wait that watches for one.
int count_quit_request() {
    const int before = g_quit_signals.fetch_add(1);
    wake_quit_waits();
    return before;
}

// The console's Ctrl+C, Ctrl+Break and close; runs on a thread the system starts for it.
BOOL WINAPI on_console_control(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        // A second request while the first is handled: the system's own handler ends the program.
        return count_quit_request() == 0 ? TRUE : FALSE;
    case CTRL_CLOSE_EVENT:
        // The system ends the process as soon as this returns (or after its few seconds' grace):
        // the quit is requested and this thread waits, so that the quit drains the saves and the
        // process ends when main returns.
        count_quit_request();
        Sleep(INFINITE);
        return TRUE;
    default:
        return FALSE;
    }
}
#else
// The pipe each quit signal writes a byte to, so that a wait can watch for it (its read end is
// quit_signal_wake): both ends -1 until install_quit_signals sets them, before it installs
// the handler. Non-blocking, so that neither a full pipe nor draining it ever waits.
int g_wake_write = -1;
int g_wake_read = -1;

// Wakes the wait that watches for a quit (quit_signal_wake). Async-signal-safe.
void wake_quit_waits() {
    const int saved = errno;
    if (g_wake_write >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = write(g_wake_write, &byte, 1);  // a full pipe is awake already
    }
    errno = saved;
}

void on_quit_signal(int signal_number) {
    if (g_quit_signals.fetch_add(1) > 0) {
        // A second request while the first is handled: end at once.
        std::signal(signal_number, SIG_DFL);
        std::raise(signal_number);
    }
    wake_quit_waits();
}
#endif

// What the user needs to know when nothing can be shown.
void explain_missing_display() {
    std::fprintf(stderr, "No display is available: Zento64 needs a graphical desktop to show the game (on Linux, an "
                         "X11 display named by the DISPLAY variable).\n");
}

// The native window and the thread that owns it, as the renderer takes them; empty when the
// window is not one of the system's own (X11 on Linux, Win32 on Windows).
n64os::NativeWindowRef native_window(const SDL_SysWMinfo& info) {
    n64os::NativeWindowRef ref;
#if defined(_WIN32)
    if (info.subsystem == SDL_SYSWM_WINDOWS) {
        ref.thread_id = static_cast<std::uint32_t>(GetCurrentThreadId());
        ref.window = info.info.win.window;
        return ref;
    }
#elif defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) {
        ref.thread_id = static_cast<std::uint32_t>(gettid());
        ref.display = info.info.x11.display;
        ref.x11_window = info.info.x11.window;
        ref.window = reinterpret_cast<void*>(static_cast<std::uintptr_t>(info.info.x11.window));
        return ref;
    }
#endif
    (void)info;
    return kNoWindow;
}

void set_window_icon(SDL_Window* window) {
    std::span<const unsigned char> png = window_icon_png();
    int width = 0;
    int height = 0;
    int channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &width, &height, &channels, 4);
    if (pixels == nullptr) {
        std::fprintf(stderr, "Could not decode the application icon: %s\n", stbi_failure_reason());
        return;
    }
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(pixels, width, height, 32, 4 * width, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) {
        std::fprintf(stderr, "Could not create the application icon: %s\n", SDL_GetError());
    } else {
        SDL_SetWindowIcon(window, surface);
        SDL_FreeSurface(surface);
    }
    stbi_image_free(pixels);
}

// The hints SDL's video takes at its start.
void set_video_hints() {
    SDL_SetHint("SDL_APP_NAME", kTitle);
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // install_quit_signals has its own
#if defined(SDL_VIDEO_DRIVER_X11)
    // The renderer draws into X11 windows only (SDL_VIDEODRIVER still chooses another).
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
#endif
}

}  // namespace

bool display_available() {
    set_video_hints();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL_Init failed: %s\n", SDL_GetError());
        explain_missing_display();
        return false;
    }
    const std::string_view driver = SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "";
#if defined(_WIN32)
    const bool native = driver == "windows";
#else
    const bool native = driver == "x11";
#endif
    if (!native) {
        std::fprintf(stderr, "SDL's video driver \"%.*s\" has no window the renderer can draw into.\n",
                     static_cast<int>(driver.size()), driver.data());
        explain_missing_display();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    return true;
}

n64os::NativeWindowRef open_game_window(std::uintptr_t) {
    set_video_hints();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "SDL_Init failed: %s\n", SDL_GetError());
        explain_missing_display();
        return kNoWindow;
    }
    zentorik::input::open_first_gamepad();
    SDL_Window* window = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 720,
                                          SDL_WINDOW_RESIZABLE);
    if (window == nullptr) {
        std::fprintf(stderr, "SDL_CreateWindow failed: %s\n", SDL_GetError());
        return kNoWindow;
    }
    set_window_icon(window);

    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info)) {
        std::fprintf(stderr, "SDL_GetWindowWMInfo failed: %s\n", SDL_GetError());
        explain_missing_display();
        return kNoWindow;
    }
    const n64os::NativeWindowRef ref = native_window(info);
    if (ref.window != nullptr) {
        enable_error_boxes();
        return ref;
    }
    std::fprintf(stderr, "SDL_GetWindowWMInfo failed: %s\n", "the window is not one the renderer can draw into");
    explain_missing_display();
    return kNoWindow;
}

namespace {

// A game whose frames stop while nothing of the port's holds it (the PC menu, a report box) is
// named once, on the terminal and in the box: which game threads wait, on which queues, and what
// those queues and the event sources last saw. While a task of the game is with the Gfx or SP Task
// Thread (the renderer compiling its first pipelines on a slow machine, say), the game waits for
// the port, not for itself: that is named only once the task has stayed far longer.
std::string seconds_text(std::chrono::nanoseconds limit) {
    return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limit).count()) + " s";
}

void watch_for_a_stopped_game() {
    static StoppedGameWatch watch;
    const std::chrono::nanoseconds now = n64os::host_clock().elapsed();
    const bool watching = watches({.game_entered = recomp::game_entered(),
                                   .quit_requested = recomp::quit_requested(),
                                   .menu_open = menu::is_open(),
                                   .box_up = report_box::running(),
                                   .crash_reported = recomp::crash_reported()});
    switch (watch.update(n64os::graphics_tasks_done(), now, watching, n64os::rsp_tasks_in_flight() > 0)) {
    case StoppedGame::Running:
        return;
    case StoppedGame::GameWaits:
        report_to_user("The game has stopped: no new frame for " + seconds_text(StoppedGameWatch::kLimit) + "." +
                       n64os::describe_stopped_game(now));
        return;
    case StoppedGame::TaskNotFinished:
        report_to_user("The game has stopped: no new frame for " + seconds_text(StoppedGameWatch::kTaskLimit) +
                       ", and a task of the game sent to the Gfx or SP Task Thread has not finished." +
                       n64os::describe_stopped_game(now));
        return;
    }
}

}  // namespace

void pump_events(std::uintptr_t) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        zentorik::input::handle_sdl_event(event);
        if (event.type == SDL_QUIT) {
            recomp::request_quit();
        } else if (event.type == SDL_AUDIODEVICEREMOVED || event.type == SDL_AUDIODEVICEADDED) {
            zentorik::audio::handle_device_event(event.adevice);
        }
    }
    if (g_quit_signals.load() > 0 && !recomp::quit_requested()) {
        recomp::request_quit();
    }
    zentorik::input::update_frame();
    watch_for_a_stopped_game();
    service_error_reports();
}

void install_quit_signals() {
    // A quit requested in any other way (the window's close, the menu's Exit game) wakes the
    // waits too.
    static std::once_flag listener_added;
    std::call_once(listener_added, [] { recomp::add_quit_listener(wake_quit_waits); });
#if defined(_WIN32)
    if (g_quit_event == nullptr) g_quit_event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    SetConsoleCtrlHandler(on_console_control, TRUE);
#else
    int wake[2];
    if (g_wake_read < 0 && pipe2(wake, O_CLOEXEC | O_NONBLOCK) == 0) {
        g_wake_read = wake[0];
        g_wake_write = wake[1];
    }
    struct sigaction action {};
    action.sa_handler = on_quit_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A write to a pipe whose reader has gone (the report box) fails instead of ending the program.
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

bool quit_signal_received() { return g_quit_signals.load() > 0; }
int quit_signal_count() { return g_quit_signals.load(); }

report_box::Wake quit_signal_wake() {
#if defined(_WIN32)
    return g_quit_event;
#else
    return g_wake_read;
#endif
}

void start_game_once() {
    std::printf("Starting Zento64...\n");
    std::fflush(stdout);
    recomp::launch_registered_game(kGameId, std::string());
}

void start_game_on_first_vi() { std::call_once(g_start_once, start_game_once); }

recomp::RspUcodeFunction* lookup_rsp_ucode(const n64os::OSTaskRecord* task) {
    if (task->type() == rsp::kAudioTaskType) {
        return rsp::run_audio_task;
    }
    std::fprintf(stderr, "RSP task type %u is not handled by the recompiled RSP code\n", task->type());
    return nullptr;
}

std::string argument_list() {
    return "Zento64 takes these arguments:\n"
           "  --opal-developer  makes the renderer's inspector available (F1)\n"
           "  --help, -h        prints this list\n";
}

CommandLine parse_command_line(int argc, const char* const* argv) {
    static constexpr std::string_view kDeveloperFlag = "--opal-developer";
    CommandLine line;
    for (int i = 1; i < argc; i++) {
        const std::string_view argument = argv[i] != nullptr ? argv[i] : "";
        if (argument == kDeveloperFlag) {
            line.developer_mode = true;
            continue;
        }
        if (argument == "--help" || argument == "-h") {
            line.help = true;
            continue;
        }
        line.error = "Unknown argument: " + std::string(argument) + "\n" + argument_list();
        return line;
    }
    return line;
}

}  // namespace zentorik::app
