/*
 * Holds the CPU-side lists of one workload and moves them towards the GPU. Lists are filled
 * elsewhere, then countElements records their lengths, upload submits the part not yet sent, and
 * markUploaded advances the sent position, in that order. A range number ties these steps
 * together: it selects the list, its counters and its row in the upload table. Clearing leaves
 * default entries at index 0 in several lists, so the state after a reset is not entirely empty.
 * The transform output buffers are sized separately from the vertex counts and are kept across
 * resets.
 */
#include "opal/workload.hpp"

#include "opal/draw_buffer_slots.hpp"

#include <rhi/render_interface.hpp>

namespace Opal {

namespace {

// A list as the upload path sees it: its bytes and the size of the element its range counts.
struct ListView {
    // Borrowed from the vector and valid only until that list is reallocated or destroyed.
    const void* data;
    std::uint64_t bytes;
    std::uint64_t stride;
};

// Bytes always come from sizeof(T), while the stride may be set apart from it for a list whose
// logical element spans several values.
template <typename T>
ListView view(const std::vector<T>& list, std::uint64_t stride = sizeof(T)) {
    return {list.data(), list.size() * sizeof(T), stride};
}

// Single mapping from range number to list, shared by counting and uploading so that both agree on
// the element size. A number without a case of its own falls through to rawColors, so a newly
// added range needs its case here or it will silently report the colour list.
ListView rangeList(const WorkloadDrawData& d, std::uint32_t range) {
    switch (range) {
        case kRangePositions: return view(d.positions);
        case kRangeVelocities: return view(d.velocities);
        case kRangeTexcoords: return view(d.texcoords);
        case kRangeTexcoordVelocities: return view(d.texcoordVelocities);
        case kRangeNormColBytes: return view(d.normColBytes);
        case kRangeViewProjIndices: return view(d.viewProjIndices);
        case kRangeWorldIndices: return view(d.worldIndices);
        case kRangeFogIndices: return view(d.fogIndices);
        case kRangeLightIndices: return view(d.lightIndices);
        case kRangeLightCounts: return view(d.lightCounts);
        case kRangeLookAtIndices: return view(d.lookAtIndices);
        case kRangeFaceIndices: return view(d.faceIndices);
        case kRangeModifyPos: return view(d.modifyPos);
        case kRangeRDPParams: return view(d.rdpParams);
        case kRangeMaterials: return view(d.materials);
        case kRangeRenderParams: return view(d.renderParams);
        case kRangeViewProjTransforms: return view(d.viewProjTransforms);
        case kRangeWorldTransforms: return view(d.worldTransforms);
        case kRangeRDPTiles: return view(d.rdpTiles);
        case kRangeGPUTiles: return view(d.gpuTiles);
        case kRangeDrawCallTiles: return view(d.drawCallTiles);
        case kRangeRSPViewports: return view(d.rspViewports);
        case kRangeRSPFogs: return view(d.rspFogs);
        case kRangeRSPLights: return view(d.rspLights);
        case kRangeRSPLookAts: return view(d.rspLookAts);
        case kRangeLoads: return view(d.loadOperations);
        case kRangeRawPositions: return view(d.rawPositions);
        case kRangeRawTexcoords: return view(d.rawTexcoords);
        default: return view(d.rawColors);
    }
}

using namespace rhi::BufferFlag;
constexpr std::uint32_t kFormattedStorage = FORMATTED | STORAGE;
constexpr auto kR32F = static_cast<std::uint32_t>(rhi::PixelFormat::R32_FLOAT);
constexpr auto kR32U = static_cast<std::uint32_t>(rhi::PixelFormat::R32_UINT);
constexpr auto kR16U = static_cast<std::uint32_t>(rhi::PixelFormat::R16_UINT);
constexpr auto kR8U = static_cast<std::uint32_t>(rhi::PixelFormat::R8_UINT);
// Together with the unsigned view, this lets the normal and colour bytes be read as signed or
// unsigned from one buffer.
constexpr auto kR8S = static_cast<std::uint32_t>(rhi::PixelFormat::R8_SINT);

// Ties a range to a slot in the buffers array. An empty views list means that the buffer is used
// without a formatted view. The initializer_list only refers to its values, which works here
// because the table has static storage; rows should not be built from temporaries.
struct UploadedList {
    std::uint32_t range;
    std::uint32_t buffer;
    std::uint32_t flags;
    std::initializer_list<std::uint32_t> views;
};

// The lists that reach the GPU through the draw data's own upload, in request order, with the
// staged buffer, usage flags and formatted views of each.
const UploadedList kUploadedLists[] = {
    {kRangePositions, DrawBufferSlot::kPositions, FORMATTED, {kR32F}},
    {kRangeVelocities, DrawBufferSlot::kVelocities, FORMATTED, {kR32F}},
    {kRangeTexcoords, DrawBufferSlot::kTexcoords, FORMATTED, {kR32F}},
    {kRangeTexcoordVelocities, DrawBufferSlot::kTexcoordVelocities, FORMATTED, {kR32F}},
    {kRangeNormColBytes, DrawBufferSlot::kNormColBytes, kFormattedStorage, {kR8U, kR8S}},
    {kRangeViewProjIndices, DrawBufferSlot::kViewProjIndices, kFormattedStorage, {kR16U}},
    {kRangeWorldIndices, DrawBufferSlot::kWorldIndices, kFormattedStorage, {kR16U}},
    {kRangeFogIndices, DrawBufferSlot::kFogIndices, kFormattedStorage, {kR16U}},
    {kRangeLightIndices, DrawBufferSlot::kLightIndices, kFormattedStorage, {kR16U}},
    {kRangeLightCounts, DrawBufferSlot::kLightCounts, kFormattedStorage, {kR8U}},
    {kRangeLookAtIndices, DrawBufferSlot::kLookAtIndices, kFormattedStorage, {kR16U}},
    {kRangeFaceIndices, DrawBufferSlot::kFaceIndices, INDEX | STORAGE, {}},
    {kRangeModifyPos, DrawBufferSlot::kModifyPositions, FORMATTED, {kR32U}},
    {kRangeRDPParams, DrawBufferSlot::kRDPParams, STORAGE, {}},
    {kRangeRenderParams, DrawBufferSlot::kRenderParams, STORAGE, {}},
    {kRangeRDPTiles, DrawBufferSlot::kRDPTiles, STORAGE, {}},
    {kRangeRSPViewports, DrawBufferSlot::kRSPViewports, STORAGE, {}},
    {kRangeRSPFogs, DrawBufferSlot::kRSPFogs, STORAGE, {}},
    {kRangeRSPLights, DrawBufferSlot::kRSPLights, STORAGE, {}},
    {kRangeRSPLookAts, DrawBufferSlot::kRSPLookAts, STORAGE, {}},
    {kRangeRawPositions, DrawBufferSlot::kRawPositions, VERTEX, {}},
    {kRangeRawTexcoords, DrawBufferSlot::kRawTexcoords, VERTEX, {}},
    {kRangeRawColors, DrawBufferSlot::kRawColors, VERTEX, {}},
};

}  // namespace

WorkloadDrawData::WorkloadDrawData() { clear(); }

// Vectors keep their capacity when cleared, so refilling them for the next workload can avoid new
// allocations. The upload ranges are left alone here; Workload::reset zeroes them straight
// afterwards.
void WorkloadDrawData::clear() {
    auto empty = [](auto&... lists) { (lists.clear(), ...); };
    empty(positions, velocities, texcoords, texcoordVelocities, normColBytes, viewProjIndices, worldIndices,
          fogIndices, lightIndices, lightCounts, lookAtIndices, faceIndices, modifyPos, transformedPositions,
          screenPositions, rdpParams, materials, renderParams, viewTransforms, projTransforms, viewProjTransforms,
          worldTransforms, rdpTiles, tileInterpolation, gpuTiles, drawCallTiles, rspViewports, viewportClipRatios,
          viewportOrigins, rspFogs, rspLights, rspLookAts, lightInterpolation, interpolatedRdpTiles, interpolatedLookAts, loadOperations, rawPositions,
          rawTexcoords, rawColors, matrixGroups, worldGroupIndices, viewProjGroupIndices, worldSegmentedAddresses,
          worldPhysicalAddresses, worldVertexStarts);
    for (auto& list : projectionInterpolation) list.clear();
    for (auto& list : worldInterpolation) list.clear();

    // From here on the default entries are seeded, after the emptying above, so that index 0
    // refers to something valid before any state has been recorded. Code that appends to these
    // lists gets 1 as its first new index, except for this one, which stores four values per
    // viewport.
    viewportClipRatios.insert(viewportClipRatios.end(), {1, 1, -1, -1});
    RSPViewport unit;
    unit.scale = {1.0f, 1.0f, 1.0f};
    rspViewports.push_back(unit);
    for (auto* list : {&viewTransforms, &projTransforms, &viewProjTransforms, &worldTransforms}) {
        list->push_back(identityMatrix());
    }
    matrixGroups.push_back(MatrixGroup{});
    // These per-matrix lists get a matching entry for the identity matrices added above, which
    // keeps them parallel to the transforms.
    for (auto* list : {&worldGroupIndices, &viewProjGroupIndices, &worldSegmentedAddresses, &worldPhysicalAddresses,
                       &worldVertexStarts}) {
        list->push_back(0);
    }
    viewportOrigins.push_back(0);
}

// Has to run after the lists are filled and before upload, which takes its end positions from
// here. Only the count changes, so the already uploaded part is remembered. Twelve bytes of
// positions with a four-byte stride count as 3 elements, not as one vertex.
void WorkloadDrawData::countElements() {
    for (std::uint32_t range = 0; range < kDrawDataRangeCount; ++range) {
        // Every list's element is its upload stride: a float, a byte, a u16, a record.
        const ListView v = rangeList(*this, range);
        ranges[range].count = v.bytes / v.stride;
    }
}

// Requests cover the half-open window from uploaded to count: with 200 elements sent and 300
// counted, elements 200 to 299 are requested. The window is not advanced here, so a second call
// without markUploaded submits the same elements again. Materials, transforms, GPU tiles, draw
// call tiles and load operations have ranges but no row in the table, and are not sent by this
// path.
void WorkloadDrawData::upload(BufferUploadSink& uploader) {
    std::vector<BufferUpload> uploads;
    uploads.reserve(std::size(kUploadedLists));
    for (const UploadedList& list : kUploadedLists) {
        const ListView v = rangeList(*this, list.range);
        BufferUpload request;
        request.source = v.data;
        request.first = ranges[list.range].uploaded;
        request.end = ranges[list.range].count;
        request.stride = v.stride;
        request.usageFlags = list.flags;
        request.viewFormats.assign(list.views.begin(), list.views.end());
        // The sink receives the address of the buffer slot, so this object must stay in place
        // while the request is being handled.
        request.target = &buffers[list.buffer];
        uploads.push_back(std::move(request));
    }
    // The request vector is local and disappears on return, as does every format list inside it.
    uploader.submit(uploads);
}

Workload::Workload() { reset(); }

// Advances every range, including those that upload does not submit, so it should follow once all
// uploads for the current counts have been issued.
void Workload::markUploaded() {
    for (UploadRange& range : drawData.ranges) {
        range.uploaded = range.count;
    }
}

// Returns the workload to its initial state while keeping allocated transform buffers and their
// capacities for reuse.
void Workload::reset() {
    ditherNoiseStrength = 1.0f;
    id = 0;
    framebufferPairCount = 0;
    closedPairCount = 0;
    drawCallCounter = 0;
    refreshRate = 0;
    workloadId = 0;
    vertexTestCount = 0;
    warnings.clear();
    tileOverrideRecords.clear();
    sceneLights.clear();
    interpolationMap.clear();
    transformAddresses.clear();
    ramSnapshot.clear();
    // One pair object is kept even though the pair count is 0. The explicit reset is needed
    // because resize leaves an element that already exists untouched.
    framebufferPairs.resize(1);
    framebufferPairs[0].reset();
    drawData.clear();
    drawData.ranges.fill({});
    // Stops one short of the end, so the offset of the last output, the index buffer, is not
    // changed here.
    for (std::size_t i = 0; i + 1 < kTransformOutputCount; ++i) {
        transformOutputs[i].offset = 0;
    }
}

void Workload::restart(std::uint64_t newId) {
    reset();
    // Assigned after the reset, which would otherwise set the id back to 0.
    id = newId;
}

// Rewinds the first three outputs only, so that this group can be recomputed without disturbing
// the next three.
void Workload::clearTransformCountsA() {
    for (std::size_t i = 0; i < 3; ++i) transformOutputs[i].offset = 0;
}

// Counterpart for outputs 3 to 5; the index output at position 6 belongs to neither group.
void Workload::clearTransformCountsB() {
    for (std::size_t i = 3; i < 6; ++i) transformOutputs[i].offset = 0;
}

// Makes each output large enough for the current vertex and index counts. Buffers only grow, so a
// smaller workload reuses what is there, and a need of zero never creates one. Array order must
// match the meaning of the transformOutputs slots, because sizes and flags are looked up by
// position.
void Workload::reserveTransformOutputs(rhi::RenderDevice& device) {
    const std::uint64_t n = drawData.vertexCount();
    // The acceleration structure flag is requested only on devices that report ray tracing
    // support.
    const bool raytracing = device.get_capabilities().raytracing;
    const struct {
        std::uint64_t need;
        std::uint32_t flags;
    } outputs[kTransformOutputCount] = {
        {16 * n, VERTEX},
        {8 * n, VERTEX},
        {16 * n, VERTEX},
        {16 * n, raytracing ? static_cast<std::uint32_t>(ACCELERATION_STRUCTURE_INPUT) : 0u},
        {16 * n, 0},
        {16 * n, 0},
        {4ull * vertexTestCount, INDEX | STORAGE},
    };
    for (std::size_t i = 0; i < kTransformOutputCount; ++i) {
        TransformOutput& output = transformOutputs[i];
        if (output.capacity >= outputs[i].need) {
            continue;
        }
        // Adds half again as headroom so that slowly growing scenes do not reallocate every time,
        // then rounds up to 256 bytes. For 100 vertices at 16 bytes, 1600 becomes 2400 and then
        // 2560.
        const std::uint64_t grown = outputs[i].need * 3 / 2;
        output.capacity = (grown + 255) / 256 * 256;
        // The old buffer is released first, so the two need not be held together. Its contents are
        // not copied, which is why the offset goes back to 0 and the data has to be produced
        // again.
        output.buffer.reset();
        output.buffer = device.create_buffer(
            rhi::BufferDescription::DefaultBuffer(output.capacity, outputs[i].flags | STORAGE | UNORDERED_ACCESS));
        output.offset = 0;
    }
}

}  // namespace Opal
