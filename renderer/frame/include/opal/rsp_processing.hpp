#pragma once

// The compute passes that finish the emulated RSP's vertex work before a frame's raster passes:
// the processing pass transforms, lights and fogs the frame's new vertices into screen-space
// outputs, and the modify pass applies the display lists' screen-space vertex edits.
//
// Threads: one instance lives in the graphics state and one in the workload queue; each is used
// by its owner's thread. bind runs once per frame range before record. The draw-data buffers and
// the output buffers belong to the caller and must outlive the recorded command list.

#include <array>
#include <cstdint>

#include "opal/transfer_descriptor_sets.hpp"
#include "opal/workload.hpp"
#include "rhi/render_interface.hpp"

namespace Opal {

class RenderWorker;
class ShaderLibrary;

// The three outputs of the processing pass: screen positions (16 bytes a vertex), texture
// coordinates (8) and colours (16).
struct VertexOutputs {
    TransformOutput* positions = nullptr;
    TransformOutput* texcoords = nullptr;
    TransformOutput* colors = nullptr;
};

// The sets of the smooth-normal pass (1 srcWorldPos, 2 srcCol, 3 srcFaceIndices structured; 4
// dstWorldNorm read-write) and of the vertex depth test (1 screenPos, 2 srcFaceIndices structured;
// 3 dstFaceIndices read-write; the depth image comes from a second set). Without a device only the
// layout is described.
struct RSPSmoothNormalDescriptorSet : TransferDescriptorSet {
    enum : uint32_t { srcWorldPos, srcCol, srcFaceIndices, dstWorldNorm };
    explicit RSPSmoothNormalDescriptorSet(rhi::RenderDevice* device = nullptr);
};
struct RSPVertexTestDescriptorSet : TransferDescriptorSet {
    enum : uint32_t { screenPos, srcFaceIndices, dstFaceIndices };
    explicit RSPVertexTestDescriptorSet(rhi::RenderDevice* device = nullptr);
};

// Descriptor writes of the compute passes: a staged draw buffer through one of its formatted
// views (none when it has no such view), and a buffer as structured elements of `stride` bytes.
inline void writeFormattedBuffer(rhi::RenderDescriptorSet* set, std::uint32_t index, const StagedBuffer& staged,
                                 std::uint32_t view) {
    set->set_buffer(index, staged.deviceBuffer.get(), 0, nullptr,
                    view < staged.views.size() ? staged.views[view].get() : nullptr);
}
inline void writeStructuredBuffer(rhi::RenderDescriptorSet* set, std::uint32_t index, rhi::RenderBuffer* buffer,
                                  std::uint32_t stride) {
    const rhi::BufferStructuredView view = {stride, 0};
    set->set_buffer(index, buffer, 0, &view);
}

class DrawBufferSets {
public:
    explicit DrawBufferSets(rhi::RenderDevice& device);

    // Takes the frame's vertices past the outputs' running offsets, advances the offsets, and
    // writes both sets: the draw-data lists of the frame (uploaded), its view-projection and world
    // transform buffers, and the outputs (grown when too small for the range).
    void bind(RenderWorker& worker, const WorkloadDrawData& data, rhi::RenderBuffer* viewProjTransforms,
              rhi::RenderBuffer* worldTransforms, const VertexOutputs& outputs, float prevFrameWeight,
              float curFrameWeight);
    void record(RenderWorker& worker, ShaderLibrary& library, const VertexOutputs& outputs);

    std::uint32_t vertexStart = 0;
    std::uint32_t vertexCount = 0;
    float prevFrameWeight = 1.0f;
    float curFrameWeight = 1.0f;
    std::uint32_t modifyCount = 0;

private:
    TransferDescriptorSet processSet;
    TransferDescriptorSet modifySet;
};

}  // namespace Opal
