#pragma once

#include <cstdint>
#include <cstring>

// Reads and writes of console data through a host pointer into memory laid out as the emulated
// RDRAM is (32-bit words in host order, so the halfword at byte offset o lies at o ^ 2 and the byte
// at o ^ 3). The pointer must be word aligned in the console's address space. This is the one place
// where the renderer applies that rule; the callers check that the bytes lie in their memory.
namespace Opal::n64 {

// The host offset of the console byte at offset.
constexpr std::uint64_t byteOffset(std::uint64_t offset) { return offset ^ 3u; }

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
inline std::uint8_t readU8(const std::uint8_t* base, std::uint64_t offset) { return base[byteOffset(offset)]; }
inline std::int8_t readS8(const std::uint8_t* base, std::uint32_t offset) {
    return static_cast<std::int8_t>(readU8(base, offset));
}

inline void writeU32(std::uint8_t* base, std::uint32_t offset, std::uint32_t value) {
    std::memcpy(base + offset, &value, sizeof(value));
}
inline void writeU16(std::uint8_t* base, std::uint32_t offset, std::uint16_t value) {
    std::memcpy(base + (offset ^ 2u), &value, sizeof(value));
}
inline void writeU8(std::uint8_t* base, std::uint64_t offset, std::uint8_t value) { base[byteOffset(offset)] = value; }

// Copies the console bytes [offset, offset + length) to out in the console's order: the partial
// words byte by byte, the whole words four bytes at a time.
inline void readBytes(const std::uint8_t* base, std::uint64_t offset, std::uint8_t* out, std::uint64_t length) {
    std::uint64_t i = 0;
    for (; i < length && ((offset + i) & 3u) != 0; ++i) out[i] = readU8(base, offset + i);
    for (; i + 4 <= length; i += 4) {
        std::uint32_t word;
        std::memcpy(&word, base + offset + i, 4);
        word = __builtin_bswap32(word);
        std::memcpy(out + i, &word, 4);
    }
    for (; i < length; ++i) out[i] = readU8(base, offset + i);
}

// Copies length bytes in the console's order from in to the console bytes from offset on.
inline void writeBytes(std::uint8_t* base, std::uint64_t offset, const std::uint8_t* in, std::uint64_t length) {
    std::uint64_t i = 0;
    for (; i < length && ((offset + i) & 3u) != 0; ++i) writeU8(base, offset + i, in[i]);
    for (; i + 4 <= length; i += 4) {
        std::uint32_t word;
        std::memcpy(&word, in + i, 4);
        word = __builtin_bswap32(word);
        std::memcpy(base + offset + i, &word, 4);
    }
    for (; i < length; ++i) writeU8(base, offset + i, in[i]);
}

}  // namespace Opal::n64
