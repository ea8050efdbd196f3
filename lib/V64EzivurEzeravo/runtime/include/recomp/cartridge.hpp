#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "recomp/game_registry.hpp"
#include "recomp/register_context.hpp"

// The cartridge: the installed ROM image and the parallel-interface DMA that copies from it into
// RDRAM. The image is installed once by the game session before the first game thread runs and is
// never changed afterwards, so readers take no lock.
namespace recomp {

inline constexpr std::uint32_t kCartridgeBase = 0x10000000u;

// Moves the bytes in as the ROM image (cartridge address 0x10000000 + i is byte i). Game Start
// Thread, before the game's entry runs.
void set_rom_image(std::vector<std::uint8_t> bytes);
std::span<const std::uint8_t> rom_image_span();

// The running save type: set by the game session from the registration before the save data is
// opened; read by the EEPROM calls and the save buffer.
void set_current_save_type(SaveType type);
SaveType current_save_type();

// Copies count bytes of the ROM image at (cartridge_addr - 0x10000000) to RDRAM at vram, in the
// RDRAM byte order. The part of the range past the end of the image is zero-filled and reported
// once per process; a range outside the RDRAM window copies nothing and is reported once. Callers
// hold dma_lock while game threads or the Gfx Thread may run.
void copy_rom_to_rdram(std::uint8_t* rdram, std::uint32_t vram, std::uint32_t cartridge_addr, std::uint32_t count);

// One cartridge transfer, then the PI completion message {mq, message} posted to the game.
// Direction 0 reads the cartridge; any other direction throws std::runtime_error("ROM DMA write
// unimplemented"). An RDRAM address below 0x800000 is physical and is moved into KSEG0. Game
// threads, under dma_lock.
void do_dma(std::uint8_t* rdram, std::uint32_t mq, std::uint32_t message, std::uint32_t rdram_addr,
            std::uint32_t device_addr, std::uint32_t count, std::uint32_t direction);

}  // namespace recomp

// Compiled-code form: a0 = OSIoMesg, a1 = priority (ignored), a2 = direction, a3 = device
// address, sp+0x10 = RDRAM address, sp+0x14 = byte count, sp+0x18 = queue; v0 = 0.
RecompiledFunction osPiStartDma_recomp;
