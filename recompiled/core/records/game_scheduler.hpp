/*
 * Gives typed access to one scheduler record in the game's RDRAM, together with the message
 * numbers that drive the scheduler. Some accessors return the address of an object embedded in the
 * record, for calls that take a pointer, while the others load or store a single word. Setters are
 * const because they write to RDRAM and leave the view itself unchanged. Task and client words
 * hold RDRAM addresses, so the linked record needs a view of its own.
 */
#pragma once

#include <cstdint>

#include "recomp/record_view.hpp"

namespace game {

// Values that arrive on the scheduler's interrupt queue.
namespace scheduler_message {
// Two names recur in message_type with other values: kRetrace is 666 here and 1 there, kPreNmi is
// 669 here and 5 there. Keep the namespace qualifier at every use.
inline constexpr std::uint32_t kRetrace = 666, kRspDone = 667, kRdpDone = 668, kPreNmi = 669;
}

// Types in the first halfword of the records that game threads pass each other as messages.
namespace message_type {
inline constexpr std::uint16_t kRetrace = 1, kGfxDone0 = 2, kGfxDone1 = 3, kPreNmi = 5, kControllerRead = 9,
                               kStopAudio = 10, kStopController = 11;
}

// The game's scheduler record. Only the scheduler thread changes it after creation, except the
// client list, which client threads extend (one game thread runs at a time).
class GameScheduler : public recomp::RecordView {
public:
    using RecordView::RecordView;
    // The inherited constructor does not apply this address; whoever creates the view must pass
    // it.
    static constexpr std::uint32_t kAddress = 0x800E3FC8;
    // Byte offsets from the record start. The embedded thread begins at 0xB0, so with kAddress it
    // lies at 0x800E4078, the same block that threads::kScheduler names; the two must move
    // together.
    static constexpr std::uint32_t kRetraceMessage = 0x000, kPreNmiMessage = 0x020, kInterruptQueue = 0x040,
                                   kInterruptMessages = 0x058, kCommandQueue = 0x078, kCommandMessages = 0x090,
                                   kThread = 0x0B0, kClients = 0x260, kAudioHead = 0x264, kGfxHead = 0x268,
                                   kAudioTail = 0x26C, kGfxTail = 0x270, kRspTask = 0x274, kRdpTask = 0x278,
                                   kRetraceRuns = 0x27C, kAudioPending = 0x280, kRetraceCount = 0x284,
                                   kGfxTaskRetraces = 0x288, kLastTime = 0x290, kFrameTime = 0x298;
    // Capacity of each message array: 8 words of 4 bytes fill the 0x20 bytes from 0x058 to 0x078,
    // and again from 0x090 to 0x0B0. A larger count would run into the field that follows.
    static constexpr std::int32_t kQueueMessages = 8;

    // Availability bits of the scheduling decision.
    static constexpr std::uint32_t kRdpFree = 1, kRspFree = 2;

    std::uint32_t retrace_message() const { return address() + kRetraceMessage; }
    std::uint32_t pre_nmi_message() const { return address() + kPreNmiMessage; }
    std::uint32_t interrupt_queue() const { return address() + kInterruptQueue; }
    std::uint32_t command_queue() const { return address() + kCommandQueue; }
    std::uint32_t thread() const { return address() + kThread; }

    std::uint32_t clients() const { return u32(kClients); }
    void set_clients(std::uint32_t v) const { set_u32(kClients, v); }
    // The heads and tails are four independent words, and no setter updates its partner, so code
    // that empties or extends a list has to keep both ends consistent.
    std::uint32_t audio_head() const { return u32(kAudioHead); }
    void set_audio_head(std::uint32_t v) const { set_u32(kAudioHead, v); }
    std::uint32_t gfx_head() const { return u32(kGfxHead); }
    void set_gfx_head(std::uint32_t v) const { set_u32(kGfxHead, v); }
    std::uint32_t audio_tail() const { return u32(kAudioTail); }
    void set_audio_tail(std::uint32_t v) const { set_u32(kAudioTail, v); }
    std::uint32_t gfx_tail() const { return u32(kGfxTail); }
    void set_gfx_tail(std::uint32_t v) const { set_u32(kGfxTail, v); }
    std::uint32_t rsp_task() const { return u32(kRspTask); }
    void set_rsp_task(std::uint32_t v) const { set_u32(kRspTask, v); }
    std::uint32_t rdp_task() const { return u32(kRdpTask); }
    void set_rdp_task(std::uint32_t v) const { set_u32(kRdpTask, v); }
    std::uint32_t retrace_runs() const { return u32(kRetraceRuns); }
    void set_retrace_runs(std::uint32_t v) const { set_u32(kRetraceRuns, v); }
    std::uint32_t audio_pending() const { return u32(kAudioPending); }
    void set_audio_pending(std::uint32_t v) const { set_u32(kAudioPending, v); }
    // Unsigned, so it wraps to zero after 0xFFFFFFFF; an unsigned difference stays right across
    // the wrap, as 2 - 0xFFFFFFFE gives 4.
    std::uint32_t retrace_count() const { return u32(kRetraceCount); }
    void set_retrace_count(std::uint32_t v) const { set_u32(kRetraceCount, v); }
    std::int32_t gfx_task_retraces() const { return s32(kGfxTaskRetraces); }
    void set_gfx_task_retraces(std::int32_t v) const { set_s32(kGfxTaskRetraces, v); }
    // The 64-bit fields use the free load and store functions, which take a full address, so
    // address() is added here.
    std::uint64_t last_time() const { return recomp::load_u64(rdram(), address() + kLastTime); }
    void set_last_time(std::uint64_t v) const { recomp::store_u64(rdram(), address() + kLastTime, v); }
    std::uint64_t frame_time() const { return recomp::load_u64(rdram(), address() + kFrameTime); }
    void set_frame_time(std::uint64_t v) const { recomp::store_u64(rdram(), address() + kFrameTime, v); }
};

}  // namespace game
