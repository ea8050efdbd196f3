#include <windows.h>

#include "platform/event.hpp"

namespace platform {

struct Event::State {
    HANDLE handle = nullptr;
};

Event::Event() : state_(std::make_unique<State>()) { state_->handle = CreateEventA(nullptr, FALSE, FALSE, nullptr); }

Event::~Event() {
    if (state_->handle != nullptr) CloseHandle(state_->handle);
}

bool Event::valid() const { return state_->handle != nullptr; }

void Event::signal() {
    if (state_->handle != nullptr) SetEvent(state_->handle);
}

void Event::wait() {
    if (state_->handle != nullptr) WaitForSingleObjectEx(state_->handle, INFINITE, FALSE);
}

void* Event::native_handle() const { return state_->handle; }

}  // namespace platform
