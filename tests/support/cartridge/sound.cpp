// The sound driver's files: the music bank and the sound-effect bank (bank files whose records
// hold offsets from the file's start, and their raw 16-bit samples), the sound-effect table, and
// the sequence file with one compact sequence.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "recomp/rdram.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_symbols.hpp"
#include "support/cartridge/data_area.hpp"
#include "support/cartridge/sound_files.hpp"
#include "support/audio_microcode.hpp"
#include "support/cartridge/writers.hpp"

namespace test::cartridge {

namespace {

constexpr std::int32_t kSampleRate = 22050;

// The music: one instrument, a looped tone whose period is 64 samples (344.5 Hz, about F4).
constexpr std::uint32_t kToneSamples = 2048, kTonePeriod = 64;
constexpr std::uint8_t kToneKey = 65;
// The sound effects: one instrument whose sounds are the effect ids, all the same short blip.
constexpr std::uint32_t kSoundEffects = 64;
constexpr std::uint32_t kBlipSamples = 1024, kBlipPeriod = 32;

std::vector<std::uint8_t> tone(std::uint32_t samples, std::uint32_t period, bool decaying) {
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t i = 0; i < samples; i++) {
        const double envelope = decaying ? 1.0 - static_cast<double>(i) / samples : 1.0;
        const auto v = static_cast<std::int16_t>(
            std::lround(12000.0 * envelope * std::sin(2 * std::numbers::pi * static_cast<double>(i) / period)));
        bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8));
        bytes.push_back(static_cast<std::uint8_t>(v));
    }
    return bytes;
}

// A tempo of 120 quarter notes a minute, an instrument, a little tune of eight notes looped for
// ever on track 0.
std::vector<std::uint8_t> tune() {
    CompactSequenceWriter w(96);
    const std::uint32_t track = w.begin_track(0);
    w.tempo(0, 500000);
    w.channel(0, 0xC0, 0);  // program 0
    w.loop_start(0);
    const std::size_t loop = w.size();
    for (std::uint8_t key : {60, 62, 64, 65, 67, 65, 64, 62}) w.note(0, 0, key, 100, 48);
    w.loop_end(48, 0xFF, loop);
    w.end_track(0);
    static_cast<void>(track);
    return w.bytes();
}

// The audio microcode's data: the constant vectors and the resample coefficients, 64 phases of a
// cubic (Catmull-Rom) interpolation between the second and third of the four taps.
constexpr std::uint32_t kCoefficients = 0x0C0, kPhases = 64, kMicrocodeDataBytes = 0x2C0;

void store_lanes(std::uint8_t* rdram, std::uint32_t at, std::initializer_list<std::int32_t> lanes) {
    for (std::int32_t v : lanes) {
        recomp::store_u16(rdram, at, static_cast<std::uint16_t>(v));
        at += 2;
    }
}

std::int16_t q15(double v) { return static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0, 32767.0 / 32768.0) * 32768.0)); }

}  // namespace

void write_audio_microcode_data(std::uint8_t* rdram) {
    const std::uint32_t d = game::kAudioMicrocodeData;
    // K000: elements 4 and 5 take ADPCM predictions from and to the codebook's scale of 2^11, 6 is
    // what a mix keeps of its output (unity).
    store_lanes(rdram, d + 0x000, {0, 0, 0, 0, 0x0020, 0x0800, 0x7FFF, 0});
    for (std::uint32_t op = 0; op < 16; op++) recomp::store_u16(rdram, d + 0x010 + 2 * op, static_cast<std::uint16_t>(test::kHandlerTable[op]));
    // K030: the four nibbles of a halfword moved to its top.
    store_lanes(rdram, d + 0x030, {0xF000, 0x0F00, 0x00F0, 0x000F, 1, 16, 256, 4096});
    // K040 and K050: a block's lanes k + 1 (doubled) and ones; K060: a sample's two bytes, a
    // coefficient entry's eight; K070 to K0A0: the lanes of the two result halves; K0B0: a
    // block's eight steps of a ramp.
    store_lanes(rdram, d + 0x040, {2, 4, 6, 8, 10, 12, 14, 16});
    store_lanes(rdram, d + 0x050, {1, 1, 1, 1, 1, 1, 1, 1});
    store_lanes(rdram, d + 0x060, {0, 0, 2, 0, 8, 0, 0, 0});
    store_lanes(rdram, d + 0x070, {1, 0, 0, 0, 1, 0, 0, 0});
    store_lanes(rdram, d + 0x080, {0, 1, 0, 0, 0, 1, 0, 0});
    store_lanes(rdram, d + 0x090, {0, 0, 1, 0, 0, 0, 1, 0});
    store_lanes(rdram, d + 0x0A0, {0, 0, 0, 1, 0, 0, 0, 1});
    store_lanes(rdram, d + 0x0B0, {0, 0x2000, 0x4000, 0x6000, 0x8000, 0xA000, 0xC000, 0xE000});
    for (std::uint32_t e = 0; e < kPhases; e++) {
        const double t = static_cast<double>(e) / kPhases;
        const double c[4] = {(-t * t * t + 2 * t * t - t) / 2, (3 * t * t * t - 5 * t * t + 2) / 2,
                             (-3 * t * t * t + 4 * t * t + t) / 2, (t * t * t - t * t) / 2};
        for (std::uint32_t j = 0; j < 4; j++) recomp::store_s16(rdram, d + kCoefficients + 8 * e + 2 * j, q15(c[j]));
    }
    static_assert(kCoefficients + 8 * kPhases == kMicrocodeDataBytes);
}

void write_sound_effect_table(std::uint8_t* rdram) {
    // Per id: the effect-mix base, then priority 1, full pitch, the loudest volume class.
    for (std::uint32_t id = 0; id < kSoundEffects; id++) {
        recomp::store_u8(rdram, game::kSoundEffectTable + 2 * id, 16);
        recomp::store_u8(rdram, game::kSoundEffectTable + 2 * id + 1, 0x10 | 0x08 | 0x07);
    }
}

void write_sound(CartridgeImage& cartridge) {
    const std::vector<std::uint8_t> music_samples = tone(kToneSamples, kTonePeriod, false);
    BankFileWriter music(kSampleRate);
    music.instrument({{.samples_offset = 0, .sample_count = kToneSamples, .base_key = kToneKey, .looped = true}});
    cartridge.place_bytes(rom::kMusicBank, music.bytes());
    cartridge.place_bytes(rom::kMusicSamples, music_samples);

    const std::vector<std::uint8_t> blip = tone(kBlipSamples, kBlipPeriod, true);
    BankFileWriter effects(kSampleRate);
    std::vector<BankFileWriter::SoundSpec> sounds(kSoundEffects, {.samples_offset = 0, .sample_count = kBlipSamples,
                                                                  .base_key = 60, .looped = false});
    effects.instrument(sounds);
    cartridge.place_bytes(rom::kSfxBank, effects.bytes());
    cartridge.place_bytes(rom::kSfxSamples, blip);

    SequenceFileWriter sequences;
    sequences.add(tune());
    cartridge.place_bytes(rom::kSequenceFile, sequences.bytes());
}

}  // namespace test::cartridge
