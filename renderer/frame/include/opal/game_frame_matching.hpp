#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "opal/matrix_math.hpp"
#include "opal/workload.hpp"

// Game frame matching: for every view-projection transform, world transform, RDP tile and look-at
// of the current game frame, which item of the previous game frame it continues and what of it may
// be blended. Runs on the "Opal Workload" thread only; the scratch containers are that thread's.
// The workload thread keeps two GameFrames and alternates them: build the current one from the
// workload slot, then matchWithPrevious against the other one, then interpolate each output frame.
namespace Opal {

// The four workload slots of the ring, as the matching reads them.
using WorkloadRing = std::array<Workload*, 4>;

struct ProjectionIndex {
    std::uint32_t workload = 0;  // slot 0 to 3
    std::uint32_t pair = 0;
    std::uint32_t projection = 0;
};
// Projections drawing into one colour image with equal view and projection matrices; the first
// entry represents the group.
using ProjectionGroup = std::vector<ProjectionIndex>;

struct TransformMatch {
    std::array<DecomposedTransform, 2> decomposition{};
    float4 translationDelta{};  // current minus previous translation row, from the last position check
    std::uint8_t currentDecomposition = 0;
    bool interpolatePosition = false;
    bool interpolateRotation = false;
    bool interpolateScale = false;
    bool interpolateSkew = false;
    bool interpolatePerspective = false;
    bool decompose = true;
    std::uint32_t matchIndex = 0;
    bool matched = false;

    // Copies the interpolation state of a previous match (not matchIndex and matched).
    void takeStateOf(const TransformMatch& previous);
    void checkPosition(const float4x4& prev, const float4x4& cur, std::uint8_t mode);
    void checkRotation(std::uint8_t rotation, std::uint8_t scale, std::uint8_t skew);
    void setPerspective(std::uint8_t mode) { interpolatePerspective = mode == 1; }
    void decomposeMatrix(const float4x4& matrix, bool flag);
    // The matrix between from (previous) and to (current) at weight.
    float4x4 interpolate(float weight, const float4x4& from, const float4x4& to, bool spherical) const;
};

struct TileMatch {
    std::array<float, 4> delta{};  // uls, ult, lrs, lrt per frame
    std::array<float, 4> base{};   // current coordinates minus the previous delta
    bool matched = false;
};

struct LookAtMatch {
    float4 deltaX{};
    float4 deltaY{};
    bool matched = false;
};

struct WorkloadMatch {
    std::vector<TransformMatch> viewProjTransforms;
    std::vector<TransformMatch> worldTransforms;
    std::vector<TileMatch> tiles;
    std::vector<LookAtMatch> lookAts;
    std::vector<bool> prevWorldUsed;
    std::vector<bool> prevTileUsed;
    std::vector<bool> prevLookAtUsed;
    std::uint32_t prevWorkload = 0;
    bool valid = false;
};

// The outputs of one match.
struct MatchResult {
    bool velocityUploadsSubmitted = false;  // the caller waits for the uploader before drawing
    bool tilesChanged = false;
    bool lookAtsChanged = false;
};

class GameFrame {
public:
    static constexpr std::uint32_t kDefaultGroupId = 0xFFFFFFFFu;
    static constexpr float kGroupTolerance = 0.000001f;

    std::array<WorkloadMatch, 4> workloadMatches;
    std::vector<ProjectionGroup> perspectiveGroups;
    std::vector<ProjectionGroup> orthographicGroups;
    std::vector<std::uint32_t> workloads;
    bool matched = false;
    // Per slot, built when that slot is matched as the current workload: world transforms matched by
    // id (group id -> index, equal ids in order) and those of group id 0.
    std::array<std::multimap<std::uint32_t, std::uint32_t>, 4> transformGroupIndex;
    std::array<std::vector<std::uint32_t>, 4> ungroupedWorldTransforms;
    // The texture-coordinate wrap (u, v) of the game; 0 leaves velocities unwrapped.
    std::array<float, 2> texcoordWrap{};
    // Pairs the contents of two projection groups by examining every combination of equal-key draw
    // calls, as the matching is defined, instead of through the key index: the same matches, far
    // slower for groups of many equal draw calls. The reference of tests and benchmarks.
    bool literalGroupPairing = false;

    // Rebuilds the frame's groups from the listed slots and resets every match record.
    void build(const WorkloadRing& ring, const std::uint32_t* slots, std::uint32_t count);
    // Matches this frame against previous; writes velocities into the current workloads and hands
    // their uploads to uploader (result.velocityUploadsSubmitted).
    MatchResult matchWithPrevious(const WorkloadRing& ring, const GameFrame& previous, BufferUploadSink& uploader);

    bool sameProjectionGroup(const WorkloadRing& ring, const ProjectionGroup& group,
                             const ProjectionIndex& candidate) const;

    // One run of matchWithPrevious (the frame renderer's sources only).
    struct MatchPass;
};

// Similarity of a world transform pair; the largest float where a distance was not computed.
struct TransformDistances {
    float translation = 0.0f;
    float orientation = 0.0f;
    float screen = 0.0f;
    bool valid = false;
};
TransformDistances transformDistances(const float4x4& world, const float4x4& viewProj, const float4x4& prevWorld,
                                      const float4x4& prevViewProj, const TransformMatch* prevMatch);

// The key and value of a draw call in the draw-call maps of the projection group matching.
struct DrawCallMatchKey {
    std::uint64_t key = 0;
    std::uint32_t value = 0;  // bit 31 tile flag, bit 30 world flag, bits 10-29 call, bits 0-9 position
    bool autoTile = false;
};
DrawCallMatchKey drawCallKey(const WorkloadDrawData& data, const DrawCall& call, std::uint32_t callIndex,
                        std::uint32_t position);

}  // namespace Opal
