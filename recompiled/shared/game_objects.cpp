// The object helpers shared by the object functions: checked slots and object addresses. Game
// thread only.
#include "shared/game_objects.hpp"

#include <cstdio>
#include <string>

#include "recomp/rdram.hpp"

namespace game::objects {

std::optional<GameObject> slot_object(std::uint8_t* rdram, std::int32_t slot, const char* function) {
    // Testing before the cast below matters: slot -1 would become 0xFFFFFFFF there and index far
    // beyond the table.
    if (!is_slot(slot)) {
        // The first text leaves out the slot number, so different bad slots from one function
        // count as the same report.
        report_once(std::string(function) + ": an object slot outside the 256",
                    std::string(function) + ": object slot " + std::to_string(slot) + " is outside the 256 slots; ignored");
        return std::nullopt;
    }
    return GameObject::element(rdram, kGameObjects, static_cast<std::uint32_t>(slot));
}

std::optional<GameObject> object_at(std::uint8_t* rdram, std::uint32_t address, const char* function) {
    // The whole record must fit, not just its first byte; whether the address falls on a slot of
    // the object table is not tested.
    if (!recomp::console_memory_range_valid(address, GameObject::kSize)) {
        // Ten characters and the terminator need 11 bytes.
        char text[16];
        std::snprintf(text, sizeof text, "0x%08X", address);
        report_once(std::string(function) + ": an object address outside the console's memory",
                    std::string(function) + ": object address " + text + " is outside the console's memory; ignored");
        return std::nullopt;
    }
    return GameObject(rdram, address);
}

}  // namespace game::objects
