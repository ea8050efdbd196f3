// The object helpers shared by the object functions: checked slots and the draw entries of an
// object through the draw pool's address table. Game thread only.
#include "shared/game_objects.hpp"

#include <string>

#include "hooks/draw_distance_hooks.hpp"
#include "recomp/rdram.hpp"

namespace game::objects {

std::optional<GameObject> slot_object(std::uint8_t* rdram, std::int32_t slot, const char* function) {
    if (!is_slot(slot)) {
        report_once(std::string(function) + ": an object slot outside the 256",
                    std::string(function) + ": object slot " + std::to_string(slot) + " is outside the 256 slots; ignored");
        return std::nullopt;
    }
    return GameObject::element(rdram, kGameObjects, static_cast<std::uint32_t>(slot));
}

std::optional<GameObject> object_at(std::uint8_t* rdram, std::uint32_t address, const char* function) {
    if (!recomp::console_memory_range_valid(address, GameObject::kSize)) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%08X", address);
        report_once(std::string(function) + ": an object address outside the console's memory",
                    std::string(function) + ": object address " + text + " is outside the console's memory; ignored");
        return std::nullopt;
    }
    return GameObject(rdram, address);
}

std::optional<DrawEntry> pool_entry(std::uint8_t* rdram, std::uint32_t index) {
    if (index >= zentorik::draw_distance::kPoolElements) {
        report_once("draw pool: an index beyond the pool",
                    "draw pool index " + std::to_string(index) + " is beyond the pool; entry ignored");
        return std::nullopt;
    }
    const std::uint32_t table = zentorik::draw_distance::first_table_address();
    const std::uint32_t record = recomp::load_u32(rdram, table + 4 * index);
    if (!recomp::rdram_range_valid(record, DrawEntry::kSize)) {
        report_once("draw pool: a record outside the game's memory",
                    "draw pool index " + std::to_string(index) + " names a record outside the game's memory; entry ignored");
        return std::nullopt;
    }
    return DrawEntry(rdram, record);
}

std::optional<DrawEntry> object_entry(std::uint8_t* rdram, const GameObject& object, std::uint32_t k) {
    const std::uint32_t first = object.first_entry();
    if (first == GameObject::kNoEntries) {
        return std::nullopt;
    }
    return pool_entry(rdram, (first + k) & 0xFFFF);
}

}  // namespace game::objects
