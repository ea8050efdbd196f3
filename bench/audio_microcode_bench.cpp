// The audio microcode on one game frame per iteration. The frame's command list is the game's
// own: the synthesizer's frame builder writes it for 368 sample pairs (the game's frame at its
// output rate, built in chunks of at most 160 samples) with all 30 physical voices playing looped
// ADPCM waves at different pitches, pans and effect mixes, and the reverb on aux bus 0 (a preset
// of four sections, one with chorus and one with a low-pass filter). The list of the second
// frame is kept (the first starts every voice); each iteration copies the microcode data to data
// memory as the task runner does and runs aspMain over it, the voices' states in RDRAM going on
// from frame to frame. The argument is the vector path: the machine's best (AVX2 or SSE4.1) and
// the scalar path, the baseline, in the same run. percent_of_60Hz_frame is the thread's processor
// time per frame over 16.7 ms (the machine is shared: processor time, not wall time).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <random>
#include <vector>

#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recomp/rsp_tasks.hpp"
#include "recomp/sections.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "rsp/asp_main.hpp"
#include "rsp/vector_unit.hpp"
#include "support/audio_microcode.hpp"
#include "support/process_rdram.hpp"
#include "support/synth_units.hpp"

namespace {

using game::VoiceUpdate;

constexpr std::uint32_t kStackTop = 0x80100000;
constexpr std::uint32_t kConfig = 0x80400000, kSynth = 0x80400100, kCountWord = 0x80400200;
constexpr std::uint32_t kPreset = 0x80400400;
constexpr std::uint32_t kList = 0x80410000;
constexpr std::uint32_t kOutput = 0x00420000;  // physical
constexpr std::uint32_t kWaves = 0x80430000;   // wave tables, books, loops
constexpr std::uint32_t kSamples = 0x80440000;
constexpr std::uint32_t kDmaSetup = 0x80480000, kDma = 0x80480100, kHandler = 0x80480200, kPlayer = 0x80480300;
constexpr int kVoices = 30;
constexpr std::int32_t kFrameSamples = 368;
constexpr std::int32_t kRate = 22050;
constexpr std::uint32_t kWaveFrames = 600;  // 9-byte ADPCM frames per wave (16 samples each)

void dma_setup(std::uint8_t*, RegisterContext* ctx) { recomp::set_result(ctx, kDma); }
// The sample bytes stand where they are: their physical address.
void dma(std::uint8_t*, RegisterContext* ctx) { recomp::set_result(ctx, recomp::arg_u32(ctx, reg::a0) & 0x1FFFFFFF); }
void player_handler(std::uint8_t*, RegisterContext* ctx) { recomp::set_result(ctx, 1000000); }

struct GameFrame {
    std::uint8_t* rdram = nullptr;
    std::uint32_t list_bytes = 0;
    std::vector<std::uint8_t> microcode_data;
};

// The reverb: four sections over a line of 0.1 s; the second modulated, the last filtered.
void write_preset(std::uint8_t* rdram) {
    const game::EffectPreset preset(rdram, kPreset);
    preset.set_section_count(4);
    preset.set_length(2208);
    struct Section {
        std::int32_t input, output, feedback, feed_forward, gain, chorus_rate, chorus_depth, cutoff;
    };
    const Section sections[] = {
        {0, 368, 9830, -9830, 0, 0, 0, 0},
        {400, 880, 3276, -3276, 0x3FFF, 380, 20, 0},
        {920, 1536, 8000, -8000, 0, 0, 0, 0},
        {1600, 2176, 9830, -9830, 0x3FFF, 0, 0, 0x4000},
    };
    for (std::uint32_t i = 0; i < 4; i++) {
        const std::uint32_t at = preset.sections_address() + game::EffectPresetSection::kSize * i;
        const std::int32_t words[] = {sections[i].input * 2,  sections[i].output * 2,    sections[i].feedback,
                                      sections[i].feed_forward, sections[i].gain,          sections[i].chorus_rate,
                                      sections[i].chorus_depth, sections[i].cutoff};
        for (std::uint32_t w = 0; w < 8; w++) recomp::store_s32(rdram, at + 4 * w, words[w]);
    }
}

// Wave v: ADPCM frames of random nibbles with headers of its own book (order 2, 4 predictors,
// gentle coefficients), looping over its second half forever.
std::uint32_t write_wave(std::uint8_t* rdram, std::mt19937& random, int v) {
    const std::uint32_t wave = kWaves + 0x200 * static_cast<std::uint32_t>(v);
    const std::uint32_t book = wave + 0x20, loop = wave + 0x120;
    const std::uint32_t samples = kSamples + kWaveFrames * 9 * static_cast<std::uint32_t>(v);
    for (std::uint32_t f = 0; f < kWaveFrames; f++) {
        recomp::store_u8(rdram, samples + 9 * f, static_cast<std::uint8_t>(((2 + random() % 8) << 4) | (random() % 4)));
        for (std::uint32_t b = 1; b < 9; b++) recomp::store_u8(rdram, samples + 9 * f + b, static_cast<std::uint8_t>(random()));
    }
    const game::AdpcmBook b(rdram, book);
    b.set_order(2);
    b.set_predictors(4);
    for (std::uint32_t i = 0; i < 2 * 4 * 8; i++) {
        recomp::store_s16(rdram, b.table_address() + 2 * i, static_cast<std::int16_t>(static_cast<int>(random() % 2048) - 1024));
    }
    const game::WaveLoop l(rdram, loop);
    l.set_start(static_cast<std::int32_t>(kWaveFrames * 8));
    l.set_end(static_cast<std::int32_t>(kWaveFrames * 16 - 16));
    l.set_count(-1);
    const game::WaveTable w(rdram, wave);
    w.set_sample_data(samples);
    w.set_length(static_cast<std::int32_t>(kWaveFrames * 9));
    w.set_type(game::WaveTable::kAdpcm);
    w.set_loop(loop);
    w.set_book(book);
    return wave;
}

const GameFrame& game_frame() {
    static const GameFrame frame = [] {
        GameFrame f;
        f.rdram = test::process_rdram();
        std::uint8_t* rdram = f.rdram;
        RegisterContext ctx{};
        ctx.r[reg::sp] = recomp::sign_extend(kStackTop);
        test::map_synth_unit_handlers();
        recomp::map_function_at_vram(static_cast<std::int32_t>(kDmaSetup), dma_setup);
        recomp::map_function_at_vram(static_cast<std::int32_t>(kDma), dma);
        recomp::map_function_at_vram(static_cast<std::int32_t>(kHandler), player_handler);
        recomp::store_f64(rdram, game::kFrameUsecPerSecond, 1000000.0);
        recomp::store_f64(rdram, game::kRampUsecPerSecond, 1000000.0);
        recomp::store_f64(rdram, game::kPitchLimit, 1.99996);
        recomp::store_f32(rdram, game::kPitchLimitStored, 1.99996f);
        recomp::store_f64(rdram, game::kChorusDepthDivisor, 1000.0);
        for (std::uint32_t i = 0; i < 128; i++) {  // an equal-power pan curve
            recomp::store_s16(rdram, game::kEqualPowerTable + 2 * i, static_cast<std::int16_t>(32767 - 128 * i));
        }
        write_preset(rdram);

        recomp::call(rdram, &ctx, func_8008CDE0, game::kAudioHeap.address, game::kAudioHeapMemory.address, 0x3F000);
        const game::SynthConfig config(rdram, kConfig);
        config.set_physical_voices(kVoices);
        config.set_updates(128);
        config.set_dma_setup(kDmaSetup);
        config.set_heap(game::kAudioHeap);
        config.set_output_rate(kRate);
        config.set_effect_type(6);
        config.set_effect_parameters(kPreset);
        recomp::store_u32(rdram, game::kAudioLibraryGlobals, kSynth);
        recomp::call(rdram, &ctx, func_8008D8B0, kSynth, kConfig);
        const game::Synthesizer synth(rdram, kSynth);
        const game::AudioPlayer player(rdram, kPlayer);
        player.set_handler(kHandler);
        player.set_client_data(kPlayer);
        recomp::call(rdram, &ctx, func_80091060, kSynth, kPlayer);
        player.set_sample_time(0);

        std::mt19937 random(53);
        const std::uint32_t mixers = game::AuxBusUnit(rdram, synth.aux_buses()).sources();
        for (int v = 0; v < kVoices; v++) {
            const std::uint32_t wave = write_wave(rdram, random, v);
            const VoiceUpdate start(rdram, recomp::call<std::uint32_t>(rdram, &ctx, func_8008D5E0));
            start.set_time(0);
            start.set_type(VoiceUpdate::kStartWithParameters);
            start.set_unity_pitch(0);
            const game::StartUpdate parameters(rdram, start.address());
            parameters.set_pitch(0.5f + 1.4f * static_cast<float>(v) / kVoices);
            parameters.set_volume(static_cast<std::int16_t>(0x2000 + 0x100 * v));
            parameters.set_pan(static_cast<std::uint8_t>((v * 37) % 128));
            parameters.set_effect_mix(static_cast<std::uint8_t>(v % 2 == 0 ? 40 : 90));
            parameters.set_ramp(1000);
            parameters.set_wave_table(wave);
            const std::uint32_t mixer = recomp::load_u32(rdram, mixers + 4 * static_cast<std::uint32_t>(v));
            recomp::call(rdram, &ctx, func_8009C274, mixer, game::SynthUnit::kAddUpdate, start.address());
        }
        for (int built = 0; built < 2; built++) {
            const std::uint32_t end =
                recomp::call<std::uint32_t>(rdram, &ctx, func_8008D618, kList, kCountWord, kOutput, kFrameSamples);
            f.list_bytes = end - kList;
        }
        f.microcode_data = test::audio_microcode_data();
        return f;
    }();
    return frame;
}

void BM_GameAudioFrame(benchmark::State& state) {
    const GameFrame& frame = game_frame();
    const bool vector = state.range(0) != 0;
    rsp::VectorPath path = rsp::VectorPath::kScalar;
    if (vector) {
        path = rsp::vector_path_available(rsp::VectorPath::kAvx2) ? rsp::VectorPath::kAvx2 : rsp::VectorPath::kSse41;
    }
    if (!rsp::set_vector_path(path)) {
        state.SkipWithError("the processor has no vector path");
        return;
    }
    const auto thread_seconds = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
    };
    const double start = thread_seconds();
    for (auto _ : state) {
        for (std::uint32_t i = 0; i < frame.microcode_data.size(); i++) recomp::dmem_store_u8(i, frame.microcode_data[i]);
        test::set_audio_task_list(kList & 0x1FFFFFFF, frame.list_bytes);
        if (aspMain(frame.rdram) != 1) {
            state.SkipWithError("the frame's task failed");
            break;
        }
    }
    state.SetLabel(rsp::vector_path_name(path));
    state.counters["commands"] = frame.list_bytes / 8;
    state.counters["voices"] = kVoices;
    state.counters["sample_pairs"] = kFrameSamples;
    const double per_frame = (thread_seconds() - start) / static_cast<double>(state.iterations());
    state.counters["percent_of_60Hz_frame"] = 100.0 * per_frame * 60.0;
}
BENCHMARK(BM_GameAudioFrame)->ArgName("vector")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
