// The frame-lights capture at the end of a frame's build: which display-list cursors publish a
// snapshot of the light records.
#include <cstring>
#include <optional>

#include <gtest/gtest.h>

#include "port_hooks/frame_hooks.hpp"
#include "port_hooks/game_hooks.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "support/test_rdram.hpp"

namespace {

struct Published {
    std::uint32_t slot, start, end;
    std::uint32_t first_light_word, last_light_word;
};
// Holds the latest snapshot only. Empty means the hook has published nothing since the last reset,
// which is how the tests recognise a rejected cursor.
std::optional<Published> g_published;
constexpr std::uint32_t kLightBytes = game::GameLight::kSize * game::kLightRecords.count();

void record_publish(std::uint32_t slot, std::uint32_t start, std::uint32_t end, const std::uint8_t* lights) {
    std::uint32_t first = 0, last = 0;
    // memcpy is used because a byte pointer promises no alignment for a 32-bit read.
    std::memcpy(&first, lights, 4);
    std::memcpy(&last, lights + kLightBytes - 4, 4);
    g_published = Published{slot, start, end, first, last};
}

class FrameLightsCaptureTest : public RdramTest {
protected:
    FrameLightsCaptureTest() {
        g_published.reset();
        zentorik::game_hooks::install_hook_policy({.publish_frame_lights = record_publish});
        // Marks both ends of the light records with different words, so a snapshot that starts
        // late or stops short is noticed.
        recomp::store_u32(rdram, game::kLightRecords, 0x11223344);
        recomp::store_u32(rdram, game::kLightRecords + kLightBytes - 4, 0x55667788);
    }
    // Replaces the policy so that a later test does not end up calling record_publish.
    ~FrameLightsCaptureTest() override { zentorik::game_hooks::install_hook_policy({}); }
    game::GfxFrame frame(std::uint32_t slot) const { return game::GfxFrame::element(rdram, game::kGfxFrames, slot); }
};

TEST_F(FrameLightsCaptureTest, PublishesOnlyCursorsInsideTheListAreaOnACommandBoundary) {
    struct Case {
        std::int32_t cursor_offset;  // from the slot's first command
        bool published;
    };
    // A command takes 8 bytes, so 0x40 is a boundary while 0x44 lies 4 bytes into a command. An
    // offset equal to kListBytes still counts, because the cursor points just behind the last
    // command written.
    const Case cases[] = {
        {0, true},                                            // an empty list
        {0x40, true},
        {game::GfxFrame::kListBytes, true},                   // the area's last command filled
        {game::GfxFrame::kListBytes + 8, false},              // past the area
        {0x814C - 0x120, false},                              // at the end-pointer word itself
        {0x44, false},                                        // inside a command
        {-8, false},                                          // before the list
    };
    for (std::uint32_t slot : {0u, 1u}) {
        for (const Case& c : cases) {
            // Without this, a rejected cursor would still find the snapshot of the case before it.
            g_published.reset();
            const std::uint32_t start = frame(slot).display_list_address();
            // The cast wraps a negative offset: -8 becomes 0xFFFFFFF8, and the unsigned sum lands
            // 8 bytes before start.
            frame(slot).set_cursor(start + static_cast<std::uint32_t>(c.cursor_offset));
            zentorik::lights::capture_frame_lights(rdram, slot);
            ASSERT_EQ(g_published.has_value(), c.published) << "slot " << slot << " offset " << c.cursor_offset;
            if (c.published) {
                EXPECT_EQ(g_published->slot, slot);
                // The mask drops the segment bits, so 0x80001000 would become 0x00001000. Both
                // ends of the list are published in this physical form.
                EXPECT_EQ(g_published->start, start & 0x1FFFFFFF);
                EXPECT_EQ(g_published->end, (start & 0x1FFFFFFF) + static_cast<std::uint32_t>(c.cursor_offset));
                EXPECT_EQ(g_published->first_light_word, 0x11223344u);
                EXPECT_EQ(g_published->last_light_word, 0x55667788u);
            }
        }
    }
}

TEST_F(FrameLightsCaptureTest, APhysicalCursorCountsAndSlotsPastTheTwoFramesAreIgnored) {
    const std::uint32_t start = frame(1).display_list_address();
    frame(1).set_cursor((start + 0x100) & 0x1FFFFFFF);
    zentorik::lights::capture_frame_lights(rdram, 1);
    ASSERT_TRUE(g_published.has_value());
    EXPECT_EQ(g_published->end, (start + 0x100) & 0x1FFFFFFF);
    g_published.reset();
    // Frame 1 still holds an acceptable cursor, so a hook that clamped slot 2 to 1 would publish
    // and fail the next check.
    zentorik::lights::capture_frame_lights(rdram, 2);
    EXPECT_FALSE(g_published.has_value());
}

}  // namespace
