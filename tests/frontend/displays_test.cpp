/*
 * Checks the display choices offered by the settings: how a resolution is written, which modes and
 * window sizes are listed, and how the chosen display is kept in range. The list tests work on
 * made-up modes; the last one asks SDL's dummy video driver and changes the shared settings.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "settings/displays.hpp"
#include "settings/pc_settings.hpp"

namespace {

namespace settings = zentorik::settings;
using settings::DisplayMode;

// Joins the modes into one text, so that a single comparison covers both content and order; a mode
// with refresh rate 0 is written without the "@" part.
std::string listed(const std::vector<DisplayMode>& modes) {
    std::string text;
    for (const DisplayMode& m : modes) {
        text += settings::format_resolution(m.width, m.height, m.refresh_rate, true) + "; ";
    }
    return text;
}

TEST(Displays, ResolutionTexts) {
    EXPECT_EQ(settings::format_resolution(1920, 1080, 60, true), "1920 x 1080 @ 60 Hz");
    EXPECT_EQ(settings::format_resolution(1920, 1080, 60, false), "1920 x 1080");
    EXPECT_EQ(settings::format_resolution(1280, 720, 0, true), "1280 x 720");
}

TEST(Displays, ModesAreFilteredSortedAndDeduplicatedWithTheDesktopMode) {
    // 300 x 200 is filtered out, yet the desktop's narrower 256 x 224 is kept, and the doubled
    // 1920 x 1080 at 60 Hz is listed once.
    std::vector<DisplayMode> modes = settings::sorted_display_modes(
        {{1920, 1080, 144}, {1280, 720, 60}, {1920, 1080, 60}, {1920, 1080, 60}, {300, 200, 60}}, {256, 224, 50});
    EXPECT_EQ(listed(modes), "256 x 224 @ 50 Hz; 1280 x 720 @ 60 Hz; 1920 x 1080 @ 60 Hz; 1920 x 1080 @ 144 Hz; ");
    // A desktop mode of all zeros adds no entry.
    EXPECT_EQ(settings::sorted_display_modes({{800, 600, 60}}, {0, 0, 0}).size(), 1u);
}

TEST(Displays, WindowedSizesAreTheFixedOnesAndTheDisplayModesEachOnce) {
    settings::DisplayInfo display;
    display.modes = {{1280, 720, 60}, {1920, 1080, 60}, {1920, 1080, 144}};
    EXPECT_EQ(listed(settings::windowed_resolutions(display)),
              "640 x 480; 800 x 600; 960 x 540; 1024 x 768; 1280 x 720; 1600 x 900; 1920 x 1080; 2560 x 1440; "
              "3840 x 2160; ");
    // 1920 x 1080 is no longer among the display's modes but is still listed, as one of the fixed
    // sizes. Equal widths are ordered by height, so 2560 x 1080 comes before 2560 x 1440.
    display.modes = {{2560, 1080, 60}};
    std::string wide = listed(settings::windowed_resolutions(display));
    EXPECT_NE(wide.find("1920 x 1080; 2560 x 1080; 2560 x 1440; "), std::string::npos) << wide;
}

TEST(Displays, SdlDisplaysAndTheClampOfTheChosenOne) {
    // SDL reads the driver's name when video starts, so it has to be set before the call below.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    settings::enumerate_displays();
    ASSERT_FALSE(settings::displays().empty());
    const settings::DisplayInfo& first = settings::displays()[0];
    EXPECT_EQ(first.label.rfind("1: ", 0), 0u) << first.label;
    settings::PcSettings& s = settings::pc_settings();
    s.graphics.display_index = 5;
    std::optional<settings::DisplayInfo> current = settings::current_display();
    ASSERT_TRUE(current.has_value());
    // The clamped index is written back to the settings, not just used for the lookup.
    EXPECT_EQ(s.graphics.display_index, static_cast<int>(settings::displays().size()) - 1);

    settings::choose_display(0);
    if (first.desktop_width > 0 && first.desktop_height > 0) {
        EXPECT_EQ(s.graphics.display_width, first.desktop_width);
        EXPECT_EQ(s.graphics.display_height, first.desktop_height);
        EXPECT_EQ(s.graphics.display_refresh_rate, first.desktop_refresh_rate);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
