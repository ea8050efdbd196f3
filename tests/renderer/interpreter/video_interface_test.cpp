/*
 * Checks how a block of video-interface registers becomes a picture on the screen, first as plain
 * arithmetic on the registers and then through GraphicsState. The ScreenUpdate tests join a
 * GraphicsState to test memory and a fake present queue, change registers or memory bytes, run an
 * update and count the records pushed. State carries over from one update to the next within a
 * test: the last registers, the shown memory and the hash of a drawn framebuffer decide whether
 * the next update presents. The expected counts therefore depend on the order of the calls.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "opal/graphics_state.hpp"
#include "opal/render_switches.hpp"
#include "opal/video_interface.hpp"
#include "interpreter_fixture.hpp"
#include "support/test_rdram.hpp"

namespace test {
namespace {

using Opal::FramebufferSize;
using Opal::VideoInterfaceRegisters;

constexpr std::uint32_t kType16 = 2;
constexpr std::uint32_t kType32 = 3;
constexpr std::uint32_t kGamma = 1u << 3;
constexpr std::uint32_t kSerrate = 1u << 6;

// Both expected heights, 240 and 476, are multiples of four, and the two zero fields of the
// expected size must come out as zero too.
TEST(VideoInterfaceRegisters, FramebufferSizeFollowsTheScalesAndRoundsToFourLines) {
    EXPECT_EQ(ntsc(kType16, 0).framebufferSize(), (FramebufferSize{320, 240, 0, 0}));

    // Interlaced 640-wide registers with a half-width horizontal scale show 320 columns.
    VideoInterfaceRegisters interlaced = ntsc(kType16 | kSerrate, 0);
    interlaced.width = 640;
    interlaced.hStart = (108u << 16) | 748u;
    // A scale of 0x400 stands for one: the window spans 748 - 108 = 640 columns, and 640 * 0x200 /
    // 0x400 gives 320. With 0x400 below, the full 640 come back.
    interlaced.xScale = 0x200;
    EXPECT_EQ(interlaced.framebufferSize(), (FramebufferSize{320, 476, 0, 0}));
    interlaced.xScale = 0x400;
    EXPECT_EQ(interlaced.framebufferSize().width, 640u);

    // Registers that describe no area.
    VideoInterfaceRegisters noWidth = ntsc(kType16, 0);
    noWidth.width = 0;
    VideoInterfaceRegisters reversed = ntsc(kType16, 0);
    // The start half (511) lies after the end half (37), so a plain unsigned subtraction would
    // give a huge height instead of none.
    reversed.vStart = (511u << 16) | 37u;
    VideoInterfaceRegisters noScale = ntsc(kType16, 0);
    noScale.yScale = 0;
    for (const VideoInterfaceRegisters& r : {noWidth, reversed, noScale}) {
        EXPECT_EQ(r.framebufferSize(), FramebufferSize{});
    }
}

// The origin register points past the first line of the picture, so the address is found by
// stepping back whole lines of width times bytes per pixel. With serrate set, current = 1 steps
// back two lines (1280 bytes) and current = 0 steps back one (640 bytes).
TEST(VideoInterfaceRegisters, FramebufferAddressStepsBackTheLinesOfTheField) {
    VideoInterfaceRegisters r = ntsc(kType16 | kSerrate, 0x100000);
    r.current = 1;
    EXPECT_EQ(r.framebufferAddress(), 0x100000u - 2 * 320 * 2);
    r.current = 0;
    EXPECT_EQ(r.framebufferAddress(), 0x100000u - 320 * 2);
    EXPECT_EQ(ntsc(kType32, 0x100000).framebufferAddress(), 0x100000u - 320 * 4);
    // One 32-bit line is 320 * 4 = 1280 bytes, more than the origin of 1024, so stepping back
    // would wrap below zero; the origin is returned unchanged.
    EXPECT_EQ(ntsc(kType32, 0x400).framebufferAddress(), 0x400u);  // smaller than one line
    EXPECT_EQ(ntsc(0, 0x100000).framebufferAddress(), 0x100000u);
}

TEST(VideoInterfaceRegisters, VisibilityPixelSizeAndGamma) {
    VideoInterfaceRegisters noStart = ntsc(kType16, 0);
    noStart.hStart = 748;
    EXPECT_TRUE(ntsc(kType16, 0).isVisible());
    EXPECT_FALSE(ntsc(0, 0).isVisible());
    EXPECT_FALSE(noStart.isVisible());
    // pixelSize gives a size code, not a byte count: type 3 has four bytes per pixel in the
    // address test above but reports 3 here.
    EXPECT_EQ(ntsc(1, 0).pixelSize(), 0);
    EXPECT_EQ(ntsc(kType16, 0).pixelSize(), 2);
    EXPECT_EQ(ntsc(kType32, 0).pixelSize(), 3);
    // 0.45454544 is 1 / 2.2 as a float; without the gamma bit the exponent is 1, which leaves the
    // image as it is.
    EXPECT_FLOAT_EQ(ntsc(kType16 | kGamma, 0).gamma(), 0.45454544f);
    EXPECT_FLOAT_EQ(ntsc(kType16, 0).gamma(), 1.0f);

    VideoInterfaceRegisters moved = ntsc(kType16, 0x1000);
    // The origins differ (0x1000 and 0) and still compare as the same area, so a flip between
    // buffers does not count as a new display area, while a new scale does.
    EXPECT_TRUE(moved.sameDisplayArea(ntsc(kType16, 0)));
    moved.yScale = 0x200;
    EXPECT_FALSE(moved.sameDisplayArea(ntsc(kType16, 0)));
}

TEST(VideoOutputViewport, AFourByThreeFrameFillsTheHeightOfAWideOutputCentred) {
    rhi::Viewport viewport;
    rhi::Rect scissor;
    // A 4:3 picture 1080 lines high is 1440 wide, which leaves (1920 - 1440) / 2 = 240 columns on
    // each side; the scissor ends at 240 + 1440 = 1680. In the tall case 640 columns need 480
    // lines, so the bars are (960 - 480) / 2 = 240 high.
    Opal::computeVideoOutputViewport(1920, 1080, ntsc(kType16, 0), {1.0f, 1.0f}, 1, true, viewport, scissor);
    EXPECT_FLOAT_EQ(viewport.height, 1080.0f);
    EXPECT_FLOAT_EQ(viewport.width, 1440.0f);
    EXPECT_FLOAT_EQ(viewport.x, 240.0f);
    EXPECT_FLOAT_EQ(viewport.y, 0.0f);
    EXPECT_EQ(scissor.left, 240);
    EXPECT_EQ(scissor.right, 1680);
    // A tall output gets bars at top and bottom.
    Opal::computeVideoOutputViewport(640, 960, ntsc(kType16, 0), {2.0f, 2.0f}, 1, false, viewport, scissor);
    EXPECT_FLOAT_EQ(viewport.width, 640.0f);
    EXPECT_FLOAT_EQ(viewport.y, 240.0f);
}

// Hands out one slot again and again and stores a copy of it on push. Earlier records in pushed
// keep their contents when the slot is rewritten, and what an update left in the slot without
// pushing can still be inspected.
class FakePresentQueue : public Opal::PresentQueueInterface {
public:
    Opal::PresentRecord& writeSlot() override { return slot; }
    void push() override { pushed.push_back(slot); }
    bool presentsFromRDRAM() const override { return fromRDRAM; }

    Opal::PresentRecord slot;
    std::vector<Opal::PresentRecord> pushed;
    bool fromRDRAM = false;
};

class ScreenUpdate : public ::testing::Test {
protected:
    // One 16-bit line (640 bytes) past the framebuffer, because framebufferAddress steps back that
    // line for registers without serrate.
    static constexpr std::uint32_t kOrigin = 0x100000 + 320 * 2;  // framebuffer at 0x100000

    // The body runs once all members exist, so it may pass the addresses of queue and enhancements
    // although both are declared after state.
    ScreenUpdate() {
        state.setPresentQueue(&queue);
        Opal::GraphicsStateSetup setup;
        setup.hostOptions = &enhancements;
        state.setup(setup);
    }
    // The exclusive-or changes the first byte of the shown picture whatever it held before, so two
    // calls in a row would restore it.
    void touchFramebuffer() { memory.base()[0x100000] ^= 0xFF; }

    // memory and mi must stay declared before state, whose initialiser takes their addresses.
    TestRdram memory;
    std::uint32_t mi = 0;
    Opal::GraphicsState state{memory.base(), &mi, nullptr};
    FakePresentQueue queue;
    Opal::HostOptions enhancements;
};

TEST_F(ScreenUpdate, PresentsOnlyWhenRegistersOrTheShownRAMChangeOrWhenForced) {
    const VideoInterfaceRegisters r = ntsc(kType16, kOrigin);
    state.updateScreen(r, false);
    ASSERT_EQ(queue.pushed.size(), 1u);
    EXPECT_EQ(queue.pushed[0].vi, r);
    // 320 * 240 pixels of two bytes, 153600 bytes: the whole shown picture is copied into the
    // record.
    EXPECT_EQ(queue.pushed[0].ramBytes.size(), 320u * 240 * 2);
    EXPECT_EQ(queue.pushed[0].presentId, 1u);

    state.updateScreen(r, false);
    EXPECT_EQ(queue.pushed.size(), 1u);
    state.updateScreen(r, true);
    EXPECT_EQ(queue.pushed.size(), 2u);
    touchFramebuffer();
    state.updateScreen(r, false);
    ASSERT_EQ(queue.pushed.size(), 3u);
    // The identifier counts presents, not updates: this is the fourth update but the third record.
    EXPECT_EQ(queue.pushed[2].presentId, 3u);
}

TEST_F(ScreenUpdate, ACheckBetweenVIChangesPresentsOnlyCPUWritesToADrawnFramebuffer) {
    const VideoInterfaceRegisters r = ntsc(kType16, kOrigin);
    state.updateScreen(r, false);
    ASSERT_EQ(queue.pushed.size(), 1u);
    touchFramebuffer();
    state.checkScreenRAMWrite(r);  // no display list drew into it
    EXPECT_EQ(queue.pushed.size(), 1u);

    Opal::Framebuffer& drawn = state.framebufferManager.getOrCreate(0x100000, 2, 320, 240);
    drawn.trackedBytes = 320 * 240 * 2;
    // The hash is taken after touchFramebuffer, so that earlier write counts as part of the drawn
    // contents and the next check finds nothing new.
    drawn.ramHash = Opal::trackedDigest(drawn, {memory.base(), Opal::GraphicsState::kDefaultRdramSize});
    state.checkScreenRAMWrite(r);  // unchanged since it was drawn
    EXPECT_EQ(queue.pushed.size(), 1u);
    memory.base()[0x100004] ^= 0xFF;  // the CPU writes into the drawn framebuffer
    VideoInterfaceRegisters blank = r;
    blank.status = 0;
    // The blank and the 640-wide registers are checked while the write is still pending. Neither
    // may present, and neither may use the change up, since the last check with matching registers
    // has to find it.
    state.checkScreenRAMWrite(blank);
    VideoInterfaceRegisters wide = r;
    wide.width = 640;  // another width than the drawn framebuffer's
    state.checkScreenRAMWrite(wide);
    EXPECT_EQ(queue.pushed.size(), 1u);
    state.checkScreenRAMWrite(r);
    EXPECT_EQ(queue.pushed.size(), 2u);
}

// Answers every upload with the operations it is given.
class FakeScreenUploader : public Opal::ScreenFramebufferUploader {
public:
    void uploadShownFramebuffer(Opal::Framebuffer& framebuffer, std::vector<Opal::FramebufferOperation>& operations,
                                std::uint64_t) override {
        uploads.push_back(framebuffer.address);
        operations = answer;
    }
    std::vector<std::uint32_t> uploads;
    std::vector<Opal::FramebufferOperation> answer;
};

TEST_F(ScreenUpdate, CPUWritesToADrawnShownFramebufferAreUploadedWithThePresent) {
    FakeScreenUploader uploader;
    Opal::GraphicsStateSetup setup;
    setup.hostOptions = &enhancements;
    setup.screenUploader = &uploader;
    // This second setup replaces the one made by the fixture, so the host options have to be
    // passed again along with the uploader.
    state.setup(setup);
    // The drawn framebuffer tracks 64 bytes past the shown picture, so that a write there changes
    // only the framebuffer, not the picture's RAM.
    constexpr std::uint32_t kPicture = 320 * 240 * 2;
    Opal::Framebuffer& drawn = state.framebufferManager.getOrCreate(0x100000, 2, 320, 240);
    drawn.trackedBytes = kPicture + 64;
    const Opal::RdramWindow window{memory.base(), Opal::GraphicsState::kDefaultRdramSize};
    drawn.ramHash = Opal::trackedDigest(drawn, window);
    const VideoInterfaceRegisters r = ntsc(kType16, kOrigin);
    state.updateScreen(r, false);
    ASSERT_EQ(queue.pushed.size(), 1u);
    EXPECT_TRUE(uploader.uploads.empty());  // unchanged since it was drawn

    // An upload that finds nothing to bring over presents nothing and keeps the old hash.
    memory.base()[0x100000 + kPicture + 8] ^= 0xFF;
    // The changed byte is at offset 153608, past the 153600 shown bytes but within the 153664
    // tracked ones. The picture compares equal, so only the framebuffer's hash can start the
    // upload.
    state.updateScreen(r, false);
    EXPECT_EQ(uploader.uploads, (std::vector<std::uint32_t>{0x100000}));
    EXPECT_EQ(queue.pushed.size(), 1u);
    EXPECT_TRUE(queue.slot.operations.empty());

    Opal::FramebufferOperation write;
    write.kind = 1;
    write.address = 0x100000;
    uploader.answer = {write};
    // Memory has not changed since the last update; the upload is tried again because the old hash
    // was kept. Now that it returns an operation, the update presents and stores the new hash.
    state.updateScreen(r, false);
    ASSERT_EQ(queue.pushed.size(), 2u);
    ASSERT_EQ(queue.pushed[1].operations.size(), 1u);
    EXPECT_EQ(queue.pushed[1].operations[0].address, 0x100000u);
    EXPECT_EQ(drawn.ramHash, Opal::trackedDigest(drawn, window));
    state.updateScreen(r, false);  // in step now: no upload, no present
    EXPECT_EQ(uploader.uploads.size(), 2u);
    EXPECT_EQ(queue.pushed.size(), 2u);

    VideoInterfaceRegisters wide = r;
    wide.width = 640;  // another width than the drawn framebuffer's: never uploaded
    memory.base()[0x100000 + kPicture + 8] ^= 0xFF;
    state.updateScreen(wide, false);
    EXPECT_EQ(uploader.uploads.size(), 2u);
}

TEST_F(ScreenUpdate, InvisibleRegistersReadNoRAMAndPresentOnlyOnAChange) {
    VideoInterfaceRegisters blank = ntsc(0, kOrigin);
    state.updateScreen(blank, false);
    ASSERT_EQ(queue.pushed.size(), 1u);
    EXPECT_TRUE(queue.pushed[0].ramBytes.empty());
    touchFramebuffer();
    state.updateScreen(blank, false);
    EXPECT_EQ(queue.pushed.size(), 1u);
}

TEST_F(ScreenUpdate, AFramebufferOutsideMemoryIsNotRead) {
    // Stepping back one line gives 0xFFFFFA00, and the picture's 0x4B000 bytes run past the 32-bit
    // range. An end address held in 32 bits would wrap to 0x4AA00 and look as if it were inside
    // memory.
    const VideoInterfaceRegisters r = ntsc(kType32, 0xFFFFFF00);
    state.updateScreen(r, false);
    ASSERT_EQ(queue.pushed.size(), 1u);  // the registers changed
    EXPECT_TRUE(queue.pushed[0].ramBytes.empty());
}

TEST_F(ScreenUpdate, RefreshRateIsMeasuredFromEqualDistancesBetweenChanges) {
    // A new frame every second update, three times: 30 per second.
    for (std::uint32_t frame = 0; frame < 4; ++frame) {
        // The origins lie 0x40000 (262144) bytes apart, more than the 153600 bytes of a picture,
        // so the frames do not overlap. Two updates per origin at 60 updates a second make 30
        // frames a second.
        const VideoInterfaceRegisters r = ntsc(kType16, kOrigin + frame * 0x40000);
        state.updateScreen(r, false);
        state.updateScreen(r, false);
    }
    EXPECT_EQ(state.viHistory.measuredRefreshRate(), 30u);
    EXPECT_EQ(state.viHistory.current().registers.origin, kOrigin + 3 * 0x40000);

    // These two changes come two updates and then one update after the change before them; with
    // unequal distances the measured rate falls back to zero.
    state.updateScreen(ntsc(kType16, kOrigin), false);
    state.updateScreen(ntsc(kType16, kOrigin + 0x40000), false);  // one update apart
    EXPECT_EQ(state.viHistory.measuredRefreshRate(), 0u);
}

TEST_F(ScreenUpdate, PresentingEarlyKeepsOnlyTheHistory) {
    // The fixture gave setup a pointer to these options, so a mode set here takes effect for the
    // updates that follow.
    enhancements.presentationMode = 2;
    state.updateScreen(ntsc(kType16, kOrigin), false);
    state.updateScreen(ntsc(kType16, kOrigin + 0x40000), false);
    EXPECT_TRUE(queue.pushed.empty());
    EXPECT_EQ(state.viHistory.current().registers.origin, kOrigin + 0x40000);
    state.updateScreen(ntsc(kType16, kOrigin), true);  // forced presents still go
    EXPECT_EQ(queue.pushed.size(), 1u);

    // With the queue presenting from memory, the same mode presents on a register change again,
    // without force.
    queue.fromRDRAM = true;
    state.updateScreen(ntsc(kType16, kOrigin + 0x80000), false);
    EXPECT_EQ(queue.pushed.size(), 2u);
}

}  // namespace
}  // namespace test
