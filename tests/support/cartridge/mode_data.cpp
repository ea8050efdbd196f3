// The stretches the mode inits load: the three game-data blocks every mode reads (the first with the
// character types' tables, the second with the animations a scene figure and the character play,
// the third with the character's part sequences), the scene blocks (the attract scenes' models), the logo
// screen of the first mode (three 2-D images the scene shows), the scene data block with the play
// screen's HUD (hud.cpp) and the menu's block (menu.cpp).
#include <string_view>

#include "recomp/rdram.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_symbols.hpp"
#include "support/cartridge/data_area.hpp"
#include "support/cartridge/game_lists.hpp"
#include "support/cartridge/hud.hpp"
#include "support/cartridge/images.hpp"
#include "support/cartridge/menu.hpp"
#include "support/cartridge/player.hpp"
#include "support/cartridge/scene_models.hpp"
#include "support/cartridge/stage.hpp"
#include "support/cartridge/test_stage.hpp"
#include "support/cartridge/text_bank.hpp"
#include "support/cartridge/writers.hpp"

namespace test::cartridge {

namespace {
namespace mode_data {

using game::ImageElement;

// The three image elements of the logo screen, where the scene of the first mode takes them from.
constexpr std::uint32_t kLogoElements[3] = {0x801E2060, 0x801E208C, 0x801E20B8};
constexpr std::uint32_t kElementBytes = 44;
// The scene mode block's free space before the elements (the title's prompt's two come first).
constexpr std::uint32_t kSceneModeAreaEnd = game::kPromptImage;
static_assert(game::kPromptSecondImage + kElementBytes <= kLogoElements[0]);

constexpr std::uint16_t kWhite = 0xFFFF, kGold = 0xFE41, kBlue = 0x2A7F;

struct LogoImage {
    std::string_view text;
    std::uint32_t scale;
    std::uint16_t colour;
    std::uint32_t y;
};
constexpr LogoImage kLogo[3] = {{"Zentorik", 2, kGold, 80}, {"Test cartridge", 1, kWhite, 112}, {"", 0, kBlue, 132}};
constexpr std::uint32_t kBarWidth = 96, kBarHeight = 4;
// The title's prompt: the line the press-to-start handler pulses, and the line under it that
// it shows as it is.
constexpr LogoImage kPrompt[2] = {{"Press start", 2, kWhite, 176}, {"Zento64 test cartridge", 1, kGold, 204}};
constexpr std::uint32_t kPromptElements[2] = {game::kPromptImage, game::kPromptSecondImage};
constexpr std::uint8_t kShown = 255;

// One image element at its place: the text (or a bar) in 16-bit texels, centred across the
// picture, at the given alpha level.
void write_image(std::uint8_t* rdram, DataArea& area, std::uint32_t element, const LogoImage& image,
                 std::uint32_t setup, std::uint8_t alpha, std::uint8_t sort_key) {
    const bool bar = image.text.empty();
    // 16-bit texels, the width a multiple of four, one pixel of margin.
    const std::uint32_t width = bar ? kBarWidth : (text_width(image.text, image.scale) + 2 + 3) & ~3u;
    const std::uint32_t height = bar ? kBarHeight : 7 * image.scale + 2;
    const std::uint32_t texels = area.take(2 * width * height, 8);
    if (bar) {
        for (std::uint32_t t = 0; t < width * height; t++) recomp::store_u16(rdram, texels + 2 * t, image.colour);
    } else {
        draw_text_rgba16(rdram, texels, width, 1, 1, image.text, image.scale, image.colour);
    }
    const ImageElement e(rdram, element);
    e.set_width(static_cast<std::uint16_t>(width));
    e.set_height(static_cast<std::uint16_t>(height));
    e.set_x(static_cast<std::uint16_t>((320 - width) / 2));
    e.set_y(static_cast<std::uint16_t>(image.y));
    e.set_format(0);  // 16-bit RGBA
    e.set_texels(texels);
    e.set_palette(0);
    e.set_setup_list(setup);
    e.set_alpha(alpha);
    e.set_flip(0);
    e.set_columns(1);
    e.set_rows(1);
    e.set_sort_key(sort_key);
    e.set_load_flags(ImageElement::kLoadTexels);
    e.set_visible(1);
}

// The logo screen's images (the scene raises their level from 0) and the title's prompt (the
// first line pulsed by its handler, the second shown as it is).
void write_scene_mode_images(std::uint8_t* rdram) {
    DataArea area(game::kModeData, kSceneModeAreaEnd);
    const std::uint32_t setup = write_image_setup(rdram, area);
    for (std::uint32_t i = 0; i < 3; i++) write_image(rdram, area, kLogoElements[i], kLogo[i], setup, 0, static_cast<std::uint8_t>(i));
    for (std::uint32_t i = 0; i < 2; i++) {
        write_image(rdram, area, kPromptElements[i], kPrompt[i], setup, i == 0 ? 0 : kShown, static_cast<std::uint8_t>(i));
    }
}

// Game data 2: the animation banks' and keyframe banks' tables at its start, what they point at
// behind them.
constexpr std::uint32_t kGameData2AreaBegin = 0x80305400;
static_assert(kGameData2AreaBegin >= game::kKeyframeBanks + 4 * game::kAnimationBanks.count());

void write_game_data_2(std::uint8_t* rdram) {
    DataArea area(kGameData2AreaBegin, rom::kGameData2.destination + rom::kGameData2.size);
    write_scene_animations(rdram, area);
    write_player_animations(rdram, area);
    write_test_stage_animations(rdram, area);
}

}  // namespace mode_data
}  // namespace

void write_mode_data(CartridgeImage& cartridge) {
    using namespace mode_data;
    cartridge.place(rom::kGameData1, [](std::uint8_t* rdram) {
        write_stage_cameras(rdram);
        write_title_figure_words(rdram);
        write_player_tables(rdram);
        write_camera_levels(rdram);
        write_test_stage_game_data(rdram);
    });
    cartridge.place(rom::kGameData2, write_game_data_2);
    cartridge.place(rom::kGameData3, write_player_sequences);
    cartridge.place(rom::kSceneData, write_hud_block);
    cartridge.place(rom::kMenuModeData, write_menu_block);
    cartridge.place(rom::kSceneFigures, [](std::uint8_t* rdram) { write_scene_block_models(rdram, rom::kSceneFigures); });
    cartridge.place(rom::kSceneExtraData, [](std::uint8_t* rdram) { write_scene_block_models(rdram, rom::kSceneExtraData); });
    for (const RomBlock& block : rom::kSetPieceBlocks) cartridge.place(block, [](std::uint8_t*) {});
    cartridge.place(kSmallStageBlock, write_small_stage_block);
    cartridge.place(kPlayStageBlock, write_play_stage_block);
    write_test_stage_blocks(cartridge);
    cartridge.place(rom::kSceneModeData, write_scene_mode_images);
    static_assert(kLogoElements[2] + kElementBytes <= game::kModeData + rom::kSceneModeData.size);
}

}  // namespace test::cartridge
