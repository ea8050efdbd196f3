#include <vector>

#include "interpreter_fixture.hpp"
#include "recomp/rdram.hpp"

// Display lists are game memory: whatever they hold, interpretation ends and nothing is read or
// written outside the memory the interpreter was given.
namespace test {
namespace {

using Opal::DisplayListFault;

class HostileList : public InterpreterTest {
protected:
    void SetUp() override { loadF3D(); }
    std::uint64_t faults(DisplayListFault f) const { return state.faultCounts[static_cast<std::size_t>(f)]; }
    std::uint64_t smallFaults(DisplayListFault f) const { return small.faultCounts[static_cast<std::size_t>(f)]; }
    // Interprets into a graphics state that sees only the first 3 MiB of the RDRAM.
    void useSmallMemory() {
        interpreter.setGraphicsState(&small);
        small.rsp.setGBIConstants(*interpreter.currentGBI);
    }
    // Runs a list whose report goes to the captured error stream.
    void runQuietly(std::uint32_t address) {
        testing::internal::CaptureStderr();
        run(address);
        testing::internal::GetCapturedStderr();
    }

    static constexpr std::uint32_t kSmallSize = 0x300000;
    Opal::GraphicsState small{rdram, &miRegister, nullptr, kSmallSize};
};

TEST_F(HostileList, SelfCallEndsAtTheDepthLimitWithOneReport) {
    list().call(kList);
    testing::internal::CaptureStderr();
    run(kList);
    run(kList);
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(faults(DisplayListFault::StackDepth), 2u);
    EXPECT_EQ(out.find("nest too deep"), out.rfind("nest too deep"));
    EXPECT_NE(out.find("nest too deep"), std::string::npos);
    EXPECT_EQ(state.dlStack.size(), Opal::GraphicsState::kMaxDisplayListDepth);
}

TEST_F(HostileList, UnknownMoveMemoryIsDescribedOncePerCommandAndNotWithoutBound) {
    // A list of many unknown move-memory commands, interpreted twice, like a frame repeated.
    auto builder = list();
    for (int i = 0; i < 200; ++i) builder.moveMem(0x70, 0x210000);
    builder.end();
    testing::internal::CaptureStderr();
    run(kList);
    run(kList);
    const std::string out = testing::internal::GetCapturedStderr();
    std::size_t reports = 0;
    for (std::size_t at = out.find("MoveMem: index=0x70"); at != std::string::npos;
         at = out.find("MoveMem: index=0x70", at + 1)) {
        ++reports;
    }
    EXPECT_GE(reports, 1u);
    EXPECT_LE(reports, 64u);
}

TEST_F(HostileList, BranchLoopEndsAtTheCommandBudget) {
    interpreter.commandBudget = 1000;
    list().setGeometryMode(0x4).branch(kList);
    runQuietly(kList);
    EXPECT_EQ(faults(DisplayListFault::CommandBudget), 1u);
}

TEST_F(HostileList, ListThatRunsOffTheEndOfMemoryStops) {
    // The list's last commands sit on the edge of the memory.
    useSmallMemory();
    list(kSmallSize - 16).setGeometryMode(0x4).setGeometryMode(0x8);  // no end: the next command is outside
    runQuietly(kSmallSize - 16);
    EXPECT_EQ(smallFaults(DisplayListFault::OutsideMemory), 1u);
    EXPECT_EQ(small.rsp.geometryMode() & 0xC, 0xCu);
}

TEST_F(HostileList, CallIntoUnmappedMemoryStops) {
    useSmallMemory();
    list().raw(0xBC000006 | (0x4 << 8), 0x7FF00000);  // segment 1 far past the memory
    list(kList + 8).call(0x01000000).end();
    runQuietly(kList);
    EXPECT_EQ(smallFaults(DisplayListFault::OutsideMemory), 1u);
}

TEST_F(HostileList, ExtendedAddressCallPastTheWindowStops) {
    useSmallMemory();
    small.setExtendedAddressing(true);
    list().call(0xFFFFFF00).end();
    runQuietly(kList);
    EXPECT_EQ(smallFaults(DisplayListFault::OutsideMemory), 1u);
}

TEST_F(HostileList, RecordsThatDoNotFitTheMemoryAreIgnored) {
    useSmallMemory();
    const std::uint32_t edge = kSmallSize - 8;  // 8 readable bytes: too few for a matrix, light or viewport
    list()
        .matrix(edge, kMtxLoad)
        .moveMem(kMoveMemLight0, edge)
        .moveMem(kMoveMemViewport, edge)
        .moveMem(kMoveMemLookAtX, edge)
        .moveMem(kMoveMemMatrix, edge)
        .raw(0, 0)
        .raw(0, 0)
        .raw(0, 0)  // the rest of the forced matrix, skipped
        .end();
    run(kList);
    EXPECT_EQ(small.rsp.modelViewStack[0], Opal::float4x4{});
    EXPECT_FALSE(small.rsp.lightsChanged);
    EXPECT_FALSE(small.rsp.viewportChanged);
    EXPECT_FALSE(small.rsp.modelViewProjForced);
    EXPECT_EQ(smallFaults(DisplayListFault::OutsideMemory), 0u);
}

TEST_F(HostileList, IndicesBeyondTheirArraysAreIgnored) {
    stageLight(rdram, 0x210000, {1, 2, 3, 0, 1, 2, 3, 0, 10, 20, 30, 0, 0, 0, 0, 0});
    const auto lightsBefore = state.rsp.lights;
    const auto clipBefore = state.rsp.clipRatios;
    list()
        .moveWord(kMoveWordLightColor, 8 << 5, 0xFFFFFF00)  // light colour 8
        .moveWord(kMoveWordLightColor, 0xFFFF, 0xFFFFFF00)  // light colour 2047
        .moveWord(kMoveWordClipRatio, 4 + 4 * 8, 5)         // clip ratio 4
        .moveWord(kMoveWordClipRatio, 0, 5)                 // offset below the first ratio
        .end();
    run(kList);
    EXPECT_EQ(state.rsp.lights, lightsBefore);
    EXPECT_EQ(state.rsp.clipRatios, clipBefore);
    state.rsp.setLookAt(2, 0x210000);
    state.rsp.setLight(200, 0x210000);
    state.rsp.setClipRatio(0xFFFFFFFF, 1);
    EXPECT_EQ(state.rsp.lookAtX, (Opal::float3{0, 1, 0}));
    EXPECT_EQ(state.rsp.lights, lightsBefore);
    EXPECT_EQ(state.rsp.clipRatios, clipBefore);
}

TEST_F(HostileList, MatrixWordEditsOffTheWordOrPastTheMatrixAreIgnored) {
    state.rsp.modelViewProj = Opal::identityMatrix();
    for (std::uint16_t offset : {0x02, 0x0E, 0x3E, 0x40, 0x41, 0x7F, 0xFFFF}) {
        state.rsp.modifyMatrixElement(offset, 0x12345678);
        EXPECT_EQ(state.rsp.modelViewProj, Opal::identityMatrix()) << offset;
        EXPECT_FALSE(state.rsp.modelViewProjForced) << offset;
    }
    state.rsp.modifyMatrixElement(0x3C, 0x80000000);  // the last word: the fractions of m32 and m33
    EXPECT_TRUE(state.rsp.modelViewProjForced);
    EXPECT_EQ(state.rsp.modelViewProj[3][2], 0.5f);
    EXPECT_EQ(state.rsp.modelViewProj[3][3], 1.0f);
}

TEST_F(HostileList, LightCountBeyondTheSlotsLightsWithTheSlotsThereAre) {
    state.rsp.setLightCount(200);
    state.rsp.setGeometryMode(Opal::kGeometryLighting);
    state.rsp.appendLightingRecords();
    EXPECT_EQ(state.workload().drawData.rspLights.size(), 8u);
    EXPECT_EQ(state.rsp.vertexLightCount, 8);
}

TEST(HostileMicrocode, PrefixPastTheMemoryMatchesNoRow) {
    std::vector<std::uint8_t> memory(0x2000, 0x5A);
    Opal::UcodeRecord record{"probe", Opal::GBIFamilyId::F3DEX, 0, false};
    std::vector<Opal::UcodeHashEntry> text{{0x1400, test::digestAt(memory.data(), 0, 0x1400), {&record}}};
    std::vector<Opal::UcodeHashEntry> data{{0x800, test::digestAt(memory.data(), 0, 0x800), {&record}}};
    Opal::GBIRegistry registry(text, data);
    testing::internal::CaptureStderr();
    // Text at 0x1000 would need bytes up to 0x2400: it matches no row, and the fallback is F3D.
    auto* table = registry.detect(memory.data(), 0x1000, 0, memory.size());
    testing::internal::GetCapturedStderr();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->id, Opal::GBIFamilyId::F3D);
    EXPECT_EQ(registry.detect(memory.data(), 0, 0, memory.size())->id, Opal::GBIFamilyId::F3DEX);
}

}  // namespace
}  // namespace test
