// The world services' constants and tables read by the game's own code: a camera shake moves the
// view by its strengths (through the SDK's sine and cosine on the cartridge's tables), the lights'
// set-up for the small stage takes its colour set and the default light blocks, and the render-mode
// selector writes a record's state from the cartridge's mode tables.
#include <cmath>

#include <gtest/gtest.h>

#include "cartridge_fixture.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "recompiled/world_records.hpp"
#include "support/cartridge/game_lists.hpp"
#include "support/cartridge/rom_map.hpp"
#include "support/cartridge/stage.hpp"
#include "support/display_list_decoder.hpp"

namespace {

using namespace test::cartridge;

class WorldConstantsTest : public CartridgeBlocksTest {
protected:
    void SetUp() override {
        load(boot_segment());
        load(rom::kMainData);
    }
};

TEST_F(WorldConstantsTest, AShakeMovesTheEyeAndTargetByItsStrengthsInRandomDirections) {
    const game::CameraState cam(rdram, game::kCameraState);
    recomp::call<void>(rdram, &ctx, func_80005FC4, 10u, 40u, 20u);
    recomp::store_u32(rdram, game::kRandomState, 12345);
    recomp::call<void>(rdram, &ctx, func_80005FEC);
    // Nine tenths of the strengths are left after the first of ten frames; each axis splits its
    // amplitude between the eye (sine) and the target (cosine) of one angle.
    EXPECT_NEAR(std::hypot(cam.eye_shake(0), cam.target_shake(0)), 36.0f, 0.01f);
    EXPECT_NEAR(std::hypot(cam.eye_shake(2), cam.target_shake(2)), 36.0f, 0.01f);
    EXPECT_NEAR(std::hypot(cam.eye_shake(1), cam.target_shake(1)), 18.0f, 0.01f);
    EXPECT_NE(cam.eye_shake(0), cam.eye_shake(2));
}

TEST_F(WorldConstantsTest, TheSmallStagesLightsTakeItsColourSetAndTheDefaultBlocks) {
    game::PlayState(rdram, game::kPlayState).set_next_stage(kSmallStage);
    recomp::call<void>(rdram, &ctx, func_8001D088);
    const game::GameLight sun = game::GameLight::element(rdram, game::kLightRecords, 0);
    const game::GameLight ambient = game::GameLight::element(rdram, game::kLightRecords, 8);
    for (std::uint32_t i = 0; i < 3; i++) {
        EXPECT_GT(sun.colour(i), 100.0f) << i;
        EXPECT_GT(ambient.colour(i), 20.0f) << i;
        EXPECT_LT(ambient.colour(i), sun.colour(i)) << i;
    }
    // The default directional block shines white from straight above; the ambient one is grey.
    const game::LightData block = sun.blocks(0);
    EXPECT_EQ(std::make_tuple(block.colour(0), block.colour(1), block.colour(2)), std::make_tuple(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(std::make_tuple(block.direction(0), block.direction(1), block.direction(2)), std::make_tuple(0, 0x7F, 0));
    const game::LightData ambient_block = ambient.blocks(0);
    EXPECT_GT(ambient_block.colour(0), 0);
    EXPECT_LT(ambient_block.colour(0), 0xFF);
}

TEST_F(WorldConstantsTest, TheRenderModeSelectorTakesEachFieldFromTheCartridgesTables) {
    const game::RenderModeRecord record = game::RenderModeRecord::element(rdram, game::kRenderModeRecords, 3);
    record.set_pipeline(1);
    record.set_alpha_compare(1);
    record.set_rgb_dither(2);
    record.set_alpha_dither(3);
    record.set_other_mode(1);
    record.set_geometry_flags(0x3);
    record.set_combiner(0);
    const std::uint32_t list = 0x80500000, cursor = 0x80510000;
    recomp::store_u32(rdram, cursor, list);
    recomp::call<void>(rdram, &ctx, func_800226E4, 3u, cursor);
    const auto commands = test::read_display_list(rdram, list, recomp::load_u32(rdram, cursor));
    ASSERT_GE(commands.size(), 10u);
    for (const auto& c : commands) EXPECT_NE(test::describe_command(c.w0, c.w1).rfind("0x", 0), 0u) << std::hex << c.w0;
    EXPECT_EQ(commands[2].w1, 0x00800000u);  // one primitive at a time
    // Shading and back-face culling for the record's two flags, with depth and lighting.
    EXPECT_EQ(commands[4].w1, kGeometryShade | kGeometrySmooth | kGeometryCullBack | kGeometryZBuffer | kGeometryLighting);
    EXPECT_EQ(commands[5].w1, kTranslucentSurface | 0x10u);  // translucent, depth compared
    EXPECT_EQ(commands[7].w1, 0x1u);   // the alpha threshold
    EXPECT_EQ(commands[8].w1, 0x80u);  // noise dither
    EXPECT_EQ(commands[9].w1, 0x30u);  // no alpha dither
}

}  // namespace
