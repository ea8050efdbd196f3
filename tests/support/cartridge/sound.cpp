// The sound driver's files: the music bank and the sound-effect bank (bank files whose records
// hold offsets from the file's start, and their raw 16-bit samples), the sound-effect table, and
// the sequence file: a compact sequence for each music number the game's modes ask for, and the
// cartridge's first tune for every other number below the highest.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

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

// The music bank's instruments (program numbers), each one sound over all keys. A wave's period in
// samples gives the key it sounds at its own rate: 64 samples at 22,050 Hz are 344.5 Hz, about F4
// (key 65); the bass two octaves below, the pluck one above, so the three are in tune together.
// Each piece keeps its keys below an octave above its instrument's (the resampler's pitch stays
// below twice the wave's rate).
enum Program : std::uint8_t { kTone = 0, kBass = 1, kPluck = 2 };
struct Wave {
    std::uint32_t samples, period;
    std::uint8_t key;
    bool looped;
    double partials[3];  // amplitudes of the fundamental and its 2nd and 3rd harmonics
    enum Fall { kHeld, kStraight, kExponential } fall;
    double decay;        // kExponential: samples to fall by 1/e
};
constexpr Wave kMusicWaves[] = {
    {.samples = 2048, .period = 64, .key = 65, .looped = true, .partials = {24000, 0, 0}, .fall = Wave::kHeld, .decay = 0},
    {.samples = 2048, .period = 256, .key = 41, .looped = true, .partials = {18000, 6000, 3000}, .fall = Wave::kHeld, .decay = 0},
    {.samples = 8192, .period = 32, .key = 77, .looped = false, .partials = {20000, 6000, 0}, .fall = Wave::kExponential, .decay = 2000},
};
// The sound effects: one instrument whose sounds are the effect ids, all the same short blip.
constexpr std::uint32_t kSoundEffects = 64;
constexpr Wave kBlip = {.samples = 1024, .period = 32, .key = 60, .looped = false, .partials = {12000, 0, 0},
                       .fall = Wave::kStraight, .decay = 0};

std::vector<std::uint8_t> samples_of(const Wave& wave) {
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t i = 0; i < wave.samples; i++) {
        const double t = static_cast<double>(i);
        const double envelope = wave.fall == Wave::kStraight      ? 1.0 - t / wave.samples
                                : wave.fall == Wave::kExponential ? std::exp(-t / wave.decay)
                                                                  : 1.0;
        double v = 0;
        for (int h = 0; h < 3; h++) {
            v += wave.partials[h] * std::sin(2 * std::numbers::pi * (h + 1) * t / wave.period);
        }
        const auto s = static_cast<std::int16_t>(std::lround(envelope * v));
        bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) >> 8));
        bytes.push_back(static_cast<std::uint8_t>(s));
    }
    return bytes;
}

// ---- the music ----

// A piece: its tempo and its parts, one track each, every part looping for ever over the same
// length, so the parts stay together. A note of key 0 is a rest.
constexpr std::uint32_t kDivision = 96;  // ticks per quarter note
constexpr std::uint32_t kQ = kDivision, kH = 2 * kQ, kE = kQ / 2, kW = 4 * kQ, kDH = 3 * kQ;
struct Note {
    std::uint8_t key;
    std::uint32_t ticks;
};
struct Track {  // in this order in the pieces below
    std::uint8_t channel;
    Program program;
    std::uint8_t volume, pan, reverb, velocity;
    std::uint32_t held_percent;  // how much of its length a note sounds
    std::vector<Note> notes;
};
struct Piece {
    std::uint32_t usec_per_quarter;
    std::vector<Track> tracks;
};

std::vector<Note> arpeggio(std::initializer_list<std::initializer_list<std::uint8_t>> chords, std::uint32_t ticks) {
    std::vector<Note> notes;
    for (const auto& chord : chords) {
        for (std::uint8_t key : chord) notes.push_back({key, ticks});
    }
    return notes;
}

// The cartridge's first tune: eight notes up and down on the tone. It is number 0, the music the
// stage table names for every stage, and the music of every number no mode asks for.
Piece first_tune() {
    return {500000,
            {{0, kTone, 110, 64, 16, 100, 90, {{60, kE}, {62, kE}, {64, kE}, {65, kE}, {67, kE}, {65, kE}, {64, kE}, {62, kE}}}}};
}

// The title's music: a bright march in C, melody, bass and a plucked arpeggio over four bars.
Piece title_music() {
    return {500000,
            {{0, kTone, 100, 84, 20, 100, 85,
              {{64, kQ}, {67, kQ}, {72, kH}, {71, kQ}, {67, kQ}, {74, kH},
               {69, kQ}, {72, kQ}, {76, kQ}, {74, kQ}, {72, kH}, {67, kQ}, {0, kQ}}},
             {1, kBass, 110, 64, 10, 110, 90, {{48, kH}, {43, kH}, {43, kH}, {50, kH}, {45, kH}, {41, kH}, {43, kH}, {48, kH}}},
             {2, kPluck, 70, 44, 30, 90, 50,
              arpeggio({{72, 76, 79, 76, 72, 76, 79, 76},
                        {71, 74, 79, 74, 71, 74, 79, 74},
                        {69, 72, 76, 72, 69, 72, 77, 72},
                        {67, 71, 74, 79, 72, 76, 79, 76}},
                       kE)}}};
}

// Mode 140's music: slower and darker, in A minor, a long melody over a held bass and a plucked
// figure in quarter notes.
Piece mode_140_music() {
    return {600000,
            {{0, kTone, 100, 64, 30, 100, 95, {{69, kDH}, {72, kQ}, {71, kH}, {64, kH}, {69, kQ}, {71, kQ}, {72, kQ}, {74, kQ}, {76, kW}}},
             {1, kBass, 110, 64, 20, 110, 95, {{45, kW}, {40, kW}, {41, kW}, {40, kH}, {40, kH}}},
             {2, kPluck, 60, 84, 40, 80, 60,
              arpeggio({{69, 72, 76, 72}, {68, 71, 76, 71}, {69, 72, 77, 72}, {68, 71, 76, 71}}, kQ)}}};
}

// The menu's music: a light two-bar figure in F over a walking bass.
Piece menu_music() {
    return {454545,
            {{0, kTone, 100, 64, 20, 100, 80, {{65, kQ}, {69, kQ}, {72, kQ}, {69, kQ}, {70, kQ}, {69, kQ}, {67, kQ}, {65, kQ}}},
             {1, kBass, 110, 64, 10, 110, 90, {{41, kH}, {48, kH}, {46, kH}, {48, kH}}}}};
}

// The numbers the game's modes ask for: the menu (mode 300), the title (mode 100) and mode 140.
struct NumberedPiece {
    std::uint32_t number;
    Piece (*piece)();
};
constexpr NumberedPiece kPieces[] = {{9, menu_music}, {17, title_music}, {52, mode_140_music}};

std::vector<std::uint8_t> compact_sequence(const Piece& piece) {
    CompactSequenceWriter w(kDivision);
    std::uint32_t length = 0;
    for (std::uint32_t t = 0; t < piece.tracks.size(); t++) {
        const Track& part = piece.tracks[t];
        std::uint32_t part_length = 0;
        for (const Note& n : part.notes) part_length += n.ticks;
        if (t == 0) length = part_length;
        if (part_length != length) throw std::logic_error("the parts of a piece of the cartridge differ in length");
        w.begin_track(t);
        if (t == 0) w.tempo(0, piece.usec_per_quarter);
        w.channel(0, static_cast<std::uint8_t>(0xC0 | part.channel), part.program);
        w.controller(0, part.channel, 7, part.volume);
        w.controller(0, part.channel, 10, part.pan);
        w.controller(0, part.channel, 91, part.reverb);
        w.loop_start(0);
        const std::size_t loop = w.size();
        std::uint32_t since = 0;  // ticks since the last note started
        for (const Note& n : part.notes) {
            if (n.key != 0) {
                w.note(since, part.channel, n.key, part.velocity, std::max(1u, n.ticks * part.held_percent / 100));
                since = 0;
            }
            since += n.ticks;
        }
        w.loop_end(since, 0xFF, loop);
        w.end_track(0);
    }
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
    std::vector<std::uint8_t> music_samples;
    BankFileWriter music(kSampleRate);
    for (const Wave& wave : kMusicWaves) {
        const std::vector<std::uint8_t> bytes = samples_of(wave);
        music.instrument({{.samples_offset = static_cast<std::uint32_t>(music_samples.size()),
                           .sample_count = wave.samples, .base_key = wave.key, .looped = wave.looped}});
        music_samples.insert(music_samples.end(), bytes.begin(), bytes.end());
    }
    cartridge.place_bytes(rom::kMusicBank, music.bytes());
    cartridge.place_bytes(rom::kMusicSamples, music_samples);

    BankFileWriter effects(kSampleRate);
    std::vector<BankFileWriter::SoundSpec> sounds(kSoundEffects, {.samples_offset = 0, .sample_count = kBlip.samples,
                                                                  .base_key = kBlip.key, .looped = false});
    effects.instrument(sounds);
    cartridge.place_bytes(rom::kSfxBank, effects.bytes());
    cartridge.place_bytes(rom::kSfxSamples, samples_of(kBlip));

    SequenceFileWriter sequences;
    const std::uint32_t first = sequences.add(compact_sequence(first_tune()));
    for (const NumberedPiece& numbered : kPieces) {
        while (sequences.count() < numbered.number) sequences.add_same_as(first);
        sequences.add(compact_sequence(numbered.piece()));
    }
    cartridge.place_bytes(rom::kSequenceFile, sequences.bytes());
}

}  // namespace test::cartridge
