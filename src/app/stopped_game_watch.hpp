#pragma once

#include <chrono>
#include <cstdint>

// The watch that names a game that has stopped. The event pump feeds it, on the main thread, the
// count of the game's frames (graphics tasks drawn) and the time; once the count has not moved for
// the limit while it was watching (the game runs, and neither the PC menu nor a report box is up),
// the report is due, once, and again only after frames have come again and stopped again. While
// it does not watch, the wait starts over.
namespace zentorik::app {

class StoppedGameWatch {
public:
    static constexpr std::chrono::nanoseconds kLimit = std::chrono::seconds(10);

    explicit StoppedGameWatch(std::chrono::nanoseconds limit = kLimit) : limit_(limit) {}

    // True when the report is due now.
    bool update(std::uint64_t frames, std::chrono::nanoseconds now, bool watching);

private:
    std::chrono::nanoseconds limit_;
    std::uint64_t frames_ = 0;
    std::chrono::nanoseconds since_{};
    bool started_ = false;
    bool reported_ = false;
};

}  // namespace zentorik::app
