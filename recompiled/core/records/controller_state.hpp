#pragma once

#include <cstdint>

#include "recomp/record_view.hpp"

namespace game {

// The controller set-up and read state. Written by the main thread at set-up and then by the
// controller thread; the main thread and the save routines clear the read-pending word.
class ControllerState : public recomp::RecordView {
public:
    using RecordView::RecordView;
    static constexpr std::uint32_t kAddress = 0x800E6270;
    static constexpr std::uint32_t kReadPending = 0x000, kFound = 0x004, kPorts = 0x005, kStatus = 0x00A,
                                   kPakFailed = 0x01A, kPortPakFailed = 0x01B, kPakResult = 0x01F,
                                   kPakRecords = 0x024, kInputs = 0x1C4, kQueue = 0x1C8, kKeptWord = 0x1CC,
                                   kHalf1D0 = 0x1D0, kReadDone = 0x1F0, kArg1F4 = 0x1F4, kArg1F5 = 0x1F5;
    static constexpr std::uint32_t kPakRecordSize = 0x68;
    static constexpr std::uint8_t kNoPort = 4;  // the fifth PlayerInput stands for a missing controller

    std::uint32_t read_pending() const { return u32(kReadPending); }
    void set_read_pending(std::uint32_t v) const { set_u32(kReadPending, v); }
    std::uint8_t found() const { return u8(kFound); }
    void set_found(std::uint8_t v) const { set_u8(kFound, v); }
    // The port of the k-th controller found (4 = none); also the record of character k.
    std::uint8_t port(std::uint32_t k) const { return u8(kPorts + k); }
    void set_port(std::uint32_t k, std::uint8_t v) const { set_u8(kPorts + k, v); }
    std::uint32_t status_array() const { return address() + kStatus; }
    // Error byte of a port's status record (16-bit type, status byte, error byte).
    std::uint8_t status_error(std::uint32_t port) const { return u8(kStatus + 3 + 4 * port); }
    void set_pak_failed(std::uint8_t v) const { set_u8(kPakFailed, v); }
    void set_port_pak_failed(std::uint32_t port, std::uint8_t v) const { set_u8(kPortPakFailed + port, v); }
    std::uint8_t pak_result(std::uint32_t port) const { return u8(kPakResult + port); }
    void set_pak_result(std::uint32_t port, std::uint8_t v) const { set_u8(kPakResult + port, v); }
    std::uint32_t pak_record(std::uint32_t port) const { return address() + kPakRecords + kPakRecordSize * port; }
    std::uint32_t inputs() const { return u32(kInputs); }
    void set_inputs(std::uint32_t v) const { set_u32(kInputs, v); }
    std::uint32_t queue() const { return u32(kQueue); }
    void set_queue(std::uint32_t v) const { set_u32(kQueue, v); }
    void set_kept_word(std::uint32_t v) const { set_u32(kKeptWord, v); }
    void set_half1d0(std::uint16_t v) const { set_u16(kHalf1D0, v); }
    std::uint32_t read_done() const { return u32(kReadDone); }
    void set_read_done(std::uint32_t v) const { set_u32(kReadDone, v); }
    void set_arg1f4(std::uint8_t v) const { set_u8(kArg1F4, v); }
    void set_arg1f5(std::uint8_t v) const { set_u8(kArg1F5, v); }
};

}  // namespace game
