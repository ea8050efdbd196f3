// The stage collision walk (see the header).
#include "world/collision_walk.hpp"

#include <string>

#include "objects/game_objects.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"

namespace game::collision {

namespace {

constexpr std::uint32_t kMaxEntries = 4096;

CollisionScratch scratch(std::uint8_t* rdram) { return CollisionScratch(rdram, kCollisionScratch); }

bool readable(std::uint32_t address, std::uint32_t size, const char* what) {
    if (recomp::rdram_range_valid(address, size)) {
        return true;
    }
    objects::report_once(std::string("stage collision: ") + what + " lies outside the game's memory; the walk skips it");
    return false;
}

// The box of the bounds around the placement, grown by the margins, into the scratch box.
void set_box(std::uint8_t* rdram, const ShapeBounds& bounds, const float position[3], const Margins& m) {
    const CollisionScratch s = scratch(rdram);
    const float margin[3] = {m.x, m.y, m.z};
    for (std::uint32_t i = 0; i < 3; i++) {
        s.set_box_minimum(i, (recomp::s32_to_f32(bounds.minimum(i)) + position[i]) - margin[i]);
        s.set_box_maximum(i, (recomp::s32_to_f32(bounds.maximum(i)) + position[i]) + margin[i]);
    }
}

bool inside_box(const CollisionScratch& s, std::uint32_t point_offset) {
    for (std::uint32_t i = 0; i < 3; i++) {
        const float v = recomp::load_f32(s.rdram(), s.address() + point_offset + 4 * i);
        if (!(s.box_minimum(i) <= v && v <= s.box_maximum(i))) {
            return false;
        }
    }
    return true;
}

// The scratch segment's start or end lies in the scratch box.
bool box_holds_segment(std::uint8_t* rdram) {
    const CollisionScratch s = scratch(rdram);
    return inside_box(s, CollisionScratch::kStart) || inside_box(s, CollisionScratch::kEnd);
}

bool bounds_pass(std::uint8_t* rdram, std::uint32_t bounds, const float position[3], const Margins& m) {
    if (!readable(bounds, ShapeBounds::kSize, "a shape's bounds")) {
        return false;
    }
    set_box(rdram, ShapeBounds(rdram, bounds), position, m);
    return box_holds_segment(rdram);
}

void load_vertices(std::uint8_t* rdram, const CollisionMeshCommand& command, const float position[3]) {
    const CollisionScratch s = scratch(rdram);
    for (std::uint32_t i = 0; i < command.vertex_count(); i++) {
        const std::uint32_t slot = command.first_slot() + i;
        const std::uint32_t at = command.vertices() + ShapeVertex::kSize * i;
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
        const std::uint8_t slot = recomp::load_u8(rdram, triangle + k);
        if (slot >= CollisionScratch::kVertexSlots) {
            objects::report_once("stage collision: a triangle names a vertex slot past the buffer's 16; it is skipped");
            return false;
        }
        for (std::uint32_t c = 0; c < 3; c++) {
            recomp::store_f32(rdram, corners[k] + 4 * c, s.vertices(3 * slot + c));
        }
    }
    return true;
}

bool triangle_passes(std::uint8_t* rdram, RegisterContext* ctx, const Margins& m) {
    const CollisionScratch s = scratch(rdram);
    recomp::call<void>(rdram, ctx, func_80016AF4, s.corner1_address(0), s.corner2_address(0), s.corner3_address(0),
                       s.box_minimum_address(0), s.box_maximum_address(0));
    const float margin[3] = {m.x, m.y, m.z};
    for (std::uint32_t i = 0; i < 3; i++) {
        s.set_box_minimum(i, s.box_minimum(i) - margin[i]);
        s.set_box_maximum(i, s.box_maximum(i) + margin[i]);
    }
    return box_holds_segment(rdram);
}

// The mesh's commands: vertex loads and the triangles that pass; true when the action ended the walk.
bool walk_mesh(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t commands, const Placement& p,
               const float position[3], const Margins& m, TriangleAction& action) {
    for (std::uint32_t n = 0; n < kMaxEntries; n++) {
        const std::uint32_t at = commands + CollisionMeshCommand::kSize * n;
        if (!readable(at, CollisionMeshCommand::kSize, "a mesh's command list")) {
            return false;
        }
        const CollisionMeshCommand command(rdram, at);
        if (command.triangle_count() == 0) {
            return false;
        }
        load_vertices(rdram, command, position);
        if (!readable(command.triangles(), 3u * command.triangle_count(), "a mesh's triangle list")) {
            continue;
        }
        for (std::uint32_t t = 0; t < command.triangle_count(); t++) {
            if (set_triangle(rdram, command.triangles() + 3 * t) && triangle_passes(rdram, ctx, m) &&
                action.on_triangle(p)) {
                return true;
            }
        }
    }
    objects::report_once("stage collision: a mesh's command list has no end; cut at 4096 commands");
    return false;
}

}  // namespace

bool walk_3d(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t stage, const Margins& margins,
             const CollisionResult& result, TriangleAction& action) {
    if (stage >= kStagePlacementTableCount) {
        objects::report_once("stage collision: stage " + std::to_string(stage) + " has no placement list; nothing is tested");
        return false;
    }
    const std::uint32_t list = recomp::load_u32(rdram, kStagePlacementTable + 4 * stage);
    for (std::uint32_t k = 0; k < kMaxEntries; k++) {
        const std::uint32_t at = list + StagePlacementEntry::kSize * k;
        if (!readable(at, StagePlacementEntry::kSize, "a stage's placement list")) {
            return false;
        }
        const StagePlacementEntry entry(rdram, at);
        if (entry.word10() == 0 && entry.shape() == 0) {
            return false;
        }
        if ((entry.flags() & StagePlacementEntry::kSolid) == 0 || !readable(entry.shape(), CollisionShape::kSize, "a shape")) {
            continue;
        }
        const CollisionShape shape(rdram, entry.shape());
        const float position[3] = {entry.position(0), entry.position(1), entry.position(2)};
        if (!bounds_pass(rdram, shape.bounds(), position, margins)) {
            continue;
        }
        if (position[0] == 0.0f && position[2] == 0.0f) {
            result.set_origin_placement(static_cast<std::uint16_t>(k));
        }
        const Placement placement{k, entry};
        for (std::uint32_t n = 0; n < kMaxEntries; n++) {
            const std::uint32_t ref_at = shape.meshes() + CollisionMeshRef::kSize * n;
            if (!readable(ref_at, CollisionMeshRef::kSize, "a shape's mesh list")) {
                break;
            }
            const CollisionMeshRef ref(rdram, ref_at);
            if (ref.commands() == 0) {
                break;
            }
            if (bounds_pass(rdram, ref.bounds(), position, margins) &&
                walk_mesh(rdram, ctx, ref.commands(), placement, position, margins, action)) {
                return true;
            }
        }
    }
    objects::report_once("stage collision: a placement list has no end; cut at 4096 placements");
    return false;
}

}  // namespace game::collision
