// The palette grey and blend functions as tables of colours, the grey object, the commanded burst
// object and the short flash.
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/stages/stage_controller_fixture.hpp"
#include "recompiled/world_records.hpp"

namespace {

using Calls = std::vector<std::string>;
// The buffers are 0x200 bytes apart, room for 256 colours of two bytes, so source, second source
// and target cannot overlap.
constexpr std::uint32_t kSource = 0x80500000, kOther = 0x80500200, kTarget = 0x80500400;

// Packs five bits each of red, green and blue above one alpha bit. Components must be 0 to 31, as
// nothing is masked: rgba(31, 0, 20, 0) is 0xF800 + 0x28 = 0xF828.
std::uint16_t rgba(int r, int g, int b, int a) { return static_cast<std::uint16_t>(r << 11 | g << 6 | b << 1 | a); }

// Wraps the two palette functions so that a test can pass colours and get a colour back, and
// places objects in slot 30 whose callbacks are then run frame by frame.
class PaletteAndFlashTest : public test::StageControllerTest {
protected:
    // Fills the grey table with 0x1000 + level, so that a result names the table entry it came
    // from: 0x1019 means level 25.
    PaletteAndFlashTest() {
        for (std::uint32_t level = 0; level < 32; level++) {
            recomp::store_u16(rdram, game::kGreyTable + 2 * level, static_cast<std::uint16_t>(0x1000 + level));
        }
    }
    // Converts a palette of one colour. The result is a table entry and not the level itself, so
    // callers compare it with 0x1000 + level.
    std::uint16_t grey(std::uint16_t colour, std::int16_t offset) {
        recomp::store_u16(rdram, kSource, colour);
        recomp::call<void>(rdram, &ctx, func_8007E6B0, kSource, kTarget, 1u, static_cast<std::int32_t>(offset));
        return recomp::load_u16(rdram, kTarget);
    }
    std::uint16_t blend(std::uint16_t a, std::uint16_t b, std::uint32_t t) {
        // The MIPS convention passes four arguments in registers. The count is the fifth and goes
        // on the stack, so this frame has to exist before the call.
        recomp::Frame frame(&ctx, 0x18);
        recomp::store_u16(rdram, kSource, a);
        recomp::store_u16(rdram, kOther, b);
        recomp::call<void>(rdram, &ctx, func_8007E7D0, kSource, kOther, kTarget, t, 1u);
        return recomp::load_u16(rdram, kTarget);
    }
};

TEST_F(PaletteAndFlashTest, GreyLevelsAreTheMeanShiftedAndClamped) {
    // The level is the mean of the three components, rounded down, plus the offset, held within 0
    // to 31. White with -6 gives 25; (10, 20, 30) with 20 gives 40, clamped to 31; (1, 1, 0) gives
    // 2 / 3 = 0. Alpha has no part in it: 0x0001 counts as black.
    const std::tuple<std::uint16_t, std::int16_t, int> cases[] = {
        {0xFFFF, -6, 25},  {0x0000, -6, 0},   {0x0001, -100, 0}, {rgba(31, 31, 31, 0), 3, 31},
        {rgba(30, 0, 0, 1), 0, 10}, {rgba(1, 1, 0, 0), 0, 0}, {rgba(10, 20, 30, 0), 20, 31},
    };
    for (const auto& [colour, offset, level] : cases) {
        EXPECT_EQ(grey(colour, offset), 0x1000 + level) << std::hex << colour << " " << std::dec << offset;
    }
    // A count of 0 changes nothing.
    recomp::store_u16(rdram, kTarget, 0xABCD);
    recomp::call<void>(rdram, &ctx, func_8007E6B0, kSource, kTarget, 0u, 0);
    EXPECT_EQ(recomp::load_u16(rdram, kTarget), 0xABCD);
}

TEST_F(PaletteAndFlashTest, BlendMixesTheComponentsAndAlwaysSetsAlpha) {
    const std::uint16_t a = rgba(0, 31, 10, 0), b = rgba(31, 0, 20, 0);
    // The weight t runs in 256ths from the first colour to the second, with fractions dropped. At
    // 64 red is 31 * 64 / 256 = 7.75, so 7, and green is 31 * 192 / 256 = 23.25, so 23. Both
    // inputs have alpha 0, so the 1 in the results is set by the blend.
    const std::tuple<std::uint32_t, std::uint16_t> cases[] = {
        {0, rgba(0, 31, 10, 1)}, {256, rgba(31, 0, 20, 1)}, {128, rgba(15, 15, 15, 1)}, {64, rgba(7, 23, 12, 1)},
    };
    for (const auto& [t, expected] : cases) {
        EXPECT_EQ(blend(a, b, t), expected) << t;
    }
}

TEST_F(PaletteAndFlashTest, TheGreyObjectShowsItsPaletteGreyedInTwoFrames) {
    constexpr std::uint32_t kPalette = 0x80510000;
    const auto o = place(30, 3, 0.0f, 0.0f, 0.0f);
    o.set_callback(game::address_of::func_80077630);
    // The object finds its palette through its type, 3 here, in a table of four-byte addresses.
    recomp::store_u32(rdram, game::kTypePalettes + 4 * 3, kPalette);
    for (std::uint32_t i = 0; i < 256; i++) recomp::store_u16(rdram, kPalette + 2 * i, 0xFFFE);
    run(30);
    run(30);
    run(30);
    EXPECT_EQ(std::make_tuple(o.state(), o.texture_override()), std::make_tuple(2, game::kGreyShownPalette));
    EXPECT_EQ(recomp::load_u16(rdram, game::kGreyShownPalette), (0x1000 + 25) | 1);  // grey level 25, alpha set
    EXPECT_EQ(recomp::load_u16(rdram, game::kGreyShownPalette + 2 * 111), (0x1000 + 25) | 1);
    // Greying stops after the first 112 entries; from here the shown palette holds the source
    // colour unchanged.
    EXPECT_EQ(recomp::load_u16(rdram, game::kGreyShownPalette + 2 * 112), 0xFFFE);
}

TEST_F(PaletteAndFlashTest, TheCommandedObjectTurnsBurstsGrowsAndLands) {
    const auto o = place(30, 7, 100.0f, 0.0f, 100.0f);
    o.set_callback(game::address_of::func_80072718);
    o.set_flags(0x8);  // hidden until the burst
    const game::CommandedObject w(rdram, o.address());
    // Growth values chosen to be exact in binary, so the scale can be compared for equality: 0.5,
    // then 0.75, then 1.0.
    recomp::store_f32(rdram, game::kBurstStartScale, 0.5f);
    recomp::store_f64(rdram, game::kBurstFullScale, 1.0);
    recomp::store_f64(rdram, game::kBurstScaleStep, 0.25);
    recomp::store_f32(rdram, game::kGravity, 4.0f);
    run(30);
    EXPECT_EQ(o.state(), 1);
    w.set_command(7);
    // This word serves two uses. Under command 7 it is the angle to turn to, and the command is
    // reset to 0 once it has been carried out.
    w.set_scale_or_angle(90.0f);
    run(30);
    EXPECT_EQ(std::make_tuple(o.rotation(1), w.command()), std::make_tuple(90.0f, 0));
    // Command 9 takes one frame to reach state 100; the sparks come on the frame after.
    w.set_command(9);
    run(30);
    EXPECT_EQ(o.state(), 100);
    fakes.randoms = {79, 19, 0};  // the first spark's offsets: -1, 19, -40
    run(30);
    const Calls sparks = matching_prefix("spawn-bare 6 387");
    // Stops the test here if the count is wrong, since the next line reads the first element.
    ASSERT_EQ(sparks.size(), 16u);
    EXPECT_EQ(sparks[0], "spawn-bare 6 387 (99,19,60)");
    EXPECT_EQ(object(100).callback(), game::address_of::func_8002C2D0);
    EXPECT_EQ(std::make_tuple(o.state(), o.flags()), std::make_tuple(101, 0u));
    // The ground is recorded before the object is full size. The first of the next two frames
    // shows that this alone does not end the growth.
    game::CollisionResult(rdram, game::kCollisionResult).set_recorded(1);
    run(30);  // 0.75: not yet full
    EXPECT_EQ(std::make_tuple(o.state(), o.scale(0), o.velocity(1)), std::make_tuple(101, 0.75f, -1.0f));
    run(30);  // 1.0 and on the ground
    EXPECT_EQ(o.state(), 1);
    // Command 8 frees the object, so it has to come last.
    w.set_command(8);
    run(30);
    EXPECT_EQ(o.in_use(), 0);
}

TEST_F(PaletteAndFlashTest, TheFlashPlaysItsTableAndFreesItselfOnTheFourteenthFrame) {
    const auto o = place(30, 7, 0.0f, 0.0f, 0.0f);
    o.set_callback(game::address_of::func_80077C3C);
    // Names the pool record into which the flash writes its picture, the one read back below.
    o.set_first_entry(5);
    for (std::uint32_t i = 0; i < 7; i++) recomp::store_s16(rdram, game::kFlashFrames + 2 * i, static_cast<std::int16_t>(10 + i));
    std::vector<int> shown;
    for (int frame = 0; frame < 13; frame++) {
        run(30);
        shown.push_back(pool_record(5).display_list());
    }
    // The table is played backwards, two frames to an entry: frame f, counted from 0, shows entry
    // 6 - f / 2. Entry 0 gets a single frame, because the next one frees the object.
    EXPECT_EQ(shown, (std::vector<int>{16, 16, 15, 15, 14, 14, 13, 13, 12, 12, 11, 11, 10}));
    EXPECT_EQ(o.in_use(), 1);
    run(30);
    EXPECT_EQ(o.in_use(), 0);
}

}  // namespace
