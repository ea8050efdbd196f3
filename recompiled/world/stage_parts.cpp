// The stage's part records and their order: one record per placement of the stage's list, built
// at the stage's start (its centre for the distance pass, its position, its cleared drawing and
// movement state), and the order list of record indices, sorted nearest to the camera eye first
// each time the stage is drawn. Game-loop thread only (the stage main and the stage drawing).
//
// The placement list is game data: it is read while it lies in the game's memory and for at most
// the 99 placements whose indices the order list holds before its end mark; a solid placement
// whose bounds cannot be read takes the shared centre of the placements without a shape. The order
// list is read for at most its 100 entries and only for record indices below 100 (each reported once).
#include <string>

#include "recomp/game_code.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "recompiled/world_records.hpp"
#include "shared/game_objects.hpp"
#include "shared/routines.hpp"
#include "world/collision_walk.hpp"

using game::AreaState;

namespace {
namespace stage_parts {

constexpr std::uint16_t kEnd = 0xFFFF;
constexpr std::uint32_t kMaxParts = game::kAreaOrder.count() - 1;  // the end mark takes the last entry

std::uint16_t order_entry(const std::uint8_t* rdram, std::uint32_t position) {
    return game::kAreaOrder.load(rdram, position);
}
void set_order_entry(std::uint8_t* rdram, std::uint32_t position, std::uint16_t index) {
    game::kAreaOrder.store(rdram, position, index);
}
AreaState part(std::uint8_t* rdram, std::uint32_t index) { return AreaState::element(rdram, game::kAreaStates, index); }

float key(std::uint8_t* rdram, std::uint32_t position) { return part(rdram, order_entry(rdram, position)).distance(); }

// The centre of a solid placement's shape: the middle of its bounds on x and z, halved toward zero.
bool shape_centre(std::uint8_t* rdram, const game::StagePlacementEntry& entry, float& x, float& z) {
    if (!recomp::console_memory_range_valid(entry.shape(), game::CollisionShape::kSize)) {
        return false;
    }
    const std::uint32_t bounds = game::CollisionShape(rdram, entry.shape()).bounds();
    if (!recomp::console_memory_range_valid(bounds, game::ShapeBounds::kSize)) {
        return false;
    }
    const game::ShapeBounds b(rdram, bounds);
    const std::int32_t mid_x = b.minimum(0) + (b.maximum(0) - b.minimum(0)) / 2;
    const std::int32_t mid_z = b.minimum(2) + (b.maximum(2) - b.minimum(2)) / 2;
    x = recomp::s32_to_f32(mid_x) + entry.position(0);
    z = recomp::s32_to_f32(mid_z) + entry.position(2);
    return true;
}

float larger_minus_smaller(float a, float b) { return a > b ? a - b : b - a; }

}  // namespace stage_parts
}  // namespace

// Builds the part records and the order list of stage a0 (low halfword) from its placement list.
void func_8001B788(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [stage_word] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x30);
    namespace sp = stage_parts;
    const std::uint32_t stage = stage_word & 0xFFFF;
    std::uint32_t count = 0;
    if (stage >= game::kStageAreaTables.count()) {
        game::objects::report_once("stage parts: a stage without a placement list",
                                   "stage parts: stage " + std::to_string(stage) + " has no placement list; it has no parts");
    } else {
        const std::uint32_t list = game::kStageAreaTables.load(rdram, stage);
        const float shared_centre = game::kUnshapedPartCentre.load(rdram);
        for (;; count++) {
            const std::uint32_t at = list + game::StagePlacementEntry::kSize * count;
            if (!recomp::console_memory_range_valid(at, game::StagePlacementEntry::kSize)) {
                game::objects::report_once("stage parts: a placement list leaves the game's memory; its parts end there");
                break;
            }
            const game::StagePlacementEntry entry(rdram, at);
            if (entry.unknown_0x10() == 0 && entry.shape() == 0) {
                break;
            }
            if (count == sp::kMaxParts) {
                game::objects::report_once("stage parts: a placement list has more than 99 placements; the rest have no parts");
                break;
            }
            float centre_x = shared_centre, centre_z = shared_centre;
            if ((entry.flags() & game::StagePlacementEntry::kSolid) != 0 &&
                !sp::shape_centre(rdram, entry, centre_x, centre_z)) {
                game::objects::report_once("stage parts: a placement's shape lies outside the game's memory; it takes the shared centre");
            }
            const AreaState record = sp::part(rdram, count);
            record.set_reference_x(centre_x);
            record.set_distance(0.0f);
            record.set_reference_z(centre_z);
            record.set_counter(0);
            record.set_position(0);
            record.set_flags(0);
            for (std::uint32_t i = 0; i < 3; i++) {
                record.motion(i).set_velocity(0.0f);
                record.motion(i).set_frames(0.0f);
                record.set_home(i, entry.position(i));
            }
            sp::set_order_entry(rdram, count, static_cast<std::uint16_t>(count));
        }
    }
    sp::set_order_entry(rdram, count, sp::kEnd);
}

// Stores each listed part's horizontal distance from the camera eye and sorts the order list by it.
void func_8001B914(std::uint8_t* rdram, RegisterContext* ctx) {
    recomp::Frame frame(ctx, 0x30);
    namespace sp = stage_parts;
    const game::CameraState camera(rdram, game::kCameraState);
    std::uint32_t count = 0;
    for (;; count++) {
        if (count == game::kAreaOrder.count()) {
            game::objects::report_once("stage parts: the order list has no end within its 100 entries; only those are sorted");
            break;
        }
        const std::uint16_t index = sp::order_entry(rdram, count);
        if (index == sp::kEnd) {
            break;
        }
        if (index >= game::kAreaOrder.count()) {
            game::objects::report_once("stage parts: the order list names a part past the 100 records; the list is sorted up to it");
            break;
        }
        const AreaState record = sp::part(rdram, index);
        const float dx = sp::larger_minus_smaller(record.reference_x(), camera.eye(0));
        const float dz = sp::larger_minus_smaller(record.reference_z(), camera.eye(2));
        record.set_distance(dx == 0.0f && dz == 0.0f ? 0.0f : game::square_root(rdram, ctx, dz * dz + dx * dx));
    }
    if (count != 0) {
        recomp::call<void>(rdram, ctx, func_8001BA68, 0u, count - 1);
    }
}

// Sorts positions a0 to a1 (inclusive) of the order list by their parts' distances, nearest first.
void func_8001BA68(std::uint8_t* rdram, RegisterContext* ctx) {
    auto [lo, hi] = recomp::args<std::int32_t, std::int32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x30);
    namespace sp = stage_parts;
    constexpr std::int32_t kLast = static_cast<std::int32_t>(game::kAreaOrder.count()) - 1;
    if (lo < 0 || hi > kLast) {
        game::objects::report_once("stage parts: a sort range leaves the order list; it is cut to the list");
        lo = lo < 0 ? 0 : lo;
        hi = hi > kLast ? kLast : hi;
    }
    for (;;) {
        const float pivot = sp::key(rdram, static_cast<std::uint32_t>((lo + hi) / 2));
        std::int32_t i = lo, j = hi;
        for (;;) {
            while (i < hi && sp::key(rdram, static_cast<std::uint32_t>(i)) < pivot) {
                i++;
            }
            while (j > lo && sp::key(rdram, static_cast<std::uint32_t>(j)) > pivot) {
                j--;
            }
            if (!(i < j)) {
                break;
            }
            const std::uint16_t a = sp::order_entry(rdram, static_cast<std::uint32_t>(i));
            sp::set_order_entry(rdram, static_cast<std::uint32_t>(i), sp::order_entry(rdram, static_cast<std::uint32_t>(j)));
            sp::set_order_entry(rdram, static_cast<std::uint32_t>(j), a);
            i++;
            j--;
        }
        if (lo < i - 1) {
            recomp::call<void>(rdram, ctx, func_8001BA68, lo, i - 1);
        }
        if (j + 1 < hi) {
            lo = j + 1;
        } else {
            return;
        }
    }
}
