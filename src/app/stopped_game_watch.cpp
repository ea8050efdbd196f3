/*
 * Judges a stall purely from the counts and times passed in, reading no clock itself.
 */
#include "app/stopped_game_watch.hpp"

namespace zentorik::app {

bool watches(const WatchedProgram& program) {
    return program.game_entered && !program.quit_requested && !program.menu_open && !program.box_up &&
           !program.crash_reported;
}

StoppedGame StoppedGameWatch::update(std::uint64_t frames, std::chrono::nanoseconds now, bool watching,
                                     bool task_out) {
    if (!started_ || frames != frames_ || !watching) {
        // Cleared by a new count alone: opening and closing the menu restarts the waits but does
        // not bring a second report of the same stall.
        if (frames != frames_) {
            reported_ = false;
        }
        started_ = true;
        frames_ = frames;
        since_ = now;
        since_no_task_ = now;
        return StoppedGame::Running;
    }
    // A task that is out holds back the shorter wait alone; since_ runs on towards task_limit_.
    if (task_out) {
        since_no_task_ = now;
    }
    if (reported_) {
        return StoppedGame::Running;
    }
    if (!task_out && now - since_no_task_ >= limit_) {
        reported_ = true;
        return StoppedGame::GameWaits;
    }
    if (now - since_ >= task_limit_) {
        reported_ = true;
        return StoppedGame::TaskNotFinished;
    }
    return StoppedGame::Running;
}

}  // namespace zentorik::app
