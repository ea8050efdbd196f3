// The draw entries of an object through the draw pool's address table (see the header). Game
// thread only.
#include "objects/draw_entries.hpp"

#include <string>

#include "port_hooks/draw_distance_hooks.hpp"
#include "recomp/rdram.hpp"
#include "shared/game_objects.hpp"

namespace game::objects {

std::optional<DrawEntry> pool_entry(std::uint8_t* rdram, std::uint32_t index) {
    // This comes before the table read, so 4 * index cannot reach past the pool's entries.
    if (index >= zentorik::draw_distance::kPoolElements) {
        report_once("draw pool: an index beyond the pool",
                    "draw pool index " + std::to_string(index) + " is beyond the pool; entry ignored");
        return std::nullopt;
    }
    const std::uint32_t table = zentorik::draw_distance::first_table_address();
    const std::uint32_t record = recomp::load_u32(rdram, table + 4 * index);
    // The whole record is checked once here, so callers can use its fields directly.
    if (!recomp::rdram_range_valid(record, DrawEntry::kSize)) {
        report_once("draw pool: a record outside the game's memory",
                    "draw pool index " + std::to_string(index) + " names a record outside the game's memory; entry ignored");
        return std::nullopt;
    }
    return DrawEntry(rdram, record);
}

std::optional<DrawEntry> object_entry(std::uint8_t* rdram, const GameObject& object, std::uint32_t k) {
    const std::uint32_t first = object.first_entry();
    // Without this test, 0xFFFF + 1 would wrap to position 0, which may belong to another object.
    if (first == GameObject::kNoEntries) {
        return std::nullopt;
    }
    // The sum wraps at 16 bits, so k = 0xFFFF acts as -1. It is not compared with the object's own
    // entry count; callers keep k within the run.
    return pool_entry(rdram, (first + k) & 0xFFFF);
}

}  // namespace game::objects
