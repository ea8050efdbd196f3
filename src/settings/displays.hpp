#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The displays SDL reports with their modes, the clamp of the chosen display, and the window
// sizes offered in windowed mode. Reads and writes the display fields of the PC settings' graphics
// record. Graphics thread only (the PC menu); the display list is used by no other thread.
namespace zentorik::settings {

struct DisplayMode {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t refresh_rate = 0;  // Hz, 0 when not reported or not used
    auto operator<=>(const DisplayMode&) const = default;
};

struct DisplayInfo {
    std::string label;  // "1: <SDL's name>", or "1: Display"
    std::int32_t desktop_width = 0;  // all three 0 when SDL cannot report the desktop mode
    std::int32_t desktop_height = 0;
    std::int32_t desktop_refresh_rate = 0;
    std::vector<DisplayMode> modes;  // sorted, without duplicates
};

// Rebuilds the list from SDL's video subsystem (which must be running); reports when SDL gives no
// display and leaves the list empty.
void enumerate_displays();
const std::vector<DisplayInfo>& displays();
// None for an empty list; otherwise clamps the settings' display index into the list, stores it
// back and returns that display.
std::optional<DisplayInfo> current_display();
// "1920 x 1080", or "1920 x 1080 @ 60 Hz" when show_refresh and the rate is above 0.
std::string format_resolution(std::int32_t width, std::int32_t height, std::int32_t refresh_rate, bool show_refresh);
// The modes of at least 320 x 240, the desktop mode added when missing, sorted and de-duplicated.
std::vector<DisplayMode> sorted_display_modes(std::vector<DisplayMode> collected, const DisplayMode& desktop);
// The windowed sizes offered for a display: nine fixed sizes and the display's modes without
// their refresh rates, sorted by width then height, each once.
std::vector<DisplayMode> windowed_resolutions(const DisplayInfo& display);
// Picking a monitor: the display index, and its desktop mode when SDL reported one.
void choose_display(std::size_t index);

}  // namespace zentorik::settings
