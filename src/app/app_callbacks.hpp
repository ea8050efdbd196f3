#pragma once

#include <cstdint>
#include <string>

#include "app/report_box_process.hpp"
#include "n64os/callbacks.hpp"
#include "recomp/rsp_tasks.hpp"

namespace n64os {
struct OSTaskRecord;
}

// The callbacks main binds into the runtime: the window, the event pump, the game start at the
// first video interrupt, the RSP microcode lookup and error dialogs.
namespace zentorik::app {

inline constexpr const char* kGameId = "zentorik.n64.jp";

// Main thread, before the settings start: whether SDL's video starts with a window system the
// renderer draws into (X11 on Linux, Win32 on Windows). When it does not, says why and that a
// graphical desktop is needed, on standard error.
bool display_available();

// Main thread, called by the start routine: SDL's subsystems, the first gamepad, the 1280 x 720
// "Zento64" window with its icon. {null, 0xFFFFFFFF} when SDL or the window fails.
n64os::NativeWindowRef open_game_window(std::uintptr_t opaque);

// Main thread, every 1 ms: every pending SDL event to the input module (a quit event requests
// quit; an audio device's arrival or removal goes to the audio output too), a quit signal received
// meanwhile (a quit request too), then the per-frame input update and the error reports' box
// (error_reports.hpp).
void pump_events(std::uintptr_t opaque);

// Main thread, at start: SIGINT and SIGTERM request the quit (taken by the event pump); a second
// one while the quit is under way ends the process at once. SIGPIPE is ignored. On Windows the
// console's Ctrl+C and Ctrl+Break do the same, and closing the console requests the quit and holds
// the system's ending of the process back until main returns (or the system's grace runs out).
void install_quit_signals();
bool quit_signal_received();
// The quit signals received so far. Any thread.
int quit_signal_count();
// What each quit signal, and each quit request made in another way (the window's close), wakes,
// so that a wait that must end at a quit can watch it (report_box::wait_for_end): POSIX, the read
// end of a pipe (non-blocking) that it makes readable; Windows, an auto-reset event that it sets.
// -1 or null before install_quit_signals.
report_box::Wake quit_signal_wake();

// VI Thread, after every video interrupt: the first call runs start_game_once, later calls
// return at once.
void start_game_on_first_vi();
void start_game_once();

// SP Task Thread: the compiled microcode for the task, or null.
recomp::RspUcodeFunction* lookup_rsp_ucode(const n64os::OSTaskRecord* task);

// The arguments after the program name: "--opal-developer" (developer mode) is the one the
// program runs with; "--help" or "-h" asks for the list of arguments (main prints it on standard
// output and ends with status 0, before anything starts). Any other gives the error text to print,
// which names it and lists the arguments taken; main then ends with status 2.
struct CommandLine {
    bool developer_mode = false;
    bool help = false;
    std::string error;
};
CommandLine parse_command_line(int argc, const char* const* argv);
// "Zento64 takes these arguments:" and one line for each.
std::string argument_list();

}  // namespace zentorik::app
