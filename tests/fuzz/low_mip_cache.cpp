// Low-mip caches: any file reads or is rejected whole, and every level of an accepted file lies
// inside the file and holds the rows its copy reads.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "opal/textures/low_mip_cache.hpp"
#include "rhi/render_format.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<Opal::LowMipRecord> records;
    std::string reason;
    if (!Opal::readLowMipCache({data, size}, records, reason)) {
        if (!records.empty() || reason.empty()) std::abort();
        return 0;
    }
    for (const Opal::LowMipRecord& record : records) {
        std::uint32_t block = rhi::render_format_block_width(record.format);
        for (const Opal::LowMipLevel& level : record.levels) {
            if (level.offset % 512 != 0 || level.offset > size || size - level.offset < level.size) std::abort();
            std::uint64_t rows = (level.height + block - 1) / block;
            if (std::uint64_t{level.rowPitch} * (rows - 1) > level.size) std::abort();
            if (level.rowWidth < level.width) std::abort();
        }
    }
    return 0;
}
