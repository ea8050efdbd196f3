/*
 * Drives the RDP's state setters by direct call, and in the last test through a display list, then
 * reads back the stored fields. Setters write the top entry of small stacks, at index depth - 1,
 * and raise bits in state.changes for the kinds of draw state that differ. The fixture zeroes
 * state.changes after its setup, so a test may compare the whole mask. A test that must pin a bit
 * on one later call clears the mask again just before it.
 */
#include "rdp_fixture.hpp"

namespace test {
namespace {

using namespace Opal;

TEST_F(RDPTest, ColorImageChangesOnlyWhenAFieldDiffers) {
    rdp.setColorImage(0, 2, 320, 0x100000);
    EXPECT_TRUE(rdp.colorImageChanged);
    // The flag stays raised until it is lowered by hand, so this is what lets the repeated call
    // show that it raises nothing.
    rdp.colorImageChanged = false;
    rdp.setColorImage(0, 2, 320, 0x100000);
    EXPECT_FALSE(rdp.colorImageChanged);
    rdp.setColorImage(0, 2, 240, 0x100000);
    EXPECT_TRUE(rdp.colorImageChanged);
}

TEST_F(RDPTest, ImageAddressesDependOnExtendedAddressing) {
    // Without extended addressing the low 24 bits are kept, so 0x81234560 becomes 0x234560. With
    // it the top bit goes but bit 24 stays, giving 0x01234560.
    rdp.setTextureImage(0, 2, 32, 0x81234560u);
    EXPECT_EQ(rdp.textureImage.address, 0x234560u);
    state.setExtendedAddressing(true);
    rdp.setTextureImage(0, 2, 32, 0x81234560u);
    EXPECT_EQ(rdp.textureImage.address, 0x01234560u);
    rdp.setDepthImage(0x80000010u);
    EXPECT_EQ(rdp.depthImageAddress, 0x10u);
    EXPECT_TRUE(rdp.depthImageChanged);
}

TEST_F(RDPTest, ScissorTakesItsAlignmentAndClampsToTheBounds) {
    rdp.setColorImage(0, 2, 320, 0x100000);
    ExtendedAlignment align;
    // An origin of 1024 moves the edge by the full image width, 320 * 4 = 1280 quarter pixels, so
    // the colour image has to be set before the scissor. The right edge has no origin here and
    // stays at 1280.
    align.leftOrigin = 1024;
    rdp.setScissorAlign(align);
    rdp.setScissor(2, 0, 0, 1280, 960);
    EXPECT_EQ(rdp.scissor(), (QuarterPixelRect{1280, 0, 1280, 960}));
    EXPECT_EQ(rdp.scissorModeStack[0], 2);
    EXPECT_EQ(rdp.scissorLeftOrigin[0], 1024);
    EXPECT_TRUE(bitIsSet(state.changes, DrawCallChange::Scissor));

    ExtendedAlignment bounded;
    // The offset is applied before the clamp: 1280 + 100 = 1380 is cut to 1200, and 960 to 900.
    bounded.lrxOffset = 100;
    bounded.bounds = {0, 0, 1200, 900};
    rdp.setScissorWithAlignment(0, 0, 0, 1280, 960, bounded);
    EXPECT_EQ(rdp.scissor(), (QuarterPixelRect{0, 0, 1200, 900}));
}

TEST_F(RDPTest, ColourSettersScaleAndMarkTheirKinds) {
    rdp.setPrimColor(255, 31, 0xFF000080u);
    // Marks element 2 so that the repeated call shows it writes just the first two, 255 / 256 and
    // 31 / 32.
    rdp.primLODStack[0][2] = 7.0f;
    rdp.setPrimColor(255, 31, 0xFF000080u);
    EXPECT_EQ(rdp.primLODStack[0], (float4{0.99609375f, 0.96875f, 7.0f, 0.0f}));
    EXPECT_EQ(rdp.primColorStack[0], (float4{1.0f, 0.0f, 0.0f, 128.0f / 255.0f}));
    rdp.setPrimDepth(0xFFFF, 0xFFFF);
    EXPECT_EQ(rdp.primDepthStack[0][0], 1.0f);
    EXPECT_EQ(rdp.primDepthStack[0][1], 1.0f);
    EXPECT_EQ(state.changes, (1u << DrawCallChange::PrimColor) | (1u << DrawCallChange::PrimDepth));
}

TEST_F(RDPTest, SameCombineOrOtherModeMarksNothing) {
    rdp.setCombine(0);
    rdp.setOtherMode(0, 0);
    EXPECT_EQ(state.changes, 0u);
    rdp.setCombine(0xFC12345600000001ull);
    rdp.setOtherMode(0x300000, 0);
    EXPECT_EQ(state.changes, (1u << DrawCallChange::Combine) | (1u << DrawCallChange::OtherMode));
}

TEST_F(RDPTest, StacksStopAtSixteenAndPopsAtOne) {
    rdp.setFillColor(0x1234);
    // From depth 1, 15 pushes reach 16 and the other 5 are dropped. The next colour goes to entry
    // 15, so entry 0 still holds 0x1234 after the pops.
    for (int i = 0; i < 20; ++i) rdp.pushFillColor();
    EXPECT_EQ(rdp.fillColorDepth, 16);
    EXPECT_EQ(rdp.fillColorStack[15], 0x1234u);
    rdp.setFillColor(0x5678);
    for (int i = 0; i < 20; ++i) rdp.popFillColor();
    EXPECT_EQ(rdp.fillColorDepth, 1);
    EXPECT_EQ(rdp.fillColorStack[0], 0x1234u);

    rdp.setScissor(1, 4, 8, 12, 16);
    rdp.pushScissor();
    rdp.setScissor(0, 0, 0, 4, 4);
    // Cleared so that the scissor bit below can come from nothing but the pop.
    state.changes = 0;
    rdp.popScissor();
    EXPECT_EQ(rdp.scissor(), (QuarterPixelRect{4, 8, 12, 16}));
    EXPECT_EQ(rdp.scissorModeStack[0], 1);
    EXPECT_TRUE(bitIsSet(state.changes, DrawCallChange::Scissor));
    state.changes = 0;
    rdp.popScissor();  // at depth 1: nothing
    EXPECT_EQ(state.changes, 0u);
}

TEST_F(RDPTest, ResetDrawStateRestoresTheDefaultScissorAndDepths) {
    rdp.pushCombine();
    rdp.pushEnvColor();
    rdp.setScissor(0, 1, 2, 3, 4);
    rdp.setRectMode(2);
    rdp.resetDrawState();
    EXPECT_EQ(rdp.scissor(), (QuarterPixelRect{0, 0, 8192, 8192}));
    EXPECT_EQ(rdp.combineDepth, 1);
    EXPECT_EQ(rdp.envColorDepth, 1);
    EXPECT_EQ(rdp.rectMode, 0);
}

// The state commands decode their fields from the GBI layout of a family's table.
TEST_F(RDPTest, StateCommandsDecodeTheirFields) {
    loadF3D();
    list()
        .raw(0xF5100000u | (64 << 9) | 256, 0x07000000u | (5 << 20) | (1 << 18) | (3 << 14) | (4 << 10) | (2 << 8) |
                                                 (6 << 4) | 7)
        .raw(0xF2000000u | (4 << 12) | 8, 0x07000000u | (124 << 12) | 60)
        .raw(0xEC000000u | (0x1AB << 13) | (0x0CD << 4) | 0xE, 0xF8000000u | (0x123 << 18) | (0x045 << 9) | 0x167)
        .raw(0xEB000000u, 0x00000A0Bu)
        .raw(0xEA000000u, 0x01020304u)
        .raw(0xED000000u | (8 << 12) | 12, 0x02000000u | (1000 << 12) | 900)
        .end();
    run(kList);
    const TileDescriptor& t = rdp.tiles[7];
    EXPECT_EQ(t.fmt, 0);
    EXPECT_EQ(t.siz, 2);
    EXPECT_EQ(t.line, 64);
    EXPECT_EQ(t.tmem, 256);
    EXPECT_EQ(t.palette, 5);
    EXPECT_EQ(t.cmt, 1);
    EXPECT_EQ(t.maskt, 3);
    EXPECT_EQ(t.shiftt, 4);
    EXPECT_EQ(t.cms, 2);
    EXPECT_EQ(t.masks, 6);
    EXPECT_EQ(t.shifts, 7);
    EXPECT_EQ((std::array<std::uint16_t, 4>{t.uls, t.ult, t.lrs, t.lrt}),
              (std::array<std::uint16_t, 4>{4, 8, 124, 60}));
    // The third coefficient straddles the two words: 4 bits from the first and 5 from the second
    // give 0x1DF. The values stay unsigned, so 0x1AB is not read as a negative 9-bit number.
    EXPECT_EQ(rdp.convertK, (std::array<std::int32_t, 6>{0x1AB, 0x0CD, (0xE << 5) | 0x1F, 0x123, 0x045, 0x167}));
    EXPECT_EQ(rdp.keyCenter[0], 10.0f / 255.0f);
    EXPECT_EQ(rdp.keyScale[0], 11.0f / 255.0f);
    EXPECT_EQ(rdp.keyCenter[1], 1.0f / 255.0f);
    EXPECT_EQ(rdp.keyScale[2], 4.0f / 255.0f);
    EXPECT_EQ(rdp.scissor(), (QuarterPixelRect{8, 12, 1000, 900}));
    EXPECT_EQ(rdp.scissorModeStack[0], 2);
}

}  // namespace
}  // namespace test
