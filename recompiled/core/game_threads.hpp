#pragma once

#include <cstdint>

// Every thread the game creates, as the boot, main and save code start them: id, priority,
// entry, GameThreadBlock and stack top. The game's own table of constants, kept as data.
namespace game {

struct GameThreadSpec {
    std::int32_t id;
    std::int32_t priority;
    std::uint32_t entry;
    std::uint32_t block;
    std::uint32_t stack_top;
};

namespace threads {
inline constexpr GameThreadSpec kIdle{1, 0, 0x800004C0, 0x800DC4E0, 0x800E46A0};
inline constexpr GameThreadSpec kMain{10, 10, 0x80000550, 0x800DD6A0, 0x800DE860};
inline constexpr GameThreadSpec kScheduler{4, 100, 0x80000BC0, 0x800E4078, 0x800E6268};
inline constexpr GameThreadSpec kAudio{3, 90, 0x80006D94, 0x800F0A18, 0x800F2CE8};
inline constexpr GameThreadSpec kController{30, 80, 0x800016D0, 0x800DE860, 0x800DFA20};
inline constexpr GameThreadSpec kEepromBootLoad{44, 20, 0x80002470, 0x800EDDF0, 0x800EEFB0};
inline constexpr GameThreadSpec kGameLoop{20, 70, 0x80001EF0, 0x800DFA20, 0x800E3BE0};
inline constexpr GameThreadSpec kSaveSlot{44, 75, 0x80002944, 0x800EDDF0, 0x800EEFB0};
inline constexpr GameThreadSpec kEraseSlot{44, 75, 0x80002AF4, 0x800EDDF0, 0x800EEFB0};
}  // namespace threads

}  // namespace game
