#pragma once

#include <cstdint>
#include <memory>

// An auto-reset event: signal() wakes one wait() (or lets the next one through at once), and the
// event is unsignalled again. Win32: a kernel event (CreateEventA), whose handle a GPU fence can be
// told to signal; POSIX: a mutex and a condition variable.
//
// Threads: signal() from any thread; wait() by the event's owner. The owner destroys it after every
// waiter has returned.
namespace platform {

class Event {
public:
    Event();
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // False when the host could not make the event; signal and wait then do nothing.
    bool valid() const;
    void signal();
    void wait();
    // The Win32 HANDLE (null on POSIX hosts): for calls that signal the event themselves.
    void* native_handle() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace platform
