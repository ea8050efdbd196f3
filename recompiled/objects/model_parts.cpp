// How an object looks: its primitive colour, render mode and scale, and the display list,
// offset, scale and rotation of single model parts or of whole levels of the part tree. The
// entry setters change nothing while the object holds no draw entries. Game thread only.
#include <algorithm>
#include <cstdint>

#include "objects/draw_entries.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "shared/game_objects.hpp"

namespace obj = game::objects;
using game::DrawEntry;
using game::GameObject;
using obj::slot_argument;

namespace {

// Entry k (u16, relative to the object's first entry) of the object in slot a0.
std::optional<DrawEntry> slot_entry(std::uint8_t* rdram, std::uint32_t a0, std::uint32_t k, const char* function) {
    const auto o = obj::slot_object(rdram, slot_argument(a0), function);
    return o ? obj::object_entry(rdram, *o, k & 0xFFFF) : std::nullopt;
}

// The entry's offset and its fixed-point translation matrix.
void set_offset(std::uint8_t* rdram, RegisterContext* ctx, const DrawEntry& e, float x, float y, float z) {
    e.set_offset(0, x);
    e.set_offset(1, y);
    e.set_offset(2, z);
    recomp::call<void>(rdram, ctx, func_800919E8, e.matrix_address(), x, y, z);
}

void reset_offset(std::uint8_t* rdram, RegisterContext* ctx, const DrawEntry& e) {
    set_offset(rdram, ctx, e, e.base_offset(0), e.base_offset(1), e.base_offset(2));
}

// A walk of the part tree from an entry at a depth: the entry, its following siblings and all
// their descendants; the change is applied to every entry at the target depth. Links that would
// walk more entries than the pool holds (a loop in damaged model data) end the walk, reported.
template <typename Change>
class TreeWalk {
public:
    TreeWalk(std::uint8_t* rdram, const GameObject& o, std::uint16_t target, Change change)
        : rdram_(rdram), object_(o), target_(target), change_(change) {}

    void walk(std::uint32_t entry, std::uint16_t depth) {
        while (visits_ < kMaxVisits) {
            const auto e = obj::object_entry(rdram_, object_, entry);
            if (!e) {
                return;
            }
            if (++visits_ == kMaxVisits) {
                obj::report_once("part tree walk: the links loop; walk ended");
                return;
            }
            if (depth == target_) {
                change_(*e);
            }
            if (e->first_child() != DrawEntry::kNone) {
                walk(e->first_child(), static_cast<std::uint16_t>(depth + 1));
            }
            if (e->sibling() == DrawEntry::kNone) {
                return;
            }
            entry = e->sibling();
        }
    }

private:
    static constexpr std::uint32_t kMaxVisits = 2048;
    std::uint8_t* rdram_;
    GameObject object_;
    std::uint16_t target_;
    Change change_;
    std::uint32_t visits_ = 0;
};

template <typename Change>
void walk_tree(std::uint8_t* rdram, const char* function, std::uint32_t a0, std::uint32_t start, std::uint32_t depth,
               std::uint32_t target, Change change) {
    if (const auto o = obj::slot_object(rdram, slot_argument(a0), function)) {
        TreeWalk<Change>(rdram, *o, static_cast<std::uint16_t>(target), change)
            .walk(start & 0xFFFF, static_cast<std::uint16_t>(depth));
    }
}

}  // namespace

// Sets the object's primitive colour.
void func_80024158(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [a0, r, g, b, a] = recomp::args<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    const std::int32_t slot = slot_argument(a0);
    if (const auto o = obj::slot_object(rdram, slot, __func__)) {
        o->set_colour(0, recomp::low_byte(r));
        o->set_colour(1, recomp::low_byte(g));
        o->set_colour(2, recomp::low_byte(b));
        o->set_colour(3, recomp::low_byte(a));
    }
    recomp::set_result(ctx, obj::slot_address(slot));
}

// Changes the object's primitive colour by signed amounts, each byte held within 0..255.
void func_80024198(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [a0, r, g, b, a] = recomp::args<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    const std::int32_t slot = slot_argument(a0);
    if (const auto o = obj::slot_object(rdram, slot, __func__)) {
        const std::uint32_t changes[4] = {r, g, b, a};
        for (std::uint32_t i = 0; i < 4; i++) {
            const auto v = static_cast<std::int16_t>(o->colour(i) + changes[i]);
            o->set_colour(i, static_cast<std::uint8_t>(std::clamp<std::int32_t>(v, 0, 255)));
        }
    }
    recomp::set_result(ctx, obj::slot_address(slot));
}

// Sets the object's default render mode and its current one.
void func_800242C0(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [a0, mode] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    const std::int32_t slot = slot_argument(a0);
    if (const auto o = obj::slot_object(rdram, slot, __func__)) {
        o->set_default_render_mode(static_cast<std::int16_t>(mode));
        o->set_render_mode(o->default_render_mode());
    }
    recomp::set_result(ctx, obj::slot_address(slot));
}

// Sets the object's scale on all three axes.
void func_80024874(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [a0, scale] = recomp::args<std::uint32_t, float>(rdram, ctx);
    const std::int32_t slot = slot_argument(a0);
    if (const auto o = obj::slot_object(rdram, slot, __func__)) {
        for (std::uint32_t i = 0; i < 3; i++) {
            o->set_scale(i, scale);
        }
    }
    recomp::set_result(ctx, obj::slot_address(slot));
}

// Sets the object's scale per axis.
void func_800248A4(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [a0, x, y, z] = recomp::args<std::uint32_t, float, float, float>(rdram, ctx);
    const std::int32_t slot = slot_argument(a0);
    if (const auto o = obj::slot_object(rdram, slot, __func__)) {
        o->set_scale(0, x);
        o->set_scale(1, y);
        o->set_scale(2, z);
    }
    recomp::set_result(ctx, obj::slot_address(slot));
}

// Gives one entry another display list.
void func_800242F0(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [a0, entry, list] = recomp::args<std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    if (const auto e = slot_entry(rdram, a0, entry, __func__)) {
        e->set_display_list(recomp::low_half(list));
    }
}

// Gives one entry back its own display list.
void func_80024348(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [a0, entry] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    if (const auto e = slot_entry(rdram, a0, entry, __func__)) {
        e->set_display_list(e->base_display_list());
    }
}

// Moves every model part that has a display list to its own list plus an offset.
void func_8002439C(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [a0, offset] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    const auto o = obj::slot_object(rdram, slot_argument(a0), __func__);
    if (!o) {
        return;
    }
    const auto root = static_cast<std::uint32_t>(o->root_count());
    for (std::int32_t j = 0; j < o->part_count(); j++) {
        if (const auto e = obj::object_entry(rdram, *o, root + static_cast<std::uint32_t>(j))) {
            if (e->base_display_list() != DrawEntry::kNone) {
                e->set_display_list(recomp::low_half(e->base_display_list() + offset));
            }
        }
    }
}

// Sets one entry's offset and matrix.
void func_8002443C(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [a0, entry, x, y, z] = recomp::args<std::uint32_t, std::uint32_t, float, float, float>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    if (const auto e = slot_entry(rdram, a0, entry, __func__)) {
        set_offset(rdram, ctx, *e, x, y, z);
    }
}

// Gives one entry back its own offset and matrix.
void func_800244C4(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [a0, entry] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    if (const auto e = slot_entry(rdram, a0, entry, __func__)) {
        reset_offset(rdram, ctx, *e);
    }
}

// Sets one entry's scale.
void func_800247E8(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [a0, entry, scale] = recomp::args<std::uint32_t, std::uint32_t, float>(rdram, ctx);
    if (const auto e = slot_entry(rdram, a0, entry, __func__)) {
        for (std::uint32_t i = 0; i < 3; i++) {
            e->set_part_scale(i, scale);
        }
    }
}

// Clears the keyframe rotation of the first part-count entries.
void func_80025AF4(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [address] = recomp::args<std::uint32_t>(rdram, ctx);
    const auto o = obj::object_at(rdram, address, __func__);
    if (!o) {
        return;
    }
    for (std::int32_t k = 0; k < o->part_count(); k++) {
        if (const auto e = obj::object_entry(rdram, *o, static_cast<std::uint32_t>(k))) {
            for (std::uint32_t i = 0; i < 3; i++) {
                e->set_anim_rotation(i, 0.0f);
            }
        }
    }
}

// Sets the offset of every entry at a depth of the part tree below a start entry.
void func_8002454C(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [a0, start, depth, target, x, y, z] =
        recomp::args<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, float, float, float>(rdram, ctx);
    recomp::Frame frame(ctx, 0x30);
    const float offset[3] = {x, y, z};
    walk_tree(rdram, __func__, a0, start, depth, target,
              [&](const DrawEntry& e) { set_offset(rdram, ctx, e, offset[0], offset[1], offset[2]); });
}

// Gives every entry at a depth of the part tree below a start entry back its own offset.
void func_800246AC(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [a0, start, depth, target] = recomp::args<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x30);
    walk_tree(rdram, __func__, a0, start, depth, target, [&](const DrawEntry& e) { reset_offset(rdram, ctx, e); });
}
