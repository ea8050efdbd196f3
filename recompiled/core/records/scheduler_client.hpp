#pragma once

#include <cstdint>

#include "recomp/record_view.hpp"

namespace game {

// A scheduler client's link (8 bytes), owned by the client thread; the scheduler only walks it.
class SchedulerClient : public recomp::RecordView {
public:
    using RecordView::RecordView;
    static constexpr std::uint32_t kNext = 0x00, kQueue = 0x04;

    std::uint32_t next() const { return u32(kNext); }
    void set_next(std::uint32_t v) const { set_u32(kNext, v); }
    std::uint32_t queue() const { return u32(kQueue); }
    void set_queue(std::uint32_t v) const { set_u32(kQueue, v); }
};

}  // namespace game
