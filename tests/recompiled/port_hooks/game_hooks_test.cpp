/*
 * Drives the per-frame autosave and soft-reset hooks against staged game memory and checks which
 * EEPROM writes follow. A test edits the slot byte, the progress bits or the busy word, then calls
 * frame(), which lets the autosave hook compare them with what it tracked on earlier calls. Writes
 * end in a fake that logs them in g_writes and returns g_write_result. The hooks keep their
 * tracking between calls and even between tests, so the fixture has to clear it before each test
 * starts.
 */
#include <gtest/gtest.h>

#include <vector>

#include "port_hooks/game_hooks.hpp"
#include "recomp/game_code.hpp"
#include "recomp/overrides.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

namespace {

struct EepromWrite {
    std::uint32_t queue, block, buffer, bytes;
};

bool g_autosave = false;
int g_stamps = 0;
// What the fake write returns: 0 lets the save succeed, -1 makes it fail and stay pending.
std::int32_t g_write_result = 0;
std::vector<EepromWrite> g_writes;

// Stands in for the EEPROM write: records its arguments, leaves junk in the registers it may use.
void fake_eeprom_write(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [queue, block, buffer, bytes] =
        recomp::args<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    g_writes.push_back({queue, block, buffer, bytes});
    // A hook that passed the game's own registers to the write would hand this junk back to the
    // game; the first test looks for it in a1.
    ctx->r[reg::a1] = 0xDEAD;
    recomp::set_result(ctx, g_write_result);
}

class GameHooksTest : public RdramTest {
protected:
    GameHooksTest() {
        g_autosave = true;
        g_stamps = 0;
        g_write_result = 0;
        g_writes.clear();
        recomp::install_override(osEepromLongWrite_recomp, fake_eeprom_write);
        zentorik::game_hooks::install_hook_policy(
            {.autosave_enabled = [] { return g_autosave; }, .stamp_autosave = [] { g_stamps++; }});
        // The slot count is one past the last valid index, so the following frame() finds no slot
        // and drops its tracking. The policy and the override must already be in place, because
        // that frame runs the real hooks.
        select_slot(game::kSaveSlots.count());  // forgets what an earlier test left tracked
        frame();
    }
    ~GameHooksTest() override {
        zentorik::game_hooks::install_hook_policy({});
        recomp::clear_overrides();
    }
    void frame() {
        // A nonzero result means a reset was carried out, and the autosave is then skipped for
        // that frame.
        if (zentorik::game_hooks::soft_reset_after_frame(rdram, &ctx) == 0) {
            zentorik::game_hooks::autosave_after_frame(rdram, &ctx);
        }
    }
    void select_slot(std::uint8_t n) { recomp::store_u8(rdram, game::kSaveSlotByte, n); }
    // The first argument is the upper word: (0x10, 0x20) gives 0x0000001000000020. The value is
    // widened before the shift, since shifting a 32-bit value by 32 is undefined.
    void set_progress(std::uint32_t a, std::uint32_t b) { play.set_progress(std::uint64_t{a} << 32 | b); }
    game::SaveSlot slot(std::uint32_t n) const { return game::SaveSlot::element(rdram, game::kSaveSlots, n); }

    RegisterContext ctx = test::context_with_stack(kTestStackTop);
    // Only the view is const; its setters still write to RDRAM.
    const game::PlayState play{rdram, game::kPlayState};
};

TEST_F(GameHooksTest, GainedProgressWritesTheRefreshedRecordToItsBlocks) {
    select_slot(2);
    set_progress(0x10, 0x20);
    frame();  // tracking starts: present progress never saves
    EXPECT_TRUE(g_writes.empty());

    // Going from 0x10 to 0x11 gains one bit, which is what triggers the save. The other fields
    // change too, to show that they are copied along with it.
    set_progress(0x11, 0x20);
    play.set_items(0x1616);
    play.set_saved_word(0x20202020);
    play.set_options(0x24);
    for (std::uint32_t i = 0; i < game::PlayState::kSavedValuesCount; i++) {
        play.set_saved_values(i, static_cast<std::uint16_t>(0x100 + i));
    }
    slot(2).set_health(0x1212);
    ctx.r[reg::a0] = 0xABCD;
    ctx.r[reg::a1] = 0x5678;
    frame();

    ASSERT_EQ(g_writes.size(), 1u);
    // EEPROM blocks hold 8 bytes, so the 80 bytes fill ten blocks, 22 to 31.
    EXPECT_EQ(g_writes[0].block, 22u);
    EXPECT_EQ(g_writes[0].buffer, slot(2).address());
    EXPECT_EQ(g_writes[0].bytes, 80u);
    EXPECT_EQ(recomp::load_u32(rdram, slot(2).progress_address()), 0x11u);  // the word at 0x800F38C8 first
    EXPECT_EQ(recomp::load_u32(rdram, slot(2).progress_address() + 4), 0x20u);
    EXPECT_EQ(slot(2).items(), 0x1616);
    EXPECT_EQ(slot(2).saved_word(), 0x20202020u);
    EXPECT_EQ(slot(2).options(), 0x24);
    EXPECT_EQ(slot(2).saved_values(0), 0x100);
    EXPECT_EQ(slot(2).saved_values(17), 0x111);
    EXPECT_EQ(slot(2).health(), 0x1212);  // fields the autosave does not own stay
    EXPECT_EQ(ctx.r[reg::a1], 0x5678u);   // the write ran on a copy of the registers
    EXPECT_EQ(g_stamps, 1);

    frame();  // nothing new: no second write
    EXPECT_EQ(g_writes.size(), 1u);
}

TEST_F(GameHooksTest, ProgressGainedWhileAutosaveIsOffIsNeverSaved) {
    select_slot(0);
    frame();
    g_autosave = false;
    set_progress(0, 1);
    frame();
    g_autosave = true;
    frame();
    EXPECT_TRUE(g_writes.empty());
    // Bit 0 became part of the baseline while autosave was off, so only bit 1 is new here and
    // causes the single write.
    set_progress(0, 3);
    frame();
    EXPECT_EQ(g_writes.size(), 1u);
}

TEST_F(GameHooksTest, ABitClearedAgainWhileTheGameSavesIsDropped) {
    select_slot(1);
    frame();
    // While this word is nonzero the hook holds its write back but keeps the gained bits pending.
    recomp::store_u32(rdram, game::kSaveBusy, 1);
    set_progress(0x1, 0x4);
    frame();
    set_progress(0x0, 0x4);  // the first word's bit goes away before the busy word clears
    frame();
    EXPECT_TRUE(g_writes.empty());
    recomp::store_u32(rdram, game::kSaveBusy, 0);
    frame();
    ASSERT_EQ(g_writes.size(), 1u);
    EXPECT_EQ(recomp::load_u32(rdram, slot(1).progress_address()), 0u);
    EXPECT_EQ(recomp::load_u32(rdram, slot(1).progress_address() + 4), 4u);
}

TEST_F(GameHooksTest, AFailedWriteIsRetriedAndBitsTheRecordHasAreNot) {
    select_slot(3);
    frame();
    g_write_result = -1;
    set_progress(0x8, 0);
    frame();
    // The failed attempt is logged as well, so one entry here means tried, not saved; the stamp
    // count tells the two apart.
    EXPECT_EQ(g_writes.size(), 1u);
    EXPECT_EQ(g_stamps, 0);
    g_write_result = 0;
    frame();  // the pending bit is tried again
    EXPECT_EQ(g_writes.size(), 2u);
    EXPECT_EQ(g_stamps, 1);

    // A bit that the record already holds (the game saved it itself) is not pending.
    recomp::store_u32(rdram, slot(3).progress_address() + 4, 0x2);
    // Bit 0x2 is new compared with the last frame, yet the record in RDRAM already has it, so
    // there is nothing to write.
    set_progress(0x8, 0x2);
    frame();
    EXPECT_EQ(g_writes.size(), 2u);
}

TEST_F(GameHooksTest, ChangingOrLeavingTheSlotRestartsTheBaselineWithoutSaving) {
    select_slot(0);
    frame();
    select_slot(1);
    set_progress(0x1, 0x1);
    frame();  // another slot: the progress is its baseline
    select_slot(4);
    set_progress(0x3, 0x3);
    frame();  // no valid slot: tracking stops
    select_slot(1);
    frame();
    EXPECT_TRUE(g_writes.empty());
    // The baseline taken on returning to slot 1 is (0x3, 0x3), so 0x7 adds just bit 0x4.
    set_progress(0x7, 0x3);
    frame();
    EXPECT_EQ(g_writes.size(), 1u);
}

TEST_F(GameHooksTest, NoResetRequestedReturnsZeroAndChangesNothing) {
    const std::vector<std::uint8_t> before = test::read_bytes(rdram, 0x800EEF00, 0x200);
    EXPECT_EQ(zentorik::game_hooks::soft_reset_after_frame(rdram, &ctx), 0u);
    // The first call ran with no reset_requested callback at all; this one supplies a callback
    // that declines. Both must leave the sampled memory as it was.
    zentorik::game_hooks::install_hook_policy({.reset_requested = [] { return false; }});
    EXPECT_EQ(zentorik::game_hooks::soft_reset_after_frame(rdram, &ctx), 0u);
    EXPECT_EQ(test::read_bytes(rdram, 0x800EEF00, 0x200), before);
}

}  // namespace
