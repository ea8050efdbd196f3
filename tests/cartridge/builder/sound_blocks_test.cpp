// The cartridge's sound files read by the game's audio code: the bank files set up over their
// sample data, the sequence file's entries turned into ROM addresses and its tune read by the
// compact sequence reader.
#include <vector>

#include <gtest/gtest.h>

#include "cartridge_fixture.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_functions.hpp"
#include "support/cartridge/rom_map.hpp"

namespace {

using namespace test::cartridge;
using game::Bank;
using game::BankFile;
using game::Instrument;
using game::Sound;
using game::WaveTable;

constexpr std::uint32_t kFile = 0x80400000;  // where the start-up's heap block would be

class SoundBlocksTest : public CartridgeBlocksTest {
protected:
    // The bank file loaded and set up as the audio start-up does; its first instrument.
    Instrument set_up_bank(const RomBlock& file, const RomBlock& samples) {
        load(file, kFile);
        recomp::call(rdram, &ctx, func_8008CF84, kFile, samples.rom);
        const Bank bank(rdram, recomp::load_u32(rdram, BankFile(rdram, kFile).banks_address()));
        EXPECT_EQ(bank.flags(), 1) << "the bank was not set up";
        return Instrument(rdram, bank.instruments());
    }
};

TEST_F(SoundBlocksTest, TheMusicBankSetsUpOverItsLoopedTone) {
    const Instrument instrument = set_up_bank(rom::kMusicBank, rom::kMusicSamples);
    ASSERT_EQ(instrument.sound_count(), 1);
    const Sound sound(rdram, instrument.sounds());
    EXPECT_EQ(sound.flags(), 1);
    const WaveTable wave(rdram, sound.wave_table());
    EXPECT_EQ(wave.type(), WaveTable::kRaw16);
    EXPECT_EQ(wave.sample_data(), rom::kMusicSamples.rom);
    ASSERT_NE(wave.loop(), 0u);
    const game::WaveLoop loop(rdram, wave.loop());
    EXPECT_EQ(loop.count(), -1);
    EXPECT_EQ(2 * loop.end(), wave.length());
    // The samples it names are a tone in the ROM, not silence.
    const std::vector<std::uint8_t> samples = rom_bytes(wave.sample_data(), static_cast<std::uint32_t>(wave.length()));
    int peak = 0;
    for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
        peak = std::max(peak, std::abs(static_cast<int>(static_cast<std::int16_t>(samples[i] << 8 | samples[i + 1]))));
    }
    EXPECT_GT(peak, 8000);
}

TEST_F(SoundBlocksTest, TheEffectsBankHasASoundForEveryEffectId) {
    const Instrument instrument = set_up_bank(rom::kSfxBank, rom::kSfxSamples);
    EXPECT_EQ(instrument.sound_count(), 64);
    for (std::uint32_t i = 0; i < 64; i++) {
        const Sound sound(rdram, recomp::load_u32(rdram, instrument.sounds_address() + 4 * i));
        EXPECT_EQ(WaveTable(rdram, sound.wave_table()).sample_data(), rom::kSfxSamples.rom) << i;
    }
}

TEST_F(SoundBlocksTest, TheSequenceFilesTuneLoopsForEverOnTrackZero) {
    const std::uint32_t file = 0x80410000, data = 0x80420000, seq = 0x80430000, event = 0x80430200, delta = 0x80430300;
    load(rom::kSequenceFile, file);
    recomp::call(rdram, &ctx, func_8008D088, file, rom::kSequenceFile.rom);
    ASSERT_EQ(game::SequenceFile(rdram, file).count(), 1);
    const game::SequenceEntry entry = game::SequenceEntry::element(rdram, file + game::SequenceFile::kSize, 0);
    ASSERT_GE(entry.offset(), rom::kSequenceFile.rom);
    const std::vector<std::uint8_t> tune = rom_bytes(entry.offset(), static_cast<std::uint32_t>(entry.length()));
    ASSERT_TRUE(recomp::copy_to_rdram(rdram, data, tune.data(), tune.size()));

    recomp::call(rdram, &ctx, func_8008E3DC, seq, data);
    EXPECT_EQ(game::CompactSequence(rdram, seq).track_mask(), 1u);
    std::vector<int> types, keys;
    std::uint32_t tempo = 0;
    for (int i = 0; i < 40 && recomp::call<std::int32_t>(rdram, &ctx, func_8008E7CC, seq, delta) == 1; i++) {
        recomp::call(rdram, &ctx, func_8008E0E4, seq, event);
        const game::MidiEvent e(rdram, event);
        types.push_back(game::AudioEvent(rdram, event).type());
        if (types.back() == game::CompactSequence::kTempo) {
            tempo = std::uint32_t{e.tempo(0)} << 16 | std::uint32_t{e.tempo(1)} << 8 | e.tempo(2);
        }
        if (types.back() == game::CompactSequence::kChannelMessage && (e.status() & 0xF0) == 0x90) {
            keys.push_back(e.data1());
            EXPECT_EQ(e.duration(), 48u);
        }
    }
    EXPECT_EQ(tempo, 500000u);
    ASSERT_GE(types.size(), 4u);
    EXPECT_EQ(types[0], game::CompactSequence::kTempo);
    EXPECT_EQ(types[2], game::CompactSequence::kLoopStart);
    // The loop end goes back for ever: the eight notes come round again and the sequence never ends.
    const std::vector<int> tune_keys = {60, 62, 64, 65, 67, 65, 64, 62};
    ASSERT_GE(keys.size(), 16u);
    EXPECT_EQ(std::vector<int>(keys.begin(), keys.begin() + 8), tune_keys);
    EXPECT_EQ(std::vector<int>(keys.begin() + 8, keys.begin() + 16), tune_keys);
    EXPECT_EQ(std::count(types.begin(), types.end(), game::CompactSequence::kSequenceEnd), 0);
}

}  // namespace
