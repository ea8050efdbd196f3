// The cartridge's music heard through the game's synthesizer and audio microcode with the
// cartridge's own tables: its pan and ramp tables, its reverb preset, its microcode data and its
// music bank, rendered to samples as an audio task would: one voice of the bank's tone, then each
// music number's piece played by the game's compact sequence player.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "cartridge_fixture.hpp"
#include "recomp/game_code.hpp"
#include "recomp/sections.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "rsp/asp_main.hpp"
#include "rsp/vector_unit.hpp"
#include "support/cartridge/rom_map.hpp"
#include "support/synth_units.hpp"

namespace {
namespace sound_path_test {

using namespace test::cartridge;
using game::PhysicalVoice;
using game::VoiceUpdate;

constexpr std::uint32_t kConfig = 0x80400000, kSynth = 0x80400100, kCountWord = 0x80400200;
constexpr std::uint32_t kFile = 0x80410000, kList = 0x80420000, kOutput = 0x00430000;
constexpr std::uint32_t kDmaSetup = 0x80480000, kDma = 0x80480100;
constexpr std::int32_t kRate = 22050, kFrame = 184, kFrames = 4;
constexpr std::uint32_t kMicrocodeDataBytes = 0xF80;
// The level (about the mean, in sample units of full scale 32,768) that playing music keeps above:
// a fortieth of full scale, some 32 dB below it.
constexpr double kAudibleRms = 800;

constexpr std::uint32_t kPlayer = 0x80440000, kHandler = 0x80480200;
constexpr std::uint32_t kSequencePlayer = 0x80440100, kPlayerConfig = 0x80440200, kSequence = 0x80440300;
// The sequence file behind the music samples, which stand at the physical address of their ROM offset.
constexpr std::uint32_t kSequenceFile = 0x80620000, kSequenceData = 0x80460000;
constexpr std::uint32_t kCompactHandler = 0x800096CC;  // the compact sequence player's handler, as creation stores it

void fake_dma_setup(std::uint8_t*, RegisterContext* ctx) { recomp::set_result(ctx, kDma); }
// A player that asks for nothing more this second (the sequence player's place).
void idle_handler(std::uint8_t*, RegisterContext* ctx) { recomp::set_result(ctx, 1000000); }
// Sample data stands in RDRAM at the physical address of its ROM offset.
void fake_dma(std::uint8_t*, RegisterContext* ctx) { recomp::set_result(ctx, recomp::arg_u32(ctx, reg::a0) & 0x1FFFFFFF); }

// What a stretch of stereo output holds, per side: its level about its mean (0 for silence and
// for a stuck value), its peak, and how much it moves from one sample to the next against that
// level (a tune of notes below 2 kHz stays well below 0.5; noise or garbage comes near 1.4).
struct Level {
    double rms[2] = {}, peak[2] = {}, roughness[2] = {};
};

class SoundPathTest : public CartridgeBlocksTest {
protected:
    void SetUp() override {
        load(boot_segment());
        test::map_synth_unit_handlers();
        recomp::map_function_at_vram(static_cast<std::int32_t>(kDmaSetup), fake_dma_setup);
        recomp::map_function_at_vram(static_cast<std::int32_t>(kDma), fake_dma);
        recomp::map_function_at_vram(static_cast<std::int32_t>(kHandler), idle_handler);
        recomp::map_function_at_vram(static_cast<std::int32_t>(kCompactHandler), __CSPVoiceHandler);
        load(rom::kMusicSamples, recomp::physical_to_kseg0(rom::kMusicSamples.rom));
    }

    // The synthesizer as the start-up configures it (fewer voices where one is enough), the music
    // bank set up beside it; the bank.
    game::Bank set_up(std::int32_t voices) {
        const game::SynthConfig config(rdram, kConfig);
        config.set_voices(voices);
        config.set_physical_voices(voices);
        config.set_updates(voices == 1 ? 8 : 128);
        config.set_dma_setup(kDmaSetup);
        config.set_heap(game::kAudioHeap);
        config.set_output_rate(kRate);
        config.set_effect_type(1);  // the start-up's: the room preset
        recomp::call(rdram, &ctx, func_8008CDE0, game::kAudioHeap.address, game::kAudioHeapMemory.address, 260000);
        recomp::store_u32(rdram, game::kAudioLibraryGlobals, kSynth);
        recomp::call(rdram, &ctx, func_8008D8B0, kSynth, kConfig);
        load(rom::kMusicBank, kFile);
        recomp::call(rdram, &ctx, func_8008CF84, kFile, rom::kMusicSamples.rom);
        return game::Bank(rdram, recomp::load_u32(rdram, game::BankFile(rdram, kFile).banks_address()));
    }

    // Builds frames of frame_samples sample pairs and runs each through the audio microcode; the
    // output of the frames from measure_from on.
    Level render(int frames, std::int32_t frame_samples, int measure_from) {
        double sum[2] = {}, squares[2] = {}, moves[2] = {}, last[2] = {};
        Level level;
        std::int64_t n = 0;
        for (int f = 0; f < frames; f++) {
            const std::uint32_t end = recomp::call<std::uint32_t>(rdram, &ctx, func_8008D618, kList, kCountWord, kOutput, frame_samples);
            // The task as the runtime prepares it: the cartridge's microcode data, then the list.
            std::memset(recomp::rsp_dmem, 0, sizeof(recomp::rsp_dmem));
            for (std::uint32_t i = 0; i < kMicrocodeDataBytes; i++) {
                rsp::dmem_store_u8(i, recomp::load_u8(rdram, game::kAudioMicrocodeData + i));
            }
            const std::uint32_t list[2] = {kList & 0x1FFFFFFF, end - kList};
            for (std::uint32_t w = 0; w < 2; w++) {
                for (std::uint32_t b = 0; b < 4; b++) rsp::dmem_store_u8(0xFF0 + 4 * w + b, static_cast<std::uint8_t>(list[w] >> (24 - 8 * b)));
            }
            EXPECT_EQ(aspMain(rdram), 1u) << "frame " << f;
            for (std::int32_t i = 0; i < frame_samples; i++) {
                for (int side = 0; side < 2; side++) {
                    const double v = recomp::load_s16(rdram, recomp::physical_to_kseg0(kOutput) + 4 * static_cast<std::uint32_t>(i) + 2 * side);
                    if (f >= measure_from) {
                        sum[side] += v;
                        squares[side] += v * v;
                        moves[side] += (v - last[side]) * (v - last[side]);
                        level.peak[side] = std::max(level.peak[side], std::abs(v));
                    }
                    last[side] = v;
                }
                n += f >= measure_from ? 1 : 0;
            }
        }
        for (int side = 0; side < 2; side++) {
            const double mean = sum[side] / static_cast<double>(n);
            level.rms[side] = std::sqrt(std::max(0.0, squares[side] / static_cast<double>(n) - mean * mean));
            level.roughness[side] = level.rms[side] > 0 ? std::sqrt(moves[side] / static_cast<double>(n)) / level.rms[side] : 0.0;
        }
        return level;
    }
};

TEST_F(SoundPathTest, TheMusicBanksToneIsHeardOnBothSidesThroughTheRoomReverb) {
    const game::Bank bank = set_up(1);
    const game::Sound sound(rdram, game::Instrument(rdram, bank.instruments()).sounds());

    // The start a note of the tune makes: its wave at its own pitch, full volume, centred, a little
    // of it into the reverb.
    const game::Synthesizer synth(rdram, kSynth);
    const PhysicalVoice voice(rdram, recomp::load_u32(rdram, game::AuxBusUnit(rdram, synth.aux_buses()).sources()) -
                                         PhysicalVoice::kEnvelopeMixer);
    const VoiceUpdate start(rdram, recomp::call<std::uint32_t>(rdram, &ctx, func_8008D5E0));
    start.set_time(0);
    start.set_type(VoiceUpdate::kStartWithParameters);
    start.set_unity_pitch(1);
    const game::StartUpdate parameters(rdram, start.address());
    parameters.set_pitch(1.0f);
    parameters.set_volume(0x7FFF);
    parameters.set_pan(64);
    parameters.set_effect_mix(16);
    parameters.set_ramp(0);
    parameters.set_wave_table(sound.wave_table());
    recomp::call(rdram, &ctx, func_8009C274, voice.update_unit(), game::SynthUnit::kAddUpdate, start.address());
    const game::AudioPlayer player(rdram, kPlayer);
    player.set_handler(kHandler);
    player.set_client_data(kPlayer);
    recomp::call(rdram, &ctx, func_80091060, kSynth, kPlayer);
    player.set_sample_time(0);

    const Level level = render(kFrames, kFrame, 0);
    const double peak_left = level.peak[0], peak_right = level.peak[1];
    // A 24,000-peak tone at full volume, centred (the equal-power gain of about 0.7 each side).
    EXPECT_GT(peak_left, 4000);
    EXPECT_LT(peak_left, 20000);
    EXPECT_NEAR(peak_left, peak_right, peak_left / 8);
}

// Each music number's piece as the music player starts it: the compact sequence player created
// as the start-up creates it, given the music bank, the sequence set up from its bytes in the ROM,
// then play; three seconds of frames of the audio manager's size. From the second second on the
// output is a tune at a fair level on both sides: not silent nor stuck, not clipped, not noise.
class MusicPathTest : public SoundPathTest, public ::testing::WithParamInterface<std::int16_t> {};

TEST_P(MusicPathTest, TheMusicNumbersPieceIsHeardThroughTheGamesSequencePlayer) {
    constexpr std::int32_t kFrameSamples = 368;  // 22,050 pairs a second in frames of the console's 60 Hz
    constexpr int kSeconds = 3, kFramesPerSecond = 60;
    const std::int16_t number = GetParam();
    const game::Bank bank = set_up(30);
    const game::SequencePlayerConfig config(rdram, kPlayerConfig);
    config.set_max_voices(30);
    config.set_max_events(128);
    config.set_channels(16);
    config.set_debug_flags(7);
    config.set_heap(game::kAudioHeap);
    recomp::call(rdram, &ctx, func_80009560, kSequencePlayer, kPlayerConfig);
    recomp::call(rdram, &ctx, func_8008DD20, kSequencePlayer, bank.address());

    load(rom::kSequenceFile, kSequenceFile);
    recomp::call(rdram, &ctx, func_8008D088, kSequenceFile, rom::kSequenceFile.rom);
    const game::SequenceEntry entry =
        game::SequenceEntry::element(rdram, kSequenceFile + game::SequenceFile::kSize, std::uint32_t(number));
    const std::vector<std::uint8_t> bytes = rom_bytes(entry.offset(), static_cast<std::uint32_t>(entry.length()));
    ASSERT_TRUE(recomp::copy_to_rdram(rdram, kSequenceData, bytes.data(), bytes.size()));
    recomp::call(rdram, &ctx, func_8008E3DC, kSequence, kSequenceData);
    recomp::call(rdram, &ctx, func_8008E940, kSequencePlayer, kSequence);
    recomp::call(rdram, &ctx, func_8008DE10, kSequencePlayer, 20000);  // the music player's volume
    recomp::call(rdram, &ctx, func_8008DE50, kSequencePlayer);

    const Level level = render(kSeconds * kFramesPerSecond, kFrameSamples, kFramesPerSecond);
    EXPECT_EQ(game::SequencePlayer(rdram, kSequencePlayer).state(), game::SequencePlayer::kPlaying);
    for (int side = 0; side < 2; side++) {
        EXPECT_GT(level.rms[side], kAudibleRms) << "side " << side;
        EXPECT_LT(level.peak[side], 32000) << "side " << side << " clips";
        EXPECT_LT(level.roughness[side], 0.5) << "side " << side;
    }
}

// The first tune (the stages' and every other number's), the menu's, the title's and mode 140's.
INSTANTIATE_TEST_SUITE_P(MusicNumbers, MusicPathTest, ::testing::Values(0, 9, 17, 52));

}  // namespace sound_path_test
}  // namespace
