#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace Opal {

// The little-endian u32 at bytes; the caller has checked that four bytes are there.
inline std::uint32_t readLittleEndian32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// The little-endian u32 at `offset` of `bytes`; the caller has checked that four bytes are there.
inline std::uint32_t readU32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return readLittleEndian32(bytes.data() + offset);
}

}  // namespace Opal
