// The render-mode selector's commands from a render mode record, read back through the decoder.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/world_records.hpp"
#include "support/display_list_decoder.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

namespace {
namespace render_modes_test {

using game::RenderModeRecord;

// The cursor is a word in RDRAM that holds the address of the next command. It lies 16 bytes below
// the list, so the growing list does not overwrite it.
constexpr std::uint32_t kList = 0x80300000, kCursor = 0x802FFFF0;

// Fills the selector's lookup tables with values that reveal which index was used, then decodes
// the commands it writes. The record itself is left to each test.
class RenderModesTest : public RdramTest {
protected:
    RegisterContext ctx = test::context_with_stack(kTestStackTop);
    const RenderModeRecord record{rdram, game::kRenderModeRecords};

    RenderModesTest() {
        for (std::uint32_t i = 0; i < 3; i++) {
            recomp::store_u32(rdram, game::kPipelineModes + 8 * i, 0x00800000 * i);  // the table holds three
        }
        for (std::uint32_t i = 0; i < 4; i++) {
            recomp::store_u32(rdram, game::kAlphaCompareModes + 8 * i, i);
            recomp::store_u32(rdram, game::kRgbDitherModes + 8 * i, 0x40 * i);
            recomp::store_u32(rdram, game::kAlphaDitherModes + 8 * i, 0x10 * i);
            // The two words of an entry appear combined in one command: entry 2 gives 0x00550002
            // and 0x00002000, which come out as 0x00552002.
            recomp::store_u32(rdram, game::kOtherModeTable + 12 * i + 4, 0x00550000 + i);
            recomp::store_u32(rdram, game::kOtherModeTable + 12 * i + 8, 0x00002000);
        }
        // The geometry table: shade for flag 0x1, fog for flag 0x4, then its end.
        test::stage_words(rdram, game::kGeometryModeTable, {0, 0x00000004, 0x1, 0, 0x00010000, 0x4, 0, 0, 0});
    }
    // Rewinds the cursor first, so each run starts a new list. The selector moves the cursor
    // forward, and its final value marks where decoding stops.
    std::vector<std::string> run(std::uint32_t number = 0) {
        recomp::store_u32(rdram, kCursor, kList);
        recomp::call<void>(rdram, &ctx, func_800226E4, number, kCursor);
        return test::decode_display_list(rdram, kList, recomp::load_u32(rdram, kCursor));
    }
};

TEST_F(RenderModesTest, AZeroRecordWritesTheWholeStateWithCombinerCase0) {
    const std::vector<std::string> expected{
        "PIPESYNC",
        "SETOTHERMODE_H shift=20 len=2 0x00000000",
        "SETOTHERMODE_H shift=23 len=1 0x00000000",
        "CLEARGEOMETRYMODE 0x000F3205",
        "SETGEOMETRYMODE 0x00020001",  // the table is not empty: depth and lighting
        "SETOTHERMODE_L shift=3 len=29 0x00552000",
        "SETCOMBINE FFFFFF 0xFFFDF6FB",
        "SETOTHERMODE_L shift=0 len=2 0x00000000",
        "SETOTHERMODE_H shift=6 len=2 0x00000000",
        "SETOTHERMODE_H shift=4 len=2 0x00000000",
        "SETPRIMCOLOR 0 0 0 0",
        "SETBLENDCOLOR 0 0 0 0",
        "SETFOGCOLOR 0 0 0 0",
        "SETENVCOLOR 0 0 0 0",
        "TEXTURE on=1 s=8000 t=8000",
        "SETOTHERMODE_H shift=19 len=1 0x00080000",
        "SETOTHERMODE_H shift=17 len=2 0x00000000",
        "SETOTHERMODE_H shift=16 len=1 0x00000000",
        "SETOTHERMODE_H shift=14 len=2 0x00000000",
        "SETOTHERMODE_H shift=12 len=2 0x00002000",
        "SETOTHERMODE_H shift=9 len=3 0x00000C00",
    };
    EXPECT_EQ(run(), expected);
}

TEST_F(RenderModesTest, TheRecordsIndexesColoursCombinerAndGeometryFlagsSelectTheCommands) {
    const RenderModeRecord second = RenderModeRecord::element(rdram, game::kRenderModeRecords, 1);
    // 0x1FF and 0x133 do not fit in a byte; they have to come out as 255 and 51.
    const std::int32_t prim[4] = {0x1FF, 0x22, 0x133, 0x44}, blend[4] = {5, 6, 7, 8};
    for (std::uint32_t i = 0; i < 4; i++) {
        second.set_primitive_colour(i, prim[i]);
        second.set_blend_colour(i, blend[i]);
    }
    second.set_combiner(23);
    second.set_pipeline(1);
    second.set_alpha_compare(3);
    second.set_rgb_dither(2);
    second.set_alpha_dither(1);
    second.set_other_mode(2);
    second.set_geometry_flags(0x5);
    const std::vector<std::string> lines = run(1);
    // Stops the test on a wrong count, because the checks below index the vector directly.
    ASSERT_EQ(lines.size(), 21u);
    EXPECT_EQ(lines[2], "SETOTHERMODE_H shift=23 len=1 0x00800000");
    // Flags 0x5 select both rows: 0x00020001 with 0x4 and 0x00010000 added gives 0x00030005.
    EXPECT_EQ(lines[4], "SETGEOMETRYMODE 0x00030005");
    EXPECT_EQ(lines[5], "SETOTHERMODE_L shift=3 len=29 0x00552002");
    EXPECT_EQ(lines[6], "SETCOMBINE 26A04D 0x11409249");
    EXPECT_EQ(lines[7], "SETOTHERMODE_L shift=0 len=2 0x00000003");
    EXPECT_EQ(lines[8], "SETOTHERMODE_H shift=6 len=2 0x00000080");
    EXPECT_EQ(lines[9], "SETOTHERMODE_H shift=4 len=2 0x00000010");
    EXPECT_EQ(lines[10], "SETPRIMCOLOR 255 34 51 68");  // each colour word's low byte (the first only shifted)
    // The test sets no environment colour: these are the numbers given to the blend colour.
    EXPECT_EQ(lines[13], "SETENVCOLOR 5 6 7 8");

    // Numbers outside the combiner cases write no SETCOMBINE at all. The list is one command
    // shorter, so the alpha compare command moves from index 7 to 6.
    for (const std::int32_t outside : {27, -1}) {
        second.set_combiner(outside);
        const std::vector<std::string> without = run(1);
        ASSERT_EQ(without.size(), 20u) << outside;
        EXPECT_EQ(without[6], "SETOTHERMODE_L shift=0 len=2 0x00000003") << outside;
    }

    // The flag of the first row is now 0, so even the depth and lighting bits are left out,
    // although the record's flags are still 0x5.
    test::stage_words(rdram, game::kGeometryModeTable, {0, 0x00000004, 0});  // empty: no bits at all
    EXPECT_EQ(run(1)[4], "SETGEOMETRYMODE 0x00000000");
}

}  // namespace render_modes_test
}  // namespace
