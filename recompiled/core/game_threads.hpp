#pragma once

#include <cstdint>

#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"

// Every thread the game creates, as the boot, main and save code start them: id, priority,
// entry (the vram of its game function), GameThreadBlock and stack top. The game's own table of
// constants, kept as data. The scheduler's thread record is the one inside GameScheduler.
namespace game {

struct GameThreadSpec {
    std::int32_t id;
    std::int32_t priority;
    std::uint32_t entry;
    std::uint32_t block;
    std::uint32_t stack_top;
};

namespace threads {
inline constexpr GameThreadSpec kIdle{1, 0, address_of::func_800004C0, kIdleThreadBlock, kIdleThreadStackTop};
inline constexpr GameThreadSpec kMain{10, 10, address_of::func_80000550, kMainThreadBlock, kMainThreadStackTop};
inline constexpr GameThreadSpec kScheduler{4, 100, address_of::func_80000BC0, kGameScheduler + GameScheduler::kThread,
                                           kSchedulerThreadStackTop};
inline constexpr GameThreadSpec kAudio{3, 90, address_of::func_80006D94, kAudioThreadBlock, kAudioThreadStackTop};
inline constexpr GameThreadSpec kController{30, 80, address_of::func_800016D0, kControllerThreadBlock, kControllerThreadStackTop};
inline constexpr GameThreadSpec kEepromBootLoad{44, 20, address_of::func_80002470, kSaveThreadBlock, kSaveThreadStackTop};
inline constexpr GameThreadSpec kGameLoop{20, 70, address_of::func_80001EF0, kGameLoopThreadBlock, kGameLoopThreadStackTop};
inline constexpr GameThreadSpec kSaveSlot{44, 75, address_of::func_80002944, kSaveThreadBlock, kSaveThreadStackTop};
inline constexpr GameThreadSpec kEraseSlot{44, 75, address_of::func_80002AF4, kSaveThreadBlock, kSaveThreadStackTop};
}  // namespace threads

}  // namespace game
