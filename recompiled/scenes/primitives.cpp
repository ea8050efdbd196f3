// Immediate-mode primitives: lines, triangles and quadrilaterals in world space appended to the
// frame's primitive list (emptied by the object manager, emitted by the display-list builder), a
// jagged band of shaded triangles between two points, the colour packer, and the draw hook that
// scrolls a texture tile. Game thread only (behaviours, and the hook inside the display pass).
#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "objects/object_list.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/scenes_records.hpp"
#include "shared/game_division.hpp"
#include "shared/game_objects.hpp"
#include "shared/gbi.hpp"
#include "shared/routines.hpp"

namespace obj = game::objects;
using game::PrimitiveRecord;
using game::PrimitiveVertex;

namespace {
namespace primitives {

constexpr std::int32_t kMaxPrimitives = 128, kMaxVertices = 128;
constexpr std::uint32_t kScrollTileSize = game::gbi::tile_corner(1, 31 * 4, 31 * 4);  // tile 1, 32 x 32 texels
constexpr std::int32_t kScrollWrap = 64;

struct Vertex {
    float x, y, z;
    std::uint32_t colour;
};

// Adds one primitive whole, or nothing when the list is full (or its counts are damaged).
void add(std::uint8_t* rdram, std::uint8_t kind, std::initializer_list<Vertex> vertices) {
    const std::int32_t count = game::kTriangleEffectCount.load(rdram);
    const std::int32_t used = game::kTriangleVertexCount.load(rdram);
    const auto n = static_cast<std::int32_t>(vertices.size());
    if (count < 0 || count >= kMaxPrimitives || used < 0 || used > kMaxVertices - n) {
        return;
    }
    PrimitiveRecord::element(rdram, game::kTriangleEffects, static_cast<std::uint32_t>(count)).set_kind(kind);
    game::kTriangleEffectCount.store(rdram, static_cast<std::int16_t>(count + 1));
    std::uint32_t k = static_cast<std::uint32_t>(used);
    for (const Vertex& v : vertices) {
        const auto vertex = PrimitiveVertex::element(rdram, game::kTriangleEffectVertices, k++);
        const float position[3] = {v.x, v.y, v.z};
        for (std::uint32_t i = 0; i < 3; i++) {
            vertex.set_position(i, static_cast<std::int16_t>(recomp::low_half(static_cast<std::uint32_t>(recomp::trunc_to_s32(position[i])))));
        }
        for (std::uint32_t i = 0; i < 4; i++) {
            vertex.set_colour(i, recomp::low_byte(v.colour >> (24 - 8 * i)));
        }
        game::kTriangleVertexCount.store(rdram, static_cast<std::int16_t>(k));
    }
}

struct Corner {
    float c[3];
};

void shaded_triangle(std::uint8_t* rdram, RegisterContext* ctx, const Corner& a, const Corner& m, const Corner& b,
                     const std::uint32_t colours[3]) {
    recomp::call<void>(rdram, ctx, func_800269EC, a.c[0], a.c[1], a.c[2], m.c[0], m.c[1], m.c[2], b.c[0], b.c[1], b.c[2],
                       colours[0], colours[1], colours[2]);
}

// The midpoint of two points, moved by three fresh draws of -4 to 3.
Corner jittered_midpoint(std::uint8_t* rdram, RegisterContext* ctx, const Corner& a, const Corner& b) {
    Corner m{};
    for (std::uint32_t i = 0; i < 3; i++) {
        const float offset = recomp::f64_to_f32(recomp::s32_to_f64(static_cast<std::int32_t>(game::random_number(rdram, ctx) & 7)) - 4.0);
        m.c[i] = game::times(a.c[i] + b.c[i], 0.5) + offset;
    }
    return m;
}

}  // namespace primitives
}  // namespace

// Adds a line of one colour.
void func_8002675C(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [x1, y1, z1, x2, y2, z2, colour] = recomp::args<float, float, float, float, float, float, std::uint32_t>(rdram, ctx);
    primitives::add(rdram, PrimitiveRecord::kLine, {{x1, y1, z1, colour}, {x2, y2, z2, colour}});
}

// Adds a triangle of one colour.
void func_80026878(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [x1, y1, z1, x2, y2, z2, x3, y3, z3, colour] =
        recomp::args<float, float, float, float, float, float, float, float, float, std::uint32_t>(rdram, ctx);
    primitives::add(rdram, PrimitiveRecord::kTriangle, {{x1, y1, z1, colour}, {x2, y2, z2, colour}, {x3, y3, z3, colour}});
}

// Adds a triangle with a colour per vertex.
void func_800269EC(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [x1, y1, z1, x2, y2, z2, x3, y3, z3, c1, c2, c3] =
        recomp::args<float, float, float, float, float, float, float, float, float, std::uint32_t, std::uint32_t,
                     std::uint32_t>(rdram, ctx);
    primitives::add(rdram, PrimitiveRecord::kTriangle, {{x1, y1, z1, c1}, {x2, y2, z2, c2}, {x3, y3, z3, c3}});
}

// Adds a quadrilateral of one colour.
void func_80026B88(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [x1, y1, z1, x2, y2, z2, x3, y3, z3, x4, y4, z4, colour] =
        recomp::args<float, float, float, float, float, float, float, float, float, float, float, float, std::uint32_t>(rdram, ctx);
    primitives::add(rdram, PrimitiveRecord::kQuad,
                    {{x1, y1, z1, colour}, {x2, y2, z2, colour}, {x3, y3, z3, colour}, {x4, y4, z4, colour}});
}

// Adds a quadrilateral with a colour per vertex.
void func_80026D50(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [x1, y1, z1, x2, y2, z2, x3, y3, z3, x4, y4, z4, c1, c2, c3, c4] =
        recomp::args<float, float, float, float, float, float, float, float, float, float, float, float, std::uint32_t,
                     std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    primitives::add(rdram, PrimitiveRecord::kQuad, {{x1, y1, z1, c1}, {x2, y2, z2, c2}, {x3, y3, z3, c3}, {x4, y4, z4, c4}});
}

// Packs four components, each held within 0 to 255, into a colour word 0xRRGGBBAA.
void func_80026F58(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [r, g, b, a] = recomp::args<std::int16_t, std::int16_t, std::int16_t, std::int16_t>(rdram, ctx);
    std::uint32_t colour = 0;
    for (const std::int16_t c : {r, g, b, a}) {
        colour = (colour << 8) | static_cast<std::uint32_t>(std::clamp<std::int32_t>(c, 0, 255));
    }
    recomp::set_result(ctx, colour);
}

// A jagged band between two points: five passes of three shaded triangles with random jitter.
void func_80027014(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace primitives;
    const auto [x1, y1, z1, x2, y2, z2, spread, ca, cb, cc] =
        recomp::args<float, float, float, float, float, float, std::int32_t, std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x90);
    Corner p1{{x1, y1, z1}}, p2{{x2, y2, z2}};
    const double k = game::kJaggedBandStep.load(rdram);
    const std::uint32_t colours[3] = {ca, cb, cc};
    const std::uint32_t range = static_cast<std::uint32_t>(spread) * 2;
    for (int pass = 0; pass < 5; pass++) {
        const std::int32_t r1 = static_cast<std::int32_t>(game::random_number(rdram, ctx) & 3) + 1;
        const std::int32_t r2 = static_cast<std::int32_t>(game::random_number(rdram, ctx) & 3) + 1;
        Corner pa{}, pb{};
        for (std::uint32_t i = 0; i < 3; i++) {
            const float d = p2.c[i] - p1.c[i];
            pa.c[i] = game::plus_times(p1.c[i], d * recomp::s32_to_f32(r1), k);
            pb.c[i] = game::plus_times(p1.c[i], d * recomp::s32_to_f32(r1 + r2), k);
        }
        for (Corner* p : {&p1, &pa, &pb, &p2}) {
            for (std::uint32_t i = 0; i < 3; i++) {
                const std::uint32_t jitter = game::console_remainder_u32(game::random_number(rdram, ctx), range);
                p->c[i] = p->c[i] + recomp::u32_to_f32(jitter) - recomp::s32_to_f32(spread);
            }
        }
        shaded_triangle(rdram, ctx, p1, jittered_midpoint(rdram, ctx, p1, pa), pa, colours);
        shaded_triangle(rdram, ctx, pa, jittered_midpoint(rdram, ctx, pa, pb), pb, colours);
        shaded_triangle(rdram, ctx, pb, jittered_midpoint(rdram, ctx, pb, p2), p2, colours);
    }
}

// Draw hook: scrolls texture tile 1 of the object drawn at a draw-order index by one Set Tile
// Size command at the display-list cursor (a1), never past the frame's list.
void func_800278C0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace primitives;
    const auto [index, cursor_word] = recomp::args<std::uint16_t, std::uint32_t>(rdram, ctx);
    if (index >= game::kObjectDrawList.count()) {
        obj::report_once("func_800278C0: a draw-order index past the draw list",
                         "func_800278C0: draw-order index " + std::to_string(index) + " is past the draw list; nothing drawn");
        return;
    }
    const auto o = obj::object_at(rdram, game::kObjectDrawList.load(rdram, index), __func__);
    if (!o) {
        return;
    }
    const auto mode = static_cast<std::int32_t>(o->vars(1));
    auto counter = static_cast<std::int32_t>(o->vars(2));
    if (mode == 0 || mode == 2) {
        counter++;
        if (counter >= kScrollWrap) counter = 0;
    } else if (mode == 1 || mode == 3) {
        counter--;
        if (counter < -(kScrollWrap - 1)) counter = 0;
    } else {
        return;
    }
    o->set_vars(2, static_cast<std::uint32_t>(counter));
    std::uint32_t value = static_cast<std::uint32_t>(counter * 2) & 0xFFF;
    if (mode >= 2) {
        value <<= 12;
    }
    game::object_list::append(rdram, cursor_word, game::gbi::kSetTileSize | value, kScrollTileSize);
}
