#pragma once

#include <gtest/gtest.h>

#include "recomp/rdram.hpp"
#include "support/cartridge/cartridge.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

// The cartridge's blocks read back by the game's own code over synthetic RDRAM: a test loads the
// blocks it needs where the game loads them, then calls the game's readers.
namespace test::cartridge {

inline const CartridgeImage& shared_cartridge() {
    static const CartridgeImage image = build_cartridge();
    return image;
}

class CartridgeBlocksTest : public RdramTest {
protected:
    RegisterContext ctx = test::context_with_stack(kTestStackTop);

    // The ROM bytes of the block (its whole range) copied to address as a DMA would.
    void load(const RomBlock& block, std::uint32_t address) {
        const std::vector<std::uint8_t>& rom = shared_cartridge().bytes();
        ASSERT_TRUE(recomp::copy_to_rdram(rdram, address, rom.data() + block.rom, block.size)) << block.name;
    }
    void load(const RomBlock& block) { load(block, block.destination); }
    std::vector<std::uint8_t> rom_bytes(std::uint32_t rom, std::uint32_t size) const {
        const std::vector<std::uint8_t>& bytes = shared_cartridge().bytes();
        return {bytes.begin() + rom, bytes.begin() + rom + size};
    }
};

}  // namespace test::cartridge
