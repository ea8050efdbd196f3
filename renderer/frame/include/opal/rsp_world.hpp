#pragma once

// The world pass: brings the vertices a workload added since its last pass into world space with
// the interpolated world matrices (positions, normals and velocities), for frames between two
// matched game frames.
//
// Threads: the workload thread only; the object lives as long as the workload queue's renderer.
// update takes the range and writes the set; the framebuffer renderer's beginPasses records the
// dispatch after the vertex-processing pass. The workload's buffers outlive the recorded list.

#include <cstdint>

#include "opal/rsp_processing.hpp"
#include "opal/transfer_descriptor_sets.hpp"
#include "opal/workload.hpp"

namespace Opal {

class RenderWorker;
class ShaderLibrary;

class RSPWorld {
public:
    explicit RSPWorld(rhi::RenderDevice& device);

    // The vertices past the world outputs' running offset, the weights, and the bindings.
    void update(Workload& workload, float prevWeight, float curWeight);
    // Nothing when no vertex is new.
    void recordDispatch(RenderWorker& worker, ShaderLibrary& library, Workload& workload);

    // The push constants, in the shader's order.
    std::uint32_t vertexStart = 0;
    std::uint32_t vertexCount = 0;
    float prevFrameWeight = 0.0f;
    float curFrameWeight = 1.0f;

private:
    TransferDescriptorSet set;
};

}  // namespace Opal
