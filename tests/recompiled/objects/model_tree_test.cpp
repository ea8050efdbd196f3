// The model tree walk: each part's placement commands and matrices, its geometry (frame list,
// part colour, palette and textures) and the walk over children and siblings.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/core_records.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/objects/object_fixture.hpp"
#include "recompiled/objects_records.hpp"
#include "support/display_list_decoder.hpp"

namespace {
namespace model_tree_test {

using game::DrawEntry;
using game::GameObject;

// Part 0 sits at pool record 10 and part(p) at 10 + p. Child and sibling links count from part 0,
// so a link of 1 means pool record 11.
constexpr std::uint32_t kFirst = 10, kModel = 7;
constexpr std::uint32_t kFrameTable = 0x80620000, kFrameLists = 0x80630000;
// The cursor is a word just below the list; it holds the address where the next command goes.
constexpr std::uint32_t kList = 0x80640000, kCursor = 0x8063FFF0;

std::string hex(std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", v);
    return buf;
}

class ModelTreeTest : public test::ObjectTest {
protected:
    // A const handle: its setters write to the emulated RDRAM, not to the handle. It is
    // initialised before the constructor body runs, which needs its address.
    const GameObject o = place(1, 1, 0.0f, 0.0f, 0.0f);

    ModelTreeTest() {
        // The walk is given a position in the draw list, not an object. walk() passes position 0,
        // so the first entry must hold this object's address.
        recomp::store_u32(rdram, game::kObjectDrawList, o.address());
        for (std::uint32_t i = 0; i < 3; i++) o.set_scale(i, 1.0f);
        recomp::store_u32(rdram, game::kModelFrameTables + 4 * kModel, kFrameTable);
        // Each entry points to its own address, so a DL line shows which entry was used: part 2
        // has display list 2 and gives kFrameLists + 0x20.
        for (std::uint32_t f = 0; f < 4; f++) recomp::store_u32(rdram, kFrameTable + 4 * f, kFrameLists + 0x10 * f);
        for (std::uint32_t p = 0; p < 3; p++) {
            const DrawEntry e = part(p);
            e.set_sibling(DrawEntry::kNone);
            e.set_first_child(DrawEntry::kNone);
            e.set_display_list(static_cast<std::uint16_t>(p));
            for (std::uint32_t i = 0; i < 3; i++) e.set_part_scale(i, 1.0f);
        }
    }
    DrawEntry part(std::uint32_t p) const { return pool_record(kFirst + p); }
    // Rewinds the cursor before the call, so the result holds the commands of this walk alone. The
    // frame selects which copy of a part's matrices is used: walk(1) yields the addresses with
    // index 1.
    std::vector<std::string> walk(std::uint32_t frame = 0) {
        recomp::store_u32(rdram, kCursor, kList);
        recomp::call<void>(rdram, &ctx, func_8001E94C, 0u, kCursor, 0u, pool_table() + 4 * kFirst, kModel, frame);
        return test::decode_display_list(rdram, kList, recomp::load_u32(rdram, kCursor));
    }
    static std::string multiply(std::uint32_t address) { return "MTX params=00 len=64 " + hex(address); }
};

// In params, 02 replaces the top matrix, 04 pushes a copy first and 00 multiplies onto the top.
// Pushing with the identity therefore leaves the parent's matrix on top, ready for the child to
// multiply.
const std::string kLoadIdentity = "MTX params=02 len=64 0x001589D0", kPushIdentity = "MTX params=04 len=64 0x001589D0";

// Part 0 has child 1, whose sibling is 2. The first push and pop cancel out, so part 1 still
// builds on part 0. The second push saves part 0's matrix, and its pop drops part 1's placement
// before part 2 is placed, so siblings do not inherit from each other.
TEST_F(ModelTreeTest, PartsArePlacedRelativeToTheirParentsByPushesAndPops) {
    part(0).set_first_child(1);
    part(1).set_sibling(2);
    part(1).set_display_list(DrawEntry::kNone);  // a wrapper: placement only
    // Angles beyond a full turn are moved by 360 once and written back: -30 becomes 330 and 390
    // becomes 30, but -400 becomes -40, which is still negative.
    part(1).set_anim_rotation(0, -30.0f);
    part(1).set_anim_rotation(1, 390.0f);
    part(1).set_anim_rotation(2, -400.0f);
    part(2).set_part_scale(2, 2.0f);
    const std::vector<std::string> expected{
        kLoadIdentity,
        multiply(part(0).matrix_address()),
        multiply(part(0).translation_matrices_address(1)),
        "DL " + hex(kFrameLists),
        kPushIdentity,
        "POPMTX",
        kPushIdentity,  // part 1 has a sibling
        multiply(part(1).matrix_address()),
        multiply(part(1).translation_matrices_address(1)),
        multiply(part(1).rotation_x_matrices_address(1)),
        multiply(part(1).rotation_y_matrices_address(1)),
        multiply(part(1).rotation_z_matrices_address(1)),
        "POPMTX",
        multiply(part(2).matrix_address()),
        multiply(part(2).translation_matrices_address(1)),
        multiply(part(2).scale_matrices_address(1)),
        "DL " + hex(kFrameLists + 0x20),
    };
    EXPECT_EQ(walk(1), expected);
    EXPECT_EQ(std::make_tuple(part(1).anim_rotation(0), part(1).anim_rotation(1), part(1).anim_rotation(2)),
              std::make_tuple(330.0f, 30.0f, -40.0f));  // one correction each way
    // A matrix stores its sixteen integer halfwords before the sixteen fractions. Element [2][2]
    // is number 10, at byte 20 = 0x14, and shares its word with [2][3], which is 0.
    EXPECT_EQ(recomp::load_u32(rdram, part(2).scale_matrices_address(1) + 0x14), 0x00020000u);  // [2][2] = 2, integer half
    EXPECT_EQ(recomp::load_u32(rdram, game::kPartIdentityMatrix), 0x00010000u);
}

// Bits 0xE00 of the flags select the order: 0x600 is value 3, y then z then x. Values 6 and 7 give
// no rotation. The scale matrix comes last, so it acts on the vertices first, before rotation and
// translation.
TEST_F(ModelTreeTest, ScaleAppliesAtPart0WithTheObjectsAndRotationsFollowTheOrderField) {
    o.set_scale(1, 2.0f);
    // 10, 20 and 30 degrees need no correction, so the angles stay the same through all the cases.
    for (std::uint32_t i = 0; i < 3; i++) part(0).set_anim_rotation(i, 10.0f * (i + 1));
    struct Case {
        std::uint32_t flags;
        std::vector<std::uint32_t> order;  // 0 x, 1 y, 2 z
    };
    const Case cases[] = {{0x000, {0, 1, 2}}, {0x200, {0, 2, 1}}, {0x400, {1, 0, 2}}, {0x600, {1, 2, 0}},
                          {0x800, {2, 0, 1}}, {0xA00, {2, 1, 0}}, {0xC00, {}},        {0xE00, {}},
                          {0xC04, {1, 0}}};  // a billboard turns about y then x, whatever the field
    for (const Case& c : cases) {
        o.set_flags(c.flags);
        const std::vector<std::string> lines = walk();
        const std::uint32_t rotation[3] = {part(0).rotation_x_matrices_address(0), part(0).rotation_y_matrices_address(0),
                                           part(0).rotation_z_matrices_address(0)};
        std::vector<std::string> expected{kLoadIdentity, multiply(part(0).matrix_address()),
                                          multiply(part(0).translation_matrices_address(0))};
        for (const std::uint32_t axis : c.order) expected.push_back(multiply(rotation[axis]));
        expected.push_back(multiply(part(0).scale_matrices_address(0)));
        expected.push_back("DL " + hex(kFrameLists));
        EXPECT_EQ(lines, expected) << std::hex << c.flags;
    }
}

// The mode list comes from entry 9, the part's attribute, not from the object's mode 4. The
// texture override is loaded as the 256-colour palette. The 32 x 16 image at 4 bits is 256 bytes,
// loaded as 128 16-bit texels (lrs=127). A row is 16 bytes, two 64-bit words, hence line=2 and dxt
// = 2048 / 2 = 1024.
TEST_F(ModelTreeTest, GeometryCarriesThePartsModeColourPaletteAndTextures) {
    o.set_render_mode(4);
    o.set_flags(0x10000);
    recomp::store_u32(rdram, game::kRenderModeDisplayLists + 4 * 9, 0x80650009);
    part(0).set_attribute(9);
    const std::uint8_t colour[4] = {0x10, 0x20, 0x30, 0x40};
    for (std::uint32_t i = 0; i < 4; i++) part(0).set_part_colour(i, colour[i]);
    o.set_texture_override(0x80660000);
    constexpr std::uint32_t kTextures = 0x80670000, kImages = 0x80671000;
    part(0).set_tile_list(kTextures);
    part(0).set_tile_images(kImages);
    const game::PartTextureDesc d(rdram, kTextures);
    d.set_display_list(0x80680000);
    d.set_format(2);
    d.set_width(32);
    d.set_height(16);
    d.set_mask_s(5);
    d.set_clamp_t(2);
    game::PartTextureImage(rdram, kImages).set_image(0x80690000);
    game::PartTextureImage(rdram, kImages).set_palette(3);
    const std::vector<std::string> lines = walk();
    // Skips the three placement commands: the identity load, the part's matrix and its
    // translation.
    const std::vector<std::string> geometry(lines.begin() + 3, lines.end());
    const std::vector<std::string> expected{
        "DL 0x80650009",
        "SETPRIMCOLOR 16 48 32 64",  // bytes 1 and 2 crossed
        "SETTIMG rgba 16b w=1 0x80660000",
        "TILESYNC",
        "SETTILE rgba 4b line=0 tmem=256 tile=7 palette=0 cmt=0 maskt=0 shiftt=0 cms=0 masks=0 shifts=0",
        "LOADSYNC",
        "LOADTLUT tile=7 count=256",
        "PIPESYNC",
        "SETOTHERMODE_H shift=14 len=2 0x00008000",
        "SETTIMG ci 16b w=1 0x80690000",
        "SETTILE ci 16b line=0 tmem=0 tile=7 palette=0 cmt=2 maskt=0 shiftt=0 cms=0 masks=5 shifts=0",
        "LOADSYNC",
        "LOADBLOCK tile=7 uls=0 ult=0 lrs=127 dxt=1024",
        "PIPESYNC",
        "SETTILE ci 4b line=2 tmem=0 tile=0 palette=3 cmt=2 maskt=0 shiftt=0 cms=0 masks=5 shifts=0",
        "SETTILESIZE tile=0 (0,0)-(31,15)",
        "DL 0x80680000",
        "SETOTHERMODE_H shift=14 len=2 0x00000000",
    };
    EXPECT_EQ(geometry, expected);

    o.set_texture_override(0);
    // The tile list is still set, but without a display list the mode, colour and texture commands
    // are dropped too, leaving the three placement commands.
    part(0).set_display_list(DrawEntry::kNone);  // no geometry at all
    EXPECT_EQ(walk().size(), 3u);
}

TEST_F(ModelTreeTest, PartLinksThatLoopEndTheWalk) {
    // Part 0 becomes its own child, so the links alone would never end the walk.
    part(0).set_first_child(0);
    ::testing::internal::CaptureStderr();
    const std::vector<std::string> lines = walk();
    ::testing::internal::GetCapturedStderr();
    // The bound allows six commands for each of 256 levels, 1,536 in all.
    EXPECT_LT(lines.size(), 256u * 6u + 1);
    part(0).set_first_child(DrawEntry::kNone);
    part(0).set_sibling(2048);  // past the pool's table
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(walk().size(), 5u);  // part 0 in full, with the push for its sibling; then the walk stops
    ::testing::internal::GetCapturedStderr();
}

TEST_F(ModelTreeTest, ALoopingWalkOnTheGameLoopStackLeavesTheThreadRecordBelowItAlone) {
    // The game-loop thread's stack holds fewer levels than the depth limit: its record sits under it.
    const std::uint32_t record = game::kGameLoopThreadBlock, record_end = record + game::GameThreadBlock::kHeaderSize;
    for (std::uint32_t a = record; a < record_end; a += 4) recomp::store_u32(rdram, a, 0xA5A5A5A5u);
    // Registers are 64 bits wide and hold a 32-bit address sign-extended, so the stack top is
    // widened here and narrowed again for the last check.
    ctx.r[reg::sp] = recomp::sign_extend(game::kGameLoopThreadStackTop);
    part(0).set_first_child(0);
    ::testing::internal::CaptureStderr();
    const std::vector<std::string> lines = walk();
    const std::string reports = ::testing::internal::GetCapturedStderr();
    // More than six commands show that the walk went down some levels before it stopped, rather
    // than refusing at once.
    EXPECT_GT(lines.size(), 6u);
    EXPECT_NE(reports.find("deeper than the game-loop thread's stack holds"), std::string::npos) << reports;
    for (std::uint32_t a = record; a < record_end; a += 4) {
        ASSERT_EQ(recomp::load_u32(rdram, a), 0xA5A5A5A5u) << hex(a);
    }
    // Stopping early must still unwind each level, or the caller would go on with a shifted stack
    // pointer.
    EXPECT_EQ(static_cast<std::uint32_t>(ctx.r[reg::sp]), game::kGameLoopThreadStackTop);
}

}  // namespace model_tree_test
}  // namespace
