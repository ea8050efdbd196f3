// The attract scenes' models read back by the game's own code: every type those scenes spawn is
// spawned by the game's spawn with its shadow, gets its draw entries, and the model walk draws it
// as its one part through its model's frame table, whose display list lies in the block its data
// belong to (the scene figures block for the kind-6 models of modes 110 to 130, the scene extra
// data block for mode 140's own models, the main data block for the other figures and the
// shadow); mode 140's new figure plays its animation from game data 2.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cartridge_fixture.hpp"
#include "objects/draw_entries.hpp"
#include "port_hooks/draw_distance_hooks.hpp"
#include "recomp/game_code.hpp"
#include "recomp/game_session.hpp"
#include "recomp/heap.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/objects_records.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "support/cartridge/race_stage.hpp"
#include "support/cartridge/rom_map.hpp"
#include "support/cartridge/scene_models.hpp"
#include "support/display_list_decoder.hpp"
#include "support/game_overrides.hpp"

namespace {
namespace scene_models_test {

using namespace test::cartridge;
using game::GameObject;

// What the scenes of modes 110 to 140 spawn by kind and type.
struct Spawned {
    std::uint32_t kind, type;
};
constexpr Spawned kSpawned[] = {{6, 401}, {1, 374}, {1, 375}, {1, 376}, {1, 377}, {1, 39}, {6, 402}, {6, 414},
                                {6, 405}, {6, 406}, {6, 407}, {1, 43},  {6, 403}, {1, 47}, {1, 40}, {1, 41},
                                {1, 42},  {1, 44},  {1, 45},  {1, 46},  {1, 48},  {1, 49}, {1, 50}, {6, 411},
                                {7, 446}, {6, 361}, {6, 362}, {6, 363}, {6, 364}, {6, 365}, {1, 366}, {1, 367},
                                {1, 368}, {1, 369}, {1, 370}, {1, 371}, {6, 372}, {6, 373}};
// Mode 140's own models, in the scene extra data block that only modes 140 and 99 load.
constexpr std::uint32_t kMode140Types[] = {40, 41, 42, 44, 45, 46, 48, 49, 50, 411, 446};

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
        load(rom::kGameData2);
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
        const RomBlock& block = *m.block;
        if (&block != &rom::kMainData) load(block);  // the two scene blocks share one place
        const std::int32_t slot =
            recomp::call<std::int32_t>(rdram, &ctx, func_80023644, s.kind, s.type, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        ASSERT_GE(slot, 0);
        const GameObject o = GameObject::element(rdram, game::kGameObjects, static_cast<std::uint32_t>(slot));
        ASSERT_NE(o.first_entry(), GameObject::kNoEntries);
        EXPECT_EQ(o.model_number(), m.model);
        EXPECT_TRUE(inside(block, o.part_descriptions(), game::PartDescription::kSize));

        // Its shadow, unless its type goes without: a child of kind 6 and type 350 placed by the
        // shadow placer.
        if ((m.flags & game::objects::kNoShadow) != 0) {
            EXPECT_EQ(o.child(), GameObject::kNoObject);
        } else {
            ASSERT_NE(o.child(), GameObject::kNoObject);
            const GameObject shadow = GameObject::element(rdram, game::kGameObjects, static_cast<std::uint32_t>(o.child()));
            EXPECT_EQ(shadow.type(), game::types::kShadow);
            EXPECT_EQ(shadow.callback(), game::objects::kShadowPlacer);
            EXPECT_EQ(shadow.child(), GameObject::kNoObject);
        }

        // The model frame table's lists, inside the block, one per part (and every entry past
        // them, up to the table's end): a box's eight vertices and twelve triangles, or a flat
        // square's two.
        const std::uint32_t table = recomp::load_u32(rdram, game::kModelFrameTables + 4 * m.model);
        const std::uint32_t frames = std::max<std::uint32_t>(m.frames, static_cast<std::uint32_t>(o.part_count()));
        ASSERT_TRUE(inside(block, table, 4u * frames));
        std::vector<std::string> expected;
        for (std::uint32_t f = 0; f < frames; f++) {
            const std::uint32_t list = recomp::load_u32(rdram, table + 4 * f);
            ASSERT_TRUE(inside(block, list, 8));
            const std::vector<std::string> lines = test::decode_until_end(rdram, list, 32);
            ASSERT_EQ(lines.size(), m.half[1] == 0 && f == 0 ? 4u : 14u);
            EXPECT_EQ(lines.front().rfind("VTX n=8 v0=0 len=128 ", 0), 0u) << lines.front();
            EXPECT_EQ(lines.back(), "ENDDL");
            char call[32];
            std::snprintf(call, sizeof call, "DL 0x%08X", list);
            if (static_cast<std::int32_t>(f) < o.part_count()) expected.push_back(call);
        }

        // The walk of its draw entries: the root, then each part, which calls its list.
        recomp::store_u32(rdram, game::kObjectDrawList, o.address());
        recomp::store_u32(rdram, kCursor, kList);
        const std::uint32_t first_position = zentorik::draw_distance::first_table_address() + 4 * o.first_entry();
        recomp::call<void>(rdram, &ctx, func_8001E94C, 0u, kCursor, 0u, first_position, std::uint32_t{m.model}, 0u);
        const std::vector<std::string> walk = test::decode_display_list(rdram, kList, recomp::load_u32(rdram, kCursor));
        std::vector<std::string> calls;
        for (const std::string& line : walk) {
            if (line.rfind("DL ", 0) == 0) calls.push_back(line);
        }
        EXPECT_EQ(calls, expected);
        recomp::call(rdram, &ctx, func_8001CC70);  // the objects cleared again: a kind's slots are few
    }
}

TEST_F(SceneModelsTest, EachModelLiesInTheBlockOfTheScenesThatSpawnIt) {
    for (const SceneModel& m : scene_models()) {
        const game::GameObjectTypeInfo info = game::GameObjectTypeInfo::element(rdram, game::kGameObjectTypes, m.type);
        EXPECT_TRUE(inside(*m.block, info.part_descriptions(), scene_model_bytes(m))) << m.type;
        const bool mode_140 = std::find(std::begin(kMode140Types), std::end(kMode140Types), m.type) != std::end(kMode140Types);
        // (The racing form's skid puff, type 400, is stage 6's, in main data like the play types.)
        const bool scene_figure = m.type >= 400 && m.type < 450 && m.type != test::cartridge::kSkidPuffType;
        const RomBlock* expected = mode_140 ? &rom::kSceneExtraData : scene_figure ? &rom::kSceneFigures : &rom::kMainData;
        EXPECT_EQ(m.block, expected) << m.type;
    }
}

// Mode 140's new figure as the scene starts it (animation mode 2, bank 13, animation 0): the
// stepper aims its body at the first keyframe, holds it 40 frames, moves it to the second, and
// loops, without a report of damaged animation data.
TEST_F(SceneModelsTest, TheNewFigureOfModeOneFortyPlaysItsAnimation) {
    load(rom::kSceneExtraData);
    const std::int32_t slot =
        recomp::call<std::int32_t>(rdram, &ctx, func_80023644, 7u, 446u, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    ASSERT_GE(slot, 0);
    const GameObject o = GameObject::element(rdram, game::kGameObjects, static_cast<std::uint32_t>(slot));
    o.set_anim_mode(2);
    o.set_anim_bank(static_cast<std::int16_t>(kFigureAnimationBank));
    recomp::call<std::uint32_t>(rdram, &ctx, func_80022F48, slot, 0u);
    const auto entry = game::objects::object_entry(rdram, o, 1);  // the body (entry 0 is the root)
    ASSERT_TRUE(entry);
    const game::DrawEntry part = *entry;
    ::testing::internal::CaptureStderr();
    std::vector<float> heights;
    for (int frame = 0; frame < 200; frame++) {
        recomp::call<void>(rdram, &ctx, func_80074840, static_cast<std::uint32_t>(slot));
        heights.push_back(part.anim_translation(1));
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FLOAT_EQ(heights[39], 0.0f);             // the first keyframe held
    EXPECT_NEAR(heights[80], 6.0f, 1e-3f);          // the second reached
    EXPECT_NEAR(*std::min_element(heights.begin() + 100, heights.begin() + 140), 0.0f, 1e-3f);  // back, looping
    EXPECT_GT(*std::max_element(heights.begin(), heights.end()), 5.9f);
}

}  // namespace scene_models_test
}  // namespace
