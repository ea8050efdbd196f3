/*
 * Holds the current graphics config behind a mutex, hands out copies and queues an update on each
 * change.
 */
#include "n64os/graphics_config.hpp"

#include <mutex>

#include "n64os/event_threads.hpp"

namespace n64os::renderer {
namespace {

struct ConfigState {
    std::mutex mutex;  // graphics_config_mutex: every read and write of `current`
    GraphicsConfig current;
};

ConfigState& config_state() {
    static ConfigState s;
    return s;
}

}  // namespace

GraphicsConfig current_graphics_config() {
    std::lock_guard lock(config_state().mutex);
    return config_state().current;
}

void apply_graphics_config(const GraphicsConfig& config) {
    std::lock_guard lock(config_state().mutex);
    config_state().current = config;
    // Queued under the lock, so updates are queued in the order the configs were stored.
    enqueue_config_update();
}

}  // namespace n64os::renderer
