// The frame-light snapshots on the renderer's side: which task selects which snapshot, and which
// light addresses the selection translates.
#include <vector>

#include <gtest/gtest.h>

#include "lights/frame_lights.hpp"

namespace {

using namespace zentorik::lights;

constexpr std::uint32_t kSlot0List = 0x0CA360, kSlot1List = 0x0D24B0;

std::vector<std::uint8_t> light_bytes(std::uint8_t fill) { return std::vector<std::uint8_t>(kLightBytes, fill); }

class FrameLightsTest : public ::testing::Test {
protected:
    FrameLightsTest() {
        reset_frame_lights();
        publish_frame_lights(0, kSlot0List, kSlot0List + 0x100, light_bytes(0xA0).data());
        publish_frame_lights(1, kSlot1List, kSlot1List + 0x200, light_bytes(0xB1).data());
    }
    ~FrameLightsTest() override { reset_frame_lights(); }
    // The first byte of the selected copy, or 0 without a selection.
    static std::uint8_t selected_fill() {
        const std::uint8_t* p = translate_light_address(kLightBlock);
        return p != nullptr ? *p : 0;
    }
};

TEST_F(FrameLightsTest, ATaskSelectsTheSnapshotOfItsFrameOnlyWhenItsDataReachesTheRecordedEnd) {
    struct Case {
        std::uint32_t data, size;
        std::uint8_t fill;
    };
    const Case cases[] = {
        {0x80000000 | kSlot0List, 0x100, 0xA0},  // KSEG0 data pointer, exactly to the end
        {kSlot1List, 0x8000, 0xB1},
        {0xA0000000 | kSlot1List, 0x200, 0xB1},  // the uncached segment reaches the same place
        {kSlot1List, 0x1F8, 0},                  // too small to reach the recorded end
        {kSlot0List + 8, 0x1000, 0},             // not the start of a frame's list
        {0x80200000, 0x1000, 0},                 // any other list
        {kSlot0List, 0xFFFFFFFF, 0xA0},          // the end check does not wrap
    };
    for (const Case& c : cases) {
        select_frame_lights(c.data, c.size);
        EXPECT_EQ(selected_fill(), c.fill) << std::hex << c.data << " size " << c.size;
        release_selection();
        EXPECT_EQ(translate_light_address(kLightBlock), nullptr);
    }
}

TEST_F(FrameLightsTest, TranslatesExactlyTheAddressesWhoseWholeLoadLiesInTheCopy) {
    select_frame_lights(kSlot1List, 0x200);
    const std::uint8_t* base = translate_light_address(kLightBlock);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(translate_light_address(kLightBlock + 0x1234), base + 0x1234);
    EXPECT_EQ(translate_light_address(kLightBlock + kLightBytes - kLightLoadBytes), base + 51752);
    EXPECT_EQ(translate_light_address(kLightBlock + kLightBytes - kLightLoadBytes + 1), nullptr);
    EXPECT_EQ(translate_light_address(kLightBlock - 1), nullptr);
    EXPECT_EQ(translate_light_address(0), nullptr);
    release_selection();
}

TEST_F(FrameLightsTest, TheSelectionOutlivesANewCaptureOfItsSlotAndAResetEmptiesBothSlots) {
    select_frame_lights(kSlot0List, 0x100);
    publish_frame_lights(0, kSlot0List, kSlot0List + 0x100, light_bytes(0xC2).data());
    EXPECT_EQ(selected_fill(), 0xA0);  // the running list keeps the lights it was built with
    release_selection();
    select_frame_lights(kSlot0List, 0x100);
    EXPECT_EQ(selected_fill(), 0xC2);

    reset_frame_lights();
    EXPECT_EQ(translate_light_address(kLightBlock), nullptr);
    EXPECT_EQ(slot_snapshot(0), nullptr);
    EXPECT_EQ(slot_snapshot(1), nullptr);
    select_frame_lights(kSlot1List, 0x200);
    EXPECT_EQ(selected_fill(), 0);
    publish_frame_lights(2, kSlot0List, kSlot0List, light_bytes(1).data());  // no third slot
    EXPECT_EQ(slot_snapshot(0), nullptr);
}

}  // namespace
