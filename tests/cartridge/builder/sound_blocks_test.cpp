// The cartridge's sound files read by the game's audio code: the bank files set up over their
// sample data, the sequence file's entries turned into ROM addresses and each music number's piece
// read by the compact sequence reader.
#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "cartridge_fixture.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_functions.hpp"
#include "support/cartridge/rom_map.hpp"

namespace {
namespace sound_blocks_test {

using namespace test::cartridge;
using game::Bank;
using game::BankFile;
using game::Instrument;
using game::Sound;
using game::WaveTable;

constexpr std::uint32_t kFile = 0x80400000;  // where the start-up's heap block would be

class SoundBlocksTest : public CartridgeBlocksTest {
protected:
    // The bank file loaded and set up as the audio start-up does; its bank.
    Bank set_up_bank(const RomBlock& file, const RomBlock& samples) {
        load(file, kFile);
        recomp::call(rdram, &ctx, func_8008CF84, kFile, samples.rom);
        const Bank bank(rdram, recomp::load_u32(rdram, BankFile(rdram, kFile).banks_address()));
        EXPECT_EQ(bank.flags(), 1) << "the bank was not set up";
        return bank;
    }
};

// Program number, looped, key: the tone and the bass loop for as long as a note holds, the pluck
// dies away by itself.
TEST_F(SoundBlocksTest, TheMusicBanksInstrumentsSetUpOverTheirWaves) {
    struct Case {
        std::int16_t program;
        bool looped;
        std::uint8_t key;
    };
    const Case cases[] = {{0, true, 65}, {1, true, 41}, {2, false, 77}};
    const Bank bank = set_up_bank(rom::kMusicBank, rom::kMusicSamples);
    ASSERT_EQ(bank.instrument_count(), 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const Instrument instrument(rdram, recomp::load_u32(rdram, bank.instruments_address() + 4 * std::uint32_t(c.program)));
        ASSERT_EQ(instrument.sound_count(), 1);
        const Sound sound(rdram, instrument.sounds());
        EXPECT_EQ(sound.flags(), 1);
        EXPECT_EQ(game::KeyMap(rdram, sound.key_map()).base_key(), c.key);
        const WaveTable wave(rdram, sound.wave_table());
        EXPECT_EQ(wave.type(), WaveTable::kRaw16);
        ASSERT_GE(wave.sample_data(), rom::kMusicSamples.rom);
        ASSERT_LE(wave.sample_data() + static_cast<std::uint32_t>(wave.length()), rom::kMusicSamples.rom_end());
        ASSERT_EQ(wave.loop() != 0, c.looped);
        if (c.looped) {
            const game::WaveLoop loop(rdram, wave.loop());
            EXPECT_EQ(loop.count(), -1);
            EXPECT_EQ(loop.start(), 0);
            EXPECT_EQ(2 * loop.end(), wave.length());
        }
        // The samples it names are a wave in the ROM, not silence.
        const std::vector<std::uint8_t> samples = rom_bytes(wave.sample_data(), static_cast<std::uint32_t>(wave.length()));
        int peak = 0;
        for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
            peak = std::max(peak, std::abs(static_cast<int>(static_cast<std::int16_t>(samples[i] << 8 | samples[i + 1]))));
        }
        EXPECT_GT(peak, 8000);
    }
}

TEST_F(SoundBlocksTest, TheEffectsBankHasASoundForEveryEffectId) {
    const Instrument instrument(rdram, set_up_bank(rom::kSfxBank, rom::kSfxSamples).instruments());
    EXPECT_EQ(instrument.sound_count(), 64);
    for (std::uint32_t i = 0; i < 64; i++) {
        const Sound sound(rdram, recomp::load_u32(rdram, instrument.sounds_address() + 4 * i));
        EXPECT_EQ(WaveTable(rdram, sound.wave_table()).sample_data(), rom::kSfxSamples.rom) << i;
    }
}

// A music number's sequence: the tracks it plays, its tempo, the ticks of its loop and the programs
// its channels take.
struct Music {
    std::int16_t number;
    std::uint32_t tracks;
    std::uint32_t usec_per_quarter;
    std::uint32_t loop_ticks;
    std::map<int, int> programs;  // channel -> program
};
const Music kMusic[] = {
    {0, 0x1, 500000, 384, {{0, 0}}},                      // the first tune: the stages' music and every number no mode asks for
    {9, 0x3, 454545, 768, {{0, 0}, {1, 1}}},              // the menu's
    {17, 0x7, 500000, 1536, {{0, 0}, {1, 1}, {2, 2}}},    // the title's
    {52, 0x7, 600000, 1536, {{0, 0}, {1, 1}, {2, 2}}},    // mode 140's
};
constexpr std::int16_t kHighestNumber = 52;

// One event as the game's reader gives it, with its tick from the sequence's start.
struct ReadEvent {
    std::int16_t type;
    std::uint32_t tick;
    std::uint8_t status, data1, data2;
    std::uint32_t duration;
    std::uint32_t tempo;
};

class SequenceFileTest : public SoundBlocksTest {
protected:
    static constexpr std::uint32_t kSequenceFile = 0x80410000, kData = 0x80420000, kSequence = 0x80430000,
                                   kEvent = 0x80430200, kDelta = 0x80430300;
    void SetUp() override {
        load(rom::kSequenceFile, kSequenceFile);
        recomp::call(rdram, &ctx, func_8008D088, kSequenceFile, rom::kSequenceFile.rom);
    }
    game::SequenceEntry entry(std::int16_t number) const {
        return game::SequenceEntry::element(rdram, kSequenceFile + game::SequenceFile::kSize, std::uint32_t(number));
    }
    // Sets the number's sequence up from its bytes in the ROM, as the music player's load does, and
    // reads its events until the ticks reach until (or a track ends).
    std::vector<ReadEvent> read(std::int16_t number, std::uint32_t until) {
        const game::SequenceEntry e = entry(number);
        const std::vector<std::uint8_t> bytes = rom_bytes(e.offset(), static_cast<std::uint32_t>(e.length()));
        EXPECT_TRUE(recomp::copy_to_rdram(rdram, kData, bytes.data(), bytes.size()));
        recomp::call(rdram, &ctx, func_8008E3DC, kSequence, kData);
        std::vector<ReadEvent> events;
        std::uint32_t tick = 0;
        while (tick < until && events.size() < 5000 &&
               recomp::call<std::int32_t>(rdram, &ctx, func_8008E7CC, kSequence, kDelta) == 1) {
            recomp::call(rdram, &ctx, func_8008E0E4, kSequence, kEvent);
            const game::MidiEvent m(rdram, kEvent);
            tick += static_cast<std::uint32_t>(m.ticks());
            events.push_back({game::AudioEvent(rdram, kEvent).type(), tick, m.status(), m.data1(), m.data2(), m.duration(),
                              std::uint32_t{m.tempo(0)} << 16 | std::uint32_t{m.tempo(1)} << 8 | m.tempo(2)});
        }
        return events;
    }
};

TEST_F(SequenceFileTest, HoldsASequenceForEveryMusicNumberUpToTheHighestAModeAsksFor) {
    ASSERT_EQ(game::SequenceFile(rdram, kSequenceFile).count(), kHighestNumber + 1);
    for (std::int16_t n = 0; n <= kHighestNumber; n++) {
        const game::SequenceEntry e = entry(n);
        EXPECT_GE(e.offset(), rom::kSequenceFile.rom) << n;
        EXPECT_LE(e.offset() + static_cast<std::uint32_t>(e.length()), rom::kSequenceFile.rom_end()) << n;
        EXPECT_GT(e.length(), 0) << n;
        EXPECT_LE(e.length(), std::int32_t(game::MusicPlayer::kBufferBytes)) << n;
        const bool own = std::any_of(std::begin(kMusic), std::end(kMusic), [&](const Music& m) { return m.number == n; });
        // A number no mode asks for plays the first tune.
        if (n != 0) {
            EXPECT_EQ(e.offset() == entry(0).offset(), !own) << n;
        }
    }
}

// Each piece read by the game's reader: its tempo, each channel's instrument, every note in its
// instrument's octave (the resampler's pitch stays below twice the wave's rate), no two notes of a
// part sounding at once, and the loop coming round for ever with the same notes.
TEST_F(SequenceFileTest, EachMusicNumbersPieceLoopsForEverOnTheBanksInstruments) {
    const Bank bank = set_up_bank(rom::kMusicBank, rom::kMusicSamples);
    const auto base_key = [&](int program) {
        const Instrument instrument(rdram, recomp::load_u32(rdram, bank.instruments_address() + 4 * std::uint32_t(program)));
        return int{game::KeyMap(rdram, Sound(rdram, instrument.sounds()).key_map()).base_key()};
    };
    for (const Music& music : kMusic) {
        SCOPED_TRACE(music.number);
        const std::vector<ReadEvent> events = read(music.number, 2 * music.loop_ticks + music.loop_ticks / 2);
        EXPECT_EQ(game::CompactSequence(rdram, kSequence).track_mask(), music.tracks);
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events[0].type, game::CompactSequence::kTempo);
        EXPECT_EQ(events[0].tempo, music.usec_per_quarter);
        std::map<int, int> programs;
        std::map<int, std::uint32_t> sounding_until;
        int overlapping = 0;
        std::vector<std::pair<std::uint32_t, int>> notes;  // tick, channel and key
        for (const ReadEvent& e : events) {
            EXPECT_NE(e.type, game::CompactSequence::kSequenceEnd);
            EXPECT_NE(e.type, game::CompactSequence::kTrackEnd);
            if (e.type != game::CompactSequence::kChannelMessage) continue;
            const int channel = e.status & 0x0F;
            if ((e.status & 0xF0) == 0xC0) programs[channel] = e.data1;
            if ((e.status & 0xF0) != 0x90) continue;
            ASSERT_TRUE(programs.contains(channel)) << "a note before its channel's program";
            EXPECT_GT(e.data2, 0);
            EXPECT_GT(e.duration, 0u);
            EXPECT_LT(e.data1 - base_key(programs[channel]), 12) << "key " << int{e.data1};
            EXPECT_GE(e.data1 - base_key(programs[channel]), -24) << "key " << int{e.data1};
            overlapping += e.tick < sounding_until[channel] ? 1 : 0;
            sounding_until[channel] = e.tick + e.duration;
            notes.emplace_back(e.tick, channel << 8 | e.data1);
        }
        EXPECT_EQ(overlapping, 0) << "notes of a part sound at once";
        EXPECT_EQ(programs, music.programs);
        // The second time round the loop plays the first time's notes, loop_ticks later.
        std::vector<std::pair<std::uint32_t, int>> first, second;
        std::set<int> keys;
        for (const auto& [tick, key] : notes) {
            if (tick < music.loop_ticks) first.emplace_back(tick + music.loop_ticks, key);
            else if (tick < 2 * music.loop_ticks) second.emplace_back(tick, key);
            keys.insert(key & 0xFF);
        }
        EXPECT_GE(first.size(), 8u);
        EXPECT_EQ(first, second);
        EXPECT_GE(keys.size(), 5u) << "a tune of a few notes";
    }
}

}  // namespace sound_blocks_test
}  // namespace
