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

// The camera of such frames at `matrices`: the projection (160 x 120 units to the half picture, y
// up, depth over 1000 units), the identity model-view 64 bytes on and the whole-picture viewport
// 128 bytes on.
inline void stageShadedCamera(std::uint8_t* rdram, std::uint32_t matrices) {
    Matrix4 projection = identity4();
    projection[0][0] = 1.0f / 160.0f;
    projection[1][1] = 1.0f / 120.0f;
    projection[2][2] = 1.0f / 1000.0f;
    stageFixedMatrix(rdram, matrices, projection);
    stageFixedMatrix(rdram, matrices + 64, identity4());
    stageViewport(rdram, matrices + 128, {640, 480, 511, 0}, {640, 480, 511, 0});
}

}  // namespace test
