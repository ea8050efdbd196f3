// The model tree walk: one object's model drawn part by part, each part's matrices built into its
// draw entry for the GfxFrame being built, placed relative to its parent by matrix pushes and
// pops, then its geometry (frame display list, part colour, palette and texture loads), its
// children and its next sibling. The object display-list builder calls it for each drawn object;
// game-loop thread only.
//
// Model data are the game's: a part link outside the object's run, a walk that visits more parts
// than the pool holds or nests deeper than 256 parts (a loop in the links), and a frame table or
// texture list outside the game's memory end that object's walk or geometry, each reported once.
#include <algorithm>
#include <optional>
#include <string>

#include "objects/draw_entries.hpp"
#include "objects/object_list.hpp"
#include "port_hooks/draw_distance_hooks.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/objects_records.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/game_objects.hpp"
#include "shared/gbi.hpp"

namespace gbi = game::gbi;
namespace obj = game::objects;
using game::DrawEntry;
using game::GameObject;
using game::PartTextureDesc;
using game::PartTextureImage;

namespace {
namespace model_tree {

constexpr std::uint32_t kLoadIdentity = gbi::matrix(gbi::kMatrixModelView | gbi::kMatrixLoad | gbi::kMatrixNoPush),
                        kPushIdentity = gbi::matrix(gbi::kMatrixModelView | gbi::kMatrixMultiply | gbi::kMatrixPush),
                        kMultiply = gbi::matrix(gbi::kMatrixModelView | gbi::kMatrixMultiply | gbi::kMatrixNoPush);
constexpr std::uint32_t kSixteenBit = gbi::size_field(gbi::TexelSize::k16Bit);
constexpr std::uint32_t kPaletteTmem = 256;
constexpr std::uint32_t kMaxLoadTexel = 0x7FF;
constexpr std::int16_t kPerPartRenderModes = 4;
constexpr float kNoScale = 1.0f, kFullTurn = 360.0f;
constexpr std::uint32_t kMaxDepth = 256, kMaxDescriptors = 256;

// The walk recurses once per nesting level on the game-loop thread's stack (16 KiB, right above
// its thread record). A level is begun only while the stack keeps room for its frame and for the
// deepest calls a level makes (matrix builders); damaged links nest deeper than that, and their
// frames would otherwise run down over the thread record.
constexpr std::uint32_t kStackBottom = game::kGameLoopThreadBlock + game::GameThreadBlock::kHeaderSize;
constexpr std::uint32_t kLevelStackRoom = 0x400;

bool stack_holds_another_level(const RegisterContext* ctx) {
    const auto sp = recomp::register_value(ctx, reg::sp);
    const bool on_walk_stack = sp > kStackBottom && sp <= game::kGameLoopThreadStackTop;
    return !on_walk_stack || sp - kStackBottom >= kLevelStackRoom;
}

// The walk of the object being drawn (game-loop thread only): how deep it is and how many parts
// it has visited. A level leaves the walk however it ends (a game thread can be ended mid-call).
struct Walk {
    std::uint32_t depth = 0, visited = 0;
};
Walk g_walk;

class WalkLevel {
public:
    WalkLevel() {
        if (g_walk.depth++ == 0) {
            g_walk.visited = 0;
        }
    }
    ~WalkLevel() { g_walk.depth--; }
    WalkLevel(const WalkLevel&) = delete;
    WalkLevel& operator=(const WalkLevel&) = delete;
};

std::uint32_t physical(std::uint32_t address) { return address - recomp::kKseg0Base; }

void emit(std::uint8_t* rdram, std::uint32_t cursor, std::uint32_t w0, std::uint32_t w1) {
    game::object_list::append(rdram, cursor, w0, w1);
}
void emit(std::uint8_t* rdram, std::uint32_t cursor, const gbi::Command& command) {
    game::object_list::append(rdram, cursor, command);
}

float wrap_once(float angle) {
    if (angle < 0.0f) {
        angle += kFullTurn;
    }
    if (angle >= kFullTurn) {
        angle -= kFullTurn;
    }
    return angle;
}

// Part p's draw entry through the object's table positions; nothing outside the table.
std::optional<DrawEntry> part_entry(std::uint8_t* rdram, std::uint32_t first_position, std::uint32_t part) {
    const std::uint32_t table = zentorik::draw_distance::first_table_address();
    const std::uint32_t position = first_position + 4 * part;
    if (position < table || (position - table) / 4 >= zentorik::draw_distance::kPoolElements || position % 4 != 0) {
        obj::report_once("func_8001E94C: a model part lies outside the draw pool's table; the walk stops there");
        return std::nullopt;
    }
    return obj::pool_entry(rdram, (position - table) / 4);
}

// A word of the game's data reached through a pointer, or nothing outside the game's memory.
std::optional<std::uint32_t> data_word(std::uint8_t* rdram, std::uint32_t address, const char* what) {
    if (!recomp::rdram_range_valid(address, 4) || address % 4 != 0) {
        obj::report_once(std::string("func_8001E94C: ") + what + " lies outside the game's memory; left out");
        return std::nullopt;
    }
    return recomp::load_u32(rdram, address);
}

void call_frame_list(std::uint8_t* rdram, std::uint32_t cursor, const DrawEntry& e, std::uint32_t model) {
    const auto table = data_word(rdram, game::kModelFrameTables + 4 * model, "a model's frame table");
    if (!table) {
        return;
    }
    if (const auto list = data_word(rdram, *table + 4 * e.display_list(), "a model's frame")) {
        emit(rdram, cursor, gbi::kCallList, *list);
    }
}

void draw_textures(std::uint8_t* rdram, std::uint32_t cursor, const DrawEntry& e) {
    for (std::uint32_t n = 0; n < kMaxDescriptors; n++) {
        const std::uint32_t at = e.tile_list() + PartTextureDesc::kSize * n;
        const std::uint32_t image_at = e.tile_images() + PartTextureImage::kSize * n;
        if (!recomp::rdram_range_valid(at, PartTextureDesc::kSize) ||
            !recomp::rdram_range_valid(image_at, PartTextureImage::kSize)) {
            obj::report_once("func_8001E94C: a part's texture list leaves the game's memory; cut there");
            return;
        }
        const PartTextureDesc d(rdram, at);
        if (d.display_list() == 0) {
            return;
        }
        const PartTextureImage image(rdram, image_at);
        const std::uint32_t format = gbi::format_field(d.format());
        const std::uint32_t width = d.width(), height = d.height();
        const gbi::TileAxis t{d.clamp_t(), d.mask_t(), d.shift_t()}, s{d.clamp_s(), d.mask_s(), d.shift_s()};
        const std::uint32_t last_texel = std::min(((width * height + 3) >> 2) - 1, kMaxLoadTexel);
        const std::uint32_t words = width < 16 ? 1 : width >> 4;
        const std::uint32_t dxt = (0x800 + words - 1) / words;
        const std::uint32_t line = ((width >> 1) + 7) >> 3;
        emit(rdram, cursor, gbi::texture_image(kSixteenBit | format), image.image());
        emit(rdram, cursor, gbi::set_tile(kSixteenBit | format, 0, 0), gbi::tile_attributes(gbi::kLoadingTile, 0, t, s));
        emit(rdram, cursor, gbi::kLoadSync, 0);
        emit(rdram, cursor, gbi::kLoadBlock, gbi::load_block(gbi::kLoadingTile, last_texel, dxt));
        emit(rdram, cursor, gbi::kPipeSync, 0);
        emit(rdram, cursor, gbi::set_tile(format, line, 0), gbi::tile_attributes(gbi::kRenderTile, image.palette(), t, s));
        emit(rdram, cursor, gbi::kSetTileSize, gbi::tile_corner(gbi::kRenderTile, 4 * width - 4, 4 * (height - 1)));
        emit(rdram, cursor, gbi::kCallList, d.display_list());
    }
    obj::report_once("func_8001E94C: a part's texture list has no end; its first 256 textures are drawn");
}

void draw_geometry(std::uint8_t* rdram, std::uint32_t cursor, const GameObject& o, const DrawEntry& e,
                   std::uint32_t model) {
    if (o.render_mode() == kPerPartRenderModes) {
        emit(rdram, cursor, gbi::kCallList, recomp::load_u32(rdram, game::kRenderModeDisplayLists + 4 * e.attribute()));
    }
    if ((o.flags() & obj::kPartColours) != 0) {
        // The second and third colour bytes go to the word crossed, as the game packs them.
        emit(rdram, cursor, gbi::kPrimColour, gbi::rgba(e.part_colour(0), e.part_colour(2), e.part_colour(1), e.part_colour(3)));
    }
    const std::uint32_t palette = o.texture_override();
    if (palette == 0) {
        call_frame_list(rdram, cursor, e, model);
        return;
    }
    emit(rdram, cursor, gbi::texture_image(kSixteenBit), palette);
    emit(rdram, cursor, gbi::kTileSync, 0);
    emit(rdram, cursor, gbi::set_tile(0, 0, kPaletteTmem), gbi::tile(gbi::kLoadingTile));
    emit(rdram, cursor, gbi::kLoadSync, 0);
    emit(rdram, cursor, gbi::kLoadTlut, gbi::load_tlut(gbi::kLoadingTile, 255));
    emit(rdram, cursor, gbi::kPipeSync, 0);
    emit(rdram, cursor, gbi::kTextureLut.set(gbi::kRgba16Lut));
    if (e.tile_list() == 0) {
        call_frame_list(rdram, cursor, e, model);
    } else {
        draw_textures(rdram, cursor, e);
    }
    emit(rdram, cursor, gbi::kTextureLut.set(gbi::kNoLut));
}

// Builds the rotation matrix about one axis when the angle turns the part (or always for a
// billboard); true when built.
bool build_rotation(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t matrix, float angle, std::uint32_t axis,
                    bool always) {
    if (!always && angle == 0.0f) {
        return false;
    }
    float v[3] = {0.0f, 0.0f, 0.0f};
    v[axis] = 1.0f;
    recomp::call<void>(rdram, ctx, func_80091EE4, matrix, recomp::float_bits(angle), recomp::float_bits(v[0]),
                       recomp::float_bits(v[1]), recomp::float_bits(v[2]));
    return true;
}

// The part's placement: its matrices built for frame f and the commands that apply them.
void place_part(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t cursor, const GameObject& o,
                const DrawEntry& e, std::uint32_t part, std::uint32_t f) {
    for (std::uint32_t i = 0; i < 3; i++) {
        e.set_anim_rotation(i, wrap_once(e.anim_rotation(i)));
    }
    float scale[3];
    bool scaled = false;
    for (std::uint32_t i = 0; i < 3; i++) {
        const float own = e.part_scale(i);
        scale[i] = part == 0 ? o.scale(i) * own : own;
        scaled = scaled || own != kNoScale || (part == 0 && o.scale(i) != kNoScale);
    }
    if (scaled) {
        recomp::call<void>(rdram, ctx, func_80091D04, e.scale_matrices_address(f), recomp::float_bits(scale[0]),
                           recomp::float_bits(scale[1]), recomp::float_bits(scale[2]));
    }
    recomp::call<void>(rdram, ctx, func_800919E8, e.translation_matrices_address(f),
                       recomp::float_bits(e.anim_translation(0)), recomp::float_bits(e.anim_translation(1)),
                       recomp::float_bits(e.anim_translation(2)));
    const bool billboard = (o.flags() & obj::kBillboard) != 0;
    const std::uint32_t rotation[3] = {e.rotation_x_matrices_address(f), e.rotation_y_matrices_address(f),
                                       e.rotation_z_matrices_address(f)};
    bool rotated[3] = {false, false, false};
    if (billboard) {
        rotated[0] = build_rotation(rdram, ctx, rotation[0], recomp::s32_to_f32(game::kBillboardPitch.load(rdram)), 0, true);
        rotated[1] = build_rotation(rdram, ctx, rotation[1], recomp::s32_to_f32(game::kBillboardYaw.load(rdram)), 1, true);
    } else {
        for (std::uint32_t axis = 0; axis < 3; axis++) {
            rotated[axis] = build_rotation(rdram, ctx, rotation[axis], e.anim_rotation(axis), axis, false);
        }
    }
    recomp::call<void>(rdram, ctx, func_800919E8, game::kPartIdentityMatrix.address, 0.0f, 0.0f, 0.0f);

    const std::uint32_t identity = physical(game::kPartIdentityMatrix);
    if (part == 0) {
        emit(rdram, cursor, kLoadIdentity, identity);
    } else {
        emit(rdram, cursor, gbi::kPopMatrix, 0);
    }
    if (e.sibling() != DrawEntry::kNone) {
        emit(rdram, cursor, kPushIdentity, identity);
    }
    emit(rdram, cursor, kMultiply, e.matrix_address());
    emit(rdram, cursor, kMultiply, e.translation_matrices_address(f));
    // The axis orders of the rotation-order field (x = 0, y = 1, z = 2); 0xC00 and 0xE00 rotate
    // nothing. A billboard turns about y, then x.
    static constexpr std::uint32_t kOrders[8][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0},
                                                    {2, 0, 1}, {2, 1, 0}, {3, 3, 3}, {3, 3, 3}};
    static constexpr std::uint32_t kBillboardOrder[3] = {1, 0, 3};
    const std::uint32_t* order = billboard ? kBillboardOrder : kOrders[(o.flags() & obj::kRotationOrder) >> 9];
    for (std::uint32_t n = 0; n < 3; n++) {
        if (order[n] < 3 && rotated[order[n]]) {
            emit(rdram, cursor, kMultiply, rotation[order[n]]);
        }
    }
    if (scaled) {
        emit(rdram, cursor, kMultiply, e.scale_matrices_address(f));
    }
}

}  // namespace model_tree
}  // namespace

// Draws part a2 of the model of the object of draw index a0, with its children and its next
// siblings: a1 cursor word, a3 the object's first draw-entry table position, stack words the
// model number and the GfxFrame.
void func_8001E94C(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [k, cursor, first_part, first_position, model_word, frame_word] =
        recomp::args<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x48);
    const std::uint32_t model = recomp::low_half(model_word), f = frame_word & 1;
    const GameObject o(rdram, recomp::load_u32(rdram, game::kObjectDrawList + 4 * (k & 0xFF)));
    if (model_tree::g_walk.depth >= model_tree::kMaxDepth) {
        obj::report_once("func_8001E94C: a model's parts nest deeper than 256; the walk stops there");
        return;
    }
    if (!model_tree::stack_holds_another_level(ctx)) {
        obj::report_once("func_8001E94C: a model's parts nest deeper than the game-loop thread's stack holds; the walk "
                         "stops there");
        return;
    }
    const model_tree::WalkLevel level;
    for (std::uint32_t part = recomp::low_half(first_part);;) {
        const auto e = model_tree::part_entry(rdram, first_position, part);
        if (!e || ++model_tree::g_walk.visited > zentorik::draw_distance::kPoolElements) {
            if (e) {
                obj::report_once("func_8001E94C: a model's part links loop; the walk stops there");
            }
            break;
        }
        model_tree::place_part(rdram, ctx, cursor, o, *e, part, f);
        if (e->display_list() != DrawEntry::kNone) {
            model_tree::draw_geometry(rdram, cursor, o, *e, model);
        }
        if (e->first_child() != DrawEntry::kNone) {
            model_tree::emit(rdram, cursor, model_tree::kPushIdentity, model_tree::physical(game::kPartIdentityMatrix));
            recomp::call<void>(rdram, ctx, func_8001E94C, k, cursor, std::uint32_t{e->first_child()}, first_position,
                               model, frame_word);
        }
        if (e->sibling() == DrawEntry::kNone) {
            break;
        }
        part = e->sibling();
    }
}
