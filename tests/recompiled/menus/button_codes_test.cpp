// Button codes over the ring of new presses, and the event steps' halfword copies.
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/menus/menu_fixture.hpp"
#include "recompiled/shared/missing_input.hpp"
#include "support/child_process.hpp"

namespace {

using Calls = std::vector<std::string>;

// The tests feed presses through input 0 and run func_80077A48, which puts a nonzero press in the
// ring and compares the newest entries with the codes listed at kButtonCodes. A match plays the
// code's sound and applies its effect, which for code 0 is to toggle bit 0 of the flags.
class ButtonCodes : public test::MenuTest {
protected:
    static constexpr std::uint32_t kCodesAt = 0x80450000;
    ButtonCodes() {
        // Code k: presses of 1 << k ... ; code 0: up, up, down (0x800, 0x800, 0x400); code 5 (leave):
        // one press of A + B; code 6 (all progress): eighteen presses of Z; the others never match.
        set_code(0, 100, {0x0800, 0x0800, 0x0400});
        // No test here presses 0x0001 or 0x0002, so codes 1 to 4 cannot match, and a code's sound
        // can come from codes 0, 5 and 6 alone.
        for (std::uint32_t k = 1; k < 5; k++) set_code(k, 100 + k, {0x0001, 0x0002});
        set_code(5, 105, {0xC000});
        set_code(6, 106, std::vector<std::uint16_t>(18, 0x2000));
    }
    // A code's record is a halfword count, a signed halfword sound, then the masks from offset 4.
    // Records lie 0x100 bytes apart, enough for the longest one here: 4 + 2 * 18 = 40 bytes.
    void set_code(std::uint32_t k, std::int16_t sound, const std::vector<std::uint16_t>& masks) {
        const std::uint32_t at = kCodesAt + 0x100 * k;
        recomp::store_u32(rdram, game::kButtonCodes + 4 * k, at);
        recomp::store_u16(rdram, at, static_cast<std::uint16_t>(masks.size()));
        recomp::store_s16(rdram, at + 2, sound);
        for (std::uint32_t i = 0; i < masks.size(); i++) recomp::store_u16(rdram, at + 4 + 2 * i, masks[i]);
    }
    game::ButtonCodeRing ring() const { return game::ButtonCodeRing(rdram, game::kButtonCodeRing); }
    std::uint16_t flags() const { return recomp::load_u16(rdram, game::kDebugSwitch); }
    void frame_with(std::uint16_t pressed) {
        input(0).set_pressed(pressed);
        recomp::call<void>(rdram, &ctx, func_80077A48);
    }
};

TEST_F(ButtonCodes, AFrameWithoutAPressChangesNothing) {
    frame_with(0);
    EXPECT_EQ(ring().index(), 0);
    EXPECT_TRUE(calls().empty());
}

// Without character 0's input record no press is taken, and the fault is reported. (In a child: the
// reports seen are process-wide.)
TEST_F(ButtonCodes, WithoutTheFirstCharactersInputNoPressIsTaken) {
    test::expect_in_child_process([&] {
        game::PlayState(rdram, game::kPlayState).set_hold_counters(0, 0);
        ::testing::internal::CaptureStderr();
        // Two frames run, but the whole captured text must equal a single report, so the second
        // frame has to stay silent.
        for (int frame = 0; frame < 2; frame++) recomp::call<void>(rdram, &ctx, func_80077A48);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), test::missing_input_report(0, 0));
        EXPECT_EQ(ring().index(), 0);
        EXPECT_TRUE(calls().empty());
    });
}

TEST_F(ButtonCodes, ACodeMatchesOnItsLastPressAndToggles) {
    for (const std::uint16_t m : {0x0800, 0x0800}) frame_with(m);
    // The index moves on before the mask is stored: from 0, the first press lands in place 1 and
    // the second in place 2. Place 0 is filled only by the wrap.
    EXPECT_EQ(std::make_tuple(ring().index(), ring().masks(1), ring().masks(2)),
              std::make_tuple(std::int16_t{2}, std::uint16_t{0x800}, std::uint16_t{0x800}));
    EXPECT_TRUE(calls().empty());
    frame_with(0x0400);
    EXPECT_EQ(calls(), Calls{"sound 100 0"});
    EXPECT_EQ(flags(), 0x01);
    for (const std::uint16_t m : {0x0800, 0x0800, 0x0400}) frame_with(m);
    EXPECT_EQ(flags(), 0x00) << "entered again, the code switches its effect off";
}

TEST_F(ButtonCodes, TheRingWrapsAndALongCodeComparesAcrossTheWrap) {
    for (int i = 0; i < 14; i++) frame_with(0x0010);
    EXPECT_EQ(ring().index(), 14);
    // Press n lands in place n mod 16, so 14 + 15 = 29 presses leave the index at 13. Place 14
    // still holds the fourteenth press, 0x0010, and the next press overwrites it.
    for (int i = 0; i < 15; i++) frame_with(0x2000);
    EXPECT_EQ(ring().index(), 13) << "from 15 to 0 and on";
    EXPECT_TRUE(calls().empty()) << "one older press is still in the ring";
    frame_with(0x2000);
    EXPECT_EQ(calls(), Calls{"sound 106 0"}) << "sixteen presses fill the ring: the code of eighteen reads them again";
    // This code sets every progress bit and leaves its own flag, 1 << 6, clear, where code 0
    // toggles a flag.
    EXPECT_EQ(play().progress(), ~0ull);
    EXPECT_EQ(flags() & 0x40, 0);
}

TEST_F(ButtonCodes, TheLeaveCodeAsksForTheTitleAfterThirtyFrames) {
    frame_with(0xC000);
    EXPECT_EQ(std::make_tuple(state().leave_request(), state().leave_retraces(), state().requested_mode(), flags()),
              std::make_tuple(1u, 30u, std::int16_t{100}, std::uint16_t{0}));
}

TEST_F(ButtonCodes, TheHalfwordCopiesCopyInOrderAndACountOfZeroCopiesNothing) {
    for (std::uint32_t i = 0; i < 16; i++) {
        recomp::store_u16(rdram, game::kEventHalfwordsA + 2 * i, static_cast<std::uint16_t>(0xA00 + i));
        recomp::store_u16(rdram, game::kEventHalfwordsB + 2 * i, static_cast<std::uint16_t>(0xB00 + i));
    }
    recomp::call<void>(rdram, &ctx, func_80077CF4);
    EXPECT_EQ(recomp::load_u16(rdram, game::kEventHalfwords + 30), 0xA0F);
    recomp::call<void>(rdram, &ctx, func_80077D24);
    EXPECT_EQ(recomp::load_u16(rdram, game::kEventHalfwords), 0xB00);
    // The count is read as a halfword: the low half of 0x10000 is 0, so the first halfword keeps
    // 0xB00 and does not go back to 0xA00.
    recomp::call<void>(rdram, &ctx, func_80077D54, game::kEventHalfwordsA.address, game::kEventHalfwords.address, 0x10000u);
    EXPECT_EQ(recomp::load_u16(rdram, game::kEventHalfwords), 0xB00);
    // Overlapping ranges copy upward, one halfword after another.
    recomp::call<void>(rdram, &ctx, func_80077D54, game::kEventHalfwords.address, game::kEventHalfwords + 2, 3u);
    // Each step reads what the one before it wrote, so 0xB00 spreads to halfwords 1, 2 and 3. A
    // copy that preserved the overlapping source would leave 0xB02 here.
    EXPECT_EQ(recomp::load_u16(rdram, game::kEventHalfwords + 6), 0xB00);
}

}  // namespace
