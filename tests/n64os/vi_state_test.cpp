/*
 * Tests how the settings held in a ViState become video register values, when they take effect,
 * and how retraces are counted and timed. The fixture puts a mode record into test RDRAM and
 * points a state at it; build_vi_snapshot then combines that record with the state's own control
 * word, framebuffer and flags. The pair tests write through next() and read current(), which
 * changes only at swap() or at the soft reset. The countdown and deadline tests need no mode: they
 * pass in counts and clock values, so nothing waits for real time.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "n64os/sdk_records.hpp"
#include "n64os/vi_state.hpp"
#include "recomp/rdram.hpp"
#include "support/test_rdram.hpp"

namespace {
namespace vi_state_test {

using n64os::OSViMode;
using n64os::ViRegisterSnapshot;
using n64os::ViState;

constexpr std::uint32_t kMode = 0x80100000u;

class ViStateTest : public RdramTest {
protected:
    // An OSViMode whose every word differs, so a register read from the wrong field shows.
    void SetUp() override {
        auto w = [this](std::uint32_t off, std::uint32_t v) { recomp::store_u32(rdram, kMode + off, v); };
        w(OSViMode::kCtrl, 0x0000331E);
        w(OSViMode::kWidth, 0x280);
        w(OSViMode::kBurst, 0x03E52239);
        w(OSViMode::kVSync, 0x20C);
        w(OSViMode::kHSync, 0xC15);
        w(OSViMode::kLeap, 0x0C150C15);
        w(OSViMode::kHStart, 0x006C02EC);
        w(OSViMode::kXScale, 0x400);
        // A decoy: the snapshot test expects current to be 0, so copying this word from the mode
        // would fail it.
        w(OSViMode::kVCurrent, 0x77);
        w(OSViMode::kField0 + OSViMode::kOrigin, 0x500);
        w(OSViMode::kField0 + OSViMode::kYScale, 0x800);
        w(OSViMode::kField0 + OSViMode::kVStart, 0x002301FD);
        w(OSViMode::kField0 + OSViMode::kVBurst, 0x000E0204);
        w(OSViMode::kField0 + OSViMode::kVIntr, 2);
        // The second field set differs from the first in every word, so a snapshot that took any
        // register from it would not match.
        w(OSViMode::kField1 + OSViMode::kOrigin, 0xA00);
        w(OSViMode::kField1 + OSViMode::kYScale, 0x999);
        w(OSViMode::kField1 + OSViMode::kVStart, 0x11111111);
        w(OSViMode::kField1 + OSViMode::kVBurst, 0x22222222);
        w(OSViMode::kField1 + OSViMode::kVIntr, 3);
        state.mode = recomp::rdram_word_address(rdram, kMode);
        // The state carries its own control word beside the mode's kCtrl. They start equal here,
        // and the special feature tests then change only the state's copy.
        state.control = 0x0000331E;
        state.framebuffer = 0x80200000u;
    }
    ViState state;
};

TEST_F(ViStateTest, SnapshotComesFromTheModeAndItsFirstFieldSet) {
    ViRegisterSnapshot expected;
    expected.status = 0x331E;
    expected.origin = 0x00200000 + 0x500;  // physical framebuffer plus the field origin
    expected.width = 0x280;
    expected.intr = 2;
    expected.current = 0;
    expected.burst = 0x03E52239;
    expected.v_sync = 0x20C;
    expected.h_sync = 0xC15;
    expected.leap = 0x0C150C15;
    expected.h_start = 0x006C02EC;
    expected.v_start = 0x002301FD;
    expected.v_burst = 0x000E0204;
    expected.x_scale = 0x400;
    expected.y_scale = 0x800;
    EXPECT_EQ(n64os::build_vi_snapshot(state), expected);
}

// For the two direct-mapped segments the top three address bits are dropped before the field
// origin is added: 0xA0300000 becomes 0x00300000, plus 0x500 gives 0x00300500. An address outside
// those segments keeps all its bits and only gains the 0x500.
TEST_F(ViStateTest, OriginUsesThePhysicalAddressOfDirectMappedSegmentsOnly) {
    struct Case {
        std::uint32_t framebuffer, origin;
    } cases[] = {
        {0x80200000u, 0x00200500u},
        {0xA0300000u, 0x00300500u},  // uncached segment
        {0xC0000000u, 0xC0000500u},  // mapped segment stays
        {0x00100000u, 0x00100500u},
    };
    for (const Case& c : cases) {
        state.framebuffer = c.framebuffer;
        EXPECT_EQ(n64os::build_vi_snapshot(state).origin, c.origin) << std::hex << c.framebuffer;
    }
}

TEST_F(ViStateTest, BlankingZeroesHStartAndNothingElse) {
    ViRegisterSnapshot shown = n64os::build_vi_snapshot(state);
    state.state_flags |= n64os::kViBlankScreen;
    ViRegisterSnapshot blanked = n64os::build_vi_snapshot(state);
    EXPECT_EQ(blanked.h_start, 0u);
    // Putting the one expected difference back lets the whole-struct comparison prove that no
    // other register moved.
    blanked.h_start = shown.h_start;
    EXPECT_EQ(blanked, shown);
}

// Bits 0x01 to 0x80 work in set and clear pairs on the control word. With 0x40, 0x331E loses its
// 0x300 bits and gains 0x10000, giving 0x1301E. With 0x03, the first bit sets 0x0008 and the
// second clears it again, so the result is 0; the opposite order would leave 0x0008.
TEST_F(ViStateTest, SpecialFeatureBitsChangeTheControlWord) {
    struct Case {
        std::uint32_t control, bits, expected;
    } cases[] = {
        {0x0000, 0x01, 0x0008},  {0x000C, 0x02, 0x0004},  {0x0000, 0x04, 0x0004}, {0x000C, 0x08, 0x0008},
        {0x0000, 0x10, 0x0010},  {0x0010, 0x20, 0x0000},  {0x331E, 0x40, 0x1301E},
        {0x1001E, 0x80, 0x031E},  // the mode's 0x300 bits come back
        {0x0000, 0x05, 0x000C},   // several requests at once
        {0x0000, 0x03, 0x0000},   // a set and a clear: applied in bit order
    };
    for (const Case& c : cases) {
        // Each case starts from its own control word, while the mode stays the fixture's. The 0x80
        // case depends on that: its 0x300 bits come from the mode's 0x331E, as the starting
        // 0x1001E has none.
        state.control = c.control;
        n64os::apply_vi_special_features(state, c.bits);
        EXPECT_EQ(state.control, c.expected) << std::hex << "bits " << c.bits;
    }
}

TEST_F(ViStateTest, DitherFilterOffThenOnRestoresTheModesAntiAliasBits) {
    n64os::apply_vi_special_features(state, 0x40);
    EXPECT_EQ(state.control, 0x1301Eu);
    n64os::apply_vi_special_features(state, 0x80);
    EXPECT_EQ(state.control, 0x331Eu);
}

TEST(ViStatePairTest, SettingsTakeEffectAtTheSwapAndCarryOver) {
    n64os::ViStatePair pair;
    EXPECT_EQ(pair.current().retrace_count, 1u);
    EXPECT_EQ(pair.current().mode, nullptr);
    pair.next().framebuffer = 0x80100000u;
    pair.next().retrace_mq = 0x80001000u;
    EXPECT_EQ(pair.current().framebuffer, 0u);
    pair.swap();
    EXPECT_EQ(pair.current().framebuffer, 0x80100000u);
    EXPECT_EQ(pair.next().framebuffer, 0x80100000u);
    // Only the framebuffer is written before the second swap. The queue set before the first one
    // must still be current afterwards, which holds only if swap() leaves next() with the settings
    // just shown.
    pair.next().framebuffer = 0x80200000u;
    pair.swap();
    EXPECT_EQ(pair.current().framebuffer, 0x80200000u);
    EXPECT_EQ(pair.current().retrace_mq, 0x80001000u);
}

TEST(ViStatePairTest, SoftResetFormShowsTheDefaultModeOnTheDummyFramebuffers) {
    n64os::ViStatePair pair;
    pair.next().retrace_mq = 0x80001000u;
    pair.next().state_flags = n64os::kViBlankScreen;
    // The swap brings the queue and the blanking flag into both states, so the reset has to clear
    // each of them and not just next().
    pair.swap();
    pair.reset_after_soft_reset();
    EXPECT_EQ(pair.current().framebuffer, n64os::kDummyFramebuffer0);
    EXPECT_EQ(pair.next().framebuffer, n64os::kDummyFramebuffer1);
    // Through the const reference both addresses have the same pointer type, which the braced list
    // in the loop needs to deduce its element type.
    const n64os::ViStatePair& both = pair;
    for (const ViState* s : {&both.current(), &both.next()}) {
        EXPECT_EQ(s->mode, n64os::default_vi_mode());
        EXPECT_EQ(s->control, 0x311Eu);
        EXPECT_EQ(s->retrace_mq, 0u);
        EXPECT_EQ(s->state_flags, 0u);
        EXPECT_EQ(s->retrace_count, 1u);
    }

    const ViRegisterSnapshot s = n64os::build_vi_snapshot(pair.current());
    EXPECT_EQ(s.status, 0x311Eu);
    EXPECT_EQ(s.origin, 0x00700000u + 0x280u);
    EXPECT_EQ(s.width, 0x140u);
    EXPECT_EQ(s.burst, 0x03E52239u);
    EXPECT_EQ(s.v_sync, 0x20Du);
    EXPECT_EQ(s.h_sync, 0xC15u);
    EXPECT_EQ(s.leap, 0x0C150C15u);
    EXPECT_EQ(s.h_start, 0x006C02ECu);
    EXPECT_EQ(s.x_scale, 0x200u);
    EXPECT_EQ(s.y_scale, 0x400u);
    EXPECT_EQ(s.v_start, 0x002501FFu);
    EXPECT_EQ(s.v_burst, 0x000E0204u);
    EXPECT_EQ(s.intr, 2u);
    // The snapshot reads just the first field set, so the second one's vertical start is checked
    // in the mode itself; both fields use the same value.
    EXPECT_EQ(n64os::vi_mode_word(n64os::default_vi_mode(), OSViMode::kField1 + OSViMode::kVStart), 0x002501FFu);
}

// With a null mode, the status still comes from the state's control word and the origin is the
// bare physical framebuffer address, with no field origin added.
TEST(ViStatePairTest, AStateWithoutAModeGivesZeroModeRegisters) {
    ViState s;
    s.framebuffer = 0x80100000u;
    s.control = 0x3000;
    const ViRegisterSnapshot r = n64os::build_vi_snapshot(s);
    EXPECT_EQ(r.status, 0x3000u);
    EXPECT_EQ(r.origin, 0x00100000u);
    EXPECT_EQ(r.width, 0u);
    EXPECT_EQ(r.h_start, 0u);
}

TEST(RetraceCountdownTest, CountTwoSendsEverySecondViAndAReloadWithZeroEndsTheMessages) {
    n64os::RetraceCountdown countdown;
    // The countdown starts at 1: the first VI sends, then every second one.
    std::vector<bool> sent;
    // Each step counts down and sends on reaching 0, then reloads with the argument: 1 to 0 sends,
    // 2 to 1 is silent, 1 to 0 sends again.
    for (int i = 0; i < 5; i++) {
        sent.push_back(countdown.step(2));
    }
    EXPECT_EQ(sent, (std::vector<bool>{true, false, true, false, true}));

    n64os::RetraceCountdown zero;
    EXPECT_TRUE(zero.step(0));  // reloads with 0
    for (int i = 0; i < 100; i++) {
        EXPECT_FALSE(zero.step(0));
    }
}

TEST(ViDeadlineTest, FarOrPastDeadlinesAreNotWaitedFor) {
    using namespace std::chrono;
    const steady_clock::time_point base{};
    // Turns seconds into a VI number at 60 per second, so 1.5 s is VI 90.
    const auto vi = [](double seconds) { return static_cast<std::uint64_t>(seconds * 60); };
    struct Case {
        double deadline_s;  // the VI's deadline after base
        double now_s;
        bool waited;
    } cases[] = {
        {1.5, 0.0, true},   // 1.5 s ahead is waited for
        {2.0, 0.0, false},  // 2 s ahead: now
        {3.0, 0.0, false},
        {1.0, 2.0, false},  // in the past: now
        {1.0, 1.0, true},   // exactly now
        {0.5, 0.0, true},
    };
    for (const Case& c : cases) {
        const auto now = base + duration_cast<steady_clock::duration>(duration<double>(c.now_s));
        const auto deadline = n64os::vi_deadline(base, vi(c.deadline_s), now);
        // Multiplying before dividing keeps the fraction of a second: VI 90 gives 90,000,000 / 60
        // = 1,500,000 us. Dividing first would round 90 / 60 down to one second.
        const auto exact = base + microseconds(vi(c.deadline_s) * 1'000'000 / 60);
        EXPECT_EQ(deadline, c.waited ? exact : now) << c.deadline_s << " s at " << c.now_s << " s";
    }
    // Microseconds by integer division: VI 1 lies 16666 us after the base.
    EXPECT_EQ(n64os::vi_deadline(base, 1, base), base + microseconds(16666));
}

// The count is the whole number of sixtieths elapsed, plus one. 16 ms is 0.96 of a VI and gives 1,
// 16667 us is just past one VI and gives 2, and 10 s gives 600 + 1.
TEST(ViDeadlineTest, TheCountIsRecomputedFromTheClockSoMissedVisAreNotReplayed) {
    using namespace std::chrono;
    EXPECT_EQ(n64os::vi_count_after(nanoseconds(0)), 1u);
    EXPECT_EQ(n64os::vi_count_after(milliseconds(16)), 1u);
    EXPECT_EQ(n64os::vi_count_after(microseconds(16667)), 2u);
    EXPECT_EQ(n64os::vi_count_after(seconds(10)), 601u);
}

}  // namespace vi_state_test
}  // namespace
