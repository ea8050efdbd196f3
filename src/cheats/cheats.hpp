#pragma once

#include <cstdint>

// The cheat switches the PC settings and the menu choose, and the race state the game's race hooks
// report, for the game side of the cheats (through the hook policy main installs) and the menu.
// Any thread: each value is one atomic word or flag, with no lock.
namespace zentorik::cheats {

struct CheatFlags {
    bool infinite_health = false;
    bool infinite_lives = false;
    bool first_race_torpedo = false;
    bool operator==(const CheatFlags&) const = default;
};

void set_flags(bool infinite_health, bool infinite_lives, bool first_race_torpedo);
CheatFlags flags();
// The flags as one word, in the bits the game side reads (recompiled/port_hooks/cheat_hooks.hpp).
std::uint32_t flag_bits();
// A cheat is in effect: a switch is on, or a race runs with the torpedo cheat latched.
bool any_enabled();
// Whether the tracked race is under way (the torpedo switch is held fixed meanwhile).
bool race_state();
// Game threads (the race hooks): the tracked race started or ended.
void set_race_state(bool under_way, bool torpedo_latched);

}  // namespace zentorik::cheats
