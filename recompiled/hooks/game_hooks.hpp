#pragma once

#include <cstdint>

#include "recomp/register_context.hpp"

// The game side of the port's hooks that compiled game functions call: what they do to RDRAM,
// over the game's records and symbols. What the user asked for (a reset, autosave on or off)
// is the front-end's policy, installed once at start with install_hook_policy. Each hook takes
// the RDRAM base first and changes no game register that its caller relies on.
namespace zentorik::game_hooks {

// The front-end's side of the hooks. Every entry may be null (no reset is ever requested,
// autosave is off, nothing to be told). Entries are called on the scheduler thread and must not
// block; the front-end backs them with single atomic values.
struct HookPolicy {
    bool (*reset_requested)() = nullptr;      // the PC menu asked for a game reset
    void (*clear_reset_request)() = nullptr;  // called once the reset is under way
    bool (*autosave_enabled)() = nullptr;     // the "autosave" setting
    void (*stamp_autosave)() = nullptr;       // an autosave reached the EEPROM: show the overlay
    void (*reset_localization)(std::uint8_t* rdram) = nullptr;  // forget the translations' per-game state
    std::uint32_t (*cheat_flags)() = nullptr;  // the cheats switched on (bits of hooks/cheat_hooks.hpp)
    // The tracked race started or ended: whether it is under way, and whether its torpedo cheat
    // is latched (game threads).
    void (*race_changed)(bool under_way, bool torpedo_latched) = nullptr;
};

// Installs the front-end's policy. Call at start (or in a test) while no game thread runs.
void install_hook_policy(const HookPolicy& policy);
// The installed policy, for the hooks of the other files of this folder.
const HookPolicy& hook_policy();

// Scheduler thread, at the end of every task completion: when a game reset has been requested,
// clears the request, restarts the autosave's tracking, resets the localization, prints a line and
// triggers the soft reset (which does not return here). Otherwise returns 0 at once and changes no
// RDRAM word.
std::uint32_t soft_reset_after_frame(std::uint8_t* rdram, RegisterContext* ctx);

// Scheduler thread, after a task completion for which soft_reset_after_frame returned 0: while
// autosave is on, writes the current save slot's record to EEPROM once progress bits have been
// gained while that slot stayed selected. Bits present when the tracking (re)starts never save;
// a failed or postponed write (the game's own save busy) is tried again on the next call.
void autosave_after_frame(std::uint8_t* rdram, RegisterContext* ctx);

}  // namespace zentorik::game_hooks
