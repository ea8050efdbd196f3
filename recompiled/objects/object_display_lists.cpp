// The object display-list builder: once per frame it decides which objects are drawn (group
// threshold, hidden flag, draw limit, view cone), bins them by render mode, orders the bins by
// camera distance and emits each object (render mode, colour, draw callback, lights, model), then
// the triangle effects in batches. The frame draw callback calls it on the game-loop thread while
// it fills the GfxFrame's list; draw callbacks it runs append at the same cursor word.
//
// Bounds: the objects stay within the frame's list (see objects/object_list.hpp): an object that no
// longer fits is taken back out of the list and no further object is drawn that frame (reported
// once). An object without draw entries (its first entry 0xFFFF, or a position past the pool such
// as a failed take's -1) gets no model walk; a render mode past the 32 bins is not drawn; the
// triangle effect list is read for at most its 128 entries and 512 vertices (each reported once).
#include <string>

#include "objects/object_lights.hpp"
#include "objects/object_list.hpp"
#include "port_hooks/draw_distance_hooks.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/sdk_records.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/game_objects.hpp"
#include "shared/gbi.hpp"
#include "shared/routines.hpp"

namespace gbi = game::gbi;
namespace obj = game::objects;
using game::GameObject;

namespace {
namespace object_drawing {

constexpr std::uint32_t kRenderModes = 32;
constexpr std::int16_t kTwoSided = 2;
constexpr std::uint8_t kOpaque = 255;
constexpr float kConeScale = 100.0f, kConeEdge = 70.0f, kWithinAnyLimit = 100.0f;
constexpr std::uint8_t kPaused = 1;

// Triangle effects.
constexpr std::uint32_t kEffectEntries = 128, kEffectVertices = 512, kEffectEntryBytes = 5;
constexpr std::uint32_t kBatchVertices = 16;
constexpr std::uint32_t kLoadModelView = gbi::matrix(gbi::kMatrixModelView | gbi::kMatrixLoad | gbi::kMatrixNoPush);
constexpr std::uint32_t kAllGeometry = gbi::kGeometryZBuffer | gbi::kGeometryShade | gbi::kGeometrySmooth |
                                      gbi::kGeometryCullFront | gbi::kGeometryCullBack | gbi::kGeometryFog |
                                      gbi::kGeometryLighting | gbi::kGeometryTextureGen | gbi::kGeometryTextureGenLinear;
constexpr std::uint32_t kShadedDepth = gbi::kGeometryZBuffer | gbi::kGeometryShade | gbi::kGeometrySmooth;
constexpr std::uint32_t kEffectRenderMode = 0x00552038, kWhite = 0xFFFFFFFF;  // opaque with depth, no image read

std::uint16_t count_of(std::uint8_t* rdram, std::uint32_t mode) { return game::kRenderModeCounts.load(rdram, mode); }
std::uint16_t start_of(std::uint8_t* rdram, std::uint32_t mode) { return game::kRenderModeStarts.load(rdram, mode); }
void set_count(std::uint8_t* rdram, std::uint32_t mode, std::uint32_t v) {
    game::kRenderModeCounts.store(rdram, mode, recomp::low_half(v));
}
void set_start(std::uint8_t* rdram, std::uint32_t mode, std::uint32_t v) {
    game::kRenderModeStarts.store(rdram, mode, recomp::low_half(v));
}
std::uint32_t listed(std::uint8_t* rdram, std::int32_t position) {
    return recomp::load_u32(rdram, game::kObjectDrawList + 4 * static_cast<std::uint32_t>(position));
}
float key_at(std::uint8_t* rdram, std::int32_t position) {
    return GameObject(rdram, listed(rdram, position)).camera_distance();
}

// The game's quicksort of list positions lo..hi by camera distance, the middle entry as pivot.
// The scans stop at the ends of the range, which only matters for keys that compare with nothing
// (a NaN distance).
void sort_by_distance(std::uint8_t* rdram, std::int32_t lo, std::int32_t hi, bool nearest_first) {
    while (lo < hi) {
        const float pivot = key_at(rdram, (lo + hi) / 2);
        const auto before = [&](float key) { return nearest_first ? key < pivot : key > pivot; };
        const auto after = [&](float key) { return nearest_first ? key > pivot : key < pivot; };
        std::int32_t i = lo - 1, j = hi + 1;
        for (;;) {
            do {
                i++;
            } while (i < hi && before(key_at(rdram, i)));
            do {
                j--;
            } while (j > lo && after(key_at(rdram, j)));
            if (i >= j) {
                break;
            }
            const std::uint32_t a = listed(rdram, i), b = listed(rdram, j);
            recomp::store_u32(rdram, game::kObjectDrawList + 4 * static_cast<std::uint32_t>(i), b);
            recomp::store_u32(rdram, game::kObjectDrawList + 4 * static_cast<std::uint32_t>(j), a);
        }
        sort_by_distance(rdram, lo, i - 1, nearest_first);
        lo = j + 1;
    }
}

void sort_call(std::uint8_t* rdram, RegisterContext* ctx, bool nearest_first, std::uint32_t first, std::uint32_t count) {
    if (count >= 2) {
        recomp::call<void>(rdram, ctx, nearest_first ? func_800219B8 : func_800217E0, first, first + count - 1);
    }
}

// The view direction from eye to target and its length.
struct View {
    float eye[3], d[3], length;
};

View view_of(std::uint8_t* rdram, RegisterContext* ctx) {
    const game::CameraState camera(rdram, game::kCameraState);
    View v{};
    for (std::uint32_t i = 0; i < 3; i++) {
        v.eye[i] = camera.eye(i);
        v.d[i] = camera.target(i) - camera.eye(i);
    }
    v.length = game::square_root(rdram, ctx, (v.d[0] * v.d[0] + v.d[1] * v.d[1]) + v.d[2] * v.d[2]);
    return v;
}

bool within_draw_limit(std::uint8_t* rdram, const GameObject& o, float distance) {
    const std::uint32_t flags = o.flags();
    float limit = distance + kWithinAnyLimit;
    if ((flags & obj::kNeverCulled) == 0 && game::kCullOverride.load(rdram) == 0) {
        limit = zentorik::draw_distance::scale_object_distance(
            recomp::load_f32(rdram, (flags & obj::kShortLimit) != 0 ? game::kDrawLimitFlagged : game::kDrawLimitDefault),
            flags);
    }
    return distance < limit;
}

// Marks every object in use and not culled drawn or not for this frame and counts the drawn ones
// by render mode; returns how many are drawn.
std::uint32_t choose_drawn(std::uint8_t* rdram, const View& view) {
    std::uint32_t drawn = 0;
    const std::int16_t threshold = game::kObjectGroupThreshold.load(rdram);
    for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(obj::kSlotCount); s++) {
        const GameObject o = GameObject::element(rdram, game::kGameObjects, s);
        if (o.in_use() == 0 || (o.flags() & obj::kCulled) != 0) {
            continue;
        }
        bool draw = false;
        if (static_cast<std::int16_t>(o.group()) >= threshold && (o.flags() & obj::kHidden) == 0) {
            const float distance = o.camera_distance();
            const float span = distance * view.length;
            const float toward = (o.pos(0) - view.eye[0]) * view.d[0] + (o.pos(1) - view.eye[1]) * view.d[1] +
                                 (o.pos(2) - view.eye[2]) * view.d[2];
            const float cone = span == 0.0f ? 1.0f : kConeScale * toward / span;
            draw = within_draw_limit(rdram, o, distance) && ((o.flags() & obj::kNoViewCone) != 0 || cone > kConeEdge);
        }
        const std::uint16_t mode = static_cast<std::uint16_t>(o.render_mode());
        if (draw && mode >= kRenderModes) {
            obj::report_once("func_8001FA04: a render mode without a bin",
                             "func_8001FA04: render mode " + std::to_string(mode) + " has no bin; the object is not drawn");
            draw = false;
        }
        if (!draw) {
            o.set_flags(o.flags() | obj::kNotDrawn);
            continue;
        }
        set_count(rdram, mode, count_of(rdram, mode) + 1u);
        drawn++;
        o.set_flags(o.flags() & ~obj::kNotDrawn);
    }
    return drawn;
}

// A sort group of render modes: the total count and the start of its first non-empty mode.
struct Group {
    std::uint32_t count = 0, start = 0;
    bool found = false;
    void add(std::uint8_t* rdram, std::uint32_t mode) {
        count += count_of(rdram, mode);
        if (!found && count_of(rdram, mode) != 0) {
            start = start_of(rdram, mode);
            found = true;
        }
    }
};

void sort_bins(std::uint8_t* rdram, RegisterContext* ctx) {
    Group g15, g20, g23, g28;
    set_start(rdram, 0, 0);
    for (std::uint32_t i = 1; i < kRenderModes; i++) {
        set_start(rdram, i, start_of(rdram, i - 1) + count_of(rdram, i - 1));
    }
    for (std::uint32_t m = 15; m <= 21; m++) {
        if (m != 20) {
            g15.add(rdram, m);
        }
    }
    g20.add(rdram, 20);
    for (std::uint32_t m = 23; m <= 29; m++) {
        if (m != 28) {
            g23.add(rdram, m);
        }
    }
    g28.add(rdram, 28);

    for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(obj::kSlotCount); s++) {
        const GameObject o = GameObject::element(rdram, game::kGameObjects, s);
        const auto mode = static_cast<std::uint16_t>(o.render_mode());
        if (o.in_use() == 0 || (o.flags() & (obj::kCulled | obj::kNotDrawn | obj::kHidden)) != 0 || mode >= kRenderModes) {
            continue;
        }
        recomp::store_u32(rdram, game::kObjectDrawList + 4 * start_of(rdram, mode), o.address());
        set_start(rdram, mode, start_of(rdram, mode) + 1u);
    }

    const auto bin = [&](std::uint32_t mode, bool nearest_first) {
        sort_call(rdram, ctx, nearest_first, start_of(rdram, mode) - count_of(rdram, mode), count_of(rdram, mode));
    };
    for (std::uint32_t m = 0; m <= 13; m++) {
        bin(m, true);
    }
    bin(14, false);
    for (const Group* g : {&g15, &g20, &g28, &g23}) {
        sort_call(rdram, ctx, false, g->start, g->count);
    }
    bin(22, false);
}

// Emits one object; false when it did not fit and was taken back out of the list.
bool draw_object(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t k, std::uint32_t cursor, std::uint32_t frame) {
    const std::uint32_t start = recomp::load_u32(rdram, cursor);
    const std::uint32_t refusals = game::object_list::refusals();
    const GameObject o(rdram, listed(rdram, static_cast<std::int32_t>(k)));
    const auto append = [&](const auto&... command) { game::object_list::append(rdram, cursor, command...); };

    append(gbi::kCallList, recomp::load_u32(rdram, game::kRenderModeDisplayLists + 4 * static_cast<std::uint32_t>(o.render_mode())));
    if (o.colour(0) < kOpaque || o.colour(1) < kOpaque || o.colour(2) < kOpaque || o.colour(3) < kOpaque) {
        append(gbi::kPrimColour, gbi::rgba(o.colour(0), o.colour(1), o.colour(2), o.colour(3)));
        if ((o.flags() & obj::kAlphaCompare) != 0) {
            append(gbi::kAlphaCompare.set(gbi::kAlphaCompareDither));
        }
        if (o.default_render_mode() == kTwoSided) {
            append(gbi::kClearGeometryMode, gbi::kGeometryCullBack);
        }
    }
    if (o.draw_hook() != 0) {
        recomp::call_address<void>(rdram, ctx, o.draw_hook(), static_cast<std::int32_t>(static_cast<std::int16_t>(k)), cursor);
    }
    game::object_lights::emit(rdram, ctx, o, k, cursor);
    bool large_enough = true;
    for (std::uint32_t i = 0; i < 3; i++) {
        large_enough = large_enough && recomp::f32_to_f64(o.scale(i)) > game::kSmallestDrawnScale.load(rdram, i);
    }
    if (large_enough && o.first_entry() < zentorik::draw_distance::kPoolElements) {
        const std::uint32_t first_position = zentorik::draw_distance::first_table_address() + 4 * o.first_entry();
        recomp::call<void>(rdram, ctx, func_8001E94C, k, cursor, 0u, first_position, std::uint32_t{o.model_number()}, frame);
    }
    const std::uint32_t end = recomp::load_u32(rdram, cursor);
    if (game::object_list::refusals() == refusals && end <= game::object_list::limit(cursor)) {
        return true;
    }
    recomp::store_u32(rdram, cursor, start);
    return false;
}

std::uint32_t effect_vertices(std::uint8_t kind) {
    switch (kind) {
    case 1:
        return 2;
    case 2:
        return 3;
    case 3:
        return 4;
    default:
        return 0;
    }
}

void draw_effects(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t cursor, std::uint32_t frame) {
    if (static_cast<std::uint8_t>(game::PlayState(rdram, game::kPlayState).pause()) == kPaused) {
        return;
    }
    std::int32_t entries = game::kTriangleEffectCount.load(rdram);
    if (entries > static_cast<std::int32_t>(kEffectEntries)) {
        obj::report_once("func_8001FA04: the triangle effect list counts more than its 128 entries; 128 are drawn");
        entries = kEffectEntries;
    }
    const std::uint32_t matrix = game::kEffectMatrices + game::FixedMatrix::kSize * frame;
    std::uint32_t vertex = 0;
    const auto kind_of = [&](std::int32_t e) {
        return recomp::load_u8(rdram, game::kTriangleEffects + kEffectEntryBytes * static_cast<std::uint32_t>(e));
    };
    for (std::int32_t b = 0; b < entries;) {
        std::int32_t e = b;
        std::uint32_t batch = 0;
        while (e < entries && batch + effect_vertices(kind_of(e)) <= kBatchVertices) {
            batch += effect_vertices(kind_of(e));
            e++;
        }
        if (vertex + batch > kEffectVertices) {
            obj::report_once("func_8001FA04: the triangle effects use more than their 512 vertices; the rest are not drawn");
            return;
        }
        recomp::call<void>(rdram, ctx, func_800919E8, matrix, 0.0f, 0.0f, 0.0f);
        const auto append = [&](const auto&... command) { game::object_list::append(rdram, cursor, command...); };
        append(kLoadModelView, matrix - recomp::kKseg0Base);
        append(gbi::kPipeSync, 0);
        append(gbi::kClearGeometryMode, kAllGeometry);
        append(gbi::kSetGeometryMode, kShadedDepth);
        append(gbi::kCombineShade);
        append(gbi::kRenderMode.set(kEffectRenderMode));
        append(gbi::kPrimColour, kWhite);
        append(gbi::vertices(batch, 0), game::kTriangleEffectVertices + gbi::kVertexBytes * vertex);
        const auto triangle = [&](std::uint32_t p, std::uint32_t q, std::uint32_t r, std::uint32_t flag) {
            append(gbi::kTriangle, gbi::triangle(p, q, r, flag));
        };
        for (std::uint32_t t = 0; b < e; b++) {
            switch (kind_of(b)) {
            case 1:
                triangle(t, t + 1, t + 1, t);
                t += 2;
                break;
            case 2:
                triangle(t, t + 1, t + 2, t);
                t += 3;
                break;
            case 3:
                triangle(t, t + 1, t + 3, t);
                triangle(t + 1, t + 2, t + 3, t + 1);
                t += 4;
                break;
            default:
                break;
            }
        }
        vertex += batch;
    }
}

}  // namespace object_drawing
}  // namespace

// Builds the objects' display lists of the frame: a0 cursor word, a1 GfxFrame index.
void func_8001FA04(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [cursor, frame_word] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x58);
    const std::uint32_t gfx_frame = frame_word & 1;
    const object_drawing::View view = object_drawing::view_of(rdram, ctx);
    for (std::uint32_t m = 0; m < object_drawing::kRenderModes; m++) {
        object_drawing::set_count(rdram, m, 0);
        object_drawing::set_start(rdram, m, 0);
    }
    const std::uint32_t drawn = object_drawing::choose_drawn(rdram, view);
    object_drawing::sort_bins(rdram, ctx);
    game::object_lights::prepare_frame(rdram, ctx);
    for (std::uint32_t k = 0; k < drawn; k++) {
        if (!object_drawing::draw_object(rdram, ctx, k, cursor, gfx_frame)) {
            obj::report_once("func_8001FA04: the frame's display list is full; the farthest objects of a frame are left out");
            break;
        }
    }
    object_drawing::draw_effects(rdram, ctx, cursor, gfx_frame);
}

// Sorts draw-list positions a0..a1 nearest first.
void func_800219B8(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [lo, hi] = recomp::args<std::int16_t, std::int16_t>(rdram, ctx);
    object_drawing::sort_by_distance(rdram, lo, hi, true);
}

// Sorts draw-list positions a0..a1 farthest first.
void func_800217E0(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [lo, hi] = recomp::args<std::int16_t, std::int16_t>(rdram, ctx);
    object_drawing::sort_by_distance(rdram, lo, hi, false);
}
