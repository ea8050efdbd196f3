/*
 * Builds a small collision stage straight in RDRAM, so that tests can run recompiled game code on
 * geometry they choose. The constructor points one stage's table word at a fixed placement list;
 * add() fills the next slot and hangs shape, mesh, command and vertex records off it, taken in
 * sequence from a data area. The list is closed with a cleared entry after each change, so it can
 * be walked between calls. The object holds just a slot count and the next free address, so a
 * second object starts over on the same memory.
 */
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "recomp/game_code.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/world_records.hpp"

namespace test {

using Corner = std::array<std::int16_t, 3>;
using Triangle = std::array<Corner, 3>;

// A synthetic stage in RDRAM: placements of one mesh each, every triangle its own command of
// three vertices, at fixed addresses above the game's data.
class StageGeometry {
public:
    static constexpr std::uint32_t kPlacements = 0x80500000;
    // The placement list may grow up to this address, 64 KiB above kPlacements; the records the
    // placements point to start here.
    static constexpr std::uint32_t kData = 0x80510000;

    // Closing the list at once makes a stage without placements valid. It also empties the list an
    // earlier object left at kPlacements, since slot 0 becomes the end.
    StageGeometry(std::uint8_t* rdram, std::uint32_t stage) : rdram_(rdram) {
        recomp::store_u32(rdram, game::kStageAreaTables + 4 * stage, kPlacements);
        end();
    }

    // A placement at the position holding the triangles (solid unless told); returns its index.
    std::uint32_t add(const std::array<float, 3>& at, const std::vector<Triangle>& triangles, bool solid = true,
                      float value = 0.0f) {
        // Slot count_ holds the end mark until now; the entry is written over it and end() puts a
        // new mark one slot further on.
        const game::StagePlacementEntry entry(rdram_, kPlacements + game::StagePlacementEntry::kSize * count_);
        for (std::uint32_t i = 0; i < 3; i++) entry.set_position(i, at[i]);
        entry.set_unknown_0x10(1);
        entry.set_flags(solid ? game::StagePlacementEntry::kSolid : 0);
        entry.set_value(value);
        // Shape and mesh both point to this one bounds record, so a change made through bounds()
        // reaches both.
        const std::uint32_t shape = take(game::CollisionShape::kSize), bounds = take(game::ShapeBounds::kSize + 2);
        // Two mesh references: the one in use and a second whose zero command pointer ends the
        // list.
        const std::uint32_t meshes = take(2 * game::CollisionMeshRef::kSize);
        // One command more than there are triangles, as the last one ends the list with a triangle
        // count of 0.
        const std::uint32_t commands = take(game::CollisionMeshCommand::kSize * (triangles.size() + 1));
        entry.set_shape(shape);
        game::CollisionShape(rdram_, shape).set_meshes(meshes);
        game::CollisionShape(rdram_, shape).set_bounds(bounds);
        game::CollisionMeshRef(rdram_, meshes).set_commands(commands);
        game::CollisionMeshRef(rdram_, meshes).set_bounds(bounds);
        game::CollisionMeshRef(rdram_, meshes + game::CollisionMeshRef::kSize).set_commands(0);
        // Starting from the opposite extremes lets the first vertex set both limits. With no
        // triangles the bounds stay inverted, 32767 to -32768.
        std::array<std::int16_t, 3> lo{32767, 32767, 32767}, hi{-32768, -32768, -32768};
        for (std::size_t t = 0; t < triangles.size(); t++) {
            const game::CollisionMeshCommand command(rdram_, commands + game::CollisionMeshCommand::kSize * t);
            // The corner list is the bytes 0, 1, 2, indices into this command's own three
            // vertices.
            const std::uint32_t list = take(4), vertices = take(3 * game::ShapeVertex::kSize);
            command.set_triangle_count(1);
            command.set_triangles(list);
            command.set_vertices(vertices);
            command.set_vertex_count(3);
            command.set_first_slot(0);
            for (std::uint32_t k = 0; k < 3; k++) {
                recomp::store_u8(rdram_, list + k, static_cast<std::uint8_t>(k));
                for (std::uint32_t i = 0; i < 3; i++) {
                    game::ShapeVertex::element(rdram_, vertices, k).set_position(i, triangles[t][k][i]);
                    lo[i] = std::min(lo[i], triangles[t][k][i]);
                    hi[i] = std::max(hi[i], triangles[t][k][i]);
                }
            }
        }
        game::CollisionMeshCommand(rdram_, commands + game::CollisionMeshCommand::kSize * triangles.size()).set_triangle_count(0);
        for (std::uint32_t i = 0; i < 3; i++) {
            game::ShapeBounds(rdram_, bounds).set_minimum(i, lo[i]);
            game::ShapeBounds(rdram_, bounds).set_maximum(i, hi[i]);
        }
        // The count must rise before end() runs, or end() would clear the shape of the placement
        // just written.
        count_++;
        end();
        return count_ - 1;
    }

    // The bounds record of placement k (to set odd bounds).
    game::ShapeBounds bounds(std::uint32_t k) const {
        // Follows the same pointers as the game data, from placement to shape to bounds, so k must
        // be an index that add() returned.
        const game::StagePlacementEntry entry(rdram_, kPlacements + game::StagePlacementEntry::kSize * k);
        return game::ShapeBounds(rdram_, game::CollisionShape(rdram_, entry.shape()).bounds());
    }
    game::StagePlacementEntry entry(std::uint32_t k) const {
        return game::StagePlacementEntry(rdram_, kPlacements + game::StagePlacementEntry::kSize * k);
    }

    // A square of two triangles facing up, at height y, of half side h around (cx, cz).
    static std::vector<Triangle> floor(std::int16_t y, std::int16_t h, std::int16_t cx = 0, std::int16_t cz = 0) {
        // The subtraction is done in int and cut back to 16 bits, so cx and cz plus or minus h
        // must fit the signed 16-bit range.
        const auto x0 = static_cast<std::int16_t>(cx - h), x1 = static_cast<std::int16_t>(cx + h);
        const auto z0 = static_cast<std::int16_t>(cz - h), z1 = static_cast<std::int16_t>(cz + h);
        return {Triangle{{{x0, y, z0}, {x0, y, z1}, {x1, y, z1}}}, Triangle{{{x0, y, z0}, {x1, y, z1}, {x1, y, z0}}}};
    }
    // A wall in the plane z = z facing +z, of half width h and height 2h around (0, 0).
    static std::vector<Triangle> wall(std::int16_t z, std::int16_t h) {
        const auto l = static_cast<std::int16_t>(-h);
        return {Triangle{{{l, l, z}, {h, l, z}, {h, h, z}}}, Triangle{{{l, l, z}, {h, h, z}, {l, h, z}}}};
    }

private:
    std::uint32_t take(std::uint32_t bytes) {
        const std::uint32_t at = next_;
        // Rounds up to 16 bytes so that records stay aligned: 4 bytes take 16, 17 take 32.
        next_ += (bytes + 15) & ~15u;
        return at;
    }
    // Clears just the two fields that mark the end; the slot's other fields keep what they held.
    void end() const {
        const game::StagePlacementEntry last(rdram_, kPlacements + game::StagePlacementEntry::kSize * count_);
        last.set_unknown_0x10(0);
        last.set_shape(0);
    }

    std::uint8_t* rdram_;
    std::uint32_t count_ = 0;
    std::uint32_t next_ = kData;
};

}  // namespace test
