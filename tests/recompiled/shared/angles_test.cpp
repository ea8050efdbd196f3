// The one wrap of an angle into [0, 360): the world's rule, which the bosses, the creatures and
// the actors take as theirs, on one table of cases.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "actors/reacting_actors.hpp"
#include "creatures/bosses/boss_steps.hpp"
#include "creatures/creature_support.hpp"
#include "shared/angles.hpp"

namespace {

struct WrapCase {
    float in, out;
};

TEST(AngleWrap, EveryFolderBringsAnAngleIntoOneTurnByTheSameRule) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const WrapCase cases[] = {
        {0.0f, 0.0f},      {359.5f, 359.5f},  {360.0f, 0.0f},     {-30.0f, 330.0f},  {725.0f, 5.0f},
        {30000.0f, 120.0f},  // far more than 64 turns out: still brought all the way in
        {-30000.0f, 240.0f}, {1.0e10f, 1.0e10f},  // a turn no longer changes it: it stays
        {kInf, kInf},        {-kInf, -kInf},
    };
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(game::angles::wrap_degrees(c.in), c.out);
        EXPECT_EQ(game::boss_steps::wrap_degrees(c.in), c.out);
        EXPECT_EQ(game::behaviours::wrap_degrees(c.in), c.out);
        EXPECT_EQ(game::actors::wrap_degrees(c.in), c.out);
    }
    EXPECT_TRUE(std::isnan(game::boss_steps::wrap_degrees(std::numeric_limits<float>::quiet_NaN())));
}

}  // namespace
