#include "recomp/runtime_state.hpp"

#include <atomic>

namespace recomp {
namespace {
std::atomic<bool> g_quit{false};
}  // namespace

bool quit_requested() { return g_quit.load(std::memory_order_acquire); }

void set_quit_requested() { g_quit.store(true, std::memory_order_release); }

}  // namespace recomp
