#pragma once

#include <cstdint>

#include "recomp/record_view.hpp"

namespace game {

// Header of a pool of byte handles (16 bytes). The handle array is a permutation of
// 0..capacity-1: the first in_use() entries are the handles in use, the rest the free handles in
// the order they will be handed out. Each handle owns one word of the element table.
class GamePool : public recomp::RecordView {
public:
    using RecordView::RecordView;
    static constexpr std::uint32_t kInUse = 0x00, kCapacity = 0x02, kWord04 = 0x04, kElements = 0x08,
                                   kHandles = 0x0C;

    std::uint16_t in_use() const { return u16(kInUse); }
    void set_in_use(std::uint16_t v) const { set_u16(kInUse, v); }
    std::uint16_t capacity() const { return u16(kCapacity); }
    void set_capacity(std::uint16_t v) const { set_u16(kCapacity, v); }
    std::uint32_t word04() const { return u32(kWord04); }
    void set_word04(std::uint32_t v) const { set_u32(kWord04, v); }
    std::uint32_t elements() const { return u32(kElements); }
    void set_elements(std::uint32_t v) const { set_u32(kElements, v); }
    std::uint32_t handles() const { return u32(kHandles); }
    void set_handles(std::uint32_t v) const { set_u32(kHandles, v); }

    std::uint8_t handle_at(std::uint32_t position) const { return recomp::load_u8(rdram(), handles() + position); }
    void set_handle_at(std::uint32_t position, std::uint8_t h) const {
        recomp::store_u8(rdram(), handles() + position, h);
    }
    std::uint32_t element(std::uint32_t handle) const { return recomp::load_u32(rdram(), elements() + 4 * handle); }
    void set_element(std::uint32_t handle, std::uint32_t v) const {
        recomp::store_u32(rdram(), elements() + 4 * handle, v);
    }
};

}  // namespace game
