#pragma once

#include <cstdint>
#include <optional>

#include "recompiled/objects_records.hpp"
#include "recompiled/shared_records.hpp"

// An object's draw entries: its run of the draw pool's records, reached through the pool's address
// table (whose place the draw distance hook gives). Game thread only.
namespace game::objects {

// The draw entry of a pool index, or nothing when the index is beyond the pool or the pool table
// names a record outside the memory the runtime maps for the game (RDRAM and its heap, where the
// program's own pool lies; reported once).
std::optional<DrawEntry> pool_entry(std::uint8_t* rdram, std::uint32_t index);

// Entry k of the object's run of draw entries; nothing while it holds none (first entry 0xFFFF).
std::optional<DrawEntry> object_entry(std::uint8_t* rdram, const GameObject& object, std::uint32_t k);

// The object's draw entry count: root entries and model parts.
inline std::uint32_t entry_count(const GameObject& object) {
    return static_cast<std::uint32_t>(object.part_count() + object.root_count());
}

}  // namespace game::objects
