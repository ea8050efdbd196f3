// Small system routines that no game code calls; built so that every function of the game is
// present. Game-thread only.
#include "n64os/sdk_records.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"

namespace {

constexpr std::uint32_t kCurrentFrameIndex = 0x800E69DD;  // game state +0x1D
constexpr std::uint32_t kTvType = 0x80000300;
constexpr std::uint32_t kNtscScale = 0x800C1510, kNtscDivisor = 0x800C1518, kOtherScale = 0x800C1520,
                        kOtherDivisor = 0x800C1528;

// Twelve blocking receives on the queue a0, keeping no message. The count reads after the last
// two are empty routines here, so each "reading" is the receive's own result; the difference of
// the last two is returned.
std::uint32_t count_between_messages(std::uint8_t* rdram, RegisterContext* ctx) {
    const std::uint32_t queue = recomp::arg_u32(ctx, reg::a0);
    for (int i = 0; i < 10; i++) {
        recomp::call(rdram, ctx, osRecvMesg_recomp, queue, 0, n64os::kMessageBlock);
    }
    const std::uint32_t first = recomp::call<std::uint32_t>(rdram, ctx, osRecvMesg_recomp, queue, 0,
                                                            n64os::kMessageBlock);
    const std::uint32_t second = recomp::call<std::uint32_t>(rdram, ctx, osRecvMesg_recomp, queue, 0,
                                                             n64os::kMessageBlock);
    return second - first;
}

}  // namespace

// Raw word reads: a2 words from device address a0 into the RDRAM array a1; v0 = a2.
void func_80011264(std::uint8_t* rdram, RegisterContext* ctx) {
    const std::uint32_t device = recomp::arg_u32(ctx, reg::a0);
    const std::uint32_t words = recomp::arg_u32(ctx, reg::a1);
    const std::int32_t count = recomp::arg_s32(ctx, reg::a2);
    // The cache invalidation of (a1, 4 * a2) is an empty routine here.
    for (std::int32_t i = 0; i < count; i++) {
        const std::uint32_t off = 4 * static_cast<std::uint32_t>(i);
        recomp::call(rdram, ctx, func_80091910, device + off, words + off);
    }
    recomp::set_return(ctx, count);
}

// Frame check: the current frame index when that frame's busy mark is clear, else 255.
void func_800112DC(std::uint8_t* rdram, RegisterContext* ctx) {
    const std::uint8_t k = recomp::load_u8(rdram, kCurrentFrameIndex);
    recomp::set_return(ctx, recomp::load_u8(rdram, kCurrentFrameIndex + k) == 0 ? std::uint32_t{k} : 255u);
}

// Message timing: the count difference between the last two of twelve messages on queue a0.
void func_80011310(std::uint8_t* rdram, RegisterContext* ctx) {
    recomp::set_return(ctx, count_between_messages(rdram, ctx));
}

// Message timing scaled by the TV type's constants; the double result in f0.
void func_8001139C(std::uint8_t* rdram, RegisterContext* ctx) {
    const std::uint32_t diff = count_between_messages(rdram, ctx);
    double result;
    if (recomp::load_u32(rdram, kTvType) == 0) {
        result = static_cast<double>(static_cast<float>(diff)) * recomp::load_f64(rdram, kNtscScale) /
                 recomp::load_f64(rdram, kNtscDivisor);
    } else {
        result = static_cast<double>(diff) * recomp::load_f64(rdram, kOtherScale) /
                 recomp::load_f64(rdram, kOtherDivisor);
    }
    recomp::set_return_f64(ctx, result);
}
