#pragma once

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "shared/angles.hpp"

// Angles that damaged words of RDRAM give the game's wraps: the infinities and NaN, values a turn of
// 360 no longer changes (beyond about 8.6e9), and the ordinary ones just out of the turn. Each
// caller of the world's wrap runs its function once over each of them: the function ends, and the
// angle it keeps is the wrap's result of the angle that reached the wrap.
namespace test {

inline constexpr float kDamagedAngles[] = {
    std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), 1.0e10f, -1.0e10f, 720.0f, -30.0f,
};

// kept: what the caller stored; reached: the angle its wrap was given.
inline void expect_wrapped(float kept, float reached) {
    const float wrapped = game::angles::wrap_degrees(reached);
    if (std::isnan(wrapped)) {
        EXPECT_TRUE(std::isnan(kept)) << "from " << reached;
    } else {
        EXPECT_EQ(kept, wrapped) << "from " << reached;
    }
}

}  // namespace test
