// The cartridge's tone heard through the game's synthesizer and audio microcode with the
// cartridge's own tables: its pan and ramp tables, its reverb preset, its microcode data and one
// voice of its music bank, rendered to samples as an audio task would.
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

using namespace test::cartridge;
using game::PhysicalVoice;
using game::VoiceUpdate;

constexpr std::uint32_t kConfig = 0x80400000, kSynth = 0x80400100, kCountWord = 0x80400200;
constexpr std::uint32_t kFile = 0x80410000, kList = 0x80420000, kOutput = 0x00430000;
constexpr std::uint32_t kDmaSetup = 0x80480000, kDma = 0x80480100;
constexpr std::int32_t kRate = 22050, kFrame = 184, kFrames = 4;
constexpr std::uint32_t kMicrocodeDataBytes = 0xF80;

constexpr std::uint32_t kPlayer = 0x80440000, kHandler = 0x80480200;

void fake_dma_setup(std::uint8_t*, RegisterContext* ctx) { recomp::set_result(ctx, kDma); }
// A player that asks for nothing more this second (the sequence player's place).
void idle_handler(std::uint8_t*, RegisterContext* ctx) { recomp::set_result(ctx, 1000000); }
// Sample data stands in RDRAM at the physical address of its ROM offset.
void fake_dma(std::uint8_t*, RegisterContext* ctx) { recomp::set_result(ctx, recomp::arg_u32(ctx, reg::a0) & 0x1FFFFFFF); }

class SoundPathTest : public CartridgeBlocksTest {
protected:
    void SetUp() override {
        load(boot_segment());
        test::map_synth_unit_handlers();
        recomp::map_function_at_vram(static_cast<std::int32_t>(kDmaSetup), fake_dma_setup);
        recomp::map_function_at_vram(static_cast<std::int32_t>(kDma), fake_dma);
        recomp::map_function_at_vram(static_cast<std::int32_t>(kHandler), idle_handler);
        load(rom::kMusicSamples, recomp::physical_to_kseg0(rom::kMusicSamples.rom));
    }
};

TEST_F(SoundPathTest, TheMusicBanksToneIsHeardOnBothSidesThroughTheRoomReverb) {
    const game::SynthConfig config(rdram, kConfig);
    config.set_voices(1);
    config.set_physical_voices(1);
    config.set_updates(8);
    config.set_dma_setup(kDmaSetup);
    config.set_heap(game::kAudioHeap);
    config.set_output_rate(kRate);
    config.set_effect_type(1);  // the start-up's: the room preset
    recomp::call(rdram, &ctx, func_8008CDE0, game::kAudioHeap, game::kAudioHeapMemory, 260000);
    recomp::store_u32(rdram, game::kAudioLibraryGlobals, kSynth);
    recomp::call(rdram, &ctx, func_8008D8B0, kSynth, kConfig);

    load(rom::kMusicBank, kFile);
    recomp::call(rdram, &ctx, func_8008CF84, kFile, rom::kMusicSamples.rom);
    const game::Bank bank(rdram, recomp::load_u32(rdram, game::BankFile(rdram, kFile).banks_address()));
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

    int peak_left = 0, peak_right = 0;
    for (int f = 0; f < kFrames; f++) {
        const std::uint32_t end = recomp::call<std::uint32_t>(rdram, &ctx, func_8008D618, kList, kCountWord, kOutput, kFrame);
        // The task as the runtime prepares it: the cartridge's microcode data, then the list.
        std::memset(recomp::rsp_dmem, 0, sizeof(recomp::rsp_dmem));
        for (std::uint32_t i = 0; i < kMicrocodeDataBytes; i++) {
            rsp::dmem_store_u8(i, recomp::load_u8(rdram, game::kAudioMicrocodeData + i));
        }
        const std::uint32_t list[2] = {kList & 0x1FFFFFFF, end - kList};
        for (std::uint32_t w = 0; w < 2; w++) {
            for (std::uint32_t b = 0; b < 4; b++) rsp::dmem_store_u8(0xFF0 + 4 * w + b, static_cast<std::uint8_t>(list[w] >> (24 - 8 * b)));
        }
        ASSERT_EQ(aspMain(rdram), 1u) << "frame " << f;
        for (std::int32_t i = 0; i < kFrame; i++) {
            peak_left = std::max(peak_left, std::abs(int{recomp::load_s16(rdram, recomp::physical_to_kseg0(kOutput) + 4 * i)}));
            peak_right = std::max(peak_right, std::abs(int{recomp::load_s16(rdram, recomp::physical_to_kseg0(kOutput) + 4 * i + 2)}));
        }
    }
    // A 12,000-peak tone at full volume, centred (the equal-power gain of about 0.7 each side).
    EXPECT_GT(peak_left, 4000);
    EXPECT_LT(peak_left, 20000);
    EXPECT_NEAR(peak_left, peak_right, peak_left / 8);
}

}  // namespace
