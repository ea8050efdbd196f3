#pragma once

#include <cstddef>
#include <cstdint>

// The one numbering of a workload's staged draw buffers (WorkloadDrawData::buffers): the draw
// data's own uploads, the workload thread's interpolation uploads and the descriptor sets of the
// RSP and raster shaders all name a buffer by these slots. Slots without a name carry nothing yet.
namespace Opal {

// The staged draw buffers of a workload (WorkloadDrawData::buffers).
inline constexpr std::size_t kStagedBufferCount = 30;

}  // namespace Opal

namespace Opal::DrawBufferSlot {

enum : std::uint32_t {
    kPositions = 0,
    kVelocities = 1,
    kTexcoords = 2,
    kTexcoordVelocities = 3,
    kNormColBytes = 4,
    kViewProjIndices = 5,
    kWorldIndices = 6,
    kFogIndices = 7,
    kLightIndices = 8,
    kLightCounts = 9,
    kLookAtIndices = 10,
    kFaceIndices = 11,
    kModifyPositions = 12,
    kRDPParams = 13,
    kRenderParams = 16,
    kRDPTiles = 17,  // the draw data's tiles, replaced by the interpolated tiles of each output frame
    kGPUTiles = 18,  // the tiles' texture bindings, resolved per rendered frame
    kRSPViewports = 19,
    kRSPFogs = 20,
    kRSPLights = 21,
    kRSPLookAts = 22,  // the draw data's look-ats, replaced by the interpolated ones
    kInterpolatedWorldTransforms = 23,
    kInterpolatedViewProjTransforms = 24,
    kPrevWorldTransforms = 25,
    kInverseWorldTransforms = 26,
    kRawPositions = 27,
    kRawTexcoords = 28,
    kRawColors = 29,
};

static_assert(kRawColors < kStagedBufferCount, "every slot names a staged buffer of the draw data");

}  // namespace Opal::DrawBufferSlot
