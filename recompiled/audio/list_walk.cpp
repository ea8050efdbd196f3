#include "audio/list_walk.hpp"

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

namespace game::audio {

void ListWalk::stop(std::uint32_t node, bool looped) {
    stopped_ = true;
    static std::mutex lock;
    static std::set<std::string> reported;
    const std::lock_guard<std::mutex> guard(lock);
    if (!reported.insert(list_).second) {
        return;
    }
    if (looped) {
        std::fprintf(stderr, "%s is longer than the %u records memory holds (its links loop); the rest is not walked\n",
                     list_, recomp::kConsoleMemorySize / node_size_);
    } else {
        std::fprintf(stderr, "%s leads to 0x%08X, outside the console's memory; the rest is not walked\n", list_, node);
    }
}

}  // namespace game::audio
