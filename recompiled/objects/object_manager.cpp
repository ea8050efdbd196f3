// The per-frame object manager: every live object's behaviour callback in the fixed order of the
// object kinds, animation steps and render modes, the distance from the camera with culling by
// the draw limit, and the steps around them (billboard angles, contacts, the triangle effect
// list, root placement, owner counts, light fades, split-height render modes, the defeat switch
// and the global light). The play modes' update and the scene modes' pre-draw run it once per
// frame on the game-loop thread; callbacks it runs may spawn, free and change objects.
//
// Bounds the game data leaves open: the kind order list is read for at most 256 kinds, a kind
// without a slot range is skipped, and slots past 255 are never visited (each reported once).
#include <string>

#include "objects/draw_entries.hpp"
#include "port_hooks/draw_distance_hooks.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/objects_records.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/game_objects.hpp"
#include "shared/routines.hpp"
#include "world/lights.hpp"

namespace obj = game::objects;
using game::GameObject;

namespace {
namespace manager {

constexpr std::uint16_t kEndOfKinds = 0xFFFF;
constexpr std::uint32_t kMaxKindOrder = 256;
constexpr std::int16_t kTintedRenderMode = 20, kKeepsRenderMode = 21;
constexpr std::uint8_t kOpaque = 255;
constexpr std::int16_t kAnimationScript = 2;
constexpr float kWithinAnyLimit = 100.0f;
// Split-height render modes: the ranges that switch, and the step between a mode and its other side.
constexpr std::int16_t kFirstSplitMode = 15, kLastSplitModeAbove = 29, kSplitStep = 8;
constexpr std::int16_t kNeverSplit = 22, kNeverSplitBelow = 31;

GameObject slot_object(std::uint8_t* rdram, std::uint32_t s) { return GameObject::element(rdram, game::kGameObjects, s); }

bool at_or_above_threshold(std::uint8_t* rdram, const GameObject& o) {
    return static_cast<std::int16_t>(o.group()) >= game::kObjectGroupThreshold.load(rdram);
}

bool holds_run(const GameObject& o) {
    return (o.flags() & obj::kNoModel) == 0 && o.first_entry() != GameObject::kNoEntries;
}

void run_behaviour(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o, std::int32_t slot) {
    for (std::uint32_t i = 0; i < 3; i++) {
        o.set_previous_pos(i, o.pos(i));
    }
    if (o.callback() != 0 && (o.flags() & obj::kSuspended) == 0) {
        recomp::call_address<void>(rdram, ctx, o.callback(), slot);
    }
}

// A tinted or translucent object draws with the tinted mode unless its type keeps its own.
void refresh_render_mode(const GameObject& o) {
    const bool opaque = o.colour(3) == kOpaque && o.colour(0) == kOpaque && o.colour(1) == kOpaque &&
                        o.colour(2) == kOpaque;
    if (opaque) {
        o.set_render_mode(o.default_render_mode());
    } else if (o.default_render_mode() != kKeepsRenderMode) {
        o.set_render_mode(kTintedRenderMode);
    }
}

void update_slot(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t s) {
    const GameObject o = slot_object(rdram, s);
    const auto slot = static_cast<std::int32_t>(s);
    if (o.in_use() == 0) {
        if (o.reuse_cooldown() != 0) {
            o.set_reuse_cooldown(static_cast<std::uint8_t>(o.reuse_cooldown() - 1));
        }
        return;
    }
    if (!holds_run(o)) {
        if (at_or_above_threshold(rdram, o)) {
            run_behaviour(rdram, ctx, o, slot);
        }
        return;
    }
    if ((o.flags() & obj::kCulled) != 0 || !at_or_above_threshold(rdram, o)) {
        return;
    }
    run_behaviour(rdram, ctx, o, slot);
    if ((o.flags() & obj::kReleased) == 0 && o.anim_mode() == kAnimationScript) {
        recomp::call<void>(rdram, ctx, func_80074840, slot);
    }
    refresh_render_mode(o);
}

// Every listed kind's slots in list order; the kind's end is read again for every slot, so a
// callback that changes the ranges changes the running loop.
void update_pass(std::uint8_t* rdram, RegisterContext* ctx) {
    for (std::uint32_t k = 0;; k++) {
        if (k == kMaxKindOrder) {
            obj::report_once("func_8001DAC8: the object kind order list has no end mark; its first 256 kinds run");
            return;
        }
        const std::uint16_t kind = recomp::load_u16(rdram, game::kObjectKindOrder + 2 * k);
        if (kind == kEndOfKinds) {
            return;
        }
        if (kind >= game::kGameObjectKindRanges.count()) {
            obj::report_once("func_8001DAC8: an object kind without a slot range",
                             "func_8001DAC8: object kind " + std::to_string(kind) + " has no slot range; skipped");
            continue;
        }
        const auto range = game::GameObjectKindRange::element(rdram, game::kGameObjectKindRanges, kind);
        for (std::uint32_t s = range.first(); s < range.end(); s++) {
            if (s >= static_cast<std::uint32_t>(obj::kSlotCount)) {
                obj::report_once("func_8001DAC8: an object kind past slot 255",
                                 "func_8001DAC8: object kind " + std::to_string(kind) + " reaches past slot 255; cut there");
                break;
            }
            update_slot(rdram, ctx, s);
        }
    }
}

float draw_limit(std::uint8_t* rdram, const GameObject& o, float distance) {
    const std::uint32_t flags = o.flags();
    if ((flags & obj::kNeverCulled) != 0 || game::kCullOverride.load(rdram) != 0) {
        return distance + kWithinAnyLimit;
    }
    const float limit =
        recomp::load_f32(rdram, (flags & obj::kShortLimit) != 0 ? game::kCullLimitFlagged : game::kCullLimitDefault);
    return zentorik::draw_distance::scale_object_distance(limit, flags);
}

void measure_slot(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t s) {
    const GameObject o = slot_object(rdram, s);
    if (o.in_use() == 0 || !at_or_above_threshold(rdram, o)) {
        return;
    }
    const auto slot = static_cast<std::int32_t>(s);
    const game::CameraState camera(rdram, game::kCameraState);
    const float dx = o.pos(0) - camera.eye(0), dy = o.pos(1) - camera.eye(1), dz = o.pos(2) - camera.eye(2);
    const float distance = game::square_root(rdram, ctx, (dy * dy + dx * dx) + dz * dz);
    o.set_camera_distance(distance);
    const float limit = draw_limit(rdram, o, distance);
    if ((o.flags() & obj::kNoModel) != 0) {
        return;
    }
    if (limit < distance) {
        if ((o.flags() & obj::kFreedWhenFar) != 0) {
            game::free_object(rdram, ctx, slot);
        } else if ((o.flags() & obj::kCulled) == 0) {
            o.set_flags(o.flags() | obj::kCulled);
            recomp::call<void>(rdram, ctx, func_8001F878, o.first_entry() & 0xFFFF, obj::entry_count(o) & 0xFFFF);
            o.set_first_entry(GameObject::kNoEntries);
        }
        return;
    }
    if ((o.flags() & obj::kCulled) != 0) {
        recomp::call<std::int32_t>(rdram, ctx, func_80023C04, slot);
        if (o.callback() == obj::kShadowPlacer && o.first_entry() != GameObject::kNoEntries) {
            recomp::call<void>(rdram, ctx, func_80028D80, slot);
        }
    }
}

// The horizontal component of the view that the billboard pitch measures against: the view
// quadrant's dominant axis (the far quadrants measure target minus eye, the same truncation
// negated).
bool quadrant_component(std::int16_t quadrant_angle, std::int32_t along_z, std::int32_t along_x, std::int32_t& out) {
    if (quadrant_angle < 0) {
        return false;
    }
    if (quadrant_angle < 90) {
        out = along_z;
    } else if (quadrant_angle < 180) {
        out = along_x;
    } else if (quadrant_angle < 270) {
        out = -along_z;
    } else {
        out = -along_x;
    }
    return true;
}

}  // namespace manager
}  // namespace

// The object manager's frame: the diagnostics snapshot, then (unless frozen, and on every n-th
// frame) the steps, the update and distance passes and the steps after them.
void func_8001DAC8(std::uint8_t* rdram, RegisterContext* ctx) {
    recomp::Frame frame(ctx, 0x30);
    zentorik::draw_distance::log_pool_snapshot(rdram);
    if (game::kObjectFreeze.load(rdram) != 0) {
        return;
    }
    const auto countdown = static_cast<std::int16_t>(game::kObjectUpdateCountdown.load(rdram) - 1);
    game::kObjectUpdateCountdown.store(rdram, countdown);
    if (countdown > 0) {
        return;
    }
    game::kObjectUpdateCountdown.store(rdram, game::kObjectUpdateInterval.load(rdram));

    recomp::call<void>(rdram, ctx, func_8001E6D4);
    recomp::call<void>(rdram, ctx, func_8001CF5C);
    recomp::call<void>(rdram, ctx, func_8001D400);
    recomp::call<void>(rdram, ctx, func_8001CE84);
    manager::update_pass(rdram, ctx);
    for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(obj::kSlotCount); s++) {
        manager::measure_slot(rdram, ctx, s);
    }
    recomp::call<void>(rdram, ctx, func_8001E8A8);
    recomp::call<void>(rdram, ctx, func_8001E63C);
    recomp::call<void>(rdram, ctx, func_8001E3F8);
    recomp::call<void>(rdram, ctx, func_8001E4B4);
    recomp::call<void>(rdram, ctx, func_8001E2C0);
    game::lights::step_global_light(rdram);
}

// The billboard angles from the camera: the yaw of the view, and its pitch against the view
// quadrant's dominant horizontal axis.
void func_8001E6D4(std::uint8_t* rdram, RegisterContext* ctx) {
    recomp::Frame frame(ctx, 0x20);
    const game::CameraState camera(rdram, game::kCameraState);
    const std::int32_t along_z = recomp::trunc_to_s32(camera.eye(2) - camera.target(2));
    const std::int32_t along_x = recomp::trunc_to_s32(camera.eye(0) - camera.target(0));
    const std::int32_t yaw = game::vector_heading(rdram, ctx, along_z, along_x);
    game::kBillboardYaw.store(rdram, static_cast<std::int16_t>(yaw));
    auto quadrant = static_cast<std::int16_t>(yaw + 45);
    if (quadrant > 359) {
        quadrant = static_cast<std::int16_t>(quadrant - 360);
    }
    std::int32_t horizontal = 0;
    if (!manager::quadrant_component(quadrant, along_z, along_x, horizontal)) {
        return;
    }
    const std::int32_t rise = recomp::trunc_to_s32(camera.target(1) - camera.eye(1));
    const std::int32_t pitch = game::vector_heading(rdram, ctx, horizontal, rise);
    game::kBillboardPitch.store(rdram, static_cast<std::int16_t>(pitch));
}

// Copies every drawn object's position and rotation into its run's first draw entry.
void func_8001E8A8(std::uint8_t* rdram, RegisterContext*) {
    for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(obj::kSlotCount); s++) {
        const GameObject o = manager::slot_object(rdram, s);
        if (o.in_use() == 0 || (o.flags() & (obj::kNoModel | obj::kCulled)) != 0 || o.first_entry() == GameObject::kNoEntries) {
            continue;
        }
        if (const auto root = obj::pool_entry(rdram, o.first_entry() & 0xFFFF)) {
            for (std::uint32_t i = 0; i < 3; i++) {
                root->set_anim_translation(i, o.pos(i));
                root->set_anim_rotation(i, o.rotation(i));
            }
        }
    }
}

// Render modes by the split height: an object on the camera's side of it draws with its type's
// mode plus 8, one on the other side with the type's mode.
void func_8001E4B4(std::uint8_t* rdram, RegisterContext*) {
    const float level = game::lights::split_level(rdram);
    const bool camera_above = level < game::CameraState(rdram, game::kCameraState).eye(1);
    for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(obj::kSlotCount); s++) {
        const GameObject o = manager::slot_object(rdram, s);
        if (o.in_use() == 0) {
            continue;
        }
        const std::int16_t mode = o.default_render_mode();
        const bool object_above = level < o.pos(1);
        const auto shifted = static_cast<std::int16_t>(mode + manager::kSplitStep);
        if (camera_above) {
            if (mode >= manager::kFirstSplitMode && mode <= manager::kLastSplitModeAbove && mode != manager::kNeverSplit) {
                o.set_render_mode(object_above ? shifted : mode);
            }
        } else if (mode >= manager::kFirstSplitMode && mode != manager::kNeverSplit && mode != manager::kNeverSplitBelow) {
            o.set_render_mode(object_above ? mode : shifted);
        }
    }
}
