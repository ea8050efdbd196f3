/*
 * Checks how the interpreter walks display lists, picks a microcode's handler table and
 * reassembles raw RDP commands that arrive in pieces. The tests put small probe handlers into the
 * tables and compare the words these collect in the shared vector seen with the expected order.
 * Since seen outlives a single test, both probe fixtures clear it in SetUp. Words placed after an
 * end or a branch act as tripwires: if one shows up, the walk went too far.
 */
#include <vector>

#include "interpreter_fixture.hpp"
#include "opal/gbi_handlers.hpp"

namespace test {
namespace {

using Opal::GfxCommand;
using Opal::GraphicsState;

// Every command a probe handler sees, by its first word.
std::vector<std::uint32_t> seen;
// Leaves the cursor alone, because stepping to the next command is the walk's task and not the
// handler's.
void recordCommand(GraphicsState*, const GfxCommand** cursor) { seen.push_back((*cursor)->w0); }
// Setting the cursor to null is how a handler ends the walk.
void endHere(GraphicsState*, const GfxCommand** cursor) {
    seen.push_back((*cursor)->w0);
    *cursor = nullptr;
}

class DisplayListWalk : public InterpreterTest {
protected:
    void SetUp() override {
        seen.clear();
        // Must come before the handlers are replaced, since loading the microcode is what sets
        // currentGBI.
        loadF3D();
        ASSERT_NE(interpreter.currentGBI, nullptr);
        interpreter.currentGBI->handlers[0x10] = recordCommand;
        interpreter.currentGBI->handlers[0x11] = endHere;
    }
    // The top byte, 0x10, selects the recording handler, and the low bits number the probe:
    // probe(3) is 0x10000003.
    static std::uint32_t probe(std::uint32_t n) { return 0x10000000u | n; }
};

TEST_F(DisplayListWalk, EndOfListFirstInterpretsOnlyThatCommand) {
    list().end().raw(probe(1), 0);
    run(kList);
    EXPECT_TRUE(seen.empty());
}

TEST_F(DisplayListWalk, HandlerThatEndsTheListStopsBeforeTheNextCommand) {
    list().raw(0x11000000, 0).raw(probe(1), 0).end();
    run(kList);
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{0x11000000}));
}

TEST_F(DisplayListWalk, CallsReturnAndBranchesReturnToTheCallerOfTheirList) {
    // main: probe 1, call A, probe 4, end. A: probe 2, branch B. B: probe 3, end (returns to main).
    list(0x201000).raw(probe(3), 0).end();
    // A branch pushes no return address, so probe 99 is never reached and the end of the
    // branched-to list returns straight to main.
    list(0x202000).raw(probe(2), 0).branch(0x201000).raw(probe(99), 0);
    list().raw(probe(1), 0).call(0x202000).raw(probe(4), 0).end().raw(probe(98), 0);
    run(kList);
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{probe(1), probe(2), probe(3), probe(4)}));
    EXPECT_TRUE(state.dlStack.empty());
}

TEST_F(DisplayListWalk, NestedCallsUnwindAndAThirdEndFinishes) {
    list(0x201000).raw(probe(3), 0).end();
    list(0x202000).call(0x201000).raw(probe(2), 0).end();
    list().call(0x202000).raw(probe(1), 0).end().raw(probe(99), 0);
    run(kList);
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{probe(3), probe(2), probe(1)}));
}

TEST_F(DisplayListWalk, CallOfAddressZeroActsAsEndOfList) {
    // The list has no end command, so only the call itself can stop the walk before the probe.
    list().call(0).raw(probe(1), 0);
    run(kList);
    EXPECT_TRUE(seen.empty());
}

TEST_F(DisplayListWalk, SegmentedCallTargetsResolveThroughTheSegmentTable) {
    list(0x203000).raw(probe(7), 0).end();
    // The top byte of 0x05000000 names segment 5 and the rest is an offset of 0, so the target is
    // 0x203000 + 0.
    list().segment(5, 0x203000).call(0x05000000).end();
    run(kList);
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{probe(7)}));
}

TEST_F(DisplayListWalk, ExtendedOpcodeTakesPrecedenceOverTheFamilyTable) {
    // Static, so that the lambda needs no capture and can be stored as a plain function pointer;
    // it is set to zero again in case the test is repeated in one process.
    static int extended = 0;
    extended = 0;
    interpreter.extendedHandler = [](GraphicsState*, const GfxCommand**) { ++extended; };
    list().raw(probe(1), 0).raw(probe(2), 0).end();
    interpreter.extendedOpcode = 0x10;
    run(kList);
    EXPECT_EQ(extended, 2);
    EXPECT_TRUE(seen.empty());
    // Once the extended opcode is cleared, the same list reaches the F3D table's probe handler
    // again.
    Opal::clearExtendedOpcode(&state);
    run(kList);
    EXPECT_EQ(extended, 2);
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(DisplayListWalk, NoTableInterpretsNothing) {
    interpreter.currentGBI = nullptr;
    list().raw(probe(1), 0).end();
    run(kList);
    EXPECT_TRUE(seen.empty());
    // The list is counted even though none of its commands were interpreted.
    EXPECT_EQ(state.dlCounter, 1u);
}

TEST_F(InterpreterTest, SameMicrocodePairIsDetectedOnceAndRunsTheHookEachTime) {
    loadF3D();
    auto* table = interpreter.currentGBI;
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->id, Opal::GBIFamilyId::F3D);
    static int hooks = 0;
    hooks = 0;
    // Installed after the first load, so the count of 1 belongs to the second load alone: the
    // table is reused but its hook still runs.
    table->taskStartHook = [](GraphicsState*) { ++hooks; };
    textRows[0].hash ^= 1;  // a second detection would now fail
    loadF3D();
    EXPECT_EQ(interpreter.currentGBI, table);
    EXPECT_EQ(hooks, 1);
}

TEST_F(InterpreterTest, MicrocodeLoadFromAListClosesTheDrawCallFirst) {
    loadF3D();
    const auto before = state.drawCallSubmissions;
    // The last argument tells a load from within a list (false) from one at the start of a task
    // (true). Only the former has an open draw call to close, so the later F3D load leaves the
    // submission count as it is.
    interpreter.loadUcode(kF3DEX2Text, kF3DEX2Data, false);
    EXPECT_EQ(state.drawCallSubmissions, before + 1);
    EXPECT_EQ(interpreter.currentGBI->id, Opal::GBIFamilyId::F3DEX2);
    EXPECT_EQ(state.rsp.noN, 1);
    EXPECT_EQ(state.rsp.projectionFlag, 4u);
    interpreter.loadUcode(kF3DText, kF3DData, true);
    EXPECT_EQ(state.drawCallSubmissions, before + 1);
    EXPECT_EQ(state.rsp.noN, 0);
    EXPECT_EQ(state.rsp.projectionFlag, 1u);
}

TEST_F(InterpreterTest, AddressesAreMaskedToEightByteAlignedPhysical) {
    // The low three bits and the high address bits are dropped: 0x80100007 becomes 0x100000 and
    // 0x04108003 becomes 0x108000.
    interpreter.loadUcode(0x80000000u | kF3DText | 7, 0x04000000u | kF3DData | 3, true);
    EXPECT_EQ(interpreter.lastUcodeText, kF3DText);
    EXPECT_EQ(interpreter.lastUcodeData, kF3DData);
    ASSERT_NE(interpreter.currentGBI, nullptr);
}

TEST_F(InterpreterTest, F3DTaskHookSetsLookAtAndFog) {
    loadF3D();
    EXPECT_EQ(state.rsp.lookAtX, (Opal::float3{0, 1, 0}));
    EXPECT_EQ(state.rsp.lookAtY, (Opal::float3{1, 0, 0}));
    EXPECT_EQ(state.rsp.fogMul, 256.0f);
    EXPECT_EQ(state.rsp.fogOffset, 0.0f);
}

// --- Raw RDP command buffers --------------------------------------------------------------------

class RawCommands : public InterpreterTest {
protected:
    void SetUp() override {
        seen.clear();
        raw = interpreter.gbiRegistry.rdpTable();
        raw->handlers[0x0F] = [](GraphicsState*, const GfxCommand** cursor) {
            // The whole 22-word triangle must be there: record its first and last words.
            seen.push_back((*cursor)->w0);
            seen.push_back((*cursor)[21].w1);
        };
        raw->handlers[0x27] = recordCommand;
    }
    // Takes a half-open byte range, so the next buffer starts at the previous one's last.
    void runRaw(const std::uint8_t* first, const std::uint8_t* last) {
        interpreter.runRDPCommands(static_cast<std::uint32_t>(first - rdram), first, last);
    }
    Opal::GBIFamilyTable* raw = nullptr;
};

TEST_F(RawCommands, TriangleCutAcrossThreeBuffersIsHandledOnceWhenComplete) {
    auto b = list();
    b.raw(0x0F000000, 1);
    for (int i = 1; i < 21; ++i) b.raw(0, 0);
    b.raw(0, 0xABCD).raw(0x27000000, 0);
    const std::uint8_t* start = rdram + kList;
    // The triangle takes 22 * 8 = 176 bytes. The cuts at 40 and 175 leave it incomplete, the
    // second in the middle of a word, and the handler must wait for byte 176.
    runRaw(start, start + 40);
    EXPECT_TRUE(seen.empty());
    runRaw(start + 40, start + 175);
    EXPECT_TRUE(seen.empty());
    runRaw(start + 175, start + 176);  // the last byte of the triangle
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{0x0F000000, 0xABCD}));
    runRaw(start + 176, start + 184);
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen.back(), 0x27000000u);
}

TEST_F(RawCommands, EmptyBufferKeepsACarriedCommandPending) {
    list().raw(0x0F000000, 1);
    const std::uint8_t* start = rdram + kList;
    runRaw(start, start + 8);
    EXPECT_EQ(state.rdp.carryFilled, 8u);
    // 8 of the 176 bytes have arrived, so 168 are still due, and the empty buffer that follows
    // must not change that.
    EXPECT_EQ(state.rdp.carryRemaining, 22u * 8 - 8);
    runRaw(start + 8, start + 8);
    EXPECT_EQ(state.rdp.carryRemaining, 22u * 8 - 8);
    EXPECT_TRUE(seen.empty());
}

TEST_F(RawCommands, CommandLengthsFollowTheCoefficientBits) {
    // A triangle has 4 words; bit 0 of the opcode adds 2, and bits 1 and 2 add 8 each. So 0x0B has
    // 4 + 8 + 2 = 14 and 0x0F has 4 + 8 + 8 + 2 = 22.
    const std::uint8_t expected[] = {4, 6, 12, 14, 12, 14, 20, 22};
    for (std::uint32_t op = 0x08; op <= 0x0F; ++op) {
        EXPECT_EQ(state.rdp.commandWordLengths[op], expected[op - 8]) << op;
    }
    EXPECT_EQ(state.rdp.commandWordLengths[0x24], 2);
    EXPECT_EQ(state.rdp.commandWordLengths[0x25], 2);
    EXPECT_EQ(state.rdp.commandWordLengths[0x3F], 1);
}

}  // namespace
}  // namespace test
