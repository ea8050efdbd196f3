// DDS replacement images: any bytes lay out or are refused with a reason, and an accepted
// image's levels fit its staging bytes at their aligned offsets and pitches.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "opal/textures/replacement_image.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Opal::ReplacementImage image;
    std::string reason;
    if (!Opal::loadDDSImage({data, size}, image, reason)) {
        if (reason.empty()) std::abort();
        return 0;
    }
    if (image.mips.size() != image.mipLevels || image.staging.size() != image.memorySize) std::abort();
    for (const Opal::ReplacementImageMip& mip : image.mips) {
        if (mip.offset % 512 != 0 || mip.rowPitch % 256 != 0 || mip.rowBytes > mip.rowPitch) std::abort();
        if (mip.offset + std::uint64_t{mip.rows} * mip.rowPitch > image.staging.size()) std::abort();
    }
    return 0;
}
