#include "app/error_reports.hpp"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/app_callbacks.hpp"
#include "app/report_box_process.hpp"
#include "recomp/runtime_state.hpp"
#include "platform/quick_exit.hpp"

// Every box runs in a process of its own (app/report_box_process.hpp): this program started
// again, which shows the text it reads and ends with the program.
namespace zentorik::app {
namespace {

constexpr const char* kTitle = "Zento64";
constexpr std::size_t kMinColumns = 40, kMaxColumns = 110;
constexpr int kPixelsPerColumn = 8;  // wider than the box's font, so that a line never leaves the screen
constexpr int kScreenMargin = 96;

std::atomic<ErrorDialogPresenter> g_presenter{nullptr};

std::mutex g_queue_mutex;
std::vector<std::string> g_queue;  // guarded by g_queue_mutex

// Main thread only.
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

// Every text of a box is on the terminal already (its sender printed it): only why the box is
// missing is added.
void report_box_failure(const std::string& reason) {
    std::fprintf(stderr, "Could not display error dialog: %s\n", reason.c_str());
    std::fflush(stderr);
}

// Without an X display SDL may hand the box to a desktop helper that fails where nobody sees it,
// so no display is a failure of its own (Windows always has its desktop).
bool display_for_box() {
#if !defined(_WIN32)
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        report_box_failure("no display is available");
        return false;
    }
#endif
    return true;
}

// Shows the box in this process, or says why it cannot be shown.
void show_message_box(const std::string& shown) {
    if (display_for_box() && SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, kTitle, shown.c_str(), nullptr) != 0) {
        report_box_failure(SDL_GetError());
    }
}

// Starts the box process with the text; it does not wait for the box.
void start_box(const std::string& text) {
    std::string reason;
    if (!report_box::start(text, reason)) {
        report_box_failure(reason);
        return;
    }
    if (!g_quick_exit_handler_installed) {
        // The unbuilt-function stop and fatal errors end the process with quick_exit.
        platform::at_quick_exit(report_box::end_now);
        g_quick_exit_handler_installed = true;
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
    if (!g_boxes_enabled || report_box::running() || !recomp::game_entered()) {
        return;
    }
    std::vector<std::string> reports = take_queue();
    if (!reports.empty()) {
        show_box(joined(reports));
    }
}

void end_error_reports() {
    report_box::end();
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
    // SDL's box blocks its caller until it is closed (its X11 half waits out every signal; on
    // Windows a console's quit request could only be counted meanwhile): it goes in the box's
    // process, and this thread waits for that to end or for a quit signal.
    if (!display_for_box()) {
        return;
    }
    report_box::end();
    std::string reason;
    if (!report_box::start(wrapped, reason)) {
        report_box_failure(reason);
        return;
    }
    const int signals_before = quit_signal_count();
    report_box::wait_for_end(quit_signal_wake(), [signals_before] { return quit_signal_count() > signals_before; });
}

// Wrapped to the widest box: the screen's size is SDL's, which this thread does not use.
void show_fatal_error(const char* text) {
    const std::string wrapped = wrap_report_text(text, kMaxColumns);
    if (ErrorDialogPresenter presenter = g_presenter.load()) {
        presenter(kTitle, wrapped.c_str());
        return;
    }
    // A quit that comes while the box is up (a quit signal, the window's close) ends the box, and
    // with it the program. One requested before the crash leaves the box to the user.
    const int signals_before = quit_signal_count();
    const bool quitting_before = recomp::quit_requested();
    const auto quit_came = [signals_before, quitting_before] {
        return quit_signal_count() > signals_before || (!quitting_before && recomp::quit_requested());
    };
    std::string reason;
    if (display_for_box() && !report_box::show_and_wait(wrapped, reason, quit_signal_wake(), quit_came)) {
        report_box_failure(reason);
    }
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
    std::string text;
    if (!report_box::enter(text)) {
        return false;
    }
    if (text.empty()) {
        return true;  // the program has already ended
    }
    // With its video up, SDL shows the box of the window system the game's window uses.
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
#endif
    const bool video = SDL_Init(SDL_INIT_VIDEO) == 0;
    show_message_box(text);
    if (video) {
        SDL_Quit();
    }
    return true;
}

}  // namespace zentorik::app
