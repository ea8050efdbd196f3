// The main data block, which the game loop's init callback loads once: the object types the
// spawns read, the frame's two static lists, the objects' render modes and the selector's tables,
// the screen fade's overlay, the conversation pages, the menu's part (menu.cpp).
#include <iterator>
#include <span>
#include <string_view>

#include "recomp/rdram.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/objects_records.hpp"
#include "recompiled/shared_records.hpp"
#include "recompiled/world_records.hpp"
#include "shared/game_objects.hpp"
#include "support/cartridge/assets.hpp"
#include "support/cartridge/creatures.hpp"
#include "support/cartridge/data_area.hpp"
#include "support/cartridge/game_lists.hpp"
#include "support/cartridge/menu.hpp"
#include "support/cartridge/pause.hpp"
#include "support/cartridge/scene_models.hpp"
#include "support/cartridge/scenes.hpp"
#include "support/cartridge/stage.hpp"
#include "support/cartridge/test_stage.hpp"
#include "support/cartridge/text_bank.hpp"
#include "support/cartridge/writers.hpp"

namespace test::cartridge {

namespace {

namespace obj = game::objects;

// Free space of the main data block for what its tables point at: no table of the game lies here
// (its first bytes hold the stage tables' empty lists).
constexpr std::uint32_t kAreaBegin = kMainDataFreeArea, kAreaEnd = 0x801AD000;

// ---- object types ----

struct ObjectType {
    std::uint32_t type;
    std::uint32_t callback;  // a game function's address, or 0 for none
    std::uint32_t flags;
    float scale;
};

// The types the built code spawns by number: the scene actors of the attract sequence, the
// title and the ending, the skip object (whose behaviour its scene installs) and stage 13's own.
// None has a model.
constexpr std::uint32_t kActorFlags = obj::kNoModel | obj::kNoShadow;
constexpr ObjectType kObjectTypes[] = {
    {481, game::address_of::func_80031420, kActorFlags, 1.0f},
    {482, 0, kActorFlags, 1.0f},
    {484, game::address_of::func_80031420, kActorFlags, 1.0f},
    {485, game::address_of::func_80031420, kActorFlags, 1.0f},
    // What stage 13 places at its first placement in play until its progress flag 44 is set: on
    // this cartridge an object that does nothing.
    {351, 0, kActorFlags, 1.0f},
};

void write_object_types(std::uint8_t* rdram) {
    for (const ObjectType& t : kObjectTypes) {
        const game::GameObjectTypeInfo info = game::GameObjectTypeInfo::element(rdram, game::kGameObjectTypes, t.type);
        info.set_type_word(t.type);
        info.set_callback(t.callback);
        info.set_flags(t.flags);
        info.set_scale(t.scale);
        info.set_shadow_factor(1.0f);
    }
}

// ---- the frame's static lists ----

// The console's picture through the viewport: 320 x 240 pixels, in quarter pixels, depth 0..511.
void store_viewport(std::uint8_t* rdram, std::uint32_t at) {
    const std::int16_t words[8] = {640, 480, 511, 0, 640, 480, 511, 0};
    for (std::uint32_t i = 0; i < 8; i++) recomp::store_s16(rdram, at + 2 * i, words[i]);
}

// List A, the RSP's set-up: the viewport and the geometry mode of shaded, depth-tested,
// back-face-culled triangles, texturing off. List B, the RDP's: one-cycle, point-sampled, the
// whole picture as the scissor, the shade colour as the combiner's output.
void write_static_lists(std::uint8_t* rdram, DataArea& area) {
    const std::uint32_t viewport = area.take(16, 8);
    store_viewport(rdram, viewport);
    GameList(rdram, game::kFrameStaticListA)
        .viewport(viewport)
        .clear_geometry(0xFFFFFFFF)
        .set_geometry(kGeometryShade | kGeometrySmooth | kGeometryZBuffer | kGeometryCullBack)
        .texture(false)
        .end_list();
    GameList(rdram, game::kFrameStaticListB)
        .pipe_sync()
        .other_mode_h(kCycleType, kOneCycle)
        .other_mode_h(kTextureFilter, kPointFilter)
        .other_mode_h(kTexturePerspective, 0)
        .other_mode_l(kRenderMode, kOpaqueDepthSurface)
        .scissor(0, 0, 320, 240)
        .combine(kCombineShade)
        .end_list();
}

// ---- the objects' render modes ----

// The list each of the 32 render modes starts an object with: modes 0 to 13 opaque and depth
// tested, 14 to 29 translucent over what is drawn (tested, not written), 30 and 31 opaque without
// depth; every one shaded by the vertex colours.
constexpr std::uint32_t kRenderModes = 32, kFirstTranslucentMode = 14, kFirstFlatMode = 30;
constexpr std::uint32_t kTranslucentDepthSurface = kTranslucentSurface | 0x10;  // and the depth compare

void write_render_modes(std::uint8_t* rdram, DataArea& area) {
    for (std::uint32_t mode = 0; mode < kRenderModes; mode++) {
        const std::uint32_t surface = mode >= kFirstFlatMode          ? kOpaqueSurface
                                      : mode >= kFirstTranslucentMode ? kTranslucentDepthSurface
                                                                      : kOpaqueDepthSurface;
        const std::uint32_t depth = mode >= kFirstFlatMode ? 0 : kGeometryZBuffer;
        const std::uint32_t list = area.take(7 * 8, 8);
        GameList(rdram, list)
            .pipe_sync()
            .other_mode_h(kCycleType, kOneCycle)
            .other_mode_l(kRenderMode, surface)
            .combine(kCombineShade)
            .clear_geometry(kGeometryZBuffer)
            .set_geometry(kGeometryShade | kGeometrySmooth | kGeometryCullBack | depth)
            .end_list();
        recomp::store_u32(rdram, game::kRenderModeDisplayLists + 4 * mode, list);
    }
    static_assert(kRenderModes == game::kRenderModeDisplayLists.count());
}

// The render-mode selector's tables, which a render mode record indexes: the pipeline modes
// (n-primitive, 1-primitive), the alpha compares (none, threshold, dither), the RGB and alpha
// dithers (the four of each), the surfaces (opaque and translucent, with and without depth; each
// entry's two words are its blender and its flags), and the geometry bits each record flag turns
// on (shading, back-face culling, fog), ended by an entry without a mask.
constexpr std::uint32_t kPipelineModeValues[] = {0x00000000, 0x00800000, 0x00000000};
constexpr std::uint32_t kAlphaCompareValues[] = {0x0, 0x1, 0x3, 0x0};
constexpr std::uint32_t kRgbDitherValues[] = {0x00, 0x40, 0x80, 0xC0, 0xC0, 0xC0};
constexpr std::uint32_t kAlphaDitherValues[] = {0x00, 0x10, 0x20, 0x30};
constexpr std::uint32_t kSurfaces[] = {kOpaqueDepthSurface, kTranslucentDepthSurface, kOpaqueSurface, kTranslucentSurface};
constexpr std::uint32_t kOtherModeEntries = (game::kGeometryModeTable - game::kOtherModeTable) / game::OtherModeEntry::kSize;
struct GeometryFlag {
    std::uint32_t bits, mask;
};
constexpr GeometryFlag kGeometryFlags[] = {
    {kGeometryShade | kGeometrySmooth, 0x1}, {kGeometryCullBack, 0x2}, {kGeometryFog, 0x4}, {0, 0}};

// Each table ends where the next begins.
static_assert(game::kPipelineModes + game::ModeValue::kSize * std::size(kPipelineModeValues) <= game::kAlphaCompareModes);
static_assert(game::kAlphaCompareModes + game::ModeValue::kSize * std::size(kAlphaCompareValues) <= game::kRgbDitherModes);
static_assert(game::kRgbDitherModes + game::ModeValue::kSize * std::size(kRgbDitherValues) <= game::kAlphaDitherModes);
static_assert(game::kAlphaDitherModes + game::ModeValue::kSize * std::size(kAlphaDitherValues) <= game::kOtherModeTable);

void write_mode_values(std::uint8_t* rdram, std::uint32_t table, std::span<const std::uint32_t> values) {
    for (std::uint32_t i = 0; i < values.size(); i++) game::ModeValue::element(rdram, table, i).set_value(values[i]);
}

void write_render_mode_tables(std::uint8_t* rdram) {
    write_mode_values(rdram, game::kPipelineModes, kPipelineModeValues);
    write_mode_values(rdram, game::kAlphaCompareModes, kAlphaCompareValues);
    write_mode_values(rdram, game::kRgbDitherModes, kRgbDitherValues);
    write_mode_values(rdram, game::kAlphaDitherModes, kAlphaDitherValues);
    for (std::uint32_t i = 0; i < kOtherModeEntries; i++) {
        const std::uint32_t surface = kSurfaces[i < std::size(kSurfaces) ? i : 0];
        const game::OtherModeEntry entry = game::OtherModeEntry::element(rdram, game::kOtherModeTable, i);
        entry.set_words(0, surface & 0xFFFF0000u);
        entry.set_words(1, surface & 0x0000FFFFu);
    }
    for (std::uint32_t i = 0; i < std::size(kGeometryFlags); i++) {
        const game::GeometryModeEntry entry = game::GeometryModeEntry::element(rdram, game::kGeometryModeTable, i);
        entry.set_bits(kGeometryFlags[i].bits);
        entry.set_mask(kGeometryFlags[i].mask);
    }
}

// ---- the screen fade ----

// The overlay the fade draws at its level: the colour block (16 texels) over the whole picture,
// its colour times the primitive alpha the fade sets.
constexpr std::uint16_t kFadeColour = 0x0001;

void write_fade_overlay(std::uint8_t* rdram) {
    for (std::uint32_t i = 0; i < game::kFadeOverlayColourBlock.count(); i++) {
        recomp::store_u16(rdram, game::kFadeOverlayColourBlock + 2 * i, kFadeColour);
    }
    GameList(rdram, game::kFadeOverlayDisplayList)
        .other_mode_h(kCycleType, kOneCycle)
        .other_mode_h(kTextureFilter, kPointFilter)
        .other_mode_h(kTextureLut, 0)
        .other_mode_h(kTexturePerspective, 0)
        .combine(kCombineTextureTimesPrimAlpha)
        .load_rgba16(game::kFadeOverlayColourBlock, 4, 4, true)
        .texture_rectangle(0, 0, 320, 240, 0, 0, 0, 0)
        .pipe_sync()
        .end_list();
}

}  // namespace

void write_main_data(CartridgeImage& cartridge) {
    cartridge.place(rom::kMainData, [](std::uint8_t* rdram) {
        DataArea area(kAreaBegin, kAreaEnd);
        write_object_types(rdram);
        write_creature_type_records(rdram);
        write_scene_model_types(rdram, area);
        write_static_lists(rdram, area);
        write_render_modes(rdram, area);
        write_render_mode_tables(rdram);
        write_fade_overlay(rdram);
        write_message_groups(rdram, area);
        write_stage_tables(rdram, area);
        write_asset_entries(rdram);
        write_menu_main_data(rdram);
        write_scene_type_records(rdram);
        write_pause_main_data(rdram, area);
        write_test_stage_type_records(rdram);
        write_test_stage_game_data(rdram);
        write_test_stage_messages(rdram, area);
    });
}

}  // namespace test::cartridge
