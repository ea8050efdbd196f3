/*
 * Holds the ROM image and the current save type, and serves the game's cartridge reads from that
 * image. A DMA call unpacks its arguments, takes the DMA lock, copies the bytes into RDRAM and
 * only then posts the completion message, so a thread woken by the message finds the data in
 * place.
 */
#include "recomp/cartridge.hpp"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <stdexcept>

#include "n64os/dma_lock.hpp"
#include "n64os/messages.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"

namespace recomp {
namespace {

std::vector<std::uint8_t> g_rom;
std::atomic<SaveType> g_save_type{SaveType::none};

std::atomic<bool> g_reported_past_rom{false};
std::atomic<bool> g_reported_outside_rdram{false};

}  // namespace

// No lock guards the image, so it must be in place before another thread reads it; replacing it
// leaves spans given out earlier dangling.
void set_rom_image(std::vector<std::uint8_t> bytes) { g_rom = std::move(bytes); }

std::span<const std::uint8_t> rom_image_span() { return {g_rom.data(), g_rom.size()}; }

void set_current_save_type(SaveType type) { g_save_type.store(type, std::memory_order_release); }

SaveType current_save_type() { return g_save_type.load(std::memory_order_acquire); }

void copy_rom_to_rdram(std::uint8_t* rdram, std::uint32_t vram, std::uint32_t cartridge_addr, std::uint32_t count) {
    if (!rdram_range_valid(vram, count)) {
        if (!g_reported_outside_rdram.exchange(true)) {
            std::fprintf(stderr, "Cartridge read of %u bytes to 0x%08X leaves RDRAM; nothing was copied\n", count,
                         vram);
        }
        return;
    }
    // An address below the cartridge base counts as the end of the image, so the whole range is
    // zero-filled. With a 0x1000-byte image, 0x20 bytes at offset 0xFF0 give 0x10 copied and 0x10
    // zeroed.
    std::uint64_t offset = cartridge_addr >= kCartridgeBase ? cartridge_addr - kCartridgeBase : g_rom.size();
    std::uint64_t available = offset < g_rom.size() ? g_rom.size() - offset : 0;
    std::uint32_t valid = static_cast<std::uint32_t>(std::min<std::uint64_t>(available, count));
    copy_to_rdram(rdram, vram, g_rom.data() + (valid ? offset : 0), valid);
    if (valid < count) {
        fill_rdram(rdram, vram + valid, 0, count - valid);
        if (!g_reported_past_rom.exchange(true)) {
            std::fprintf(stderr,
                         "Cartridge read of %u bytes at 0x%08X passes the end of the ROM image (%zu bytes); the rest "
                         "was zero-filled\n",
                         count, cartridge_addr, g_rom.size());
        }
    }
}

void do_dma(std::uint8_t* rdram, std::uint32_t mq, std::uint32_t message, std::uint32_t rdram_addr,
            std::uint32_t device_addr, std::uint32_t count, std::uint32_t direction) {
    if (rdram_addr < kConsoleMemorySize) {
        rdram_addr = physical_to_kseg0(rdram_addr);
    }
    if (direction != 0) {
        throw std::runtime_error("ROM DMA write unimplemented");
    }
    copy_rom_to_rdram(rdram, rdram_addr, device_addr, count);
    n64os::post_host_message(mq, message, false, n64os::ExternalEventSource::pi);
}

}  // namespace recomp

void osPiStartDma_recomp(std::uint8_t* rdram, RegisterContext* ctx) {
    std::uint32_t io_mesg = recomp::arg_u32(ctx, reg::a0);
    std::uint32_t direction = recomp::arg_u32(ctx, reg::a2);
    // Dropping the top four bits and setting the base keeps the device address at or above the
    // base, so the offset into the image cannot wrap below zero.
    std::uint32_t device = (recomp::arg_u32(ctx, reg::a3) & 0x0FFFFFFFu) | recomp::kCartridgeBase;
    // The fifth and later arguments lie on the stack, after the 16 bytes reserved for a0 to a3.
    std::uint32_t dram = recomp::stack_word(rdram, ctx, 0x10);
    std::uint32_t count = recomp::stack_word(rdram, ctx, 0x14);
    std::uint32_t mq = recomp::stack_word(rdram, ctx, 0x18);
    {
        std::lock_guard lock(n64os::dma_lock());
        recomp::do_dma(rdram, mq, io_mesg, dram, device, count, direction);
    }
    recomp::set_return(ctx, 0);
}
