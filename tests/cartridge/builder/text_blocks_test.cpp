// The cartridge's text read by the game's message window: a page of the text bank laid out in the
// cartridge's font and drawn into a framebuffer, and a character the font lacks refused.
#include <gtest/gtest.h>

#include "cartridge_fixture.hpp"
#include "recomp/game_code.hpp"
#include "recomp/sections.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "recompiled/world_records.hpp"
#include "support/cartridge/rom_map.hpp"
#include "support/cartridge/text_bank.hpp"
#include "support/game_overrides.hpp"

namespace {

using namespace test::cartridge;
using game::MessageWindow;

constexpr std::uint32_t kFramebuffer = 0x80200000, kRowBytes = 640;
constexpr std::uint32_t kX = 10, kY = 20;

void no_portrait(std::uint8_t*, RegisterContext*) {}

class TextBlocksTest : public CartridgeBlocksTest {
protected:
    test::GameOverrides overrides{{"func_8001392C", no_portrait}};
    const MessageWindow window{rdram, game::kMessageWindow};

    void SetUp() override {
        load(boot_segment());
        load(rom::kMainData);
        recomp::map_function_at_vram(static_cast<std::int32_t>(MessageWindow::kOpaqueBlit), func_800120F8);
        recomp::map_function_at_vram(static_cast<std::int32_t>(MessageWindow::kTransparentBlit), func_800121E0);
        // The window as the mode inits reset it, over the cartridge's font and colours.
        recomp::call(rdram, &ctx, func_80012C24, game::kMessageWindow.address, game::kMessageWindowTable08.address,
                     game::kMessageWindowTable0C.address, kX, kY, 0u, 2u, 2u, 0u);
    }
    std::uint16_t pixel(std::uint32_t x, std::uint32_t y) const {
        return recomp::load_u16(rdram, kFramebuffer + y * kRowBytes + 2 * x);
    }
    void show(std::uint32_t page) {
        window.set_text(page);
        window.set_state(MessageWindow::kPageRequested);
        for (int i = 0; i < 2; i++) recomp::call(rdram, &ctx, func_80012B80, game::kMessageWindow.address, kFramebuffer);
    }
};

TEST_F(TextBlocksTest, ASavePageIsLaidOutInTheCartridgesFontAndDrawn) {
    show(game::kSaveMessageWithEeprom);  // "Connect a controller" / "to port 1."
    EXPECT_EQ(window.state(), MessageWindow::kComplete);
    EXPECT_EQ(window.line_lengths(0), 20);
    EXPECT_EQ(window.line_lengths(1), 10);
    // The 'C' of the first cell: its top stroke in the ink colour at (3..5, 2) of the cell, its
    // shadow one pixel down and right, the cell's corner empty.
    EXPECT_EQ(pixel(kX + 4, kY + 2), 0xFFFF);
    EXPECT_EQ(pixel(kX + 5, kY + 3), 0x2109);
    EXPECT_EQ(pixel(kX, kY), 0x0000);
}

TEST_F(TextBlocksTest, AConversationGroupsPagesAreInTheCartridgesEncoding) {
    const std::uint32_t group = recomp::load_u32(rdram, game::kMessageGroupTable);
    const game::MessageEntry entry(rdram, group);
    ASSERT_EQ(entry.page_count(), 2);
    const std::uint32_t second = recomp::load_u32(rdram, entry.pages() + 4);
    const std::vector<std::uint8_t> expected = encode_page("Press A to go on.");
    EXPECT_EQ(test::read_bytes(rdram, second, expected.size()), expected);
    show(second);
    EXPECT_EQ(window.line_lengths(0), 17);
}

TEST(TextBank, TheEncodingIsTheFontsAndRefusesWhatItLacks) {
    EXPECT_EQ(glyph_code('0'), 1);  // the composers' digit d is glyph d + 1
    EXPECT_EQ(glyph_code('9'), 10);
    EXPECT_EQ(glyph_code('a'), glyph_code('A'));
    EXPECT_EQ(glyph_code(':'), 188);
    EXPECT_EQ(encode_page("A\nB", 3), (std::vector<std::uint8_t>{3, glyph_code('A'), 254, glyph_code('B'), 255}));
    EXPECT_THROW(glyph_code('@'), std::invalid_argument);
}

}  // namespace
