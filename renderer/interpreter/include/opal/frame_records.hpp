#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "opal/quarter_pixel_rect.hpp"

// Per-draw-call records that the draw-call assembly, the TMEM loads and the flush fill. Records
// whose fields those stages own are held here by size only, so that the per-frame lists that
// carry them keep their upload strides.
namespace Opal {

struct RDPParams {
    std::array<std::uint8_t, 144> bytes{};
};
struct RDPTile {
    std::array<std::uint8_t, 64> bytes{};
};
struct GPUTile {
    std::array<std::uint8_t, 64> bytes{};
};
struct MaterialAttributes {
    std::uint32_t mask = 0;
};
struct DrawCallTile {
    std::uint64_t tmemHash = 0;
};
struct LoadOperation {
    std::uint32_t kind = 0;
};
struct DrawCall {
    std::uint32_t instanceIndex = 0;
    std::uint32_t triangleCount = 0;
    QuarterPixelRect scissor;
};

// A run of draw calls under one projection entry (type 1 perspective, 2 orthographic,
// 3 rectangle, 4 triangle) inside a framebuffer pair.
struct Projection {
    std::uint32_t type = 0;
    std::uint32_t transformsIndex = 0;
    std::vector<DrawCall> drawCalls;
    std::uint32_t drawCallCount = 0;
    QuarterPixelRect drawRect;

    void reset();
    bool is3D() const { return type == 1 || type == 2; }
};

// A colour image with its depth image and the projections drawn into them.
struct FramebufferPair {
    std::vector<Projection> projections;
    std::uint32_t projectionCount = 0;

    void reset();
    // Opens a projection for the given view-projection entry and returns its index.
    std::int32_t addProjection(std::uint32_t transformsIndex, std::uint32_t type);
};

}  // namespace Opal
