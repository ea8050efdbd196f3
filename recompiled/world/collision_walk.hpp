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
// Stage geometry is game data: a stage number past the placement table, a record, list or count
// that leaves the game's memory, a placement list without its end within the 100 placements the
// part records hold, a mesh or command list without its end within 4,096 entries, a walk that
// would examine more than 262,144 commands and triangles (lists that share their entries over and
// over), and vertex slots past the buffer's 16 are skipped or cut there (each reported once).
namespace game::collision {

// The part records hold at most this many placements; a hit's placement index stays below it.
inline constexpr std::uint32_t kMaxPlacements = 100;

// How the boxes are built and tested. Solid: placement, mesh and triangle boxes on all three axes.
// Flat: x and z only (the y words of the scratch box are left alone). Camera: placement and mesh
// boxes built on all three axes but tested on x and z; each triangle's x and z come from its own
// box, while its y range is the stored one widened by the y margin once more per triangle.
enum class Mode { kSolid, kFlat, kCamera };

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

// What the tests share once a triangle passed the filters: the scratch triangle's corners, its
// unit normal (also stored in the scratch area) and the signed distance of a point from its plane.
struct Triangle {
    float v1[3], v2[3], v3[3];
    float n[3];
};

// The scratch triangle with its unit normal; nothing for a triangle without area (its normal has
// no length), which the tests skip.
bool scratch_triangle(std::uint8_t* rdram, RegisterContext* ctx, Triangle& triangle);

// The signed distance of p from the triangle's plane, each dot product summed as (x + y) + z.
float plane_distance(const Triangle& triangle, const float p[3]);

// Moves the scratch end point from the plane at distance `side` to `out` in front of it (1.0 puts
// it just in front; the push-outs add their depth).
void push_end(std::uint8_t* rdram, const Triangle& triangle, float side, double out);

// A floor (a normal whose slope is under 40 degrees) is what the moving tests record.
bool is_floor(float ny);

// Stores the triangle as the record's recorded one (flag, normal, corners).
void record_triangle(const CollisionResult& result, const Triangle& triangle);

// Counts a hit of the placement in the record.
void count_hit(const CollisionResult& result, const Placement& placement);

// Initialises the record's flag, count, indices and value and the scratch segment (start, and
// start plus the displacement as its end).
void start_test(std::uint8_t* rdram, const CollisionResult& result, const float start[3], const float move[3]);

// One walk of the stage's placements; true when an action ended it.
bool walk(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t stage, Mode mode, const Margins& margins,
          const CollisionResult& result, TriangleAction& action);

inline bool walk_3d(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t stage, const Margins& margins,
                    const CollisionResult& result, TriangleAction& action) {
    return walk(rdram, ctx, stage, Mode::kSolid, margins, result, action);
}

}  // namespace game::collision
