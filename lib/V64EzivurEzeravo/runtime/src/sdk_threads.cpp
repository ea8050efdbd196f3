// The host replacements of the SDK's thread, message-queue, timer and time routines, and of the
// few small SDK routines that need no operating system at all. Each reads its arguments from the
// register context by the o32 convention, calls the emulated OS and writes its result back. They
// run on the game thread that calls them (osCreateThread_recomp and osStartThread_recomp also on
// the Game Start Thread during boot) and take no lock of their own.

#include <cstdint>

#include "n64os/messages.hpp"
#include "n64os/sdk_records.hpp"
#include "n64os/threads.hpp"
#include "n64os/timers.hpp"
#include "recomp/game_code.hpp"
#include "recomp/register_context.hpp"
#include "recomp/replacements.hpp"

namespace {

using recomp::arg_s32;
using recomp::arg_u32;

// The console's direct-mapped segments (0x80000000 up to 0xC0000000) lose their top three bits;
// every other address is returned as it is.
std::uint32_t virtual_to_physical(std::uint32_t address) {
    if (address >= 0x80000000u && address < 0xC0000000u) {
        return address & 0x1FFFFFFFu;
    }
    return address;
}

}  // namespace

void osInitialize_recomp(std::uint8_t*, RegisterContext*) {}

// a0 thread, a1 id, a2 entry, a3 argument, sp+0x10 stack pointer, sp+0x14 priority.
void osCreateThread_recomp(std::uint8_t* rdram, RegisterContext* ctx) {
    n64os::spawn_game_thread(rdram, arg_u32(ctx, reg::a0), arg_s32(ctx, reg::a1), arg_u32(ctx, reg::a2),
                             arg_u32(ctx, reg::a3), recomp::stack_word(rdram, ctx, 0x10),
                             static_cast<std::int32_t>(recomp::stack_word(rdram, ctx, 0x14)));
}

void osStartThread_recomp(std::uint8_t* rdram, RegisterContext* ctx) {
    n64os::start_game_thread(rdram, arg_u32(ctx, reg::a0));
}

void osSetThreadPri_recomp(std::uint8_t* rdram, RegisterContext* ctx) {
    n64os::set_game_thread_priority(rdram, arg_u32(ctx, reg::a0), arg_s32(ctx, reg::a1));
}

void osDestroyThread_recomp(std::uint8_t* rdram, RegisterContext* ctx) {
    n64os::destroy_game_thread(rdram, arg_u32(ctx, reg::a0));
}

void osGetThreadPri_recomp(std::uint8_t* rdram, RegisterContext* ctx) {
    recomp::set_return(ctx, n64os::get_game_thread_priority(rdram, arg_u32(ctx, reg::a0)));
}

// a0 queue, a1 message array, a2 capacity.
void osCreateMesgQueue_recomp(std::uint8_t* rdram, RegisterContext* ctx) {
    n64os::OSMesgQueue q(rdram, arg_u32(ctx, reg::a0));
    q.set_mtqueue(0);
    q.set_fullqueue(0);
    q.set_valid_count(0);
    q.set_first(0);
    q.set_msg_count(arg_s32(ctx, reg::a2));
    q.set_msg(arg_u32(ctx, reg::a1));
}

// a0 queue, a1 where the message goes (0 discards it), a2 flag (1 blocks).
void osRecvMesg_recomp(std::uint8_t* rdram, RegisterContext* ctx) {
    recomp::set_return(ctx, n64os::recv_message(rdram, arg_u32(ctx, reg::a0), arg_u32(ctx, reg::a1),
                                                arg_s32(ctx, reg::a2)));
}

// a0 queue, a1 message, a2 flag (1 blocks).
void osSendMesg_recomp(std::uint8_t* rdram, RegisterContext* ctx) {
    recomp::set_return(ctx, n64os::send_message(rdram, arg_u32(ctx, reg::a0), arg_u32(ctx, reg::a1),
                                                arg_s32(ctx, reg::a2)));
}

// v0:v1 counts since the time base.
void osGetTime_recomp(std::uint8_t*, RegisterContext* ctx) { recomp::set_return64(ctx, n64os::os_time_now()); }

// a0 timer, a2:a3 countdown (a1 is not read), sp+0x10:sp+0x14 interval, sp+0x18 queue, sp+0x1C message.
void osSetTimer_recomp(std::uint8_t* rdram, RegisterContext* ctx) {
    std::uint64_t countdown = recomp::arg_pair(ctx, reg::a2);
    std::uint64_t interval = (static_cast<std::uint64_t>(recomp::stack_word(rdram, ctx, 0x10)) << 32) |
                             recomp::stack_word(rdram, ctx, 0x14);
    recomp::set_return(ctx, n64os::arm_timer(rdram, arg_u32(ctx, reg::a0), countdown, interval,
                                             recomp::stack_word(rdram, ctx, 0x18),
                                             recomp::stack_word(rdram, ctx, 0x1C)));
}

// v0 the physical address, zero-extended.
void osVirtualToPhysical_recomp(std::uint8_t*, RegisterContext* ctx) {
    ctx->r[reg::v0] = virtual_to_physical(arg_u32(ctx, reg::a0));
}

// The game's controller set-up stores this per port and takes its non-zero branch.
void os_stub_one_recomp(std::uint8_t*, RegisterContext* ctx) { recomp::set_return(ctx, 1); }

void os_stub_zero_recomp(std::uint8_t*, RegisterContext* ctx) { recomp::set_return(ctx, 0); }
