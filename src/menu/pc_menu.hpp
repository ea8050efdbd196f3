#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The PC menu and its overlays, drawn with Dear ImGui inside the renderer's ImGui frame: the menu
// window with five tabs, opened and closed with Escape or the gamepad's Back button, and the
// frame-rate, "Autosave" and "Cheats On" overlays. The tabs' contents are in menu_tabs.hpp.
//
// Threads: draw_frame and feed_gamepad_navigation run on the graphics thread (the renderer's ImGui
// host calls them once per ImGui frame), as does everything they draw. The open flag is one atomic
// bool: the graphics thread (Escape, "Continue", "Reset") and the main thread (Back) toggle it,
// game threads read it. The presented-frame counter and the autosave deadline are atomics shared
// with the present path and the game thread.
namespace zentorik::menu {

bool is_open();
// Inverts the flag (each of two simultaneous toggles takes effect), clears the free camera's input
// and, when the menu has just closed, cancels any binding capture.
void toggle();

// The ImGui frame callback, between the host's new-frame and render steps.
void draw_frame();
// The ImGui input callback, after the back ends' new-frame steps and before the frame begins:
// feeds the open gamepad into ImGui's navigation inputs.
void feed_gamepad_navigation();
// After each presented frame (the renderer context's present hook).
void count_presented_frame();
// The autosave overlay shows until this steady-clock time (nanoseconds).
void show_autosave_until(std::int64_t steady_ns);

// The smoothed rate of presented frames, measured every half second or more.
struct FrameRateMeter {
    std::uint64_t frames = 0;
    std::int64_t last_ns = 0;
    float rate = 0.0f;
    bool has_value = false;
    // Adds frames presented since the last call at time now_ns; returns the value to show.
    std::optional<float> update(std::uint64_t presented, std::int64_t now_ns);
};
// "FPS 59.9", or "FPS --" before the first measurement.
std::string fps_text(std::optional<float> rate);

// The UI scale of the frame being drawn: work-area height / 720, 1 outside the frame callback.
float ui_scale();
// The size of the menu window for a work area, at scale s.
struct Size {
    float width, height;
};
Size menu_window_size(float work_width, float work_height, float s);

// The screen rectangle of the control labelled label in the last frame drawn (for the tests and
// the inspector, which drive the menu through ImGui's mouse input); none when it was not drawn.
struct Rect {
    float x0, y0, x1, y1;
};
std::optional<Rect> control_rect(const std::string& label);
void note_control(const std::string& label);  // after the control was submitted
// Begins the modal popup name centred in the viewport, with a dialog's margins (the menu window's
// popups take a combo list's); true when it is open (then EndPopup).
bool begin_dialog(const char* name);

// The action shown by the "Bind control" popup (20 when none) and its column.
std::uint8_t bind_popup_action();

}  // namespace zentorik::menu
