#pragma once

#include <chrono>
#include <cstdint>

// The watch that names a game that has stopped. The event pump feeds it, on the main thread, the
// count of the game's frames (graphics tasks drawn), the time, whether it watches (the game runs,
// and neither the PC menu nor a report box is up) and whether a task of the game is with the Gfx
// or SP Task Thread. Once the count has not moved for the limit while it watched and no task was
// out, the game is waiting for itself; once it has not moved for the longer limit while it watched,
// tasks out or not, a task has stayed with the port far beyond any first compile of a slow
// machine. Either report is due once, and again only after frames have come again and stopped
// again. While it does not watch, both waits start over.
namespace zentorik::app {

enum class StoppedGame {
    Running,
    GameWaits,       // no frame for kLimit with no task out: the game threads wait for each other
    TaskNotFinished  // no frame for kTaskLimit while a task was out: the port holds it
};

// What the event pump reads of the program for the watch's `watching`.
struct WatchedProgram {
    bool game_entered = false;
    bool quit_requested = false;
    bool menu_open = false;
    bool box_up = false;          // the box of reports that the game does not wait for
    bool crash_reported = false;  // a crash's box is up, or coming, and the program ends after it
};
// Whether the watch watches: the game runs and neither the PC menu nor a box holds its frames, and
// no crash is reported (its frames have stopped for good).
bool watches(const WatchedProgram& program);

class StoppedGameWatch {
public:
    static constexpr std::chrono::nanoseconds kLimit = std::chrono::seconds(10);
    static constexpr std::chrono::nanoseconds kTaskLimit = std::chrono::seconds(60);

    explicit StoppedGameWatch(std::chrono::nanoseconds limit = kLimit, std::chrono::nanoseconds task_limit = kTaskLimit)
        : limit_(limit), task_limit_(task_limit) {}

    // The report due now, or Running.
    StoppedGame update(std::uint64_t frames, std::chrono::nanoseconds now, bool watching, bool task_out);

private:
    std::chrono::nanoseconds limit_;
    std::chrono::nanoseconds task_limit_;
    std::uint64_t frames_ = 0;
    std::chrono::nanoseconds since_{};          // the last frame, or the last moment it did not watch
    std::chrono::nanoseconds since_no_task_{};  // as since_, or the last moment a task was out
    bool started_ = false;
    bool reported_ = false;
};

}  // namespace zentorik::app
