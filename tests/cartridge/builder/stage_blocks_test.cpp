// The cartridge's small stage and its compressed asset read by the game's own code: the stage
// drawing emits each area's matrix and display list, the slope's script moves it, the object-type
// set-up copies the stage's types, the placement lists spawn its objects, and the decompressor
// restores the asset the asset tables describe.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cartridge_fixture.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/objects_records.hpp"
#include "recompiled/scenes_records.hpp"
#include "recompiled/shared_records.hpp"
#include "recompiled/world_records.hpp"
#include "shared/game_objects.hpp"
#include "support/cartridge/actor_family_stage.hpp"
#include "support/cartridge/assets.hpp"
#include "support/cartridge/creatures.hpp"
#include "support/cartridge/rom_map.hpp"
#include "support/cartridge/stage.hpp"
#include "support/cartridge/test_stage.hpp"
#include "support/display_list_decoder.hpp"
#include "support/game_fakes.hpp"
#include "support/game_overrides.hpp"

namespace {

using namespace test::cartridge;
using game::StageArea;

constexpr std::uint32_t kVertexSlots = 16;  // the collision vertex buffer's slots

class StageBlocksTest : public CartridgeBlocksTest {
protected:
    void SetUp() override {
        load(boot_segment());
        load(rom::kMainData);
        load(rom::kGameData1);
        load(kSmallStageBlock);
        game::PlayState(rdram, game::kPlayState).set_stage(kSmallStage);
    }
    StageArea area(std::uint32_t i) const { return StageArea::element(rdram, small_stage_areas(), i); }
};

TEST_F(StageBlocksTest, TheStageTablesLeadToTheStagesThreeAreasThenTheirEnd) {
    EXPECT_EQ(recomp::load_u32(rdram, game::kStageAreaTables + 4 * kSmallStage), small_stage_areas());
    for (std::uint32_t i = 0; i < kSmallStageAreas; i++) {
        EXPECT_NE(area(i).main_list(), 0u) << i;
        EXPECT_NE(area(i).vertex_groups(), 0u) << i;
    }
    EXPECT_EQ(area(kSmallStageAreas).main_list(), 0u);
    EXPECT_EQ(area(kSmallStageAreas).vertex_groups(), 0u);
}

// Play's collision and drawing start from the part records and their order: one part per area of
// the stage as stage 13 (play) and as stage 16, in the order list before its end mark.
TEST_F(StageBlocksTest, TheStagesPartsAndTheirOrderHoldItsThreeAreas) {
    for (const auto& [block, stage] : {std::pair{&kSmallStageBlock, kSmallStage}, std::pair{&kPlayStageBlock, kPlayStage}}) {
        load(*block);
        recomp::call(rdram, &ctx, func_8001B788, stage);
        for (std::uint16_t i = 0; i < kSmallStageAreas; i++) {
            EXPECT_EQ(recomp::load_u16(rdram, game::kAreaOrder + 2 * i), i) << stage;
        }
        EXPECT_EQ(recomp::load_u16(rdram, game::kAreaOrder + 2 * kSmallStageAreas), 0xFFFF) << stage;
    }
}

TEST_F(StageBlocksTest, TheStageDrawingEmitsEachAreasMatrixAndListOfKnownCommands) {
    const std::uint32_t list = 0x80500000, cursor = 0x80510000;
    recomp::store_u32(rdram, cursor, list);
    for (std::uint32_t i = 0; i < 9; i++) recomp::store_u8(rdram, game::kLightOffFlags + i, 1);
    for (std::uint32_t i = 0; i < kSmallStageAreas; i++) recomp::store_u16(rdram, game::kAreaOrder + 2 * i, static_cast<std::uint16_t>(i));
    recomp::store_u16(rdram, game::kAreaOrder + 2 * kSmallStageAreas, 0xFFFF);
    test::GameOverrides overrides{{"func_8001B914", [](std::uint8_t*, RegisterContext*) {}}};  // keeps the order
    recomp::call(rdram, &ctx, func_80015360, cursor, 0u, kSmallStage);

    std::vector<std::string> lines = test::decode_display_list(rdram, list, recomp::load_u32(rdram, cursor));
    int matrices = 0;
    std::vector<std::uint32_t> called;
    for (const std::string& line : lines) {
        matrices += line.rfind("MTX ", 0) == 0 ? 1 : 0;
        if (line.rfind("DL 0x", 0) == 0) called.push_back(static_cast<std::uint32_t>(std::stoul(line.substr(3), nullptr, 16)));
    }
    EXPECT_EQ(matrices, 3);
    ASSERT_EQ(called.size(), 4u);  // the stage's base list, then one list per area
    for (std::uint32_t address : called) {
        for (const std::string& line : test::decode_until_end(rdram, address, 64)) {
            EXPECT_NE(line.rfind("0x", 0), 0u) << "an unknown command in the list at " << address << ": " << line;
        }
    }
    const std::vector<std::string> slope = test::decode_until_end(rdram, area(kSlope).main_list());
    ASSERT_EQ(slope.size(), 4u);
    EXPECT_EQ(slope[0].rfind("VTX n=4 v0=0 len=64 ", 0), 0u) << slope[0];
    EXPECT_EQ(std::vector<std::string>(slope.begin() + 1, slope.end()),
              (std::vector<std::string>{"TRI1 0 1 2 flag=0", "TRI1 0 2 3 flag=0", "ENDDL"}));
}

TEST_F(StageBlocksTest, TheSlopesScriptRestsThenRisesFortyUnits) {
    const auto frames = [&](int n) {
        for (int i = 0; i < n; i++) recomp::call(rdram, &ctx, func_8001BC08, kSmallStage);
    };
    frames(60);
    EXPECT_FLOAT_EQ(area(kSlope).pos(1), 0.0f);
    frames(45);
    EXPECT_FLOAT_EQ(area(kSlope).pos(1), 40.0f);
    frames(100);
    EXPECT_FLOAT_EQ(area(kSlope).pos(1), 0.0f);
    EXPECT_FLOAT_EQ(area(kFloor).pos(1), 0.0f);  // areas without a script stay
}

// Both blocks of the small stage: as stage 16 it places its object and the first scene's
// controller, as stage 13 (play) its object and the creatures, one of each type with its
// behaviour; each block's type lists at its own offsets.
TEST_F(StageBlocksTest, TheStagesTypesAndPlacementsSpawnItsObjects) {
    struct Case {
        const RomBlock* block;
        std::uint32_t stage, word_list, type_list;
        std::size_t placed;
    };
    const std::size_t creatures = placed_creatures().size();
    const Case cases[] = {{&kSmallStageBlock, kSmallStage, kSmallStageWordList, kSmallStageTypeList, 2},
                          {&kPlayStageBlock, kPlayStage, kPlayStageWordList, kPlayStageTypeList, 1 + creatures}};
    // The spawn is the object system's: here the fake records what the list asks for, each spawn in
    // a slot of its own from 4, so the list's words land in it.
    test::GameFakes fakes{test::Routine::kSpawn};
    for (const Case& c : cases) {
        load(*c.block);
        const std::uint32_t block = c.block->destination;
        recomp::call(rdram, &ctx, func_8001CFD0, block + c.word_list, block + c.type_list);
        const game::GameObjectTypeInfo type =
            game::GameObjectTypeInfo::element(rdram, game::kGameObjectTypes, kSmallStageType);
        EXPECT_EQ(type.callback(), game::address_of::func_8003D0E0) << c.stage;
        EXPECT_NE(type.flags() & game::objects::kNoModel, 0u);
        const game::GameObjectTypeInfo controller =
            game::GameObjectTypeInfo::element(rdram, game::kGameObjectTypes, kSceneControllerType);
        EXPECT_EQ(controller.callback(), game::address_of::func_8006E400) << c.stage;

        fakes.spawned.clear();
        fakes.next_slot = 4;
        recomp::call(rdram, &ctx, func_80023468, recomp::load_u32(rdram, game::kStagePlacementLists + 4 * c.stage));
        ASSERT_EQ(fakes.spawned.size(), c.placed) << c.stage;
        EXPECT_EQ(fakes.spawned[0].kind, kSmallStageObjectKind);
        EXPECT_EQ(fakes.spawned[0].type, kSmallStageType);
        EXPECT_EQ(fakes.spawned[0].at.x, -120.0f);
        EXPECT_EQ(fakes.spawned[0].at.y, 0.0f);
        EXPECT_EQ(fakes.spawned[0].at.z, 60.0f);
        if (c.stage == kSmallStage) {
            EXPECT_EQ(fakes.spawned[1].kind, kSceneControllerKind);
            EXPECT_EQ(fakes.spawned[1].type, kSceneControllerType);
            continue;
        }
        for (std::size_t i = 0; i < creatures; i++) {
            const PlacedCreature& creature = placed_creatures()[i];
            const test::Spawned& spawn = fakes.spawned[1 + i];
            EXPECT_EQ(spawn.type, creature.type) << creature.name;
            EXPECT_EQ(spawn.at.x, static_cast<float>(creature.x)) << creature.name;
            EXPECT_EQ(spawn.at.z, static_cast<float>(creature.z)) << creature.name;
            // Away from the character's walk along x = 0 (beyond any creature's notice distance).
            EXPECT_GT(std::abs(spawn.at.x), 100.0f) << creature.name;
            const game::GameObjectTypeInfo type =
                game::GameObjectTypeInfo::element(rdram, game::kGameObjectTypes, creature.type);
            EXPECT_EQ(type.callback(), creature.callback) << creature.name;
            if (creature.word_field != 0) {
                const auto o = game::GameObject::element(rdram, game::kGameObjects, static_cast<std::uint32_t>(spawn.slot));
                EXPECT_EQ(recomp::load_u32(rdram, o.address() + creature.word_field), creature.word_value) << creature.name;
            }
        }
    }
}

// The actor families' stage as the game's placement code reads it: each thing spawns with its own
// type or its stage type, at its place and height, with its behaviour words and, for the box, its
// placement word (a modifier after the words).
TEST_F(StageBlocksTest, TheActorFamiliesPlacementsGiveEachThingItsTypeWordsAndPlacementWord) {
    const TestStage& stage = *find_test_stage(kActorFamilyStage);
    load(test_stage_block(stage));
    test::GameFakes fakes{test::Routine::kSpawn};
    fakes.next_slot = 1;  // slots 1, 2, ...
    recomp::call(rdram, &ctx, func_80023468, test_stage_placement_list(stage));
    ASSERT_EQ(fakes.spawned.size(), stage.things.size());
    for (std::size_t i = 0; i < stage.things.size(); i++) {
        const StageThing& thing = stage.things[i];
        SCOPED_TRACE(std::string(thing.name));
        EXPECT_EQ(fakes.spawned[i].kind, thing.kind);
        EXPECT_EQ(fakes.spawned[i].type, test_stage_thing_type(stage, i));
        EXPECT_EQ(fakes.spawned[i].at.x, static_cast<float>(thing.x));
        EXPECT_EQ(fakes.spawned[i].at.y, static_cast<float>(thing.y));
        EXPECT_EQ(fakes.spawned[i].at.z, static_cast<float>(thing.z));
        const auto o = game::GameObject::element(rdram, game::kGameObjects, static_cast<std::uint32_t>(i + 1));
        for (const auto& [field, value] : thing.words) EXPECT_EQ(recomp::load_u32(rdram, o.address() + field), value);
        if (thing.word_field != 0) {
            EXPECT_EQ(recomp::load_u32(rdram, o.address() + thing.word_field), thing.word_value);
        }
        if (thing.placement_word) {
            EXPECT_EQ(o.placement_word(), *thing.placement_word);
        }
    }
}

TEST_F(StageBlocksTest, TheCollisionMeshesStayInsideTheVertexBuffer) {
    for (std::uint32_t i = 0; i < kSmallStageAreas; i++) {
        const game::CollisionShape shape(rdram, area(i).vertex_groups());
        const game::CollisionMeshRef mesh(rdram, shape.meshes());
        ASSERT_NE(mesh.commands(), 0u) << i;
        EXPECT_EQ(game::CollisionMeshRef(rdram, shape.meshes() + game::CollisionMeshRef::kSize).commands(), 0u) << i;
        for (std::uint32_t at = mesh.commands();; at += game::CollisionMeshCommand::kSize) {
            const game::CollisionMeshCommand command(rdram, at);
            if (command.triangle_count() == 0) break;
            EXPECT_LE(command.first_slot() + command.vertex_count(), kVertexSlots) << i;
            for (std::uint32_t t = 0; t < 3u * command.triangle_count(); t++) {
                EXPECT_LT(recomp::load_u8(rdram, command.triangles() + t), kVertexSlots);
            }
            // The vertices drawn are the vertices collided with, inside the shape's bounds.
            const game::ShapeBounds bounds(rdram, shape.bounds());
            for (std::uint32_t v = 0; v < command.vertex_count(); v++) {
                const game::ShapeVertex vertex(rdram, command.vertices() + game::ShapeVertex::kSize * v);
                for (std::uint32_t axis = 0; axis < 3; axis++) {
                    EXPECT_GE(vertex.position(axis), bounds.minimum(axis));
                    EXPECT_LE(vertex.position(axis), bounds.maximum(axis));
                }
            }
        }
    }
}

TEST_F(StageBlocksTest, TheStagesCompressedAssetDecodesToItsImage) {
    const std::uint8_t set_index = recomp::load_u8(rdram, game::kAssetSetIndices + kSmallStage);
    const game::AssetSet set = game::AssetSet::element(rdram, game::kAssetSets, set_index);
    ASSERT_EQ(set.count(), 1);
    const std::uint16_t number = game::AssetSetEntry::element(rdram, set.entries(), 0).asset();
    ASSERT_EQ(number, kSmallStageAsset);
    const game::AssetDescriptor asset = game::AssetDescriptor::element(
        rdram, game::kHighAssets, number - game::AssetDescriptor::kFirstExtra);
    ASSERT_EQ(asset.kind(), game::AssetDescriptor::kPacked);

    // As the asset loader reads it: the stream to the staging buffer, decoded to the asset area.
    const std::vector<std::uint8_t> stream = rom_bytes(kSpriteAssets.rom + asset.rom_offset(), asset.packed_bytes());
    ASSERT_TRUE(recomp::copy_to_rdram(rdram, game::kAssetStaging, stream.data(), stream.size()));
    const std::uint32_t words = 0x80600000;
    recomp::store_u32(rdram, words, game::kAssetStaging);
    recomp::store_u32(rdram, words + 4, kSpriteAssetArea);
    recomp::call(rdram, &ctx, func_80011610, game::kDecompressorTree.address, words, words + 4);
    const std::vector<std::uint8_t> image = small_stage_asset();
    EXPECT_EQ(recomp::load_u32(rdram, words + 4), kSpriteAssetArea + image.size());
    EXPECT_EQ(test::read_bytes(rdram, kSpriteAssetArea, image.size()), image);
    EXPECT_GE(8u * asset.length(), image.size());
}

}  // namespace
