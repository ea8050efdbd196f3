#pragma once

#include <cstdint>
#include <optional>

#include "recompiled/shared_records.hpp"

// How the pause, options and selector screens read a stick direction from a signed hold counter:
// it fires at 1 and at 20 or more (up, right), at -1 and at -20 or less (down, left). The stick
// repeat limit (func_8000EE60) sets counters beyond +-20 back to +-10 each frame, so a held
// direction fires again every 11 counts.
namespace game::stick {

inline constexpr std::int32_t kRepeatFrom = 20;
inline constexpr std::int32_t kRepeatBack = 10;

inline bool fires_forward(std::int32_t counter) { return counter == 1 || counter >= kRepeatFrom; }
inline bool fires_back(std::int32_t counter) { return counter == -1 || counter <= -kRepeatFrom; }

// The stick's two hold counters of an input record (0, which never fires, without a record).
enum class Axis { kX, kY };
inline std::int32_t counter(const std::optional<PlayerInput>& input, Axis axis) {
    if (!input) {
        return 0;
    }
    return axis == Axis::kX ? input->x_counter() : input->y_counter();
}

}  // namespace game::stick
