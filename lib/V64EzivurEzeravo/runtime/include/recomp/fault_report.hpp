#pragma once

#include <cstdint>
#include <thread>

// The crash report: a memory fault anywhere in the process (game code reaching past the console's
// memory into the rest of the RDRAM reservation, or any other thread's bad access) ends the
// process with status 1 and one report instead of a bare signal. The report names what was
// reached (for RDRAM the game address, reservation offset + 0x80000000; else the host address),
// the game function that was running (recomp::running_game_function) and the thread's name; it
// goes to standard error at once and to the error box (n64os::ErrorCallbacks::present_fatal_error),
// after the save writer has written what the game saved.
//
// Threads: the handler runs on the faulting thread in signal context and does only what is
// async-signal-safe there; the "Fault Reporter" thread drains the saves, shows the box and ends the
// process (the model, and why each step runs where it does: README.md of this folder).
namespace recomp {

// Owns the Fault Reporter thread and installs the handler (it stays installed for the life of the
// process). The runtime's start routine makes one around the run, on the main thread; a test makes
// one in a child process. One at a time.
class FaultReport {
public:
    // rdram: the 4 GiB RDRAM reservation (recomp/rdram.hpp).
    explicit FaultReport(std::uint8_t* rdram);
    // Stops and joins the reporter; a fault afterwards is reported without it.
    ~FaultReport();
    FaultReport(const FaultReport&) = delete;
    FaultReport& operator=(const FaultReport&) = delete;

    // False when the host refused the handler or the reporter's signals.
    bool active() const { return active_; }

    struct Reporter;

private:
    Reporter* reporter_;  // never freed: a handler may still signal it
    std::thread thread_;
    bool active_ = false;
};

// True from the moment a memory fault's report begins (its box, then the end, follow): what watches
// the game's progress says nothing more. Any thread; async-signal-safe.
bool crash_reported();

}  // namespace recomp
