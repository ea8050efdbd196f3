#pragma once

#include <cstdint>

#include "recomp/record_view.hpp"

namespace game {

// One of the retrace-driven counters of the timer table (16 bytes). The scheduler thread steps
// the table on every retrace; game code on the game-loop thread takes, sets and reads entries.
class RetraceTimer : public recomp::RecordView {
public:
    using RecordView::RecordView;
    static constexpr std::uint32_t kSize = 0x10;
    static constexpr std::uint32_t kFree = 0x00, kKind = 0x01, kStep = 0x02, kCounter = 0x04, kPeriod = 0x08,
                                   kValue = 0x0C;

    // Kinds.
    static constexpr std::uint8_t kStopped = 0, kRunning = 1, kStartFromZero = 2, kResume = 3;

    // The game's one table, stepped by the scheduler.
    static constexpr std::uint32_t kTable = 0x800E6A20;
    static constexpr std::int32_t kTableEntries = 16;

    static RetraceTimer entry(std::uint8_t* rdram, std::uint32_t table, std::uint32_t index) {
        return RetraceTimer(rdram, table + kSize * index);
    }

    std::uint8_t free() const { return u8(kFree); }
    void set_free(std::uint8_t v) const { set_u8(kFree, v); }
    std::uint8_t kind() const { return u8(kKind); }
    void set_kind(std::uint8_t v) const { set_u8(kKind, v); }
    std::int8_t step() const { return s8(kStep); }
    void set_step(std::int8_t v) const { set_s8(kStep, v); }
    std::uint32_t counter() const { return u32(kCounter); }
    void set_counter(std::uint32_t v) const { set_u32(kCounter, v); }
    std::uint32_t period() const { return u32(kPeriod); }
    void set_period(std::uint32_t v) const { set_u32(kPeriod, v); }
    std::int32_t value() const { return s32(kValue); }
    void set_value(std::int32_t v) const { set_s32(kValue, v); }
};

}  // namespace game
