#include "camera/free_camera.hpp"

#include <mutex>

namespace zentorik::camera {
namespace {

std::mutex g_mutex;
CameraSettings g_settings;  // guarded by g_mutex
CameraInput g_input;
bool g_allowed = false;

}  // namespace

void set_settings(bool enabled, float stick_speed, float mouse_sensitivity, bool invert_y, bool capture_mouse,
                  bool invert_x) {
    std::lock_guard lock(g_mutex);
    g_settings = {enabled, stick_speed, mouse_sensitivity, invert_y, capture_mouse, invert_x};
    if (!enabled) {
        g_allowed = false;
    }
}

CameraSettings settings() {
    std::lock_guard lock(g_mutex);
    return g_settings;
}

void set_gate_allowed(bool allowed) {
    std::lock_guard lock(g_mutex);
    g_allowed = allowed && g_settings.enabled;
}

void apply_input(float stick_x, float stick_y, float mouse_dx, float mouse_dy, float zoom, float wheel) {
    std::lock_guard lock(g_mutex);
    g_input.stick_x = stick_x;
    g_input.stick_y = stick_y;
    g_input.mouse_dx += mouse_dx;
    g_input.mouse_dy += mouse_dy;
    g_input.zoom = zoom;
    g_input.wheel += wheel;
}

void clear_input() {
    std::lock_guard lock(g_mutex);
    g_input = {};
}

CameraInput pending_input() {
    std::lock_guard lock(g_mutex);
    return g_input;
}

bool input_active() {
    std::lock_guard lock(g_mutex);
    return g_settings.enabled && g_allowed;
}

bool capture_mouse_enabled() {
    std::lock_guard lock(g_mutex);
    return g_settings.capture_mouse;
}

}  // namespace zentorik::camera
