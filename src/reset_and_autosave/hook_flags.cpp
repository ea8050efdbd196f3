/*
 * Holds the reset request and the autosave switch as two independent atomics, and turns a finished
 * autosave into an overlay deadline for the menu.
 */
#include "reset_and_autosave/hook_flags.hpp"

#include <atomic>
#include <chrono>

#include "menu/pc_menu.hpp"

namespace zentorik::game_hooks {
namespace {
std::atomic<bool> g_reset_requested{false};
std::atomic<bool> g_autosave_enabled{false};
}  // namespace

// The release store pairs with the acquire load in reset_requested. Repeated requests before a
// clear merge into one.
void request_soft_reset() { g_reset_requested.store(true, std::memory_order_release); }
bool reset_requested() { return g_reset_requested.load(std::memory_order_acquire); }
void clear_reset_request() { g_reset_requested.store(false, std::memory_order_release); }

void set_autosave_enabled(bool enabled) { g_autosave_enabled.store(enabled, std::memory_order_release); }
bool autosave_enabled() { return g_autosave_enabled.load(std::memory_order_acquire); }

void stamp_autosave() {
    constexpr std::chrono::nanoseconds kOverlayTime = std::chrono::seconds(2);
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // Passes an absolute steady-clock time in nanoseconds, which changes to the system time do not
    // move.
    menu::show_autosave_until(std::chrono::duration_cast<std::chrono::nanoseconds>(now + kOverlayTime).count());
}

}  // namespace zentorik::game_hooks
