#include "n64os/graphics_config.hpp"

#include <mutex>

#include "n64os/event_threads.hpp"

namespace n64os::renderer {
namespace {

struct ConfigState {
    std::mutex mutex;  // graphics_config_mutex: every read and write of `current`
    GraphicsConfig current;
};

ConfigState& state() {
    static ConfigState s;
    return s;
}

}  // namespace

GraphicsConfig current_graphics_config() {
    std::lock_guard lock(state().mutex);
    return state().current;
}

void apply_graphics_config(const GraphicsConfig& config) {
    std::lock_guard lock(state().mutex);
    state().current = config;
    enqueue_config_update();
}

}  // namespace n64os::renderer
