#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The test cartridge's image and how its writers fill it. A block of the cartridge is what one of
// the game's ROM loads brings into the console's memory: the writers fill a block's records through
// the game's own record views over a ConsoleImage, at the RDRAM addresses the game reads them from
// (tables hold absolute addresses), and the image then stores the block's bytes at its ROM offset
// in the console's byte order, as the cartridge DMA copies them back.
namespace test::cartridge {

inline constexpr std::uint32_t kRomSize = 0x800000;

// One stretch of the ROM: where it lies and where the game loads it (0 for data the game reads
// only through DMA into buffers of its own, such as sample data).
struct RomBlock {
    std::string_view name;
    std::uint32_t rom;
    std::uint32_t size;
    std::uint32_t destination;

    std::uint32_t rom_end() const { return rom + size; }
};

// The console's 8 MiB in the RDRAM byte rule (words as host words, bytes at address ^ 3), so that
// the game's record views and recomp's accessors write into it as into RDRAM.
class ConsoleImage {
public:
    ConsoleImage();
    std::uint8_t* rdram() { return bytes_.data(); }
    const std::uint8_t* rdram() const { return bytes_.data(); }
    // The bytes of [address, address + size) in the console's byte order.
    std::vector<std::uint8_t> read(std::uint32_t address, std::uint32_t size) const;
    void write(std::uint32_t address, std::span<const std::uint8_t> bytes);
    void clear();

private:
    std::vector<std::uint8_t> bytes_;
};

using BlockWriter = std::function<void(std::uint8_t* rdram)>;

// The 8 MiB ROM image, zero where no block was placed. Blocks may not overlap one another nor leave
// the image: a writer that did so is a fault of the builder, reported by an exception.
class CartridgeImage {
public:
    CartridgeImage();

    // Runs write over a cleared console image and stores the block's destination range at its ROM
    // offset.
    void place(const RomBlock& block, const BlockWriter& write);
    // Stores bytes in the console's byte order as the block (its destination is not used).
    void place_bytes(const RomBlock& block, std::span<const std::uint8_t> bytes);

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    std::vector<std::uint8_t>& bytes() { return bytes_; }
    const std::vector<RomBlock>& blocks() const { return blocks_; }
    // The placed block holding every byte of [rom, rom + size), or null.
    const RomBlock* block_holding(std::uint32_t rom, std::uint32_t size) const;

private:
    void claim(const RomBlock& block);

    std::vector<std::uint8_t> bytes_;
    std::vector<RomBlock> blocks_;
    ConsoleImage staging_;
};

}  // namespace test::cartridge
