#include <utility>
#include <vector>

#include "platform/thread_scratch.hpp"

namespace platform {
namespace {

// glibc destroys thread_local objects while their storage still exists, the main thread's at exit.
struct ExitHandlers {
    std::vector<std::pair<void (*)(void*), void*>> handlers;
    ~ExitHandlers() {
        for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) it->first(it->second);
    }
};

}  // namespace

void at_thread_exit(void (*cleanup)(void*), void* data) {
    thread_local ExitHandlers exit_handlers;
    exit_handlers.handlers.emplace_back(cleanup, data);
}

}  // namespace platform
