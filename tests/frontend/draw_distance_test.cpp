// The draw-distance factors as the settings and the menu set them.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "draw_distance/draw_distance.hpp"

namespace {

using namespace zentorik::draw_distance;

// The same name with an argument stores the factor and returns what was stored; the getters then
// confirm it. Values that are not finite become 1, so positive infinity does not end at the upper
// limit as 7 does.
TEST(DrawDistanceFactors, EachSetterStoresItsValueClampedToOneToFive) {
    const struct {
        float given, stored;
    } cases[] = {{2.5f, 2.5f},
                 {0.5f, 1.0f},
                 {7.0f, 5.0f},
                 {std::nanf(""), 1.0f},
                 {std::numeric_limits<float>::infinity(), 1.0f},
                 {-std::numeric_limits<float>::infinity(), 1.0f}};
    for (const auto& c : cases) {
        EXPECT_EQ(object_distance_factor(c.given), c.stored) << c.given;
        EXPECT_EQ(object_distance(), c.stored);
        EXPECT_EQ(character_lod_factor(c.given), c.stored) << c.given;
        EXPECT_EQ(character_lod(), c.stored);
    }
    // Both factors outlive the test, so it ends by setting them to known values.
    object_distance_factor(1.0f);
    character_lod_factor(5.0f);
}

}  // namespace
