// Small system routines that no game code calls; built so that every function of the game is
// present. Game-thread only.
#include "n64os/sdk_records.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"

namespace {

// Twelve blocking receives on the queue a0, keeping no message. The count reads after the last
// two are empty routines here, so each "reading" is the receive's own result; the difference of
// the last two is returned.
std::uint32_t count_between_messages(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [queue] = recomp::args<std::uint32_t>(rdram, ctx);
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
    const auto [device, words, count] = recomp::args<std::uint32_t, std::uint32_t, std::int32_t>(rdram, ctx);
    // The cache invalidation of (a1, 4 * a2) is an empty routine here.
    for (std::int32_t i = 0; i < count; i++) {
        const std::uint32_t off = 4 * static_cast<std::uint32_t>(i);
        recomp::call(rdram, ctx, func_80091910, device + off, words + off);
    }
    recomp::set_result(ctx, count);
}

// Frame check: the current frame index when that frame's busy mark is clear, else 255.
void func_800112DC(std::uint8_t* rdram, RegisterContext* ctx) {
    const game::GameState state(rdram, game::kGameState);
    const std::uint8_t k = state.frame_index();
    recomp::set_result(ctx, state.frame_busy(k) == 0 ? std::uint32_t{k} : 255u);
}

// Message timing: the count difference between the last two of twelve messages on queue a0.
void func_80011310(std::uint8_t* rdram, RegisterContext* ctx) {
    recomp::set_result(ctx, count_between_messages(rdram, ctx));
}

// Message timing scaled by the TV type's constants; the double result in f0.
void func_8001139C(std::uint8_t* rdram, RegisterContext* ctx) {
    const std::uint32_t diff = count_between_messages(rdram, ctx);
    double result;
    if (game::kTvType.load(rdram) == 0) {
        result = recomp::f32_to_f64(recomp::u32_to_f32(diff)) * game::kNtscScale.load(rdram) /
                 game::kNtscDivisor.load(rdram);
    } else {
        result = recomp::u32_to_f64(diff) * game::kOtherScale.load(rdram) /
                 game::kOtherDivisor.load(rdram);
    }
    recomp::set_result(ctx, result);
}
