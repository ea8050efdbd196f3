#include <cstring>

#include "interpreter_fixture.hpp"
#include "opal/gbi_handlers.hpp"

// The sprite families' object texture loads, texture rectangles and hooks, run as handlers on the
// graphics state.
namespace test {
namespace {
namespace s2dex_handlers_test {

constexpr std::uint32_t kRecord = 0x210000;
constexpr std::uint32_t kImage = 0x300000;

class S2DEX : public InterpreterTest {
protected:
    // A block load of a 256-texel-wide image with status slot sid / 4, flag 1 and mask 1.
    void stageRecord(std::uint32_t address, std::uint8_t sid, std::uint32_t image = kImage) {
        stageBytes(rdram, address,
                   {0, 0, 0, 0x33, std::uint8_t(image >> 24), std::uint8_t(image >> 16), std::uint8_t(image >> 8),
                    std::uint8_t(image), 0, 0x10, 0, 0xFF, 0, 0x40, 0, sid, 0, 0, 0, 1, 0, 0, 0, 1});
    }
    // Runs one command through a handler; returns where the cursor ends.
    const Opal::GfxCommand* handle(Opal::GBICommandHandler handler, std::uint32_t at) {
        const Opal::GfxCommand* cursor = commandsAt(at);
        handler(&state, &cursor);
        return cursor;
    }
    void loadTexture(std::uint32_t w0Count, std::uint32_t record) {
        list(kList).raw(0xC1000000u | w0Count, record);
        handle(Opal::handleS2DEXObjLoadTxtr, kList);
    }
};

TEST_F(S2DEX, ObjectTextureLoadsOnceUntilItsStatusChanges) {
    stageRecord(kRecord, 4);
    loadTexture(23, kRecord);
    EXPECT_EQ(state.rdp.textureImage.address, kImage);
    EXPECT_EQ(state.rdp.textureImage.width, 0x100);
    EXPECT_EQ(state.rsp.objectStatus[1], 1u);

    state.rdp.textureImage = {};
    loadTexture(23, kRecord);
    EXPECT_EQ(state.rdp.textureImage.address, 0u);  // loaded already

    state.rsp.objectStatus[1] = 0;
    loadTexture(23, kRecord);
    EXPECT_EQ(state.rdp.textureImage.address, kImage);
}

TEST_F(S2DEX, StatusSlotsPastTheFourWordsLoadAndMarkNothing) {
    stageRecord(kRecord, 0xFC);  // slot 63
    const auto before = state.rsp.objectStatus;
    for (int i = 0; i < 2; ++i) {
        state.rdp.textureImage = {};
        loadTexture(23, kRecord);
        EXPECT_EQ(state.rdp.textureImage.address, kImage);
    }
    EXPECT_EQ(state.rsp.objectStatus, before);
}

TEST_F(S2DEX, ALoadOfZeroBytesUsesTheBufferAsItWas) {
    stageRecord(kRecord, 0, 0x340000);
    loadTexture(23, kRecord);
    state.rsp.objectStatus.fill(0);
    state.rdp.textureImage = {};
    stageRecord(kRecord, 0, kImage);  // not copied: the count wraps to 0
    loadTexture(255, kRecord);
    EXPECT_EQ(state.rdp.textureImage.address, 0x340000u);
}

TEST_F(S2DEX, ARecordOutsideMemoryIsNotLoaded) {
    loadTexture(23, 0x0FFFFFF8);
    EXPECT_EQ(state.rdp.textureImage.address, 0u);
}

TEST_F(S2DEX, TextureRectangleNeedsTheHalfWordAfterIt) {
    list(kList).raw(0xE4000000, 0).raw(0x06000000, kList);  // a display-list command follows
    EXPECT_EQ(handle(Opal::handleS2DEXTexRect, kList), commandsAt(kList));
    EXPECT_EQ(state.drawCallSubmissions, 0u);
    // The same with the F3DEX2-style half word, for S2DEX2.
    list(kList).raw(0xE4000000, 0).raw(0xB4000000, 0).raw(0xB3000000, 0);
    EXPECT_EQ(handle(Opal::handleS2DEX2TexRect, kList), commandsAt(kList));
}

TEST_F(S2DEX, HooksResetTheObjectState) {
    state.rsp.objRenderMode = 8;
    state.rsp.objectStatus = {1, 2, 3, 4};
    state.rsp.objectBuffer.fill(7);
    Opal::resetS2DEXTaskState(&state);
    EXPECT_EQ(state.rsp.objRenderMode, 0u);
    EXPECT_EQ(state.rsp.objectStatus[3], 4u);  // kept across tasks
    Opal::resetS2DEX2TaskState(&state);
    EXPECT_EQ(state.rsp.objectStatus, (std::array<std::uint32_t, 4>{}));
    EXPECT_EQ(state.rsp.objectBuffer[255], 0);
}

}  // namespace s2dex_handlers_test
}  // namespace
}  // namespace test
