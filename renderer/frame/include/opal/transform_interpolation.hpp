#pragma once

#include <cstdint>
#include <vector>

#include "opal/game_frame_matching.hpp"

// Transform interpolation: the matrices, tile coordinates and look-at directions of one output
// frame between the previous game frame (weight 0) and the current one (weight 1), written into
// the current frame's workloads and uploaded to their draw buffers. "Opal Workload" thread only;
// it reads the state the game frame matching left and changes none of it.
namespace Opal {

// Lists of WorkloadDrawData::projectionInterpolation and worldInterpolation.
enum ProjectionInterpolationList : std::uint32_t {
    kInterpolatedView, kInterpolatedProj, kInterpolatedViewProj, kPrevView, kPrevProj, kPrevViewProj
};
// kInverseWorld holds the inverse transposes of the interpolated world matrices: the world pass
// turns a model normal n (a row vector) into world space as n x that matrix.
enum WorldInterpolationList : std::uint32_t { kInterpolatedWorld, kPrevWorld, kInverseWorld };

// The free camera of the debugger: while active, the perspective group groupIndex of every workload
// shows this view and projection, and nothing is interpolated.
struct DebugCamera {
    bool active = false;
    std::uint32_t groupIndex = 0;
    float4x4 view = identityMatrix();
    float4x4 projection = identityMatrix();
};

struct InterpolationContext {
    const WorkloadRing& ring;
    const GameFrame& current;
    const GameFrame& previous;
    float curFrameWeight = 1.0f;   // the output frame drawn now
    float prevFrameWeight = 0.0f;  // the output frame drawn before it
    float aspectRatioScale = 1.0f; // projections are corrected by its inverse
    const DebugCamera* debugCamera = nullptr;
};

bool hasDebugCamera(const InterpolationContext& context);
// The free camera a workload carries: the camera word names the perspective group it replaces.
DebugCamera debugCameraOf(const DebuggerCamera& camera);

// The transpose of the general 4x4 inverse (no guard against a singular matrix).
float4x4 inverseTranspose(const float4x4& m);

void interpolateViewProjTransforms(const InterpolationContext& context);
void interpolateWorldTransforms(const InterpolationContext& context);
void interpolateTiles(const InterpolationContext& context);
void interpolateLookAts(const InterpolationContext& context);

// One kind of interpolation upload: its request list, rebuilt at every call and kept (with its
// capacity) between output frames, and the uploader that copies it. The caller waits for that
// uploader before the GPU reads the buffers.
class InterpolationUploader {
public:
    explicit InterpolationUploader(BufferUploadSink* sink = nullptr) : sink(sink) {}
    void setSink(BufferUploadSink* uploader) { sink = uploader; }

    // Always submits, also an empty list.
    void uploadViewProjTransforms(const InterpolationContext& context);
    void uploadWorldTransforms(const InterpolationContext& context);
    // Submit only when some workload of the frame has a valid match.
    void uploadTiles(const InterpolationContext& context);
    void uploadLookAts(const InterpolationContext& context);

    const std::vector<BufferUpload>& lastUploads() const { return uploads; }

private:
    void add(const void* source, std::uint64_t count, std::uint64_t stride, StagedBuffer& target);
    void submit();

    BufferUploadSink* sink;
    std::vector<BufferUpload> uploads;
};

}  // namespace Opal
