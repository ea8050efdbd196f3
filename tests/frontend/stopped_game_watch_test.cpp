#include <chrono>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "app/stopped_game_watch.hpp"

namespace {

using namespace std::chrono_literals;
using zentorik::app::StoppedGame;
using zentorik::app::StoppedGameWatch;
using zentorik::app::WatchedProgram;

constexpr StoppedGame kNone = StoppedGame::Running;
constexpr StoppedGame kWaits = StoppedGame::GameWaits;
constexpr StoppedGame kTask = StoppedGame::TaskNotFinished;

struct Step {
    std::chrono::nanoseconds at;
    std::uint64_t frames;
    bool watching;
    StoppedGame reported;
    bool task_out = false;
};

// Each row of a case is one call of the event pump; the limits are the program's 10 s and 60 s.
void expect_reports(const std::vector<Step>& steps) {
    StoppedGameWatch watch;
    for (const Step& s : steps) {
        EXPECT_EQ(watch.update(s.frames, s.at, s.watching, s.task_out), s.reported)
            << "at " << std::chrono::duration<double>(s.at).count() << " s";
    }
}

TEST(StoppedGameWatch, ReportsOnceWhenTheFramesStopForTheLimit) {
    expect_reports({{0s, 5, true, kNone}, {1s, 6, true, kNone}, {10s, 6, true, kNone},
                    {11s, 6, true, kWaits}, {12s, 6, true, kNone}, {60s, 6, true, kNone}});
}

TEST(StoppedGameWatch, ReportsAgainOnlyAfterFramesCameAgainAndStoppedAgain) {
    expect_reports({{0s, 1, true, kNone}, {10s, 1, true, kWaits}, {11s, 2, true, kNone},
                    {20s, 2, true, kNone}, {21s, 2, true, kWaits}});
}

// The PC menu or a report box holds the game's frames: the wait starts over when they go.
TEST(StoppedGameWatch, DoesNotCountTheTimeWhileItDoesNotWatch) {
    expect_reports({{0s, 1, true, kNone}, {9s, 1, false, kNone}, {30s, 1, false, kNone},
                    {39s, 1, true, kNone}, {40s, 1, true, kWaits}});
}

// A task out with the Gfx or SP Task Thread (a first compile on a slow machine) is the port's
// wait, not the game's: the short wait starts over when the task comes back, and a task that
// never comes back is named at the long limit.
TEST(StoppedGameWatch, ATaskOutIsNamedOnlyAtTheLongLimit) {
    expect_reports({{0s, 1, true, kNone}, {5s, 1, true, kNone, true}, {30s, 1, true, kNone, true},
                    {31s, 1, true, kNone}, {39s, 1, true, kNone}, {40s, 1, true, kWaits}});
    expect_reports({{0s, 1, true, kNone}, {9s, 1, true, kNone, true}, {59s, 1, true, kNone, true},
                    {60s, 1, true, kTask, true}, {90s, 1, true, kNone, true}, {91s, 2, true, kNone, true},
                    {151s, 2, true, kTask, true}});
    // The PC menu's time counts for neither.
    expect_reports({{0s, 1, true, kNone, true}, {50s, 1, false, kNone, true}, {100s, 1, false, kNone, true},
                    {159s, 1, true, kNone, true}, {160s, 1, true, kTask, true}});
}

// The watch watches only a game that runs with nothing of the port over it; a crash being reported
// has stopped the frames for good, and its box is not a game that hangs.
TEST(StoppedGameWatch, WatchesOnlyARunningGameThatNothingHoldsAndNeverOnceACrashIsReported) {
    using zentorik::app::watches;
    const WatchedProgram running{.game_entered = true};
    EXPECT_TRUE(watches(running));
    for (bool WatchedProgram::*held : {&WatchedProgram::quit_requested, &WatchedProgram::menu_open,
                                       &WatchedProgram::box_up, &WatchedProgram::crash_reported}) {
        WatchedProgram p = running;
        p.*held = true;
        EXPECT_FALSE(watches(p));
    }
    EXPECT_FALSE(watches(WatchedProgram{}));
}

}  // namespace
