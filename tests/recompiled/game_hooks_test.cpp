/*
 * Checks two hooks that run after a game frame: a requested soft reset, and an autosave that
 * copies the play state's progress into the selected save slot. The fixture installs a policy
 * whose callbacks read g_autosave and count into g_written, and frame() runs the hooks in order,
 * skipping the autosave when a reset was taken. The autosave test is one long sequence: the hook
 * compares the slot byte with the previous frame's, so the result of a frame() depends on those
 * before it.
 */
#include <gtest/gtest.h>

#include "hooks/game_hooks.hpp"
#include "recomp/cartridge.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

namespace {

bool g_autosave = false;
int g_written = 0;

class GameHooksTest : public RdramTest {
protected:
    GameHooksTest() {
        recomp::set_current_save_type(recomp::SaveType::eeprom_4kbit);
        g_autosave = false;
        g_written = 0;
        zentorik::game_hooks::install_hook_policy(
            {nullptr, nullptr, [] { return g_autosave; }, [] { g_written++; }});
    }
    // The policy and the save type live outside rdram, so both are put back here for the next test
    // in the process.
    ~GameHooksTest() override {
        zentorik::game_hooks::install_hook_policy({});
        recomp::set_current_save_type(recomp::SaveType::none);
    }
    void frame() {
        if (!zentorik::game_hooks::soft_reset_after_frame(rdram, &ctx)) {
            zentorik::game_hooks::autosave_after_frame(rdram, &ctx);
        }
    }
    RegisterContext ctx = test::context_with_stack(kTestStackTop);
    const game::PlayState play{rdram, game::kPlayState};
    const game::SaveSlot slot1 = game::SaveSlot::element(rdram, game::kSaveSlots, 1);
};

TEST_F(GameHooksTest, AutosaveCopiesProgressOnlyIntoASteadySlotThatLacksIt) {
    recomp::store_u8(rdram, game::kSaveSlotByte, 1);
    play.set_progress(0x00000001'00000100);
    play.set_saved_values(17, 0x4242);

    frame();  // autosave off: nothing is written
    EXPECT_EQ(slot1.progress(), 0u);

    g_autosave = true;
    recomp::store_u8(rdram, game::kSaveSlotByte, 2);
    frame();  // the slot byte changed since the previous frame
    EXPECT_EQ(game::SaveSlot::element(rdram, game::kSaveSlots, 2).progress(), 0u);
    recomp::store_u8(rdram, game::kSaveSlotByte, 1);
    // Going from 2 back to 1 is a change too, so this frame writes nothing. It makes 1 the
    // previous value, which leaves the busy word as the one bar on the next frame.
    frame();
    recomp::store_u32(rdram, game::kSaveBusy, 1);
    frame();  // a save is in progress
    EXPECT_EQ(slot1.progress(), 0u);

    recomp::store_u32(rdram, game::kSaveBusy, 0);
    ctx.r[reg::v0] = 0x1234;
    ctx.r[reg::a1] = 0x5678;
    frame();
    EXPECT_EQ(recomp::load_u32(rdram, slot1.progress_address()), 1u);  // the high word first
    EXPECT_EQ(recomp::load_u32(rdram, slot1.progress_address() + 4), 0x100u);
    EXPECT_EQ(slot1.saved_values(17), 0x4242);
    EXPECT_EQ(ctx.r[reg::v0], 0x1234u);  // the game's registers come back
    EXPECT_EQ(ctx.r[reg::a1], 0x5678u);
    EXPECT_EQ(g_written, 0);  // this test's save has no buffer: the write failed, nothing to tell

    // No new bits: the slot is left alone.
    play.set_saved_values(0, 0x9999);
    // Slot 1 already holds the same progress, so the new saved value 0x9999 stays in the play
    // state.
    frame();
    EXPECT_EQ(slot1.saved_values(0), 0);
}

TEST_F(GameHooksTest, NoResetRequestedChangesNothing) {
    const std::vector<std::uint8_t> before = test::read_bytes(rdram, 0x800EEF00, 0x200);
    EXPECT_FALSE(zentorik::game_hooks::soft_reset_after_frame(rdram, &ctx));
    zentorik::game_hooks::install_hook_policy({[] { return false; }, nullptr, nullptr, nullptr});
    EXPECT_FALSE(zentorik::game_hooks::soft_reset_after_frame(rdram, &ctx));
    EXPECT_EQ(test::read_bytes(rdram, 0x800EEF00, 0x200), before);
}

}  // namespace
