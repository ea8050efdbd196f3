#include "platform/quick_exit.hpp"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {

std::array<std::atomic<void (*)()>, 32> g_handlers{};
std::atomic<int> g_count{0};

}  // namespace

void quick_exit(int status) {
    for (int i = g_count.load(); i-- > 0;) {
        if (void (*handler)() = g_handlers[static_cast<std::size_t>(i)].load()) handler();
    }
    std::fflush(nullptr);  // what was written reaches its file, as the C runtime's exit would do
    std::_Exit(status);
}

int at_quick_exit(void (*handler)()) {
    const int slot = g_count.fetch_add(1);
    if (slot >= static_cast<int>(g_handlers.size())) {
        g_count.fetch_sub(1);
        return 1;
    }
    g_handlers[static_cast<std::size_t>(slot)].store(handler);
    return 0;
}

}  // namespace platform
