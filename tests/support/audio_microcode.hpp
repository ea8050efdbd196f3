#pragma once

#include <cstdint>
#include <vector>

// Stand-ins for the audio microcode's data (dispatch table, constant vectors, resample
// coefficients) with values chosen so that results are easy to work out by hand, and a writer of
// audio command lists.
namespace test {

// The constant vectors the fixture uses.
inline constexpr std::int16_t kAdpcmGain = 0x0800;      // K000[5]: raw samples at codebook scale
inline constexpr std::int16_t kAdpcmScale = 0x0020;     // K000[4]: back from codebook scale
inline constexpr std::int16_t kMixerKeep = 0x7FFF;      // K000[6]: what a mix keeps of its output
inline constexpr std::uint32_t kHandlerTable[16] = {
    0x1118, 0x1470, 0x11DC, 0x1B38, 0x1214, 0x187C, 0x1254, 0x12D0,
    0x12EC, 0x1328, 0x140C, 0x1294, 0x1E24, 0x138C, 0x170C, 0x144C};

// The 3,968 bytes of microcode data in big-endian order. Resample coefficients: entry e (of 64)
// holds {0, 0, 0x7FFF x (64 - e) / 64, 0x7FFF x e / 64}, a linear blend of the middle two taps.
std::vector<std::uint8_t> audio_microcode_data();
// Writes the microcode data into data memory at 0x000 as the task runner would.
void load_audio_microcode_data();
// Puts a task record's data_ptr and data_size in data memory (0xFF0, 0xFF4).
void set_audio_task_list(std::uint32_t data_ptr, std::uint32_t data_size);

enum AudioOp : std::uint32_t {
    kAdpcm = 1, kClearBuffer = 2, kEnvelopeMixer = 3, kLoadBuffer = 4, kResample = 5, kSaveBuffer = 6,
    kSegment = 7, kSetBuffers = 8, kSetVolume = 9, kDmemMove = 10, kLoadBook = 11, kMixer = 12,
    kInterleave = 13, kPoleFilter = 14, kSetLoop = 15,
};

// An audio command list as the game's library writes it: two big-endian words per command.
class AudioCommandList {
public:
    AudioCommandList& add(std::uint32_t op, std::uint32_t flags, std::uint32_t low, std::uint32_t w1) {
        words_.push_back((op << 24) | ((flags & 0xFF) << 16) | (low & 0xFFFF));
        words_.push_back(w1);
        return *this;
    }
    const std::vector<std::uint32_t>& words() const { return words_; }
    std::uint32_t bytes() const { return static_cast<std::uint32_t>(4 * words_.size()); }
    // Stores the list at addr in RDRAM.
    void stage(std::uint8_t* rdram, std::uint32_t addr) const;

private:
    std::vector<std::uint32_t> words_;
};

// One audio frame's list as the library builds it, for `voices` voices of 184 samples: clear the
// buses; per voice load its ADPCM frames and book, decode, resample, and mix with the envelope
// into the dry and wet buses; then mix wet into dry, filter, interleave and save. Sample data,
// books and states are read from and written to RDRAM from physical address `base` on:
// frames at base + 0x80 x voice, the book at base + 0x1000, states from base + 0x2000 and the
// output at base + 0x8000.
AudioCommandList audio_frame_list(int voices, std::uint32_t base);

}  // namespace test
