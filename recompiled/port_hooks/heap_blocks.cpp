#include "port_hooks/heap_blocks.hpp"

#include <cstring>

#include "recomp/heap.hpp"
#include "recomp/rdram.hpp"

namespace zentorik::game_hooks {

std::uint32_t allocate_zeroed_block(std::uint8_t* rdram, std::uint32_t size) {
    void* block = recomp::heap_alloc(rdram, size);
    if (block == nullptr) {
        return 0;
    }
    std::memset(block, 0, size);  // zero words read the same in any byte order
    return static_cast<std::uint32_t>(static_cast<std::uint8_t*>(block) - rdram) + recomp::kKseg0Base;
}

}  // namespace zentorik::game_hooks
