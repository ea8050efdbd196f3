#pragma once

#include <cstdint>

#include "n64os/callbacks.hpp"

namespace n64os {

// The runtime's initialisation, first thing on the Game Start Thread after install_callbacks:
// marks the calling thread as a runtime thread, starts the event threads (Gfx, SP Task, VI), the
// Timer Thread, sets the default audio rate and launches the thread cleaner. Throws when the
// renderer fails to come up (see start_event_threads).
void start_runtime_threads(std::uint8_t* rdram, NativeWindowRef window);

}  // namespace n64os
