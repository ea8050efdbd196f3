/*
 * Starts a pad read: polls the devices first, then posts the SI event, so the poll precedes the
 * completion message.
 */
#include "n64os/callbacks.hpp"
#include "n64os/controller_interface.hpp"
#include "n64os/events.hpp"

namespace n64os {

std::int32_t begin_pad_read(std::uint8_t* rdram) {
    (void)rdram;
    if (controller_callbacks().poll_devices != nullptr) {
        controller_callbacks().poll_devices();
    }
    post_si_event();
    return 0;
}

}  // namespace n64os
