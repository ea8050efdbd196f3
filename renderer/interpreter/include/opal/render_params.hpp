#pragma once

#include <cstdint>

// The raster state that selects a raster shader: the RDP's other-mode and combiner words and
// the draw's flags. Its 20 bytes, as they lie in memory, are the shader cache's key.
struct RenderParams {
    std::uint32_t omL = 0;
    std::uint32_t omH = 0;
    std::uint32_t ccL = 0;
    std::uint32_t ccH = 0;
    std::uint32_t flags = 0;
};
static_assert(sizeof(RenderParams) == 20);
