/*
 * Hands out one process-wide mutex, constructed on first use.
 */
#include "n64os/dma_lock.hpp"

namespace n64os {

std::mutex& dma_lock() {
    static std::mutex m;
    return m;
}

}  // namespace n64os
