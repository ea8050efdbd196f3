/*
 * Gives typed access to one fixed-layout record in console memory: an accessor adds a byte offset
 * to the view's address and loads or stores there. Setters are const because they change that
 * memory, not the view. Single-byte state sits at the front, the scheduler client and message
 * queue are embedded in the middle, and callback words start at 0x50.
 */
#pragma once

#include <cstdint>

#include "recomp/record_view.hpp"

namespace game {

// The game loop's record. The game-loop thread owns it; every mode callback gets its address in
// a0. The scheduler only reaches its client record and queue.
class GameLoopContext : public recomp::RecordView {
public:
    using RecordView::RecordView;
    static constexpr std::uint32_t kAddress = 0x800F3958;
    // Offsets are in bytes and must match the game's layout. The queue spans 0x18 to 0x30, the 24
    // bytes of a libultra message queue, and 0x30 to 0x50 leaves room for eight 4-byte messages.
    static constexpr std::uint32_t kRunning = 0x00, kInFlight = 0x02, kFrameIndex = 0x03, kDrawEnabled = 0x05,
                                   kDrawKind = 0x06, kPhase = 0x07, kClient = 0x10, kQueue = 0x18,
                                   kQueueValidCount = 0x20, kMessages = 0x30, kInit = 0x50, kUpdate = 0x54,
                                   kPreDraw = 0x58, kBuild = 0x5C, kSubmit = 0x60, kLeave = 0x64,
                                   kDispatcher = 0x68;

    // Init callbacks the main thread installs.
    static constexpr std::uint32_t kInitNormal = 0x8000A980, kInitSaveMessage = 0x8000ACD0;

    std::uint8_t running() const { return u8(kRunning); }
    void set_running(std::uint8_t v) const { set_u8(kRunning, v); }
    std::uint8_t in_flight() const { return u8(kInFlight); }
    void set_in_flight(std::uint8_t v) const { set_u8(kInFlight, v); }
    std::uint8_t frame_index() const { return u8(kFrameIndex); }
    void set_frame_index(std::uint8_t v) const { set_u8(kFrameIndex, v); }
    std::uint8_t draw_enabled() const { return u8(kDrawEnabled); }
    std::uint8_t phase() const { return u8(kPhase); }
    void set_phase(std::uint8_t v) const { set_u8(kPhase, v); }
    // Returns the embedded record's address, with no load, unlike the callback getters below.
    std::uint32_t client() const { return address() + kClient; }
    std::uint32_t queue() const { return address() + kQueue; }
    // Reads inside the embedded queue: 0x20 is 8 bytes past its start at 0x18.
    std::int32_t queue_valid_count() const { return s32(kQueueValidCount); }
    std::uint32_t init() const { return u32(kInit); }
    // Takes a console address such as kInitNormal, not a host function pointer.
    void set_init(std::uint32_t v) const { set_u32(kInit, v); }
    std::uint32_t update() const { return u32(kUpdate); }
    std::uint32_t pre_draw() const { return u32(kPreDraw); }
    std::uint32_t build() const { return u32(kBuild); }
    std::uint32_t submit() const { return u32(kSubmit); }
    std::uint32_t leave() const { return u32(kLeave); }
    std::uint32_t dispatcher() const { return u32(kDispatcher); }
};

}  // namespace game
