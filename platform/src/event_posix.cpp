#include <condition_variable>
#include <mutex>

#include "platform/event.hpp"

namespace platform {

struct Event::State {
    std::mutex mutex;
    std::condition_variable signalled;
    bool set = false;  // under mutex
};

Event::Event() : state_(std::make_unique<State>()) {}
Event::~Event() = default;

bool Event::valid() const { return true; }

// The wake is made under the mutex: the waiter, once it returns, may destroy the event.
void Event::signal() {
    std::lock_guard lock(state_->mutex);
    state_->set = true;
    state_->signalled.notify_one();
}

void Event::wait() {
    std::unique_lock lock(state_->mutex);
    state_->signalled.wait(lock, [this] { return state_->set; });
    state_->set = false;
}

void* Event::native_handle() const { return nullptr; }

}  // namespace platform
