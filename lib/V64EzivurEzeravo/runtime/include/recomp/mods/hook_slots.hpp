#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "recomp/mods/mod_callback.hpp"
#include "recomp/register_context.hpp"

// Hook slots: one per hooked (function, entry or return) pair. The code of a hooked function calls
// `run_hook` with its slot at the hook point, which runs the callbacks the mods registered there.
//
// The table is written only on the thread that loads the mods, before any mod code runs
// (resize, flags, callbacks, then the sort) and emptied when they are unloaded; game threads read it
// without a lock while the game runs. The saved-context stack of the return-value getters is per
// host thread.
namespace recomp::mods {

struct HookSlot {
    std::vector<ModCallback> callbacks;  // in the order run_hook calls them once sorted
    std::uint8_t return_hook = 0;        // 1: the hook runs at the function's return
};

// Shrinking drops the slots past the count; growing appends empty entry-hook slots.
void resize_hook_slots(std::size_t count);
void set_hook_slot_flag(std::size_t slot, bool return_hook);
void add_hook_callback(std::size_t slot, std::uint64_t mod_index, ModFunction callback);
// Entry-hook slots by ascending mod order position (the first mod in the order runs first),
// return-hook slots descending, so that a mod's return hook runs in the reverse order of its
// entry hook. Callbacks of one mod in one slot keep no defined order.
void sort_hook_slots(const ModOrderLookup& order);
void clear_hook_slots();
std::size_t hook_slot_count();

// Registers the recomphook_get_return_* getters as base exports; once, at start.
void register_hook_return_exports();

// The calling thread's saved-context stack: one all-zero context at the bottom, one more for each
// run_hook in progress on the thread. The getters read the top one.
std::vector<RegisterContext>& hook_return_contexts();

}  // namespace recomp::mods

// Runs the callbacks of a hook slot, each from the caller's register state; the caller's registers
// are the same afterwards. A slot at or above the count prints, reports and ends the process.
// Called from generated code on game threads.
void run_hook(std::uint8_t* rdram, RegisterContext* ctx, std::uint64_t slot);
