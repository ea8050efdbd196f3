// Golden results of the audio microcode: random command lists over every handler and flag, with
// random buffers (aligned and not), counts, pitches, gains and volumes, random sample data and
// states in RDRAM, and random constant vectors and resample tables in the microcode data, each
// run to its end; the digest of all of data memory, the RDRAM area the lists reach and the
// result must stay as recorded. Every vector path the machine has runs every case.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "recomp/rdram.hpp"
#include "recomp/rsp_tasks.hpp"
#include "rsp/asp_main.hpp"
#include "rsp/vector_unit.hpp"
#include "support/audio_microcode.hpp"
#include "support/test_rdram.hpp"

namespace {
namespace asp_main_golden_test {

using test::AudioCommandList;

constexpr std::uint32_t kArea = 0x300000;  // sample data, books and states (physical)
constexpr std::uint32_t kAreaBytes = 0x10000;
constexpr std::uint32_t kListPhys = 0x200000;

std::uint64_t fnv1a(std::uint64_t h, std::uint8_t byte) { return (h ^ byte) * 0x100000001B3ull; }

// One random task: microcode data, RDRAM contents and a list of `commands` commands.
AudioCommandList random_task(std::uint8_t* rdram, std::uint32_t seed, int commands) {
    std::mt19937 r(seed);
    const auto pick = [&](std::uint32_t n) { return static_cast<std::uint32_t>(r() % n); };
    // The fixture's data (its dispatch table), with random constants and resample coefficients.
    std::vector<std::uint8_t> data = test::audio_microcode_data();
    for (std::uint32_t at = 0x000; at < 0x320; at++) {
        if (at >= 0x010 && at < 0x030) continue;  // the dispatch table
        data[at] = static_cast<std::uint8_t>(seed % 4 == 0 ? data[at] : r());
    }
    for (std::uint32_t i = 0; i < data.size(); i++) recomp::dmem_store_u8(i, data[i]);
    for (std::uint32_t i = 0xF80; i < 0x1000; i++) recomp::dmem_store_u8(i, static_cast<std::uint8_t>(r()));
    for (std::uint32_t i = 0; i < kAreaBytes; i++) {
        recomp::store_u8(rdram, recomp::physical_to_kseg0(kArea + i), static_cast<std::uint8_t>(r()));
    }

    // A buffer offset, mostly 16-byte aligned, that leaves room for the largest count below the
    // state scratch (offsets past it reach the microcode's own data and end the task early).
    const auto buffer = [&] {
        const std::uint32_t at = 0x20 + pick(0x7A0);
        return pick(4) == 0 ? at : at & ~15u;
    };
    const auto count = [&] { return pick(3) == 0 ? pick(0x40) : pick(0x180); };
    const auto state = [&] { return kArea + (pick(kAreaBytes - 0x100) & ~7u); };
    const auto pair = [](std::uint32_t hi, std::uint32_t lo) { return (hi << 16) | (lo & 0xFFFF); };
    // A command's two words, drawn in the order the results were recorded in: the second word's
    // draws first (each in a statement of its own: the order in which a call evaluates its
    // arguments is unspecified, and compilers differ).
    const auto words = [](auto&& low, auto&& w1) {
        const std::uint32_t second = w1();
        return std::pair<std::uint32_t, std::uint32_t>{static_cast<std::uint32_t>(low()), second};
    };
    AudioCommandList list;
    const auto add = [&](std::uint32_t command, std::uint32_t flags, const std::pair<std::uint32_t, std::uint32_t>& w) {
        list.add(command, flags, w.first, w.second);
    };
    // A buffer and a buffer-count pair, a buffer and a pair of buffers.
    const auto buffer_count = [&] { return words(buffer, [&] { const auto c = count(); return pair(buffer(), c); }); };
    const auto buffer_buffers = [&] { return words(buffer, [&] { const auto b = buffer(); return pair(buffer(), b); }); };
    // The library sets every buffer before it uses one.
    list.add(test::kSegment, 0, 0, 0);
    add(test::kSetBuffers, 0, buffer_count());
    add(test::kSetBuffers, 0x08, buffer_buffers());
    for (int c = 0; c < commands; c++) {
        const std::uint32_t flags = pick(16);
        switch (pick(15)) {
        case 0: add(test::kSetBuffers, flags & 0x08, buffer_count()); break;
        case 1: add(test::kSetBuffers, 0x08, buffer_buffers()); break;
        case 2: add(test::kSetVolume, flags, words(r, r)); break;
        case 3: list.add(test::kLoadBuffer, 0, 0, state()); break;
        case 4: list.add(test::kSaveBuffer, 0, 0, state()); break;
        case 5: add(test::kLoadBook, 0, words([&] { return 16 * (1 + pick(16)); }, state)); break;
        case 6: list.add(test::kSetLoop, 0, 0, state()); break;
        case 7: list.add(test::kAdpcm, flags & 0x03, 0, state()); break;
        case 8: {
            const std::uint32_t at = state();
            const std::uint32_t pitch = r();
            list.add(test::kResample, pick(4) == 0 ? flags & 0x03 : flags & 0x01, pitch, at);
            break;
        }
        case 9: list.add(test::kEnvelopeMixer, flags & 0x09, 0, state()); break;
        case 10: add(test::kPoleFilter, flags & 0x01, words(r, state)); break;
        case 11: add(test::kMixer, 0, words(r, [&] { const auto b = buffer(); return pair(buffer(), b); })); break;
        case 12: {
            const std::uint32_t second = buffer() & ~15u;
            list.add(test::kInterleave, 0, 0, pair(buffer() & ~15u, second));
            break;
        }
        case 13: add(test::kClearBuffer, 0, words(buffer, count)); break;
        default: add(test::kDmemMove, 0, buffer_count()); break;
        }
    }
    list.stage(rdram, recomp::physical_to_kseg0(kListPhys));
    test::set_audio_task_list(kListPhys, list.bytes());
    return list;
}

std::uint64_t digest(const std::uint8_t* rdram, std::uint32_t result) {
    std::uint64_t h = fnv1a(0xCBF29CE484222325ull, static_cast<std::uint8_t>(result));
    for (std::uint32_t i = 0; i < 0x1000; i++) h = fnv1a(h, recomp::dmem_load_u8(i));
    for (std::uint32_t i = 0; i < kAreaBytes; i++) h = fnv1a(h, recomp::load_u8(rdram, recomp::physical_to_kseg0(kArea + i)));
    return h;
}

// Recorded with the scalar handlers of the first implementation.
constexpr std::uint64_t kGolden[] = {
    0x151F5543D66783DBull, 0xE9EAB7F8EEF2CB80ull, 0x8C748C38A7281770ull,
    0xDE74DAA5F054A758ull, 0xCA227B48D85BCB56ull, 0xC3476CE03478012Aull,
    0x6BA50B6C9515D3CEull, 0x1BC83A940E752603ull, 0x11CF1872DFC53E3Eull,
    0x1E8572F76EA95C2Dull, 0x328CA4B014F56295ull, 0x5B47FAD7BF2A0DC5ull,
    0x2469EA63939DC064ull, 0x20EE9EB1FBE05E47ull, 0xA8D9DCC8CC2A62DBull,
    0xCC2EF0754F2F683Bull, 0xCF1AE4196A179F07ull, 0x102D871283B1B225ull,
    0xA0F00AA1F6293794ull, 0xCAB431A31237D02Dull, 0x617A29390F651C55ull,
    0xE39B4C7F52494ED7ull, 0xE0652D93329C2D7Aull, 0xC0C670B32354A1B6ull,
    0x14587E79FBCDC4C5ull, 0xA0A71CF53F3756D7ull, 0x60BC82F7A4098D03ull,
    0x3C88D92C7985C376ull, 0xBCF78A7236704411ull, 0x434B340D5336DED5ull,
    0xA02F99A6068497FAull, 0xCC453AC5366DF162ull, 0x2C8FE4BB9954790Bull,
    0x099F2121F6B2A99Dull, 0x5FB5B97ECB72C265ull, 0x2FDBBD8CD724F620ull,
    0x740605FD1087BE10ull, 0xA5FD84FA1339E8AEull, 0x403EA6CF65D06FFFull,
    0xA147D646D31D2499ull, 0x16CE27D16DC92FFCull, 0x5297A37BB07A4245ull,
    0x4C4B9B5EE6B75C6Bull, 0x27DB6831B868BE1Eull, 0xA3DC88ACD49179B3ull,
    0x75702049082BAE25ull, 0x57FD14660FD6FAA0ull, 0x498CFA0C558D0BFFull,
};

class AudioMicrocodeGolden : public RdramTest {};

TEST_F(AudioMicrocodeGolden, RandomTasksKeepTheirRecordedResults) {
    constexpr std::uint32_t kCases = sizeof(kGolden) / sizeof(kGolden[0]);
    const rsp::VectorPath chosen = rsp::vector_path();
    for (rsp::VectorPath path : {rsp::VectorPath::kScalar, rsp::VectorPath::kSse41, rsp::VectorPath::kAvx2}) {
        if (!rsp::set_vector_path(path)) continue;
        for (std::uint32_t seed = 0; seed < kCases; seed++) {
            random_task(rdram, seed + 1, 40 + static_cast<int>(seed % 5) * 20);
            const std::uint32_t result = aspMain(rdram);
            EXPECT_EQ(digest(rdram, result), kGolden[seed]) << rsp::vector_path_name(path) << ", case " << seed;
        }
    }
    rsp::set_vector_path(chosen);
}

}  // namespace asp_main_golden_test
}  // namespace
