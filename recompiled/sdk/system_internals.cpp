// Internal routines of the SDK's PI, SI, RSP-task and thread code that the game links but never
// reaches: the task address conversion, the controller command buffer, thread-list and message
// jam helpers, the PI manager and disk handle set-up, and the raw PI and SI register accesses
// (which end the process: the registers have no model here). Game-thread only.
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "n64os/sdk_records.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/sdk_records.hpp"
#include "sdk/hardware_registers.hpp"
#include "platform/quick_exit.hpp"

namespace sdk {

void unmodelled_register(const char* function, std::uint32_t address) {
    std::printf("%s reaches the hardware register 0x%08X, which has no model here\n", function, address);
    std::fflush(stdout);
    platform::quick_exit(EXIT_FAILURE);
}

}  // namespace sdk

namespace {

constexpr std::uint32_t kWaitingState = 2;
constexpr std::uint32_t kKeptInterrupts = 0x401;
constexpr std::uint8_t kCommandSkip = 0xFD;
constexpr std::uint32_t kDiskBase = 0xA5000000;
// The vram reported by the message jam's division check.
constexpr std::uint32_t kJamDivisionBreak = game::address_of::func_8009CF90;

}  // namespace

// Task address conversion: a copy of the OSTask at a0 with its address fields made physical;
// v0 = the copy.
void func_8008B350(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [task] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::call(rdram, ctx, func_80098560, task, game::kTaskCopy.address, n64os::OSTask::kSize);
    const n64os::OSTask copy(rdram, game::kTaskCopy);
    for (const std::uint32_t field : {n64os::OSTask::kUcode, n64os::OSTask::kUcodeData, n64os::OSTask::kDramStack,
                                      n64os::OSTask::kOutputBuff, n64os::OSTask::kOutputBuffSize,
                                      n64os::OSTask::kDataPtr, n64os::OSTask::kYieldDataPtr}) {
        if (copy.word(field) != 0) {
            copy.set_word(field, recomp::call<std::uint32_t>(rdram, ctx, osVirtualToPhysical_recomp, copy.word(field)));
        }
    }
    recomp::set_result(ctx, game::kTaskCopy.address);
}

// Controller command buffer set-up: all zero, the control word 1, the first four bytes 0xFD.
void func_8008BA38(std::uint8_t* rdram, RegisterContext*) {
    for (std::uint32_t i = 0; i < game::kControllerCommandBuffer.count(); i++) {
        game::kControllerCommandBuffer.store(rdram, i, 0);
    }
    recomp::store_u32(rdram, game::kControllerCommandBuffer + 4 * (game::kControllerCommandBuffer.count() - 1), 1);
    for (std::uint32_t i = 0; i < 4; i++) {
        recomp::store_u8(rdram, game::kControllerCommandBuffer + i, kCommandSkip);
    }
}

// Takes the first thread off the thread list whose head word is at a0; v0 = that thread.
void func_80095C14(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [head_word] = recomp::args<std::uint32_t>(rdram, ctx);
    const std::uint32_t head = recomp::load_u32(rdram, head_word);
    recomp::store_u32(rdram, head_word, n64os::OSThread(rdram, head).next());
    recomp::set_result(ctx, head);
}

// Raw PI read of the cartridge word at device address a0 into a1: the PI status register comes first.
void func_80095E90(std::uint8_t*, RegisterContext*) { sdk::unmodelled_register(__func__, sdk::kPiStatus); }

// PI read wrapper around the raw read (the two calls around it are empty routines here).
void func_80091910(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [device, result] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x18);
    recomp::set_result(ctx, recomp::call<std::int32_t>(rdram, ctx, func_80095E90, device, result));
}

// Zero fill of a1 bytes from a0: from 12 bytes on, by words after a leading run to a word boundary.
void func_80095EF0(std::uint8_t* rdram, RegisterContext* ctx) {
    auto [at, length] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    if (length >= 12) {
        for (; (at & 3) != 0; at++, length--) {
            recomp::store_u8(rdram, at, 0);
        }
        for (; length >= 4; at += 4, length -= 4) {  // the 32-byte blocks, then single words
            recomp::store_u32(rdram, at, 0);
        }
    }
    for (; length > 0; at++, length--) {
        recomp::store_u8(rdram, at, 0);
    }
}

// Interrupt-handler table entry a0 becomes a1.
void func_80095F90(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [index, handler] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    game::kInterruptHandlers.store(rdram, index, handler);
}

// Message jam into the OSMesgQueue a0 (message a1, flag a2) without the runtime: the message goes
// before the first one and the first waiting receiver starts; v0 = 0, or -1 for a full queue.
void func_8009CF90(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [queue_addr, message, flag] = recomp::args<std::uint32_t, std::uint32_t, std::int32_t>(rdram, ctx);
    static_cast<void>(flag);  // the wait for space is an empty routine here: a full queue never blocks
    recomp::Frame frame(ctx, 0x28);
    const n64os::OSMesgQueue queue(rdram, queue_addr);
    if (queue.valid_count() >= queue.msg_count()) {
        recomp::set_result(ctx, -1);
        return;
    }
    const std::int32_t count = queue.msg_count();
    const std::int32_t sum = queue.first() + count - 1;
    if (count == 0 || (count == -1 && sum == INT32_MIN)) {
        do_break(kJamDivisionBreak);
    }
    queue.set_first(sum % count);
    queue.set_message_at(queue.first(), message);
    queue.set_valid_count(queue.valid_count() + 1);
    if (queue.mtqueue() != n64os::kNoThreadList) {
        const auto thread = recomp::call<std::uint32_t>(rdram, ctx, func_80095C14, queue.mtqueue_list());
        recomp::call(rdram, ctx, osStartThread_recomp, thread);
    }
    recomp::set_result(ctx, 0);
}

// The PI manager's command queue while the manager is active, else 0.
void func_8009D0E0(std::uint8_t* rdram, RegisterContext* ctx) {
    recomp::set_result(ctx, game::kPiManagerActive.load(rdram) != 0
                                ? game::kPiManagerCommandQueue.load(rdram)
                                : 0u);
}

// SI busy test: reads the SI status register.
void func_8009D8E0(std::uint8_t*, RegisterContext*) { sdk::unmodelled_register(__func__, sdk::kSiStatus); }

// Disk-drive PI handle set-up: fills the static handle, then programs the PI domain-2 registers.
void func_8009D910(std::uint8_t* rdram, RegisterContext*) {
    const game::PiHandle handle(rdram, game::kDiskPiHandle);
    handle.set_type(2);
    handle.set_latency(3);
    handle.set_page_size(6);
    handle.set_release(2);
    handle.set_pulse(6);
    handle.set_base_address(kDiskBase);
    sdk::unmodelled_register(__func__, sdk::kPiDomain2Latency);
}

// Interrupt-mask reset: clears the bits of a0 (except 0x401) in the SDK's interrupt mask.
void func_8009DA00(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [bits] = recomp::args<std::uint32_t>(rdram, ctx);
    game::kInterruptMask.store(rdram, game::kInterruptMask.load(rdram) & ~(bits & ~kKeptInterrupts));
}

// Raw PI write through the handle a0: the PI status register comes first.
void func_8009DA60(std::uint8_t*, RegisterContext*) { sdk::unmodelled_register(__func__, sdk::kPiStatus); }

// Marks the SDK's running thread as waiting. The runtime keeps no running-thread variable, so
// nothing is written while the word holds no RDRAM address.
void func_8009DAB0(std::uint8_t* rdram, RegisterContext*) {
    const std::uint32_t thread = game::kSdkRunningThread.load(rdram);
    if (sdk::in_rdram(thread)) {
        n64os::OSThread(rdram, thread).set_state(kWaitingState);
    }
}
