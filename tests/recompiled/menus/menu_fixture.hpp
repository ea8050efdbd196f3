/*
 * Runs the recompiled menu functions on staged console memory and gives the tests short ways to
 * steer and inspect them. The constructor writes the tables and records the menu follows, and the
 * replaced callees add a line each to a shared log that calls() hands over in order. The accessors
 * build a view of RDRAM on each use, so a read after a frame sees what the game code wrote. A page
 * test normally calls build_menu first, then sets a page and input and runs pages.
 */
#pragma once

// The save-slot menu over synthetic RDRAM: the menu data (85 image records, the pooled-element
// records, texts, the slot cursor table) staged where the ROM would put it, the element pools
// real, and the sound, music, ROM reads, save threads and options screen replaced by recorders.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/fresh_save_slot.hpp"
#include "menus/menu_screen.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "support/game_fakes.hpp"
#include "support/game_overrides.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

namespace test {

// What the fake options screen returns on its next call (then 0 again).
inline std::int32_t g_options_result = 0;

// A replacement has the signature of a recompiled function, so its arguments arrive in the
// registers of the context and not as C++ parameters.
inline void menu_channels_restored(std::uint8_t*, RegisterContext*) { note("channels restored"); }
inline void menu_channels_centred(std::uint8_t*, RegisterContext*) { note("channels centred"); }
inline void menu_features(std::uint8_t*, RegisterContext* c) {
    char text[32];
    std::snprintf(text, sizeof text, "features 0x%X", recomp::arg_u32(c, reg::a0));
    note(text);
}
// Nothing is copied to RDRAM; the destination keeps what was there. The three arguments are logged
// so that a test can check them.
inline void menu_read_rom(std::uint8_t*, RegisterContext* c) {
    char text[64];
    std::snprintf(text, sizeof text, "rom 0x%X 0x%08X 0x%X", recomp::arg_u32(c, reg::a0), recomp::arg_u32(c, reg::a1),
                  recomp::arg_u32(c, reg::a2));
    note(text);
}
// No thread starts and no save is written here. A test that needs the real save work installs its
// own override, as MenuSaves does.
inline void menu_save_thread(std::uint8_t*, RegisterContext*) { note("save thread"); }
inline void menu_wipe_thread(std::uint8_t*, RegisterContext*) { note("wipe thread"); }
inline void menu_options_screen(std::uint8_t*, RegisterContext* c) {
    note("options screen " + std::to_string(recomp::arg_u32(c, reg::a0)));
    recomp::set_result(c, g_options_result);
    // The result is good for one call, so a screen that is called again on the next frame reports
    // 0 unless the test sets it anew.
    g_options_result = 0;
}

class MenuTest : public RdramTest {
protected:
    using Calls = std::vector<std::string>;
    static constexpr std::uint32_t kInputs = 0x80400000;
    static constexpr std::uint32_t kRecords = 0x80410000, kRecordBytes = 0x30;
    static constexpr std::uint32_t kPooledRecords = 0x80412000, kOtherRecords = 0x80414000;
    static constexpr std::uint32_t kTexts = 0x80420000, kPalettes = 0x80430000;

    // The recompiled functions keep their frames on the emulated stack, so the context needs a
    // valid stack pointer before the first call.
    RegisterContext ctx = context_with_stack(kTestStackTop);
    // What the menu asked of its callees, in order: "sound 173 0", "music 9 0", "rom 0x3FB080 0x801DB800 0x7E0" ...
    GameFakes fakes{Routine::kPlaySound, Routine::kPlayMusic, Routine::kStopMusic};
    GameOverrides callees{{"func_8000741C", menu_channels_restored},
                          {"func_800074A8", menu_channels_centred},
                          {"osViSetSpecialFeatures_recomp", menu_features},
                          {"func_800111F0", menu_read_rom},
                          {"func_80002BF4", menu_save_thread},
                          {"func_80002CAC", menu_wipe_thread},
                          {"func_80010208", menu_options_screen}};

    MenuTest() {
        // The result is a global and outlives a test. Without this, a value that no call consumed
        // would reach the next test.
        g_options_result = 0;
        for (std::uint32_t c = 0; c < 4; c++) {
            // The play state holds addresses of the hold counters. They must point into the staged
            // inputs, or hold() would change counters the menu does not read.
            game::PlayState(rdram, game::kPlayState).set_hold_counters(c, input(c).hold_address(0));
        }
        // Image k of the menu is 16 + k wide and 8 high.
        for (std::uint32_t k = 0; k < game::kMenuElementRecords.count(); k++) {
            const std::uint32_t at = kRecords + kRecordBytes * k;
            // The differing widths identify an image: one that is 26 wide is image 10.
            game::ImageElement(rdram, at).set_width(static_cast<std::uint16_t>(16 + k));
            game::ImageElement(rdram, at).set_height(8);
            recomp::store_u32(rdram, game::kMenuElementRecords + 4 * k, at);
        }
        // Fills a table with the addresses of equal 32 by 24 records. Palettes are numbered from 0
        // again for each table, so record 3 of any of them uses kPalettes + 0x600, and a write
        // through one palette shows in the others.
        const auto records = [&](std::uint32_t table, std::uint32_t count, std::uint32_t base) {
            for (std::uint32_t i = 0; i < count; i++) {
                const std::uint32_t at = base + kRecordBytes * i;
                game::ImageElement(rdram, at).set_width(32);
                game::ImageElement(rdram, at).set_height(24);
                game::ImageElement(rdram, at).set_palette(kPalettes + 0x200 * i);
                recomp::store_u32(rdram, table + 4 * i, at);
            }
        };
        records(game::kPooledElementRecords, game::kPooledElementRecords.count(), kPooledRecords);
        // These four tables share one region and the offsets set their room: 0x200 bytes hold 10
        // records of 0x30, the next 0x600 hold 32 and the next 0xC00 hold 64. A longer table would
        // overwrite the one after it.
        records(game::kDialoguePanelRecords, game::kDialoguePanelRecords.count(), kOtherRecords);
        records(game::kChoicePageRecords, game::kChoicePageRecords.count(), kOtherRecords + 0x200);
        records(game::kOptionPageRecords, game::kOptionPageRecords.count(), kOtherRecords + 0x800);
        records(game::kPromptSetRecords, game::kPromptSetRecords.count(), kOtherRecords + 0x1400);
        // Just the pointers are staged; no characters are written at the addresses.
        for (std::uint32_t t = 0; t < game::kMenuTexts.count(); t++) {
            recomp::store_u32(rdram, game::kMenuTexts + 4 * t, kTexts + 0x100 * t);
        }
        for (std::uint32_t k = 0; k < 5; k++) {
            recomp::store_u32(rdram, game::kBackdropPalettes + 4 * k, 0x80440000 + 0x100 * k);
        }
        // The grid: 0 1 / 2 3; 255 at the edges.
        const std::uint8_t table[16] = {255, 2, 1, 255, 255, 3, 255, 0, 0, 255, 3, 255, 1, 255, 255, 2};
        // Each slot has four entries, in the order up, down, right, left. Slot 0 has 255, 2, 1,
        // 255: down leads to 2, right to 1, and the other two directions are blocked.
        for (std::uint32_t i = 0; i < 16; i++) {
            recomp::store_u8(rdram, game::kSlotCursorTable + i, table[i]);
        }
        for (std::uint32_t s = 0; s < 4; s++) {
            game::fill_fresh_slot(slot(s));
        }
    }

    game::PlayerInput input(std::uint32_t character) const {
        return game::PlayerInput::element(rdram, kInputs, character);
    }
    // Sets the counter of the first input. The fixture never counts it up, so a test that keeps a
    // button down over several frames has to raise it itself.
    void hold(game::menus::Button b, std::int32_t frames) const {
        input(0).set_hold(static_cast<std::uint32_t>(b), frames);
    }
    void press(game::menus::Button b) const { hold(b, 1); }
    void release_all() const {
        for (std::uint32_t k = 0; k < 16; k++) input(0).set_hold(k, 0);
    }
    // The previous position defaults to the centre, which makes this a fresh push. For a stick
    // that was already held, pass the same values as px and py.
    void stick(std::int16_t x, std::int16_t y, std::int16_t px = 0, std::int16_t py = 0) const {
        input(0).set_stick_x(x);
        input(0).set_stick_y(y);
        input(0).set_prev_stick_x(px);
        input(0).set_prev_stick_y(py);
    }

    // These views refer to RDRAM and hold no copy, so their setters change what the game code
    // reads next.
    game::SaveSlot slot(std::uint32_t n) const { return game::SaveSlot::element(rdram, game::kSaveSlots, n); }
    game::GameState state() const { return game::GameState(rdram, game::kGameState); }
    game::PlayState play() const { return game::PlayState(rdram, game::kPlayState); }
    game::ScreenFade fade() const { return game::ScreenFade(rdram, game::kScreenFade); }
    game::MessageWindow window() const { return game::MessageWindow(rdram, game::kMessageWindow); }
    game::GamePool pool() const { return game::GamePool(rdram, game::kImagePool); }
    game::ImageElement image(std::uint32_t k) const { return game::menus::image(rdram, k).value(); }
    game::ImageElement element_a() const { return game::menus::element_a(rdram).value(); }
    game::ImageElement element_b() const { return game::menus::element_b(rdram).value(); }
    std::uint8_t byte(std::uint32_t at) const { return recomp::load_u8(rdram, at); }
    std::uint8_t page() const { return byte(game::kMenuPage); }
    std::uint8_t entry() const { return byte(game::kPageEntry); }
    std::uint8_t cursor() const { return byte(game::kSlotCursor); }
    std::uint16_t lock() const { return recomp::load_u16(rdram, game::kMenuInputLock); }
    void set_page(std::uint8_t p) const { recomp::store_u8(rdram, game::kMenuPage, p); }
    void set_cursor(std::uint8_t c) const { recomp::store_u8(rdram, game::kSlotCursor, c); }

    // The menu's set-up, as MenuMode 4 runs it.
    void build_menu() {
        recomp::call<void>(rdram, &ctx, func_80082730);
        // The set-up logs its ROM reads; dropping them lets the first calls() show just what the
        // pages did.
        fakes.notes.clear();
    }
    // One frame of the menu's update callback.
    void frame() { recomp::call<void>(rdram, &ctx, func_80088090); }
    // Runs the menu's pages (MenuMode 8) for frames frames.
    void pages(int frames = 1) {
        // The mode is set once, before the loop. If a page moves to another mode, the remaining
        // frames run that mode.
        state().set_mode_step(game::menus::kModePages);
        for (int i = 0; i < frames; i++) frame();
    }
    // Runs frames until the page changes (at most most frames); returns the frames run.
    int until_page_changes(int most = 100) {
        const std::uint8_t from = page();
        int n = 0;
        while (page() == from && n < most) {
            pages();
            n++;
        }
        // A result equal to most can mean a change on the last frame or no change, so check page()
        // as well.
        return n;
    }
    Calls calls() {
        return fakes.take_notes();
    }
};

}  // namespace test
