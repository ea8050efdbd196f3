#pragma once

#include <functional>
#include <string>

// The process that shows the report box: this program started again with kBoxVariable set to "1"
// and the text on its standard input, so that the game's window and the game go on while the box
// is up. The box and whatever it starts for its drawing end with the program however the program
// ends: on POSIX hosts the box leads a process group of its own that its parent-death signal
// ends; on Windows it runs in a job object that is killed when the program's handle to it closes.
// Threads: the program's main thread, but end_now, which the quick-exit handler calls, and
// show_and_wait.
namespace zentorik::app::report_box {

constexpr const char* kBoxVariable = "ZENTO64_REPORT_BOX";

// Starts the box process with the text, which it reads in full before it shows anything (so this
// never waits for a user). False with the system's reason when the process cannot be started.
bool start(const std::string& text, std::string& reason);
// Whether a box process is up; one that has ended is collected.
bool running();
// Ends the box process and its helpers and waits for the box's end.
void end();
// Ends them without waiting (at quick_exit).
void end_now();
// What wakes a wait for the box's end: on POSIX hosts a descriptor that becomes readable (drained
// by the wait; -1 for none), on Windows an auto-reset event that is set (a HANDLE; null for none).
#if defined(_WIN32)
using Wake = void*;
#else
using Wake = int;
#endif
// Waits, without a timeout, until the box has ended (true), or until stop() says to end it (false,
// once it has been ended). stop is asked at the start and each time wake wakes the wait.
bool wait_for_end(Wake wake, const std::function<bool()>& stop);

// A box process of its own with the text, apart from the one start shows: returns once the user has
// closed it, or once stop() has said to end it (asked as wait_for_end asks it, and the box is then
// ended); false with the system's reason when it cannot be started. Any thread (the crash report's,
// while the program's other threads go on); the box ends with the program too.
bool show_and_wait(const std::string& text, std::string& reason, Wake wake, const std::function<bool()>& stop);

// In main, first: whether this process is the box. When it is, sets it up to end with the program,
// clears the variable and returns the text in text (empty when the program has already ended).
bool enter(std::string& text);

}  // namespace zentorik::app::report_box
