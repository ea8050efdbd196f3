/*
 * Drives the controller and audio replacements against scripted devices. Most tests put arguments
 * into a RegisterContext as game code would, call the replacement, then compare v0, emulated
 * memory and what the fake device recorded; others call the host functions underneath. Controller
 * reads depend on an earlier probe, and the audio frequency persists between calls, so the order
 * of calls matters and the fixtures restore the shared state.
 */
#include <gtest/gtest.h>

#include "n64os/audio_interface.hpp"
#include "n64os/controller_interface.hpp"
#include "n64os/sdk_records.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recomp/replacements.hpp"
#include "support/child_process.hpp"
#include "support/fake_devices.hpp"
#include "support/test_rdram.hpp"

namespace {

using n64os::HostPad;
using n64os::OSContPad;
using n64os::OSContStatus;

TEST(StickMappingTest, TheStickTracesTheConsolesOctagon) {
    // Full tilt gives 82 along an axis but 69 on both coordinates of a diagonal. 0.25 x 82 = 20.5
    // comes out as 20, not 21.
    struct Case {
        float x, y;
        int sx, sy;
    } cases[] = {
        {1.0f, 0.0f, 82, 0},     {1.0f, 1.0f, 69, 69},   {0.5f, 0.0f, 41, 0},   {0.25f, 0.0f, 20, 0},
        {-1.0f, -1.0f, -69, -69}, {0.0f, 1.0f, 0, 82},   {0.0f, -1.0f, 0, -82}, {-1.0f, 0.0f, -82, 0},
        {0.0f, 0.0f, 0, 0},       {3.0f, 0.0f, 82, 0},   // the radius is clamped to 1
    };
    for (const Case& c : cases) {
        const n64os::StickPosition p = n64os::map_stick_to_octagon(c.x, c.y);
        EXPECT_EQ(p.x, c.sx) << c.x << "," << c.y;
        EXPECT_EQ(p.y, c.sy) << c.x << "," << c.y;
    }
}

class ControllerTest : public RdramTest {
protected:
    static constexpr std::uint32_t kStatus = 0x80100000u;
    static constexpr std::uint32_t kMask = 0x80100020u;
    static constexpr std::uint32_t kPads = 0x80100040u;
    void TearDown() override { n64os::install_input_callbacks({}); }
};

// The probe's served ports are process-wide and never reset: a child process of its own reads
// before any probe.
TEST_F(ControllerTest, ReadingBeforeAnyProbeServesNoPort) {
    test::expect_in_child_process([] {
        ASSERT_EQ(n64os::served_controller_ports(), 0);
        test::ScriptedControllers& pads = test::install_scripted_controllers();
        // Port 0 would deliver 0x8000 if asked, so the untouched 0x1234 below can only come from
        // the missing probe.
        pads.ports[0].reads = true;
        pads.ports[0].buttons = 0x8000;
        std::array<HostPad, 4> records{};
        records[0].button = 0x1234;
        n64os::read_pads(records);
        EXPECT_TRUE(pads.fetched_ports.empty());
        EXPECT_EQ(records[0].button, 0x1234);
        EXPECT_EQ(records[0].error, 0);
    });
}

TEST_F(ControllerTest, ProbeReportsEachPortAndThePresentMask) {
    // Ports 1 and 3 keep the fake's default description, which the probe must report as absent.
    test::ScriptedControllers& pads = test::install_scripted_controllers();
    pads.ports[0].description = {1, 1};  // a controller with an accessory
    pads.ports[2].description = {2, 0};  // another device
    RegisterContext ctx;
    ctx.r[reg::a1] = kMask;
    ctx.r[reg::a2] = kStatus;
    // A nonzero v0 beforehand shows that the replacement itself writes the 0.
    ctx.r[reg::v0] = 0x55;
    osContInit_recomp(rdram, &ctx);

    EXPECT_EQ(ctx.r[reg::v0], 0u);
    EXPECT_EQ(recomp::load_u8(rdram, kMask), 0b101);
    // All four ports are served after a probe, although only two have a device.
    EXPECT_EQ(n64os::served_controller_ports(), 4);
    struct Expected {
        std::uint16_t type;
        std::uint8_t status, error;
    } expected[] = {{5, 1, 0}, {0, 0, 8}, {0, 0, 0}, {0, 0, 8}};
    for (int port = 0; port < 4; port++) {
        const OSContStatus s = OSContStatus::port(rdram, kStatus, port);
        EXPECT_EQ(s.type(), expected[port].type) << port;
        EXPECT_EQ(s.status(), expected[port].status) << port;
        EXPECT_EQ(s.error(), expected[port].error) << port;
    }
    // The record layout: type at +0, status at +2, errno at +3.
    EXPECT_EQ(recomp::load_u16(rdram, kStatus), 5);
    EXPECT_EQ(recomp::load_u8(rdram, kStatus + 2), 1);
}

TEST_F(ControllerTest, WithoutDescribePortEveryPortIsAbsent) {
    n64os::install_input_callbacks({});
    // Starts with every bit set, so the 0 below proves that the probe overwrites the mask rather
    // than adding bits to it.
    std::uint8_t mask = 0xFF;
    EXPECT_EQ(n64os::probe_controllers(rdram, &mask, kStatus), 0);
    EXPECT_EQ(mask, 0);
    for (int port = 0; port < 4; port++) {
        EXPECT_EQ(OSContStatus::port(rdram, kStatus, port).error(), 8) << port;
    }
}

TEST_F(ControllerTest, ReadDataWritesOnlyThePortsThatWereRead) {
    test::ScriptedControllers& pads = test::install_scripted_controllers();
    std::uint8_t mask = 0;
    // Without this probe no port is served and the read below would fetch nothing.
    n64os::probe_controllers(rdram, &mask, kStatus);
    pads.ports[0] = {{1, 0}, true, 0x9000, 1.0f, 1.0f};
    pads.ports[1] = {{1, 0}, false, 0x1111, 1.0f, 0.0f};
    // Port 1 holds old data that a failed read must leave alone.
    const OSContPad old = OSContPad::port(rdram, kPads, 1);
    old.set_button(0xABCD);
    old.set_stick_x(5);
    old.set_error(0);

    RegisterContext ctx;
    ctx.r[reg::a0] = kPads;
    osContGetReadData_recomp(rdram, &ctx);

    // A failed read on port 1 does not stop the loop, and ports without a device are asked too.
    EXPECT_EQ(pads.fetched_ports, (std::vector<int>{0, 1, 2, 3}));
    const OSContPad p0 = OSContPad::port(rdram, kPads, 0);
    EXPECT_EQ(p0.button(), 0x9000);
    EXPECT_EQ(p0.stick_x(), 69);
    EXPECT_EQ(p0.stick_y(), 69);
    EXPECT_EQ(p0.error(), 0);
    EXPECT_EQ(old.button(), 0xABCD);
    EXPECT_EQ(old.stick_x(), 5);
}

TEST_F(ControllerTest, AFailedReadKeepsTheHostRecordAndSetsErrnoEight) {
    test::ScriptedControllers& pads = test::install_scripted_controllers();
    std::uint8_t mask = 0;
    n64os::probe_controllers(rdram, &mask, kStatus);
    pads.ports[3] = {{1, 0}, true, 0x0020, -1.0f, 0.0f};
    std::array<HostPad, 4> records{};
    n64os::read_pads(records);
    EXPECT_EQ(records[3].button, 0x0020);
    EXPECT_EQ(records[3].stick_x, -82);

    pads.ports[3].reads = false;
    // The same records go in again: the failure sets errno 8 while button and stick keep the
    // values of the read before.
    n64os::read_pads(records);
    EXPECT_EQ(records[3].error, 8);
    EXPECT_EQ(records[3].button, 0x0020);
    EXPECT_EQ(records[3].stick_x, -82);
}

TEST_F(ControllerTest, StartReadDataPollsTheDevices) {
    test::ScriptedControllers& pads = test::install_scripted_controllers();
    RegisterContext ctx;
    ctx.r[reg::v0] = 7;
    osContStartReadData_recomp(rdram, &ctx);
    EXPECT_EQ(pads.polls, 1);
    EXPECT_EQ(ctx.r[reg::v0], 0u);
}

class AudioInterfaceTest : public RdramTest {
protected:
    // The frequency outlives a test, and the test without pending frames counts on starting at
    // 48000 Hz.
    void TearDown() override {
        n64os::install_audio_callbacks({});
        n64os::ai_set_frequency(n64os::kDefaultAudioFrequency);
    }
};

TEST_F(AudioInterfaceTest, LengthIsWhatIsPendingBeyondHalfAVideoFrame) {
    test::FakeAudioOutput& out = test::install_fake_audio_output();
    // A pending frame counts as 4 bytes, and 2 x (frequency / 60) bytes are taken off, dividing in
    // integers first: at 32000 Hz that is 2 x 533 = 1066, which leaves 2934. A difference below
    // zero gives 0 instead of wrapping, and a frequency of 0 takes nothing off, so 10 frames give
    // 40.
    struct Case {
        std::uint32_t frequency, pending_frames, length;
    } cases[] = {
        {48000, 1000, 2400},  // 4000 - 1600
        {48000, 300, 0},      // 1200 is less than 1600
        {48000, 400, 0},      // equal: nothing left
        {48000, 401, 4},
        {32000, 1000, 4000 - 2 * 533},
        {0, 10, 40},
    };
    for (const Case& c : cases) {
        n64os::ai_set_frequency(c.frequency);
        out.pending_frames = c.pending_frames;
        EXPECT_EQ(n64os::ai_get_length(), c.length) << c.frequency << " Hz, " << c.pending_frames << " frames";
    }
}

TEST_F(AudioInterfaceTest, WithoutPendingFramesTheLengthIsBasedOnOneHundredBytes) {
    // With false the fake offers no pending count, and 100 bytes are assumed instead: at 1800 Hz,
    // 100 - 60 = 40.
    test::install_fake_audio_output(false);
    EXPECT_EQ(n64os::ai_get_length(), 0u);  // 100 < 1600 at 48000 Hz
    n64os::ai_set_frequency(1800);          // latency 2 x 30
    EXPECT_EQ(n64os::ai_get_length(), 40u);
}

TEST_F(AudioInterfaceTest, BuffersArePushedAsWholeSamplesFromTheirHostAddress) {
    test::FakeAudioOutput& out = test::install_fake_audio_output();
    RegisterContext ctx;
    ctx.r[reg::a0] = 0x80200000u;
    ctx.r[reg::a1] = 1;  // one byte: no whole sample
    ctx.r[reg::v0] = 9;
    osAiSetNextBuffer_recomp(rdram, &ctx);
    EXPECT_TRUE(out.pushes.empty());
    EXPECT_EQ(ctx.r[reg::v0], 0u);

    ctx.r[reg::a1] = 0x1001;
    osAiSetNextBuffer_recomp(rdram, &ctx);
    ASSERT_EQ(out.pushes.size(), 1u);
    // The count is in 16-bit samples, not bytes or stereo frames: 0x1001 bytes hold 0x800 samples
    // and the odd byte is dropped.
    EXPECT_EQ(out.pushes[0].count, 0x800u);
    // The output receives a pointer into RDRAM itself, not to a copy.
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(out.pushes[0].samples),
              recomp::rdram_word_address(rdram, 0x80200000u));
}

TEST_F(AudioInterfaceTest, ABufferOutsideRdramIsDroppedWithAMessage) {
    test::FakeAudioOutput& out = test::install_fake_audio_output();
    RegisterContext ctx;
    // The first buffer starts below 0xA0000000, but its 0x400 bytes run on to 0xA0000300, so the
    // end has to be checked as well as the start. The second lies below 0x80000000, and the third
    // starts exactly at 0xA0000000.
    for (const std::uint32_t buffer : {0x9FFFFF00u, 0x00001000u, 0xA0000000u}) {
        ctx.r[reg::a0] = buffer;
        ctx.r[reg::a1] = 0x400;
        testing::internal::CaptureStderr();
        osAiSetNextBuffer_recomp(rdram, &ctx);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("lies outside RDRAM"), std::string::npos) << buffer;
        // The game still gets 0 for a dropped buffer; only the message on stderr tells of it.
        EXPECT_EQ(ctx.r[reg::v0], 0u);
    }
    EXPECT_TRUE(out.pushes.empty());
}

TEST_F(AudioInterfaceTest, FrequencyReplacementsReturnUnsignedResults) {
    test::FakeAudioOutput& out = test::install_fake_audio_output();
    // Sends 48000 to the output, which is the first entry expected in out.rates.
    n64os::default_audio_rate();
    RegisterContext ctx;
    ctx.r[reg::a0] = 0xFFFFFFF0u;  // an absurd rate shows the zero extension
    osAiSetFrequency_recomp(rdram, &ctx);
    // Registers are 64 bits wide: sign extension would give 0xFFFFFFFFFFFFFFF0 here.
    EXPECT_EQ(ctx.r[reg::v0], 0xFFFFFFF0u);
    EXPECT_EQ(out.rates, (std::vector<std::uint32_t>{48000, 0xFFFFFFF0u}));

    n64os::ai_set_frequency(48000);
    out.pending_frames = 0x30000000;  // 4 x frames exceeds 2^31
    osAiGetLength_recomp(rdram, &ctx);
    // 4 x 0x30000000 = 0xC0000000, less 1600 is 0xBFFFF9C0. Bit 31 is set, so a signed length
    // would be taken as negative and clamped or sign-extended.
    EXPECT_EQ(ctx.r[reg::v0], 0xC0000000u - 1600u);
}

}  // namespace
