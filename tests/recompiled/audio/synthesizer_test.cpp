// The synthesizer over synthetic RDRAM: its creation and the unit graph it wires, the frame
// builder's player pass and chunks, the update and voice lists, and one voice of a known wave
// played through the command list and the audio microcode.
#include <cstdio>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "recomp/game_code.hpp"
#include "recomp/sections.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "rsp/asp_main.hpp"
#include "rsp/vector_unit.hpp"
#include "support/audio_microcode.hpp"
#include "support/staging.hpp"
#include "support/synth_units.hpp"
#include "support/test_rdram.hpp"

namespace {
namespace synthesizer_test {

using game::PhysicalVoice;
using game::SynthUnit;
using game::Synthesizer;
using game::VoiceUpdate;

constexpr std::uint32_t kConfig = 0x80400000, kSynth = 0x80400100, kCountWord = 0x80400200;
constexpr std::uint32_t kList = 0x80410000, kOutput = 0x00420000;  // the output as a physical address
constexpr std::uint32_t kWave = 0x80430000, kSamples = 0x80431000;
constexpr std::uint32_t kDmaSetup = 0x80480000, kDma = 0x80480100, kHandler = 0x80480200;
constexpr std::uint32_t kPlayerA = 0x80440000, kPlayerB = 0x80440100;
constexpr std::int32_t kRate = 22050;

std::vector<std::uint32_t> g_dma_state_words;
void fake_dma_setup(std::uint8_t*, RegisterContext* ctx) {
    g_dma_state_words.push_back(recomp::arg_u32(ctx, reg::a0));
    recomp::set_result(ctx, kDma);
}
// The sample bytes stand where they are: their physical address.
void fake_dma(std::uint8_t*, RegisterContext* ctx) { recomp::set_result(ctx, recomp::arg_u32(ctx, reg::a0) & 0x1FFFFFFF); }

struct HandlerRun {
    std::uint32_t node;
    std::int32_t parameter_samples;
    bool operator==(const HandlerRun&) const = default;
};
std::vector<HandlerRun> g_runs;
std::int32_t g_handler_usec;
std::vector<std::int32_t> g_handler_first_usecs;  // what the first runs return, before g_handler_usec
void fake_handler(std::uint8_t* rdram, RegisterContext* ctx) {
    g_runs.push_back({recomp::arg_u32(ctx, reg::a0), Synthesizer(rdram, kSynth).parameter_samples()});
    std::int32_t usec = g_handler_usec;
    if (!g_handler_first_usecs.empty()) {
        usec = g_handler_first_usecs.front();
        g_handler_first_usecs.erase(g_handler_first_usecs.begin());
    }
    recomp::set_result(ctx, usec);
}

struct Command {
    std::uint32_t w0, w1;
    bool operator==(const Command&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Command& c) {
    char text[32];
    std::snprintf(text, sizeof(text), "{%08X %08X}", c.w0, c.w1);
    return os << text;
}

class SynthesizerTest : public RdramTest {
protected:
    SynthesizerTest() {
        test::map_synth_unit_handlers();
        recomp::map_function_at_vram(static_cast<std::int32_t>(kDmaSetup), fake_dma_setup);
        recomp::map_function_at_vram(static_cast<std::int32_t>(kDma), fake_dma);
        recomp::map_function_at_vram(static_cast<std::int32_t>(kHandler), fake_handler);
        g_dma_state_words.clear();
        g_runs.clear();
        g_handler_usec = 1000000;
        recomp::store_f64(rdram, game::kFrameUsecPerSecond, 1000000.0);
        recomp::store_f64(rdram, game::kRampUsecPerSecond, 1000000.0);
        recomp::store_f64(rdram, game::kPitchLimit, 1.99996);
        recomp::store_f32(rdram, game::kPitchLimitStored, 1.99996f);
        config.set_physical_voices(3);
        config.set_updates(4);
        config.set_dma_setup(kDmaSetup);
        config.set_heap(game::kAudioHeap);
        config.set_output_rate(kRate);
        config.set_effect_type(0);
        init_heap(0x20000);
    }
    void init_heap(std::int32_t bytes) {
        recomp::call(rdram, &ctx, func_8008CDE0, game::kAudioHeap.address, game::kAudioHeapMemory.address, bytes);
    }
    void create() {
        recomp::store_u32(rdram, game::kAudioLibraryGlobals, kSynth);
        recomp::call(rdram, &ctx, func_8008D8B0, kSynth, kConfig);
    }
    std::uint32_t build(std::int32_t samples, std::uint32_t output = kOutput) {
        return recomp::call<std::uint32_t>(rdram, &ctx, func_8008D618, kList, kCountWord, output, samples);
    }
    std::vector<Command> commands(std::uint32_t end) const {
        std::vector<Command> list;
        for (std::uint32_t at = kList; at < end; at += 8) {
            list.push_back({recomp::load_u32(rdram, at), recomp::load_u32(rdram, at + 4)});
        }
        return list;
    }
    void add_player(std::uint32_t node, std::int32_t due) {
        const game::AudioPlayer player(rdram, node);
        player.set_handler(kHandler);
        player.set_client_data(node);
        recomp::call(rdram, &ctx, func_80091060, kSynth, node);
        player.set_sample_time(due);
    }
    std::vector<std::uint32_t> list_of(game::ListNode head) const {
        std::vector<std::uint32_t> items;
        for (std::uint32_t at = head.next(); at != 0 && items.size() < 64; at = game::ListNode(rdram, at).next()) {
            items.push_back(at);
        }
        return items;
    }
    PhysicalVoice voice(std::uint32_t i) const {
        return PhysicalVoice(rdram, recomp::load_u32(rdram, game::AuxBusUnit(rdram, synth.aux_buses()).sources() + 4 * i) -
                                        PhysicalVoice::kEnvelopeMixer);
    }

    game::SynthConfig config{rdram, kConfig};
    Synthesizer synth{rdram, kSynth};
    RegisterContext ctx = test::context_with_stack(kTestStackTop);
};

TEST_F(SynthesizerTest, CreationWiresOutputMainBusAuxBusAndEveryVoiceChain) {
    create();
    EXPECT_EQ(synth.players(), 0u);
    EXPECT_EQ(synth.chunk_limit(), 160);
    EXPECT_EQ(synth.output_rate(), kRate);
    EXPECT_EQ(synth.physical_voices(), 3);
    EXPECT_EQ(synth.aux_bus_count(), 1);
    EXPECT_EQ(synth.heap(), game::kAudioHeap);
    EXPECT_EQ(synth.current_samples(), 0);

    // The heap's first blocks, in creation order: output unit, aux bus and its table, main bus.
    const std::uint32_t heap = game::kAudioHeapMemory;
    EXPECT_EQ(synth.output_unit(), heap);
    EXPECT_EQ(synth.aux_buses(), heap + 0x20);
    EXPECT_EQ(synth.main_bus(), heap + 0x20 + 0x50 + 0x10);
    const game::SaveUnit output(rdram, synth.output_unit());
    EXPECT_EQ(output.unit().type(), SynthUnit::kOutput);
    EXPECT_EQ(output.unit().source(), synth.main_bus());
    const game::MainBusUnit main(rdram, synth.main_bus());
    ASSERT_EQ(main.source_count(), 1);
    EXPECT_EQ(recomp::load_u32(rdram, main.sources()), synth.aux_buses());
    const game::AuxBusUnit aux(rdram, synth.aux_buses());
    EXPECT_EQ(aux.source_count(), 3);
    EXPECT_EQ(aux.capacity(), 3);

    // The aux bus pulls the voices in creation order; the free list hands out the last first.
    std::vector<std::uint32_t> by_creation;
    for (std::uint32_t i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        const PhysicalVoice v = voice(i);
        by_creation.push_back(v.address());
        EXPECT_EQ(v.owner(), 0u);
        EXPECT_EQ(v.update_unit(), v.envelope_mixer().address());
        EXPECT_EQ(v.envelope_mixer().unit().source(), v.resampler().address());
        EXPECT_EQ(v.resampler().unit().source(), v.loader().address());
        EXPECT_EQ(v.loader().unit().source(), 0u);
        EXPECT_EQ(v.loader().unit().pull(), game::kLoaderAdpcmPull);
        EXPECT_EQ(v.loader().dma(), kDma);
        EXPECT_EQ(v.envelope_mixer().playing(), 0);
        EXPECT_EQ(v.resampler().ratio(), 1.0f);
        EXPECT_EQ(g_dma_state_words[i], v.loader().dma_state_address());
        if (i > 0) {
            EXPECT_EQ(v.address(), by_creation[i - 1] + PhysicalVoice::kSize);
        }
    }
    EXPECT_EQ(list_of(synth.free_voices()), (std::vector<std::uint32_t>{by_creation[2], by_creation[1], by_creation[0]}));
    EXPECT_TRUE(list_of(synth.allocated_voices()).empty());
    EXPECT_TRUE(list_of(synth.released_voices()).empty());

    // The update list hands out the last record first, each off the list.
    const std::uint32_t first = recomp::call<std::uint32_t>(rdram, &ctx, func_8008D5E0);
    const std::uint32_t second = recomp::call<std::uint32_t>(rdram, &ctx, func_8008D5E0);
    EXPECT_EQ(first, second + VoiceUpdate::kSize);
    EXPECT_EQ(VoiceUpdate(rdram, first).next(), 0u);
    recomp::call<std::uint32_t>(rdram, &ctx, func_8008D5E0);
    recomp::call<std::uint32_t>(rdram, &ctx, func_8008D5E0);
    EXPECT_EQ(recomp::call<std::uint32_t>(rdram, &ctx, func_8008D5E0), 0u);
    recomp::call(rdram, &ctx, func_8008D5C8, second);
    EXPECT_EQ(recomp::call<std::uint32_t>(rdram, &ctx, func_8008D5E0), second);
}

TEST_F(SynthesizerTest, AnEffectTypeBuildsTheEffectFromItsPresetBetweenAuxAndMainBus) {
    // One section; type 9 has no preset of its own and takes the fallback.
    const std::uint32_t preset_words[] = {1, 64, 0, 16, 0, 0x1000, 0x2000, 0, 0, 0};
    for (const auto& [type, preset] : {std::pair<int, std::uint32_t>{1, game::kEffectPresetType1},
                                       {5, game::kEffectPresetType5}, {9, game::kEffectPresetOther}}) {
        SCOPED_TRACE(type);
        init_heap(0x20000);
        for (std::uint32_t i = 0; i < 0x4000; i++) recomp::store_u8(rdram, game::kAudioHeapMemory + i, 0xA5);
        for (std::uint32_t i = 0; i < 10; i++) recomp::store_u32(rdram, preset + 4 * i, preset_words[i]);
        recomp::store_u32(rdram, preset + 4, 64 + static_cast<std::uint32_t>(type));  // tells the presets apart
        config.set_effect_type(static_cast<std::uint8_t>(type));
        create();
        const game::AuxBusUnit aux(rdram, synth.aux_buses());
        const game::EffectUnit effect = aux.effect();
        const game::MainBusUnit main(rdram, synth.main_bus());
        ASSERT_EQ(main.source_count(), 1);
        EXPECT_EQ(recomp::load_u32(rdram, main.sources()), effect.address());
        EXPECT_EQ(effect.unit().source(), aux.address());
        EXPECT_EQ(effect.unit().type(), SynthUnit::kEffect);
        EXPECT_EQ(effect.length(), 64 + type);
        EXPECT_EQ(effect.section_count(), 1);
        EXPECT_EQ(effect.input(), effect.line());
        bool zero = true;
        for (std::int32_t i = 0; i < effect.length(); i++) zero = zero && recomp::load_s16(rdram, effect.line() + 2 * i) == 0;
        EXPECT_TRUE(zero);
        const game::DelaySection section(rdram, effect.sections());
        EXPECT_EQ(section.output_tap(), 16);
        EXPECT_EQ(section.feed_forward(), 0x1000);
        EXPECT_EQ(section.gain(), 0x2000);
        EXPECT_EQ(section.resampler(), 0u);
        EXPECT_EQ(section.filter(), 0u);
    }
}

TEST_F(SynthesizerTest, AHeapTooSmallIsReportedAndGivesSilentFrames) {
    init_heap(0x60);
    testing::internal::CaptureStderr();
    create();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("has no room for the synthesizer"), std::string::npos) << err;
    add_player(kPlayerA, 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(build(184), kList);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(recomp::load_s32(rdram, kCountWord), 0);
    EXPECT_TRUE(g_runs.empty());
}

TEST_F(SynthesizerTest, ALibraryWordThatLeadsNowhereGivesAnEmptyList) {
    recomp::store_u32(rdram, game::kAudioLibraryGlobals, 0x3C1A8010);  // data bytes, not an address
    recomp::store_s32(rdram, kCountWord, 77);
    testing::internal::CaptureStderr();
    EXPECT_EQ(build(184), kList);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(recomp::load_s32(rdram, kCountWord), 0);
    EXPECT_EQ(recomp::call<std::uint32_t>(rdram, &ctx, func_8008D5E0), 0u);
}

TEST_F(SynthesizerTest, WithoutPlayersTheFrameIsEmptyAndReleasedVoicesStayReleased) {
    create();
    const std::uint32_t released = list_of(synth.free_voices())[0];
    recomp::call(rdram, &ctx, func_8008D530, kSynth, released);
    recomp::store_s32(rdram, kCountWord, 77);
    EXPECT_EQ(build(368), kList);
    EXPECT_EQ(recomp::load_s32(rdram, kCountWord), 0);
    EXPECT_EQ(synth.current_samples(), 0);
    EXPECT_EQ(list_of(synth.released_voices()), std::vector<std::uint32_t>{released});
    EXPECT_EQ(list_of(synth.free_voices()).size(), 2u);
}

TEST_F(SynthesizerTest, AFrameIsBuiltInChunksOfAtMost160Samples) {
    create();
    add_player(kPlayerA, 0);
    const std::uint32_t released = list_of(synth.free_voices())[0];
    recomp::call(rdram, &ctx, func_8008D530, kSynth, released);
    const std::uint32_t end = build(368);
    const std::vector<Command> list = commands(end);
    ASSERT_EQ(list.size(), 36u);
    EXPECT_EQ(recomp::load_s32(rdram, kCountWord), 36);
    EXPECT_EQ(synth.current_samples(), 368);
    // No voice plays: each chunk is the buses' and the output's own commands.
    const auto chunk = [](std::uint32_t n, std::uint32_t out) {
        return std::vector<Command>{{0x07000000, 0},          {0x02000440, 2 * n},      {0x02000580, 2 * n},
                                    {0x020006C0, 2 * n},      {0x02000800, 2 * n},      {0x08000000, 2 * n},
                                    {0x0C007FFF, 0x06C00440}, {0x0C007FFF, 0x08000580}, {0x08000000, 2 * n},
                                    {0x0D000000, 0x04400580}, {0x08000000, 4 * n},      {0x06000000, out}};
    };
    std::vector<Command> expected = chunk(160, kOutput);
    for (const auto& more : {chunk(160, kOutput + 640), chunk(48, kOutput + 1280)}) {
        expected.insert(expected.end(), more.begin(), more.end());
    }
    EXPECT_EQ(list, expected);
    // Released voices are free again after the frame.
    EXPECT_TRUE(list_of(synth.released_voices()).empty());
    EXPECT_EQ(list_of(synth.free_voices())[0], released);
}

TEST_F(SynthesizerTest, DuePlayersRunBeforeTheFrameAtTheirTimeCutTo16) {
    create();
    synth.set_current_samples(0);
    add_player(kPlayerA, 1029);
    add_player(kPlayerB, 1029);  // added last: first in the list
    g_handler_usec = 1000000;
    build(1100);
    EXPECT_EQ(g_runs, (std::vector<HandlerRun>{{kPlayerB, 1024}, {kPlayerA, 1024}}));
    EXPECT_EQ(game::AudioPlayer(rdram, kPlayerA).sample_time(), 1029 + kRate);

    // A player that asks again within the frame runs again: 1000 us is 22 samples at this rate.
    g_runs.clear();
    create();
    add_player(kPlayerA, 0);
    g_handler_usec = 1000;
    build(64);
    EXPECT_EQ(g_runs, (std::vector<HandlerRun>{{kPlayerA, 0}, {kPlayerA, 16}, {kPlayerA, 32}}));
    EXPECT_EQ(synth.parameter_samples(), 64);
    EXPECT_EQ(game::AudioPlayer(rdram, kPlayerA).sample_time(), 66);
}

TEST_F(SynthesizerTest, MicrosecondsBecomeSamplesInStepsOf16) {
    create();
    for (const auto& [usec, samples] : {std::pair<int, int>{0, 0}, {1000, 16}, {10000, 208}, {1000000, 22048}}) {
        EXPECT_EQ(recomp::call<std::int32_t>(rdram, &ctx, func_8008D4D8, kSynth, usec), samples) << usec;
    }
    // A one-second constant of zero or not finite (game data never set) gives no time at all.
    for (const double per_second : {0.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
        recomp::store_f64(rdram, game::kRampUsecPerSecond, per_second);
        EXPECT_EQ(recomp::call<std::int32_t>(rdram, &ctx, func_8008D4D8, kSynth, 1000), 0) << per_second;
    }
}

// A period the synthesizer cannot time (the game's one-second constant unset) ends the frame's
// player pass: each frame runs such a player once, and the frame is still built.
TEST_F(SynthesizerTest, APeriodWithoutASampleTimeEndsThePlayerPassOfTheFrame) {
    for (const double per_second : {0.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
        SCOPED_TRACE(per_second);
        recomp::store_f64(rdram, game::kFrameUsecPerSecond, per_second);
        g_runs.clear();
        create();
        add_player(kPlayerA, 0);
        g_handler_usec = 1000;
        ::testing::internal::CaptureStderr();
        const std::uint32_t first = build(64);
        const std::uint32_t second = build(64);
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(g_runs.size(), 2u) << "once per frame";
        EXPECT_EQ(game::AudioPlayer(rdram, kPlayerA).sample_time(), 0);
        EXPECT_GT(first, kList) << "the frame's commands are still written";
        EXPECT_GT(second, kList);
    }
}

// A player whose next run lies less than a sample ahead (a few microseconds: its next event is
// that near) is due again at once and runs again in the same pass, as often as it asks, as the
// game's pass has it; nothing is reported.
TEST_F(SynthesizerTest, APlayerDueAgainAtOnceRunsAgainInTheSamePass) {
    create();
    add_player(kPlayerA, 0);
    g_handler_first_usecs = {8, 0};
    g_handler_usec = 1000000;
    ::testing::internal::CaptureStderr();
    build(64);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(g_runs, (std::vector<HandlerRun>{{kPlayerA, 0}, {kPlayerA, 0}, {kPlayerA, 0}}));
    EXPECT_EQ(game::AudioPlayer(rdram, kPlayerA).sample_time(), kRate);
}

// A player that never moves its time on (or moves it back) would hold the frame for ever: the
// pass ends after its bound of runs, reported once, and the frame is still built.
TEST_F(SynthesizerTest, APlayerThatNeverMovesItsTimeOnEndsThePassAtItsBound) {
    for (const std::int32_t usec : {0, -5000}) {
        SCOPED_TRACE(usec);
        g_runs.clear();
        create();
        add_player(kPlayerA, 0);
        g_handler_usec = usec;
        ::testing::internal::CaptureStderr();
        const std::uint32_t end = build(64);
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(g_runs.size(), 4096u);
        EXPECT_GT(end, kList) << "the frame's commands are still written";
    }
}

// One voice of a raw wave whose samples are 64 x (i + 1), started at unity pitch, full left,
// dry only: past the first 8 samples (the envelope's first block rises from the current volume),
// the left channel is the wave at half volume and the right channel is silent.
TEST_F(SynthesizerTest, OneVoiceOfAKnownWavePlaysThroughTheMicrocode) {
    config.set_physical_voices(1);
    create();
    // Pan 0: left gain 16386, right gain 0; effect mix 1: dry 0x7FFF, wet 0.
    for (std::uint32_t i = 0; i < 128; i++) recomp::store_s16(rdram, game::kEqualPowerTable + 2 * i, 0);
    recomp::store_s16(rdram, game::kEqualPowerTable, 16386);
    recomp::store_s16(rdram, game::kEqualPowerTable + 2, 0x7FFF);
    constexpr std::int32_t kWaveSamples = 400, kFrame = 200;
    for (std::int32_t i = 0; i < kWaveSamples; i++) recomp::store_s16(rdram, kSamples + 2 * i, static_cast<std::int16_t>(64 * (i + 1)));
    const game::WaveTable wave(rdram, kWave);
    wave.set_sample_data(kSamples);
    wave.set_length(2 * kWaveSamples);
    wave.set_type(game::WaveTable::kRaw16);
    wave.set_loop(0);

    // The start update, as the voice operations queue it.
    const PhysicalVoice v = voice(0);
    const VoiceUpdate start(rdram, recomp::call<std::uint32_t>(rdram, &ctx, func_8008D5E0));
    start.set_time(0);
    start.set_type(VoiceUpdate::kStartWithParameters);
    start.set_unity_pitch(1);
    const game::StartUpdate parameters(rdram, start.address());
    parameters.set_pitch(1.0f);
    parameters.set_volume(0x7FFF);
    parameters.set_pan(0);
    parameters.set_effect_mix(1);
    parameters.set_ramp(0);
    parameters.set_wave_table(kWave);
    recomp::call(rdram, &ctx, func_8009C274, v.update_unit(), SynthUnit::kAddUpdate, start.address());
    add_player(kPlayerA, 0);

    const std::uint32_t end = build(kFrame);
    EXPECT_EQ(v.envelope_mixer().left_target(), 16384);
    EXPECT_EQ(v.envelope_mixer().right_target(), 0);
    EXPECT_EQ(v.envelope_mixer().updates(), 0u);
    EXPECT_EQ(v.resampler().unity(), 1);
    EXPECT_EQ(v.loader().sample(), kFrame);

    std::memset(recomp::rsp_dmem, 0, sizeof(recomp::rsp_dmem));
    test::load_audio_microcode_data();
    test::set_audio_task_list(kList & 0x1FFFFFFF, end - kList);
    ASSERT_EQ(aspMain(rdram), 1u);
    std::vector<std::int16_t> left, right, expected;
    for (std::int32_t i = 0; i < kFrame; i++) {
        left.push_back(recomp::load_s16(rdram, recomp::physical_to_kseg0(kOutput) + 4 * i));
        right.push_back(recomp::load_s16(rdram, recomp::physical_to_kseg0(kOutput) + 4 * i + 2));
        expected.push_back(static_cast<std::int16_t>(32 * (i + 1)));
    }
    EXPECT_EQ(right, std::vector<std::int16_t>(kFrame, 0));
    EXPECT_EQ(std::vector<std::int16_t>(left.begin() + 8, left.end()),
              std::vector<std::int16_t>(expected.begin() + 8, expected.end()));
    for (int i = 0; i < 8; i++) EXPECT_GE(left[i], expected[i]) << i;
}

}  // namespace synthesizer_test
}  // namespace
