#pragma once

// The cheat switches the PC settings choose. The game hooks that apply them are not part of the
// program yet; the switches are kept for them. Any thread: the flags are one atomic byte.
namespace zentorik::cheats {

struct CheatFlags {
    bool infinite_health = false;
    bool infinite_lives = false;
    bool first_race_torpedo = false;
    bool operator==(const CheatFlags&) const = default;
};

void set_flags(bool infinite_health, bool infinite_lives, bool first_race_torpedo);
CheatFlags flags();
bool any_enabled();
// Whether one of the three races is under way (the torpedo switch cannot change then). The race
// hooks are not part of the program yet: always false.
bool race_under_way();

}  // namespace zentorik::cheats
