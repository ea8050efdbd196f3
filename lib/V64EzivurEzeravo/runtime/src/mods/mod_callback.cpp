/*
 * Sorts a list of callbacks by the position of each one's mod in the mod order, ascending or
 * descending.
 */
#include "recomp/mods/mod_callback.hpp"

#include <algorithm>

namespace recomp::mods {

void sort_by_mod_order(std::vector<ModCallback>& callbacks, const ModOrderLookup& order, bool descending) {
    const auto position = [&](const ModCallback& callback) {
        return static_cast<std::uint64_t>(order.get_mod_order_index(static_cast<std::size_t>(callback.mod_index)));
    };
    // std::sort is not stable, so callbacks of the same mod may change places.
    std::sort(callbacks.begin(), callbacks.end(), [&](const ModCallback& a, const ModCallback& b) {
        return descending ? position(a) > position(b) : position(a) < position(b);
    });
}

}  // namespace recomp::mods
