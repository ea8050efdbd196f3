#include "support/audio_microcode.hpp"

#include "recomp/rdram.hpp"
#include "recomp/rsp_tasks.hpp"

namespace test {
namespace {

void put16(std::vector<std::uint8_t>& d, std::uint32_t at, std::uint32_t v) {
    d[at] = static_cast<std::uint8_t>(v >> 8);
    d[at + 1] = static_cast<std::uint8_t>(v);
}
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
            recomp::dmem_store_u8(0xFF0 + 4 * w + b, static_cast<std::uint8_t>(words[w] >> (24 - 8 * b)));
        }
    }
}

void AudioCommandList::stage(std::uint8_t* rdram, std::uint32_t addr) const {
    for (std::size_t i = 0; i < words_.size(); i++) {
        recomp::store_u32(rdram, addr + 4 * static_cast<std::uint32_t>(i), words_[i]);
    }
}

}  // namespace test
