#pragma once

#include <cstdint>

// The game side of the three cheats (infinite health, infinite lives, the first race's torpedo in
// every race): value filters and hooks that compiled game functions call on game threads. Which
// cheats are on comes from the front-end's policy (game_hooks::HookPolicy::cheat_flags); the
// race's state goes back to it through HookPolicy::race_changed. The race's tracked object and
// latch are single atomic values; no lock.
namespace zentorik::cheats {

// Bits of the front-end's cheat flags word.
inline constexpr std::uint32_t kInfiniteHealth = 1u << 0;
inline constexpr std::uint32_t kInfiniteLives = 1u << 1;
inline constexpr std::uint32_t kFirstRaceTorpedo = 1u << 2;

// Before each store of a character's hit points: with infinite health on, a store to the current
// player object's hit points becomes 250; any other store keeps its value.
std::int32_t filter_health_store(std::uint8_t* rdram, std::uint32_t address, std::int32_t value);

// Before each store of the lives count: with infinite lives on, a store to the lives halfword
// becomes 9.
std::int32_t filter_lives_store(std::uint32_t address, std::int32_t value);

// Once a frame, at the entry of the game's frame update: refills the current player's hit points
// and health (infinite health) and the lives (infinite lives).
void apply_frame_hook(std::uint8_t* rdram);

// At the entry of the race object's update, with its object slot: follows the race from its set-up
// (which latches the torpedo cheat) through its start to its end.
void race_state_hook(std::uint8_t* rdram, std::int16_t slot);

// Where the race code reads an object's torpedo type: the type to use.
std::int32_t torpedo_type_hook(std::uint32_t object, std::int32_t type);

// Forgets the tracked race (the game's reset).
void reset();

}  // namespace zentorik::cheats
