/*
 * Copies or fills ranges of emulated RDRAM. The whole range is checked first, so a refused call
 * changes nothing, and each byte then goes through store_u8 or load_u8, which settle where it
 * lies.
 */
#include "recomp/rdram.hpp"

namespace recomp {

bool copy_to_rdram(std::uint8_t* rdram, std::uint32_t addr, const std::uint8_t* src, std::size_t size) {
    if (!rdram_range_valid(addr, size)) {
        return false;
    }
    for (std::size_t i = 0; i < size; i++) {
        store_u8(rdram, addr + static_cast<std::uint32_t>(i), src[i]);
    }
    return true;
}

// Only the RDRAM side is checked; dst must have room for size bytes.
bool copy_from_rdram(const std::uint8_t* rdram, std::uint32_t addr, std::uint8_t* dst, std::size_t size) {
    if (!rdram_range_valid(addr, size)) {
        return false;
    }
    for (std::size_t i = 0; i < size; i++) {
        dst[i] = load_u8(rdram, addr + static_cast<std::uint32_t>(i));
    }
    return true;
}

bool fill_rdram(std::uint8_t* rdram, std::uint32_t addr, std::uint8_t value, std::size_t size) {
    if (!rdram_range_valid(addr, size)) {
        return false;
    }
    for (std::size_t i = 0; i < size; i++) {
        store_u8(rdram, addr + static_cast<std::uint32_t>(i), value);
    }
    return true;
}

}  // namespace recomp
