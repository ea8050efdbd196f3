#include "app/stopped_game_watch.hpp"

namespace zentorik::app {

bool StoppedGameWatch::update(std::uint64_t frames, std::chrono::nanoseconds now, bool watching) {
    if (!started_ || frames != frames_ || !watching) {
        if (frames != frames_) {
            reported_ = false;
        }
        started_ = true;
        frames_ = frames;
        since_ = now;
        return false;
    }
    if (reported_ || now - since_ < limit_) {
        return false;
    }
    reported_ = true;
    return true;
}

}  // namespace zentorik::app
