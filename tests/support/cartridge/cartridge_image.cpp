/*
 * Holds the ROM image under construction and a console memory used as its staging area. A block is
 * first claimed, which checks its bounds and overlaps, then filled either from raw bytes or by a
 * writer that works at console addresses and has its result copied into the ROM. Misfits throw, so
 * a bad layout stops the build.
 */
#include "support/cartridge/cartridge_image.hpp"

#include <algorithm>
#include <cstdio>

#include <stdexcept>

#include "recomp/rdram.hpp"
#include "recomp/sections.hpp"
#include "recompiled/game_tables.hpp"
#include "support/cartridge/rom_map.hpp"

namespace test::cartridge {

namespace {

std::string hex(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", v);
    return text;
}

void check_console_range(std::uint32_t address, std::uint32_t size, std::string_view what) {
    if (!recomp::console_memory_range_valid(address, size)) {
        throw std::out_of_range(std::string(what) + " at " + hex(address) + " leaves the console's memory");
    }
}

}  // namespace

ConsoleImage::ConsoleImage() : bytes_(recomp::kConsoleMemorySize) {}

std::vector<std::uint8_t> ConsoleImage::read(std::uint32_t address, std::uint32_t size) const {
    check_console_range(address, size, "a read of the console image");
    std::vector<std::uint8_t> out(size);
    recomp::copy_from_rdram(bytes_.data(), address, out.data(), size);
    return out;
}

void ConsoleImage::write(std::uint32_t address, std::span<const std::uint8_t> bytes) {
    check_console_range(address, static_cast<std::uint32_t>(bytes.size()), "a write of the console image");
    recomp::copy_to_rdram(bytes_.data(), address, bytes.data(), bytes.size());
}

void ConsoleImage::clear() { std::fill(bytes_.begin(), bytes_.end(), std::uint8_t{0}); }

CartridgeImage::CartridgeImage() : bytes_(kRomSize) {}

void CartridgeImage::claim(const RomBlock& block) {
    // The last test catches an end that wrapped round below its start.
    if (block.size == 0 || block.rom_end() > kRomSize || block.rom_end() < block.rom) {
        throw std::out_of_range(std::string(block.name) + " does not fit in the ROM");
    }
    for (const RomBlock& other : blocks_) {
        // Ends are exclusive: a block covering 0x1000 to 0x1FFF and one starting at 0x2000 touch
        // but do not overlap.
        if (block.rom < other.rom_end() && other.rom < block.rom_end()) {
            throw std::logic_error(std::string(block.name) + " overlaps " + std::string(other.name) + " in the ROM");
        }
    }
    blocks_.push_back(block);
}

void CartridgeImage::place(const RomBlock& block, const BlockWriter& write) {
    claim(block);
    check_console_range(block.destination, block.size, block.name);
    // The staging memory is shared by all placements; without this, bytes the writer leaves unset
    // would carry over from an earlier block.
    staging_.clear();
    write(staging_.rdram());
    // Only the block's own destination range reaches the ROM; whatever the writer stores outside
    // it is dropped.
    const std::vector<std::uint8_t> bytes = staging_.read(block.destination, block.size);
    std::copy(bytes.begin(), bytes.end(), bytes_.begin() + block.rom);
}

// Bytes may be fewer than the block; the rest of it stays zero but claimed.
void CartridgeImage::place_bytes(const RomBlock& block, std::span<const std::uint8_t> bytes) {
    if (bytes.size() > block.size) {
        throw std::length_error(std::string(block.name) + " holds more bytes than its block");
    }
    claim(block);
    std::copy(bytes.begin(), bytes.end(), bytes_.begin() + block.rom);
}

const RomBlock* CartridgeImage::block_holding(std::uint32_t rom, std::uint32_t size) const {
    for (const RomBlock& block : blocks_) {
        // The range must lie within a single block: one that spans two adjacent blocks gives null.
        if (rom >= block.rom && std::uint64_t{rom} + size <= block.rom_end()) {
            return &block;
        }
    }
    return nullptr;
}

RomBlock boot_segment() {
    const recomp::SectionTable table = game_section_table();
    std::uint32_t rom = kRomSize, vram = 0, end = 0;
    for (std::size_t s = 0; s < table.count; s++) {
        const recomp::CodeSection& section = table.sections[s];
        if (section.rom_addr < rom) {
            rom = section.rom_addr;
            vram = section.ram_addr;
        }
        end = std::max(end, section.rom_addr + section.size);
    }
    // Sections at 0x1000 (size 0x200) and 0x1200 (size 0x100) give ROM start 0x1000 and size
    // 0x300, loaded at the first one's RAM address.
    return {"boot segment", rom, end - rom, vram};
}

}  // namespace test::cartridge
