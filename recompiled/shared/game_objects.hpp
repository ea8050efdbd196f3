#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "recomp/rdram.hpp"
#include "recomp/report_once.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"

// What the object functions share: slot indices and addresses and the flag bits with a system-wide
// meaning (an object's draw entries: objects/draw_entries.hpp). Game thread only.
namespace game::objects {

inline constexpr std::int32_t kSlotCount = 256;

// GameObject flag bits.
inline constexpr std::uint32_t kNotDrawn = 0x1;       // left out of this frame's display list
inline constexpr std::uint32_t kNoViewCone = 0x2;
inline constexpr std::uint32_t kBillboard = 0x4;
inline constexpr std::uint32_t kHidden = 0x8;
inline constexpr std::uint32_t kDefeatMark = 0x10;
inline constexpr std::uint32_t kShortLimit = 0x22;    // either bit: the other draw limit
inline constexpr std::uint32_t kNoShadow = 0x40;
inline constexpr std::uint32_t kCulled = 0x100;
inline constexpr std::uint32_t kRotationOrder = 0xE00;
inline constexpr std::uint32_t kFreedWhenFar = 0x1000;
inline constexpr std::uint32_t kAlphaCompare = 0x2000;
inline constexpr std::uint32_t kSuspended = 0x4000;
inline constexpr std::uint32_t kDefeated = 0x8000;
inline constexpr std::uint32_t kPartColours = 0x10000;
inline constexpr std::uint32_t kDefaultLights = 0x20000;
inline constexpr std::uint32_t kNeverCulled = 0x40000;
inline constexpr std::uint32_t kReleased = 0x80000;
inline constexpr std::uint32_t kNoModel = 0x100000;

// The behaviour of the shadow every spawn with a shadow gives its object (kind kEffects, type kShadow).
inline constexpr std::uint32_t kShadowPlacer = address_of::func_80028D80;

// The slot index an object function takes in a0: the low halfword, sign-extended.
inline std::int32_t slot_argument(std::uint32_t a0) { return static_cast<std::int16_t>(a0 & 0xFFFF); }

// The slot's record address as the game computes it (for any index).
inline std::uint32_t slot_address(std::int32_t slot) {
    return kGameObjects + GameObject::kSize * static_cast<std::uint32_t>(slot);
}

// Messages about damaged game data follow the one report-once rule of game code.
using recomp::report_once;

inline bool is_slot(std::int32_t slot) { return slot >= 0 && slot < kSlotCount; }

// Each slot's contact list in kContactLists: one halfword for each contact category, the slot of
// the object that touched it there this frame or kNoContact. One flat array: entry 7 of a slot is
// the next slot's entry 0.
inline constexpr std::uint32_t kContactEntries = 7;
inline constexpr std::int16_t kNoContact = -1;
inline std::int16_t contact(std::uint8_t* rdram, std::int32_t slot, std::uint32_t entry) {
    return recomp::load_s16(rdram, kContactLists + 2 * (kContactEntries * static_cast<std::uint32_t>(slot) + entry));
}
inline void set_contact(std::uint8_t* rdram, std::int32_t slot, std::uint32_t entry, std::int16_t other) {
    recomp::store_s16(rdram, kContactLists + 2 * (kContactEntries * static_cast<std::uint32_t>(slot) + entry), other);
}

// The slot's record, or nothing for an index outside the 256 slots: reported once per function
// on standard error, the caller then leaves everything as it was.
std::optional<GameObject> slot_object(std::uint8_t* rdram, std::int32_t slot, const char* function);

// The record at an object address taken as an argument, or nothing (reported once) when the
// record would lie outside the console's memory.
std::optional<GameObject> object_at(std::uint8_t* rdram, std::uint32_t address, const char* function);

}  // namespace game::objects
