#pragma once

#include <array>

#include "recomp/game_code.hpp"

namespace sdk {

// The callee-saved registers s0 to s7 of a game function that passes arguments to its callees in
// them: taken at entry and put back when the function returns, as its epilogue restores them.
class CalleeSaved {
public:
    explicit CalleeSaved(RegisterContext* ctx) : ctx_(ctx) {
        for (int i = 0; i < kCount; i++) {
            saved_[static_cast<std::size_t>(i)] = ctx->r[reg::s0 + i];
        }
    }
    ~CalleeSaved() {
        for (int i = 0; i < kCount; i++) {
            ctx_->r[reg::s0 + i] = saved_[static_cast<std::size_t>(i)];
        }
    }
    CalleeSaved(const CalleeSaved&) = delete;
    CalleeSaved& operator=(const CalleeSaved&) = delete;

private:
    static constexpr int kCount = 8;
    RegisterContext* ctx_;
    std::array<std::uint64_t, kCount> saved_{};
};

// Keeps the first count register arguments (a0 upward) in their home slots above frame, as a
// function does that hands their addresses on or reads them back later.
inline void spill_register_arguments(std::uint8_t* rdram, const RegisterContext* ctx, const recomp::Frame& frame,
                                     std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; i++) {
        recomp::store_u32(rdram, frame.home(i), recomp::arg_u32(ctx, reg::a0 + static_cast<int>(i)));
    }
}

}  // namespace sdk
