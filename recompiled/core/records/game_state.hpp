#pragma once

#include <cstdint>

#include "recomp/record_view.hpp"

namespace game {

// The fields of the game state that the boot, scheduler, controller and game-loop code use.
// Written by the game-loop thread, the controller thread (input ready) and the scheduler thread
// (retrace counter); game threads run one at a time.
class GameState : public recomp::RecordView {
public:
    using RecordView::RecordView;
    static constexpr std::uint32_t kAddress = 0x800E69C0;
    static constexpr std::uint32_t kLeaveRequest = 0x00, kFramePhase = 0x04, kCurrentMode = 0x08,
                                   kRequestedMode = 0x0A, kCallbackBits = 0x0D, kRetraceCounter = 0x10,
                                   kLeaveRetraces = 0x14, kInputReady = 0x1C, kFrameIndex = 0x1D,
                                   kFrame1Busy = 0x1E, kByte1F = 0x1F;

    // Callback enable bits.
    static constexpr std::uint8_t kUpdateOn = 0x01, kPreDrawOn = 0x10, kBuildOn = 0x20, kSubmitOn = 0x40;
    // Modes.
    static constexpr std::int16_t kSaveMessageMode = 2000, kBootMode = 99;

    explicit GameState(std::uint8_t* rdram) : RecordView(rdram, kAddress) {}

    std::uint32_t leave_request() const { return u32(kLeaveRequest); }
    void set_frame_phase(std::uint32_t v) const { set_u32(kFramePhase, v); }
    std::int16_t current_mode() const { return s16(kCurrentMode); }
    void set_current_mode(std::int16_t v) const { set_s16(kCurrentMode, v); }
    std::int16_t requested_mode() const { return s16(kRequestedMode); }
    void set_requested_mode(std::int16_t v) const { set_s16(kRequestedMode, v); }
    std::uint8_t callback_bits() const { return u8(kCallbackBits); }
    void set_callback_bits(std::uint8_t v) const { set_u8(kCallbackBits, v); }
    std::uint32_t retrace_counter() const { return u32(kRetraceCounter); }
    void set_retrace_counter(std::uint32_t v) const { set_u32(kRetraceCounter, v); }
    std::uint32_t leave_retraces() const { return u32(kLeaveRetraces); }
    std::uint8_t input_ready() const { return u8(kInputReady); }
    void set_input_ready(std::uint8_t v) const { set_u8(kInputReady, v); }
    std::uint8_t frame_index() const { return u8(kFrameIndex); }
    void set_frame_index(std::uint8_t v) const { set_u8(kFrameIndex, v); }
    // Busy mark of GfxFrame i: frame 0's mark shares its byte with the current frame index.
    std::uint32_t frame_busy_address(std::uint32_t i) const { return address() + kFrameIndex + i; }
};

}  // namespace game
