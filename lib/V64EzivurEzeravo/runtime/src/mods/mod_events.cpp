/*
 * Keeps a list of mod callbacks for each event and runs them when the game or a mod triggers it.
 * The table must be sized with set_event_count before callbacks are registered, and sorted once
 * they are all in.
 */
#include "recomp/mods/mod_events.hpp"

#include <cstdio>
#include <vector>

#include "n64os/callbacks.hpp"

namespace recomp::mods {

namespace {

std::vector<std::vector<ModCallback>>& event_table() {
    static std::vector<std::vector<ModCallback>> table;
    return table;
}

}  // namespace

void reset_events() {
    event_table().clear();
    event_table().shrink_to_fit();
}

void set_event_count(std::size_t count) { event_table().resize(count); }

void register_event_callback(std::size_t event_index, std::uint64_t mod_index, ModFunction callback) {
    // at throws std::out_of_range if the table was not sized to include this event.
    event_table().at(event_index).push_back({mod_index, callback});
}

void sort_event_callbacks(const ModOrderLookup& order) {
    for (std::vector<ModCallback>& callbacks : event_table()) sort_by_mod_order(callbacks, order, false);
}

std::size_t event_count() { return event_table().size(); }

}  // namespace recomp::mods

void recomp_trigger_event(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t event_index) {
    const std::vector<std::vector<recomp::mods::ModCallback>>& table = recomp::mods::event_table();
    if (event_index >= table.size()) {
        std::printf("Event %u triggered, but only %zu events have been registered!\n", event_index, table.size());
        std::fflush(stdout);
        n64os::report_error("Encountered an error with loaded mods: event index out of bounds");
        n64os::fatal_exit(__FILE__, __LINE__, __func__, 1);
    }
    // The registers are put back after each callback, so they all receive the same arguments and
    // the code that triggered the event finds its registers unchanged.
    const RegisterContext kept = *ctx;
    for (const recomp::mods::ModCallback& callback : table[event_index]) {
        callback.callback(rdram, ctx);
        *ctx = kept;
    }
}
