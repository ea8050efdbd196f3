/*
 * Runs a compute pass that fills the workload's world position, normal and velocity outputs for
 * vertices not yet processed. update() picks the range, advances the three offsets and writes the
 * descriptor set; recordDispatch() then records the work from that stored range and those weights.
 * The output buffers are not created or grown here, so they must be in place and large enough for
 * the new range before update() binds them.
 */
#include "opal/rsp_world.hpp"

#include "opal/draw_buffer_slots.hpp"
#include "opal/pipeline_builders.hpp"
#include "opal/render_worker.hpp"
#include "opal/shader_constants.hpp"
#include "opal/shader_library.hpp"

namespace Opal {

namespace {

using namespace DrawBufferSlot;

// The world outputs among the workload's transform outputs: positions, normals, velocities.
constexpr std::size_t kWorldOutputs[3] = {3, 4, 5};

void worldBarriers(RenderWorker& worker, Workload& workload, rhi::BufferAccess access) {
    rhi::BufferBarrier barriers[3];
    for (std::size_t i = 0; i < 3; ++i) barriers[i] = {workload.transformOutputs[kWorldOutputs[i]].buffer.get(), access};
    worker.commandList().barriers(rhi::BarrierStage::COMPUTE, barriers, 3, nullptr, 0);
}

}  // namespace

RSPWorld::RSPWorld(rhi::RenderDevice& device) : set(DescriptorSets::rspWorld(), &device) {}

void RSPWorld::update(Workload& workload, float prevWeight, float curWeight) {
    WorkloadDrawData& data = workload.drawData;
    // The positions offset stands for all three outputs, which advance together at 16 bytes per
    // vertex: offset 640 gives vertexStart 40, and 100 world indices then leave 60 vertices.
    vertexStart = static_cast<std::uint32_t>(workload.transformOutputs[3].offset / 16);
    const auto total = static_cast<std::uint32_t>(data.worldIndices.size());
    vertexCount = total > vertexStart ? total - vertexStart : 0;
    prevFrameWeight = prevWeight;
    curFrameWeight = curWeight;
    // vertexStart was read before this step; the next update() starts where this range ends.
    for (std::size_t output : kWorldOutputs) workload.transformOutputs[output].offset += std::uint64_t(vertexCount) * 16;

    rhi::RenderDescriptorSet* s = set.get();
    writeFormattedBuffer(s, 0, data.buffers[kPositions], 0);
    writeFormattedBuffer(s, 1, data.buffers[kVelocities], 0);
    writeFormattedBuffer(s, 2, data.buffers[kNormColBytes], 1);
    writeFormattedBuffer(s, 3, data.buffers[kWorldIndices], 0);
    writeStructuredBuffer(s, 4, data.buffers[kInterpolatedWorldTransforms].deviceBuffer.get(), 64);
    writeStructuredBuffer(s, 5, data.buffers[kInverseWorldTransforms].deviceBuffer.get(), 64);
    writeStructuredBuffer(s, 6, data.buffers[kPrevWorldTransforms].deviceBuffer.get(), 64);
    for (std::uint32_t i = 0; i < 3; ++i) {
        writeStructuredBuffer(s, 7 + i, workload.transformOutputs[kWorldOutputs[i]].buffer.get(), 16);
    }
}

void RSPWorld::recordDispatch(RenderWorker& worker, ShaderLibrary& library, Workload& workload) {
    // An empty range records neither barriers nor a dispatch.
    if (vertexCount == 0) return;
    rhi::RenderCommandList& list = worker.commandList();
    worldBarriers(worker, workload, rhi::BufferAccess::WRITE);
    list.set_pipeline(library.rspWorldPipeline.get());
    list.set_compute_pipeline_layout(library.rspWorldLayout.get());
    const RSPWorldCB constants = {vertexStart, vertexCount, prevFrameWeight, curFrameWeight};
    list.set_compute_push_constants(0, &constants);
    list.set_compute_descriptor_set(set.get(), 0);
    list.dispatch((vertexCount + 63) / 64, 1, 1);
    // The stage is still compute, so this makes the results readable to later compute passes.
    worldBarriers(worker, workload, rhi::BufferAccess::READ);
}

}  // namespace Opal
