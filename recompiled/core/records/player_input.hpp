/*
 * Maps the per-port input records, which lie back to back in RDRAM, onto typed accessors. A view
 * is picked by port number, and its per-action values sit in parallel arrays that share one index.
 * The accessors only load and store: edge detection, hold counting and stick history are up to the
 * code that calls them.
 */
#pragma once

#include <cstdint>

#include "recomp/record_view.hpp"

namespace game {

// One port's input record (five of them: ports 0 to 3 and the stand-in for a missing
// controller). Written by the controller thread after every read; read by the game-loop thread.
class PlayerInput : public recomp::RecordView {
public:
    using RecordView::RecordView;
    // The stride equals the end of the last field, 0x10C + 4. Five records take 0x550 bytes and
    // end at 0x800E69B8, just below the game state at 0x800E69C0.
    static constexpr std::uint32_t kArray = 0x800E6468, kSize = 0x110;
    static constexpr std::uint32_t kHold = 0x048, kLastHold = 0x088, kAction = 0x0C8, kButtons = 0x0E8,
                                   kPressed = 0x0EA, kLock = 0x0EC, kUnusable = 0x0FC, kStickX = 0x0FE,
                                   kStickY = 0x100, kPrevStickX = 0x102, kPrevStickY = 0x104, kXCounter = 0x108,
                                   kYCounter = 0x10C;
    // Length of the hold, last-hold, action and lock arrays; the offsets above leave room for
    // exactly this many elements in each.
    static constexpr std::uint32_t kActions = 16;
    static constexpr std::int16_t kStickThreshold = 50;

    // The port is not range checked. Port 2 gives 0x800E6468 + 0x220 = 0x800E6688, and index 4
    // reaches the fifth record at 0x800E68A8.
    static PlayerInput at(std::uint8_t* rdram, std::uint32_t array, std::uint32_t port) {
        return PlayerInput(rdram, array + kSize * port);
    }

    // The index must stay below kActions: hold(16) would be at 0x48 + 0x40 = 0x88, which is
    // last_hold(0).
    std::int32_t hold(std::uint32_t a) const { return s32(kHold + 4 * a); }
    void set_hold(std::uint32_t a, std::int32_t v) const { set_s32(kHold + 4 * a, v); }
    std::int32_t last_hold(std::uint32_t a) const { return s32(kLastHold + 4 * a); }
    void set_last_hold(std::uint32_t a, std::int32_t v) const { set_s32(kLastHold + 4 * a, v); }
    // Halfword elements, so action(3) is at 0x0CE; an index of 16 would read the buttons field
    // instead.
    std::uint16_t action(std::uint32_t bit) const { return u16(kAction + 2 * bit); }
    void set_action(std::uint32_t bit, std::uint16_t v) const { set_u16(kAction + 2 * bit, v); }
    std::uint16_t buttons() const { return u16(kButtons); }
    void set_buttons(std::uint16_t v) const { set_u16(kButtons, v); }
    std::uint16_t pressed() const { return u16(kPressed); }
    void set_pressed(std::uint16_t v) const { set_u16(kPressed, v); }
    std::uint8_t lock(std::uint32_t a) const { return u8(kLock + a); }
    void set_lock(std::uint32_t a, std::uint8_t v) const { set_u8(kLock + a, v); }
    std::uint8_t unusable() const { return u8(kUnusable); }
    void set_unusable(std::uint8_t v) const { set_u8(kUnusable, v); }
    // Signed, so both directions from the centre can be held. Storing a new position does not save
    // the old one; it has to be copied to the previous-stick fields before it is overwritten.
    std::int16_t stick_x() const { return s16(kStickX); }
    void set_stick_x(std::int16_t v) const { set_s16(kStickX, v); }
    std::int16_t stick_y() const { return s16(kStickY); }
    void set_stick_y(std::int16_t v) const { set_s16(kStickY, v); }
    std::int16_t prev_stick_x() const { return s16(kPrevStickX); }
    void set_prev_stick_x(std::int16_t v) const { set_s16(kPrevStickX, v); }
    std::int16_t prev_stick_y() const { return s16(kPrevStickY); }
    void set_prev_stick_y(std::int16_t v) const { set_s16(kPrevStickY, v); }
    std::int32_t x_counter() const { return s32(kXCounter); }
    void set_x_counter(std::int32_t v) const { set_s32(kXCounter, v); }
    std::int32_t y_counter() const { return s32(kYCounter); }
    void set_y_counter(std::int32_t v) const { set_s32(kYCounter, v); }
};

}  // namespace game
