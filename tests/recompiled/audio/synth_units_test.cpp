// The synthesizer's voice units one at a time over synthetic RDRAM: the loader's commands (run
// through the audio microcode where the samples tell more than the words), the resampler's pitch
// and carry, the envelope mixer's timed updates, its ramp helpers, and the reverb's line access.
#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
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
#include "support/game_overrides.hpp"
#include "support/staging.hpp"
#include "support/synth_units.hpp"
#include "support/test_rdram.hpp"

namespace {
namespace synth_units_test {

using game::SynthUnit;
using game::VoiceUpdate;
using Words = std::vector<std::uint32_t>;

// The output word holds the DMEM offset where a unit is to put its samples. It is separate from
// the unit because a unit may change it for its caller.
constexpr std::uint32_t kList = 0x80410000, kUnit = 0x80400000, kOutWord = 0x80400F00, kSynth = 0x80401000;
constexpr std::uint32_t kWave = 0x80430000, kLoop = 0x80430100, kBook = 0x80430200, kData = 0x80432000;
// Units call their DMA routine and their source through addresses in RDRAM, so the fakes need
// addresses of their own. The fixture maps them.
constexpr std::uint32_t kDmaSetup = 0x80480000, kDma = 0x80480100, kSourcePull = 0x80480300,
                        kSourceParameter = 0x80480400;
// Buffer offsets in the commands count from here, so a unit's output at 0x140 is found at 0x700 in
// DMEM.
constexpr std::uint32_t kDmemBuffers = 0x5C0;

// The loader calls the setup routine once and gets back the address of the routine it then uses
// for its loads.
void fake_dma_setup(std::uint8_t*, RegisterContext* ctx) { recomp::set_result(ctx, kDma); }
// Returns the physical address of the data itself, without copying. The load commands in the lists
// therefore name the wave's own address: 0x80432000 becomes 0x00432000.
void fake_dma(std::uint8_t*, RegisterContext* ctx) { recomp::set_result(ctx, recomp::arg_u32(ctx, reg::a0) & 0x1FFFFFFF); }

// A stand-in source unit: records what it is asked for and writes nothing.
std::vector<std::int32_t> g_pulls;
std::vector<std::pair<std::int32_t, std::uint32_t>> g_parameters;
// The sample count is the third argument. The list position is the fifth and comes from the stack;
// returning it unchanged tells the caller that no commands were added, so its own follow directly.
void fake_source_pull(std::uint8_t* rdram, RegisterContext* ctx) {
    g_pulls.push_back(recomp::arg_s32(ctx, reg::a2));
    recomp::set_result(ctx, recomp::stack_word(rdram, ctx, 0x10));
}
// Keeps the code with its value, so a test can see which settings a unit passes down and which it
// deals with itself.
void fake_source_parameter(std::uint8_t*, RegisterContext* ctx) {
    g_parameters.push_back({recomp::arg_s32(ctx, reg::a1), recomp::arg_u32(ctx, reg::a2)});
    recomp::set_result(ctx, 0);
}

// Takes the source first and the destination second. The loader's copy of the loop state depends
// on that order.
void fake_byte_copy(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [from, to, count] = recomp::args<std::uint32_t, std::uint32_t, std::int32_t>(rdram, ctx);
    for (std::int32_t i = 0; i < count; i++) recomp::store_u8(rdram, to + i, recomp::load_u8(rdram, from + i));
}

// Each test builds one unit at kUnit, sets it up through its parameter handler, pulls samples and
// checks the command list, or runs the list through the microcode and checks the samples.
class SynthUnitsTest : public RdramTest {
protected:
    // The byte copy is the one game function replaced for all tests here. The units' own handlers
    // are the real ones.
    SynthUnitsTest() : overrides{{"func_8009D7D0", fake_byte_copy}} {
        // Units store their handlers as addresses, so the addresses must be mapped before the
        // first pull or parameter call.
        test::map_synth_unit_handlers();
        recomp::map_function_at_vram(static_cast<std::int32_t>(kDmaSetup), fake_dma_setup);
        recomp::map_function_at_vram(static_cast<std::int32_t>(kDma), fake_dma);
        recomp::map_function_at_vram(static_cast<std::int32_t>(kSourcePull), fake_source_pull);
        recomp::map_function_at_vram(static_cast<std::int32_t>(kSourceParameter), fake_source_parameter);
        g_pulls.clear();
        g_parameters.clear();
        // A new heap for every test, from which units take the memory for their saved states.
        recomp::call(rdram, &ctx, func_8008CDE0, game::kAudioHeap.address, game::kAudioHeapMemory.address, 0x10000);
        // The limit exists twice: as the double that a pitch is compared with, and as the float
        // that is stored in place of a pitch above it.
        recomp::store_f64(rdram, game::kPitchLimit, 1.99996);
        recomp::store_f32(rdram, game::kPitchLimitStored, 1.99996f);
    }
    // The end address is the one a pull returned, so the last word read is the one before it.
    Words words(std::uint32_t end) const {
        Words w;
        for (std::uint32_t at = kList; at < end; at += 4) w.push_back(recomp::load_u32(rdram, at));
        return w;
    }
    std::uint32_t physical(std::uint32_t address) const { return address & 0x1FFFFFFF; }
    // Pulls a unit through its stored pull handler, its output offset word set to out first.
    std::uint32_t pull(std::uint32_t unit, std::int32_t samples, std::int32_t offset = 0, std::int16_t out = 0x140) {
        // Written before every pull, because the previous pull may have changed it. The ADPCM
        // loader, for one, moves it past its history samples.
        recomp::store_s16(rdram, kOutWord, out);
        // Five arguments need 0x14 bytes. The frame is rounded up to 0x18 and gives the list
        // address its place on the stack.
        recomp::Frame frame(&ctx, 0x18);
        // Goes through the address stored in the unit, so a test also notices when setting a wave
        // table has chosen the wrong pull routine.
        return recomp::call_address<std::uint32_t>(rdram, &ctx, SynthUnit(rdram, unit).pull(), unit, kOutWord,
                                                   samples, offset, kList);
    }
    void set(std::uint32_t unit, std::int32_t code, std::uint32_t value) {
        recomp::call_address(rdram, &ctx, SynthUnit(rdram, unit).parameter(), unit, code, value);
    }
    // Puts the fake source 0x800 bytes above the unit, clear of the records the tests keep at
    // 0x100, and connects it directly instead of sending a source parameter.
    void fake_source_of(std::uint32_t unit) {
        const std::uint32_t source = kUnit + 0x800;
        recomp::call(rdram, &ctx, func_8009ED60, source, kSourcePull, kSourceParameter, 0);
        SynthUnit(rdram, unit).set_source(source);
    }
    // Length is in bytes, while the loop's start and end are in samples. A count of 0 means no
    // loop at all, and -1 means a loop without end.
    game::LoaderUnit loader(std::uint8_t kind, std::int32_t length, std::int32_t loop_start = 0,
                            std::int32_t loop_end = 0, std::int32_t loop_count = 0) {
        recomp::call(rdram, &ctx, func_8009AAF4, kUnit, kDmaSetup, game::kAudioHeap.address);
        const game::WaveTable wave(rdram, kWave);
        wave.set_sample_data(kData);
        wave.set_length(length);
        wave.set_type(kind);
        // The loop record is filled in every time, but the wave points to it only when there is a
        // loop.
        wave.set_loop(loop_count != 0 ? kLoop : 0);
        wave.set_book(kBook);
        const game::WaveLoop loop(rdram, kLoop);
        loop.set_start(loop_start);
        loop.set_end(loop_end);
        loop.set_count(loop_count);
        const game::AdpcmBook book(rdram, kBook);
        // Order 2 with one predictor makes a code book of 2 * 16 bytes, the 32 that the ADPCM test
        // expects.
        book.set_order(2);
        book.set_predictors(1);
        set(kUnit, SynthUnit::kSetWaveTable, kWave);
        // The wave table is set last because the loader reads its fields at that moment. Changing
        // the table afterwards would not reach the loader.
        return game::LoaderUnit(rdram, kUnit);
    }
    // Runs the list through the audio microcode and reads the result from DMEM. The commands save
    // nothing to memory, so the samples have to be read before anything else uses DMEM.
    std::vector<std::int16_t> run_and_read(std::uint32_t end, std::uint32_t dmem, std::size_t n) {
        test::set_audio_task_list(physical(kList), end - kList);
        EXPECT_EQ(aspMain(rdram), 1u);
        std::vector<std::int16_t> s;
        for (std::size_t i = 0; i < n; i++) s.push_back(rsp::dmem_load_s16(kDmemBuffers + dmem, 2 * static_cast<std::uint32_t>(i)));
        return s;
    }
    void SetUp() override {
        // Samples left behind by an earlier test could otherwise pass as this one's output.
        std::memset(recomp::rsp_dmem, 0, sizeof(recomp::rsp_dmem));
        test::load_audio_microcode_data();
    }

    test::GameOverrides overrides;
    RegisterContext ctx = test::context_with_stack(kTestStackTop);
};

// Builds the samples expected for the given wave positions. Position i holds 100 * (i + 1), so a
// wrong value in a failure shows at once which sample was read.
std::vector<std::int16_t> hundreds(std::initializer_list<int> indices) {
    std::vector<std::int16_t> s;
    for (int i : indices) s.push_back(static_cast<std::int16_t>(100 * (i + 1)));
    return s;
}

TEST_F(SynthUnitsTest, RawLoaderRestartsAShortLoopInsideOnePull) {
    for (std::int32_t i = 0; i < 16; i++) recomp::store_s16(rdram, kData + 2 * i, static_cast<std::int16_t>(100 * (i + 1)));
    // An endless loop and a count of 1 give the same samples within this pull, so both run through
    // one body and differ just in the count left over.
    for (std::int32_t count : {-1, 1}) {
        SCOPED_TRACE(count);
        // 32 bytes are 16 samples, and the loop covers samples 5 to 7. It is shorter than one
        // doubleword of data, so every restart begins with an unaligned load.
        const game::LoaderUnit raw = loader(game::WaveTable::kRaw16, 32, 5, 8, count);
        EXPECT_EQ(raw.unit().pull(), game::kLoaderRawPull);
        const std::uint32_t end = pull(kUnit, 14);
        // The first pass ends at the loop's end, then the three loop samples twice, each moved
        // down over the gap the doubleword alignment of its load left.
        EXPECT_EQ(run_and_read(end, 0x140, 14), hundreds({0, 1, 2, 3, 4, 5, 6, 7, 5, 6, 7, 5, 6, 7}));
        // The pull stops exactly at the loop's end, 8 + 3 + 3 = 14 samples in. The restart is left
        // to the next pull.
        EXPECT_EQ(raw.sample(), 8);
        // A finite count goes down and stays at 0. The count of -1 is not touched.
        EXPECT_EQ(raw.loop_count(), count == -1 ? -1 : 0);
    }
}

TEST_F(SynthUnitsTest, RawLoaderClearsWhatLiesPastTheEndOfTheWave) {
    for (std::int32_t i = 0; i < 16; i++) recomp::store_s16(rdram, kData + 2 * i, static_cast<std::int16_t>(100 * (i + 1)));
    // 20 bytes hold 10 samples, so a pull of 16 runs 6 past the end.
    loader(game::WaveTable::kRaw16, 20);
    // The output buffer is filled with a non-zero pattern. The zeros expected at the end must then
    // come from a clear command and not from an empty buffer.
    for (std::uint32_t i = 0; i < 64; i++) rsp::dmem_store_u16(kDmemBuffers + 0x140, 2 * i, 0x7777);
    std::vector<std::int16_t> expected = hundreds({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    expected.resize(16, 0);
    EXPECT_EQ(run_and_read(pull(kUnit, 16), 0x140, 16), expected);
    // Nothing left: only the clear.
    const std::uint32_t end = pull(kUnit, 16);
    // A clear of 32 bytes at 0x140, the 16 samples asked for. No load may appear, as it would read
    // past the wave.
    EXPECT_EQ(words(end), (Words{0x02000140, 32}));
    // A request that ends exactly at the loop's end does not loop.
    loader(game::WaveTable::kRaw16, 32, 0, 16, -1);
    // One load of 40 bytes: the 32 bytes of samples and one more doubleword. A restart would have
    // added a second load.
    EXPECT_EQ(words(pull(kUnit, 16)), (Words{0x08000140, 40, 0x04000000, physical(kData)}));
    // A loop that ends where it starts could never fill a request: it is reported and not used.
    testing::internal::CaptureStderr();
    loader(game::WaveTable::kRaw16, 32, 8, 8, -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("does not end after it starts"), std::string::npos);
    // After the refusal the wave plays as if it had no loop, with the same list as above.
    EXPECT_EQ(words(pull(kUnit, 16)), (Words{0x08000140, 40, 0x04000000, physical(kData)}));
}

TEST_F(SynthUnitsTest, AdpcmLoaderDecodesWholeFramesAndClearsPastTheEnd) {
    // ADPCM packs 16 samples into 9 bytes, and 40 bytes is deliberately not a multiple of 9.
    const game::LoaderUnit adpcm = loader(game::WaveTable::kAdpcm, 40);
    // The loader writes the shortened length back into the wave table: 40 / 9 is 4 whole frames,
    // and 4 * 9 = 36.
    EXPECT_EQ(game::WaveTable(rdram, kWave).length(), 36);  // four whole frames
    EXPECT_EQ(adpcm.book_size(), 32);
    const std::uint32_t state = physical(adpcm.state());
    // 32 samples are two frames of 18 bytes, loaded as 24. The decode command carries flag 1
    // because this is the first pull, which makes the decoder begin from a cleared state.
    EXPECT_EQ(words(pull(kUnit, 32)), (Words{0x0B000020, physical(kBook + 8), 0x08000000, 24, 0x04000000,
                                            physical(kData), 0x08000000, 0x01400040, 0x01010000, state}));
    EXPECT_EQ(recomp::load_s16(rdram, kOutWord), 0x160);  // past the decoder's 16 samples of history
    EXPECT_EQ(adpcm.first(), 0);
    // Counts decoded samples, so two frames of 16 have been used.
    EXPECT_EQ(adpcm.sample(), 32);
    // 48 more: three frames wanted, two left, read from 2 bytes past a doubleword; the last 16
    // samples are cleared.
    EXPECT_EQ(words(pull(kUnit, 48)), (Words{0x0B000020, physical(kBook + 8), 0x08000000, 24, 0x04000000,
                                            physical(kData + 16), 0x08000002, 0x01400040, 0x01000000, state,
                                            0x020001A0, 32}));
    EXPECT_EQ(adpcm.last_sample(), 0);
}

TEST_F(SynthUnitsTest, AdpcmLoaderRestartsAtTheLoopFromTheLoopState) {
    // Numbered bytes, so that a shifted or partial copy of the loop state would show.
    for (std::uint32_t i = 0; i < 32; i++) recomp::store_u8(rdram, kLoop + 0x0C + i, static_cast<std::uint8_t>(i + 1));
    // 72 bytes are 8 frames or 128 samples. The loop runs from 16 to 48, both at frame borders.
    const game::LoaderUnit adpcm = loader(game::WaveTable::kAdpcm, 72, 16, 48, -1);
    // The loader keeps its own copy, taken when the wave is set, and hands that address to the
    // microcode.
    EXPECT_EQ(test::read_bytes(rdram, adpcm.loop_state(), 32), test::read_bytes(rdram, kLoop + 0x0C, 32));
    const std::uint32_t state = physical(adpcm.state());
    // Of 64 samples, 48 come before the loop's end. The other 16 are the loop state itself: the
    // second decode has length 0 and flag 2, so it writes nothing but that state, at 0x1E0. The
    // move brings its 32 bytes down to 0x1C0, where the first 48 samples end (0x140 + 0x20 +
    // 0x60).
    EXPECT_EQ(words(pull(kUnit, 64)),
              (Words{0x0B000020, physical(kBook + 8), 0x08000000, 32, 0x04000000, physical(kData), 0x08000000,
                     0x01400060, 0x01010000, state, 0x0F000000, physical(adpcm.loop_state()), 0x08000000,
                     0x01E00000, 0x01020000, state, 0x0A0001E0, 0x01C00020}));
    // Sample 16 at the restart and 16 more delivered make 32, which is two frames or 18 bytes into
    // the data.
    EXPECT_EQ(adpcm.sample(), 32);
    EXPECT_EQ(adpcm.memory(), kData + 18);
    // Reset rewinds to the wave's start and reloads the loop count.
    adpcm.set_loop_count(0);
    set(kUnit, SynthUnit::kReset, 0);
    EXPECT_EQ(adpcm.sample(), 0);
    // The first flag is set again, so the next decode starts from a cleared state and not from the
    // one saved before the reset.
    EXPECT_EQ(adpcm.first(), 1);
    EXPECT_EQ(adpcm.memory(), kData);
    // The count was set to 0 above, so the -1 can only have come from the wave's loop record.
    EXPECT_EQ(adpcm.loop_count(), -1);
}

TEST_F(SynthUnitsTest, LoaderKeepsItsPullForOtherKindsAndRefusesTablesOutsideMemory) {
    // A fresh loader over used heap memory has no loop until a wave of a known kind sets one.
    for (std::uint32_t i = 0; i < game::LoaderUnit::kSize; i++) recomp::store_u8(rdram, kUnit + i, 0xA5);
    recomp::call(rdram, &ctx, func_8009AAF4, kUnit, kDmaSetup, game::kAudioHeap.address);
    game::WaveTable(rdram, kWave).set_type(7);
    set(kUnit, SynthUnit::kSetWaveTable, kWave);
    // The memory was filled with 0xA5 bytes, so these zeros are written when the loader is
    // created. Setting a wave of type 7 does not write them.
    EXPECT_EQ(game::LoaderUnit(rdram, kUnit).loop_count(), 0);
    EXPECT_EQ(game::LoaderUnit(rdram, kUnit).loop_end(), 0);
    loader(game::WaveTable::kRaw16, 32);
    game::WaveTable(rdram, kWave).set_type(7);
    set(kUnit, SynthUnit::kSetWaveTable, kWave);
    // An unknown type selects no new pull routine, and the raw one from the earlier wave stays in
    // place.
    EXPECT_EQ(game::LoaderUnit(rdram, kUnit).unit().pull(), game::kLoaderRawPull);
    testing::internal::CaptureStderr();
    set(kUnit, SynthUnit::kSetWaveTable, 0x90000000);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("outside memory"), std::string::npos);
    // The refused address is not stored, so the loader still has a table it can read from.
    EXPECT_EQ(game::LoaderUnit(rdram, kUnit).wave_table(), kWave);
    set(kUnit, SynthUnit::kSetSource, 0x80001234);  // the loader has no source
    EXPECT_EQ(game::LoaderUnit(rdram, kUnit).unit().source(), 0u);
}

TEST_F(SynthUnitsTest, ResamplerQuantisesThePitchCarriesTheFractionAndCopiesAtUnity) {
    recomp::call(rdram, &ctx, func_8009AA6C, kUnit, game::kAudioHeap.address);
    const game::ResamplerUnit resampler(rdram, kUnit);
    // The fake source adds no commands, so the lists below hold the resampler's own.
    fake_source_of(kUnit);
    const std::uint32_t state = physical(resampler.state());
    set(kUnit, SynthUnit::kSetPitch, recomp::float_bits(0.3f));
    // The pitch is cut to steps of 1/32768: 0.3 * 32768 = 9830.4 becomes 9830, or 0x2666. The 01
    // before it is the first-run flag, and 0x140 is the output size of 160 samples in bytes.
    EXPECT_EQ(words(pull(kUnit, 160, 0, 0)), (Words{0x08000140, 0x00000140, 0x05012666, state}));
    pull(kUnit, 160, 0, 0);
    // The product is 47.998, so 47 samples are pulled and 0.998 is carried. The next pull reaches
    // 48.996 and takes 48. Without the carry the source would slowly fall behind the pitch.
    EXPECT_EQ(g_pulls, (std::vector<std::int32_t>{47, 48}));  // 0.29998779 x 160, the fraction carried
    EXPECT_EQ(resampler.first(), 0);

    // Above the limit: the stored limit, quantised.
    g_pulls.clear();
    set(kUnit, SynthUnit::kSetPitch, recomp::float_bits(3.0f));
    // 1.99996 * 32768 is cut to 65534, or 0xFFFE. The first-run flag is gone, since this is the
    // third pull.
    EXPECT_EQ(words(pull(kUnit, 160, 0, 0))[2], 0x0500FFFEu);
    // 319.99 samples and the 0.996 carried from the pulls before make 320.99, which is cut to 320.
    EXPECT_EQ(g_pulls, (std::vector<std::int32_t>{320}));

    // Unity pitch: one move of the samples, carry and first flag untouched.
    g_pulls.clear();
    const float carry = resampler.carry();
    set(kUnit, SynthUnit::kUnityPitch, 0);
    // 100 samples are 200 bytes, 0xC8, moved from 0x140 to the 0x20 that was asked for. No
    // resample command is issued, so the saved state is not used.
    EXPECT_EQ(words(pull(kUnit, 100, 0, 0x20)), (Words{0x0A000140, 0x002000C8}));
    EXPECT_EQ(g_pulls, (std::vector<std::int32_t>{100}));
    EXPECT_EQ(resampler.carry(), carry);

    // Reset and start reach the source with value 0; other codes pass unchanged.
    set(kUnit, SynthUnit::kReset, 0x55);
    set(kUnit, SynthUnit::kStart, 0x55);
    set(kUnit, SynthUnit::kSetWaveTable, kWave);
    // The pitch and unity settings made earlier are missing from this list: the resampler handles
    // those itself and does not pass them to its source.
    EXPECT_EQ(g_parameters, (std::vector<std::pair<std::int32_t, std::uint32_t>>{{4, 0}, {9, 0}, {5, kWave}}));
    // The reset also leaves unity mode, so the next pull resamples again.
    EXPECT_EQ(resampler.unity(), 0);
    EXPECT_EQ(resampler.playing(), 1);
}

// Updates on a playing envelope mixer in a chunk of 160 samples at sample offset 1000: which
// stretches its source is pulled for, and the envelope commands' flags (9: new volumes and rates).
struct UpdateCase {
    const char* name;
    std::vector<std::pair<std::int32_t, std::int16_t>> updates;  // due time after 1000, type
    // The lengths asked of the source, one for each stretch. They add up to 160 unless the voice
    // stops.
    std::vector<std::int32_t> pulls;
    std::vector<std::uint32_t> envelope_flags;
    // Whether the update is still in the mixer's list after the pull because its time has not
    // come.
    bool pending_after;
};

TEST_F(SynthUnitsTest, EnvelopeMixerSplitsTheChunkAtItsUpdates) {
    // The due times cover the borders: inside the chunk, exactly at its end, after it and before
    // it. An update at the very end is handled but starts no further stretch, and two at the same
    // time make one split, not an empty stretch between them.
    const std::vector<UpdateCase> cases = {
        {"volume part-way", {{30, VoiceUpdate::kSetVolume}}, {30, 130}, {8, 9}, false},
        {"pan at the chunk's end", {{160, VoiceUpdate::kSetPan}}, {160}, {8}, false},
        {"two at one time", {{40, VoiceUpdate::kSetEffectMix}, {40, VoiceUpdate::kSetPan}}, {40, 120}, {8, 9}, false},
        {"beyond the chunk", {{200, VoiceUpdate::kSetVolume}}, {160}, {8}, true},
        {"stop", {{50, VoiceUpdate::kStop}}, {50}, {8}, false},
        {"stamped before the chunk", {{-5, VoiceUpdate::kSetVolume}}, {160}, {9}, false},
    };
    // A table with one value throughout makes the gains the same for any pan or mix, so the cases
    // differ just in their timing.
    for (std::uint32_t i = 0; i < 128; i++) recomp::store_s16(rdram, game::kEqualPowerTable + 2 * i, 0x4000);
    game::Synthesizer synth(rdram, kSynth);
    recomp::store_u32(rdram, game::kAudioLibraryGlobals, kSynth);
    for (const UpdateCase& c : cases) {
        SCOPED_TRACE(c.name);
        g_pulls.clear();
        // The unit is created again for each case, so that volumes, ramps and pending updates do
        // not carry over.
        recomp::call(rdram, &ctx, func_8009AB9C, kUnit, game::kAudioHeap.address);
        const game::EnvMixerUnit mixer(rdram, kUnit);
        fake_source_of(kUnit);
        // The mixer is put straight into a running state. A first run would put other flags into
        // the envelope commands than the ones compared here.
        mixer.set_playing(1);
        mixer.set_first(0);
        // The list of free updates starts empty, so whatever is found on it later was returned by
        // this pull.
        synth.set_free_updates(0);
        std::vector<std::uint32_t> records;
        for (std::size_t u = 0; u < c.updates.size(); u++) {
            // The records lie above the unit, 0x20 bytes apart, and must stay clear of the fake
            // source at 0x800.
            const VoiceUpdate update(rdram, kUnit + 0x100 + 0x20 * static_cast<std::uint32_t>(u));
            update.set_next(0);
            // Times are absolute sample positions. With the chunk starting at 1000, an offset of
            // -5 gives 995, a time that has already passed when the pull begins.
            update.set_time(1000 + c.updates[u].first);
            update.set_type(c.updates[u].second);
            update.set_value(0x40);
            update.set_ramp(64);
            set(kUnit, SynthUnit::kAddUpdate, update.address());
            records.push_back(update.address());
        }
        // The sample offset of 1000 places the chunk on the same clock as the updates' times.
        const Words list = words(pull(kUnit, 160, 1000));
        EXPECT_EQ(g_pulls, c.pulls);
        std::vector<std::uint32_t> flags;
        // Commands are two words long, so the loop looks at every second word. The top byte is the
        // command and the next one holds the envelope's flags.
        for (std::size_t w = 0; w < list.size(); w += 2) {
            if ((list[w] >> 24) == 0x03) flags.push_back((list[w] >> 16) & 0xFF);
        }
        EXPECT_EQ(flags, c.envelope_flags);
        EXPECT_EQ(mixer.updates() != 0, c.pending_after);
        if (!c.pending_after) {
            // The tail has to be cleared with the head, or the next update would be linked behind
            // a record that has already been given away.
            EXPECT_EQ(mixer.updates_tail(), 0u);
            // Each returned update is put at the front of the free list, so the one handled last
            // is found first.
            EXPECT_EQ(synth.free_updates(), records.back());  // handled updates go back to the synthesizer
        }
    }
}

TEST_F(SynthUnitsTest, EnvelopeMixerStreamsAfterAVolumeChangeWithTheNewTargets) {
    for (std::uint32_t i = 0; i < 128; i++) recomp::store_s16(rdram, game::kEqualPowerTable + 2 * i, 0x4000);
    recomp::store_u32(rdram, game::kAudioLibraryGlobals, kSynth);
    recomp::call(rdram, &ctx, func_8009AB9C, kUnit, game::kAudioHeap.address);
    const game::EnvMixerUnit mixer(rdram, kUnit);
    fake_source_of(kUnit);
    mixer.set_playing(1);
    mixer.set_first(0);
    const VoiceUpdate update(rdram, kUnit + 0x100);
    update.set_next(0);
    // 30 samples are 0x3C bytes, the size of the first stretch. The remaining 130 samples are
    // 0x104 bytes.
    update.set_time(30);
    update.set_type(VoiceUpdate::kSetVolume);
    update.set_value(0x4000);
    // A ramp of no samples is the border case for the rate calculation, which must not divide by
    // it.
    update.set_ramp(0);
    set(kUnit, SynthUnit::kAddUpdate, update.address());
    // The second stretch continues where the first ended in all buffers: 0x440 becomes 0x47C,
    // 0x580 becomes 0x5BC, and so on. The volume and rate commands have to stand before the second
    // envelope command, as its flag 9 makes the microcode take them over.
    const Words list = words(pull(kUnit, 160, 0));
    const std::uint32_t state = physical(mixer.state());
    // Volume 0x4000 squared is 0x2000; the pan gain halves it. A ramp of 0 samples rises at once.
    EXPECT_EQ(list, (Words{0x08000000, 0x0440003C, 0x08080580, 0x06C00800, 0x03080000, state,
                           0x0800003C, 0x047C0104, 0x080805BC, 0x06FC083C, 0x09060001, 0, 0x09040001, 0,
                           0x09021000, 0x7FFFFFFF, 0x09001000, 0x7FFFFFFF, 0x09080000, 0, 0x03090000, state}));
    EXPECT_EQ(mixer.volume(), 0x2000);
    EXPECT_EQ(mixer.segment_samples(), 0);
}

TEST_F(SynthUnitsTest, AnEffectMixUpdatePicksItsGainsByItsByte) {
    // Here entry i holds i, so a gain shows directly which table entry it was read from.
    for (std::uint32_t i = 0; i < 128; i++) recomp::store_s16(rdram, game::kEqualPowerTable + 2 * i, static_cast<std::int16_t>(i));
    recomp::store_u32(rdram, game::kAudioLibraryGlobals, kSynth);
    recomp::call(rdram, &ctx, func_8009AB9C, kUnit, game::kAudioHeap.address);
    const VoiceUpdate update(rdram, kUnit + 0x100);
    update.set_next(0);
    update.set_time(0);
    update.set_type(VoiceUpdate::kSetEffectMix);
    // The low byte, 5, is the part that counts. The upper bytes are filled to show that they are
    // ignored.
    update.set_value(0x12345605);
    set(kUnit, SynthUnit::kAddUpdate, update.address());
    pull(kUnit, 160, 0);
    EXPECT_EQ(game::EnvMixerUnit(rdram, kUnit).dry(), 5);
    // The dry gain is read at the mix value and the wet gain from the other end of the table, at
    // 127 - 5 = 122.
    EXPECT_EQ(game::EnvMixerUnit(rdram, kUnit).wet(), 122);
}

TEST_F(SynthUnitsTest, AFreeVoiceUpdateReturnsThePhysicalVoiceToTheSynthesizer) {
    const game::Synthesizer synth(rdram, kSynth);
    recomp::store_u32(rdram, game::kAudioLibraryGlobals, kSynth);
    constexpr std::uint32_t kVoice = 0x80402000;
    const game::PhysicalVoice voice(rdram, kVoice);
    // The voice has to be on the allocated list first, since the update unlinks it from where it
    // is.
    recomp::call(rdram, &ctx, func_8008D300, kVoice, synth.allocated_voices().address());
    // Not 0, so that the clearing checked below is visible.
    voice.set_steal_offset(512);
    recomp::call(rdram, &ctx, func_8009AB9C, kUnit, game::kAudioHeap.address);
    fake_source_of(kUnit);
    const VoiceUpdate update(rdram, kUnit + 0x100);
    update.set_next(0);
    update.set_time(16);
    update.set_type(VoiceUpdate::kFreeVoice);
    update.set_value(kVoice);
    set(kUnit, SynthUnit::kAddUpdate, update.address());
    // The list position comes back unchanged. Updates are still handled on a mixer that is not
    // playing, or a stopped voice could not be returned.
    EXPECT_EQ(pull(kUnit, 160, 0), kList);  // not playing: nothing rendered
    EXPECT_EQ(synth.released_voices().next(), kVoice);
    // The voice was the only one on the list, so the list is now empty. It must not stand on both
    // lists at once.
    EXPECT_EQ(synth.allocated_voices().next(), 0u);
    EXPECT_EQ(voice.steal_offset(), 0);
    EXPECT_TRUE(g_pulls.empty());
}

TEST_F(SynthUnitsTest, RampRatesAndVolumesPartWayThroughARamp) {
    // Constants that make rate + fraction / 65536 the eighth root of the ratio over the samples.
    recomp::store_f64(rdram, game::kRampRateScale, std::log(2.0));
    recomp::store_f64(rdram, game::kRampFractionScale, 65536.0);
    // Entry i is the logarithm of a mantissa between a half and one, in sixteenths: entry 0 is
    // log2(8/16) = -1.
    for (std::uint32_t i = 0; i < 8; i++) {
        recomp::store_f64(rdram, game::kRampRateTable + 8 * i, std::log2((8.0 + i) / 16.0));
    }
    constexpr std::uint32_t kFraction = 0x80400F10;
    // Two doubles fill the first 16 bytes of arguments, so the count and the fraction's address go
    // on the stack. That makes 0x18 bytes of frame. The fraction comes back through memory.
    const auto rate = [&](double from, double to, std::int32_t samples) {
        recomp::Frame frame(&ctx, 0x18);
        const std::int32_t whole = recomp::call<std::int32_t>(rdram, &ctx, func_8009C354, from, to, samples, kFraction);
        return std::pair<std::int32_t, std::uint16_t>{whole, recomp::load_u16(rdram, kFraction)};
    };
    // With no samples there is no rate to work out. Rising or equal volumes get the largest rate
    // and falling ones get 0, so the target is reached at once.
    EXPECT_EQ(rate(100, 200, 0), (std::pair<std::int32_t, std::uint16_t>{0x7FFF, 0xFFFF}));
    EXPECT_EQ(rate(200, 200, 0), (std::pair<std::int32_t, std::uint16_t>{0x7FFF, 0xFFFF}));
    EXPECT_EQ(rate(200, 100, 0), (std::pair<std::int32_t, std::uint16_t>{0, 0}));
    // Rates are per 8 samples. Doubling in 8 samples is 2.0, and a quarter in 16 samples is 0.5
    // for each of two steps. A start of 0 has no ratio and is counted as 1, so reaching 0x1000
    // takes a factor of 4096.
    for (const auto& [from, to, samples, per_step] :
         {std::tuple{0x1000, 0x2000, 8, 2.0}, std::tuple{0x4000, 0x1000, 16, 0.5}, std::tuple{0, 0x1000, 8, 4096.0}}) {
        const auto [whole, fraction] = rate(from, to, samples);
        // The tolerance grows with the rate, because the fraction has 16 bits and the logarithms
        // come from a small table.
        EXPECT_NEAR(whole + fraction / 65536.0, per_step, per_step * 1e-4) << from << " -> " << to;
    }

    // Gives the volume a ramp has reached after some samples, with the rate passed as whole part
    // and fraction.
    const auto after = [&](float volume, std::int32_t samples, std::int16_t whole, std::uint16_t fraction) {
        return recomp::call<float>(rdram, &ctx, func_8009C7BC, volume, samples, whole, fraction);
    };
    EXPECT_EQ(after(100.0f, 7, 2, 0), 100.0f);     // less than one step of 8
    // 24 samples are three steps of 8, so 100 is doubled three times.
    EXPECT_EQ(after(100.0f, 24, 2, 0), 800.0f);    // three steps
    // A fraction of 0x8000 is one half, and two steps take 256 to 64.
    EXPECT_EQ(after(256.0f, 16, 0, 0x8000), 64.0f);

    constexpr std::uint32_t kExponent = 0x80400F20;
    // The routine splits a number into a mantissa from one half up to one and a power of two: 12
    // is 0.75 * 16. The sign stays with the mantissa, and 0 gives 0 for both parts.
    for (const auto& [x, mantissa, exponent] :
         {std::tuple{12.0, 0.75, 4}, std::tuple{-0.1875, -0.75, -2}, std::tuple{0.0, 0.0, 0}, std::tuple{0.5, 0.5, 0}}) {
        EXPECT_EQ(recomp::call<double>(rdram, &ctx, func_8009C188, x, kExponent), mantissa) << x;
        EXPECT_EQ(recomp::load_s32(rdram, kExponent), exponent) << x;
    }
    // Multiplies by a power of two. The power is used modulo 32, so 33 acts like 1 and gives 6,
    // not a huge number.
    EXPECT_EQ(recomp::call<double>(rdram, &ctx, func_8009C160, 3.0, 33), 6.0);
    EXPECT_EQ(recomp::call<double>(rdram, &ctx, func_8009C160, 3.0, 0), 3.0);
}

TEST_F(SynthUnitsTest, ReverbLineTransfersSplitAtTheLinesEnd) {
    const game::EffectUnit effect(rdram, kUnit);
    constexpr std::uint32_t kLine = 0x80404000;
    effect.set_line(kLine);
    effect.set_length(100);  // 200 bytes
    // All transfers use the DMEM buffer at 0x6C0, so the lists differ by position and direction
    // alone.
    const auto run = [&](RecompiledFunction* routine, std::uint32_t at, std::int32_t samples) {
        // Five arguments again, so the list address needs a place on the stack.
        recomp::Frame frame(&ctx, 0x18);
        return words(recomp::call<std::uint32_t>(rdram, &ctx, routine, kUnit, at, 0x6C0u, samples, kList));
    };
    const std::uint32_t line = physical(kLine);
    // 10 samples from 190 bytes in: 5 before the end, 5 from the base.
    EXPECT_EQ(run(func_8009EEE0, kLine + 190, 10), (Words{0x08000000, 0x06C0000A, 0x06000000, line + 190, 0x08000000,
                                                        0x06CA000A, 0x06000000, line, 0x08000000, 20}));
    EXPECT_EQ(run(func_8009F068, kLine + 190, 10), (Words{0x080006C0, 10, 0x04000000, line + 190, 0x080006CA, 10,
                                                        0x04000000, line, 0x08000000, 20}));
    // A tap below the base is folded up by one line first.
    EXPECT_EQ(run(func_8009F068, kLine - 40, 8), (Words{0x080006C0, 16, 0x04000000, line + 160, 0x08000000, 16}));
}

TEST_F(SynthUnitsTest, ReverbFilterAndModulationFollowTheirFormulas) {
    const game::LowPassFilter filter(rdram, kUnit);
    // 0x4000 is one half when 0x8000 stands for one, which makes the expected coefficients easy to
    // follow.
    filter.set_cutoff(0x4000);
    recomp::call(rdram, &ctx, func_8009AC40, kUnit);
    EXPECT_EQ(filter.gain(), 0x2000);
    EXPECT_EQ(filter.first(), 1);
    std::vector<std::int16_t> coefficients;
    for (std::uint32_t k = 0; k < 16; k++) coefficients.push_back(filter.coefficients(k));
    // The first eight are cleared. From there each value is half the one before it, following the
    // cutoff of one half.
    EXPECT_EQ(coefficients, (std::vector<std::int16_t>{0, 0, 0, 0, 0, 0, 0, 0, 8192, 4096, 2048, 1024, 512, 256, 128, 64}));

    // The triangle: 0 at phase 1, the depth at 2, wrapping to -2 and climbing again.
    const game::DelaySection section(rdram, kUnit + 0x100);
    // Each call moves the phase by 2 * 0.25 = 0.5. The phases are 1.5, 2, then -1.5 after the
    // wrap, -1, -0.5 and 0. The result is the phase's size less 1, times the depth: 1.5 gives 5
    // and 0 gives -10.
    section.set_phase(1.0f);
    section.set_increment(0.25f);
    section.set_depth(10.0f);
    std::vector<float> values;
    for (int i = 0; i < 6; i++) values.push_back(recomp::call<float>(rdram, &ctx, func_8009ED80, section.address(), 2));
    EXPECT_EQ(values, (std::vector<float>{5.0f, 10.0f, 5.0f, 0.0f, -5.0f, -10.0f}));
}

// One section (input tap 0, output tap 8, all three gains, no chorus or filter) over a line of 64
// samples: the wet mix goes into the line, the output tap crosses the line's start and is folded.
TEST_F(SynthUnitsTest, ReverbPullRunsEachSectionOverTheLine) {
    recomp::call(rdram, &ctx, func_8008CDE0, game::kAudioHeap.address, game::kAudioHeapMemory.address, 0x10000);
    // One section over 64 samples, with its taps, its three gains and zeros that switch off the
    // chorus and the filter. The gains differ, so each mix command in the list can be matched to
    // its own.
    const std::uint32_t words_of_preset[] = {1, 64, 0, 8, 0x1000, 0x2000, 0x3000, 0, 0, 0};
    for (std::uint32_t i = 0; i < 10; i++) recomp::store_u32(rdram, game::kEffectPresetType2 + 4 * i, words_of_preset[i]);
    constexpr std::uint32_t kConfig = 0x80403000;
    const game::SynthConfig config(rdram, kConfig);
    // The effect type decides which preset is read, so it has to match the preset written above.
    config.set_effect_type(2);
    config.set_output_rate(22050);
    recomp::call(rdram, &ctx, alFxNew, kUnit, kConfig, game::kAudioHeap.address);
    const game::EffectUnit effect(rdram, kUnit);
    fake_source_of(kUnit);
    const std::uint32_t line = physical(effect.line());
    // The output tap lies 8 samples, or 16 bytes, behind the input. At the line's start that is 16
    // bytes below the base, which folds to 128 - 16 = 112. The 32 bytes of the pull therefore
    // split into two halves.
    const Words split_save = {0x08000000, 0x01400010, 0x06000000, line + 112, 0x08000000,
                              0x01500010, 0x06000000, line,       0x08000000, 32};
    Words expected = {0x08000000, 32, 0x0C00DA83, 0x06C006C0, 0x0C005A82, 0x080006C0,  // wet into one
                      0x08000000, 0x06C00020, 0x06000000, line,                            // ... into the line
                      0x02000800, 32,                                                      // the accumulator
                      0x08000000, 32, 0x04000000, line, 0x08000000, 32,                    // input tap
                      0x08000140, 16, 0x04000000, line + 112, 0x08000150, 16, 0x04000000, line,
                      0x08000000, 32,                                                      // output tap
                      0x0C002000, 0x00000140};                                             // feed-forward
    // The output buffer, with the feed-forward part added, is saved before it is used for the
    // feedback.
    expected.insert(expected.end(), split_save.begin(), split_save.end());
    // The feedback: the output buffer is mixed into the input buffer at 0x1000, and the result
    // goes back to the line at the input tap.
    for (std::uint32_t w : {0x0C001000u, 0x01400000u, 0x08000000u, 0x00000020u, 0x06000000u, line}) expected.push_back(w);
    expected.insert(expected.end(), split_save.begin(), split_save.end());
    // The output buffer is added to the accumulator at 0x3000, and the accumulator is then moved
    // to the main buffer at 0x6C0, where the pull's result is expected.
    for (std::uint32_t w : {0x0C003000u, 0x01400800u, 0x0A000800u, 0x06C00020u}) expected.push_back(w);
    EXPECT_EQ(words(pull(kUnit, 16)), expected);
    EXPECT_EQ(g_pulls, std::vector<std::int32_t>{16});
    // 16 samples are 32 bytes. The input position moves on once per pull, after all taps have been
    // taken relative to the old one.
    EXPECT_EQ(effect.input(), effect.line() + 32);
}

}  // namespace synth_units_test
}  // namespace
