#include <array>

#include "interpreter_fixture.hpp"
#include "opal/gbi_handlers.hpp"

// The F3DEX2 layout's own commands over the RSP state, and the microcode load inside a list.
namespace test {
namespace {
namespace f3dex2_handlers_test {

constexpr std::uint32_t kEnd = 0xDF000000;
constexpr std::uint32_t kRecord = 0x210000;

class F3DEX2 : public InterpreterTest {
protected:
    void SetUp() override { loadF3DEX2(); }
    void runList(DisplayListBuilder& b) {
        b.raw(kEnd, 0);
        run(b.start());
    }
    static std::uint32_t moveMem(std::uint32_t index, std::uint32_t offsetField) {
        return 0xDC000000u | (offsetField << 8) | index;
    }
    static std::uint32_t moveWord(std::uint32_t index, std::uint32_t offset) {
        return 0xDB000000u | (index << 16) | offset;
    }
};

TEST_F(F3DEX2, MatrixPushBitIsInverted) {
    stageFixedMatrix(rdram, kRecord, identity4());
    auto b = list();
    b.raw(0xDA380000, kRecord);  // params 0x00: modelview, multiply, push
    runList(b);
    EXPECT_EQ(state.rsp.modelViewStackSize, 2);
    auto c = list();
    c.raw(0xDA380001, kRecord);  // 0x01: no push
    runList(c);
    EXPECT_EQ(state.rsp.modelViewStackSize, 2);
    auto d = list();
    d.raw(0xD8380002, 128);  // pop two matrices (64 bytes each), stopping at the base
    runList(d);
    EXPECT_EQ(state.rsp.modelViewStackSize, 1);
}

TEST_F(F3DEX2, MoveMemoryLightIndicesAreBounded) {
    const std::array<std::uint8_t, 16> record = {200, 100, 50, 0, 200, 100, 50, 0, 0, 127, 0, 0, 0, 0, 0, 0};
    stageLight(rdram, kRecord, record);
    struct Case {
        std::uint32_t offsetField;
        int light;  // -1: the look-at Y record
    };
    for (const Case& c : {Case{3, -1}, Case{6, 0}, Case{0x1B, 7}}) {
        SCOPED_TRACE(c.offsetField);
        state.rsp.lights = {};
        state.rsp.lookAtY = {};
        auto b = list();
        b.raw(moveMem(10, c.offsetField), kRecord);
        runList(b);
        if (c.light < 0) {
            EXPECT_EQ(state.rsp.lookAtY, (Opal::float3{0.0f, 1.0f, 0.0f}));
        } else {
            EXPECT_EQ(state.rsp.lights[static_cast<std::size_t>(c.light)].bytes[0], record[0]);
        }
    }
    // 0x1E names light 8, past the last slot: nothing changes and nothing is written out of bounds.
    state.rsp.lights = {};
    const std::array<Opal::RSPLightRecord, Opal::RSPState::kLightSlots> before = state.rsp.lights;
    auto b = list();
    b.raw(moveMem(10, 0x1E), kRecord).raw(moveWord(10, 24 * 200), 0xFFFFFFFF);  // light colour 200
    runList(b);
    EXPECT_EQ(state.rsp.lights, before);
}

TEST_F(F3DEX2, MoveWordsTakeTheirFields) {
    auto b = list();
    b.raw(moveWord(6, 3 << 2), 0x00123400)    // segment 3
        .raw(moveWord(2, 0), 3 * 24)          // three lights
        .raw(moveWord(4, 4 + 8 * 2), 0xFFFB)  // clip ratio RPX = -5
        .raw(moveWord(4, 0), 7)               // offset below 4: ignored
        .raw(moveWord(4, 0xFFFF), 7);         // index far past the four ratios: ignored
    runList(b);
    EXPECT_EQ(state.rsp.segments[3], 0x00123400u);
    EXPECT_EQ(state.rsp.lightCount, 3);
    EXPECT_EQ(state.rsp.clipRatios, (std::array<std::int16_t, 4>{2, 2, -5, -2}));  // task start set 2
}

TEST_F(F3DEX2, OtherModeLengthAndShiftComeFromTheEnds) {
    state.rsp.setOtherMode(0, 0xFFFFFFFF);
    auto b = list();
    b.raw(0xE2001801, 0x00000000)   // x 0x18 = 24, y 1: length 2, shift 6
        .raw(0xE3000A01, 0x00300000)  // x 10, y 1: length 2, shift 20 of the high word
        .raw(0xE200FF10, 0);         // a shift below 0 is 0: length 17 from bit 0
    runList(b);
    EXPECT_EQ(state.rsp.otherMode().low, 0xFFFFFFFFu & ~(3u << 6) & ~0x1FFFFu);
    EXPECT_EQ(state.rsp.otherMode().high, 0x00300000u);
}

TEST_F(F3DEX2, TextureGeometryModeAndSpecialCommand) {
    state.rsp.setGeometryMode(0xF0);
    auto b = list();
    b.raw(0xD7000000 | (2u << 11) | (5u << 8) | (1u << 1), 0x80004000)  // level 2, tile 5, on
        .raw(0xD9FFFF0F, 0x00000001)                                      // keep 0xFFFF0F, set 1
        .raw(0xD5000001, 0);  // the test microcode has no H flag: nothing
    state.rsp.modelViewProjChanged = false;
    runList(b);
    EXPECT_EQ(state.rsp.textureTile, 5);
    EXPECT_EQ(state.rsp.textureLevels, 3);
    EXPECT_EQ(state.rsp.textureOn, 1);
    EXPECT_EQ(state.rsp.textureScaleS, 0x8000);
    EXPECT_EQ(state.rsp.textureScaleT, 0x4000);
    EXPECT_EQ(state.rsp.geometryMode() & 0xFF, 0x01u);
}

TEST_F(F3DEX2, MicrocodeLoadSwitchesTheFamilyForTheNextCommand) {
    list()
        .raw(0xE1000000, kF3DData)  // half word 1: the new data segment
        .raw(0xDD000000, kF3DText)
        .setGeometryMode(0x8)       // an F3D command
        .end();
    const std::uint32_t before = state.rsp.geometryMode();
    run(kList);
    EXPECT_EQ(interpreter.currentGBI->id, Opal::GBIFamilyId::F3D);
    EXPECT_EQ(state.rsp.geometryMode(), before | 0x8u);
}

TEST_F(F3DEX2, VertexCommandLoadsUpToItsEndIndex) {
    for (std::uint32_t v = 0; v < 8; ++v) {
        stageBytes(rdram, kRecord + v * 16, {0, std::uint8_t(v), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF});
    }
    auto b = list();
    b.raw(0x01000000 | (4u << 12) | (10u << 1), kRecord)  // n 4, end 10: slots 6 to 9
        .raw(0x01000000 | (4u << 12) | (2u << 1), kRecord);  // end below n: refused
    runList(b);
    EXPECT_EQ(state.workload().drawData.vertexCount(), 4u);
}

TEST(F3DMoveWord, VertexPointsEditTheLoadedVertex) {
    TestRdram memory;
    std::uint32_t mi = 0;
    Opal::GraphicsState state{memory.base(), &mi, nullptr};
    stageBytes(memory.base(), kRecord, {0, 1, 0, 2, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF});
    state.rsp.loadVertices(kRecord, 2, 0);
    const Opal::GfxCommand edit{0xBC000000u | ((40u + 20u) << 8) | 12u, (64u << 16) | 32u};  // slot 1, texcoords
    const Opal::GfxCommand* cursor = &edit;
    Opal::handleF3DMoveWord(&state, &cursor);
    const auto& t = state.workload().drawData.texcoords;
    ASSERT_GE(t.size(), 4u);
    EXPECT_FLOAT_EQ(t[t.size() - 2], 2.0f);
    EXPECT_FLOAT_EQ(t[t.size() - 1], 1.0f);
}

}  // namespace f3dex2_handlers_test
}  // namespace
}  // namespace test
