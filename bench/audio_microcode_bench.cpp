// One audio frame per iteration: the microcode data copied to data memory as the task runner
// does, then aspMain over a 16-voice frame list (ADPCM decode, resample, envelope mixer per
// voice; mix, filter, interleave and save).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "recomp/rdram.hpp"
#include "recomp/rsp_tasks.hpp"
#include "rsp/asp_main.hpp"
#include "support/audio_microcode.hpp"
#include "support/process_rdram.hpp"

namespace {

constexpr std::uint32_t kBase = 0x300000;
constexpr std::uint32_t kListPhys = 0x200000;

void BM_AudioFrame(benchmark::State& state) {
    std::uint8_t* rdram = test::process_rdram();
    std::mt19937 random(7);
    for (std::uint32_t i = 0; i < 0x1000; i++) {
        recomp::store_u8(rdram, recomp::physical_to_kseg0(kBase + i), static_cast<std::uint8_t>(random()));
    }
    for (std::uint32_t i = 0; i < 64; i++) {  // a gentle book: small coefficients
        recomp::store_u8(rdram, recomp::physical_to_kseg0(kBase + 0x1000 + i), static_cast<std::uint8_t>(i % 2 ? random() % 64 : 0));
    }
    const int voices = static_cast<int>(state.range(0));
    const test::AudioCommandList list = test::audio_frame_list(voices, kBase);
    list.stage(rdram, recomp::physical_to_kseg0(kListPhys));
    const std::vector<std::uint8_t> data = test::audio_microcode_data();
    for (auto _ : state) {
        for (std::uint32_t i = 0; i < data.size(); i++) recomp::dmem_store_u8(i, data[i]);
        test::set_audio_task_list(kListPhys, list.bytes());
        benchmark::DoNotOptimize(aspMain(rdram));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AudioFrame)->Arg(4)->Arg(16);

}  // namespace

BENCHMARK_MAIN();
