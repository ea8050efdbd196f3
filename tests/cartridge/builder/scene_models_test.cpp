// The attract scenes' models read back by the game's own code: every type those scenes spawn is
// spawned by the game's spawn with its shadow, gets its draw entries, and the model walk draws it
// as its one part through its model's frame table, whose display list lies in the block its data
// belong to (the scene figures block for the scenes' kind-6 models, the main data block for the
// figures and the shadow).
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cartridge_fixture.hpp"
#include "hooks/draw_distance_hooks.hpp"
#include "objects/game_objects.hpp"
#include "recomp/game_code.hpp"
#include "recomp/game_session.hpp"
#include "recomp/heap.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/objects_records.hpp"
#include "support/cartridge/rom_map.hpp"
#include "support/cartridge/scene_models.hpp"
#include "support/display_list_decoder.hpp"
#include "support/game_overrides.hpp"

namespace {

using namespace test::cartridge;
using game::GameObject;

// What the scenes of modes 110 to 130 spawn by kind and type (Parts 11.142 to 11.144).
struct Spawned {
    std::uint32_t kind, type;
};
constexpr Spawned kSpawned[] = {{6, 401}, {1, 374}, {1, 375}, {1, 376}, {1, 377}, {1, 39}, {6, 402},
                                {6, 414}, {6, 405}, {6, 406}, {6, 407}, {1, 43},  {6, 403}, {1, 47}};

// Where the walk's commands go (above the test's stack): the cursor word, then the list.
constexpr std::uint32_t kCursor = 0x80780000, kList = kCursor + 16;

class SceneModelsTest : public CartridgeBlocksTest {
protected:
    // No stage is loaded: the shadows' ground test finds no ground, and the shadows hide.
    test::GameOverrides no_ground{{"func_8001B734", [](std::uint8_t*, RegisterContext*) {}}};

    void SetUp() override {
        zentorik::draw_distance::reset();
        ::testing::internal::CaptureStdout();
        recomp::place_recomp_heap(rdram, recomp::kRecompHeapBase);
        ::testing::internal::GetCapturedStdout();
        zentorik::draw_distance::allocate_model_pool(rdram);
        load(boot_segment());
        load(rom::kMainData);
        load(rom::kSceneFigures);
        recomp::call(rdram, &ctx, func_8001CC70);
    }
    void TearDown() override { zentorik::draw_distance::reset(); }

    static const SceneModel& model_of(std::uint32_t type) {
        const auto models = scene_models();
        return *std::find_if(models.begin(), models.end(), [&](const SceneModel& m) { return m.type == type; });
    }
    static bool inside(const RomBlock& block, std::uint32_t address, std::uint32_t size) {
        return address >= block.destination && address + size <= block.destination + block.size;
    }
};

TEST_F(SceneModelsTest, EverySpawnedTypeIsDrawnAsItsPartFromItsBlock) {
    for (const Spawned& s : kSpawned) {
        SCOPED_TRACE("type " + std::to_string(s.type));
        const SceneModel& m = model_of(s.type);
        ASSERT_EQ(m.type, s.type);
        const RomBlock& block = m.in_scene_figures ? rom::kSceneFigures : rom::kMainData;
        const std::int32_t slot =
            recomp::call<std::int32_t>(rdram, &ctx, func_80023644, s.kind, s.type, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        ASSERT_GE(slot, 0);
        const GameObject o = GameObject::element(rdram, game::kGameObjects, static_cast<std::uint32_t>(slot));
        ASSERT_NE(o.first_entry(), GameObject::kNoEntries);
        EXPECT_EQ(o.model_number(), m.model);
        EXPECT_TRUE(inside(block, o.part_descriptions(), game::PartDescription::kSize));

        // Its shadow: a child of kind 6 and type 350 placed by the shadow placer.
        ASSERT_NE(o.child(), GameObject::kNoObject);
        const GameObject shadow = GameObject::element(rdram, game::kGameObjects, static_cast<std::uint32_t>(o.child()));
        EXPECT_EQ(shadow.type(), game::objects::kShadowType);
        EXPECT_EQ(shadow.callback(), game::objects::kShadowPlacer);
        EXPECT_EQ(shadow.child(), GameObject::kNoObject);

        // The model frame table's list, inside the block: the box's eight vertices and twelve
        // triangles.
        const std::uint32_t table = recomp::load_u32(rdram, game::kModelFrameTables + 4 * m.model);
        ASSERT_TRUE(inside(block, table, 4));
        const std::uint32_t list = recomp::load_u32(rdram, table);
        ASSERT_TRUE(inside(block, list, 8));
        const std::vector<std::string> lines = test::decode_until_end(rdram, list, 32);
        ASSERT_EQ(lines.size(), 14u);
        EXPECT_EQ(lines.front().rfind("VTX n=8 v0=0 len=128 ", 0), 0u) << lines.front();
        EXPECT_EQ(lines.back(), "ENDDL");

        // The walk of its draw entries: the root, then the one part, which calls that list.
        recomp::store_u32(rdram, game::kObjectDrawList, o.address());
        recomp::store_u32(rdram, kCursor, kList);
        const std::uint32_t first_position = zentorik::draw_distance::first_table_address() + 4 * o.first_entry();
        recomp::call<void>(rdram, &ctx, func_8001E94C, 0u, kCursor, 0u, first_position, std::uint32_t{m.model}, 0u);
        const std::vector<std::string> walk = test::decode_display_list(rdram, kList, recomp::load_u32(rdram, kCursor));
        std::vector<std::string> calls;
        for (const std::string& line : walk) {
            if (line.rfind("DL ", 0) == 0) calls.push_back(line);
        }
        char expected[32];
        std::snprintf(expected, sizeof expected, "DL 0x%08X", list);
        EXPECT_EQ(calls, std::vector<std::string>{expected});
    }
}

TEST_F(SceneModelsTest, TheScenesKindSixModelsLieInTheSceneFiguresBlockAndTheFiguresInTheMainData) {
    for (const SceneModel& m : scene_models()) {
        const game::GameObjectTypeInfo info = game::GameObjectTypeInfo::element(rdram, game::kGameObjectTypes, m.type);
        const RomBlock& block = m.in_scene_figures ? rom::kSceneFigures : rom::kMainData;
        EXPECT_TRUE(inside(block, info.part_descriptions(), kSceneModelBytes)) << m.type;
        EXPECT_EQ(m.in_scene_figures, m.type >= 400 && m.type < 450) << m.type;
    }
}

}  // namespace
