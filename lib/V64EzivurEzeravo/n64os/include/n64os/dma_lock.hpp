#pragma once

#include <mutex>

namespace n64os {

// Serialises cartridge DMA, each graphics task and the clearing of RDRAM at soft reset. The Gfx
// Thread releases it before it takes the events mutex.
std::mutex& dma_lock();

}  // namespace n64os
