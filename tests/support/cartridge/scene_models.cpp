#include "support/cartridge/scene_models.hpp"

#include <array>
#include <stdexcept>

#include "objects/game_objects.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/objects_records.hpp"
#include "support/cartridge/data_area.hpp"
#include "support/cartridge/game_lists.hpp"
#include "support/cartridge/rom_map.hpp"

namespace test::cartridge {

namespace {

namespace obj = game::objects;

constexpr std::uint16_t kNoLink = 0xFFFF;  // DrawEntry::kNone in a part description
constexpr std::int16_t kOpaque = 0, kTranslucent = 14;
// The shadow's square and how much larger than it a type's shadow is drawn (its half width over
// the square's).
constexpr std::int16_t kShadowHalf = 10;
constexpr std::uint32_t kShadowType = obj::kShadowType;

// The places of a model's data within its kSceneModelBytes.
constexpr std::uint32_t kPartAt = 0x00, kFrameTableAt = 0x28, kListAt = 0x30, kVerticesAt = 0xA0;
constexpr std::uint32_t kBoxVertices = 8, kListCommands = 1 + 12 + 1;
static_assert(kPartAt + game::PartDescription::kSize <= kFrameTableAt);
static_assert(kListAt + 8 * kListCommands <= kVerticesAt);
static_assert(kVerticesAt + 16 * kBoxVertices == kSceneModelBytes);

constexpr std::uint32_t kFigures = 0;  // no behaviour: the scenes move them
constexpr std::uint32_t kNoFlags = 0;

// The types by number: the shadow, the scenes' kind-1 figures (modes 110 to 140 and the title)
// and kind-6 models (modes 110 to 130; type 401 turns in mode 110, the five of mode 120 in a row,
// 403 rocks in mode 130).
constexpr SceneModel kModels[] = {
    {kShadowType, 1, {kShadowHalf, 0, kShadowHalf}, 0x10101060, 0x10101060, kTranslucent, obj::kNoShadow,
     game::address_of::func_80028D80, false},
    {374, 2, {8, 14, 6}, 0xF0C040FF, 0x906020FF, kOpaque, kNoFlags, kFigures, false},
    {375, 3, {10, 10, 10}, 0x60C0F0FF, 0x205080FF, kOpaque, kNoFlags, kFigures, false},
    {376, 4, {12, 8, 8}, 0xF06060FF, 0x802020FF, kOpaque, kNoFlags, kFigures, false},
    {377, 5, {6, 16, 6}, 0x80F080FF, 0x208020FF, kOpaque, kNoFlags, kFigures, false},
    {39, 6, {10, 10, 10}, 0xFFFFFFFF, 0x8080A0FF, kOpaque, kNoFlags, kFigures, false},
    {43, 7, {14, 6, 10}, 0xF0A0F0FF, 0x804080FF, kOpaque, kNoFlags, kFigures, false},
    {47, 8, {9, 12, 9}, 0xA0F0F0FF, 0x408080FF, kOpaque, kNoFlags, kFigures, false},
    {401, 20, {30, 30, 30}, 0xFFD860FF, 0x805010FF, kOpaque, kNoFlags, kFigures, true},
    {402, 21, {40, 20, 20}, 0xC0C0F0FF, 0x404080FF, kOpaque, kNoFlags, kFigures, true},
    {403, 22, {50, 10, 30}, 0xF0E0C0FF, 0x706040FF, kOpaque, kNoFlags, kFigures, true},
    {405, 23, {16, 24, 16}, 0xF08040FF, 0x803010FF, kOpaque, kNoFlags, kFigures, true},
    {406, 24, {20, 20, 20}, 0x40F0A0FF, 0x107040FF, kOpaque, kNoFlags, kFigures, true},
    {407, 25, {24, 16, 24}, 0xF040A0FF, 0x701040FF, kOpaque, kNoFlags, kFigures, true},
    {414, 26, {20, 30, 10}, 0xE0E0E0FF, 0x606060FF, kOpaque, kNoFlags, kFigures, true},
};

// Where a model's data begin: its run of the given area, or its fixed place in the scene figures
// block (the models there one after the other in table order).
std::uint32_t figures_place(const SceneModel& model) {
    std::uint32_t n = 0;
    for (const SceneModel& m : kModels) {
        if (&m == &model) break;
        if (m.in_scene_figures) n++;
    }
    const std::uint32_t at = rom::kSceneFigures.destination + n * kSceneModelBytes;
    if (at + kSceneModelBytes > rom::kSceneFigures.destination + rom::kSceneFigures.size) {
        throw std::length_error("the scene figures block is full");
    }
    return at;
}

// Corner i of the box: bit 0 x, bit 1 y, bit 2 z (set: the positive side).
constexpr std::array<std::array<std::uint32_t, 3>, 12> kBoxTriangles = {{
    {4, 5, 7}, {4, 7, 6},  // front (+z)
    {1, 0, 2}, {1, 2, 3},  // back (-z)
    {5, 1, 3}, {5, 3, 7},  // right (+x)
    {0, 4, 6}, {0, 6, 2},  // left (-x)
    {6, 7, 3}, {6, 3, 2},  // top (+y)
    {0, 1, 5}, {0, 5, 4},  // bottom (-y)
}};
constexpr std::uint32_t kTopFace = 8;  // the top's two triangles: a flat model draws these alone

// The model's part description, frame table, display list and vertices at base: front faces
// wound counter-clockwise seen from outside, as the stage's are.
void write_model_data(std::uint8_t* rdram, const SceneModel& m, std::uint32_t base) {
    const game::PartDescription part(rdram, base + kPartAt);
    for (std::uint32_t i = 0; i < 3; i++) part.set_offset(i, 0.0f);
    part.set_sibling(kNoLink);
    part.set_first_child(kNoLink);
    part.set_attribute(0);
    part.set_display_list(0);  // entry 0 of the frame table
    part.set_contact_shape(0);
    for (std::uint32_t i = 0; i < 3; i++) part.set_contact_size(i, static_cast<float>(m.half[i]));
    recomp::store_u32(rdram, base + kFrameTableAt, base + kListAt);
    const bool flat = m.half[1] == 0;
    for (std::uint32_t v = 0; v < kBoxVertices; v++) {
        const auto side = [&](std::uint32_t axis) {
            return static_cast<std::int16_t>((v >> axis & 1) != 0 ? m.half[axis] : -m.half[axis]);
        };
        const bool top = flat || (v & 2) != 0;
        store_vertex(rdram, base + kVerticesAt + 16 * v, side(0), flat ? 0 : side(1), side(2), 0, 0, top ? m.top : m.side);
    }
    GameList list(rdram, base + kListAt);
    list.vertices(base + kVerticesAt, kBoxVertices);
    for (std::uint32_t t = flat ? kTopFace : 0; t < (flat ? kTopFace + 2 : kBoxTriangles.size()); t++) {
        list.triangle(kBoxTriangles[t][0], kBoxTriangles[t][1], kBoxTriangles[t][2]);
    }
    list.end_list();
}

void write_type(std::uint8_t* rdram, const SceneModel& m, std::uint32_t base) {
    const auto info = game::GameObjectTypeInfo::element(rdram, game::kGameObjectTypes, m.type);
    info.set_type_word(m.type);
    info.set_model(m.model);
    info.set_part_count(1);
    info.set_root_count(1);
    info.set_part_descriptions(base + kPartAt);
    info.set_render_mode(m.render_mode);
    info.set_scale(1.0f);
    info.set_shadow_factor(static_cast<float>(m.half[0]) / kShadowHalf);
    info.set_hit_points(0);
    info.set_callback(m.callback);
    info.set_flags(m.flags);
    recomp::store_u32(rdram, game::kModelFrameTables + 4 * m.model, base + kFrameTableAt);
}

}  // namespace

std::span<const SceneModel> scene_models() { return kModels; }

void write_scene_model_types(std::uint8_t* rdram, DataArea& area) {
    for (const SceneModel& m : kModels) {
        std::uint32_t base;
        if (m.in_scene_figures) {
            base = figures_place(m);
        } else {
            base = area.take(kSceneModelBytes, 8);
            write_model_data(rdram, m, base);
        }
        write_type(rdram, m, base);
    }
}

void write_scene_figures(std::uint8_t* rdram) {
    for (const SceneModel& m : kModels) {
        if (m.in_scene_figures) write_model_data(rdram, m, figures_place(m));
    }
}

}  // namespace test::cartridge
