// The object contact table: emptied for the slots in use at the start of each manager update,
// then filled by a fixed schedule of tests between slot ranges. Each object's hit shape is the
// first draw entry down its chain of first children with a shape kind (a sphere or an upright
// box); a touching pair writes each object's slot into the other's entry of the other range's
// category. Behaviours read the table in the update pass that follows. Game-loop thread only.
//
// A chain of first children longer than the object's run (a loop in the model data) gives no
// shape, with one report.
#include <cmath>
#include <iterator>
#include <optional>

#include "objects/draw_entries.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/objects_records.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/character_input.hpp"
#include "shared/game_objects.hpp"
#include "shared/routines.hpp"

namespace obj = game::objects;
using game::DrawEntry;
using game::GameObject;

namespace {
namespace contacts {

constexpr std::uint16_t kNoShape = 0, kSphere = 2, kBox = 3;
constexpr std::uint32_t kExcluded = obj::kDefeatMark | obj::kCulled | obj::kNoModel;
constexpr std::uint32_t kOtherSideExcluded = obj::kDefeatMark | obj::kCulled;
// The third character's hold counter that keeps the objects of slots 20 to 39 from touching
// one another while it is held.
constexpr std::uint32_t kCharacter = 2, kHeldAction = 14;

struct Shape {
    DrawEntry entry;
    float base[3];
    float scale[3];
};

// The object's hit shape, its base point and its accumulated scale; nothing when it takes no part.
std::optional<Shape> hit_shape(std::uint8_t* rdram, const GameObject& o) {
    if (o.in_use() == 0 || (o.flags() & kExcluded) != 0 || o.first_entry() == GameObject::kNoEntries) {
        return std::nullopt;
    }
    const std::uint32_t run = o.first_entry();
    auto entry = obj::pool_entry(rdram, run & 0xFFFF);
    if (!entry) {
        return std::nullopt;
    }
    Shape shape{*entry, {o.pos(0), o.pos(1), o.pos(2)}, {}};
    for (std::uint32_t i = 0; i < 3; i++) {
        shape.scale[i] = o.scale(i) * entry->part_scale(i);
    }
    for (std::uint32_t step = 0; shape.entry.contact_shape() == kNoShape; step++) {
        const std::uint16_t child = shape.entry.first_child();
        if (child == DrawEntry::kNone) {
            return std::nullopt;
        }
        if (step >= obj::entry_count(o)) {
            obj::report_once("func_8001D52C: an object's chain of first children runs past its draw entries; no shape");
            return std::nullopt;
        }
        entry = obj::pool_entry(rdram, (run + child) & 0xFFFF);
        if (!entry) {
            return std::nullopt;
        }
        shape.entry = *entry;
        for (std::uint32_t i = 0; i < 3; i++) {
            shape.base[i] += shape.scale[i] * entry->offset(i);
            shape.scale[i] *= entry->part_scale(i);
        }
    }
    return shape;
}

bool spheres_touch(std::uint8_t* rdram, RegisterContext* ctx, const Shape& a, const Shape& b) {
    const float dx = b.base[0] - a.base[0], dy = b.base[1] - a.base[1], dz = b.base[2] - a.base[2];
    const float d = game::square_root(rdram, ctx, dz * dz + (dy * dy + dx * dx));
    const float ra = a.entry.contact_size(0) * a.scale[0], rb = b.entry.contact_size(0) * b.scale[0];
    return std::fabs(d) < ra + rb;
}

// A's point against B's box: strictly inside across, and the heights overlapping (edges count).
bool point_in_box(const Shape& a, float a_height_base, const Shape& b) {
    const float half_x = b.entry.contact_size(0) * b.scale[0], half_z = b.entry.contact_size(2) * b.scale[2];
    const float b_height = b.entry.contact_size(1) * b.scale[1], a_height = a.entry.contact_size(1) * a.scale[1];
    const float bx = b.base[0], by = b.base[1], bz = b.base[2], ax = a.base[0], az = a.base[2];
    if (!(bx - half_x < ax && ax < bx + half_x && bz - half_z < az && az < bz + half_z)) {
        return false;
    }
    const float ay = a_height_base;
    return (ay + a_height >= by && by + b_height >= ay) || (by <= ay && ay <= by + b_height);
}

}  // namespace contacts
}  // namespace

// Empties the contact entries of every slot in use.
void func_8001CF5C(std::uint8_t* rdram, RegisterContext*) {
    for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(obj::kSlotCount); s++) {
        if (GameObject::element(rdram, game::kGameObjects, s).in_use() == 0) {
            continue;
        }
        for (std::uint32_t c = 0; c < obj::kContactEntries; c++) {
            obj::set_contact(rdram, static_cast<std::int32_t>(s), c, obj::kNoContact);
        }
    }
}

// Tests every object of slots [a0, a1) against every object of [a2, a3): a touching pair writes
// B's slot into A's category sp+0x14 and A's slot into B's category sp+0x10.
void func_8001D52C(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [first_a, end_a, first_b, end_b, b_category, a_category] =
        recomp::args<std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x58);
    const bool owner_test = b_category == 0 && a_category == 4;
    for (std::uint32_t a = first_a; a < end_a && a < static_cast<std::uint32_t>(obj::kSlotCount); a++) {
        const GameObject object_a = GameObject::element(rdram, game::kGameObjects, a);
        const auto shape_a = contacts::hit_shape(rdram, object_a);
        if (!shape_a || shape_a->entry.contact_shape() != contacts::kSphere) {
            continue;
        }
        for (std::uint32_t b = first_b; b < end_b && b < static_cast<std::uint32_t>(obj::kSlotCount); b++) {
            const GameObject object_b = GameObject::element(rdram, game::kGameObjects, b);
            if (b == a || (owner_test && object_b.vars(1) == a) || (object_b.in_use() & 1) == 0 ||
                (object_b.flags() & contacts::kOtherSideExcluded) != 0) {
                continue;
            }
            const auto shape_b = contacts::hit_shape(rdram, object_b);
            if (!shape_b) {
                continue;
            }
            bool touch = false;
            if (shape_b->entry.contact_shape() == contacts::kSphere) {
                touch = contacts::spheres_touch(rdram, ctx, *shape_a, *shape_b);
            } else if (shape_b->entry.contact_shape() == contacts::kBox) {
                touch = contacts::point_in_box(*shape_a, object_a.pos(1), *shape_b);
            }
            if (touch) {
                obj::set_contact(rdram, a, a_category, static_cast<std::int16_t>(b));
                obj::set_contact(rdram, b, b_category, static_cast<std::int16_t>(a));
            }
        }
    }
}

// The manager's contact schedule: players against the other ranges, then the enemies of slots 20
// to 39 against players, followers and (unless the third character holds its action) each other.
void func_8001D400(std::uint8_t* rdram, RegisterContext* ctx) {
    recomp::Frame frame(ctx, 0x20);
    struct Test {
        std::uint32_t first_a, end_a, first_b, end_b, b_category, a_category;
    };
    static constexpr Test kSchedule[] = {
        {0, 4, 86, 118, 0, 5}, {0, 4, 0, 4, 0, 0},    {0, 4, 4, 20, 0, 1},   {0, 4, 76, 86, 0, 4},
        {0, 4, 220, 240, 0, 8}, {20, 40, 0, 4, 2, 0}, {20, 40, 76, 86, 2, 4}, {20, 40, 20, 40, 2, 2},
    };
    for (std::size_t i = 0; i < std::size(kSchedule); i++) {
        const Test& t = kSchedule[i];
        if (i + 1 == std::size(kSchedule)) {
            const auto input = game::character_input(rdram, contacts::kCharacter);
            if (input && input->hold(contacts::kHeldAction) != 0) {
                continue;
            }
        }
        recomp::call<void>(rdram, ctx, func_8001D52C, t.first_a, t.end_a, t.first_b, t.end_b, t.b_category, t.a_category);
    }
}
