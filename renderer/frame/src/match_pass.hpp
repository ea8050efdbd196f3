#pragma once

#include <map>

#include "opal/game_frame_matching.hpp"

// One run of GameFrame::matchWithPrevious on the workload thread: the two frames, the ring and
// the velocity-change table, shared by the world-transform matching and the projection group
// matching.
namespace Opal {

struct GameFrame::MatchPass {
    struct VelocityChange {
        bool positions = false;
        bool texcoords = false;
    };

    const WorkloadRing& ring;
    GameFrame& frame;
    const GameFrame& previous;
    MatchResult& result;
    std::map<std::uint32_t, VelocityChange>& velocityChanges;  // by workload slot

    // The previous frame's record for slot pw, when the chain of matches holds.
    const WorkloadMatch* previousMatch(std::uint32_t pw) const {
        const WorkloadMatch& pm = previous.workloadMatches[pw & 3u];
        return previous.matched && pm.valid ? &pm : nullptr;
    }
    // Matches world transform a of w with b of pw; returns the velocity flags it raised.
    VelocityChange matchWorldTransform(std::uint32_t w, std::uint32_t pw, WorkloadMatch& m, const WorkloadMatch* pm,
                                       std::uint32_t a, std::uint32_t b);
    void recordVelocityChange(std::uint32_t w, VelocityChange change);
    void mapProjectionGroups(const std::vector<ProjectionGroup>& groups,
                             const std::vector<ProjectionGroup>& previousGroups);
    void matchProjectionGroup(const ProjectionGroup& group, const ProjectionGroup& previousGroup);
};

const MatrixGroup& viewProjGroup(const WorkloadDrawData& data, std::uint32_t transform);
const MatrixGroup& worldGroup(const WorkloadDrawData& data, std::uint32_t transform);

}  // namespace Opal
