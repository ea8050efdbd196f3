// The stage collision walk (see the header).
#include "world/collision_walk.hpp"

#include <string>

#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "shared/game_objects.hpp"
#include "shared/routines.hpp"

namespace game::collision {

namespace {

// Finds the stage triangles near a moving segment and hands them to a caller's action. A test
// first calls start_test to reset its result record and put the segment in the scratch area, then
// walk, which narrows from placement to mesh to triangle. The three levels share one scratch box,
// rebuilt or widened before each check, so the order of the steps matters. An action reads the
// scratch triangle through scratch_triangle, may move the segment's end with push_end, and notes
// its hit with count_hit and record_triangle. Returning true from the action ends the walk.
constexpr std::uint32_t kMaxEntries = 4096;
// The commands and triangles one walk may examine: several times the largest stage, and a bound on
// lists that share their entries over and over.
constexpr std::uint32_t kWalkBudget = 1u << 18;

CollisionScratch scratch(std::uint8_t* rdram) { return CollisionScratch(rdram, kCollisionScratch); }

// Only tells the caller that the range can't be read; whether that skips one item or ends a list
// is decided at each call.
bool readable(std::uint32_t address, std::uint32_t size, const char* what) {
    if (recomp::console_memory_range_valid(address, size)) {
        return true;
    }
    objects::report_once(std::string("stage collision: ") + what + " lies outside the game's memory; the walk skips it");
    return false;
}

// Covers the placement and mesh boxes only. In camera mode these ignore y, but triangle_passes
// does test it.
bool tests_y(Mode mode) { return mode == Mode::kSolid; }
bool builds_y(Mode mode) { return mode != Mode::kFlat; }

// The box of the bounds around the placement, grown by the margins, into the scratch box.
void set_box(std::uint8_t* rdram, const ShapeBounds& bounds, const float position[3], const Margins& m, Mode mode) {
    const CollisionScratch s = scratch(rdram);
    const float margin[3] = {m.x, m.y, m.z};
    for (std::uint32_t i = 0; i < 3; i++) {
        if (i == 1 && !builds_y(mode)) {
            continue;
        }
        // With a bound of -50 to 50, a position of 200 and a margin of 10, the box runs from 140
        // to 260.
        s.set_box_minimum(i, (recomp::s32_to_f32(bounds.minimum(i)) + position[i]) - margin[i]);
        s.set_box_maximum(i, (recomp::s32_to_f32(bounds.maximum(i)) + position[i]) + margin[i]);
    }
}

bool inside_box(const CollisionScratch& s, std::uint32_t point_offset, bool with_y) {
    for (std::uint32_t i = 0; i < 3; i++) {
        if (i == 1 && !with_y) {
            continue;
        }
        const float v = recomp::load_f32(s.rdram(), s.address() + point_offset + 4 * i);
        // The limits are inclusive, and the negated form also rejects a NaN coordinate.
        if (!(s.box_minimum(i) <= v && v <= s.box_maximum(i))) {
            return false;
        }
    }
    return true;
}

// The scratch segment's start or end lies in the scratch box.
bool box_holds_segment(std::uint8_t* rdram, bool with_y) {
    const CollisionScratch s = scratch(rdram);
    return inside_box(s, CollisionScratch::kStart, with_y) || inside_box(s, CollisionScratch::kEnd, with_y);
}

bool bounds_pass(std::uint8_t* rdram, std::uint32_t bounds, const float position[3], const Margins& m, Mode mode) {
    if (!readable(bounds, ShapeBounds::kSize, "a shape's bounds")) {
        return false;
    }
    // Overwrites the box of the previous check. In camera mode the y range left here by a mesh is
    // the one its triangles go on to widen.
    set_box(rdram, ShapeBounds(rdram, bounds), position, m, mode);
    return box_holds_segment(rdram, tests_y(mode));
}

// The slots keep their contents between commands, so a triangle can also use vertices that an
// earlier command loaded.
void load_vertices(std::uint8_t* rdram, const CollisionMeshCommand& command, const float position[3]) {
    const CollisionScratch s = scratch(rdram);
    for (std::uint32_t i = 0; i < command.vertex_count(); i++) {
        const std::uint32_t slot = command.first_slot() + i;
        const std::uint32_t at = command.vertices() + ShapeVertex::kSize * i;
        // The slot is checked first, so a slot past the buffer gives only its own report. With
        // first slot 14 and four vertices, slots 14 and 15 are filled and the load stops at 16.
        if (slot >= CollisionScratch::kVertexSlots || !readable(at, ShapeVertex::kSize, "a mesh's vertices")) {
            if (slot >= CollisionScratch::kVertexSlots) {
                objects::report_once("stage collision: a mesh loads vertices past the buffer's 16 slots; they are left out");
            }
            return;
        }
        const ShapeVertex v(rdram, at);
        for (std::uint32_t c = 0; c < 3; c++) {
            s.set_vertices(3 * slot + c, recomp::s32_to_f32(v.position(c)) + position[c]);
        }
    }
}

// The triangle's corners from the buffer into the scratch triangle; false for a slot past it.
bool set_triangle(std::uint8_t* rdram, std::uint32_t triangle) {
    const CollisionScratch s = scratch(rdram);
    const std::uint32_t corners[3] = {s.corner1_address(0), s.corner2_address(0), s.corner3_address(0)};
    for (std::uint32_t k = 0; k < 3; k++) {
        // A triangle is three bytes, each a slot number; slot 5 holds its x, y and z at floats 15
        // to 17.
        const std::uint8_t slot = recomp::load_u8(rdram, triangle + k);
        if (slot >= CollisionScratch::kVertexSlots) {
            objects::report_once("stage collision: a triangle names a vertex slot past the buffer's 16; it is skipped");
            // Corners before this one are already overwritten, so the scratch triangle must not be
            // used after false.
            return false;
        }
        for (std::uint32_t c = 0; c < 3; c++) {
            recomp::store_f32(rdram, corners[k] + 4 * c, s.vertices(3 * slot + c));
        }
    }
    return true;
}

bool triangle_passes(std::uint8_t* rdram, RegisterContext* ctx, const Margins& m, Mode mode) {
    const CollisionScratch s = scratch(rdram);
    // Both routines get the corners and the box by address; the margins are added afterwards, in
    // the loop below.
    recomp::call<void>(rdram, ctx, mode == Mode::kSolid ? func_80016AF4 : func_80016D30, s.corner1_address(0),
                       s.corner2_address(0), s.corner3_address(0), s.box_minimum_address(0), s.box_maximum_address(0));
    const float margin[3] = {m.x, m.y, m.z};
    for (std::uint32_t i = 0; i < 3; i++) {
        if (i == 1 && mode == Mode::kFlat) {
            continue;
        }
        // The camera's y range was not rebuilt: it widens again with every triangle.
        s.set_box_minimum(i, s.box_minimum(i) - margin[i]);
        // A camera y range of 0 to 100 with a margin of 10 becomes -10 to 110 at the first
        // triangle and -20 to 120 at the second, so the number and order of triangles examined
        // affect the outcome.
        s.set_box_maximum(i, s.box_maximum(i) + margin[i]);
    }
    return box_holds_segment(rdram, mode != Mode::kFlat);
}

bool over_budget(std::uint32_t& work, std::uint32_t amount) {
    // The amount is added even when it goes past the limit; walk relies on that to see that the
    // budget is spent.
    work += amount;
    if (work <= kWalkBudget) {
        return false;
    }
    objects::report_once("stage collision: a walk examines more than 262144 commands and triangles; it stops there");
    return true;
}

// The mesh's commands: vertex loads and the triangles that pass; true when the action ended the
// walk. The work count stops the whole walk once it is spent.
bool walk_mesh(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t commands, const Placement& p,
               const float position[3], const Margins& m, Mode mode, TriangleAction& action, std::uint32_t& work) {
    for (std::uint32_t n = 0; n < kMaxEntries; n++) {
        if (over_budget(work, 1)) {
            return false;
        }
        const std::uint32_t at = commands + CollisionMeshCommand::kSize * n;
        if (!readable(at, CollisionMeshCommand::kSize, "a mesh's command list")) {
            return false;
        }
        const CollisionMeshCommand command(rdram, at);
        // A command without triangles marks the end of the list, so its vertices are not loaded.
        if (command.triangle_count() == 0) {
            return false;
        }
        load_vertices(rdram, command, position);
        if (!readable(command.triangles(), 3u * command.triangle_count(), "a mesh's triangle list")) {
            continue;
        }
        // The whole list is charged before its first triangle. With 262,141 already counted, a
        // command of 12 triangles ends the walk with none of them tested.
        if (over_budget(work, command.triangle_count())) {
            return false;
        }
        for (std::uint32_t t = 0; t < command.triangle_count(); t++) {
            // The order is needed: the filter reads the corners set_triangle has just stored, and
            // the action expects them still there.
            if (set_triangle(rdram, command.triangles() + 3 * t) && triangle_passes(rdram, ctx, m, mode) &&
                action.on_triangle(p)) {
                return true;
            }
        }
    }
    objects::report_once("stage collision: a mesh's command list has no end; cut at 4096 commands");
    return false;
}

}  // namespace

// The normal is edge1 x edge2, so corner order decides which way it points. Corners (0,0,0),
// (0,0,10) and (10,0,0) give (0,100,0), length 100, and so the unit normal (0,1,0).
bool scratch_triangle(std::uint8_t* rdram, RegisterContext* ctx, Triangle& t) {
    const CollisionScratch s = scratch(rdram);
    float edge1[3], edge2[3];
    for (std::uint32_t i = 0; i < 3; i++) {
        t.v1[i] = s.corner1(i);
        t.v2[i] = s.corner2(i);
        t.v3[i] = s.corner3(i);
        edge1[i] = t.v2[i] - t.v1[i];
        edge2[i] = t.v3[i] - t.v1[i];
    }
    const float normal[3] = {edge1[1] * edge2[2] - edge1[2] * edge2[1], edge1[2] * edge2[0] - edge1[0] * edge2[2],
                             edge1[0] * edge2[1] - edge1[1] * edge2[0]};
    const float length = game::square_root(rdram, ctx,
                                           (normal[0] * normal[0] + normal[1] * normal[1]) + normal[2] * normal[2]);
    // On false the corners in t are filled but its normal is not, and the scratch normal keeps its
    // former value.
    if (!(length > 0.0f)) {
        return false;
    }
    const double inverse = 1.0 / recomp::f32_to_f64(length);
    for (std::uint32_t i = 0; i < 3; i++) {
        t.n[i] = game::times(normal[i], inverse);
        s.set_normal(i, t.n[i]);
    }
    return true;
}

// Positive on the side the normal points to: for a plane at y 20 with normal (0,1,0), a point at y
// 25 gives 5. The normal must already be of unit length.
float plane_distance(const Triangle& t, const float p[3]) {
    const float d = (t.n[0] * t.v1[0] + t.n[1] * t.v1[1]) + t.n[2] * t.v1[2];
    return ((t.n[0] * p[0] + t.n[1] * p[1]) + t.n[2] * p[2]) - d;
}

void push_end(std::uint8_t* rdram, const Triangle& t, float side, double out) {
    const CollisionScratch s = scratch(rdram);
    for (std::uint32_t i = 0; i < 3; i++) {
        const double along = recomp::f32_to_f64(t.n[i]) * out;
        // Adds (out - side) times the normal, leaving movement along the plane untouched. With
        // normal (0,1,0), a plane at y 20, an end at y 17 (side -3) and out 1.0, the end goes to y
        // 21.
        s.set_end(i, game::minus(s.end(i), (recomp::f32_to_f64(t.n[i] * side) - along)));
    }
}

// The slope is a linear scale of ny, from 0 at ny 1 to 90 at ny 0, not an arc cosine. 0.6 gives 36
// and is a floor; 0.5 gives 45 and is not.
bool is_floor(float ny) { return 90.0f * (1.0f - ny) < 40.0f; }

// A later call replaces the earlier triangle; the hit count is not touched.
void record_triangle(const CollisionResult& result, const Triangle& t) {
    result.set_recorded(1);
    for (std::uint32_t i = 0; i < 3; i++) {
        result.set_normal(i, t.n[i]);
        result.set_corners(i, t.v1[i]);
        result.set_corners(3 + i, t.v2[i]);
        result.set_corners(6 + i, t.v3[i]);
    }
}

void count_hit(const CollisionResult& result, const Placement& placement) {
    result.set_value(placement.entry.value());
    // The count is kept in one byte, so it wraps from 255 to 0.
    result.set_hits(static_cast<std::uint8_t>(result.hits() + 1));
    result.set_last_placement(static_cast<std::uint16_t>(placement.index));
}

void start_test(std::uint8_t* rdram, const CollisionResult& result, const float start[3], const float move[3]) {
    // The stored normal and corners are not cleared, so they mean something only while this flag
    // is 1.
    result.set_recorded(0);
    result.set_hits(0);
    result.set_last_placement(CollisionResult::kNoPlacement);
    result.set_origin_placement(CollisionResult::kNoPlacement);
    result.set_value(0.0f);
    const CollisionScratch s = scratch(rdram);
    for (std::uint32_t i = 0; i < 3; i++) {
        s.set_start(i, start[i]);
        s.set_end(i, start[i] + move[i]);
    }
}

bool walk(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t stage, Mode mode, const Margins& margins,
          const CollisionResult& result, TriangleAction& action) {
    if (stage >= kStageAreaTables.count()) {
        objects::report_once("stage collision: a stage without a placement list",
                             "stage collision: stage " + std::to_string(stage) + " has no placement list; nothing is tested");
        return false;
    }
    const std::uint32_t list = kStageAreaTables.load(rdram, stage);
    std::uint32_t work = 0;
    for (std::uint32_t k = 0;; k++) {
        // walk_mesh returns false both at a list's end and when the budget is spent, so the count
        // itself is checked here.
        if (work > kWalkBudget) {
            return false;
        }
        const std::uint32_t at = list + StagePlacementEntry::kSize * k;
        if (!readable(at, StagePlacementEntry::kSize, "a stage's placement list")) {
            return false;
        }
        const StagePlacementEntry entry(rdram, at);
        // The list ends where both words are zero; one zero word alone is not the end.
        if (entry.unknown_0x10() == 0 && entry.shape() == 0) {
            return false;
        }
        // Checked after the end mark, so a list of exactly 100 placements with its end mark at
        // index 100 is not reported.
        if (k == kMaxPlacements) {
            objects::report_once("stage collision: a placement list has no end within 100 placements; cut there");
            return false;
        }
        if ((entry.flags() & StagePlacementEntry::kSolid) == 0 || !readable(entry.shape(), CollisionShape::kSize, "a shape")) {
            continue;
        }
        const CollisionShape shape(rdram, entry.shape());
        const float position[3] = {entry.position(0), entry.position(1), entry.position(2)};
        if (!bounds_pass(rdram, shape.bounds(), position, margins, mode)) {
            continue;
        }
        // Set once the placement's bounds pass, before any triangle is tested, so it does not
        // imply a hit. If several placements qualify, the last one stays.
        if (position[0] == 0.0f && position[2] == 0.0f) {
            result.set_origin_placement(static_cast<std::uint16_t>(k));
        }
        const Placement placement{k, entry};
        for (std::uint32_t n = 0; n < kMaxEntries && work <= kWalkBudget; n++) {
            const std::uint32_t ref_at = shape.meshes() + CollisionMeshRef::kSize * n;
            if (!readable(ref_at, CollisionMeshRef::kSize, "a shape's mesh list")) {
                break;
            }
            const CollisionMeshRef ref(rdram, ref_at);
            if (ref.commands() == 0) {
                break;
            }
            // Mesh bounds and vertices are both relative to the placement, so the same position is
            // used for each.
            if (bounds_pass(rdram, ref.bounds(), position, margins, mode) &&
                walk_mesh(rdram, ctx, ref.commands(), placement, position, margins, mode, action, work)) {
                return true;
            }
        }
    }
}

}  // namespace game::collision
