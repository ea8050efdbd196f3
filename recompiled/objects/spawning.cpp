// Creating and destroying objects: spawns into a kind's slot range or a given slot (with the
// shadow child), the initialisation of a slot from its type, the object's run of draw entries
// from the draw pool, and freeing objects singly, with their children, or by group. Game thread
// only (behaviours, placement lists, the game modes' set-up and the object manager call them).
#include <cstdint>
#include <string>

#include "objects/draw_entries.hpp"
#include "port_hooks/cheat_hooks.hpp"
#include "port_hooks/draw_distance_hooks.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/game_functions.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace obj = game::objects;
using game::DrawEntry;
using game::GameObject;
using game::GameObjectTypeInfo;
using obj::slot_argument;

namespace {

constexpr std::uint32_t kFirstAnimatedType = 90, kLastAnimatedType = 126;
// Children freed with their parents: deeper chains (a loop in the links) stop there.
constexpr std::uint32_t kMaxChildDepth = obj::kSlotCount;

struct Placement {
    float x, y, z, rx, ry, rz;
};

GameObjectTypeInfo type_info(std::uint8_t* rdram, std::uint32_t type) {
    return GameObjectTypeInfo::element(rdram, game::kGameObjectTypes, type & 0xFFFF);
}

void free_object(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, std::uint32_t depth) {
    if (slot == GameObject::kNoObject) {
        return;
    }
    const auto o = obj::slot_object(rdram, slot, "func_80023FCC");
    if (!o) {
        return;
    }
    // A slot that is already free holds no run: its stale link would hand records back to the
    // pool a second time and move other objects' runs.
    if (o->in_use() != 0 && o->first_entry() != GameObject::kNoEntries && (o->flags() & obj::kNoModel) == 0) {
        recomp::call<void>(rdram, ctx, func_8001F878, o->first_entry() & 0xFFFF, obj::entry_count(*o));
    }
    o->set_in_use(0);
    o->set_flags(obj::kReleased);
    o->set_anim_mode(0);
    for (std::uint32_t i = 0; i < obj::kContactEntries; i++) {
        obj::set_contact(rdram, slot, i, obj::kNoContact);
    }
    if (o->child() != GameObject::kNoObject) {
        if (depth + 1 >= kMaxChildDepth || o->child() == slot) {
            obj::report_once("func_80023FCC: the object's child links loop; the chain is freed no further");
            return;
        }
        free_object(rdram, ctx, o->child(), depth + 1);
    }
}

// The slot initialised and given its draw entries; -1 (the slot freed again) when the pool had
// no room for them.
std::int32_t set_up(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, std::uint32_t type, const Placement& p) {
    recomp::call<std::int32_t>(rdram, ctx, func_80023A58, slot, type, p.x, p.y, p.z, p.rx, p.ry, p.rz);
    const auto o = GameObject::element(rdram, game::kGameObjects, static_cast<std::uint32_t>(slot));
    if ((o.flags() & obj::kNoModel) == 0) {
        recomp::call<std::int32_t>(rdram, ctx, func_80023C04, slot);
        if (o.first_entry() == GameObject::kNoEntries) {
            game::free_object(rdram, ctx, slot);
            return -1;
        }
    }
    return slot;
}

// The shadow child under a new object, unless its type has none; a failed spawn leaves none.
void attach_shadow(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const Placement& p, bool scaled) {
    const auto parent = GameObject::element(rdram, game::kGameObjects, static_cast<std::uint32_t>(slot));
    if ((parent.flags() & obj::kNoShadow) != 0) {
        return;
    }
    const std::int32_t shadow_slot = recomp::call<std::int32_t>(rdram, ctx, func_80023644, game::kinds::kEffects,
                                                                game::types::kShadow, p.x, p.y, p.z, 0.0f, 0.0f, 0.0f);
    if (shadow_slot == -1) {
        return;  // no room for a shadow: the object goes without one
    }
    const auto shadow = obj::slot_object(rdram, shadow_slot, "func_80023644");
    if (!shadow) {
        return;
    }
    shadow->set_vars(0, static_cast<std::uint32_t>(slot));
    const auto info = type_info(rdram, parent.type());
    const float scale = scaled ? info.scale() * info.shadow_factor() : info.shadow_factor();
    for (std::uint32_t i = 0; i < 3; i++) {
        shadow->set_scale(i, scale);
    }
    parent.set_child(static_cast<std::int16_t>(shadow_slot));
    if ((shadow->flags() & obj::kCulled) == 0) {
        recomp::call<void>(rdram, ctx, func_80028D80, shadow_slot);
    }
}

// Animated types start their animation; during a freeze they start suspended and released.
void start_type_animation(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot) {
    const auto o = GameObject::element(rdram, game::kGameObjects, static_cast<std::uint32_t>(slot));
    if (o.type() < kFirstAnimatedType || o.type() > kLastAnimatedType) {
        return;
    }
    const auto start = game::GameObjectAnimStart::element(rdram, game::kGameObjectAnimStarts, o.type() - kFirstAnimatedType);
    if (start.bank() != game::GameObjectAnimStart::kNoBank) {
        o.set_anim_mode(2);
        o.set_anim_bank(start.bank());
        game::set_animation(rdram, ctx, slot, start.animation());
        if (o.first_entry() != GameObject::kNoEntries) {
            recomp::call<void>(rdram, ctx, func_80074D24, o.address());
        }
    }
    if (game::kFreezeTimer.load(rdram) != 0) {
        o.set_flags(o.flags() | obj::kSuspended | obj::kReleased);
    }
}

// The first slot of the kind that is free and past its reuse cooldown, or -1.
std::int32_t free_slot_of_kind(std::uint8_t* rdram, std::uint32_t kind) {
    if (kind >= game::kGameObjectKindRanges.count()) {
        obj::report_once("object spawn: a kind without a slot range",
                         "object spawn: kind " + std::to_string(kind) + " has no slot range; nothing spawned");
        return -1;
    }
    const auto range = game::GameObjectKindRange::element(rdram, game::kGameObjectKindRanges, kind);
    for (std::int32_t slot = range.first(); slot < range.end() && slot < obj::kSlotCount; slot++) {
        const auto o = GameObject::element(rdram, game::kGameObjects, static_cast<std::uint32_t>(slot));
        if (o.in_use() == 0 && o.reuse_cooldown() == 0) {
            return slot;
        }
    }
    return -1;
}

std::int32_t spawn(std::uint8_t* rdram, RegisterContext* ctx, bool with_shadow) {
    const auto [kind, type, x, y, z, rx, ry, rz] =
        recomp::args<std::uint32_t, std::uint32_t, float, float, float, float, float, float>(rdram, ctx);
    const Placement p{x, y, z, rx, ry, rz};
    recomp::Frame frame(ctx, 0x40);
    std::int32_t slot = free_slot_of_kind(rdram, kind & 0xFFFF);
    if (slot != -1) {
        slot = set_up(rdram, ctx, slot, type, p);
    }
    if (slot != -1) {
        if (with_shadow) {
            attach_shadow(rdram, ctx, slot, p, true);
        }
        start_type_animation(rdram, ctx, slot);
    }
    return slot;
}

}  // namespace

// Spawns an object of a kind and type at a place; returns its slot or -1.
void func_80023498(std::uint8_t* rdram, RegisterContext* ctx) { recomp::set_result(ctx, spawn(rdram, ctx, false)); }

// Spawns an object with its shadow (the common spawn); returns its slot or -1.
void func_80023644(std::uint8_t* rdram, RegisterContext* ctx) { recomp::set_result(ctx, spawn(rdram, ctx, true)); }

// Spawns an object with its shadow into a given free slot; returns the slot or -1.
void func_800238B0(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [a0, type, x, y, z, rx, ry, rz] =
        recomp::args<std::uint32_t, std::uint32_t, float, float, float, float, float, float>(rdram, ctx);
    const Placement p{x, y, z, rx, ry, rz};
    recomp::Frame frame(ctx, 0x40);
    std::int32_t slot = slot_argument(a0);
    const auto o = obj::slot_object(rdram, slot, __func__);
    if (!o || o->in_use() != 0) {
        slot = -1;
    } else {
        slot = set_up(rdram, ctx, slot, type, p);
    }
    if (slot != -1) {
        attach_shadow(rdram, ctx, slot, p, false);
    }
    recomp::set_result(ctx, slot);
}

// Initialises a slot as a new object of a type at a place.
void func_80023A58(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [a0, type, x, y, z, rx, ry, rz] =
        recomp::args<std::uint32_t, std::uint32_t, float, float, float, float, float, float>(rdram, ctx);
    const std::int32_t slot = slot_argument(a0);
    recomp::set_result(ctx, slot);
    const auto o = obj::slot_object(rdram, slot, __func__);
    if (!o) {
        return;
    }
    const auto info = type_info(rdram, type);
    o->set_in_use(GameObject::kInUseMark);
    o->set_type(recomp::low_half(type));
    const float place[3] = {x, y, z}, turn[3] = {rx, ry, rz};
    for (std::uint32_t i = 0; i < 3; i++) {
        o->set_pos(i, place[i]);
        o->set_previous_pos(i, place[i] + 1.0f);
        o->set_rotation(i, turn[i]);
        o->set_scale(i, info.scale());
        o->set_velocity(i, 0.0f);
    }
    o->set_model_number(info.model());
    o->set_part_count(info.part_count());
    o->set_root_count(info.root_count());
    o->set_part_descriptions(info.part_descriptions());
    o->set_default_render_mode(info.render_mode());
    o->set_render_mode(info.render_mode());
    o->set_type_word(info.type_word());
    o->set_callback(info.callback());
    o->set_flags(info.flags());
    o->set_hit_points(zentorik::cheats::filter_health_store(rdram, o->hit_points_address(), info.hit_points()));
    o->set_state(0);
    o->set_word08(0);
    o->set_texture_override(0);
    o->set_draw_hook(0);
    o->set_first_entry(GameObject::kNoEntries);
    o->set_contact_damage(10);
    o->set_reuse_cooldown(2);
    for (std::uint32_t i = 0; i < 4; i++) {
        o->set_colour(i, 255);
    }
    o->set_anim_mode(0);
    o->set_anim_frame(0);
    o->set_anim_speed(128);
    o->set_child(GameObject::kNoObject);
    o->set_group(0);
    for (std::uint32_t i = 0; i < GameObject::kVarsCount; i++) {
        o->set_vars(i, 0);
    }
    recomp::store_u8(rdram, game::kDefeatStyles + static_cast<std::uint32_t>(slot), 0);
}

// Gives the object its run of draw entries from the pool: the chained roots, then one entry per
// part description. Returns the slot, -1 when the pool is short, -2 when it holds entries.
void func_80023C04(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [a0] = recomp::args<std::uint32_t>(rdram, ctx);
    const std::int32_t slot = slot_argument(a0);
    recomp::Frame frame(ctx, 0x30);
    const auto o = obj::slot_object(rdram, slot, __func__);
    if (!o) {
        recomp::set_result(ctx, -1);
        return;
    }
    if (o->first_entry() != GameObject::kNoEntries) {
        recomp::set_result(ctx, -2);
        return;
    }
    const std::int32_t first = recomp::call<std::int32_t>(rdram, ctx, func_8001F7FC, obj::entry_count(*o));
    zentorik::draw_distance::log_allocation_failure(rdram, o->address(), first);
    if (first == -1) {
        o->set_flags(o->flags() | obj::kCulled);
        recomp::set_result(ctx, -1);
        return;
    }
    o->set_first_entry(static_cast<std::uint32_t>(first));
    const auto roots = static_cast<std::uint32_t>(o->root_count());
    const auto fill = [&](const DrawEntry& e, std::uint16_t attribute, std::uint16_t list, const float offset[3]) {
        e.set_attribute(attribute);
        e.set_display_list(list);
        e.set_base_display_list(list);
        for (std::uint32_t i = 0; i < 3; i++) {
            e.set_offset(i, offset[i]);
            e.set_base_offset(i, offset[i]);
            e.set_anim_translation(i, 0.0f);
            e.set_anim_rotation(i, 0.0f);
            e.set_part_scale(i, 1.0f);
            e.set_spare(i, 0.0f);
        }
        e.set_tile_list(0);
        e.set_tile_images(0);
        for (std::uint32_t i = 0; i < 4; i++) {
            e.set_part_colour(i, 255);
        }
        for (std::uint32_t i = 0; i < 6; i++) {
            e.set_anim_step(i, 0.0f);
        }
        recomp::call<void>(rdram, ctx, func_800919E8, e.matrix_address(), offset[0], offset[1], offset[2]);
    };
    const auto relink = [&](std::uint16_t part) {
        return part == DrawEntry::kNone ? part : static_cast<std::uint16_t>(part + roots);
    };
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    for (std::uint32_t k = 0; k < roots; k++) {
        if (const auto e = obj::object_entry(rdram, *o, k)) {
            e->set_sibling(DrawEntry::kNone);
            e->set_first_child(static_cast<std::uint16_t>(k + 1));
            e->set_contact_shape(0);
            for (std::uint32_t i = 0; i < 3; i++) {
                e->set_contact_size(i, 0.0f);
            }
            fill(*e, DrawEntry::kRootAttribute, DrawEntry::kNone, origin);
        }
    }
    for (std::int32_t j = 0; j < o->part_count(); j++) {
        const std::uint32_t at = o->part_descriptions() + game::PartDescription::kSize * static_cast<std::uint32_t>(j);
        const auto e = obj::object_entry(rdram, *o, roots + static_cast<std::uint32_t>(j));
        if (!recomp::console_memory_range_valid(at, game::PartDescription::kSize)) {
            obj::report_once("func_80023C04: a part description lies outside the console's memory; part left empty");
            continue;
        }
        if (!e) {
            continue;
        }
        const game::PartDescription d(rdram, at);
        e->set_sibling(relink(d.sibling()));
        e->set_first_child(relink(d.first_child()));
        e->set_contact_shape(d.contact_shape());
        for (std::uint32_t i = 0; i < 3; i++) {
            e->set_contact_size(i, d.contact_size(i));
        }
        const float offset[3] = {d.offset(0), d.offset(1), d.offset(2)};
        fill(*e, d.attribute(), d.display_list(), offset);
    }
    if (const auto e = obj::object_entry(rdram, *o, 0)) {
        for (std::uint32_t i = 0; i < 3; i++) {
            e->set_anim_translation(i, o->pos(i));
            e->set_anim_rotation(i, o->rotation(i));
        }
    }
    o->set_flags(o->flags() & ~obj::kCulled);
    recomp::set_result(ctx, slot);
}

// Frees an object (slot -1: nothing), its draw entries and its child.
void func_80023FCC(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [a0] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    free_object(rdram, ctx, slot_argument(a0), 0);
}

// Frees every object in use of a group.
void func_800240CC(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [a0] = recomp::args<std::uint32_t>(rdram, ctx);
    const auto group = static_cast<std::int16_t>(a0 & 0xFFFF);
    recomp::Frame frame(ctx, 0x20);
    for (std::int32_t slot = 0; slot < obj::kSlotCount; slot++) {
        const auto o = GameObject::element(rdram, game::kGameObjects, static_cast<std::uint32_t>(slot));
        if (o.in_use() != 0 && static_cast<std::int16_t>(o.group()) == group) {
            game::free_object(rdram, ctx, slot);
        }
    }
}
