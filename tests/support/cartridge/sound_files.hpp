#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// Writers of the sound driver's files in the game's formats (the audio records of
// recompiled/audio/records.tsv), each giving the file's bytes in the console's byte order.
namespace test::cartridge {

// A bank file of one bank: its instruments' records hold offsets from the file's start (the
// game's bank set-up turns them into addresses) and their wave tables offsets into the sample
// data that follows the file in the ROM. Every sound has the same envelope and a key map over all
// velocities and keys; samples are raw 16-bit.
class BankFileWriter {
public:
    struct SoundSpec {
        std::uint32_t samples_offset;  // bytes into the sample data
        std::uint32_t sample_count;
        std::uint8_t base_key;         // the key the samples sound at their own rate
        bool looped;                   // the whole sample loops for ever
    };

    explicit BankFileWriter(std::int32_t sample_rate);
    ~BankFileWriter();
    // Adds an instrument of these sounds; its index is the program number.
    void instrument(const std::vector<SoundSpec>& sounds);
    std::vector<std::uint8_t> bytes() const;

private:
    struct Image;
    std::unique_ptr<Image> image_;
};

// A sequence file: the head (revision, count), one (offset, length) entry per sequence number with
// offsets from the file's start (the game adds the file's ROM address), then the sequences, each
// at a 16-byte boundary. Numbers are given in order from 0; several may lead to the same bytes.
class SequenceFileWriter {
public:
    // The next number plays this sequence (at most the music player's 10,000-byte buffer); returns
    // the number.
    std::uint32_t add(std::vector<std::uint8_t> sequence);
    // The next number plays the sequence of an earlier one; returns the number.
    std::uint32_t add_same_as(std::uint32_t number);
    std::uint32_t count() const { return static_cast<std::uint32_t>(entries_.size()); }
    std::vector<std::uint8_t> bytes() const;

private:
    std::vector<std::vector<std::uint8_t>> sequences_;
    std::vector<std::size_t> entries_;  // per number, the index of its sequence
};

// A compact sequence: the header of 16 track offsets and the division, then the tracks. Events are
// written with their delta time in ticks (the ticks since the track's previous event); no
// back-references are made (the format's 0xFE bytes are written as literals).
class CompactSequenceWriter {
public:
    explicit CompactSequenceWriter(std::uint32_t division);
    // Starts track t at the current end of the data; returns its offset.
    std::uint32_t begin_track(std::uint32_t t);
    void tempo(std::uint32_t delta, std::uint32_t usec_per_quarter);
    void channel(std::uint32_t delta, std::uint8_t status, std::uint8_t data1);                        // one data byte
    void controller(std::uint32_t delta, std::uint8_t channel, std::uint8_t number, std::uint8_t value);
    void note(std::uint32_t delta, std::uint8_t channel, std::uint8_t key, std::uint8_t velocity, std::uint32_t duration);
    void loop_start(std::uint32_t delta);
    // A loop end going back to loop_begin (the data size right after its loop start), played
    // count + 1 times (0xFF: for ever).
    void loop_end(std::uint32_t delta, std::uint8_t count, std::size_t loop_begin);
    void end_track(std::uint32_t delta);
    std::size_t size() const { return data_.size(); }
    std::vector<std::uint8_t> bytes() const;

private:
    void delta(std::uint32_t ticks);
    void byte(std::uint8_t b);

    std::uint32_t division_;
    std::array<std::uint32_t, 16> tracks_{};  // offsets from the block's start, 0 for none
    std::vector<std::uint8_t> data_;  // from the block's start: room for the header, then the tracks
};

}  // namespace test::cartridge
