#include <gtest/gtest.h>

#include "game_hooks/game_hooks.hpp"
#include "recomp/cartridge.hpp"
#include "recomp/game_code.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

namespace {

class GameHooksTest : public RdramTest {
protected:
    static constexpr std::uint32_t kSlotByte = 0x800EEFB0, kBusy = 0x800EEFC0, kSlot1 = 0x800EEFC8 + 80;

    GameHooksTest() { recomp::set_current_save_type(recomp::SaveType::eeprom_4kbit); }
    ~GameHooksTest() override {
        zentorik::game_hooks::set_autosave_enabled(false);
        recomp::set_current_save_type(recomp::SaveType::none);
    }
    void frame() {
        if (!zentorik::game_hooks::soft_reset_after_frame(rdram, &ctx)) {
            zentorik::game_hooks::autosave_after_frame(rdram, &ctx);
        }
    }
    RegisterContext ctx = test::context_with_stack(kTestStackTop);
};

TEST_F(GameHooksTest, AutosaveCopiesProgressOnlyIntoASteadySlotThatLacksIt) {
    recomp::store_u8(rdram, kSlotByte, 1);
    recomp::store_u32(rdram, 0x800F38C8, 0x00000001);
    recomp::store_u32(rdram, 0x800F38CC, 0x00000100);
    recomp::store_u16(rdram, 0x800F38E6 + 2 * 17, 0x4242);

    frame();  // autosave off: nothing is written
    EXPECT_EQ(recomp::load_u32(rdram, kSlot1 + 0x18), 0u);

    zentorik::game_hooks::set_autosave_enabled(true);
    recomp::store_u8(rdram, kSlotByte, 2);
    frame();  // the slot byte changed since the previous frame
    EXPECT_EQ(recomp::load_u32(rdram, 0x800EEFC8 + 160 + 0x18), 0u);
    recomp::store_u8(rdram, kSlotByte, 1);
    frame();
    recomp::store_u32(rdram, kBusy, 1);
    frame();  // a save is in progress
    EXPECT_EQ(recomp::load_u32(rdram, kSlot1 + 0x18), 0u);

    recomp::store_u32(rdram, kBusy, 0);
    ctx.r[reg::v0] = 0x1234;
    ctx.r[reg::a1] = 0x5678;
    frame();
    EXPECT_EQ(recomp::load_u32(rdram, kSlot1 + 0x18), 1u);
    EXPECT_EQ(recomp::load_u32(rdram, kSlot1 + 0x1C), 0x100u);
    EXPECT_EQ(recomp::load_u16(rdram, kSlot1 + 0x26 + 2 * 17), 0x4242);
    EXPECT_EQ(ctx.r[reg::v0], 0x1234u);  // the game's registers come back
    EXPECT_EQ(ctx.r[reg::a1], 0x5678u);

    // No new bits: the slot is left alone.
    recomp::store_u16(rdram, 0x800F38E6, 0x9999);
    frame();
    EXPECT_EQ(recomp::load_u16(rdram, kSlot1 + 0x26), 0);
}

TEST_F(GameHooksTest, NoResetRequestedChangesNothing) {
    const std::vector<std::uint8_t> before = test::read_bytes(rdram, 0x800EEF00, 0x200);
    EXPECT_FALSE(zentorik::game_hooks::soft_reset_after_frame(rdram, &ctx));
    EXPECT_EQ(test::read_bytes(rdram, 0x800EEF00, 0x200), before);
}

}  // namespace
