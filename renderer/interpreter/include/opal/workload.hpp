#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <rhi/render_interface.hpp>

#include "opal/debugger_view.hpp"
#include "opal/draw_buffer_slots.hpp"
#include "opal/frame_records.hpp"
#include "opal/framebuffer_manager.hpp"
#include "opal/matrix_math.hpp"
#include "opal/render_params.hpp"
#include "opal/video_interface.hpp"
#include "opal/rsp_records.hpp"


namespace Opal {

// The GPU copy of one per-frame list: an upload buffer and a device buffer of one capacity, and
// the formatted views shaders read it through. Filled by the buffer uploader.
struct StagedBuffer {
    std::unique_ptr<rhi::RenderBuffer> uploadBuffer;
    std::unique_ptr<rhi::RenderBuffer> deviceBuffer;
    std::vector<std::unique_ptr<rhi::RenderBufferFormattedView>> views;
    std::uint64_t capacity = 0;

};

// One request to move elements [first, end) of a CPU list into a staged buffer. Inert when
// source is null or first >= end.
struct BufferUpload {
    const void* source = nullptr;
    std::uint64_t first = 0;
    std::uint64_t end = 0;
    std::uint64_t stride = 0;
    std::uint32_t usageFlags = 0;
    std::vector<std::uint32_t> viewFormats;
    StagedBuffer* target = nullptr;

    bool active() const { return source != nullptr && first < end; }
};

// What the draw data needs of a buffer uploader: it takes one list of requests per submission.
// Called on the Gfx Thread.
class BufferUploadSink {
public:
    virtual ~BufferUploadSink() = default;
    virtual void submit(const std::vector<BufferUpload>& uploads) = 0;
};

// Upload ranges: one per list that reaches the GPU or is counted, in this order.
enum DrawDataRange : std::uint32_t {
    kRangePositions, kRangeVelocities, kRangeTexcoords, kRangeTexcoordVelocities, kRangeNormColBytes,
    kRangeViewProjIndices, kRangeWorldIndices, kRangeFogIndices, kRangeLightIndices, kRangeLightCounts,
    kRangeLookAtIndices, kRangeFaceIndices, kRangeModifyPos, kRangeRDPParams, kRangeMaterials,
    kRangeRenderParams, kRangeViewProjTransforms, kRangeWorldTransforms, kRangeRDPTiles, kRangeGPUTiles,
    kRangeDrawCallTiles, kRangeRSPViewports, kRangeRSPFogs, kRangeRSPLights, kRangeRSPLookAts, kRangeLoads,
    kRangeRawPositions, kRangeRawTexcoords, kRangeRawColors,
    kDrawDataRangeCount
};
static_assert(kDrawDataRangeCount == 29);


struct UploadRange {
    std::uint64_t uploaded = 0;
    std::uint64_t count = 0;
};

// One frame's draw data: growable lists that the RSP, RDP and graphics state append to on the
// Gfx Thread while the frame is built; per-frame records refer to each other by index. Lists with
// a seed hold a default as element 0 after clear.
struct WorkloadDrawData {
    std::vector<float> positions;
    std::vector<float> velocities;
    std::vector<float> texcoords;
    std::vector<float> texcoordVelocities;
    std::vector<std::uint8_t> normColBytes;
    std::vector<std::uint16_t> viewProjIndices;
    std::vector<std::uint16_t> worldIndices;
    std::vector<std::uint16_t> fogIndices;
    std::vector<std::uint16_t> lightIndices;
    std::vector<std::uint8_t> lightCounts;
    std::vector<std::uint16_t> lookAtIndices;
    std::vector<std::uint32_t> faceIndices;
    std::vector<std::uint32_t> modifyPos;
    std::vector<float4> transformedPositions;
    std::vector<float4> screenPositions;
    std::vector<RDPParams> rdpParams;
    std::vector<MaterialAttributes> materials;
    std::vector<RenderParams> renderParams;
    std::vector<float4x4> viewTransforms;
    std::vector<float4x4> projTransforms;
    std::vector<float4x4> viewProjTransforms;
    std::array<std::vector<float4x4>, 6> projectionInterpolation;  // the workload thread's
    std::vector<float4x4> worldTransforms;
    std::array<std::vector<float4x4>, 3> worldInterpolation;  // the workload thread's
    std::vector<RDPTile> rdpTiles;
    std::vector<float4> tileInterpolation;  // the workload thread's
    std::vector<GPUTile> gpuTiles;
    std::vector<DrawCallTile> drawCallTiles;
    std::vector<RSPViewport> rspViewports;
    std::vector<std::int16_t> viewportClipRatios;
    std::vector<std::uint16_t> viewportOrigins;
    std::vector<RSPFog> rspFogs;
    std::vector<RSPLight> rspLights;
    std::vector<RSPLookAt> rspLookAts;
    std::vector<RSPLight> lightInterpolation;  // the workload thread's
    std::vector<RDPTile> interpolatedRdpTiles;     // the workload thread's, per output frame
    std::vector<RSPLookAt> interpolatedLookAts;    // the workload thread's, per output frame
    std::vector<LoadOperation> loadOperations;
    std::vector<float> rawPositions;
    std::vector<float> rawTexcoords;
    std::vector<float> rawColors;
    std::vector<MatrixGroup> matrixGroups;
    std::vector<std::uint32_t> worldGroupIndices;
    std::vector<std::uint32_t> viewProjGroupIndices;
    std::vector<std::uint32_t> worldSegmentedAddresses;
    std::vector<std::uint32_t> worldPhysicalAddresses;
    std::vector<std::uint32_t> worldVertexStarts;

    std::array<UploadRange, kDrawDataRangeCount> ranges{};
    std::array<StagedBuffer, kStagedBufferCount> buffers;

    WorkloadDrawData();

    void clear();          // empties every list, then writes the seeds
    void countElements();  // each range's count from its list's length
    // Requests the elements of each uploaded list that are not yet in its GPU copy.
    void upload(BufferUploadSink& uploader);
    std::uint32_t vertexCount() const { return static_cast<std::uint32_t>(worldIndices.size()); }
};

// An output buffer of the vertex-processing shaders.
struct TransformOutput {
    std::unique_ptr<rhi::RenderBuffer> buffer;
    std::uint64_t capacity = 0;
    std::uint64_t offset = 0;
};
inline constexpr std::size_t kTransformOutputCount = 7;

struct WorkloadWarning {
    std::uint32_t kind = 0;
    std::string message;
    std::array<std::uint32_t, 3> indices{};
};

// The draw calls of one S2DEX background drawn under a texture override.
struct TileOverrideRecord {
    std::uint32_t pairIndex = 0;
    std::uint32_t projectionIndex = 0;
    std::uint32_t callIndex = 0;
    std::uint32_t callCount = 0;
    std::uint64_t tileOverride = 0;
};

struct WorkloadTextures;  // the frame renderer's (FramebufferChangeUploads)

// One game frame's rendering work: a slot of the workload ring, filled on the Gfx Thread between
// restart and publication, then read by the workload thread.
struct Workload {
    std::uint64_t id = 0;
    WorkloadDrawData drawData;
    std::array<TransformOutput, kTransformOutputCount> transformOutputs;
    std::vector<FramebufferPair> framebufferPairs;
    std::vector<WorkloadWarning> warnings;
    std::vector<TileOverrideRecord> tileOverrideRecords;
    std::vector<std::array<std::uint32_t, 20>> sceneLights;
    std::uint32_t framebufferPairCount = 0;
    std::uint32_t closedPairCount = 0;
    std::uint32_t drawCallCounter = 0;
    std::uint32_t refreshRate = 0;
    FramebufferSize viFramebufferSize;  // of the VI snapshot shown at a flush, when it was visible
    std::map<std::uint32_t, std::uint32_t> interpolationMap;  // the workload thread's
    // (physical matrix address, list index) of every transform, in the order they were added;
    // searched only by the rare matrix-group edits.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> transformAddresses;
    std::uint64_t workloadId = 0;        // numbered at publication
    std::uint64_t awaitedPresentId = 0;  // the last present queued before publication
    std::uint32_t vertexTestCount = 0;
    float ditherNoiseStrength = 1.0f;
    std::array<std::uint32_t, 4> extendedPoint{};
    // The game's texture-coordinate wrap (u, v) at publication: texture-coordinate velocities
    // longer than half of it are taken the short way round.
    std::array<float, 2> texcoordWrap{8092.0f, 8092.0f};
    // RDRAM bytes of the tracked framebuffers, copied at the start of each display list and
    // tagged with the framebuffer pair being built then; cleared by reset.
    RamSnapshot ramSnapshot;
    // The textures of the CPU's framebuffer changes that this workload's kind-1 operations draw:
    // made and filled by the frame renderer on the Gfx Thread (null until it first needs them),
    // read by the workload thread; they are given back once the slot is restarted.
    std::shared_ptr<WorkloadTextures> changeTextures;
    bool rerender = false;        // republished by the debugger rather than by the flush
    float rerenderWeight = 1.0f;  // current-frame weight of a re-render
    // The debugger's view as the workload thread reads it, filled from `debuggerView` at
    // publication: [1] the last framebuffer pair and [3] the last draw call to render (negative:
    // all); [0] and [2] are not read by the workload thread.
    std::array<std::int32_t, 4> debugRange{-1, -1, -1, -1};
    DebuggerView debuggerView;      // the debugger's views at publication
    DebuggerCamera debuggerCamera;  // the debugger's free camera at publication

    Workload();

    void markUploaded();
    void reset();
    void restart(std::uint64_t newId);
    void clearTransformCountsA();
    void clearTransformCountsB();
    // Grows the vertex-processing outputs to the frame's vertex count (never shrinks them).
    void reserveTransformOutputs(rhi::RenderDevice& device);
    // Opens a pair for these images; reuses the last pair when it is empty (returns false then).
    bool addFramebufferPair(std::uint32_t colorAddress, std::uint8_t colorFmt, std::uint8_t colorSiz,
                            std::uint16_t colorWidth, std::uint32_t depthAddress);
    std::uint32_t currentFramebufferPairIndex() const {
        return framebufferPairCount == 0 ? 0 : framebufferPairCount - 1;
    }
    FramebufferPair& currentFramebufferPair() { return framebufferPairs[currentFramebufferPairIndex()]; }
};

// The ring of workload slots as the graphics state uses it: the slot it fills, and publication of
// that slot. The workload queue implements it; called on the Gfx Thread.
class WorkloadQueueInterface {
public:
    virtual ~WorkloadQueueInterface() = default;
    virtual Workload& writeSlot() = 0;
    virtual void push() = 0;
    // What the debugger's paused frames need (a queue without them keeps a paused frame as it
    // was shown): the last published workload, null before the first; a wait until the workload
    // thread has processed workloadId and is idle; and the workload thread taking the latest
    // published slot again.
    virtual Workload* lastPublished() { return nullptr; }
    virtual void waitUntilProcessed(std::uint64_t workloadId) { (void)workloadId; }
    virtual void skipToLatest() {}
};

}  // namespace Opal
