#pragma once

#include <chrono>
#include <string>

// The text that names a game that has stopped: every game thread and what it waits for, the last
// message each waited-on queue received, and the last host message of each event source, all as
// long ago as `now` (host_clock() time) says. Read from the runtime's host-side records only, so
// any thread may build it while the game threads run or wait.
namespace n64os {

std::string describe_stopped_game(std::chrono::nanoseconds now);

}  // namespace n64os
