/*
 * Follows one torpedo cheat through a race to show that cheats count as enabled while either a
 * flag is set or a running race has latched it.
 */
#include <gtest/gtest.h>

#include "cheats/cheats.hpp"

namespace {
namespace cheats_test {

using namespace zentorik;

TEST(CheatsTest, ALatchedTorpedoKeepsCheatsOnWhileTheRaceRuns) {
    cheats::set_flags(false, false, true);
    // The third flag is bit 2, worth 4; the first two together give 1 + 2 = 3 below.
    EXPECT_EQ(cheats::flag_bits(), 4u);
    cheats::set_race_state(true, true);
    cheats::set_flags(false, false, false);  // switched off during the race
    EXPECT_TRUE(cheats::any_enabled());
    EXPECT_TRUE(cheats::race_state());
    cheats::set_race_state(false, false);  // the race ended
    EXPECT_FALSE(cheats::any_enabled());
    cheats::set_race_state(true, false);  // a race without the cheat
    EXPECT_FALSE(cheats::any_enabled());
    cheats::set_flags(true, true, false);
    EXPECT_EQ(cheats::flag_bits(), 3u);
    EXPECT_TRUE(cheats::any_enabled());
    cheats::set_flags(false, false, false);
    cheats::set_race_state(false, false);
}

}  // namespace cheats_test
}  // namespace
