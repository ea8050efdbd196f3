// Sound-bank and sequence files: loaded from the ROM as they lie there, with offsets where the
// library wants addresses, and turned into usable records in place. The main thread sets them up
// once at start-up.
//
// The files are outside data: every record the set-up reads or writes must lie in the console's
// memory. A bank file whose offsets lead elsewhere is reported and its set-up stops at that
// record; what was converted before it stays converted.
#include <cinttypes>
#include <cstdio>

#include "recomp/game_code.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"

using game::Bank;
using game::BankFile;
using game::Instrument;
using game::Sound;
using game::WaveTable;

namespace {

constexpr std::uint32_t kWord = 4;
constexpr std::uint32_t kBankHead = Bank::kInstruments;
constexpr std::uint32_t kInstrumentHead = Instrument::kSounds;

// One file's set-up: its address, the ROM address of its sample data, and whether it stopped.
class BankSetup {
public:
    BankSetup(std::uint8_t* rdram, std::uint32_t file, std::uint32_t samples)
        : rdram_(rdram), file_(file), samples_(samples) {}

    bool stopped() const { return stopped_; }

    // True when [addr, addr + bytes) lies in the console's memory; otherwise reports the record
    // and stops the set-up.
    bool reachable(std::uint32_t addr, std::uint64_t bytes, const char* what) {
        if (stopped_) {
            return false;
        }
        const std::uint64_t end = static_cast<std::uint64_t>(addr) + bytes;
        if (addr >= recomp::kKseg0Base && end <= std::uint64_t{recomp::kKseg0Base} + recomp::kConsoleMemorySize) {
            return true;
        }
        std::fprintf(stderr,
                     "Sound bank file at 0x%08X: its %s at 0x%08X (%" PRIu64
                     " bytes) lies outside memory; the set-up of the file stops there\n",
                     file_, what, addr, bytes);
        stopped_ = true;
        return false;
    }

    // The entry word at addr (an offset from the file's start, 0 for none) made an address.
    std::uint32_t convert_entry(std::uint32_t entry_addr) const {
        const std::uint32_t offset = recomp::load_u32(rdram_, entry_addr);
        if (offset == 0) {
            return 0;
        }
        const std::uint32_t addr = file_ + offset;
        recomp::store_u32(rdram_, entry_addr, addr);
        return addr;
    }

    std::uint32_t to_address(std::uint32_t offset) const { return file_ + offset; }

    void set_up_instrument(std::uint32_t instrument_addr) {
        if (!reachable(instrument_addr, kInstrumentHead, "instrument")) {
            return;
        }
        const Instrument instrument(rdram_, instrument_addr);
        if (instrument.flags() != 0) {
            return;
        }
        instrument.set_flags(1);
        const std::int32_t count = instrument.sound_count();
        if (count > 0 && !reachable(instrument.sounds_address(), kWord * std::uint64_t(count), "sound list")) {
            return;
        }
        for (std::int32_t i = 0; i < count && !stopped_; i++) {
            const std::uint32_t entry = instrument.sounds_address() + kWord * static_cast<std::uint32_t>(i);
            const std::uint32_t sound_addr = to_address(recomp::load_u32(rdram_, entry));
            recomp::store_u32(rdram_, entry, sound_addr);
            set_up_sound(sound_addr);
        }
    }

    void set_up_bank(std::uint32_t bank_addr) {
        if (!reachable(bank_addr, kBankHead, "bank")) {
            return;
        }
        const Bank bank(rdram_, bank_addr);
        if (bank.flags() != 0) {
            return;
        }
        bank.set_flags(1);
        if (bank.percussion() != 0) {
            set_up_instrument(convert_entry(bank.percussion_address()));
        }
        const std::int32_t count = bank.instrument_count();
        if (count > 0 && !reachable(bank.instruments_address(), kWord * std::uint64_t(count), "instrument list")) {
            return;
        }
        for (std::int32_t i = 0; i < count && !stopped_; i++) {
            const std::uint32_t instrument = convert_entry(bank.instruments_address() + kWord * static_cast<std::uint32_t>(i));
            if (instrument != 0) {
                set_up_instrument(instrument);
            }
        }
    }

private:
    void set_up_sound(std::uint32_t sound_addr) {
        if (!reachable(sound_addr, Sound::kSize, "sound")) {
            return;
        }
        const Sound sound(rdram_, sound_addr);
        if (sound.flags() != 0) {
            return;
        }
        sound.set_flags(1);
        sound.set_envelope(to_address(sound.envelope()));
        sound.set_key_map(to_address(sound.key_map()));
        sound.set_wave_table(to_address(sound.wave_table()));
        if (!reachable(sound.wave_table(), WaveTable::kSize, "wave table")) {
            return;
        }
        const WaveTable table(rdram_, sound.wave_table());
        if (table.flags() != 0) {
            return;
        }
        table.set_flags(1);
        table.set_sample_data(samples_ + table.sample_data());
        if (table.type() == WaveTable::kAdpcm) {
            table.set_book(to_address(table.book()));
        }
        if ((table.type() == WaveTable::kAdpcm || table.type() == WaveTable::kRaw16) && table.loop() != 0) {
            table.set_loop(to_address(table.loop()));
        }
    }

    std::uint8_t* rdram_;
    std::uint32_t file_;
    std::uint32_t samples_;
    bool stopped_ = false;
};

}  // namespace

// Bank-file set-up: a0 bank file, a1 ROM address of its sample data; offsets become addresses.
void func_8008CF84(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [file, samples] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x28);
    BankSetup setup(rdram, file, samples);
    if (!setup.reachable(file, BankFile::kBanks, "head")) {
        return;
    }
    const BankFile head(rdram, file);
    if (head.revision() != BankFile::kKnownRevision) {
        return;
    }
    const std::int32_t count = head.bank_count();
    if (count > 0 && !setup.reachable(head.banks_address(), kWord * std::uint64_t(count), "bank list")) {
        return;
    }
    for (std::int32_t i = 0; i < count && !setup.stopped(); i++) {
        const std::uint32_t bank = setup.convert_entry(head.banks_address() + kWord * static_cast<std::uint32_t>(i));
        if (bank != 0) {
            setup.set_up_bank(bank);
        }
    }
}

// Instrument set-up: a0 instrument, a1 its bank file, a3 ROM address of the sample data.
void func_8008CE90(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [instrument, file, unused, samples] =
        recomp::args<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    static_cast<void>(unused);
    BankSetup(rdram, file, samples).set_up_instrument(instrument);
}

// Sequence-file set-up: a0 sequence file, a1 its base; every entry's offset becomes an address.
void func_8008D088(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [file_addr, base] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    const game::SequenceFile file(rdram, file_addr);
    const std::int32_t count = file.count();
    for (std::int32_t i = 0; i < count; i++) {
        const game::SequenceEntry entry =
            game::SequenceEntry::element(rdram, file_addr + game::SequenceFile::kSize, static_cast<std::uint32_t>(i));
        entry.set_offset(entry.offset() + base);
    }
}
