/*
 * Builds the inputs for running audio tasks in tests: the microcode's data block, the task's
 * pointer to its command list, and a sample command list for one frame. The data block is made as
 * a byte vector and can be copied into DMEM, while a command list is staged into RDRAM. Values are
 * laid out by hand with the most significant byte first. The sample list decodes, resamples and
 * mixes each voice in turn, then combines the buses into one interleaved output.
 */
#include "support/audio_microcode.hpp"

#include "recomp/rdram.hpp"
#include "recomp/rsp_tasks.hpp"

namespace test {
namespace {

void put16(std::vector<std::uint8_t>& d, std::uint32_t at, std::uint32_t v) {
    d[at] = static_cast<std::uint8_t>(v >> 8);
    d[at + 1] = static_cast<std::uint8_t>(v);
}
// Writes eight 16-bit lanes, 16 bytes in all. Only the low 16 bits of each value are kept.
void put_vector(std::vector<std::uint8_t>& d, std::uint32_t at, const std::int32_t (&lanes)[8]) {
    for (std::uint32_t k = 0; k < 8; k++) put16(d, at + 2 * k, static_cast<std::uint32_t>(lanes[k]));
}

}  // namespace

std::vector<std::uint8_t> audio_microcode_data() {
    std::vector<std::uint8_t> d(recomp::kRspUcodeDataBytes, 0);
    put_vector(d, 0x000, {0, 0, 0, 0, kAdpcmScale, kAdpcmGain, kMixerKeep, 0});
    for (std::uint32_t op = 0; op < 16; op++) put16(d, 0x010 + 2 * op, kHandlerTable[op]);
    put_vector(d, 0x030, {0xF000, 0x0F00, 0x00F0, 0x000F, 1, 16, 256, 4096});
    put_vector(d, 0x040, {2, 4, 6, 8, 10, 12, 14, 16});           // K040: lane steps of the pitch
    put_vector(d, 0x050, {1, 1, 1, 1, 1, 1, 1, 1});               // K050: ones
    put_vector(d, 0x060, {0, 0, 2, 0, 8, 0, 0, 0});               // K060: bytes per sample, per entry
    put_vector(d, 0x070, {1, 0, 0, 0, 1, 0, 0, 0});               // K070..K0A0: result gathering
    put_vector(d, 0x080, {0, 1, 0, 0, 0, 1, 0, 0});
    put_vector(d, 0x090, {0, 0, 1, 0, 0, 0, 1, 0});
    put_vector(d, 0x0A0, {0, 0, 0, 1, 0, 0, 0, 1});
    put_vector(d, 0x0B0, {0, 0x2000, 0x4000, 0x6000, 0x8000, 0xA000, 0xC000, 0xE000});  // K0B0: ramp
    for (std::uint32_t e = 0; e < 64; e++) {
        // Two weights per entry that trade places over 64 steps, with the entry's first two lanes
        // left at 0. Entry 0 holds 0x7FFF and 0, and entry 32 holds 0x3FFF twice. The division
        // comes last, since dividing first would round most of the weight away.
        put16(d, 0x0C0 + 8 * e + 4, 0x7FFF * (64 - e) / 64);
        put16(d, 0x0C0 + 8 * e + 6, 0x7FFF * e / 64);
    }
    return d;
}

void load_audio_microcode_data() {
    const std::vector<std::uint8_t> d = audio_microcode_data();
    for (std::uint32_t i = 0; i < d.size(); i++) recomp::dmem_store_u8(i, d[i]);
}

void set_audio_task_list(std::uint32_t data_ptr, std::uint32_t data_size) {
    const std::uint32_t words[2] = {data_ptr, data_size};
    for (std::uint32_t w = 0; w < 2; w++) {
        for (std::uint32_t b = 0; b < 4; b++) {
            // The shift runs 24, 16, 8, 0, so a pointer of 0x12345678 puts 0x12 at 0xFF0 and 0x78
            // at 0xFF3. The size follows at 0xFF4.
            recomp::dmem_store_u8(0xFF0 + 4 * w + b, static_cast<std::uint8_t>(words[w] >> (24 - 8 * b)));
        }
    }
}

void AudioCommandList::stage(std::uint8_t* rdram, std::uint32_t addr) const {
    for (std::size_t i = 0; i < words_.size(); i++) {
        recomp::store_u32(rdram, addr + 4 * static_cast<std::uint32_t>(i), words_[i]);
    }
}

AudioCommandList audio_frame_list(int voices, std::uint32_t base) {
    // The four buses lie end to end, 0x170 (368) bytes each, and finish at 0x5C0 where the work
    // buffers begin. The interleaved output starts there too and runs to 0x8A0, over the decoded
    // and resampled data, so it may be written only after the last voice.
    constexpr std::uint32_t kDryLeft = 0x000, kDryRight = 0x170, kWetLeft = 0x2E0, kWetRight = 0x450;
    constexpr std::uint32_t kFrames = 0x5C0, kDecoded = 0x640, kResampled = 0x800, kInterleaved = 0x5C0;
    constexpr std::uint32_t kBytes = 368;
    // Packs two 16-bit halves into one word: pair(0x640, 368) is 0x06400170.
    const auto pair = [](std::uint32_t hi, std::uint32_t lo) { return (hi << 16) | (lo & 0xFFFF); };
    AudioCommandList list;
    // The buses are cleared once, before the loop, because the voices add up in them.
    for (std::uint32_t bus : {kDryLeft, kDryRight, kWetLeft, kWetRight}) list.add(kClearBuffer, 0, bus, kBytes);
    for (int v = 0; v < voices; v++) {
        // Each voice has 0x100 bytes of state, with the resampler's part at 0x40 and the envelope
        // mixer's at 0x80. Sixteen voices fill the space up to base + 0x3000, which the pole
        // filter uses; more would overlap it.
        const std::uint32_t state = base + 0x2000 + 0x100 * static_cast<std::uint32_t>(v);
        // Each kSetBuffers sets up the commands after it, so the order matters: load the frames,
        // decode them, resample from 32 bytes into the decoded data, then mix into the buses.
        // Every voice reuses the same work buffers.
        list.add(kSetBuffers, 0, kFrames, pair(0, 112))
            .add(kLoadBuffer, 0, 0, base + 0x80 * static_cast<std::uint32_t>(v))
            .add(kLoadBook, 0, 64, base + 0x1000)
            .add(kSetBuffers, 0, kFrames, pair(kDecoded, kBytes))
            .add(kAdpcm, v == 0 ? 1 : 0, 0, state)
            .add(kSetBuffers, 0, kDecoded + 32, pair(kResampled, kBytes))
            .add(kResample, 0, 0x7000 + 0x100 * static_cast<std::uint32_t>(v), state + 0x40)
            .add(kSetVolume, 0x06, 0x3000, 0)
            .add(kSetVolume, 0x04, 0x2000, 0)
            .add(kSetVolume, 0x02, 0x6000, 0x00010800)
            .add(kSetVolume, 0x00, 0x1000, 0x0000F000)
            .add(kSetVolume, 0x08, 0x6000, 0x2000)
            .add(kSetBuffers, 0, kResampled, pair(kDryLeft, kBytes))
            .add(kSetBuffers, 0x08, kDryRight, pair(kWetLeft, kWetRight))
            .add(kEnvelopeMixer, 0x09, 0, state + 0x80);
    }
    // The wet buses are mixed into the dry ones before the filter and the interleaving read them.
    // Interleaving joins two channels of 368 bytes, so the count is doubled to 736 before the
    // save. With no voices this part still runs, on cleared buses.
    list.add(kMixer, 0, 0x4000, pair(kWetLeft, kDryLeft))
        .add(kMixer, 0, 0x4000, pair(kWetRight, kDryRight))
        .add(kSetBuffers, 0, kDryLeft, pair(kDryLeft, kBytes))
        .add(kPoleFilter, 0, 0x4000, base + 0x3000)
        .add(kSetBuffers, 0, 0, pair(kInterleaved, kBytes))
        .add(kInterleave, 0, 0, pair(kDryLeft, kDryRight))
        .add(kSetBuffers, 0, 0, pair(kInterleaved, 2 * kBytes))
        .add(kSaveBuffer, 0, 0, base + 0x8000);
    return list;
}

}  // namespace test
