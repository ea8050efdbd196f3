// Pipeline cache files from the build folder: any bytes are checked without reading past them,
// and only data whose header names the device is accepted.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "vulkan_logic.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t uuid[VK_UUID_SIZE] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    if (rhi::pipeline_cache_data_matches(data, size, 0x10005, 0x0, uuid)) {
        uint32_t vendor = 0;
        std::memcpy(&vendor, data + 8, sizeof(vendor));
        if (size < 32 || vendor != 0x10005 || std::memcmp(data + 16, uuid, VK_UUID_SIZE) != 0) std::abort();
    }
    return 0;
}
