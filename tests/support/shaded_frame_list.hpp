#pragma once

#include <cstdint>

#include "support/display_list_builder.hpp"

namespace test {

// The start of an F3D frame of shaded, depth-tested 3D draws over a 320 x 240 picture of 16-bit
// pixels: the whole-picture scissor, the depth image filled with the far depth (unless the frame
// keeps the depth it finds) and the colour image with black (fill cycle), then one cycle with
// depth compare and update and the shade colour as the combiner's output.
inline DisplayListBuilder& beginShadedDepthFrame(DisplayListBuilder& list, std::uint32_t colorImage,
                                                 std::uint32_t depthImage, bool clearDepth = true) {
    list.setOtherModeH(20, 2, 3u << 20).raw(0xED000000, (1280u << 12) | 960u);
    if (clearDepth) {
        list.setColorImage(0, 2, 320, depthImage)
            .raw(0xF7000000, 0xFFFCFFFC)
            .raw(0xF6000000 | (319u << 14) | (239u << 2), 0);
    }
    return list.setColorImage(0, 2, 320, colorImage)
        .raw(0xFE000000, depthImage)
        .raw(0xF7000000, 0x00010001)
        .raw(0xF6000000 | (319u << 14) | (239u << 2), 0)
        .setOtherModeH(20, 2, 0)
        .raw(0xB9031D00, 0x00000030)
        .raw(0xFCFFFFFF, 0xFFFE793C);
}

}  // namespace test
