#pragma once

#include <cstdint>

#include "recomp/record_view.hpp"

namespace game {

// One RSP task as the scheduler handles it. Producers (the graphics-task submit, the audio
// frame) fill it and send its address to the scheduler's command queue; from then on only the
// scheduler thread touches it until the reply message is sent.
class SchedulerTask : public recomp::RecordView {
public:
    using RecordView::RecordView;
    static constexpr std::uint32_t kNext = 0x00, kState = 0x04, kFlags = 0x08, kFramebuffer = 0x0C, kTask = 0x10,
                                   kTaskType = 0x10, kOutputBuffer = 0x38, kOutputSize = 0x3C, kReplyQueue = 0x50,
                                   kReplyMessage = 0x54, kStartRetrace = 0x58;

    // State bits.
    static constexpr std::uint32_t kRdpPending = 0x01, kRspPending = 0x02, kYieldRequested = 0x10,
                                   kYielded = 0x20;
    // Flag bits; the low three are the kind.
    static constexpr std::uint32_t kKindMask = 0x07, kRunsWhileAudioPending = 0x10, kLastOfFrame = 0x20,
                                   kShowFramebuffer = 0x40;
    static constexpr std::uint32_t kKindTogether = 3;
    // OSTask types.
    static constexpr std::uint32_t kGraphics = 1, kAudio = 2;

    std::uint32_t next() const { return u32(kNext); }
    void set_next(std::uint32_t v) const { set_u32(kNext, v); }
    std::uint32_t state() const { return u32(kState); }
    void set_state(std::uint32_t v) const { set_u32(kState, v); }
    std::uint32_t flags() const { return u32(kFlags); }
    void set_flags(std::uint32_t v) const { set_u32(kFlags, v); }
    std::uint32_t kind() const { return flags() & kKindMask; }
    std::uint32_t framebuffer() const { return u32(kFramebuffer); }
    void set_framebuffer(std::uint32_t v) const { set_u32(kFramebuffer, v); }
    std::uint32_t os_task() const { return address() + kTask; }
    std::uint32_t task_type() const { return u32(kTaskType); }
    void set_task_type(std::uint32_t v) const { set_u32(kTaskType, v); }
    std::uint32_t output_buffer() const { return u32(kOutputBuffer); }
    std::uint32_t output_size() const { return u32(kOutputSize); }
    std::uint32_t reply_queue() const { return u32(kReplyQueue); }
    void set_reply_queue(std::uint32_t v) const { set_u32(kReplyQueue, v); }
    std::uint32_t reply_message() const { return u32(kReplyMessage); }
    void set_reply_message(std::uint32_t v) const { set_u32(kReplyMessage, v); }
    std::uint32_t start_retrace() const { return u32(kStartRetrace); }
    void set_start_retrace(std::uint32_t v) const { set_u32(kStartRetrace, v); }
};

}  // namespace game
