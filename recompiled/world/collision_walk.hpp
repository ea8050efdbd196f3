#pragma once

#include <cstdint>

#include "recomp/register_context.hpp"
#include "recompiled/world_records.hpp"

// The walk that every stage collision test runs: the current stage's solid placements, their
// meshes and the triangles of each mesh command, each filtered by a box around it (grown by the
// test's margins) that must hold the start or the end of the segment under test in the scratch
// area. The triangles that pass go to the test's triangle action with the scratch triangle set.
// The scratch area and the caller's result record belong to one game thread at a time.
//
// Stage geometry is game data: a stage number past the placement table, a list that leaves the
// game's memory or has no end within 4,096 entries, and vertex slots past the buffer's 16 are
// skipped or cut there (each reported once).
namespace game::collision {

struct Margins {
    float x, y, z;
};

// What a triangle action is told: the placement's index in the list and its record.
struct Placement {
    std::uint32_t index;
    StagePlacementEntry entry;
};

// Called for each triangle that passes the filters; returns true to end the walk there (a hit
// that moved the segment).
class TriangleAction {
public:
    virtual bool on_triangle(const Placement& placement) = 0;

protected:
    ~TriangleAction() = default;
};

// One walk of the stage's placements in three dimensions; true when an action ended it.
bool walk_3d(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t stage, const Margins& margins,
             const CollisionResult& result, TriangleAction& action);

}  // namespace game::collision
