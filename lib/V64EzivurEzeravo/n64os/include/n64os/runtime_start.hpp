#pragma once

#include <cstdint>

#include "n64os/callbacks.hpp"

namespace n64os {

// The runtime's initialisation, first thing on the Game Start Thread after install_callbacks:
// marks the calling thread as a runtime thread, starts the event threads (Gfx, SP Task, VI), the
// Timer Thread, sets the default audio rate and launches the thread cleaner. Returns 0, or the
// renderer's set-up status when it failed to come up (see start_event_threads): then nothing after
// the event threads was started.
std::int32_t start_runtime_threads(std::uint8_t* rdram, NativeWindowRef window);

}  // namespace n64os
