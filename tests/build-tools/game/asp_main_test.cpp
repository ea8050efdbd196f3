#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "n64os/audio_interface.hpp"
#include "n64os/callbacks.hpp"
#include "n64os/sdk_records.hpp"
#include "recomp/rdram.hpp"
#include "recomp/rsp_tasks.hpp"
#include "rsp/asp_main.hpp"
#include "rsp/vector_unit.hpp"
#include "support/audio_microcode.hpp"
#include "support/fake_devices.hpp"
#include "support/test_rdram.hpp"

namespace {
namespace asp_main_test {

using test::AudioCommandList;
using Samples = std::vector<std::int16_t>;

constexpr std::uint32_t kListPhys = 0x100000;
constexpr std::uint32_t kBuffers = 0x5C0;
// Buffer offsets as commands carry them.
constexpr std::uint32_t kA = 0x000, kB = 0x100, kC = 0x200, kD = 0x300, kE = 0x400;

std::uint32_t hi_lo(std::uint32_t hi, std::uint32_t lo) { return (hi << 16) | (lo & 0xFFFF); }

class AudioMicrocode : public RdramTest {
protected:
    void SetUp() override {
        std::memset(recomp::rsp_dmem, 0, sizeof(recomp::rsp_dmem));
        test::load_audio_microcode_data();
    }
    std::uint32_t run(const AudioCommandList& list) {
        list.stage(rdram, recomp::physical_to_kseg0(kListPhys));
        test::set_audio_task_list(kListPhys, list.bytes());
        return aspMain(rdram);
    }
    static void put(std::uint32_t dmem, const Samples& s) {
        for (std::size_t i = 0; i < s.size(); i++) rsp::dmem_store_u16(dmem, 2 * static_cast<std::uint32_t>(i), static_cast<std::uint16_t>(s[i]));
    }
    static Samples get(std::uint32_t dmem, std::size_t n) {
        Samples s;
        for (std::size_t i = 0; i < n; i++) s.push_back(rsp::dmem_load_s16(dmem, 2 * static_cast<std::uint32_t>(i)));
        return s;
    }
    void put_rdram(std::uint32_t phys, const Samples& s) {
        for (std::size_t i = 0; i < s.size(); i++) recomp::store_u16(rdram, recomp::physical_to_kseg0(phys + 2 * static_cast<std::uint32_t>(i)), static_cast<std::uint16_t>(s[i]));
    }
    Samples get_rdram(std::uint32_t phys, std::size_t n) const {
        Samples s;
        for (std::size_t i = 0; i < n; i++) s.push_back(recomp::load_s16(rdram, recomp::physical_to_kseg0(phys + 2 * static_cast<std::uint32_t>(i))));
        return s;
    }
};

TEST_F(AudioMicrocode, ListsLongerThanAChunkRunInOrderAcrossTheSeam) {
    put(kBuffers + kB, {1, 2, 3, 4});
    AudioCommandList list;
    for (int i = 0; i < 39; i++) list.add(test::kSetVolume, 0x06, static_cast<std::uint32_t>(i), 0);
    list.add(test::kSetBuffers, 0, kA, hi_lo(kB, 8));  // the 40th command, last of the first chunk
    list.add(test::kSaveBuffer, 0, 0, 0x200000);       // alone in the second chunk
    ASSERT_EQ(list.bytes(), 328u);
    EXPECT_EQ(run(list), 1u);
    EXPECT_EQ(get_rdram(0x200000, 4), (Samples{1, 2, 3, 4}));
    EXPECT_EQ(rsp::dmem_load_u16(0x366), 38);  // the last left volume set
}

TEST_F(AudioMicrocode, BookkeepingCommandsSetTheCommandState) {
    for (std::uint32_t i = 0; i < 64; i++) rsp::dmem_store_u8(kBuffers + kA + i, 0xEE);
    std::vector<std::uint8_t> staged = {9, 8, 7, 6, 5, 4, 3, 2, 1};
    for (std::uint32_t i = 0; i < staged.size(); i++) recomp::store_u8(rdram, 0x80301000u + i, staged[i]);
    AudioCommandList list;
    list.add(test::kClearBuffer, 0, kA, 1)            // one whole block
        .add(test::kClearBuffer, 0, kA + 0x20, 17)    // two
        .add(test::kSetBuffers, 0, kC, hi_lo(kD, 9))
        .add(test::kSetBuffers, 0x08, kB, hi_lo(kC + 2, kE))  // aux: in, out, count untouched
        .add(test::kSetVolume, 0x08 | 0x04 | 0x02, 0x1234, 0x5678)  // aux wins over the others
        .add(test::kSegment, 0, 0, 0x03301000)
        .add(test::kLoadBuffer, 0, 0, 0x03000000)     // segment 3 + 0 -> 0x301000, 9 bytes to in
        .add(test::kDmemMove, 0, kC, hi_lo(kD + 3, 5))  // one 16-byte block, unaligned destination
        .add(test::kSetLoop, 0, 0, 0x03000010);
    EXPECT_EQ(run(list), 1u);
    std::vector<std::uint8_t> cleared;
    for (std::uint32_t i = 0; i < 64; i++) cleared.push_back(rsp::dmem_load_u8(kBuffers + kA + i));
    std::vector<std::uint8_t> expected(64, 0);
    std::fill(expected.begin() + 16, expected.begin() + 32, 0xEE);
    EXPECT_EQ(cleared, expected);

    EXPECT_EQ(rsp::dmem_load_u16(0x360), kBuffers + kC);
    EXPECT_EQ(rsp::dmem_load_u16(0x362), kBuffers + kD);
    EXPECT_EQ(rsp::dmem_load_u16(0x364), 9);
    EXPECT_EQ(rsp::dmem_load_u16(0x36A), kBuffers + kB);
    EXPECT_EQ(rsp::dmem_load_u16(0x36C), kBuffers + kC + 2);
    EXPECT_EQ(rsp::dmem_load_u16(0x36E), kBuffers + kE);
    EXPECT_EQ(rsp::dmem_load_u16(0x37C), 0x1234);
    EXPECT_EQ(rsp::dmem_load_u16(0x37E), 0x5678);
    EXPECT_EQ(rsp::dmem_load_u16(0x366), 0);
    EXPECT_EQ(rsp::dmem_load_u32(0x32C), 0x301000u);
    EXPECT_EQ(rsp::dmem_load_u32(0x370), 0x301010u);
    std::vector<std::uint8_t> moved;
    for (std::uint32_t i = 0; i < 17; i++) moved.push_back(rsp::dmem_load_u8(kBuffers + kD + 3 + i));
    EXPECT_EQ(moved, (std::vector<std::uint8_t>{9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(AudioMicrocode, RateCommandsFillTheEnvelopeParameters) {
    AudioCommandList list;
    list.add(test::kSetVolume, 0x04 | 0x02, 0x4000, 0)
        .add(test::kSetVolume, 0x04, 0x1000, 0)
        .add(test::kSetVolume, 0x02, 0x0100, 0x00018000)
        .add(test::kSetVolume, 0x00, 0x0200, 0xFFFF4000);
    EXPECT_EQ(run(list), 1u);
    EXPECT_EQ(get(0x366, 2), (Samples{0x4000, 0x1000}));
    EXPECT_EQ(get(0x370, 6), (Samples{0x0100, 0x0001, -0x8000, 0x0200, -1, 0x4000}));
}

// Book entry 1: b1 = 0, b2 = {2048, 0, ...}, so each output is the previous raw value (or the
// previous output, at the start of a half) plus its own raw value.
void put_book_entry_one() {
    rsp::dmem_store_u16(0x4C0 + 32 + 16, 0, 2048);
}

TEST_F(AudioMicrocode, AdpcmDecodesFramesOfAKnownBook) {
    put_book_entry_one();
    const std::vector<std::uint8_t> frames = {
        0x01, 0x12, 0x34, 0x56, 0x7F, 0xF1, 0x23, 0x45, 0x67,  // shift 12: the nibbles as they are
        0xC0, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0F,  // shift 0, entry 0 (all zero)
    };
    for (std::uint32_t i = 0; i < frames.size(); i++) rsp::dmem_store_u8(kBuffers + kA + i, frames[i]);
    AudioCommandList list;
    list.add(test::kSetBuffers, 0, kA, hi_lo(kB, 64)).add(test::kAdpcm, 0x01, 0, 0x5000);
    EXPECT_EQ(run(list), 1u);
    EXPECT_EQ(get(kBuffers + kB, 16), Samples(16, 0));
    EXPECT_EQ(get(kBuffers + kB + 32, 16), (Samples{1, 3, 5, 7, 9, 11, 13, 6, 5, 0, 3, 5, 7, 9, 11, 13}));
    Samples raw(16, 0);
    raw[0] = 0x1000;
    raw[15] = -0x1000;
    EXPECT_EQ(get(kBuffers + kB + 64, 16), raw);
    EXPECT_EQ(get_rdram(0x5000, 16), raw);  // the last 32 bytes are the next frame's history
}

TEST_F(AudioMicrocode, AdpcmLoopHistoryComesFromTheLoopStateButIsSavedToTheCommandState) {
    put_book_entry_one();
    Samples loop(16, 0);
    loop[15] = 10;
    put_rdram(0x6000, loop);
    Samples own(16, 0);
    own[15] = 99;
    put_rdram(0x6100, own);
    rsp::dmem_store_u8(kBuffers + kA, 0x01);  // one frame of zero nibbles
    AudioCommandList list;
    list.add(test::kSetBuffers, 0, kA, hi_lo(kB, 32)).add(test::kSetLoop, 0, 0, 0x6000).add(test::kAdpcm, 0x02, 0, 0x6100);
    EXPECT_EQ(run(list), 1u);
    Samples expected(16, 0);
    expected[0] = 10;
    EXPECT_EQ(get(kBuffers + kB + 32, 16), expected);
    EXPECT_EQ(get_rdram(0x6100, 16), expected);
    EXPECT_EQ(get_rdram(0x6000, 16), loop);
}

TEST_F(AudioMicrocode, AdpcmOfNoFramesSavesTheHistory) {
    Samples history(16, 7);
    put_rdram(0x6100, history);
    AudioCommandList list;
    list.add(test::kSetBuffers, 0, kA, hi_lo(kB, 0)).add(test::kAdpcm, 0, 0, 0x6100);
    EXPECT_EQ(run(list), 1u);
    EXPECT_EQ(get(kBuffers + kB, 16), history);
    EXPECT_EQ(get_rdram(0x6100, 16), history);
}

Samples ramp(int n) {
    Samples s;
    for (int i = 0; i < n; i++) s.push_back(static_cast<std::int16_t>(100 * (i + 1)));
    return s;
}

TEST_F(AudioMicrocode, ResampleAtRatioOneReadsFromTheHistoryBelowTheInput) {
    put(kBuffers + kA + 0x20, ramp(16));
    AudioCommandList list;
    list.add(test::kSetBuffers, 0, kA + 0x20, hi_lo(kB, 32)).add(test::kResample, 0x01, 0x8000, 0x7000);
    EXPECT_EQ(run(list), 1u);
    // The fixture's coefficients at fraction 0 pick the third tap: two samples behind.
    EXPECT_EQ(get(kBuffers + kB, 16),
              (Samples{0, 0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1100, 1200, 1300, 1400}));
    EXPECT_EQ(get_rdram(0x7000, 6), (Samples{1300, 1400, 1500, 1600, 0, 0}));
}

TEST_F(AudioMicrocode, ResampleAtRatioOneHalfBlendsNeighbours) {
    put(kBuffers + kA + 0x20, ramp(16));
    AudioCommandList list;
    list.add(test::kSetBuffers, 0, kA + 0x20, hi_lo(kB, 16)).add(test::kResample, 0x01, 0x4000, 0x7000);
    EXPECT_EQ(run(list), 1u);
    EXPECT_EQ(get(kBuffers + kB, 8), (Samples{0, 0, 0, 50, 100, 150, 200, 250}));
    // Next position: sample 4 of the base, fraction 0; 8 bytes past the input's 16-byte alignment.
    EXPECT_EQ(get_rdram(0x7000, 6), (Samples{100, 200, 300, 400, 0, 8}));
    EXPECT_EQ(get_rdram(0x7010, 8), ramp(8));
}

// A resample split over two commands (the second realigned from the saved state, its input
// starting at the first 16-byte boundary past what the first consumed, sample 8 here) gives the
// same samples as one command over the whole input.
TEST_F(AudioMicrocode, ResampleContinuesFromItsSavedStateAsIfUnsplit) {
    for (std::uint32_t pitch : {0x8000u, 0x6000u, 0x4000u}) {
        const Samples input = ramp(32);
        put(kBuffers + kA + 0x20, input);
        AudioCommandList whole;
        whole.add(test::kSetBuffers, 0, kA + 0x20, hi_lo(kB, 32)).add(test::kResample, 0x01, pitch, 0x7000);
        ASSERT_EQ(run(whole), 1u);
        const Samples expected = get(kBuffers + kB, 16);

        put(kBuffers + kA + 0x20, Samples(input.begin(), input.begin() + 16));
        AudioCommandList first;
        first.add(test::kSetBuffers, 0, kA + 0x20, hi_lo(kB, 16)).add(test::kResample, 0x01, pitch, 0x7100);
        ASSERT_EQ(run(first), 1u);
        put(kBuffers + kC + 0x20, Samples(input.begin() + 8, input.end()));
        AudioCommandList second;
        second.add(test::kSetBuffers, 0, kC + 0x20, hi_lo(kB + 16, 16)).add(test::kResample, 0x02, pitch, 0x7100);
        ASSERT_EQ(run(second), 1u);
        EXPECT_EQ(get(kBuffers + kB, 16), expected) << "pitch 0x" << std::hex << pitch;
    }
}

TEST_F(AudioMicrocode, EnvelopeMixerRampsBothChannelsTowardTheirTargets) {
    put(kBuffers + kA, Samples(16, 4096));
    put(kBuffers + kD, Samples(16, 0x7777));
    put(kBuffers + kE, Samples(16, 0x7777));
    AudioCommandList list;
    list.add(test::kSetBuffers, 0, kA, hi_lo(kB, 16))
        .add(test::kSetBuffers, 0x08, kC, hi_lo(kD, kE))
        .add(test::kSetVolume, 0x06, 0x4000, 0)
        .add(test::kSetVolume, 0x04, 0x1000, 0)
        .add(test::kSetVolume, 0x02, 0x1000, 0x00008000)  // left: x 0.5 per block down to 0x1000
        .add(test::kSetVolume, 0x00, 0x1800, 0x00020000)  // right: x 2 per block up to 0x1800
        .add(test::kSetVolume, 0x08, 0x7FFF, 0x4000)
        .add(test::kEnvelopeMixer, 0x01, 0, 0x8000);      // init, count 16: two blocks, no aux
    EXPECT_EQ(run(list), 1u);
    EXPECT_EQ(get(kBuffers + kB, 16), (Samples{2048, 1920, 1792, 1664, 1536, 1408, 1280, 1152,
                                               1024, 960, 896, 832, 768, 704, 640, 576}));
    EXPECT_EQ(get(kBuffers + kC, 16), (Samples{512, 576, 640, 704, 768, 832, 896, 960,
                                               768, 768, 768, 768, 768, 768, 768, 768}));
    EXPECT_EQ(get(kBuffers + kD, 16), Samples(16, 0x7777));
    EXPECT_EQ(get(kBuffers + kE, 16), Samples(16, 0x7777));
    EXPECT_EQ(get_rdram(0x8000, 8), (Samples{0x2000, 0x1E00, 0x1C00, 0x1A00, 0x1800, 0x1600, 0x1400, 0x1200}));
    EXPECT_EQ(get_rdram(0x8020, 8), Samples(8, 0x1800));
    EXPECT_EQ(get_rdram(0x8040, 8), (Samples{0x1000, 0, -0x8000, 0x1800, 2, 0, 0x7FFF, 0x4000}));
}

TEST_F(AudioMicrocode, EnvelopeMixerWithoutInitContinuesFromItsStateAndWritesWetWithAux) {
    put(kBuffers + kA, Samples(8, 4096));
    // Volumes 0x2000 in every lane, rate 1.0 rising to 0x7FFF; dry 0, wet 0x7FFF.
    Samples state(40, 0);
    for (int k = 0; k < 8; k++) state[k] = state[16 + k] = 0x2000;
    const Samples params{0x7FFF, 1, 0, 0x7FFF, 1, 0, 0, 0x7FFF};
    std::copy(params.begin(), params.end(), state.begin() + 32);
    put_rdram(0x8000, state);
    AudioCommandList list;
    list.add(test::kSetBuffers, 0, kA, hi_lo(kB, 16))
        .add(test::kSetBuffers, 0x08, kC, hi_lo(kD, kE))
        .add(test::kSetVolume, 0x08, 0x1111, 0x1111)  // no effect on a running envelope
        .add(test::kEnvelopeMixer, 0x08, 0, 0x8000);
    EXPECT_EQ(run(list), 1u);
    EXPECT_EQ(get(kBuffers + kB, 8), Samples(8, 0));
    EXPECT_EQ(get(kBuffers + kD, 8), Samples(8, 1024));
    EXPECT_EQ(get(kBuffers + kE, 8), Samples(8, 1024));
    EXPECT_EQ(get_rdram(0x8040, 8), params);
}

TEST_F(AudioMicrocode, MixerAddsTheScaledInput) {
    put(kBuffers + kB, {100, -100, 30000, 5});
    put(kBuffers + kA, {200, 0, 30000, 0});
    AudioCommandList list;
    list.add(test::kSetBuffers, 0, 0, hi_lo(0, 32)).add(test::kMixer, 0, 0x7FFF, hi_lo(kA, kB));
    EXPECT_EQ(run(list), 1u);
    EXPECT_EQ(get(kBuffers + kB, 4), (Samples{300, -100, 32767, 5}));

    put(kBuffers + kB, {100, -100, 1, 0});
    AudioCommandList gain_zero;
    gain_zero.add(test::kSetBuffers, 0, 0, hi_lo(0, 32)).add(test::kMixer, 0, 0, hi_lo(kA, kB));
    EXPECT_EQ(run(gain_zero), 1u);
    EXPECT_EQ(get(kBuffers + kB, 4), (Samples{100, -100, 1, 0}));
}

TEST_F(AudioMicrocode, InterleaveWritesLeftThenRightPairs) {
    put(kBuffers + kA, {1, 2});
    put(kBuffers + kB, {-1, -2});
    AudioCommandList list;
    list.add(test::kSetBuffers, 0, 0, hi_lo(kC, 16)).add(test::kInterleave, 0, 0, hi_lo(kA, kB));
    EXPECT_EQ(run(list), 1u);
    EXPECT_EQ(get(kBuffers + kC, 6), (Samples{1, -1, 2, -2, 0, 0}));
}

TEST_F(AudioMicrocode, PoleFilterRunsTheRecursionFromItsSavedOutputs) {
    Samples in;
    for (int i = 0; i < 16; i++) in.push_back(static_cast<std::int16_t>(10 * (i + 1)));
    put(kBuffers + kA, in);
    put(0x4C0, {0x4000, 0, 0, 0, 0, 0, 0, 0, 0x4000, 0, 0, 0, 0, 0, 0, 0});
    put_rdram(0x9000, {0, 0, 100, 50});
    AudioCommandList list;
    list.add(test::kSetBuffers, 0, kA, hi_lo(kB, 32)).add(test::kPoleFilter, 0, 0x2000, 0x9000);
    EXPECT_EQ(run(list), 1u);
    EXPECT_EQ(get(kBuffers + kB, 16), (Samples{155, 15, 25, 35, 45, 55, 65, 75, 185, 95, 105, 115, 125, 135, 145, 155}));
    EXPECT_EQ(get_rdram(0x9000, 4), (Samples{125, 135, 145, 155}));
    EXPECT_EQ(rsp::dmem_load_s16(0x4D0), 0x2000);  // the scaled coefficients stay
}

TEST_F(AudioMicrocode, AnUnknownJumpTargetEndsTheTaskWithARegisterDump) {
    rsp::dmem_store_u16(0x010, 2 * 3, 0x0ABC);  // opcode 3 names no handler
    AudioCommandList list;
    list.add(3, 0, 0x1234, 0x5678);
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(list), 3u);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("Unhandled jump target 0x1ABC in microcode aspMain, coming from [build-tools/game/aspMain:", 0), 0u) << err;
    EXPECT_NE(err.find("\nRegister dump: r0  = 00000000 r1  = 00001ABC"), std::string::npos) << err;
    EXPECT_NE(err.find("\n               r8  = 00000000"), std::string::npos) << err;
    EXPECT_NE(err.find("r24 = 03001234 r25 = 00005678"), std::string::npos) << err;
}

TEST_F(AudioMicrocode, AListThatRestartsItselfEndsAsAFailure) {
    rsp::dmem_store_u16(0x010, 0, 0x10C0);  // opcode 0 re-enters the task start
    AudioCommandList list;
    list.add(0, 0, 0, 0).add(0, 0, 0, 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(list), 3u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Microcode aspMain: the command list at 0x00100000 does not end\n");
}

// A whole frame of the library's shape runs to the end and leaves sound in the output; the
// lists are also the fuzz target's seeds (ZENTO_FUZZ_SEED_FOLDER=<tests/fuzz/corpus> writes them).
TEST_F(AudioMicrocode, AFrameListRunsToTheEndWithSoundInItsOutput) {
    for (std::uint32_t i = 0; i < 0x400; i++) recomp::store_u8(rdram, 0x80300000u + i, static_cast<std::uint8_t>(i * 37 + 11));
    put_rdram(0x301000, {0, 0, 0, 0, 0, 0, 0, 0, 2048, 0, 0, 0, 0, 0, 0, 0});
    for (int voices : {1, 3}) {
        const AudioCommandList list = test::audio_frame_list(voices, 0x300000);
        EXPECT_EQ(run(list), 1u);
        const Samples out = get_rdram(0x308000, 368);
        EXPECT_NE(std::count(out.begin(), out.end(), 0), 368) << voices << " voices";
        if (const char* folder = std::getenv("ZENTO_FUZZ_SEED_FOLDER")) {
            std::vector<std::uint8_t> seed = {0};
            for (std::uint32_t word : list.words()) {
                for (int b = 3; b >= 0; b--) seed.push_back(static_cast<std::uint8_t>(word >> (8 * b)));
            }
            const std::string path = std::string(folder) + "/audio_microcode_fuzz/frame_" + std::to_string(voices);
            std::FILE* f = std::fopen(path.c_str(), "wb");
            ASSERT_NE(f, nullptr) << path;
            std::fwrite(seed.data(), 1, seed.size(), f);
            std::fclose(f);
        }
    }
}

recomp::RspUcodeFunction* pick_audio(const n64os::OSTaskRecord* task) {
    return task->type() == rsp::kAudioTaskType ? rsp::run_audio_task : nullptr;
}

TEST_F(AudioMicrocode, AnAudioTaskRunsThroughTheTaskRunner) {
    std::memset(recomp::rsp_dmem, 0, sizeof(recomp::rsp_dmem));  // the runner brings the microcode data
    const std::vector<std::uint8_t> data = test::audio_microcode_data();
    for (std::uint32_t i = 0; i < data.size(); i++) recomp::store_u8(rdram, 0x80140000u + i, data[i]);
    put_rdram(0x150000, {1000, 2000});
    put_rdram(0x150100, {-1000, -2000});
    AudioCommandList list;
    list.add(test::kSetBuffers, 0, kA, hi_lo(0, 32))
        .add(test::kLoadBuffer, 0, 0, 0x150000)
        .add(test::kSetBuffers, 0, kB, hi_lo(0, 32))
        .add(test::kLoadBuffer, 0, 0, 0x150100)
        .add(test::kSetBuffers, 0, 0, hi_lo(kC, 32))
        .add(test::kInterleave, 0, 0, hi_lo(kA, kB))
        .add(test::kSetBuffers, 0, 0, hi_lo(kC, 64))
        .add(test::kSaveBuffer, 0, 0, 0x160000);
    list.stage(rdram, 0x80120000u);
    n64os::OSTaskRecord task{};
    task.set(n64os::OSTaskRecord::kType, rsp::kAudioTaskType);
    task.set(n64os::OSTaskRecord::kUcodeData, 0x80140000u);
    task.set(n64os::OSTaskRecord::kDataPtr, 0x00120000u);
    task.set(n64os::OSTaskRecord::kDataSize, list.bytes());
    recomp::set_rsp_ucode_lookup({pick_audio});
    EXPECT_TRUE(recomp::execute_rsp_task(rdram, &task));
    recomp::set_rsp_ucode_lookup({});
    // Each RDRAM word holds left in its upper half and right in its lower half.
    EXPECT_EQ(recomp::load_u32(rdram, 0x80160000u), 0x03E8FC18u);
    EXPECT_EQ(recomp::load_u32(rdram, 0x80160004u), 0x07D0F830u);
    EXPECT_EQ(recomp::load_u32(rdram, 0x80160008u), 0u);

    // The audio interface hands the buffer on in RDRAM's word order: each host word is one pair,
    // right in its first halfword and left in its second, as the audio output reads them.
    test::FakeAudioOutput& output = test::install_fake_audio_output();
    n64os::ai_queue_buffer(rdram, 0x80160000u, 8);
    ASSERT_EQ(output.pushes.size(), 1u);
    ASSERT_EQ(output.pushes[0].count, 4u);
    EXPECT_EQ(Samples(output.pushes[0].samples, output.pushes[0].samples + 4), (Samples{-1000, 1000, -2000, 2000}));
    n64os::install_audio_callbacks({});
}

}  // namespace asp_main_test
}  // namespace
