#include "app/error_reports.hpp"

#include <SDL.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "recomp/runtime_state.hpp"

extern char** environ;

// The box runs in a process of its own: this program started again with kBoxVariable set, the
// text on its standard input. It leads a process group of its own, so that closing the box ends
// the box's own helper process too (the message box of SDL's X11 driver draws in a child it
// forks); when the program ends in any other way, the box's parent-death signal ends the group.
namespace zentorik::app {
namespace {

constexpr const char* kTitle = "Zento64";
constexpr const char* kBoxVariable = "ZENTO64_REPORT_BOX";
constexpr std::size_t kMinColumns = 40, kMaxColumns = 110;
constexpr int kPixelsPerColumn = 8;  // wider than the box's font, so that a line never leaves the screen
constexpr int kScreenMargin = 96;

std::atomic<ErrorDialogPresenter> g_presenter{nullptr};

std::mutex g_queue_mutex;
std::vector<std::string> g_queue;  // guarded by g_queue_mutex

// Main thread only, except g_box_group, which the quick-exit handler also reads.
std::atomic<pid_t> g_box_group{0};
bool g_boxes_enabled = false;
bool g_quick_exit_handler_installed = false;

std::vector<std::string> take_queue() {
    std::lock_guard lock(g_queue_mutex);
    return std::exchange(g_queue, {});
}

std::string joined(const std::vector<std::string>& reports) {
    std::string text;
    for (const std::string& report : reports) {
        if (!text.empty()) {
            text += "\n\n";
        }
        text += report;
    }
    return text;
}

std::size_t screen_columns() {
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0 || mode.w <= 0) {
        return kMaxColumns;
    }
    const int columns = (mode.w - kScreenMargin) / kPixelsPerColumn;
    return std::clamp<std::size_t>(columns > 0 ? static_cast<std::size_t>(columns) : 0, kMinColumns, kMaxColumns);
}

// Ends the box's process group (the box and its helper); the quick-exit handler runs it too.
void end_box_group() {
    const pid_t group = g_box_group.exchange(0);
    if (group > 0) {
        kill(-group, SIGTERM);
        int status = 0;
        while (waitpid(group, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

void end_box_at_quick_exit() {
    const pid_t group = g_box_group.load();
    if (group > 0) {
        kill(-group, SIGTERM);
    }
}

void report_box_failure(const std::string& reason, const std::string& text) {
    std::fprintf(stderr, "Could not display error dialog: %s\n%s\n", reason.c_str(), text.c_str());
    std::fflush(stderr);
}

// Shows the box, or says why it cannot be shown. Without an X display SDL may hand the box to a
// desktop helper that fails where nobody sees it, so no display is a failure of its own.
void show_message_box(const std::string& shown, const std::string& text) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        report_box_failure("no display is available", text);
        return;
    }
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, kTitle, shown.c_str(), nullptr) != 0) {
        report_box_failure(SDL_GetError(), text);
    }
}

// Starts the box process with the text; it does not wait for the box.
void start_box(const std::string& text) {
    int input[2];
    if (pipe2(input, O_CLOEXEC) != 0) {
        report_box_failure(std::strerror(errno), text);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> environment;
    std::string marker = std::string(kBoxVariable) + "=1";
    for (char** entry = environ; *entry != nullptr; entry++) {
        if (std::strncmp(*entry, kBoxVariable, std::strlen(kBoxVariable)) != 0) {
            environment.push_back(*entry);
        }
    }
    environment.push_back(marker.data());
    environment.push_back(nullptr);
    char name[] = "zento64-report-box";
    char* arguments[] = {name, nullptr};

    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, &attributes, arguments, environment.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(input[0]);
    if (spawned != 0) {
        close(input[1]);
        report_box_failure(std::strerror(spawned), text);
        return;
    }
    g_box_group.store(pid);
    if (!g_quick_exit_handler_installed) {
        // The unbuilt-function stop and fatal errors end the process with quick_exit.
        std::at_quick_exit(end_box_at_quick_exit);
        g_quick_exit_handler_installed = true;
    }
    // The box reads everything before it shows anything, so this never waits for a user.
    for (std::size_t written = 0; written < text.size();) {
        const ssize_t n = write(input[1], text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    close(input[1]);
}

// Notes a box process that has ended.
void reap_box() {
    const pid_t group = g_box_group.load();
    if (group <= 0) {
        return;
    }
    int status = 0;
    if (waitpid(group, &status, WNOHANG) == group) {
        g_box_group.store(0);
    }
}

void show_box(const std::string& text) {
    const std::string wrapped = wrap_report_text(text, screen_columns());
    if (ErrorDialogPresenter presenter = g_presenter.load()) {
        presenter(kTitle, wrapped.c_str());
        return;
    }
    start_box(wrapped);
}

// The box process's end: its whole group (the helper that draws the box included).
void end_own_group(int) { kill(0, SIGKILL); }

// Appends the word to line, wrapping into lines of at most columns characters.
void append_word(std::string& out, std::string& line, std::string_view word, std::size_t columns) {
    const auto flush_line = [&] {
        out += line;
        out += '\n';
        line.clear();
    };
    if (!line.empty() && line.size() + 1 + word.size() > columns) {
        flush_line();
    }
    if (!line.empty()) {
        line += ' ';
    }
    while (line.size() + word.size() > columns) {
        const std::size_t room = columns - line.size();
        std::size_t cut = word.find_last_of("/\\", room - 1);
        cut = cut == std::string_view::npos || cut == 0 ? room : cut + 1;
        line += word.substr(0, cut);
        word.remove_prefix(cut);
        flush_line();
    }
    line += word;
}

}  // namespace

void show_error_dialog(const char* text) {
    std::lock_guard lock(g_queue_mutex);
    g_queue.emplace_back(text);
}

void report_to_user(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    show_error_dialog(text.c_str());
}

void enable_error_boxes() { g_boxes_enabled = true; }

void service_error_reports() {
    reap_box();
    if (!g_boxes_enabled || g_box_group.load() != 0 || !recomp::game_entered()) {
        return;
    }
    std::vector<std::string> reports = take_queue();
    if (!reports.empty()) {
        show_box(joined(reports));
    }
}

void end_error_reports() {
    end_box_group();
    std::vector<std::string> reports = take_queue();
    if (g_boxes_enabled && recomp::run_failed() && !reports.empty()) {
        show_error_box_now(joined(reports));
    }
}

void show_error_box_now(const std::string& text) {
    const std::string wrapped = wrap_report_text(text, SDL_WasInit(SDL_INIT_VIDEO) != 0 ? screen_columns() : kMaxColumns);
    if (ErrorDialogPresenter presenter = g_presenter.load()) {
        presenter(kTitle, wrapped.c_str());
        return;
    }
    show_message_box(wrapped, text);
}

std::string wrap_report_text(std::string_view text, std::size_t columns) {
    columns = std::max<std::size_t>(columns, 1);
    std::string out;
    while (true) {
        const std::size_t end = text.find('\n');
        const std::string_view source = text.substr(0, end);
        std::string line;
        std::size_t at = 0;
        while (at < source.size()) {
            const std::size_t space = source.find(' ', at);
            const std::size_t word_end = space == std::string_view::npos ? source.size() : space;
            if (word_end > at) {
                append_word(out, line, source.substr(at, word_end - at), columns);
            }
            at = word_end + 1;
        }
        out += line;
        if (end == std::string_view::npos) {
            break;
        }
        out += '\n';
        text.remove_prefix(end + 1);
    }
    return out;
}

void set_error_dialog_presenter(ErrorDialogPresenter presenter) { g_presenter.store(presenter); }

bool run_as_report_box() {
    const char* marker = std::getenv(kBoxVariable);
    if (marker == nullptr || std::strcmp(marker, "1") != 0) {
        return false;
    }
    unsetenv(kBoxVariable);
    setpgid(0, 0);  // the group its SIGTERM ends is its own (the program starts it so already)
    signal(SIGTERM, end_own_group);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() == 1) {
        return true;  // the program has already ended
    }
    std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    // With its video up, SDL shows the box of the window system the game's window uses.
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
#endif
    const bool video = SDL_Init(SDL_INIT_VIDEO) == 0;
    show_message_box(text, text);
    if (video) {
        SDL_Quit();
    }
    return true;
}

}  // namespace zentorik::app
