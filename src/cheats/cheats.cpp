#include "cheats/cheats.hpp"

#include <atomic>
#include <cstdint>

namespace zentorik::cheats {
namespace {
constexpr std::uint8_t kHealth = 1, kLives = 2, kTorpedo = 4;
std::atomic<std::uint8_t> g_flags{0};
}  // namespace

void set_flags(bool infinite_health, bool infinite_lives, bool first_race_torpedo) {
    g_flags.store(static_cast<std::uint8_t>((infinite_health ? kHealth : 0) | (infinite_lives ? kLives : 0) |
                                            (first_race_torpedo ? kTorpedo : 0)));
}

CheatFlags flags() {
    std::uint8_t f = g_flags.load();
    return {(f & kHealth) != 0, (f & kLives) != 0, (f & kTorpedo) != 0};
}

bool any_enabled() { return g_flags.load() != 0; }

bool race_under_way() { return false; }

}  // namespace zentorik::cheats
