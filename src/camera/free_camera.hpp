#pragma once

// The free camera's settings and per-frame input, as the PC settings and the input module hand
// them over. The camera itself (orbit, zoom, the play-mode gate) is not part of the program yet:
// this module keeps what it is given so that the camera can take it over, and reports the camera
// as active only while the game's gate allows it (set_gate_allowed, off until the gate exists).
//
// Threads: any; every value is guarded by the camera mutex.
namespace zentorik::camera {

struct CameraSettings {
    bool enabled = false;
    float stick_speed = 120.0f;        // degrees per second
    float mouse_sensitivity = 0.15f;   // degrees per pixel
    bool invert_y = false;
    bool capture_mouse = false;
    bool invert_x = false;
    bool operator==(const CameraSettings&) const = default;
};

// The six values of one frame's input, accumulated until the camera takes them.
struct CameraInput {
    float stick_x = 0, stick_y = 0, mouse_dx = 0, mouse_dy = 0, zoom = 0, wheel = 0;
    bool operator==(const CameraInput&) const = default;
};

void set_settings(bool enabled, float stick_speed, float mouse_sensitivity, bool invert_y, bool capture_mouse,
                  bool invert_x);
CameraSettings settings();
// Disabling the camera also closes the gate.
void set_gate_allowed(bool allowed);

void apply_input(float stick_x, float stick_y, float mouse_dx, float mouse_dy, float zoom, float wheel);
void clear_input();
CameraInput pending_input();

// Enabled and allowed by the game's gate.
bool input_active();
bool capture_mouse_enabled();

}  // namespace zentorik::camera
