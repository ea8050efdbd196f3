/*
 * Ends a damaged list walk by marking it stopped and printing one line per list that tells a loop
 * from a bad address.
 */
#include "audio/list_walk.hpp"

#include <cstdio>
#include <string>

#include "recomp/report_once.hpp"

namespace game::audio {

void ListWalk::stop(std::uint32_t node, bool looped) {
    stopped_ = true;
    char text[256];
    if (looped) {
        // Repeats the constructor's division, because the walk's own allowance has counted down to
        // zero by now.
        std::snprintf(text, sizeof text, "%s is longer than the %u records memory holds (its links loop); the rest is not walked",
                      list_, recomp::kConsoleMemorySize / node_size_);
    } else {
        std::snprintf(text, sizeof text, "%s leads to 0x%08X, outside the console's memory; the rest is not walked", list_,
                      node);
    }
    recomp::report_once(std::string("list walk: ") + list_, text);  // once for each list
}

}  // namespace game::audio
