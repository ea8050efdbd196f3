#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Error reports for the user: the runtime's error callback and the front-end's own reports (damaged
// settings) are printed at once by their senders and queued here; the main thread shows what is
// queued in one message box once the game has booted, without waiting for it: the box is a child
// process of its own, so the window's events and the game go on while it is up, and a quit closes
// it. Fatal start-up errors (no game folder, no ROM) use a box that waits instead, which a quit
// signal closes.
//
// Threads: show_error_dialog from any thread; everything else on the main thread. The queue is
// guarded by its own mutex.
namespace zentorik::app {

// The runtime's present_error: queues the text (already printed by report_error). Any thread.
void show_error_dialog(const char* text);
// A front-end report of its own: printed on standard error at once and queued. Any thread.
void report_to_user(const std::string& text);

// Main thread, from the event pump: notes a box that was closed and, once the game has booted and
// no box is up, shows everything queued in one box.
void service_error_reports();

// Main thread, once the runtime has returned: closes a box that is still up (and the child it
// has), and when the run failed, shows what was never shown in a box that waits for the user.
void end_error_reports();

// Main thread: a box that waits until the user closes it, or until a quit signal arrives (which
// closes it; on Windows the console's Ctrl+C, Ctrl+Break or close): the box is the box process,
// see report_box_process.hpp. The caller has printed
// the text on the terminal; when the box cannot be shown, "Could not display error dialog:
// <reason>\n" goes to standard error.
void show_error_box_now(const std::string& text);

// The runtime's present_fatal_error: the crash report in a box of its own (a box process, as the
// box that does not wait), waited for on the calling thread (the runtime's fault reporter) while
// the window and the other threads go on, until the user closes it or a quit comes (a quit signal,
// the window's close: the box is ended); the process ends with status 1 once it returns. Any
// thread.
void show_fatal_error(const char* text);

// Main thread, once SDL's video is up: boxes may be shown from now on (without a display, the
// reports stay on the terminal).
void enable_error_boxes();

// The text of a box: each line of text wrapped at spaces to at most columns characters; a word
// longer than a line (a path) is broken after its last '/' or '\\' that fits, else at the limit.
std::string wrap_report_text(std::string_view text, std::size_t columns);

// Replaces the box for tests (an X server where a real box would need a user): called with the
// title and the text, on the thread that would show the box. Null restores the real box.
using ErrorDialogPresenter = void (*)(const char* title, const char* text);
void set_error_dialog_presenter(ErrorDialogPresenter presenter);

// The program started as a box (see the .cpp): shows the text read from standard input and
// returns true; false in the normal program. First thing in main.
bool run_as_report_box();

}  // namespace zentorik::app
