/*
 * Decodes the two other-mode words and the flags of a draw into the fixed state its raster
 * pipeline needs. The predicates cut bit fields out of the words to decide on memory blending,
 * depth and coverage, and rasterPipelineState gathers their answers. Nothing is kept between
 * calls, so equal parameters give equal state.
 */
#include "opal/raster_params.hpp"

namespace Opal {

namespace {

// Takes width bits starting at shift; width must stay below 32, or the mask's shift is undefined.
// field(0x300, 8) gives 3.
std::uint32_t field(std::uint32_t word, std::uint32_t shift, std::uint32_t width = 2) {
    return (word >> shift) & ((1u << width) - 1u);
}

constexpr std::uint32_t kMemory = 1;  // P or M selector: the memory colour
constexpr std::uint32_t kZero = 3;    // A or B selector: zero
constexpr std::uint32_t kForceBlend = 1u << 14;

// Blender selectors of cycle 0 (P0 30, A0 26, M0 22, B0 18) or cycle 1 (two bits lower).
struct BlenderSelectors {
    std::uint32_t p, a, m, b;
};
BlenderSelectors selectors(std::uint32_t oml, std::uint32_t cycle) {
    const std::uint32_t down = cycle * 2;
    return {field(oml, 30 - down), field(oml, 26 - down), field(oml, 22 - down), field(oml, 18 - down)};
}

// A memory colour counts only when its own factor is not zero.
bool weightedMemory(const BlenderSelectors& s) {
    return (s.p == kMemory && s.a != kZero) || (s.m == kMemory && s.b != kZero);
}

}  // namespace

CycleType cycleType(std::uint32_t otherModeHigh) { return CycleType(field(otherModeHigh, 20)); }

bool blendsWithMemory(std::uint32_t oml, std::uint32_t omh) {
    const CycleType cycle = cycleType(omh);
    if (cycle == CycleType::Copy || cycle == CycleType::Fill) return false;
    const bool forceBlend = (oml & kForceBlend) != 0;
    const BlenderSelectors first = selectors(oml, 0);
    // Without force blend only P is examined; the M input and both factors are ignored.
    if (cycle == CycleType::One) return forceBlend ? weightedMemory(first) : first.p == kMemory;
    const BlenderSelectors second = selectors(oml, 1);
    const bool secondReads = forceBlend ? weightedMemory(second) : second.p == kMemory;
    // The first of two cycles is held to the weighted test whatever force blend says.
    return secondReads || weightedMemory(first);
}

bool rasterDepthCompare(std::uint32_t oml, std::uint32_t omh) {
    // Value 3 in bits 10 and 11 switches the compare off even with bit 4 set: 0xC10 gives false,
    // 0x410 gives true outside copy mode.
    return cycleType(omh) != CycleType::Copy && (oml & 0x10u) != 0 && field(oml, 10) != 3;
}

bool rasterDepthUpdate(std::uint32_t oml, std::uint32_t omh) {
    return cycleType(omh) != CycleType::Copy && (oml & 0x20u) != 0;
}

bool rasterCoverageAccumulate(std::uint32_t oml) {
    const std::uint32_t destination = field(oml, 8);
    return destination == 1 || destination == 3;
}

RasterPipelineState rasterPipelineState(const RenderParams& params) {
    RasterPipelineState s;
    const bool copy = cycleType(params.omH) == CycleType::Copy;
    s.blendWithMemory = blendsWithMemory(params.omL, params.omH);
    s.cullFront = !copy && (params.flags & RenderFlags::kCulling) != 0;
    s.noDepthClip = (params.flags & RenderFlags::kNoDepthClip) != 0;
    s.highPrecisionColor = (params.flags & RenderFlags::kHighPrecisionColor) != 0;
    s.depthCompare = rasterDepthCompare(params.omL, params.omH);
    s.depthUpdate = rasterDepthUpdate(params.omL, params.omH);
    s.coverageAccumulate = rasterCoverageAccumulate(params.omL);
    return s;
}

}  // namespace Opal
