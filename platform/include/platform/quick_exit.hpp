#pragma once

// Ending the process at once with the handlers registered for a quick exit, as std::quick_exit
// and std::at_quick_exit (which Windows' C runtime of this toolchain lacks): the handlers run in
// the reverse order of their registration, then the process ends with the status and without
// static destructors or atexit handlers. At most 32 handlers.
//
// Threads: any; registration is expected at start-up, before any quick exit.
namespace platform {

[[noreturn]] void quick_exit(int status);
// 0 when registered, non-zero when the table is full.
int at_quick_exit(void (*handler)());

}  // namespace platform
