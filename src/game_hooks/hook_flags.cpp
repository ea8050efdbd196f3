/*
 * Keeps a reset request and an autosave switch as atomics, with release stores and acquire loads;
 * reading the request does not consume it, so it stays set until clear_reset_request.
 */
#include "game_hooks/hook_flags.hpp"

#include <atomic>

namespace zentorik::game_hooks {
namespace {
std::atomic<bool> g_reset_requested{false};
std::atomic<bool> g_autosave_enabled{false};
}  // namespace

void request_soft_reset() { g_reset_requested.store(true, std::memory_order_release); }
bool reset_requested() { return g_reset_requested.load(std::memory_order_acquire); }
void clear_reset_request() { g_reset_requested.store(false, std::memory_order_release); }

void set_autosave_enabled(bool enabled) { g_autosave_enabled.store(enabled, std::memory_order_release); }
bool autosave_enabled() { return g_autosave_enabled.load(std::memory_order_acquire); }

}  // namespace zentorik::game_hooks
