#pragma once

#include <cstdint>

#include "recomp/rdram.hpp"

namespace game::audio {

// One walk over a list that the game links through RDRAM (a player's events, a sequence player's
// notes, the synthesizer's players and voices, a voice's updates, the sample buffers). The links
// are game data and may be damaged: a node that is not an aligned record inside the console's
// memory, or one node more than that memory could hold (a loop), ends the walk, reported once per
// list on standard error. Each loop asks step for every node it is about to visit, in the order
// it reads the links, so the walk keeps the game's own order.
//
// Threads: any game thread or the audio thread, one walk per thread; the report takes a lock.
class ListWalk {
public:
    // list names the list in the report ("A player's event queue"); node_size is the bytes of
    // one node the loop reads.
    ListWalk(const char* list, std::uint32_t node_size)
        : list_(list), node_size_(node_size), left_(recomp::kConsoleMemorySize / node_size) {}

    // node, or 0 when the walk ends there: at a link of 0, or at a node past the bounds.
    std::uint32_t step(std::uint32_t node) {
        if (node == 0) {
            return 0;
        }
        if ((node & 3u) != 0 || !recomp::console_memory_range_valid(node, node_size_)) {
            stop(node, false);
            return 0;
        }
        if (left_ == 0) {
            stop(node, true);
            return 0;
        }
        left_--;
        return node;
    }

    // Whether a bound ended the walk (the rest of the list was not visited).
    bool stopped() const { return stopped_; }

private:
    void stop(std::uint32_t node, bool looped);

    const char* list_;
    std::uint32_t node_size_;
    std::uint32_t left_;  // nodes the walk may still visit
    bool stopped_ = false;
};

}  // namespace game::audio
