#include "support/cartridge/scene_models.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "recomp/rdram.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/objects_records.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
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

// A model's data: its part descriptions, its frame table, then per part a display list and the
// box's vertices.
constexpr std::uint32_t kBoxVertices = 8, kListCommands = 1 + 12 + 1;
constexpr std::uint32_t kListBytes = 8 * kListCommands, kVertexBytes = 16 * kBoxVertices;

std::uint32_t align8(std::uint32_t n) { return (n + 7) & ~7u; }

constexpr std::uint32_t kNoBehaviour = 0;  // the scenes move them
constexpr std::uint32_t kNoFlags = 0, kNoShadow = obj::kNoShadow;
// The title figure's frame table reaches the list its spinning part is given.
constexpr std::uint16_t kTitleFigureFrames = 141;
// The title's first opening model stands high above the title's view (its place 80 up, the eye 5
// up and 150 away): its panel hangs below its place, into the view.
constexpr std::int16_t kTitlePanelDrop = 85;
constexpr const RomBlock* kMain = &rom::kMainData;
constexpr const RomBlock* kFiguresBlock = &rom::kSceneFigures;
constexpr const RomBlock* kExtraBlock = &rom::kSceneExtraData;

// The types by number: the shadow, the scenes' kind-1 figures (modes 110 to 140 and the title),
// the kind-6 models of modes 110 to 130 (type 401 turns in mode 110, the five of mode 120 in a row,
// 403 rocks in mode 130), and mode 140's own: its three groups of three kind-1 figures that
// scatter from where a single figure stood, the large kind-6 model (spawned turned a quarter about
// x, so its thin side faces the camera) and the new kind-7 figure, which plays its animation.
constexpr SceneModel kModels[] = {
    {game::types::kShadow, 1, {kShadowHalf, 0, kShadowHalf}, 0x10101060, 0x10101060, kTranslucent, obj::kNoShadow,
     game::address_of::func_80028D80, kMain},
    {374, 2, {8, 14, 6}, 0xF0C040FF, 0x906020FF, kOpaque, kNoFlags, kNoBehaviour, kMain},
    {375, 3, {10, 10, 10}, 0x60C0F0FF, 0x205080FF, kOpaque, kNoFlags, kNoBehaviour, kMain},
    {376, 4, {12, 8, 8}, 0xF06060FF, 0x802020FF, kOpaque, kNoFlags, kNoBehaviour, kMain},
    {377, 5, {6, 16, 6}, 0x80F080FF, 0x208020FF, kOpaque, kNoFlags, kNoBehaviour, kMain},
    // Model 6 is also the blast's, which the bursting shot becomes: it draws frame 4.
    {39, 6, {10, 10, 10}, 0xFFFFFFFF, 0x8080A0FF, kOpaque, kNoFlags, kNoBehaviour, kMain, {}, 0, 5},
    {43, 7, {14, 6, 10}, 0xF0A0F0FF, 0x804080FF, kOpaque, kNoFlags, kNoBehaviour, kMain},
    {47, 8, {9, 12, 9}, 0xA0F0F0FF, 0x408080FF, kOpaque, kNoFlags, kNoBehaviour, kMain},
    {401, 20, {30, 30, 30}, 0xFFD860FF, 0x805010FF, kOpaque, kNoFlags, kNoBehaviour, kFiguresBlock},
    {402, 21, {40, 20, 20}, 0xC0C0F0FF, 0x404080FF, kOpaque, kNoFlags, kNoBehaviour, kFiguresBlock},
    {403, 22, {50, 10, 30}, 0xF0E0C0FF, 0x706040FF, kOpaque, kNoFlags, kNoBehaviour, kFiguresBlock},
    {405, 23, {16, 24, 16}, 0xF08040FF, 0x803010FF, kOpaque, kNoFlags, kNoBehaviour, kFiguresBlock},
    {406, 24, {20, 20, 20}, 0x40F0A0FF, 0x107040FF, kOpaque, kNoFlags, kNoBehaviour, kFiguresBlock},
    {407, 25, {24, 16, 24}, 0xF040A0FF, 0x701040FF, kOpaque, kNoFlags, kNoBehaviour, kFiguresBlock},
    {414, 26, {20, 30, 10}, 0xE0E0E0FF, 0x606060FF, kOpaque, kNoFlags, kNoBehaviour, kFiguresBlock},
    {40, 9, {6, 6, 6}, 0xFFFFFFFF, 0x8080A0FF, kOpaque, kNoFlags, kNoBehaviour, kExtraBlock},
    {41, 10, {5, 7, 5}, 0xE0E0FFFF, 0x7070A0FF, kOpaque, kNoFlags, kNoBehaviour, kExtraBlock},
    {42, 11, {7, 5, 5}, 0xFFE0E0FF, 0xA07070FF, kOpaque, kNoFlags, kNoBehaviour, kExtraBlock},
    {44, 12, {8, 4, 6}, 0xF0A0F0FF, 0x804080FF, kOpaque, kNoFlags, kNoBehaviour, kExtraBlock},
    {45, 13, {6, 5, 6}, 0xF0C0F0FF, 0x906090FF, kOpaque, kNoFlags, kNoBehaviour, kExtraBlock},
    {46, 14, {5, 6, 8}, 0xD090F0FF, 0x603080FF, kOpaque, kNoFlags, kNoBehaviour, kExtraBlock},
    {48, 15, {6, 8, 6}, 0xA0F0F0FF, 0x408080FF, kOpaque, kNoFlags, kNoBehaviour, kExtraBlock},
    {49, 16, {5, 6, 7}, 0xC0F0F0FF, 0x509090FF, kOpaque, kNoFlags, kNoBehaviour, kExtraBlock},
    {50, 17, {7, 7, 5}, 0x90E0E0FF, 0x307070FF, kOpaque, kNoFlags, kNoBehaviour, kExtraBlock},
    {411, 27, {40, 4, 40}, 0xC08040FF, 0x603010FF, kOpaque, kNoFlags, kNoBehaviour, kExtraBlock},
    {446, 28, {12, 16, 8}, 0xF0F0F0FF, 0x4040C0FF, kOpaque, kNoFlags, kNoBehaviour, kExtraBlock, {8, 8, 8}, 0xF0D0B0FF},
    // The title's: the figure with its spinning top (its frame 140 the top's list), the two
    // opening models (thin panels the title turns to the camera), the floor tiles, the flyer,
    // the six streaming figures, the swimmer and the ten fading streamers.
    {361, 40, {8, 12, 6}, 0xF04040FF, 0x802020FF, kOpaque, kNoFlags, kNoBehaviour, kMain, {14, 2, 14}, 0xFFFFFFFF,
     kTitleFigureFrames},
    {362, 41, {40, 12, 2}, 0xFFD040FF, 0xC08020FF, kOpaque, kNoShadow, kNoBehaviour, kMain, {}, 0, 1, kTitlePanelDrop},
    {363, 42, {60, 8, 2}, 0xFFFFFFFF, 0xA0A0C0FF, kOpaque, kNoShadow, kNoBehaviour, kMain},
    {364, 43, {100, 0, 100}, 0x4080C0FF, 0x2060A0FF, kOpaque, kNoShadow, kNoBehaviour, kMain},
    {365, 44, {10, 4, 16}, 0xFFFF80FF, 0x808040FF, kOpaque, kNoShadow, kNoBehaviour, kMain},
    {366, 45, {6, 6, 6}, 0xFF8080FF, 0x804040FF, kOpaque, kNoShadow, kNoBehaviour, kMain},
    {367, 46, {6, 6, 6}, 0x80FF80FF, 0x408040FF, kOpaque, kNoShadow, kNoBehaviour, kMain},
    {368, 47, {6, 6, 6}, 0x8080FFFF, 0x404080FF, kOpaque, kNoShadow, kNoBehaviour, kMain},
    {369, 48, {6, 6, 6}, 0xFFFF80FF, 0x808040FF, kOpaque, kNoShadow, kNoBehaviour, kMain},
    {370, 49, {6, 6, 6}, 0xFF80FFFF, 0x804080FF, kOpaque, kNoShadow, kNoBehaviour, kMain},
    {371, 50, {6, 6, 6}, 0x80FFFFFF, 0x408080FF, kOpaque, kNoShadow, kNoBehaviour, kMain},
    {372, 51, {8, 4, 14}, 0x60A0FFFF, 0x305080FF, kOpaque, kNoShadow, kNoBehaviour, kMain},
    {373, 52, {4, 4, 4}, 0xFFFFFFFF, 0xC0C0C0FF, kTranslucent, kNoShadow, kNoBehaviour, kMain},
    // The bosses' sparks, smoke and rings and the charging boss's defeat orb (which sets its part
    // 0 to frame 4 and waits for its model before it grows).
    {353, 66, {6, 6, 6}, 0xFFFFC0FF, 0xC0A040FF, kTranslucent, kNoShadow, kNoBehaviour, kMain, {}, 0, 5},
    // The player character (type 0, the character a game's first progress gives) with its head,
    // run by the ordinary character callback, and the first scene's two actors; each stands on
    // its place (its body lifted by its half height).
    {0, 60, {10, 14, 8}, 0x3070E0FF, 0x183870FF, kOpaque, kNoFlags, game::address_of::func_8002D250, kMain, {7, 7, 7},
     0xF0D0B0FF, 1, -14},
    {5, 61, {9, 13, 7}, 0xE07030FF, 0x703818FF, kOpaque, kNoFlags, kNoBehaviour, kMain, {6, 6, 6}, 0xF0D0B0FF, 1, -13},
    {11, 62, {8, 12, 8}, 0x30C060FF, 0x186030FF, kOpaque, kNoFlags, kNoBehaviour, kMain, {6, 6, 6}, 0xF0D0B0FF, 1, -12},
    // The actor families' stage (8): the appearing actor, the pulsing swimmer and the opening
    // box (its lid the second part, draw entry 2), whose behaviours act on their draw entries.
    {95, 63, {8, 10, 8}, 0xC060F0FF, 0x603080FF, kOpaque, kNoShadow, game::address_of::func_8003D130, kMain},
    {96, 64, {10, 6, 10}, 0x60F0F0FF, 0x308080FF, kOpaque, kNoShadow, game::address_of::func_80040BD8, kMain,
     {6, 4, 6}, 0xF0F0F0FF},
    {97, 65, {10, 8, 10}, 0xC08040FF, 0x603010FF, kOpaque, kNoShadow, game::address_of::func_80039254, kMain,
     {10, 1, 10}, 0xF0C060FF},
    // The racing form's skid puff (stage 6), which steps its part through frames 53 to 56 as it
    // fades.
    {400, 67, {6, 3, 6}, 0xE0E0E0FF, 0x808080FF, kTranslucent, kNoShadow, kNoBehaviour, kMain, {}, 0, 57},
};

// Where a model's data begin: its run of the given area, or its fixed place in its scene block
// (the models there one after the other in table order).
std::uint32_t block_place(const SceneModel& model) {
    std::uint32_t n = 0;
    for (const SceneModel& m : kModels) {
        if (&m == &model) break;
        if (m.block == model.block) n += scene_model_bytes(m);
    }
    const RomBlock& block = *model.block;
    const std::uint32_t at = block.destination + n;
    if (at + scene_model_bytes(model) > block.destination + block.size) {
        throw std::length_error("a scene block is full");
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

bool has_top(const SceneModel& m) { return m.top_half[0] != 0; }
std::uint32_t part_count(const SceneModel& m) { return has_top(m) ? 2 : 1; }
std::uint32_t frame_count(const SceneModel& m) { return std::max<std::uint32_t>(m.frames, part_count(m)); }
std::uint32_t frame_table_at(const SceneModel& m) { return align8(game::PartDescription::kSize * part_count(m)); }
std::uint32_t list_at(const SceneModel& m, std::uint32_t part) {
    return align8(frame_table_at(m) + 4 * frame_count(m)) + part * (kListBytes + kVertexBytes);
}

// One part: its description (its place over its parent, its links, its frame), its box's
// vertices and its display list, front faces wound counter-clockwise seen from outside, as the
// stage's are.
void write_part(std::uint8_t* rdram, std::uint32_t base, const SceneModel& m, std::uint32_t k, const std::int16_t half[3],
                std::uint32_t top, std::uint32_t side) {
    const game::PartDescription part(rdram, base + game::PartDescription::kSize * k);
    const float lift = k == 0 ? static_cast<float>(-m.drop) : static_cast<float>(m.half[1] + half[1]);
    for (std::uint32_t i = 0; i < 3; i++) part.set_offset(i, i == 1 ? lift : 0.0f);
    part.set_sibling(kNoLink);
    part.set_first_child(k == 0 && has_top(m) ? 1 : kNoLink);
    part.set_attribute(0);
    part.set_display_list(static_cast<std::uint16_t>(k));  // entry k of the frame table
    part.set_contact_shape(0);
    for (std::uint32_t i = 0; i < 3; i++) part.set_contact_size(i, static_cast<float>(half[i]));
    const std::uint32_t list_address = base + list_at(m, k), vertices = list_address + kListBytes;
    const bool flat = half[1] == 0;
    for (std::uint32_t v = 0; v < kBoxVertices; v++) {
        const auto corner = [&](std::uint32_t axis) {
            return static_cast<std::int16_t>((v >> axis & 1) != 0 ? half[axis] : -half[axis]);
        };
        const bool upper = flat || (v & 2) != 0;
        store_vertex(rdram, vertices + 16 * v, corner(0), flat ? 0 : corner(1), corner(2), 0, 0, upper ? top : side);
    }
    GameList list(rdram, list_address);
    list.vertices(vertices, kBoxVertices);
    for (std::uint32_t t = flat ? kTopFace : 0; t < (flat ? kTopFace + 2 : kBoxTriangles.size()); t++) {
        list.triangle(kBoxTriangles[t][0], kBoxTriangles[t][1], kBoxTriangles[t][2]);
    }
    list.end_list();
}

// The model's parts and its frame table at base: entry k is part k's list, the entries past the
// parts' own the last part's.
void write_model_data(std::uint8_t* rdram, const SceneModel& m, std::uint32_t base) {
    write_part(rdram, base, m, 0, m.half, m.top, m.side);
    if (has_top(m)) write_part(rdram, base, m, 1, m.top_half, m.top_colour, m.top_colour);
    for (std::uint32_t f = 0; f < frame_count(m); f++) {
        recomp::store_u32(rdram, base + frame_table_at(m) + 4 * f, base + list_at(m, std::min(f, part_count(m) - 1)));
    }
}

void write_type(std::uint8_t* rdram, const SceneModel& m, std::uint32_t base) {
    const auto info = game::GameObjectTypeInfo::element(rdram, game::kGameObjectTypes, m.type);
    info.set_type_word(m.type);
    info.set_model(m.model);
    info.set_part_count(static_cast<std::uint16_t>(part_count(m)));
    info.set_root_count(1);
    info.set_part_descriptions(base);
    info.set_render_mode(m.render_mode);
    info.set_scale(1.0f);
    info.set_shadow_factor(static_cast<float>(m.half[0]) / kShadowHalf);
    info.set_hit_points(0);
    info.set_callback(m.callback);
    info.set_flags(m.flags);
    recomp::store_u32(rdram, game::kModelFrameTables + 4 * m.model, base + frame_table_at(m));
}

}  // namespace

std::span<const SceneModel> scene_models() { return kModels; }

std::uint32_t scene_model_bytes(const SceneModel& m) { return list_at(m, part_count(m)); }

void write_scene_model_types(std::uint8_t* rdram, DataArea& area) {
    for (const SceneModel& m : kModels) {
        std::uint32_t base;
        if (m.block != kMain) {
            base = block_place(m);
        } else {
            base = area.take(scene_model_bytes(m), 8);
            write_model_data(rdram, m, base);
        }
        write_type(rdram, m, base);
    }
}

void write_scene_block_models(std::uint8_t* rdram, const RomBlock& block) {
    for (const SceneModel& m : kModels) {
        if (m.block == &block) write_model_data(rdram, m, block_place(m));
    }
}

void write_animation_bank(std::uint8_t* rdram, DataArea& area, std::uint32_t bank, std::uint32_t animations,
                          std::span<const std::array<std::int16_t, 2>> script,
                          std::span<const std::array<std::int16_t, 2>> body_poses) {
    const std::uint32_t entries = area.take(game::AnimationEntry::kSize * static_cast<std::uint32_t>(script.size()), 4);
    for (std::uint32_t i = 0; i < script.size(); i++) {
        const game::AnimationEntry e(rdram, entries + game::AnimationEntry::kSize * i);
        e.set_code(script[i][0]);
        e.set_value(script[i][1]);
    }
    const std::uint32_t headers = area.take(game::AnimationHeader::kSize * animations, 8);
    for (std::uint32_t a = 0; a < animations; a++) {
        const game::AnimationHeader header(rdram, headers + game::AnimationHeader::kSize * a);
        header.set_script(entries);
        header.set_timing(0);
    }
    const std::uint32_t keyframes = area.take(4 * static_cast<std::uint32_t>(body_poses.size()), 4);
    for (std::uint32_t k = 0; k < body_poses.size(); k++) {
        const std::uint32_t at = area.take(2 * game::KeyframePart::kSize, 4);
        for (std::uint32_t part = 0; part < 2; part++) {
            const game::KeyframePart pose(rdram, at + game::KeyframePart::kSize * part);
            for (std::uint32_t i = 0; i < 3; i++) {
                pose.set_translation(i, static_cast<std::int16_t>(part == 1 && i == 1 ? body_poses[k][0] : 0));
                pose.set_rotation(i, static_cast<std::int16_t>(part == 1 && i == 1 ? body_poses[k][1] : 0));
            }
        }
        recomp::store_u32(rdram, keyframes + 4 * k, at);
    }
    recomp::store_u32(rdram, game::kAnimationBanks + 4 * bank, headers);
    recomp::store_u32(rdram, game::kKeyframeBanks + 4 * bank, keyframes);
}

void write_title_figure_words(std::uint8_t* rdram) {
    recomp::store_u16(rdram, game::kSpinningPart, kTitleFigureSpinningEntry);
    recomp::store_u32(rdram, game::kTypePalettes, 0);
}

// Bank 13, the new figure's: its body moves to each of two keyframes over 40 frames (the second
// lifted by 6 and turned 20 degrees about y) and the script jumps back to its start. Bank 0, the
// title figure's, whose animation 24 its behaviour starts: the body aimed at its rest pose at
// once and held there (its top spins by itself).
void write_scene_animations(std::uint8_t* rdram, DataArea& area) {
    constexpr std::array<std::int16_t, 2> bob[] = {{0, 40}, {1, 40}, {game::AnimationEntry::kJump, 0}};
    constexpr std::array<std::int16_t, 2> bob_poses[] = {{0, 0}, {6, 20}};
    write_animation_bank(rdram, area, kFigureAnimationBank, 1, bob, bob_poses);
    constexpr std::array<std::int16_t, 2> hold[] = {{0, 1}, {game::AnimationEntry::kHold, 0}};
    constexpr std::array<std::int16_t, 2> rest[] = {{0, 0}};
    write_animation_bank(rdram, area, kTitleFigureAnimationBank, kTitleFigureAnimation + 1, hold, rest);
}

}  // namespace test::cartridge
