#include "support/cartridge/stage.hpp"

#include <algorithm>
#include <stdexcept>
#include <array>
#include <vector>

#include "recomp/rdram.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/objects_records.hpp"
#include "recompiled/stages_records.hpp"
#include "recompiled/world_records.hpp"
#include "shared/game_objects.hpp"
#include "stages/stage_blocks.hpp"
#include "support/cartridge/creatures.hpp"
#include "support/cartridge/data_area.hpp"
#include "support/cartridge/game_lists.hpp"
#include "support/cartridge/placement_lists.hpp"
#include "support/cartridge/scenes.hpp"
#include "support/cartridge/test_stage.hpp"
#include "support/cartridge/writers.hpp"

namespace test::cartridge {

namespace {

using game::StageArea;

// Fixed places: the stage block starts with the stage's placement list as stage 16 and its area
// array; as stage 13 its longer list (with the creatures) lies after the type lists; the main
// data's free area holds the empty placement list and the empty area array every other stage
// number leads to.
constexpr std::uint32_t kPlacementListOffset = 0x000, kAreaArrayOffset = 0x040, kStageDataOffset = 0x100;
constexpr std::uint32_t kPlayPlacementListOffset = 0x5300, kPlayPlacementListEnd = 0x5800;
static_assert(kPlayPlacementListOffset > kPlayStageWordList + 4 && kPlayPlacementListEnd <= kPlayStageBlock.size);
constexpr std::uint32_t kEmptyPlacementList = 0x80170000, kEmptyAreaArray = 0x80170010, kEmptyGroupTable = 0x80170040;
constexpr std::uint32_t kGroups = 4;
constexpr std::uint32_t kStageRecords = 19;  // the stage records of the main data block
constexpr std::uint32_t kColourSetBytes = 12;  // a stage's light colour set
constexpr std::uint32_t kCameraLevels = 8;     // the camera's distance and height levels
constexpr std::int16_t kStageEffectMix = 16;
constexpr float kSmallStageWater = -1000.0f, kSmallStageFallOut = -500.0f;
constexpr std::int16_t kSmallStageSky = 2;

// ---- the geometry ----

// One piece of the stage: a quad of four vertices (relative to the area's position, in order
// around it) in one colour, drawn and collided with.
struct Quad {
    std::array<std::array<std::int16_t, 3>, 4> corners;
    std::uint32_t rgba;
};
struct AreaSpec {
    float x, y, z;
    Quad quad;
    bool scripted;
};
// The floor: 400 x 400 at height 0; the wall: 400 wide and 120 high, at the back (z -200); the
// slope: 100 wide, rising from 0 to 80 over 200 units, at the right.
constexpr AreaSpec kAreas[kSmallStageAreas] = {
    {0.0f, 0.0f, 0.0f, {{{{-200, 0, -200}, {-200, 0, 200}, {200, 0, 200}, {200, 0, -200}}}, 0x4A8C3AFF}, false},
    {0.0f, 0.0f, -200.0f, {{{{-200, 0, 0}, {200, 0, 0}, {200, 120, 0}, {-200, 120, 0}}}, 0x8C7B6BFF}, false},
    {150.0f, 0.0f, 0.0f, {{{{-50, 0, 100}, {50, 0, 100}, {50, 80, -100}, {-50, 80, -100}}}, 0xB08A4AFF}, true},
};

// The slope's script: it rests 60 frames, rises 40 units over 40 frames, rests again, sinks back
// and starts over (floats, as area scripts are).
const std::vector<float> kSlopeScript = {2, 60, 21, 1.0f, 40, 2, 100, 21, -1.0f, 40, 2, 40, 1, 0};

std::uint32_t write_vertices(std::uint8_t* rdram, DataArea& area, const Quad& quad) {
    const std::uint32_t vertices = area.take(4 * game::ShapeVertex::kSize, 8);
    for (std::uint32_t v = 0; v < 4; v++) {
        const auto& c = quad.corners[v];
        store_vertex(rdram, vertices + game::ShapeVertex::kSize * v, c[0], c[1], c[2], 0, 0, quad.rgba);
    }
    return vertices;
}

// The area's display list: its vertices and the quad's two triangles, front faces wound
// counter-clockwise as seen from above or in front.
std::uint32_t write_area_list(std::uint8_t* rdram, DataArea& area, std::uint32_t vertices) {
    const std::uint32_t at = area.take(4 * 8, 8);
    GameList(rdram, at).vertices(vertices, 4).triangle(0, 1, 2).triangle(0, 2, 3).end_list();
    return at;
}

// The collision shape over the same vertices: one mesh of one command loading the four vertices
// into slots 0 to 3 and naming the two triangles; the bounds of the quad.
std::uint32_t write_collision(std::uint8_t* rdram, DataArea& area, const Quad& quad, std::uint32_t vertices) {
    const std::uint32_t triangles = area.take(6, 4);
    const std::uint8_t slots[6] = {0, 1, 2, 0, 2, 3};
    for (std::uint32_t i = 0; i < 6; i++) recomp::store_u8(rdram, triangles + i, slots[i]);
    const game::CollisionMeshCommand command(rdram, area.take(2 * game::CollisionMeshCommand::kSize, 8));
    command.set_triangle_count(2);
    command.set_triangles(triangles);
    command.set_vertices(vertices);
    command.set_vertex_count(4);
    command.set_first_slot(0);  // the command after it, all zero, ends the list
    const game::ShapeBounds bounds(rdram, area.take(game::ShapeBounds::kSize, 8));
    for (std::uint32_t axis = 0; axis < 3; axis++) {
        std::int16_t lo = quad.corners[0][axis], hi = lo;
        for (const auto& c : quad.corners) {
            lo = std::min(lo, c[axis]);
            hi = std::max(hi, c[axis]);
        }
        bounds.set_minimum(axis, lo);
        bounds.set_maximum(axis, hi);
    }
    const game::CollisionMeshRef meshes(rdram, area.take(2 * game::CollisionMeshRef::kSize, 8));
    meshes.set_commands(command.address());
    meshes.set_bounds(bounds.address());
    const game::CollisionShape shape(rdram, area.take(game::CollisionShape::kSize, 8));
    shape.set_meshes(meshes.address());
    shape.set_bounds(bounds.address());
    return shape.address();
}

std::uint32_t write_script(std::uint8_t* rdram, DataArea& area, const std::vector<float>& script) {
    const std::uint32_t at = area.take(4 * static_cast<std::uint32_t>(script.size()), 4);
    for (std::size_t i = 0; i < script.size(); i++) recomp::store_f32(rdram, at + 4 * static_cast<std::uint32_t>(i), script[i]);
    return at;
}

// The stage's object types: one without a model, whose behaviour only steps its state once, the
// first scene's controller, and the creatures. None has a model.
void write_object_types(std::uint8_t* rdram, DataArea& area, std::uint32_t type_list, std::uint32_t word_list) {
    const std::uint32_t block = kSmallStageBlock.destination;
    const std::uint32_t model_parts = write_empty_model(rdram, area);
    const std::uint32_t callbacks[] = {game::address_of::func_8003D0E0, game::address_of::func_8006E400};
    static_assert(kSceneControllerType == kSmallStageType + 1);
    for (std::uint32_t i = 0; i < std::size(callbacks); i++) {
        const game::StageObjectType type = game::StageObjectType::element(rdram, block + type_list, i);
        type.set_model_parts(model_parts);
        type.set_render_mode(0);
        type.set_callback(callbacks[i]);
        type.set_flags(game::objects::kNoModel | game::objects::kNoShadow);
    }
    write_creature_stage_types(rdram, block + type_list, static_cast<std::uint32_t>(std::size(callbacks)), model_parts);
    // The entry after them, all zero, ends the list; the word list holds only its end word.
    recomp::store_u32(rdram, block + word_list, 0);
}

// One of the stage's blocks: the geometry, its placements (the scene's controller only as stage
// 16, the creatures only as stage 13) and its type lists at the block's offsets.
void write_stage_block(std::uint8_t* rdram, bool scene_controller, std::uint32_t type_list, std::uint32_t word_list) {
    const std::uint32_t block = kSmallStageBlock.destination;
    DataArea area(block + kStageDataOffset, block + kSmallStageTypeList);
    write_small_stage_areas(rdram, small_stage_areas(), area);
    PlacementListWriter placements;
    PlacementListWriter::Placement object;
    object.kind = kSmallStageObjectKind;
    object.type = kSmallStageType;
    object.x = -120;
    object.z = 60;
    placements.add(object);
    if (scene_controller) {
        PlacementListWriter::Placement controller;
        controller.kind = kSceneControllerKind;
        controller.type = kSceneControllerType;
        placements.add(controller);
        if (placements.write(rdram, small_stage_placement_list(kSmallStage)) > small_stage_areas()) {
            throw std::length_error("the small stage's placement list runs into its areas");
        }
    } else {
        add_creature_placements(placements);
        if (placements.write(rdram, small_stage_placement_list(kPlayStage)) > block + kPlayPlacementListEnd) {
            throw std::length_error("the play stage's placement list runs past its room");
        }
        static_assert(kPlayPlacementListEnd <= game::kExitStagePlacements - kPlayStageBlock.destination);
        write_third_scene_placements(rdram);
    }
    write_object_types(rdram, area, type_list, word_list);
}

}  // namespace

void write_small_stage_areas(std::uint8_t* rdram, std::uint32_t areas, DataArea& area) {
    for (std::uint32_t i = 0; i < kSmallStageAreas; i++) {
        const AreaSpec& spec = kAreas[i];
        const std::uint32_t vertices = write_vertices(rdram, area, spec.quad);
        const StageArea e = StageArea::element(rdram, areas, i);
        e.set_pos(0, spec.x);
        e.set_pos(1, spec.y);
        e.set_pos(2, spec.z);
        e.set_extra_list(0);
        e.set_main_list(write_area_list(rdram, area, vertices));
        e.set_vertex_groups(write_collision(rdram, area, spec.quad, vertices));
        e.set_script(spec.scripted ? write_script(rdram, area, kSlopeScript) : 0);
        e.set_flags(StageArea::kLit | game::StagePlacementEntry::kSolid);  // drawn lit, collided with
        e.set_camera(0);
    }
    // The entry after the last area, all zero, ends the array.
}

std::uint32_t write_empty_model(std::uint8_t* rdram, DataArea& area) {
    const game::PartDescription part(rdram, area.take(game::PartDescription::kSize, 4));
    part.set_sibling(0xFFFF);
    part.set_first_child(0xFFFF);
    return part.address();
}

std::uint32_t small_stage_placement_list(std::uint32_t stage) {
    return kSmallStageBlock.destination + (stage == kPlayStage ? kPlayPlacementListOffset : kPlacementListOffset);
}
std::uint32_t small_stage_areas() { return kSmallStageBlock.destination + kAreaArrayOffset; }

bool is_cartridge_stage(std::uint32_t stage) { return is_small_stage(stage) || find_test_stage(stage) != nullptr; }
std::uint32_t cartridge_stage_areas(std::uint32_t stage) {
    const TestStage* test = find_test_stage(stage);
    return test != nullptr ? test_stage_areas(*test) : small_stage_areas();
}
std::uint32_t cartridge_stage_placement_list(std::uint32_t stage) {
    const TestStage* test = find_test_stage(stage);
    return test != nullptr ? test_stage_placement_list(*test) : small_stage_placement_list(stage);
}

void write_small_stage_block(std::uint8_t* rdram) {
    write_stage_block(rdram, true, kSmallStageTypeList, kSmallStageWordList);
}
void write_play_stage_block(std::uint8_t* rdram) { write_stage_block(rdram, false, kPlayStageTypeList, kPlayStageWordList); }
static_assert(kSmallStageTypeList <= kPlayStageTypeList && kPlayStageBlock.destination == kSmallStageBlock.destination);
// The small stage's two blocks are the stage loader's for 16 and 13.
constexpr bool is_loaders_block(std::uint32_t stage, const RomBlock& block, std::uint32_t word_list, std::uint32_t type_list) {
    const game::stage_blocks::StageBlock& row = game::stage_blocks::kStageBlocks[stage];
    return row.rom == block.rom && row.size == block.size && row.word_list == word_list && row.type_list == type_list;
}
static_assert(is_loaders_block(kSmallStage, kSmallStageBlock, kSmallStageWordList, kSmallStageTypeList));
static_assert(is_loaders_block(kPlayStage, kPlayStageBlock, kPlayStageWordList, kPlayStageTypeList));

void write_stage_tables(std::uint8_t* rdram, DataArea& area) {
    // Every stage's object groups lead to an empty placement list; an array with no area is its
    // all-zero end entry alone.
    PlacementListWriter().write(rdram, kEmptyPlacementList);
    for (std::uint32_t g = 0; g < kGroups; g++) recomp::store_u32(rdram, kEmptyGroupTable + 4 * g, kEmptyPlacementList);
    // The stage's base list, drawn before its areas whatever the camera's height: the areas'
    // cycle type (the frame's depth clear leaves the fill cycle set), geometry mode and combiner.
    const std::uint32_t base = area.take(7 * 8, 8);
    GameList(rdram, base)
        .pipe_sync()
        .other_mode_h(kCycleType, kOneCycle)
        .set_geometry(kGeometryShade | kGeometrySmooth | kGeometryZBuffer | kGeometryCullBack)
        .other_mode_l(kRenderMode, kOpaqueDepthSurface)
        .combine(kCombineShade)
        .texture(false)
        .end_list();
    const std::uint32_t empty_list = area.take(8, 8);
    GameList(rdram, empty_list).end_list();
    for (std::uint32_t s = 0; s < game::kStageAreaTables.count(); s++) {
        const bool small = is_cartridge_stage(s);
        recomp::store_u32(rdram, game::kStageAreaTables + 4 * s, small ? cartridge_stage_areas(s) : kEmptyAreaArray);
        const game::StageDisplayLists lists = game::StageDisplayLists::element(rdram, game::kStageDisplayLists, s);
        lists.set_high_camera(small ? base : empty_list);
        lists.set_low_camera(small ? base : empty_list);
    }
    for (std::uint32_t s = 0; s < game::kStagePlacementTables.count(); s++) {
        recomp::store_u32(rdram, game::kStagePlacementTables + 4 * s, kEmptyGroupTable);
    }
    for (std::uint32_t s = 0; s < game::kStageCameraRecords.count(); s++) {
        recomp::store_s16(rdram, game::kStageCameraRecords + 2 * s, 0);
    }
    // Placement A in front of the wall, facing it (rotation 180); B beside the slope. The small
    // stage's water lies far below its floor and it has no fall-out within its reach.
    for (std::uint32_t s = 0; s < kStageRecords; s++) {
        const game::StageRecord record = game::StageRecord::element(rdram, game::kStageEnvironments, s);
        record.set_height(is_cartridge_stage(s) ? kSmallStageWater : 0.0f);
        game::StageEnvironment(rdram, record.address()).set_fall_out_height(kSmallStageFallOut);
        const game::StagePlacement a = record.placements(0), b = record.placements(1);
        a.set_pos(0, 0.0f), a.set_pos(1, 0.0f), a.set_pos(2, 120.0f), a.set_rotation(180);
        b.set_pos(0, 100.0f), b.set_pos(1, 0.0f), b.set_pos(2, 60.0f), b.set_rotation(270);
    }
    static_assert(kStageRecords == game::kStageEnvironments.count() && game::StageRecord::kSize == game::StageEnvironment::kSize);
    // Each stage's light colours, four triples: the sun and the ambient light while the camera is
    // above the stage's split height, then both below it (bluer and dimmer).
    constexpr std::uint8_t kColourSet[kColourSetBytes] = {235, 230, 220, 90, 90, 100, 150, 160, 200, 50, 55, 75};
    for (std::uint32_t s = 0; s < game::kStageEnvironments.count(); s++) {
        for (std::uint32_t i = 0; i < kColourSetBytes; i++) {
            recomp::store_u8(rdram, game::kLightColourSets + kColourSetBytes * s + i, kColourSet[i]);
        }
    }
    static_assert(game::kLightColourSets + kColourSetBytes * game::kStageEnvironments.count() == game::kStageDisplayLists);
}

void write_stage_sound_and_placements(std::uint8_t* rdram) {
    for (std::uint32_t s = 0; s < game::kStageMusic.count(); s++) {
        recomp::store_s16(rdram, game::kStageMusic + 2 * s, 0);  // the cartridge's one tune
    }
    // The small stage (and every stage on its floor) plays under the morning sky (background set
    // 2); the others have none.
    for (std::uint32_t s = 0; s < game::kStageAssetBanks.count(); s++) {
        recomp::store_s16(rdram, game::kStageAssetBanks + 2 * s, is_cartridge_stage(s) ? kSmallStageSky : -1);
    }
    for (std::uint32_t s = 0; s < game::kStagePlacementLists.count(); s++) {
        recomp::store_u32(rdram, game::kStagePlacementLists + 4 * s,
                          is_cartridge_stage(s) ? cartridge_stage_placement_list(s) : kEmptyPlacementList);
    }
    for (std::uint32_t s = 0; s < game::kStageChannelParameters.count(); s++) {
        recomp::store_s16(rdram, game::kStageChannelParameters + 2 * s, kStageEffectMix);
    }
}

void write_stage_cameras(std::uint8_t* rdram) {
    // The camera's ranges by distance level: level 0 between 200 and 400 units away and 80 above
    // the character (the one the stage records name), each level further out and higher.
    for (std::uint32_t level = 0; level < kCameraLevels; level++) {
        const game::CameraRecord range = game::CameraRecord::element(rdram, game::kCameraRecords, level);
        range.set_words(0, 200 + 60 * level);
        range.set_words(1, 400 + 100 * level);
        range.set_words(2, 80 + 20 * level);
    }
    // The height offset of each height level, and the heading offset of each area camera setting
    // (eight steps of 45 degrees).
    for (std::uint32_t level = 0; level < kCameraLevels; level++) {
        recomp::store_s16(rdram, game::kCameraHeights + 2 * level, static_cast<std::int16_t>(40 + 30 * level));
        recomp::store_u16(rdram, game::kCameraHeadingOffsets + 2 * level, static_cast<std::uint16_t>(45 * level));
    }
    static_assert(game::kCameraHeadingOffsets + 2 * kCameraLevels <= game::kCameraRecords);
    // The sounds the camera plays when it moves closer and further (sound effects of the bank).
    recomp::store_u16(rdram, game::kCameraCloserSound, 1);
    recomp::store_u16(rdram, game::kCameraFartherSound, 2);
}

}  // namespace test::cartridge
