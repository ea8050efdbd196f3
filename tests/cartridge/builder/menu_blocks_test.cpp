// The save-slot menu's data read back by the game's own code: the menu's set-up over the
// cartridge's blocks (the menu mode block, the main data, the code sections' tables) takes every
// image into the pools and builds each panel from its save slot, the slot pictures coming from the
// ROM; the pools' drawing then emits one texture rectangle per shown image, inside the picture,
// with loads that fit the texture memory; the options page and the save file's layout too.
#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cartridge_fixture.hpp"
#include "menus/menu_screen.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "support/cartridge/menu.hpp"
#include "support/cartridge/pause.hpp"
#include "support/cartridge/rom_map.hpp"
#include "support/display_list_decoder.hpp"
#include "support/game_fakes.hpp"
#include "support/game_overrides.hpp"

namespace {
namespace menu_blocks_test {

using namespace test::cartridge;

constexpr std::uint32_t kCursor = 0x80780000, kList = kCursor + 16;

// The ROM read of the game (a0 ROM, a1 RDRAM, a2 bytes) from the cartridge, as its DMA copies.
void read_cartridge(std::uint8_t* rdram, RegisterContext* ctx) {
    const std::uint32_t rom = recomp::arg_u32(ctx, reg::a0), to = recomp::arg_u32(ctx, reg::a1),
                        size = recomp::arg_u32(ctx, reg::a2);
    const RomBlock* block = shared_cartridge().block_holding(rom, size);
    ASSERT_NE(block, nullptr) << "a ROM read outside the cartridge's blocks at " << rom;
    ASSERT_TRUE(recomp::copy_to_rdram(rdram, to, shared_cartridge().bytes().data() + rom, size));
}

class MenuBlocksTest : public CartridgeBlocksTest {
protected:
    test::GameFakes fakes{test::Routine::kPlaySound};
    test::GameOverrides overrides{{"func_800111F0", read_cartridge}};

    void SetUp() override {
        load(boot_segment());
        load(rom::kMainData);
        load(rom::kMenuModeData);
        // Slot 0 started once, with its second group done and three of the low flags set.
        const game::SaveSlot played = game::SaveSlot::element(rdram, game::kSaveSlots, 0);
        played.set_started_progress(1);
        played.set_progress((1ull << 36) | 0x15ull);
    }

    std::vector<std::string> draw(std::uint32_t pool) {
        recomp::store_u32(rdram, kCursor, kList);
        recomp::call(rdram, &ctx, func_80014ECC, kCursor, pool);
        return test::decode_display_list(rdram, kList, recomp::load_u32(rdram, kCursor));
    }
    // Every rectangle inside the picture and every command known; the rectangles' count.
    static int rectangles(const std::vector<std::string>& lines) {
        int count = 0;
        for (const std::string& line : lines) {
            EXPECT_NE(line.rfind("0x", 0), 0u) << "an unknown command: " << line;
            count += line.rfind("TEXRECT", 0) == 0 ? 1 : 0;
        }
        return count;
    }
    // The texels an element loads lie in memory and fit the texture memory (palettes take its
    // upper half); the element lies in the 320 x 240 picture.
    void expect_drawable(const game::ImageElement& e, const std::string& what) {
        const std::uint32_t texels = e.width() * e.height();  // of one image of a repeated one's grid
        std::uint32_t bytes = 2 * texels, room = 4096;
        if (e.format() == game::ImageElement::kIndexed8) bytes = texels, room = 2048;
        if (e.format() == game::ImageElement::kIndexed4) bytes = texels / 2, room = 2048;
        EXPECT_LE(bytes, room) << what;
        EXPECT_TRUE(recomp::console_memory_range_valid(e.texels(), bytes)) << what;
        const bool repeated = (e.flip() & 0xF0) != 0;
        EXPECT_LE(e.x() + e.width() * (repeated ? e.columns() : 1u), 320u) << what;
        EXPECT_LE(e.y() + e.height() * (repeated ? e.rows() : 1u), 240u) << what;
    }
};

TEST_F(MenuBlocksTest, TheSetUpTakesEveryImageAndBuildsThePanelsFromTheSlots) {
    ::testing::internal::CaptureStderr();
    recomp::call(rdram, &ctx, func_80082730);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "the set-up reported damaged menu data";
    ASSERT_EQ(recomp::load_u16(rdram, game::kMenuElementCount), game::kMenuElementRecords.count());
    for (std::uint32_t k = 0; k < game::kMenuElementRecords.count(); k++) {
        const auto e = game::menus::image(rdram, k);
        ASSERT_TRUE(e) << "image " << k;
        expect_drawable(*e, "image " + std::to_string(k));
    }
    for (const auto& e : {game::menus::element_a(rdram), game::menus::element_b(rdram)}) {
        ASSERT_TRUE(e);
        expect_drawable(*e, "a selection element");
    }
    // The panels: the played slot's picture and the empty slots' come from their ROM blocks.
    const std::vector<std::uint8_t> played = rom_bytes(kPlayedSlotPicture.rom, kPlayedSlotPicture.size);
    const std::vector<std::uint8_t> empty = rom_bytes(kEmptySlotPicture.rom, kEmptySlotPicture.size);
    for (std::uint32_t s = 0; s < 4; s++) {
        for (std::uint32_t i = 0; i < kPlayedSlotPicture.size; i++) {
            ASSERT_EQ(recomp::load_u8(rdram, game::kSlotPictures + kPlayedSlotPicture.size * s + i), (s == 0 ? played : empty)[i])
                << "slot " << s << " byte " << i;
        }
    }
    // Slot 0's flag count (3) in its digits, its second group done (counter hidden).
    EXPECT_EQ(game::menus::image(rdram, 52)->texels(), game::kDigitImages);
    EXPECT_EQ(game::menus::image(rdram, 53)->texels(), game::kDigitImages + 3 * 256);
    EXPECT_EQ(game::menus::image(rdram, 41)->visible(), 0);
    EXPECT_EQ(game::menus::image(rdram, 40)->visible(), 1);

    // Page 0's picture: the backdrop's 18 tiles, and every shown image of the menu; the pointer
    // and its shadow once shown.
    EXPECT_EQ(rectangles(draw(game::kSceneImagePool)), 18);
    int shown = 0;  // the rectangles of the shown images (a repeated one draws its grid)
    for (std::uint32_t k = 0; k < game::kMenuElementRecords.count(); k++) {
        const auto e = game::menus::image(rdram, k);
        if (e->visible() != 0) shown += (e->flip() & 0xF0) != 0 ? e->columns() * e->rows() : 1;
    }
    EXPECT_EQ(rectangles(draw(game::kImagePool)), shown);
    game::menus::show_selection(rdram, 1);
    EXPECT_EQ(rectangles(draw(game::kImagePool)), shown + 2);
}

TEST_F(MenuBlocksTest, TheOptionsPageOpensWithItsBackdropAndFiveRows) {
    ::testing::internal::CaptureStderr();
    recomp::call(rdram, &ctx, func_80088A80, 3u);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "the options page reported damaged data";
    for (std::uint32_t i = 0; i < game::kOptionPageRecords.count(); i++) {
        const auto e = game::menus::pooled(rdram, game::kImagePool, recomp::load_u32(rdram, game::kOptionPageHandles + 4 * i));
        ASSERT_TRUE(e) << "option image " << i;
        expect_drawable(*e, "option image " + std::to_string(i));
    }
    EXPECT_EQ(rectangles(draw(game::kSceneImagePool)), 18);
    // The title, the four option rows with one of their marks each, and no way back in this form.
    EXPECT_EQ(rectangles(draw(game::kImagePool)), 1 + 4 + 4 + 4);
}

// The pause screen: the choice page over the grey backdrop (its title, four choices, three marks)
// and the pause image, the portrait element, showing the portrait of each selection read from
// the ROM.
TEST_F(MenuBlocksTest, ThePauseScreenOpensWithItsChoicesAndThePictureOfEachSelection) {
    ::testing::internal::CaptureStderr();
    recomp::call(rdram, &ctx, func_80088640);
    const std::uint32_t handle = recomp::call<std::uint32_t>(rdram, &ctx, func_80015200, game::kImagePool.address, game::kPortraitElement.address);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "the pause screen reported damaged data";
    const std::uint16_t count = recomp::load_u16(rdram, game::kChoicePageCount);
    ASSERT_EQ(count, game::kChoicePageRecords.count() - 1);
    for (std::uint32_t i = 0; i < count; i++) {
        const auto e = game::menus::pooled(rdram, game::kImagePool, recomp::load_u32(rdram, game::kChoicePageHandles + 4 * i));
        ASSERT_TRUE(e) << "choice image " << i;
        expect_drawable(*e, "choice image " + std::to_string(i));
    }
    EXPECT_EQ(rectangles(draw(game::kSceneImagePool)), 18);
    EXPECT_EQ(rectangles(draw(game::kImagePool)), 1 + 4 + 3) << "the title, the choices and the marks";
    const auto picture = game::menus::pooled(rdram, game::kImagePool, handle);
    ASSERT_TRUE(picture);
    for (std::uint32_t s = 0; s < kPauseSelections; s++) {
        const std::uint8_t portrait = recomp::load_u8(rdram, game::kPausePictures + s);
        EXPECT_EQ(portrait, kFirstPausePortrait + s);
        recomp::call(rdram, &ctx, func_8001392C, portrait);
        const std::vector<std::uint8_t> texels = rom_bytes(kPausePortraits.rom + kPortraitBytes * s, kPortraitBytes);
        for (std::uint32_t i = 0; i < kPortraitBytes; i++) {
            ASSERT_EQ(recomp::load_u8(rdram, game::kPortraitImage + i), texels[i]) << "selection " << s << " byte " << i;
        }
        EXPECT_EQ(picture->visible(), 1);
        expect_drawable(*picture, "the pause image");
    }
    EXPECT_EQ(rectangles(draw(game::kImagePool)), 1 + 4 + 3 + 1);
}

TEST(MenuSaveFile, SlotsGoToTheirBlocksBehindTheSignature) {
    SlotContents played{.progress = 2, .health = 9, .lives = 3, .items = 4, .flags = 0x0123456789ABCDEFull,
                        .saved_word = 77, .options = 0x0A};
    const std::vector<std::uint8_t> file = save_file({SlotContents{}, SlotContents{}, played, SlotContents{}}, 512);
    ASSERT_EQ(file.size(), 512u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 16), std::string(kSaveSignatureText));
    // Slot 2 in blocks 22 to 31: its progress byte at +0x10, its flags high word first.
    EXPECT_EQ(file[8 * 22 + 0x10], 2);
    EXPECT_EQ(file[8 * 22 + 0x18], 0x01);
    EXPECT_EQ(file[8 * 22 + 0x1F], 0xEF);
    const SlotContents back = slot_of(file, 2);
    EXPECT_EQ(back.flags, played.flags);
    EXPECT_EQ(back.saved_word, 77u);
    EXPECT_EQ(back.options, 0x0A);
    EXPECT_EQ(slot_of(file, 0).saved_word, 594000u);
    EXPECT_THROW(save_file({}, 100), std::length_error);
}

}  // namespace menu_blocks_test
}  // namespace
