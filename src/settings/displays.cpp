/*
 * Keeps a list of SDL's displays and turns it into choices for the settings. enumerate_displays
 * fills the list, and current_display and choose_display use it to read and write the display
 * fields of the PC settings, so it must run before them. Until then current_display returns
 * nothing and choose_display does nothing. Mode lists go through one sort and de-duplication step.
 */
#include "settings/displays.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

#include "settings/pc_settings.hpp"

namespace zentorik::settings {
namespace {

std::vector<DisplayInfo> g_displays;

constexpr DisplayMode kWindowSizes[] = {{640, 480, 0},   {800, 600, 0},   {960, 540, 0},
                                        {1024, 768, 0},  {1280, 720, 0},  {1600, 900, 0},
                                        {1920, 1080, 0}, {2560, 1440, 0}, {3840, 2160, 0}};

void sort_unique(std::vector<DisplayMode>& modes) {
    // std::unique drops only neighbouring duplicates, so the sort has to come first.
    std::sort(modes.begin(), modes.end());
    modes.erase(std::unique(modes.begin(), modes.end()), modes.end());
}

}  // namespace

std::vector<DisplayMode> sorted_display_modes(std::vector<DisplayMode> collected, const DisplayMode& desktop) {
    // Filtering happens before the desktop mode is added, so a desktop smaller than 320 x 240
    // still stays in the list.
    std::erase_if(collected, [](const DisplayMode& m) { return m.width < 320 || m.height < 240; });
    // A width of 0 marks a desktop mode SDL could not report, which must not be offered.
    if (desktop.width > 0 && std::find(collected.begin(), collected.end(), desktop) == collected.end()) {
        collected.push_back(desktop);
    }
    sort_unique(collected);
    return collected;
}

void enumerate_displays() {
    g_displays.clear();
    int count = SDL_GetNumVideoDisplays();
    // Also catches the negative count SDL returns on an error.
    if (count < 1) {
        std::fprintf(stderr, "Unable to enumerate displays: %s\n", SDL_GetError());
        return;
    }
    for (int i = 0; i < count; i++) {
        DisplayInfo info;
        const char* name = SDL_GetDisplayName(i);
        info.label = std::to_string(i + 1) + ": " + (name != nullptr ? name : "Display");
        SDL_DisplayMode mode{};
        if (SDL_GetDesktopDisplayMode(i, &mode) == 0) {
            info.desktop_width = mode.w;
            info.desktop_height = mode.h;
            info.desktop_refresh_rate = mode.refresh_rate;
        }
        std::vector<DisplayMode> collected;
        int mode_count = SDL_GetNumDisplayModes(i);
        // A failed mode count is negative, so the loop is skipped and the list holds at most the
        // desktop mode.
        for (int j = 0; j < mode_count; j++) {
            if (SDL_GetDisplayMode(i, j, &mode) == 0) {
                collected.push_back({mode.w, mode.h, mode.refresh_rate});
            }
        }
        info.modes = sorted_display_modes(std::move(collected),
                                          {info.desktop_width, info.desktop_height, info.desktop_refresh_rate});
        g_displays.push_back(std::move(info));
    }
}

const std::vector<DisplayInfo>& displays() { return g_displays; }

std::optional<DisplayInfo> current_display() {
    if (g_displays.empty()) {
        return std::nullopt;
    }
    std::int32_t& index = pc_settings().graphics.display_index;
    // index is a reference, so the clamped value lands in the settings: 3 with two displays
    // becomes 1. The empty check above keeps the upper bound from falling to -1, below the lower
    // one.
    index = std::clamp<std::int32_t>(index, 0, static_cast<std::int32_t>(g_displays.size()) - 1);
    // Returns a copy, which stays valid when enumerate_displays rebuilds the list.
    return g_displays[static_cast<std::size_t>(index)];
}

std::string format_resolution(std::int32_t width, std::int32_t height, std::int32_t refresh_rate, bool show_refresh) {
    std::string text = std::to_string(width) + " x " + std::to_string(height);
    if (show_refresh && refresh_rate > 0) {
        text += " @ " + std::to_string(refresh_rate) + " Hz";
    }
    return text;
}

std::vector<DisplayMode> windowed_resolutions(const DisplayInfo& display) {
    std::vector<DisplayMode> list(std::begin(kWindowSizes), std::end(kWindowSizes));
    for (const DisplayMode& m : display.modes) {
        // Dropping the rate lets duplicates collapse: 1920 x 1080 at 60 and at 144 Hz merge with
        // the fixed size into one entry.
        list.push_back({m.width, m.height, 0});
    }
    sort_unique(list);
    return list;
}

void choose_display(std::size_t index) {
    if (index >= g_displays.size()) {
        return;
    }
    n64os::renderer::GraphicsConfig& c = pc_settings().graphics;
    c.display_index = static_cast<std::int32_t>(index);
    const DisplayInfo& d = g_displays[index];
    // Without a reported desktop mode, the size and rate chosen earlier stay, and only the index
    // changes.
    if (d.desktop_width > 0 && d.desktop_height > 0) {
        c.display_width = d.desktop_width;
        c.display_height = d.desktop_height;
        c.display_refresh_rate = d.desktop_refresh_rate;
    }
}

}  // namespace zentorik::settings
