/*
 * Keeps the cheat switches as bits of one atomic word and the race state as two atomic flags
 * beside it. set_flags packs the switches and flags unpacks them with the same masks.
 */
#include "cheats/cheats.hpp"

#include <atomic>

#include "recompiled/port_hooks/cheat_hooks.hpp"

namespace zentorik::cheats {
namespace {
std::atomic<std::uint32_t> g_flags{0};
std::atomic<bool> g_race_under_way{false};
std::atomic<bool> g_torpedo_latched{false};
}  // namespace

void set_flags(bool infinite_health, bool infinite_lives, bool first_race_torpedo) {
    g_flags.store((infinite_health ? kInfiniteHealth : 0) | (infinite_lives ? kInfiniteLives : 0) |
                  (first_race_torpedo ? kFirstRaceTorpedo : 0));
}

CheatFlags flags() {
    // One load serves all three tests, so the result never mixes two set_flags calls.
    const std::uint32_t f = g_flags.load();
    return {(f & kInfiniteHealth) != 0, (f & kInfiniteLives) != 0, (f & kFirstRaceTorpedo) != 0};
}

std::uint32_t flag_bits() { return g_flags.load(); }

bool any_enabled() { return g_flags.load() != 0 || (g_race_under_way.load() && g_torpedo_latched.load()); }

bool race_state() { return g_race_under_way.load(); }

void set_race_state(bool under_way, bool torpedo_latched) {
    // The latch goes first, so any_enabled, which reads under_way first, finds the latch already
    // stored.
    g_torpedo_latched.store(torpedo_latched);
    g_race_under_way.store(under_way);
}

}  // namespace zentorik::cheats
