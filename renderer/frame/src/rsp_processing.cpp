/*
 * Turns a workload's staged vertex data into position, texture coordinate and colour buffers
 * through two compute passes. bind() runs first: it works out which vertices are new, grows the
 * outputs, moves their offsets on and fills both descriptor sets. record() then writes barriers
 * and dispatches into the worker's list from the counts and weights that bind() stored, so it
 * needs the same outputs. The modify pass comes second because it works on the positions buffer
 * that the first pass fills.
 */
#include "opal/rsp_processing.hpp"

#include "opal/buffer_uploader.hpp"
#include "opal/draw_buffer_slots.hpp"
#include "opal/render_worker.hpp"
#include "opal/shader_constants.hpp"
#include "opal/shader_library.hpp"

namespace Opal {

namespace {

// The staged buffer of each formatted binding 1 to 12 of the processing set, and its view.
struct FormattedSource {
    std::uint32_t buffer;
    std::uint32_t view;
};
using namespace DrawBufferSlot;
constexpr FormattedSource kProcessInputs[12] = {
    {kPositions, 0},    {kVelocities, 0},       {kTexcoords, 0},    {kTexcoordVelocities, 0},
    {kNormColBytes, 0}, {kNormColBytes, 1},     {kViewProjIndices, 0}, {kWorldIndices, 0},
    {kFogIndices, 0},   {kLightIndices, 0},     {kLightCounts, 0},  {kLookAtIndices, 0},
};
// Bindings 13 to 16: viewports, fogs, lights, look-ats, with their record strides.
constexpr FormattedSource kRecordInputs[4] = {{kRSPViewports, 32}, {kRSPFogs, 8}, {kRSPLights, 48}, {kRSPLookAts, 32}};

// Grows an output to hold `bytes`; a fresh buffer holds nothing of the earlier ranges.
void ensureOutput(RenderWorker& worker, TransformOutput& output, std::uint64_t bytes) {
    // Capacity is compared rather than an exact size, so a buffer is kept for as long as it is
    // large enough.
    if (output.buffer != nullptr && output.capacity >= bytes) return;
    output.capacity = stagedBufferCapacity(bytes);
    output.buffer = worker.device().create_buffer(rhi::BufferDescription::DefaultBuffer(
        output.capacity, rhi::BufferFlag::STORAGE | rhi::BufferFlag::UNORDERED_ACCESS | rhi::BufferFlag::VERTEX));
}

// Moves up to three outputs to one access state in a single call; the fixed array sets that limit
// for callers.
void outputBarriers(RenderWorker& worker, rhi::BarrierStages stages, rhi::BufferAccess access,
                    std::initializer_list<TransformOutput*> outputs) {
    rhi::BufferBarrier barriers[3];
    std::uint32_t count = 0;
    for (TransformOutput* o : outputs) barriers[count++] = {o->buffer.get(), access};
    worker.commandList().barriers(stages, barriers, count, nullptr, 0);
}

}  // namespace

RSPSmoothNormalDescriptorSet::RSPSmoothNormalDescriptorSet(rhi::RenderDevice* device)
    : TransferDescriptorSet(DescriptorSets::rspSmoothNormal(), device) {}

RSPVertexTestDescriptorSet::RSPVertexTestDescriptorSet(rhi::RenderDevice* device)
    : TransferDescriptorSet(DescriptorSets::rspVertexTest(), device) {}

DrawBufferSets::DrawBufferSets(rhi::RenderDevice& device)
    : processSet(DescriptorSets::rspProcess(), &device), modifySet(DescriptorSets::rspModify(), &device) {}

void DrawBufferSets::bind(RenderWorker& worker, const WorkloadDrawData& data, rhi::RenderBuffer* viewProjTransforms,
                          rhi::RenderBuffer* worldTransforms, const VertexOutputs& outputs, float prevWeight,
                          float curWeight) {
    // Offsets count the bytes already produced, at 16 per position. With an offset of 1600 and 250
    // vertices in total, vertexStart is 100 and vertexCount 150.
    vertexStart = static_cast<std::uint32_t>(outputs.positions->offset / 16);
    const std::uint32_t total = data.vertexCount();
    // Unsigned subtraction would wrap if the total fell below the start, so that case yields zero.
    vertexCount = total > vertexStart ? total - vertexStart : 0;
    prevFrameWeight = prevWeight;
    curFrameWeight = curWeight;
    // Capacity has to be secured before the offsets advance, as each size is the old offset plus
    // the new bytes: 1600 + 150 * 16 = 4000 in the example.
    ensureOutput(worker, *outputs.positions, outputs.positions->offset + std::uint64_t(vertexCount) * 16);
    ensureOutput(worker, *outputs.texcoords, outputs.texcoords->offset + std::uint64_t(vertexCount) * 8);
    ensureOutput(worker, *outputs.colors, outputs.colors->offset + std::uint64_t(vertexCount) * 16);
    outputs.positions->offset += std::uint64_t(vertexCount) * 16;
    outputs.texcoords->offset += std::uint64_t(vertexCount) * 8;
    outputs.colors->offset += std::uint64_t(vertexCount) * 16;

    rhi::RenderDescriptorSet* set = processSet.get();
    // Descriptor indices start at 0, one below the binding numbers given beside the tables. The
    // view number tells apart two views of one buffer, as with kNormColBytes.
    for (std::uint32_t i = 0; i < 12; ++i) {
        writeFormattedBuffer(set, i, data.buffers[kProcessInputs[i].buffer], kProcessInputs[i].view);
    }
    for (std::uint32_t i = 0; i < 4; ++i) {
        writeStructuredBuffer(set, 12 + i, data.buffers[kRecordInputs[i].buffer].deviceBuffer.get(), kRecordInputs[i].view);
    }
    writeStructuredBuffer(set, 16, viewProjTransforms, 64);
    writeStructuredBuffer(set, 17, worldTransforms, 64);
    // The outputs are bound after the ensureOutput calls, which may have replaced the buffers; a
    // set written earlier would still name the old ones.
    writeStructuredBuffer(set, 18, outputs.positions->buffer.get(), 16);
    writeStructuredBuffer(set, 19, outputs.texcoords->buffer.get(), 8);
    writeStructuredBuffer(set, 20, outputs.colors->buffer.get(), 16);

    // Each modification takes two entries of modifyPos, so 6 entries make a count of 3.
    modifyCount = static_cast<std::uint32_t>(data.modifyPos.size() / 2);
    writeFormattedBuffer(modifySet.get(), 0, data.buffers[kModifyPositions], 0);
    writeStructuredBuffer(modifySet.get(), 1, outputs.positions->buffer.get(), 16);
}

void DrawBufferSets::record(RenderWorker& worker, ShaderLibrary& library, const VertexOutputs& outputs) {
    rhi::RenderCommandList& list = worker.commandList();
    if (vertexCount > 0) {
        outputBarriers(worker, rhi::BarrierStage::COMPUTE, rhi::BufferAccess::WRITE,
                       {outputs.positions, outputs.texcoords, outputs.colors});
        list.set_pipeline(library.rspProcessPipeline.get());
        list.set_compute_pipeline_layout(library.rspProcessLayout.get());
        const RSPProcessCB constants = {vertexStart, vertexCount, prevFrameWeight, curFrameWeight};
        list.set_compute_push_constants(0, &constants);
        list.set_compute_descriptor_set(processSet.get(), 0);
        // Rounds up to groups of 64: 150 vertices need 3 groups, the last one partly used, while
        // the exact vertexCount travels in the push constants.
        list.dispatch((vertexCount + 63) / 64, 1, 1);
        outputBarriers(worker, rhi::BarrierStage::GRAPHICS, rhi::BufferAccess::READ,
                       {outputs.positions, outputs.texcoords, outputs.colors});
    }
    // Tested apart from vertexCount, as modifications can be present when no vertex is new.
    if (modifyCount > 0) {
        outputBarriers(worker, rhi::BarrierStage::COMPUTE, rhi::BufferAccess::WRITE, {outputs.positions});
        list.set_pipeline(library.rspModifyPipeline.get());
        list.set_compute_pipeline_layout(library.rspModifyLayout.get());
        const RSPModifyCB constants = {modifyCount};
        list.set_compute_push_constants(0, &constants);
        list.set_compute_descriptor_set(modifySet.get(), 0);
        list.dispatch((modifyCount + 63) / 64, 1, 1);
        outputBarriers(worker, rhi::BarrierStage::GRAPHICS, rhi::BufferAccess::READ, {outputs.positions});
    }
}

}  // namespace Opal
