// Copies from the cartridge ROM into RDRAM. Called on any game thread; the caller blocks until
// the transfer has completed. All reads share the one-message PI completion queue.
#include "n64os/sdk_records.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"

namespace {
constexpr std::uint32_t kPiCompletionQueue = 0x800E3F18;
constexpr std::int32_t kPiRead = 0;
constexpr std::int32_t kNormalPriority = 0;
}  // namespace

// ROM read: one PI DMA of a2 bytes from ROM offset a0 to RDRAM a1, waiting for its completion.
void func_800111F0(std::uint8_t* rdram, RegisterContext* ctx) {
    const std::uint32_t rom = recomp::arg_u32(ctx, reg::a0);
    const std::uint32_t dest = recomp::arg_u32(ctx, reg::a1);
    const std::uint32_t size = recomp::arg_u32(ctx, reg::a2);
    recomp::StackFrame frame(ctx, 0x48);
    // The arguments live in the caller's argument slots while the transfer runs.
    recomp::store_u32(rdram, frame.at(0x48), rom);
    recomp::store_u32(rdram, frame.at(0x4C), dest);
    recomp::store_u32(rdram, frame.at(0x50), size);
    // The data-cache invalidation of (dest, size) is an empty routine here.
    const std::uint32_t io_message = frame.at(0x30);
    recomp::call(rdram, ctx, osPiStartDma_recomp, io_message, kNormalPriority, kPiRead, rom, dest, size,
                 kPiCompletionQueue);
    recomp::call(rdram, ctx, osRecvMesg_recomp, kPiCompletionQueue, frame.at(0x2C), n64os::kMessageBlock);
}
