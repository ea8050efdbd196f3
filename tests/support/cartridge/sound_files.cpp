/*
 * Builds the byte images of three sound files: a bank, a sequence file and a single compact
 * sequence. The bank writer places instrument records in a staged console memory as they are added
 * and fills in the head and bank when the bytes are asked for. The sequence file writer keeps its
 * sequences in vectors and stages them only at the end, because their positions depend on the
 * final count. The compact writer appends events to one byte vector, so a track's events must
 * follow its begin_track call and come before the next track's.
 */
#include "support/cartridge/sound_files.hpp"

#include <stdexcept>

#include "recomp/rdram.hpp"
#include "recompiled/audio_records.hpp"
#include "support/cartridge/cartridge_image.hpp"
#include "support/cartridge/data_area.hpp"

namespace test::cartridge {

namespace {

// Where a file is staged while it is written (each is position-independent: offsets only).
constexpr std::uint32_t kFileStaging = 0x80400000, kMaxFileBytes = 0x9000, kMaxSequenceFileBytes = 0x40000;
// The head at the file's start, the bank right behind it with room for its instrument list.
constexpr std::uint32_t kBankOffset = 0x10, kMaxInstruments = 16;
// Sixteen four-byte offsets are reserved whatever the number of instruments, so records can be
// placed before that number is known.
constexpr std::uint32_t kRecordsOffset = kBankOffset + game::Bank::kInstruments + 4 * kMaxInstruments;
constexpr std::uint32_t kRevision = game::BankFile::kKnownRevision;
constexpr std::uint32_t kInstrumentHead = game::Instrument::kSounds;
constexpr std::uint32_t kEnvelopeBytes = 0x10, kKeyMapBytes = 0x08;
constexpr std::uint8_t kFullVolume = 127, kCentre = 64;

}  // namespace

struct BankFileWriter::Image {
    ConsoleImage memory;
    DataArea area{kFileStaging + kRecordsOffset, kFileStaging + kMaxFileBytes};
    std::int32_t sample_rate;
    // Staged addresses in program order; bytes() turns them into file offsets.
    std::vector<std::uint32_t> instruments;

    std::uint8_t* rdram() { return memory.rdram(); }
    static std::uint32_t offset(std::uint32_t address) { return address - kFileStaging; }
};

BankFileWriter::BankFileWriter(std::int32_t sample_rate) : image_(std::make_unique<Image>()) {
    image_->sample_rate = sample_rate;
}
// Defined here because the unique_ptr can only destroy Image where its definition is complete.
BankFileWriter::~BankFileWriter() = default;

void BankFileWriter::instrument(const std::vector<SoundSpec>& sounds) {
    Image& m = *image_;
    // Checked before anything is taken from the area; a seventeenth offset would land on the first
    // record at kRecordsOffset.
    if (m.instruments.size() == kMaxInstruments) throw std::length_error("a bank of the cartridge has 16 instruments");
    std::uint8_t* rdram = m.rdram();
    // The record's size grows with its sounds: one four-byte offset each behind the fixed head.
    const std::uint32_t at = m.area.take(kInstrumentHead + 4 * static_cast<std::uint32_t>(sounds.size()), 4);
    const game::Instrument instrument(rdram, at);
    instrument.set_volume(kFullVolume);
    instrument.set_pan(kCentre);
    instrument.set_priority(5);
    instrument.set_bend_range(200);
    instrument.set_sound_count(static_cast<std::int16_t>(sounds.size()));

    // One envelope for all: a quick attack, a long decay to most of the volume, a short release.
    const game::Envelope envelope(rdram, m.area.take(kEnvelopeBytes, 4));
    envelope.set_attack_time(2000);
    envelope.set_decay_time(400000);
    envelope.set_release_time(80000);
    envelope.set_attack_volume(kFullVolume);
    envelope.set_decay_volume(100);
    for (std::size_t i = 0; i < sounds.size(); i++) {
        const SoundSpec& spec = sounds[i];
        const game::KeyMap keys(rdram, m.area.take(kKeyMapBytes, 4));
        keys.set_velocity_min(0);
        keys.set_velocity_max(127);
        keys.set_key_min(0);
        keys.set_key_max(127);
        keys.set_base_key(spec.base_key);
        const game::WaveTable wave(rdram, m.area.take(game::WaveTable::kSize, 4));
        wave.set_sample_data(spec.samples_offset);
        // The length is in bytes while the loop end below is in samples: 1000 samples give a
        // length of 2000 and a loop end of 1000.
        wave.set_length(static_cast<std::int32_t>(2 * spec.sample_count));
        wave.set_type(game::WaveTable::kRaw16);
        if (spec.looped) {
            const game::WaveLoop loop(rdram, m.area.take(game::WaveLoop::kSize, 4));
            loop.set_start(0);
            loop.set_end(static_cast<std::int32_t>(spec.sample_count));
            loop.set_count(-1);
            wave.set_loop(Image::offset(loop.address()));
        }
        const game::Sound sound(rdram, m.area.take(game::Sound::kSize, 4));
        // Every sound of this instrument points at the one envelope record, while its key map and
        // wave table are its own.
        sound.set_envelope(Image::offset(envelope.address()));
        sound.set_key_map(Image::offset(keys.address()));
        sound.set_wave_table(Image::offset(wave.address()));
        sound.set_sample_pan(kCentre);
        sound.set_sample_volume(kFullVolume);
        recomp::store_u32(rdram, instrument.sounds_address() + 4 * static_cast<std::uint32_t>(i), Image::offset(sound.address()));
    }
    m.instruments.push_back(at);
}

// Only the head, the bank and its offset table are written here, always at the same places, so
// more instruments can be added after a call and the bytes taken again.
std::vector<std::uint8_t> BankFileWriter::bytes() const {
    Image& m = *image_;
    std::uint8_t* rdram = m.rdram();
    const game::BankFile head(rdram, kFileStaging);
    head.set_revision(static_cast<std::int16_t>(kRevision));
    head.set_bank_count(1);
    const game::Bank bank(rdram, kFileStaging + kBankOffset);
    recomp::store_u32(rdram, head.banks_address(), Image::offset(bank.address()));
    bank.set_instrument_count(static_cast<std::int16_t>(m.instruments.size()));
    bank.set_sample_rate(m.sample_rate);
    bank.set_percussion(0);
    for (std::size_t i = 0; i < m.instruments.size(); i++) {
        recomp::store_u32(rdram, bank.instruments_address() + 4 * static_cast<std::uint32_t>(i),
                          Image::offset(m.instruments[i]));
    }
    // The file ends at the area's next address and so includes the unused slots of the instrument
    // table.
    return m.memory.read(kFileStaging, m.area.next() - kFileStaging);
}

std::uint32_t SequenceFileWriter::add(std::vector<std::uint8_t> sequence) {
    if (sequence.size() % 2 != 0) sequence.push_back(0);  // the driver loads an even length
    // Tested after the padding, so the added byte counts towards the limit.
    if (sequence.size() > game::MusicPlayer::kBufferBytes) throw std::length_error("a sequence of the cartridge overfills the music buffer");
    sequences_.push_back(std::move(sequence));
    // The index is into sequences_, which falls behind the numbers once one is shared: add,
    // add_same_as(0), add gives numbers 0, 1, 2 and entries 0, 0, 1.
    entries_.push_back(sequences_.size() - 1);
    return count() - 1;
}

std::uint32_t SequenceFileWriter::add_same_as(std::uint32_t number) {
    // at() throws std::out_of_range for a number not yet given. Copying the index means that a
    // repeat of a repeat still leads straight to the stored sequence.
    entries_.push_back(entries_.at(number));
    return count() - 1;
}

std::vector<std::uint8_t> SequenceFileWriter::bytes() const {
    ConsoleImage memory;
    std::uint8_t* rdram = memory.rdram();
    const game::SequenceFile head(rdram, kFileStaging);
    head.set_revision(1);
    head.set_count(static_cast<std::int16_t>(count()));
    // The sequences start behind the entry table, whose size follows from the count of numbers,
    // not of stored sequences.
    DataArea area(kFileStaging + game::SequenceFile::kSize + game::SequenceEntry::kSize * count(), kFileStaging + kMaxSequenceFileBytes);
    std::vector<std::uint32_t> placed;
    for (const auto& sequence : sequences_) {
        const std::uint32_t at = area.take(static_cast<std::uint32_t>(sequence.size()), 16);
        memory.write(at, sequence);
        // Kept parallel to sequences_, so the entries below find both offset and length through
        // the same index.
        placed.push_back(at - kFileStaging);
    }
    for (std::uint32_t n = 0; n < count(); n++) {
        const game::SequenceEntry entry = game::SequenceEntry::element(rdram, kFileStaging + game::SequenceFile::kSize, n);
        entry.set_offset(placed[entries_[n]]);
        entry.set_length(static_cast<std::int32_t>(sequences_[entries_[n]].size()));
    }
    return memory.read(kFileStaging, area.next() - kFileStaging);
}

CompactSequenceWriter::CompactSequenceWriter(std::uint32_t division)
    : division_(division), data_(game::CompactSequenceHeader::kSize) {
    static_assert(std::tuple_size_v<decltype(tracks_)> == game::CompactSequenceHeader::kTracks);
}

std::uint32_t CompactSequenceWriter::begin_track(std::uint32_t t) {
    if (t >= game::CompactSequenceHeader::kTracks) throw std::out_of_range("a compact sequence has 16 tracks");
    // Since data_ already includes the header's room, its size is the offset from the block's
    // start. Starting the same track again replaces its offset.
    tracks_[t] = static_cast<std::uint32_t>(data_.size());
    return tracks_[t];
}

std::vector<std::uint8_t> CompactSequenceWriter::bytes() const {
    // The header through its record, the tracks behind it as written.
    ConsoleImage memory;
    const game::CompactSequenceHeader header(memory.rdram(), kFileStaging);
    for (std::uint32_t t = 0; t < game::CompactSequenceHeader::kTracks; t++) header.set_track_offset(t, tracks_[t]);
    header.set_division(division_);
    std::vector<std::uint8_t> out = memory.read(kFileStaging, game::CompactSequenceHeader::kSize);
    // The first bytes of data_ are only a placeholder and are skipped in favour of the header just
    // built.
    out.insert(out.end(), data_.begin() + game::CompactSequenceHeader::kSize, data_.end());
    return out;
}

void CompactSequenceWriter::byte(std::uint8_t b) {
    data_.push_back(b);
    // The doubling makes data_ longer than the count of values written, which is why offsets and
    // loop distances are taken from data_.size().
    if (b == 0xFE) data_.push_back(0xFE);  // a literal 0xFE
}

// Writes a variable-length number, highest seven bits first, with the top bit set on each byte but
// the last. 200 splits into 0x48 and 1 and goes out as 0x81 0x48. Five groups hold 35 bits, enough
// for any 32-bit value, and 0 still gives one byte.
void CompactSequenceWriter::delta(std::uint32_t ticks) {
    std::uint8_t groups[5];
    int n = 0;
    do {
        groups[n++] = static_cast<std::uint8_t>(ticks & 0x7F);
        ticks >>= 7;
    } while (ticks != 0);
    while (n > 0) {
        const std::uint8_t g = groups[--n];
        // Goes through byte() because a group of 0x7E with the top bit set is 0xFE: 16128 ticks
        // become 0xFE 0xFE 0x00.
        byte(n > 0 ? static_cast<std::uint8_t>(g | 0x80) : g);
    }
}

void CompactSequenceWriter::tempo(std::uint32_t d, std::uint32_t usec_per_quarter) {
    delta(d);
    byte(0xFF);
    byte(0x51);
    // Three bytes, highest first, with no length byte before them: 500000 becomes 0x07 0xA1 0x20.
    // Bits above the 24th are dropped.
    for (int i = 2; i >= 0; i--) byte(static_cast<std::uint8_t>(usec_per_quarter >> (8 * i)));
}

// The status goes out unchanged, so the caller must already have put the channel in its low four
// bits.
void CompactSequenceWriter::channel(std::uint32_t d, std::uint8_t status, std::uint8_t data1) {
    delta(d);
    byte(status);
    byte(data1);
}

void CompactSequenceWriter::controller(std::uint32_t d, std::uint8_t ch, std::uint8_t number, std::uint8_t value) {
    delta(d);
    byte(static_cast<std::uint8_t>(0xB0 | (ch & 0x0F)));
    byte(number);
    byte(value);
}

void CompactSequenceWriter::note(std::uint32_t d, std::uint8_t ch, std::uint8_t key, std::uint8_t velocity,
                                 std::uint32_t duration) {
    delta(d);
    byte(static_cast<std::uint8_t>(0x90 | (ch & 0x0F)));
    byte(key);
    byte(velocity);
    // The length travels with the note in the same variable-length form as a delta, so no separate
    // note-off is written. The next event's delta still counts from this note's start, not its
    // end.
    delta(duration);
}

void CompactSequenceWriter::loop_start(std::uint32_t d) {
    delta(d);
    byte(0xFF);
    byte(0x2E);
    byte(0);
    byte(0);
}

void CompactSequenceWriter::loop_end(std::uint32_t d, std::uint8_t count, std::size_t loop_begin) {
    delta(d);
    byte(0xFF);
    byte(0x2D);
    // The six bytes are read straight from the track: no literal doubling.
    const std::size_t p = data_.size();
    // Counts back from just after the six bytes to the loop's first event: with loop_begin 100 and
    // p 150 it is 56, stored as 0 0 0 56. A doubled byte among the six would make the 6 wrong.
    const auto distance = static_cast<std::uint32_t>(p + 6 - loop_begin);
    data_.push_back(count);
    data_.push_back(count);
    for (int i = 3; i >= 0; i--) data_.push_back(static_cast<std::uint8_t>(distance >> (8 * i)));
}

void CompactSequenceWriter::end_track(std::uint32_t d) {
    delta(d);
    byte(0xFF);
    byte(0x2F);
}

}  // namespace test::cartridge
