#pragma once

#include <cstdint>

namespace game {

// Values that arrive on the scheduler's interrupt queue.
namespace scheduler_message {
inline constexpr std::uint32_t kRetrace = 666, kRspDone = 667, kRdpDone = 668, kPreNmi = 669;
}

// Types in the first halfword of the records that game threads pass each other as messages.
namespace message_type {
inline constexpr std::uint16_t kRetrace = 1, kGfxDone0 = 2, kGfxDone1 = 3, kPreNmi = 5, kControllerRead = 9,
                               kStopAudio = 10, kStopController = 11;
}

}  // namespace game
