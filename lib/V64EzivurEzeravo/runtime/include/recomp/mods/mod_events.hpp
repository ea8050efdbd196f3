#pragma once

#include <cstddef>
#include <cstdint>

#include "recomp/mods/mod_callback.hpp"
#include "recomp/register_context.hpp"

// Mod events: every event of every loaded mod has one global index (a mod's events are the run of
// indices from its base event index). Mod code fires one with `recomp_trigger_event`, which runs
// the callbacks the mods registered for it.
//
// The table is written only on the thread that loads the mods, before any mod code runs (count,
// callbacks, then the sort) and emptied when they are unloaded; game threads read it without a
// lock while the game runs.
namespace recomp::mods {

void reset_events();
// Shrinking drops the lists past the count; growing appends empty lists.
void set_event_count(std::size_t count);
void register_event_callback(std::size_t event_index, std::uint64_t mod_index, ModFunction callback);
// Every list by ascending mod order position (the first mod in the order runs first); callbacks
// of one mod on one event keep no defined order.
void sort_event_callbacks(const ModOrderLookup& order);
std::size_t event_count();

}  // namespace recomp::mods

// Runs the callbacks of an event, each from the caller's register state; the caller's registers
// are the same afterwards. An index at or above the count prints, reports and ends the process.
// Called from mod code on game threads.
void recomp_trigger_event(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t event_index);
