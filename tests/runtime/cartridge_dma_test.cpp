/*
 * Checks how cartridge bytes reach RDRAM, through the game-facing DMA call and through the boot
 * copy. The fixture installs a synthetic 16 KiB ROM image and keeps the same bytes as the expected
 * data. Most transfers go through a helper that lays out registers and stack as game code would,
 * then the tests read RDRAM back and compare. The refused write and the boot copy call the runtime
 * directly.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "recomp/cartridge.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "support/rom_files.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

namespace {

constexpr std::uint32_t kQueue = 0x80300000u;
constexpr std::uint32_t kIoMesg = 0x80300100u;

class CartridgeDma : public RdramTest {
protected:
    void SetUp() override {
        rom_ = test::synthetic_rom(3, 0x4000);
        recomp::set_rom_image(rom_);
    }

    // osPiStartDma_recomp with the device address in a3 and the RDRAM address and count on the stack.
    void start_dma(std::uint32_t device, std::uint32_t dram, std::uint32_t count) {
        RegisterContext ctx = test::context_with_stack(kTestStackTop);
        // The first four arguments travel in a0 to a3 and the stack keeps 16 bytes for them, so
        // the fifth starts at offset 0x10.
        recomp::StackFrame frame(&ctx, 0x20);
        ctx.r[reg::a0] = recomp::sign_extend(kIoMesg);
        ctx.r[reg::a2] = 0;
        ctx.r[reg::a3] = recomp::sign_extend(device);
        recomp::store_u32(rdram, frame.at(0x10), dram);
        recomp::store_u32(rdram, frame.at(0x14), count);
        recomp::store_u32(rdram, frame.at(0x18), kQueue);
        // A nonzero value beforehand proves that the call itself writes the 0 checked below.
        ctx.r[reg::v0] = 0x1234;
        osPiStartDma_recomp(rdram, &ctx);
        EXPECT_EQ(ctx.r[reg::v0], 0u);
    }

    std::vector<std::uint8_t> rom_;
};

TEST_F(CartridgeDma, EveryDeviceAddressFormReadsTheSameCartridgeBytes) {
    const std::uint32_t forms[] = {0x00001000u, 0x10001000u, 0xB0001000u};
    std::uint32_t dest = 0x80100000u;
    for (std::uint32_t device : forms) {
        SCOPED_TRACE(device);
        // The length of 35 bytes is not a multiple of 4, so the copy has to handle a partial last
        // word.
        start_dma(device, dest, 0x23);
        std::vector<std::uint8_t> expected(rom_.begin() + 0x1000, rom_.begin() + 0x1023);
        EXPECT_EQ(test::read_bytes(rdram, dest, 0x23), expected);
        // Each form gets its own destination, so bytes left by an earlier transfer cannot satisfy
        // the check.
        dest += 0x100;
    }
}

TEST_F(CartridgeDma, APhysicalRdramAddressLandsInKseg0) {
    start_dma(0x10000010u, 0x000CA210u, 8);
    std::vector<std::uint8_t> expected(rom_.begin() + 0x10, rom_.begin() + 0x18);
    EXPECT_EQ(test::read_bytes(rdram, 0x800CA210u, 8), expected);
}

TEST_F(CartridgeDma, ATransferPastTheImageCopiesTheValidPartAndZeroFillsTheRest) {
    // The nonzero fill shows that the zeros expected later are written by the transfers and were
    // not there before.
    recomp::fill_rdram(rdram, 0x80200000u, 0xEE, 0x40);
    testing::internal::CaptureStderr();
    // The image ends at 0x4000, so 0x10 bytes are copied from 0x3FF0 and the other 0x20 become
    // zero.
    start_dma(0x10003FF0u, 0x80200000u, 0x30);
    start_dma(0x10005000u, 0x80200030u, 0x10);  // wholly past the end
    std::string err = testing::internal::GetCapturedStderr();
    std::vector<std::uint8_t> expected(rom_.end() - 0x10, rom_.end());
    expected.resize(0x40, 0);
    EXPECT_EQ(test::read_bytes(rdram, 0x80200000u, 0x40), expected);
    EXPECT_NE(err.find("passes the end of the ROM image"), std::string::npos);
}

TEST_F(CartridgeDma, ACartridgeWriteIsRefused) {
    // The final argument 1 asks for the RDRAM-to-cartridge direction; start_dma passes 0 in a2 for
    // a read.
    EXPECT_THROW(recomp::do_dma(rdram, kQueue, kIoMesg, 0x80100000u, 0x10001000u, 4, 1), std::runtime_error);
}

TEST_F(CartridgeDma, TheBootCopyKeepsTheRdramByteOrder) {
    recomp::copy_rom_to_rdram(rdram, 0x80000400u, 0x10001000u, 0x100);
    for (std::uint32_t i = 0; i < 0x100; i++) {
        ASSERT_EQ(recomp::load_u8(rdram, 0x80000400u + i), rom_[0x1000 + i]) << i;
    }
    // Single bytes and whole words must both read back correctly, with the first ROM byte as the
    // highest byte of the word.
    std::uint32_t word = static_cast<std::uint32_t>(rom_[0x1000]) << 24 | rom_[0x1001] << 16 | rom_[0x1002] << 8 |
                         rom_[0x1003];
    EXPECT_EQ(recomp::load_u32(rdram, 0x80000400u), word);
}

}  // namespace
