#pragma once

// What a raster pipeline's fixed-function state takes from a RenderParams: the cycle type, the
// blend with the memory colour, culling, depth and coverage. The uber pipelines and the
// specialised ones apply the same tests, so a draw drawn by either has the same fixed state.
//
// Threads: pure functions of their arguments.

#include <cstdint>

#include "opal/render_params.hpp"

namespace Opal {

enum class CycleType : std::uint32_t { One = 0, Two = 1, Copy = 2, Fill = 3 };

CycleType cycleType(std::uint32_t otherModeHigh);

// The fixed-function state of a raster pipeline as the draw's RenderParams decide it.
struct RasterPipelineState {
    bool blendWithMemory = false;
    bool cullFront = false;
    bool noDepthClip = false;
    bool depthCompare = false;
    bool depthUpdate = false;
    bool coverageAccumulate = false;
    bool highPrecisionColor = false;

    friend bool operator==(const RasterPipelineState&, const RasterPipelineState&) = default;
};

// True when the blender reads the memory colour: a P or M selector of 1 in a cycle whose weight
// is not zero (with FORCE_BL), or a memory P (without it); never in copy and fill cycles.
bool blendsWithMemory(std::uint32_t otherModeLow, std::uint32_t otherModeHigh);

// The depth test: not copy, z compare on and z mode not decal.
bool rasterDepthCompare(std::uint32_t otherModeLow, std::uint32_t otherModeHigh);
// The depth write: not copy and z update on.
bool rasterDepthUpdate(std::uint32_t otherModeLow, std::uint32_t otherModeHigh);
// Coverage destination wrap or save.
bool rasterCoverageAccumulate(std::uint32_t otherModeLow);

RasterPipelineState rasterPipelineState(const RenderParams& params);

}  // namespace Opal
