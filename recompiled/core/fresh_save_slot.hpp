#pragma once

// The values of a fresh save slot: the boot load writes them into every slot of an EEPROM it
// does not recognise, and the menu's erase writes them into one slot. The bytes the game leaves
// unset (+0x11, +0x25, +0x4A to +0x4F) keep what they hold. Game threads only.
#include <cstdint>

#include "recompiled/shared_records.hpp"

namespace game {

inline constexpr std::uint16_t kFreshHealth = 25, kFreshLives = 2;
inline constexpr std::uint32_t kFreshSavedWord = 594000;

inline void fill_fresh_slot(const SaveSlot& slot) {
    for (std::uint32_t i = 0; i < SaveSlot::kLeadingBytesCount; i++) {
        slot.set_leading_bytes(i, 0);
    }
    slot.set_started_progress(0);
    slot.set_health(kFreshHealth);
    slot.set_lives(kFreshLives);
    slot.set_items(0);
    slot.set_progress(0);
    slot.set_saved_word(kFreshSavedWord);
    slot.set_options(0);
    for (std::uint32_t i = 0; i < SaveSlot::kSavedValuesCount; i++) {
        slot.set_saved_values(i, 0);
    }
}

}  // namespace game
