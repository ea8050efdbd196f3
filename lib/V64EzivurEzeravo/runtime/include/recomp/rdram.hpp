#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// The console's memory as one host buffer, and the only place that turns an N64 address into a
// host address. Aligned 32-bit words are stored as host words; a halfword at A lives at A ^ 2 and
// a byte at A ^ 3; a 64-bit value is two words, the high one at A.
namespace recomp {

inline constexpr std::uint32_t kKseg0Base = 0x80000000u;
inline constexpr std::uint64_t kRdramReservation = 0x100000000ull;  // 4 GiB of address space
inline constexpr std::uint32_t kRdramWindow = 0x20000000u;          // the readable, writable part
inline constexpr std::uint32_t kConsoleMemorySize = 0x800000u;      // the console's own 8 MiB

// Host byte offset of the N64 virtual address addr (KSEG0: addr - 0x80000000). Addresses outside
// the window land in the inaccessible rest of the reservation.
constexpr std::uint32_t rdram_offset(std::uint32_t addr) { return addr - kKseg0Base; }

// The KSEG0 address of a physical address (as DMA engines and the RSP use them).
constexpr std::uint32_t physical_to_kseg0(std::uint32_t phys) { return phys + kKseg0Base; }

// True when every byte of [addr, addr + size) lies inside the 512 MiB window.
constexpr bool rdram_range_valid(std::uint32_t addr, std::uint64_t size) {
    return static_cast<std::uint64_t>(rdram_offset(addr)) + size <= kRdramWindow;
}

// True when every byte of [addr, addr + size) lies in the console's own 8 MiB: the test for a word
// of the game's data before the record it leads to is read or written.
constexpr bool console_memory_range_valid(std::uint32_t addr, std::uint64_t size) {
    return static_cast<std::uint64_t>(rdram_offset(addr)) + size <= kConsoleMemorySize;
}

// Host address of the aligned word containing addr. For runtime code that hands RDRAM records to
// host APIs; game code uses the typed accessors.
inline std::uint8_t* rdram_word_address(std::uint8_t* rdram, std::uint32_t addr) {
    return rdram + rdram_offset(addr & ~3u);
}

namespace detail {
template <typename T>
inline T load_raw(const std::uint8_t* rdram, std::uint32_t offset) {
    T v;
    std::memcpy(&v, rdram + offset, sizeof(T));
    return v;
}
template <typename T>
inline void store_raw(std::uint8_t* rdram, std::uint32_t offset, T v) {
    std::memcpy(rdram + offset, &v, sizeof(T));
}
}  // namespace detail

inline std::uint32_t load_u32(const std::uint8_t* rdram, std::uint32_t addr) {
    return detail::load_raw<std::uint32_t>(rdram, rdram_offset(addr));
}
inline std::int32_t load_s32(const std::uint8_t* rdram, std::uint32_t addr) {
    return static_cast<std::int32_t>(load_u32(rdram, addr));
}
inline std::uint16_t load_u16(const std::uint8_t* rdram, std::uint32_t addr) {
    return detail::load_raw<std::uint16_t>(rdram, rdram_offset(addr ^ 2));
}
inline std::int16_t load_s16(const std::uint8_t* rdram, std::uint32_t addr) {
    return static_cast<std::int16_t>(load_u16(rdram, addr));
}
inline std::uint8_t load_u8(const std::uint8_t* rdram, std::uint32_t addr) {
    return rdram[rdram_offset(addr ^ 3)];
}
inline std::int8_t load_s8(const std::uint8_t* rdram, std::uint32_t addr) {
    return static_cast<std::int8_t>(load_u8(rdram, addr));
}
inline float load_f32(const std::uint8_t* rdram, std::uint32_t addr) {
    return detail::load_raw<float>(rdram, rdram_offset(addr));
}
inline std::uint64_t load_u64(const std::uint8_t* rdram, std::uint32_t addr) {
    return (static_cast<std::uint64_t>(load_u32(rdram, addr)) << 32) | load_u32(rdram, addr + 4);
}
inline double load_f64(const std::uint8_t* rdram, std::uint32_t addr) {
    std::uint64_t bits = load_u64(rdram, addr);
    double d;
    std::memcpy(&d, &bits, sizeof(d));
    return d;
}

inline void store_u32(std::uint8_t* rdram, std::uint32_t addr, std::uint32_t v) {
    detail::store_raw(rdram, rdram_offset(addr), v);
}
inline void store_s32(std::uint8_t* rdram, std::uint32_t addr, std::int32_t v) {
    store_u32(rdram, addr, static_cast<std::uint32_t>(v));
}
inline void store_u16(std::uint8_t* rdram, std::uint32_t addr, std::uint16_t v) {
    detail::store_raw(rdram, rdram_offset(addr ^ 2), v);
}
inline void store_s16(std::uint8_t* rdram, std::uint32_t addr, std::int16_t v) {
    store_u16(rdram, addr, static_cast<std::uint16_t>(v));
}
inline void store_u8(std::uint8_t* rdram, std::uint32_t addr, std::uint8_t v) {
    rdram[rdram_offset(addr ^ 3)] = v;
}
inline void store_s8(std::uint8_t* rdram, std::uint32_t addr, std::int8_t v) {
    store_u8(rdram, addr, static_cast<std::uint8_t>(v));
}
inline void store_f32(std::uint8_t* rdram, std::uint32_t addr, float v) {
    detail::store_raw(rdram, rdram_offset(addr), v);
}
inline void store_u64(std::uint8_t* rdram, std::uint32_t addr, std::uint64_t v) {
    store_u32(rdram, addr, static_cast<std::uint32_t>(v >> 32));
    store_u32(rdram, addr + 4, static_cast<std::uint32_t>(v));
}
inline void store_f64(std::uint8_t* rdram, std::uint32_t addr, double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof(bits));
    store_u64(rdram, addr, bits);
}

// Byte-ordered copies between RDRAM and a buffer in the console's byte order (ROM image, save
// image, RSP data memory). Both return false and copy nothing when the RDRAM range leaves the
// 512 MiB window.
bool copy_to_rdram(std::uint8_t* rdram, std::uint32_t addr, const std::uint8_t* src, std::size_t size);
bool copy_from_rdram(const std::uint8_t* rdram, std::uint32_t addr, std::uint8_t* dst, std::size_t size);
// Fills [addr, addr + size) with a byte; false and nothing written outside the window.
bool fill_rdram(std::uint8_t* rdram, std::uint32_t addr, std::uint8_t value, std::size_t size);

}  // namespace recomp
