/*
 * Exposes the state of a single screen fade that two threads share through RDRAM. The starter
 * fills in the parameters and then raises the state byte, after which the retrace step works from
 * the same fields. Progress is held as frame counts and floats, and the overlay's colours and
 * display list are reached through stored addresses. No accessor checks or combines values, so the
 * order of writes is the caller's duty.
 */
#pragma once

#include <cstdint>

#include "recomp/record_view.hpp"

namespace game {

// The game's one screen fade. Stepped by the scheduler thread on every retrace; game code on the
// game-loop thread starts a fade by writing colour, duration, direction (kind and target as
// needed) and the state byte last.
class ScreenFade : public recomp::RecordView {
public:
    using RecordView::RecordView;
    static constexpr std::uint32_t kAddress = 0x800F5FB0;
    // The colour copies start at 0x1E, right behind the colour, and 16 of them end at 0x3E, just
    // before the colour block address at 0x40.
    static constexpr std::uint32_t kState = 0x00, kKind = 0x01, kDirection = 0x02, kOrder = 0x03, kFrame = 0x04,
                                   kWord08 = 0x08, kDuration = 0x0C, kTarget = 0x12, kRate = 0x14, kLevel = 0x18,
                                   kColour = 0x1C, kColourCopy = 0x1E, kColourBlock = 0x40, kAlpha = 0x44,
                                   kDisplayList = 0x48;
    // These take 0x20 bytes, which is the whole distance from kOverlayColourBlock to
    // kOverlayDisplayList; more entries would overwrite the start of the display list.
    static constexpr std::uint32_t kColourEntries = 16;  // halfwords of the colour block

    // States.
    static constexpr std::uint8_t kIdle = 0, kStartRequested = 1, kRunning = 2, kFinishedCovered = 3;
    // Kinds.
    static constexpr std::uint8_t kLight = 10, kDark = 20, kPartial = 50;
    // Directions.
    static constexpr std::uint8_t kTowardsClear = 1, kTowardsCovered = 2;

    // What the system and mode initialisations pass to the fade initialisation.
    static constexpr std::uint32_t kOverlayDisplayList = 0x801BAAA0, kOverlayColourBlock = 0x801BAA80;

    std::uint8_t state() const { return u8(kState); }
    // When starting a fade, call this after the other setters: the scheduler thread has the higher
    // priority (100 against 70) and may step the fade between two writes, when it would find a
    // started fade with old parameters.
    void set_state(std::uint8_t v) const { set_u8(kState, v); }
    std::uint8_t kind() const { return u8(kKind); }
    void set_kind(std::uint8_t v) const { set_u8(kKind, v); }
    std::uint8_t direction() const { return u8(kDirection); }
    void set_direction(std::uint8_t v) const { set_u8(kDirection, v); }
    std::uint8_t order() const { return u8(kOrder); }
    void set_order(std::uint8_t v) const { set_u8(kOrder, v); }
    // Frame and duration are both integers, so a fraction of the two needs a conversion to float
    // first; 3 / 4 would give 0.
    std::uint32_t frame() const { return u32(kFrame); }
    void set_frame(std::uint32_t v) const { set_u32(kFrame, v); }
    std::uint32_t word08() const { return u32(kWord08); }
    void set_word08(std::uint32_t v) const { set_u32(kWord08, v); }
    std::uint32_t duration() const { return u32(kDuration); }
    void set_duration(std::uint32_t v) const { set_u32(kDuration, v); }
    std::uint8_t target() const { return u8(kTarget); }
    void set_target(std::uint8_t v) const { set_u8(kTarget, v); }
    float rate() const { return f32(kRate); }
    void set_rate(float v) const { set_f32(kRate, v); }
    // The float keeps fractions that the alpha byte cannot: 255 spread over 60 steps is 4.25 a
    // step. Setting the level leaves alpha as it was.
    float level() const { return f32(kLevel); }
    void set_level(float v) const { set_f32(kLevel, v); }
    std::uint16_t colour() const { return u16(kColour); }
    void set_colour(std::uint16_t v) const { set_u16(kColour, v); }
    // There is no bounds check: i = 17 gives 0x1E + 34 = 0x40 and lands on the colour block
    // address.
    std::uint16_t colour_copy(std::uint32_t i) const { return u16(kColourCopy + 2 * i); }
    void set_colour_copy(std::uint32_t i, std::uint16_t v) const { set_u16(kColourCopy + 2 * i, v); }
    // Returns the address stored in the record, not a place inside it; the halfwords themselves
    // must be loaded from RDRAM at that address.
    std::uint32_t colour_block() const { return u32(kColourBlock); }
    void set_colour_block(std::uint32_t v) const { set_u32(kColourBlock, v); }
    std::uint8_t alpha() const { return u8(kAlpha); }
    void set_alpha(std::uint8_t v) const { set_u8(kAlpha, v); }
    std::uint32_t display_list() const { return u32(kDisplayList); }
    void set_display_list(std::uint32_t v) const { set_u32(kDisplayList, v); }
};

}  // namespace game
