// The title's prompt read back by the game's own code: the press-to-start handler's two image
// elements (the scene mode block), taken into the image pool as the handler takes them, drawn by
// the pool's drawing as one texture rectangle each inside the picture, with their own set-up list.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cartridge_fixture.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "support/cartridge/rom_map.hpp"
#include "support/display_list_decoder.hpp"

namespace {
namespace title_prompt_test {

using namespace test::cartridge;

constexpr std::uint32_t kCursor = 0x80780000, kList = kCursor + 16;

class TitlePromptTest : public CartridgeBlocksTest {
protected:
    void SetUp() override {
        load(boot_segment());
        load(rom::kMainData);
        load(rom::kSceneModeData);
    }
};

TEST_F(TitlePromptTest, BothPromptImagesAreDrawnInsideThePicture) {
    recomp::call<std::uint32_t>(rdram, &ctx, func_800151B4, game::kImagePool.address, game::kImagePoolElements.address,
                                game::kImagePoolHandles.address, game::kImagePoolElements.count());
    for (const std::uint32_t element : {game::kPromptImage, game::kPromptSecondImage}) {
        ASSERT_GE(recomp::call<std::int32_t>(rdram, &ctx, func_80015200, game::kImagePool.address, element), 0);
        const game::ImageElement e(rdram, element);
        EXPECT_LE(e.x() + e.width(), 320u);
        EXPECT_LE(e.y() + e.height(), 240u);
        EXPECT_TRUE(recomp::rdram_range_valid(e.texels(), 2u * e.width() * e.height()));
    }
    // The pulsed line starts unseen (the handler raises its level), the second shows at once.
    EXPECT_EQ(game::ImageElement(rdram, game::kPromptImage).alpha(), 0);
    EXPECT_EQ(game::ImageElement(rdram, game::kPromptSecondImage).alpha(), 255);

    recomp::store_u32(rdram, kCursor, kList);
    recomp::call(rdram, &ctx, func_80014ECC, kCursor, game::kImagePool.address);
    const std::vector<std::string> lines = test::decode_display_list(rdram, kList, recomp::load_u32(rdram, kCursor));
    int rectangles = 0;
    for (const std::string& line : lines) {
        EXPECT_NE(line.rfind("0x", 0), 0u) << "an unknown command: " << line;
        rectangles += line.rfind("TEXRECT", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(rectangles, 2);
}

}  // namespace title_prompt_test
}  // namespace
