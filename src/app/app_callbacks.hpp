#pragma once

#include <cstdint>
#include <string>

#include "n64os/callbacks.hpp"
#include "recomp/rsp_tasks.hpp"

namespace n64os {
struct OSTaskRecord;
}

// The callbacks main binds into the runtime: the window, the event pump, the game start at the
// first video interrupt, the RSP microcode lookup and error dialogs.
namespace zentorik::app {

inline constexpr const char* kGameId = "zentorik.n64.jp";

// Main thread, called by the start routine: SDL's subsystems, the first gamepad, the 1280 x 720
// "Zento64" window with its icon. {null, 0xFFFFFFFF} when SDL or the window fails.
n64os::NativeWindowRef open_game_window(std::uintptr_t opaque);

// Main thread, every 1 ms: every pending SDL event to the input module (a quit event requests
// quit), then the per-frame input update.
void pump_events(std::uintptr_t opaque);

// VI Thread, after every video interrupt: the first call runs start_game_once, later calls
// return at once.
void start_game_on_first_vi();
void start_game_once();

// SP Task Thread: the compiled microcode for the task, or null.
recomp::RspUcodeFunction* lookup_rsp_ucode(const n64os::OSTaskRecord* task);

// Any thread: an SDL error message box titled "Zento64" without a parent window; on failure the
// reason and the text go to standard error.
void show_error_dialog(const char* text);

// Replaces the message box (tests run under an X server where a real box would block). Null
// restores the SDL box. Set before any thread may report an error.
using ErrorDialogPresenter = void (*)(const char* title, const char* text);
void set_error_dialog_presenter(ErrorDialogPresenter presenter);

// True when an argument after the program name is exactly "--opal-developer".
bool developer_mode_requested(int argc, const char* const* argv);

}  // namespace zentorik::app
