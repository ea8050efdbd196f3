#include <chrono>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "app/stopped_game_watch.hpp"

namespace {

using namespace std::chrono_literals;
using zentorik::app::StoppedGameWatch;

struct Step {
    std::chrono::nanoseconds at;
    std::uint64_t frames;
    bool watching;
    bool reported;
};

// Each row of a case is one call of the event pump; the limit is the program's 10 s.
void expect_reports(const std::vector<Step>& steps) {
    StoppedGameWatch watch;
    for (const Step& s : steps) {
        EXPECT_EQ(watch.update(s.frames, s.at, s.watching), s.reported)
            << "at " << std::chrono::duration<double>(s.at).count() << " s";
    }
}

TEST(StoppedGameWatch, ReportsOnceWhenTheFramesStopForTheLimit) {
    expect_reports({{0s, 5, true, false}, {1s, 6, true, false}, {10s, 6, true, false},
                    {11s, 6, true, true}, {12s, 6, true, false}, {60s, 6, true, false}});
}

TEST(StoppedGameWatch, ReportsAgainOnlyAfterFramesCameAgainAndStoppedAgain) {
    expect_reports({{0s, 1, true, false}, {10s, 1, true, true}, {11s, 2, true, false},
                    {20s, 2, true, false}, {21s, 2, true, true}});
}

// The PC menu or a report box holds the game's frames: the wait starts over when they go.
TEST(StoppedGameWatch, DoesNotCountTheTimeWhileItDoesNotWatch) {
    expect_reports({{0s, 1, true, false}, {9s, 1, false, false}, {30s, 1, false, false},
                    {39s, 1, true, false}, {40s, 1, true, true}});
}

}  // namespace
