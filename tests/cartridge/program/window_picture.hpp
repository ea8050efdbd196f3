#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What a person sees in the program's window, read from its picture (8-bit RGBA, row by row): the
// PC menu's window, its tabs and what each tab shows, its buttons and its confirmation popups. The
// menu is found by the colours of its interface style (its window, buttons, tabs, frames and
// slider grabs) and by the layout of its controls, not by their text.
namespace program_play {

struct Picture {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    bool empty() const { return rgba.empty(); }
};

struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // inclusive
    int width() const { return x1 - x0 + 1; }
    int height() const { return y1 - y0 + 1; }
    int centre_x() const { return (x0 + x1) / 2; }
    int centre_y() const { return (y0 + y1) / 2; }
};

// The tabs of the PC menu, in their order.
enum class Tab { Game, Graphics, Audio, Controls, Cheats };
inline constexpr int kTabCount = 5;
std::string tab_name(Tab tab);

struct PcMenu {
    Box window;
    std::vector<Box> tabs;  // left to right, kTabCount of them
    int active_tab = -1;
    Box content;                      // between the tab bar and the bottom bar
    std::vector<Box> bottom_buttons;  // Continue, Reset game, Exit game
};

// The PC menu when the picture shows it (its window, five tabs, one of them active, three
// buttons at the bottom).
std::optional<PcMenu> find_pc_menu(const Picture& picture);

// Whether the menu's content shows the tab's own controls: Game its two settings profile buttons
// side by side; Graphics a column of combos (their arrow buttons aligned); Audio the one volume
// slider and no button; Controls the table of bindings (rows of two binding buttons); Cheats three
// checkboxes and no button. With a text saying what was found, for a failure.
bool shows_tab_controls(const Picture& picture, const PcMenu& menu, Tab tab, std::string& found);

// The master volume slider of the Audio tab.
std::optional<Box> volume_slider(const Picture& picture, const PcMenu& menu);

// The Graphics tab's combos, top to bottom, each as its arrow button (a click opens its list):
// the last five are the render resolution, the aspect, the HUD layout, the anti-aliasing and the
// texture filtering.
std::vector<Box> graphics_combos(const Picture& picture, const PcMenu& menu);
// The entries of the list a combo opened (below it, or above it near the window's bottom), top
// to bottom: the rows of text of the list's background; none while no list is open there.
std::vector<Box> open_list(const Picture& picture, const Box& combo);

// The two buttons of a confirmation popup ("Reset game?", "Exit game?"), the confirming one first:
// the popup dims everything behind it, so they are the only buttons of the buttons' colour.
std::optional<std::pair<Box, Box>> popup_buttons(const Picture& picture);

// The share of the picture's pixels that are not black.
double lit_share(const Picture& picture);

}  // namespace program_play
