/*
 * Holds the camera's settings, its gate and the input gathered between two frames. Input enters
 * through apply_input, which adds to g_input only while input_active holds, and leaves through
 * take_input, which zeroes the summed parts. set_settings and set_gate open or close that path,
 * and both empty g_input when they close it.
 */
#include "camera/free_camera.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>

#include "n64os/host_clock.hpp"

namespace zentorik::camera {
namespace {

std::atomic<bool> g_enabled{false};
std::atomic<float> g_stick_speed{120.0f};
std::atomic<float> g_mouse_sensitivity{0.15f};
std::atomic<bool> g_invert_x{false}, g_invert_y{false}, g_capture_mouse{false};
std::atomic<std::uint32_t> g_change_counter{0};

std::atomic<bool> g_allowed{false};
std::atomic<std::int64_t> g_stamp_ms{0};

std::mutex g_input_mutex;
CameraInput g_input;  // guarded by g_input_mutex

float checked(float value, float fallback, float low, float high) {
    // std::clamp would pass a NaN through, because its comparisons are false, so finiteness is
    // tested first. Infinity gives the fallback, not the nearer bound.
    return std::isfinite(value) ? std::clamp(value, low, high) : fallback;
}

std::int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(n64os::host_clock().elapsed()).count();
}

}  // namespace

void set_settings(bool enabled, float stick_speed, float mouse_sensitivity, bool invert_y, bool capture_mouse,
                  bool invert_x) {
    g_stick_speed.store(checked(stick_speed, 120.0f, 30.0f, 360.0f));
    g_mouse_sensitivity.store(checked(mouse_sensitivity, 0.15f, 0.02f, 1.0f));
    g_invert_x.store(invert_x);
    g_invert_y.store(invert_y);
    g_capture_mouse.store(capture_mouse);
    // exchange returns the old value, so storing the same setting again neither counts nor drops
    // gathered input.
    if (g_enabled.exchange(enabled) != enabled) {
        g_change_counter.fetch_add(1);
        clear_input();
    }
    if (!enabled) {
        g_allowed.store(false);
    }
}

CameraSettings settings() {
    return {g_enabled.load(),  g_stick_speed.load(),   g_mouse_sensitivity.load(), g_invert_y.load(),
            g_capture_mouse.load(), g_invert_x.load(), g_change_counter.load()};
}

void apply_input(float stick_x, float stick_y, float mouse_dx, float mouse_dy, float zoom, float wheel) {
    const bool active = input_active();
    std::lock_guard lock(g_input_mutex);
    if (!active) {
        // Resets g_input directly, because clear_input would lock the mutex already held here.
        g_input = {};
        return;
    }
    g_input.stick_x = std::clamp(stick_x, -1.0f, 1.0f);
    g_input.stick_y = std::clamp(stick_y, -1.0f, 1.0f);
    g_input.zoom = std::clamp(zoom, -1.0f, 1.0f);
    // Motion adds up: 3 and then 4 units before one take_input give 7.
    g_input.mouse_x += mouse_dx;
    g_input.mouse_y += mouse_dy;
    g_input.wheel += wheel;
}

bool input_active() {
    // A stamp 149 ms old still counts, one 150 ms old does not.
    return g_enabled.load() && g_allowed.load() && now_ms() - g_stamp_ms.load() < kGateLifetimeMs;
}

bool capture_mouse_enabled() { return g_capture_mouse.load(); }

void clear_input() {
    std::lock_guard lock(g_input_mutex);
    g_input = {};
}

void set_gate(bool allowed, std::int64_t stamp_ms) {
    g_allowed.store(allowed);
    g_stamp_ms.store(stamp_ms);
    if (!allowed) {
        clear_input();
    }
}

CameraInput take_input() {
    std::lock_guard lock(g_input_mutex);
    const CameraInput taken = g_input;
    // The deflections stay, so a second take before the next apply_input sees the stick still held
    // but no motion twice.
    g_input.mouse_x = g_input.mouse_y = g_input.wheel = 0;
    return taken;
}

CameraInput pending_input() {
    std::lock_guard lock(g_input_mutex);
    return g_input;
}

}  // namespace zentorik::camera
