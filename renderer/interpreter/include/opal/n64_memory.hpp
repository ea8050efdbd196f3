#pragma once

#include <cstdint>
#include <cstring>

// Reads of console data through a host pointer into memory laid out as the emulated RDRAM is
// (32-bit words in host order, so the halfword at byte offset o lies at o ^ 2 and the byte at
// o ^ 3). The pointer must be word aligned in the console's address space. This is the one place
// where the renderer applies that rule.
namespace Opal::n64 {

inline std::uint32_t readU32(const std::uint8_t* base, std::uint32_t offset) {
    std::uint32_t v;
    std::memcpy(&v, base + offset, sizeof(v));
    return v;
}
inline float readF32(const std::uint8_t* base, std::uint32_t offset) {
    float v;
    std::memcpy(&v, base + offset, sizeof(v));
    return v;
}
inline std::uint16_t readU16(const std::uint8_t* base, std::uint32_t offset) {
    std::uint16_t v;
    std::memcpy(&v, base + (offset ^ 2u), sizeof(v));
    return v;
}
inline std::int16_t readS16(const std::uint8_t* base, std::uint32_t offset) {
    return static_cast<std::int16_t>(readU16(base, offset));
}
inline std::uint8_t readU8(const std::uint8_t* base, std::uint32_t offset) { return base[offset ^ 3u]; }
inline std::int8_t readS8(const std::uint8_t* base, std::uint32_t offset) {
    return static_cast<std::int8_t>(readU8(base, offset));
}

}  // namespace Opal::n64
