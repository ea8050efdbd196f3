#include "platform/memory_faults.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace platform {
namespace {

std::atomic<MemoryFaultHandler> g_handler{nullptr};

#if defined(__linux__) && defined(__x86_64__)
// Bit 1 of the page-fault error code that the kernel passes on: set for a write.
FaultAccess access_of(const void* context) {
    const auto* uc = static_cast<const ucontext_t*>(context);
    return (uc->uc_mcontext.gregs[REG_ERR] & 2) != 0 ? FaultAccess::write : FaultAccess::read;
}
#else
FaultAccess access_of(const void*) { return FaultAccess::unknown; }
#endif

// Signal context: the handler's own rules hold. When it returns, the default action is put back
// and the faulting instruction runs again, ending the process on the signal.
void on_signal(int number, siginfo_t* info, void* context) {
    if (MemoryFaultHandler handler = g_handler.load(std::memory_order_acquire)) {
        MemoryFault fault;
        fault.address = info != nullptr ? info->si_addr : nullptr;
        fault.access = access_of(context);
        fault.first_chance = false;
        handler(fault);
    }
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    sigaction(number, &plain, nullptr);
}

}  // namespace

bool install_memory_fault_handler(MemoryFaultHandler handler) {
    g_handler.store(handler, std::memory_order_release);
    struct sigaction action {};
    action.sa_sigaction = on_signal;
    // The alternate stack where the thread has one; a second fault inside the handler ends the
    // process (the signal stays blocked while the handler runs).
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGSEGV, &action, nullptr) == 0 && sigaction(SIGBUS, &action, nullptr) == 0;
}

void write_to_standard_error(const char* text, std::size_t size) {
    while (size > 0) {
        const ssize_t written = write(STDERR_FILENO, text, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        text += written;
        size -= static_cast<std::size_t>(written);
    }
}

void wait_for_process_end() {
    for (;;) {
        pause();  // returns only after another signal's handler: blocks again
    }
}

void end_process_now(int status) { _exit(status); }

FaultSignal::FaultSignal() : handles_{-1, -1} {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        handles_[0] = fds[0];
        handles_[1] = fds[1];
    }
}

FaultSignal::~FaultSignal() {
    for (const std::intptr_t fd : handles_) {
        if (fd >= 0) {
            close(static_cast<int>(fd));
        }
    }
}

bool FaultSignal::valid() const { return handles_[0] >= 0; }

// The byte stays in the pipe, so the signal stays: a full pipe already holds one.
void FaultSignal::signal() {
    if (valid()) {
        const char byte = 1;
        while (write(static_cast<int>(handles_[1]), &byte, 1) < 0 && errno == EINTR) {
        }
    }
}

bool FaultSignal::wait(std::int64_t limit_ms) {
    if (!valid()) {
        return false;
    }
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        int timeout = -1;
        if (limit_ms >= 0) {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            const std::int64_t spent = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
            timeout = spent >= limit_ms ? 0 : static_cast<int>(limit_ms - spent);
        }
        pollfd readable{static_cast<int>(handles_[0]), POLLIN, 0};
        const int ready = poll(&readable, 1, timeout);
        if (ready > 0) {
            return true;
        }
        if (ready == 0 || errno != EINTR) {
            return false;
        }
    }
}

}  // namespace platform
