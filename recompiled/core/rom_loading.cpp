// Copies from the cartridge ROM into RDRAM. Called on any game thread; the caller blocks until
// the transfer has completed. All reads share the one-message PI completion queue.
#include "n64os/sdk_records.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"

namespace {
constexpr std::int32_t kPiRead = 0;
constexpr std::int32_t kNormalPriority = 0;
}  // namespace

// ROM read: one PI DMA of a2 bytes from ROM offset a0 to RDRAM a1, waiting for its completion.
void func_800111F0(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [rom, dest, size] = recomp::args<std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x48);
    // The arguments live in their home slots while the transfer runs.
    recomp::store_u32(rdram, frame.home(0), rom);
    recomp::store_u32(rdram, frame.home(1), dest);
    recomp::store_u32(rdram, frame.home(2), size);
    // The data-cache invalidation of (dest, size) is an empty routine here.
    const std::uint32_t io_message = frame.at(0x30);
    recomp::call(rdram, ctx, osPiStartDma_recomp, io_message, kNormalPriority, kPiRead, rom, dest, size,
                 game::kPiQueue.address);
    recomp::call(rdram, ctx, osRecvMesg_recomp, game::kPiQueue.address, frame.at(0x2C), n64os::kMessageBlock);
}
