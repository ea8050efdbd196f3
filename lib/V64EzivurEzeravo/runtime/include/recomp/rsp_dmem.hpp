#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// The RSP data memory and its one set of accessors, for the task runner and the compiled
// microcode. Like RDRAM each 32-bit word is one host word: the byte at DMEM address a lives at
// (a & 0xFFF) ^ 3, an aligned halfword at (a & 0xFFF) ^ 2, an aligned word at a & 0xFFF. Every
// byte of an unaligned access wraps on its own, so an access that starts at 0xFFF continues at
// 0x000. Only the SP Task Thread runs tasks, one at a time, so the memory has no lock.
namespace recomp {

inline constexpr std::size_t kRspDmemSize = 0x1000;

extern std::uint8_t rsp_dmem[kRspDmemSize];

inline std::uint8_t dmem_load_u8(std::uint32_t addr) { return rsp_dmem[(addr & 0xFFFu) ^ 3u]; }
inline void dmem_store_u8(std::uint32_t addr, std::uint8_t value) { rsp_dmem[(addr & 0xFFFu) ^ 3u] = value; }

inline std::uint16_t dmem_load_u16(std::uint32_t base, std::uint32_t offset = 0) {
    const std::uint32_t a = base + offset;
    if ((a & 1u) == 0) {
        std::uint16_t v;
        std::memcpy(&v, rsp_dmem + ((a & 0xFFFu) ^ 2u), sizeof(v));
        return v;
    }
    return static_cast<std::uint16_t>((dmem_load_u8(a) << 8) | dmem_load_u8(a + 1));
}
inline std::int16_t dmem_load_s16(std::uint32_t base, std::uint32_t offset = 0) {
    return static_cast<std::int16_t>(dmem_load_u16(base, offset));
}
inline void dmem_store_u16(std::uint32_t base, std::uint32_t offset, std::uint16_t value) {
    const std::uint32_t a = base + offset;
    if ((a & 1u) == 0) {
        std::memcpy(rsp_dmem + ((a & 0xFFFu) ^ 2u), &value, sizeof(value));
        return;
    }
    dmem_store_u8(a, static_cast<std::uint8_t>(value >> 8));
    dmem_store_u8(a + 1, static_cast<std::uint8_t>(value));
}
inline std::uint32_t dmem_load_u32(std::uint32_t base, std::uint32_t offset = 0) {
    const std::uint32_t a = base + offset;
    if ((a & 3u) == 0) {
        std::uint32_t v;
        std::memcpy(&v, rsp_dmem + (a & 0xFFFu), sizeof(v));
        return v;
    }
    return (static_cast<std::uint32_t>(dmem_load_u16(a)) << 16) | dmem_load_u16(a + 2);
}
inline void dmem_store_u32(std::uint32_t base, std::uint32_t offset, std::uint32_t value) {
    const std::uint32_t a = base + offset;
    if ((a & 3u) == 0) {
        std::memcpy(rsp_dmem + (a & 0xFFFu), &value, sizeof(value));
        return;
    }
    dmem_store_u16(a, 0, static_cast<std::uint16_t>(value >> 16));
    dmem_store_u16(a + 2, 0, static_cast<std::uint16_t>(value));
}

}  // namespace recomp
