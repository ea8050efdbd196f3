// Sound-bank and sequence files set up in place over a bank planted in synthetic RDRAM.
#include <string>

#include <gtest/gtest.h>

#include "recomp/game_code.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

namespace {

using game::Bank;
using game::Instrument;
using game::Sound;
using game::WaveTable;

// Plants a small file whose records point to each other by offsets from its start, runs a set-up
// function on it and reads the same words back to see which became addresses. Most helpers take
// offsets and add kFile, so one constant names both the planted value and, after set_up, the
// expected address. plant has to run before set_up, and a test that wants a damaged file
// overwrites a word between the two. The last two tests lay out their own memory and call the
// set-up functions directly.
constexpr std::uint32_t kFile = 0x80400000;
constexpr std::uint32_t kSamples = 0x00473820;  // a ROM address: only added, never read

// Offsets inside the planted file.
constexpr std::uint32_t kBank = 0x20, kPercussion = 0x40, kInstrumentA = 0x60, kInstrumentB = 0x80;
constexpr std::uint32_t kSoundShared = 0xA0, kSoundB = 0xB0, kWaveAdpcm = 0xC0, kWaveRaw = 0xE0;
// Nothing is written at these five places: the tests check only the words that point to them, not
// what they hold.
constexpr std::uint32_t kEnvelope = 0x100, kKeyMapA = 0x110, kKeyMapB = 0x118, kLoop = 0x120, kBook = 0x130;

class BankFileTest : public RdramTest {
protected:
    RegisterContext ctx = test::context_with_stack(kTestStackTop);

    // The two overloads are a pair: with a value it stores, without one it loads, both relative to
    // kFile.
    void word(std::uint32_t offset, std::uint32_t v) { recomp::store_u32(rdram, kFile + offset, v); }
    std::uint32_t word(std::uint32_t offset) const { return recomp::load_u32(rdram, kFile + offset); }

    // Two bank entries (the second empty); a bank with a percussion instrument and the
    // instrument list {A, empty, B}; the percussion and A share a sound, A and B share another.
    void plant() {
        // The set-up depends on this halfword: with 0x4230 in its place the whole file stays as
        // planted.
        recomp::store_s16(rdram, kFile + 0, 0x4231);
        recomp::store_s16(rdram, kFile + 2, 2);
        word(4, kBank);
        word(8, 0);
        // The count includes the empty slot, so the set-up must step over a 0 in the middle to
        // reach B.
        recomp::store_s16(rdram, kFile + kBank + Bank::kInstrumentCount, 3);
        recomp::store_s32(rdram, kFile + kBank + Bank::kSampleRate, 22050);
        word(kBank + Bank::kPercussion, kPercussion);
        word(kBank + Bank::kInstruments + 0, kInstrumentA);
        word(kBank + Bank::kInstruments + 4, 0);
        word(kBank + Bank::kInstruments + 8, kInstrumentB);
        instrument(kPercussion, {kSoundShared});
        instrument(kInstrumentA, {kSoundShared, kSoundB});
        instrument(kInstrumentB, {kSoundB});
        sound(kSoundShared, kKeyMapA, kWaveAdpcm);
        sound(kSoundB, kKeyMapB, kWaveRaw);
        wave(kWaveAdpcm, 0x40, WaveTable::kAdpcm, kLoop, kBook);
        // 0x55 is a probe: a raw table's book word must come back as 0x55, not as kFile + 0x55.
        wave(kWaveRaw, 0x2000, WaveTable::kRaw16, 0, 0x55);
    }
    void instrument(std::uint32_t at, std::initializer_list<std::uint32_t> sounds) {
        recomp::store_s16(rdram, kFile + at + Instrument::kSoundCount, static_cast<std::int16_t>(sounds.size()));
        std::uint32_t i = 0;
        for (std::uint32_t s : sounds) {
            // The index moves on inside the expression, so the sounds fill consecutive words: the
            // second one goes to kSounds + 4.
            word(at + Instrument::kSounds + 4 * i++, s);
        }
    }
    void sound(std::uint32_t at, std::uint32_t key_map, std::uint32_t wave_table) {
        // Both sounds name the same envelope, but each holds its own word for it, and each word
        // has to be converted.
        word(at + Sound::kEnvelope, kEnvelope);
        word(at + Sound::kKeyMap, key_map);
        word(at + Sound::kWaveTable, wave_table);
    }
    void wave(std::uint32_t at, std::uint32_t samples, std::uint8_t type, std::uint32_t loop, std::uint32_t book) {
        word(at + WaveTable::kSampleData, samples);
        recomp::store_u8(rdram, kFile + at + WaveTable::kType, type);
        word(at + WaveTable::kLoop, loop);
        word(at + WaveTable::kBook, book);
    }
    void set_up() { recomp::call(rdram, &ctx, func_8008CF84, kFile, kSamples); }
};

TEST_F(BankFileTest, OffsetsBecomeAddressesAndSharedRecordsAreConvertedOnce) {
    plant();
    set_up();
    EXPECT_EQ(word(4), kFile + kBank);
    // An empty entry must stay 0; adding the base would turn it into kFile, which looks like a
    // real bank.
    EXPECT_EQ(word(8), 0u);
    const Bank bank(rdram, kFile + kBank);
    // plant writes no flags, so a 1 here was set by the set-up itself.
    EXPECT_EQ(bank.flags(), 1);
    EXPECT_EQ(bank.percussion(), kFile + kPercussion);
    EXPECT_EQ(word(kBank + Bank::kInstruments + 0), kFile + kInstrumentA);
    EXPECT_EQ(word(kBank + Bank::kInstruments + 4), 0u);
    EXPECT_EQ(word(kBank + Bank::kInstruments + 8), kFile + kInstrumentB);
    for (std::uint32_t at : {kPercussion, kInstrumentA, kInstrumentB}) {
        EXPECT_EQ(Instrument(rdram, kFile + at).flags(), 1) << at;
    }
    EXPECT_EQ(word(kPercussion + Instrument::kSounds), kFile + kSoundShared);
    EXPECT_EQ(word(kInstrumentA + Instrument::kSounds), kFile + kSoundShared);
    EXPECT_EQ(word(kInstrumentA + Instrument::kSounds + 4), kFile + kSoundB);
    EXPECT_EQ(word(kInstrumentB + Instrument::kSounds), kFile + kSoundB);

    const Sound shared(rdram, kFile + kSoundShared), b(rdram, kFile + kSoundB);
    // Two instruments lead to this sound. Converting it twice would add kFile twice, and its
    // envelope word would wrap to 0x00800100 instead of 0x80400100.
    EXPECT_EQ(shared.flags(), 1);
    EXPECT_EQ(shared.envelope(), kFile + kEnvelope);  // once, though three entries lead to it
    EXPECT_EQ(shared.key_map(), kFile + kKeyMapA);
    EXPECT_EQ(shared.wave_table(), kFile + kWaveAdpcm);
    EXPECT_EQ(b.envelope(), kFile + kEnvelope);
    EXPECT_EQ(b.wave_table(), kFile + kWaveRaw);

    const WaveTable adpcm(rdram, kFile + kWaveAdpcm), raw(rdram, kFile + kWaveRaw);
    // Sample data is relative to the second argument, not to the file: 0x00473820 + 0x40 gives
    // 0x00473860.
    EXPECT_EQ(adpcm.sample_data(), kSamples + 0x40);
    EXPECT_EQ(adpcm.loop(), kFile + kLoop);
    EXPECT_EQ(adpcm.book(), kFile + kBook);
    EXPECT_EQ(raw.sample_data(), kSamples + 0x2000);
    EXPECT_EQ(raw.loop(), 0u);   // no loop stays 0
    EXPECT_EQ(raw.book(), 0x55u);  // raw tables have no book
    // The stack pointer must be back where it started, since the same context serves further
    // calls.
    EXPECT_EQ(static_cast<std::uint32_t>(ctx.r[reg::sp]), kTestStackTop);
}

TEST_F(BankFileTest, AnotherRevisionIsLeftUntouched) {
    plant();
    // Has to follow plant, which writes 0x4231 to the same halfword.
    recomp::store_s16(rdram, kFile, 0x4230);
    set_up();
    EXPECT_EQ(word(4), kBank);
    EXPECT_EQ(Bank(rdram, kFile + kBank).flags(), 0);
}

// Each value is added to kFile, and memory ends at 0x80800000. 0x00500000 gives 0x80900000, past
// the end; 0x90000000 wraps to 0x10400000 and 0x7FF00000 to 0x00300000, both below memory. The two
// values with a small subtraction give 0x807FFFFC and 0x807FFFF8: such a record starts inside
// memory but does not fit, so checking its first address alone would let it pass.
TEST_F(BankFileTest, AnOffsetLeavingMemoryStopsTheSetUpWithAReport) {
    const struct {
        const char* what;
        std::uint32_t offset;  // the word changed
        std::uint32_t value;
        const char* record;    // as the report names it
    } cases[] = {
        {"bank past the end", 4, 0x00500000, "bank"},
        {"bank wrapping below memory", 4, 0x90000000, "bank"},
        {"instrument", kBank + Bank::kInstruments + 8, 0x7FF00000, "instrument"},
        {"percussion", kBank + Bank::kPercussion, 0x00400000 - 4, "instrument"},
        {"sound", kInstrumentA + Instrument::kSounds + 4, 0x00500000, "sound"},
        {"wave table", kSoundB + Sound::kWaveTable, 0x00400000 - 8, "wave table"},
    };
    for (const auto& c : cases) {
        // Planted anew for each case, because the set-up converts words in place and the case
        // before has left some of them as addresses.
        plant();
        word(c.offset, c.value);
        // Each capture must be closed by GetCapturedStderr before the next pass opens another.
        testing::internal::CaptureStderr();
        set_up();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(std::string("its ") + c.record + " at "), std::string::npos) << c.what << ": " << err;
        EXPECT_NE(err.find("lies outside memory; the set-up of the file stops there"), std::string::npos) << c.what;
        EXPECT_EQ(recomp::load_u32(rdram, 0x807FFFFC), 0u) << c.what;  // nothing written at the end of memory
        // Clean the planted area for the next case.
        for (std::uint32_t o = 0; o < 0x200; o += 4) {
            // This also clears the flags, which plant does not write; a 1 left from one case would
            // carry over into the next.
            word(o, 0);
        }
    }
}

// The bank lands at 0x807FFFF0 and its list at 0x807FFFFC, which leaves room for one word, while a
// count of 0x7FFF asks for 0x1FFFC bytes.
TEST_F(BankFileTest, ALongInstrumentListAtTheEndOfMemoryStops) {
    constexpr std::uint32_t file = 0x807FFFE0;  // the bank's list would run past 8 MiB
    recomp::store_s16(rdram, file, 0x4231);
    recomp::store_s16(rdram, file + 2, 1);
    recomp::store_u32(rdram, file + 4, 0x10);
    recomp::store_s16(rdram, file + 0x10 + Bank::kInstrumentCount, 0x7FFF);
    testing::internal::CaptureStderr();
    recomp::call(rdram, &ctx, func_8008CF84, file, kSamples);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("its instrument list at 0x807FFFFC"), std::string::npos) << err;
    EXPECT_EQ(Bank(rdram, file + 0x10).flags(), 1);  // taken before the list was looked at
}

TEST_F(BankFileTest, SequenceFileEntriesBecomeRomAddresses) {
    constexpr std::uint32_t table = 0x80410000;
    recomp::store_s16(rdram, table + 2, 3);
    // Four entries are planted but the count says three, so the last one shows whether the loop
    // runs too far. An entry is 8 bytes: the offset, then the length.
    for (std::uint32_t i = 0; i < 4; i++) {
        recomp::store_u32(rdram, table + 4 + 8 * i, 0x100 * i);
        recomp::store_u32(rdram, table + 8 + 8 * i, 50 + i);
    }
    recomp::call(rdram, &ctx, func_8008D088, table, 0x7AC690u);
    for (std::uint32_t i = 0; i < 3; i++) {
        // Entry 1, for example, goes from 0x100 to 0x7AC790.
        EXPECT_EQ(recomp::load_u32(rdram, table + 4 + 8 * i), 0x7AC690 + 0x100 * i);
        EXPECT_EQ(recomp::load_u32(rdram, table + 8 + 8 * i), 50 + i);  // lengths stay
    }
    EXPECT_EQ(recomp::load_u32(rdram, table + 4 + 8 * 3), 0x300u);  // past the count
}

}  // namespace
