#pragma once

#include <cstdint>

// The free camera's front-end side: its settings, the gate's outcome and the input the camera
// controls accumulate between frames. The orbit itself runs in the game's camera hooks
// (recompiled/port_hooks/camera_hooks), which reach this module through the hook policy that main
// installs.
//
// Threads: the settings come from the main thread or the Gfx Thread (menu), the input from the
// main thread, the gate and the taking of input from the game-loop thread. Settings, gate and
// stamp are single atomic values; the input accumulators are guarded by the camera input mutex.
// Times are milliseconds of n64os::host_clock.
namespace zentorik::camera {

inline constexpr std::int64_t kGateLifetimeMs = 150;  // input counts only this long after a gate

struct CameraSettings {
    bool enabled = false;
    float stick_speed = 120.0f;       // degrees per second, 30..360
    float mouse_sensitivity = 0.15f;  // degrees per accumulated mouse unit, 0.02..1.0
    bool invert_y = false;
    bool capture_mouse = false;
    bool invert_x = false;
    std::uint32_t change_counter = 0;  // incremented whenever `enabled` changes
};

// The six accumulators: the latest stick and zoom deflections, the summed mouse motion and wheel.
struct CameraInput {
    float stick_x = 0, stick_y = 0, mouse_x = 0, mouse_y = 0, zoom = 0, wheel = 0;
    bool operator==(const CameraInput&) const = default;
};

// Stores the settings: a speed or sensitivity that is not finite takes its default, others are
// clamped to their ranges. A change of `enabled` counts and clears the input; disabling also
// closes the gate at once.
void set_settings(bool enabled, float stick_speed, float mouse_sensitivity, bool invert_y, bool capture_mouse,
                  bool invert_x);
CameraSettings settings();

// Once a frame from the input module: while the camera is active the deflections (clamped to
// -1..1) replace the stored ones and the deltas add up; otherwise all six become 0.
void apply_input(float stick_x, float stick_y, float mouse_dx, float mouse_dy, float zoom, float wheel);

// Enabled, allowed by the game's gate, and the gate evaluated less than kGateLifetimeMs ago.
bool input_active();
bool capture_mouse_enabled();
void clear_input();

// The game side: the gate's outcome with its stamp (a closed gate also clears the input); taking
// the input (mouse motion and wheel are zeroed, stick and zoom stay).
void set_gate(bool allowed, std::int64_t stamp_ms);
CameraInput take_input();
CameraInput pending_input();

}  // namespace zentorik::camera
