#pragma once

#include <cstddef>
#include <cstdint>

// Faults of memory accesses (a load, store or jump to pages the process may not touch), caught on
// the thread that made them, and the few things a fault handler may do there. POSIX: SIGSEGV and
// SIGBUS through sigaction; the handler runs in signal context, so it may use only
// async-signal-safe calls (these below among them: no allocation, no lock, no stdio). Win32:
// access violations and in-page errors through a vectored exception handler (the first chance,
// before the thread's own handlers, which the C++ runtime's catch (...) may be) and the
// unhandled-exception filter (the last chance).
namespace platform {

enum class FaultAccess { unknown, read, write, execute };

struct MemoryFault {
    const void* address = nullptr;  // what could not be reached (null when the host does not say)
    FaultAccess access = FaultAccess::unknown;
    // A first chance (Win32's vectored handler): the thread's own handlers may still take the
    // fault, so the handler ends the process only for faults that are surely its own and returns
    // for the others. False when nothing else will take it.
    bool first_chance = false;
};

// Called on the faulting thread. It ends the process for a fault it reports; when it returns at a
// first chance the fault goes on to the thread's own handlers, and at the last chance the process
// ends on the fault as it would have without a handler.
using MemoryFaultHandler = void (*)(const MemoryFault& fault);

// Installs handler for the whole process, in place of an earlier one; false when the host refuses.
// Any thread, while no fault is being handled.
bool install_memory_fault_handler(MemoryFaultHandler handler);

// Writes size bytes to standard error as they are (write(2), WriteFile), unbuffered.
void write_to_standard_error(const char* text, std::size_t size);

// Blocks the calling thread until the process ends; never returns.
[[noreturn]] void wait_for_process_end();

// Ends the process at once with the status: no exit handlers, no destructors, no stdio flush.
[[noreturn]] void end_process_now(int status);

// A one-way signal for a fault handler and a thread of its own: signal() and wait() are
// async-signal-safe (POSIX: a pipe written and polled; Win32: a manual-reset kernel event). Once
// signalled it stays signalled.
//
// Threads: any, a fault handler among them. The owner destroys it after every waiter has
// returned (a fault report keeps its events for the life of the process).
class FaultSignal {
public:
    FaultSignal();
    ~FaultSignal();
    FaultSignal(const FaultSignal&) = delete;
    FaultSignal& operator=(const FaultSignal&) = delete;

    // False when the host could not make it; signal then does nothing and wait returns false.
    bool valid() const;
    void signal();
    // True once signalled; false when limit_ms passed first (a negative limit: no limit).
    bool wait(std::int64_t limit_ms = -1);

private:
    std::intptr_t handles_[2];
};

}  // namespace platform
