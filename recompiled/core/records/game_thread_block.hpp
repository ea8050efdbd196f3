#pragma once

#include <cstdint>

#include "n64os/sdk_records.hpp"
#include "recomp/record_view.hpp"

namespace game {

// The game's block for one thread it creates: the SDK thread record, then the thread id,
// priority and stack top that the game fills before creating the idle, main, controller and
// game-loop threads.
class GameThreadBlock : public recomp::RecordView {
public:
    using RecordView::RecordView;
    static constexpr std::uint32_t kThread = 0x000, kId = 0x1B0, kPriority = 0x1B4, kStackTop = 0x1B8;
    static constexpr std::uint32_t kHeaderSize = 0x1C0;

    n64os::OSThread thread() const { return n64os::OSThread(rdram(), address() + kThread); }
    std::int32_t id() const { return s32(kId); }
    void set_id(std::int32_t v) const { set_s32(kId, v); }
    std::int32_t priority() const { return s32(kPriority); }
    void set_priority(std::int32_t v) const { set_s32(kPriority, v); }
    std::uint32_t stack_top() const { return u32(kStackTop); }
    void set_stack_top(std::uint32_t v) const { set_u32(kStackTop, v); }
};

// Every thread the game creates: id, priority, entry, block and stack top.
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
