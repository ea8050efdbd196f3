#include <windows.h>

#include <utility>
#include <vector>

#include "platform/thread_scratch.hpp"

namespace platform {
namespace {

using ExitHandlers = std::vector<std::pair<void (*)(void*), void*>>;

// A fiber-local slot's callback runs on each thread as it ends (and on the thread that ends the
// process), with the slot's value: the thread's handlers, on the heap.
void WINAPI run_exit_handlers(void* value) {
    auto* handlers = static_cast<ExitHandlers*>(value);
    if (handlers == nullptr) return;
    for (auto it = handlers->rbegin(); it != handlers->rend(); ++it) it->first(it->second);
    delete handlers;
}

DWORD exit_handler_slot() {
    static const DWORD slot = FlsAlloc(&run_exit_handlers);
    return slot;
}

}  // namespace

void at_thread_exit(void (*cleanup)(void*), void* data) {
    const DWORD slot = exit_handler_slot();
    if (slot == FLS_OUT_OF_INDEXES) return;  // the object then lives to the end of the process
    auto* handlers = static_cast<ExitHandlers*>(FlsGetValue(slot));
    if (handlers == nullptr) {
        handlers = new ExitHandlers();
        if (!FlsSetValue(slot, handlers)) {
            delete handlers;
            return;
        }
    }
    handlers->emplace_back(cleanup, data);
}

}  // namespace platform
