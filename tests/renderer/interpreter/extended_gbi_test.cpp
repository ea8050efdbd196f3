/*
 * Writes short display lists into emulated memory, runs them through the interpreter and checks
 * the state they leave behind. A list begins with a marker no-op that turns the extension on;
 * after that, a command whose top byte is the chosen opcode takes its sub-command from the low 24
 * bits of w0 and its fields from w1, and some sub-commands read the commands that follow as well.
 * The chosen opcode is kept in the interpreter, so within a test it carries over from one list to
 * the next until a list turns it off or a flush ends the frame.
 */
#include <cstring>
#include <string>

#include "rdp_fixture.hpp"

// The extended GBI: its switch on the families' no-op commands and the sub-commands of the
// chosen opcode, over F3DEX2 lists (no-op 0xE0, end 0xDF) unless a test says otherwise.
namespace test {
namespace {
namespace extended_gbi_test {

// The top byte is the F3DEX2 no-op opcode, and the low 24 bits must match the marker exactly for
// w1 to be read as a control word.
constexpr std::uint32_t kMarkerNoOp = 0xE0525464;
constexpr std::uint32_t kEnd = 0xDF000000;
constexpr std::uint8_t kOpcode = 0x64;
constexpr std::uint32_t kExtended = std::uint32_t{kOpcode} << 24;

// The control code sits in the top four bits and its argument in the low 28, so control(3,
// 0x210000) is 0x30210000. The value is not masked: anything wider than 28 bits would corrupt the
// code.
std::uint32_t control(std::uint32_t c, std::uint32_t value) { return (c << 28) | value; }

class ExtendedGBI : public RDPTest {
protected:
    void SetUp() override { loadF3DEX2(); }
    // Starts a list with the marker already in place. The caller appends the sub-commands and must
    // also add the end command.
    DisplayListBuilder enabled(std::uint32_t address = kList) {
        DisplayListBuilder b = list(address);
        b.raw(kMarkerNoOp, control(1, kOpcode));
        return b;
    }
    // Copies the bytes as they lie in host memory, so the address needs no alignment.
    std::uint32_t wordAt(std::uint32_t address) const {
        std::uint32_t v;
        std::memcpy(&v, rdram + address, sizeof(v));
        return v;
    }
};

TEST_F(ExtendedGBI, SwitchEnablesDisablesAndIgnoresListsWithoutTheMarker) {
    // The low 24 bits are one more than the marker, so this remains an ordinary no-op.
    list().raw(0xE0000000 | 0x525465, control(1, kOpcode)).raw(kEnd, 0);
    run(kList);
    EXPECT_EQ(interpreter.extendedOpcode, 0);

    list().raw(kMarkerNoOp, control(1, 0x100)).raw(kEnd, 0);  // opcode 0 after masking: stays off
    run(kList);
    EXPECT_EQ(interpreter.extendedOpcode, 0);

    enabled().raw(kEnd, 0);
    run(kList);
    EXPECT_EQ(interpreter.extendedOpcode, kOpcode);  // stays on across lists

    // Codes 7 and 15 carry no action here, so the opcode set by the previous list has to survive
    // them.
    list().raw(kMarkerNoOp, control(7, 0)).raw(kMarkerNoOp, control(15, 0)).raw(kEnd, 0);
    run(kList);
    EXPECT_EQ(interpreter.extendedOpcode, kOpcode);

    list().raw(kMarkerNoOp, control(2, 0)).raw(kEnd, 0);
    run(kList);
    EXPECT_EQ(interpreter.extendedOpcode, 0);
}

TEST_F(ExtendedGBI, SwitchRidesOnTheF3DNoOpToo) {
    loadF3D();
    // F3D has its no-op at opcode 0x00, so the same marker appears with an empty top byte. The
    // list ends with end() because 0xDF is the F3DEX2 end command.
    list().raw(0x00525464, control(1, kOpcode)).end();
    run(kList);
    EXPECT_EQ(interpreter.extendedOpcode, kOpcode);
}

TEST_F(ExtendedGBI, SupportReportWritesOneOnlyInsideMemory) {
    const std::uint32_t answer = 0x300000;
    // Fills the word with another pattern first, so that reading 1 proves the report wrote it.
    std::memset(rdram + answer, 0xAB, 4);
    list().raw(kMarkerNoOp, control(0, answer)).raw(kMarkerNoOp, control(0, 0xFFFFFFF)).raw(kEnd, 0);
    // This state shares the same bytes but is told its memory ends at 0x400000: the answer at
    // 0x300000 is inside, 0xFFFFFFF is not.
    Opal::GraphicsState small{rdram, &miRegister, nullptr, 0x400000};
    interpreter.setGraphicsState(&small);
    // The microcode was loaded in SetUp, before this state existed, so its RSP has to be given the
    // family's constants by hand.
    small.rsp.setGBIConstants(*interpreter.currentGBI);
    run(kList);  // the second report points past the end of this state's memory: nothing is written
    EXPECT_EQ(wordAt(answer), 1u);
}

TEST_F(ExtendedGBI, CallReturnsAfterTheCallAndBranchDoesNot) {
    const std::uint32_t callee = 0x210000;
    // The callee has no marker of its own and relies on the caller having enabled the extension.
    // The strength is w1 / 1024, so 512 gives 0.5.
    list(callee).raw(kExtended | 43, 512).raw(kEnd, 0);  // dither 0.5
    enabled().raw(kMarkerNoOp, control(3, callee)).raw(kExtended | 9, 50).raw(kEnd, 0);
    run(kList);
    EXPECT_FLOAT_EQ(state.ditherNoiseStrength, 0.5f);
    EXPECT_EQ(state.refreshRateOverride, 50);
    EXPECT_TRUE(state.dlStack.empty());

    // Ends the frame so that the 50 set by the first list cannot pass for a result of the second.
    // The flush also turns the extension off, which is why the next list enables it again.
    state.flush();
    enabled().raw(kMarkerNoOp, control(4, callee)).raw(kExtended | 9, 50).raw(kEnd, 0);
    run(kList);
    EXPECT_FLOAT_EQ(state.ditherNoiseStrength, 0.5f);
    // After a branch the callee's end command ends the whole list, so the refresh rate keeps its
    // unset value 0xFFFF.
    EXPECT_EQ(state.refreshRateOverride, 0xFFFF);
}

TEST_F(ExtendedGBI, CommandsThatReadFollowingWordsResumeAfterTheLastOne) {
    // The aligned texture rectangle takes two more commands; were they interpreted, the refresh
    // rate would end as 2, and were one too many skipped, it would stay untouched.
    enabled()
        .raw(kExtended | 2, 0)
        .raw(kExtended | 9, 1)
        .raw(kExtended | 9, 2)
        .raw(kExtended | 9, 60)
        .raw(kEnd, 0);
    run(kList);
    EXPECT_EQ(state.refreshRateOverride, 60);
}

TEST_F(ExtendedGBI, FollowingWordsOutsideMemoryEndTheListWithOneReport) {
    // Sixteen bytes hold just two 8-byte commands, the marker and the sub-command, so the words it
    // wants next begin exactly at the end of memory.
    Opal::GraphicsState small{rdram, &miRegister, nullptr, kList + 16};
    interpreter.setGraphicsState(&small);
    small.rsp.setGBIConstants(*interpreter.currentGBI);
    enabled().raw(kExtended | 8, 0);  // reads two commands past the end of memory
    // Keeps the expected report out of the test output; the text is dropped and only the fault
    // count is checked.
    testing::internal::CaptureStderr();
    run(kList);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(small.faultCounts[static_cast<std::size_t>(Opal::DisplayListFault::OutsideMemory)], 1u);
}

TEST_F(ExtendedGBI, SettingsTakeTheirFields) {
    enabled()
        .raw(kExtended | 9, 0x1003C)        // refresh rate: w1[0..15]
        .raw(kExtended | 18, 3)             // render to RAM: w1[0]
        .raw(kExtended | 17, 1)             // force branch
        .raw(kExtended | 43, 256)           // dither 0.25
        .raw(kExtended | 44, 1)             // extended addressing
        .raw(kExtended | 50, 0xFFF80010)    // point (-8, 16) quarter pixels
        .raw(kExtended | 52, 0)             // beyond the table: ignored
        .raw(kExtended | 0xFFFFFF, 0)
        .raw(kEnd, 0);
    run(kList);
    // 0x1003C has bit 16 set above the field; only the low 16 bits, 0x3C = 60, may be taken.
    EXPECT_EQ(state.refreshRateOverride, 60);
    EXPECT_EQ(state.renderToRAMOverride, 1);
    EXPECT_EQ(state.rsp.extendedForceBranch, 1);
    EXPECT_FLOAT_EQ(state.ditherNoiseStrength, 0.25f);
    EXPECT_TRUE(state.extendedAddressing);
    // Each half of w1 is signed and counts quarter pixels: 0xFFF8 is -8, giving -2.0, and 0x0010
    // is 16, giving 4.0.
    EXPECT_FLOAT_EQ(state.extendedPoint[0], -2.0f);
    EXPECT_FLOAT_EQ(state.extendedPoint[1], 4.0f);
}

TEST_F(ExtendedGBI, NoNCommandTurnsTheFlagOffWithBitZero) {
    enabled().raw(kExtended | 47, 0).raw(kEnd, 0);
    run(kList);
    EXPECT_EQ(state.rsp.noN, 1);
    // Runs after the flag was turned on, so the 0 expected below is a real change and not the
    // starting value.
    enabled().raw(kExtended | 47, 1).raw(kEnd, 0);
    run(kList);
    EXPECT_EQ(state.rsp.noN, 0);
}

TEST_F(ExtendedGBI, MatrixGroupsTakeEveryFieldAndPushOnlyWhenAsked) {
    // push 0, projection 1, flag 1, POS 1, ROT 2, SCA 3, SKEW 0, PERSP 1, VERT 2, TILE 3,
    // ORDER 1, EDIT 1, ASPECT 2, TC 3, LOOKAT 1.
    const std::uint32_t fields = (1u << 1) | (1u << 2) | (1u << 3) | (2u << 5) | (3u << 7) | (0u << 9) |
                                 (1u << 11) | (2u << 13) | (3u << 15) | (1u << 17) | (1u << 19) | (2u << 20) |
                                 (3u << 22) | (1u << 24);
    enabled().raw(kExtended | 12, 0x1234).raw(fields, 0).raw(kEnd, 0);
    run(kList);
    // Without the push bit the top entry is replaced in place, so the depth stays 1.
    ASSERT_EQ(state.rsp.projectionGroupStackSize, 1);
    const Opal::MatrixGroup& g = state.rsp.projectionGroupStack[0];
    // The members do not follow the bit order of the command: the TC value 3 comes straight after
    // TILE, ahead of ORDER, EDIT and ASPECT.
    const Opal::MatrixGroup expected{0x1234, 1, 1, 2, 3, 0, 1, 2, 3, 3, 1, 1, 2, 1};
    EXPECT_EQ(g, expected);
    EXPECT_EQ(state.rsp.modelViewGroupStack[0], Opal::MatrixGroup{});

    enabled()
        .raw(kExtended | 12, 7)
        .raw(1, 0)  // push, modelview
        .raw(kExtended | 12, 8)
        .raw(1, 0)
        .raw(kExtended | 13, 5)  // pop five: stops at depth 1
        .raw(kEnd, 0);
    run(kList);
    // Popping only lowers the depth. The entry pushed second stays readable at index 2, which
    // shows that both pushes took place.
    EXPECT_EQ(state.rsp.modelViewGroupStack[2].id, 8u);
    EXPECT_EQ(state.rsp.modelViewGroupStackSize, 1);
}

TEST_F(ExtendedGBI, RSPStacksRestoreWhatWasPushed) {
    state.rsp.setOtherMode(0x11, 0x22);
    state.rsp.setGeometryMode(0x4);
    const std::uint32_t geometry = state.rsp.geometryMode();
    // Sub-commands 25 and 41 push, 26 and 42 pop. Both modes are changed between them, so the old
    // values can only come back from the stacks.
    enabled()
        .raw(kExtended | 25, 0)
        .raw(kExtended | 41, 0)
        .raw(0xD9FFFFFF, 0x8)         // F3DEX2 geometry mode: set 0x8
        .raw(0xEF000033, 0x44)        // other mode
        .raw(kExtended | 26, 0)
        .raw(kExtended | 42, 0)
        .raw(kExtended | 42, 0)       // at depth 1: nothing
        .raw(kEnd, 0);
    run(kList);
    EXPECT_EQ(state.rdp.otherMode.high, 0x11u);
    EXPECT_EQ(state.rdp.otherMode.low, 0x22u);
    EXPECT_EQ(state.rsp.geometryMode(), geometry);
    EXPECT_EQ(state.rsp.geometryModeStackSize, 1);
}

TEST_F(ExtendedGBI, AlignedTextureRectangleTakesFlipFromBitFourOfTheLeftOrigin) {
    rdp.setColorImage(0, 2, 320, 0x100000);
    // The texture coordinates each rectangle appends to the frame.
    auto appended = [&](std::size_t from) {
        // Returns a copy, because later draws append to the same vector and may move its storage.
        const std::vector<float>& all = frame().drawData.rawTexcoords;
        return std::vector<float>(all.begin() + static_cast<std::ptrdiff_t>(from), all.end());
    };
    // The left origin starts at bit 3 of w1, above the three tile bits, and the right origin at
    // bit 15. Bit 4 of the left origin therefore lands in bit 7 of w1.
    auto rectangleTexcoords = [&](std::uint32_t leftOrigin) {
        const std::size_t from = frame().drawData.rawTexcoords.size();
        enabled()
            .raw(kExtended | 2, (0x800u << 15) | (leftOrigin << 3) | 3)  // tile 3
            .raw((0u << 16) | 0, (400u << 16) | 8)                       // (0, 0) to (400, 8)
            .raw(0, (1024u << 16) | 1024)                                // s = t = 0, one texel per pixel
            .raw(kEnd, 0);
        run(kList);
        return appended(from);
    };
    // The reference result: the same rectangle drawn straight through the RDP, with the flip
    // passed explicitly.
    auto directTexcoords = [&](std::uint16_t leftOrigin, bool flip) {
        const std::size_t from = frame().drawData.rawTexcoords.size();
        Opal::ExtendedAlignment alignment;
        alignment.leftOrigin = leftOrigin;
        rdp.drawTexRectAligned(0, 0, 400, 8, 3, 0, 0, 1024, 1024, flip, alignment);
        return appended(from);
    };
    const auto flipped = rectangleTexcoords(0x010);
    const auto straight = rectangleTexcoords(0x020);
    EXPECT_EQ(flipped, directTexcoords(0x010, true));
    EXPECT_EQ(straight, directTexcoords(0x020, false));
    // Comparing equal is not enough, since two empty lists would match too; the two orientations
    // must differ and must have drawn something.
    EXPECT_NE(flipped, straight);
    EXPECT_FALSE(flipped.empty());
}

TEST_F(ExtendedGBI, ScissorAlignTakesSignedOffsetsAndZeroExtendedBounds) {
    enabled()
        .raw(kExtended | 8, (0x200u << 12) | 0x000)
        .raw(0xFFFC0008, 0x0010FFF0)  // offsets -4, 8, 16, -16
        .raw(0x00040008, 0xFFFF8000)  // bounds 4, 8, 65535, 32768
        .raw(kEnd, 0);
    run(kList);
    const Opal::ExtendedAlignment& a = rdp.scissorAlign;
    EXPECT_EQ(a.leftOrigin, 0);
    EXPECT_EQ(a.rightOrigin, 0x200);
    EXPECT_EQ(a.ulxOffset, -4);
    EXPECT_EQ(a.ulyOffset, 8);
    EXPECT_EQ(a.lrxOffset, 16);
    EXPECT_EQ(a.lryOffset, -16);
    // Bounds use the full unsigned range: 0x8000 is 32768 here, where an offset field would read
    // it as -32768.
    EXPECT_EQ(a.bounds, (Opal::QuarterPixelRect{4, 8, 65535, 32768}));
}

TEST_F(ExtendedGBI, CombineStackPopsWhatWasPushedAndNothingAtDepthOne) {
    rdp.setCombine(0x0011223344556677ull);
    const std::uint64_t pushed = rdp.combine();
    enabled()
        .raw(kExtended | 27, 0)
        .raw(0xFCFFFFFF, 0xFFFFFFFF)  // another combiner
        .raw(kExtended | 28, 0)
        .raw(kEnd, 0);
    run(kList);
    EXPECT_EQ(rdp.combine(), pushed);
    EXPECT_EQ(rdp.combineDepth, 1);

    // Clears the recorded changes so that a pop at depth 1 that touched the state would show up,
    // even if it left the combiner equal.
    state.changes = 0;
    enabled().raw(kExtended | 28, 0).raw(kEnd, 0);
    run(kList);
    EXPECT_EQ(rdp.combine(), pushed);
    EXPECT_EQ(state.changes, 0u);
}

}  // namespace extended_gbi_test
}  // namespace
}  // namespace test
