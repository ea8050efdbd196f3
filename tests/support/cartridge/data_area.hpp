#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

// Free space of a block for the records and data the cartridge's tables point at (pages, lists,
// display lists, images): a range of RDRAM addresses no table of the game occupies, handed out in
// order. Running out is a fault of the builder (an exception).
namespace test::cartridge {

class DataArea {
public:
    DataArea(std::uint32_t begin, std::uint32_t end) : next_(begin), end_(end) {}

    // The address of size bytes aligned to align (a power of two).
    std::uint32_t take(std::uint32_t size, std::uint32_t align = 8) {
        const std::uint32_t at = (next_ + align - 1) & ~(align - 1);
        if (at < next_ || at > end_ || size > end_ - at) throw std::length_error("a data area of the cartridge is full");
        next_ = at + size;
        return at;
    }
    std::uint32_t next() const { return next_; }

private:
    std::uint32_t next_;
    std::uint32_t end_;
};

}  // namespace test::cartridge
