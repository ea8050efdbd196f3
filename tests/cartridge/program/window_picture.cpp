#include "cartridge/program/window_picture.hpp"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <utility>

namespace program_play {
namespace {

struct Rgb {
    int r, g, b;
};

// The PC menu's colours as the window shows them, over the menu's own background: its window, its
// buttons (the menu's style), the tabs, the active tab, the frames of combos, sliders and
// checkboxes, and a slider's grab (the interface's dark style).
constexpr Rgb kWindowBackground{7, 10, 15};
constexpr Rgb kButton{20, 97, 143};
constexpr Rgb kTab{41, 78, 130};
constexpr Rgb kActiveTab{51, 105, 173};
constexpr Rgb kFrame{25, 45, 73};
constexpr Rgb kSliderGrab{61, 133, 224};
constexpr Rgb kListBackground{13, 19, 28};  // a combo's open list
constexpr Rgb kListChosen{29, 59, 96};      // its chosen entry's highlight
constexpr int kLitText = 120;               // a channel of a list entry's text lies above this
constexpr int kNear = 6;              // a channel's distance from the colour
constexpr int kNearBackground = 3;    // the background's (its neighbours, the text's edges, lie close)

bool near(const Picture& p, int x, int y, Rgb c, int tolerance) {
    const std::size_t i = (static_cast<std::size_t>(y) * p.width + static_cast<std::size_t>(x)) * 4;
    return std::abs(p.rgba[i] - c.r) <= tolerance && std::abs(p.rgba[i + 1] - c.g) <= tolerance &&
           std::abs(p.rgba[i + 2] - c.b) <= tolerance;
}

struct Component {
    Box box;
    int pixels = 0;
    int marked = 0;  // pixels of the marked colour (the active tab's)
};

// The connected areas (four neighbours) of the pixels `in` accepts, inside `area`, at least
// min_width x min_height; `marked` counts some of their pixels.
std::vector<Component> components(const Box& area, const std::function<bool(int, int)>& in,
                                  int min_width, int min_height,
                                  const std::function<bool(int, int)>& marked = nullptr) {
    std::vector<Component> found;
    const int w = area.width(), h = area.height();
    if (w <= 0 || h <= 0) return found;
    std::vector<char> seen(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    std::vector<std::pair<int, int>> stack;
    for (int y = area.y0; y <= area.y1; y++) {
        for (int x = area.x0; x <= area.x1; x++) {
            char& s = seen[static_cast<std::size_t>(y - area.y0) * w + static_cast<std::size_t>(x - area.x0)];
            if (s != 0 || !in(x, y)) continue;
            s = 1;
            Component c{{x, y, x, y}, 0, 0};
            stack.assign(1, {x, y});
            while (!stack.empty()) {
                const auto [cx, cy] = stack.back();
                stack.pop_back();
                c.pixels++;
                if (marked && marked(cx, cy)) c.marked++;
                c.box.x0 = std::min(c.box.x0, cx);
                c.box.x1 = std::max(c.box.x1, cx);
                c.box.y0 = std::min(c.box.y0, cy);
                c.box.y1 = std::max(c.box.y1, cy);
                for (const auto& [nx, ny] : {std::pair{cx + 1, cy}, {cx - 1, cy}, {cx, cy + 1}, {cx, cy - 1}}) {
                    if (nx < area.x0 || nx > area.x1 || ny < area.y0 || ny > area.y1) continue;
                    char& n = seen[static_cast<std::size_t>(ny - area.y0) * w + static_cast<std::size_t>(nx - area.x0)];
                    if (n != 0 || !in(nx, ny)) continue;
                    n = 1;
                    stack.push_back({nx, ny});
                }
            }
            if (c.box.width() >= min_width && c.box.height() >= min_height) found.push_back(c);
        }
    }
    return found;
}

std::vector<Box> boxes_of(const Picture& p, const Box& area, Rgb colour, int min_width, int min_height) {
    std::vector<Box> boxes;
    for (const Component& c :
         components(area, [&](int x, int y) { return near(p, x, y, colour, kNear); }, min_width, min_height)) {
        boxes.push_back(c.box);
    }
    std::sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.y0 != b.y0 ? a.y0 < b.y0 : a.x0 < b.x0; });
    return boxes;
}

Box whole(const Picture& p) { return {0, 0, static_cast<int>(p.width) - 1, static_cast<int>(p.height) - 1}; }

bool square(const Box& b) { return std::abs(b.width() - b.height()) <= 2 && b.height() >= 4; }

// The largest group of boxes that share a value within one pixel (in their order).
template <typename Key>
std::vector<Box> largest_group_of(const std::vector<Box>& boxes, Key key) {
    std::vector<Box> best;
    for (const Box& a : boxes) {
        std::vector<Box> group;
        for (const Box& b : boxes) {
            if (std::abs(key(a) - key(b)) <= 1) group.push_back(b);
        }
        if (group.size() > best.size()) best = std::move(group);
    }
    return best;
}
template <typename Key>
int largest_group(const std::vector<Box>& boxes, Key key) {
    return static_cast<int>(largest_group_of(boxes, key).size());
}

std::string count_text(const char* what, std::size_t n) { return std::to_string(n) + " " + what; }

}  // namespace

std::string tab_name(Tab tab) {
    static const char* const kNames[] = {"Game", "Graphics", "Audio", "Controls", "Cheats"};
    return kNames[static_cast<int>(tab)];
}

double lit_share(const Picture& p) {
    if (p.empty()) return 0.0;
    std::size_t lit = 0;
    for (std::size_t i = 0; i + 3 < p.rgba.size(); i += 4) {
        if (p.rgba[i] > 16 || p.rgba[i + 1] > 16 || p.rgba[i + 2] > 16) lit++;
    }
    return static_cast<double>(lit) / static_cast<double>(p.rgba.size() / 4);
}

std::optional<PcMenu> find_pc_menu(const Picture& p) {
    if (p.empty()) return std::nullopt;
    PcMenu menu;
    // The window: the largest area of its background's colour.
    const auto background = [&](int x, int y) { return near(p, x, y, kWindowBackground, kNearBackground); };
    std::optional<Component> largest;
    for (const Component& c : components(whole(p), background, 1, 1)) {
        if (!largest || c.pixels > largest->pixels) largest = c;
    }
    if (!largest || static_cast<std::size_t>(largest->pixels) < p.rgba.size() / 4 / 10) return std::nullopt;
    const Box window = largest->box;
    menu.window = window;

    // The tab bar: five areas of the tabs' colours in one row in the window's upper part.
    const Box upper{window.x0, window.y0, window.x1, window.y0 + window.height() * 2 / 5};
    const auto tab_coloured = [&](int x, int y) { return near(p, x, y, kTab, kNear) || near(p, x, y, kActiveTab, kNear); };
    const auto active_coloured = [&](int x, int y) { return near(p, x, y, kActiveTab, kNear); };
    std::vector<Component> tabs = components(upper, tab_coloured, 8, 4, active_coloured);
    std::vector<Component> row;
    for (const Component& c : tabs) {
        std::vector<Component> beside;
        for (const Component& d : tabs) {
            if (std::abs(d.box.centre_y() - c.box.centre_y()) <= 2) beside.push_back(d);
        }
        if (beside.size() == kTabCount) row = beside;
    }
    if (row.empty()) return std::nullopt;
    std::sort(row.begin(), row.end(), [](const Component& a, const Component& b) { return a.box.x0 < b.box.x0; });
    int tabs_bottom = 0;
    for (std::size_t i = 0; i < row.size(); i++) {
        menu.tabs.push_back(row[i].box);
        tabs_bottom = std::max(tabs_bottom, row[i].box.y1);
        if (row[i].marked * 2 > row[i].pixels) {
            if (menu.active_tab >= 0) return std::nullopt;  // two look active: not the tab bar
            menu.active_tab = static_cast<int>(i);
        }
    }
    if (menu.active_tab < 0) return std::nullopt;

    // The bottom bar's three buttons: the lowest row of buttons (a tab's own may lie above it).
    const Box lower{window.x0, window.y1 - window.height() / 4, window.x1, window.y1};
    const std::vector<Box> buttons = boxes_of(p, lower, kButton, window.width() / 10, 3);
    if (buttons.empty()) return std::nullopt;
    for (const Box& b : buttons) {
        if (std::abs(b.y0 - buttons.back().y0) <= 1) menu.bottom_buttons.push_back(b);
    }
    if (menu.bottom_buttons.size() != 3) return std::nullopt;
    std::sort(menu.bottom_buttons.begin(), menu.bottom_buttons.end(), [](const Box& a, const Box& b) { return a.x0 < b.x0; });
    menu.content = {window.x0, tabs_bottom + 3, window.x1, menu.bottom_buttons[0].y0 - 4};
    if (menu.content.height() <= 0) return std::nullopt;
    return menu;
}

bool shows_tab_controls(const Picture& p, const PcMenu& menu, Tab tab, std::string& found) {
    const Box& area = menu.content;
    const std::vector<Box> buttons = boxes_of(p, area, kButton, 3, 3);
    const std::vector<Box> frames = boxes_of(p, area, kFrame, 3, 3);
    const int width = area.width();
    switch (tab) {
        case Tab::Game: {
            // The settings profiles: two wide buttons side by side.
            std::vector<Box> wide;
            for (const Box& b : buttons) {
                if (b.width() * 100 >= width * 35) wide.push_back(b);
            }
            found = count_text("buttons wider than a third of the menu", wide.size());
            return wide.size() >= 2 && std::abs(wide[0].y0 - wide[1].y0) <= 1;
        }
        case Tab::Graphics: {
            // The combos' arrow buttons, one above the other at the same right edge.
            std::vector<Box> arrows;
            for (const Box& b : buttons) {
                if (square(b)) arrows.push_back(b);
            }
            const int column = largest_group(arrows, [](const Box& b) { return b.x1; });
            found = count_text("combo arrows in one column", static_cast<std::size_t>(column));
            return column >= 6;
        }
        case Tab::Audio: {
            const std::optional<Box> slider = volume_slider(p, menu);
            found = std::string(slider ? "a slider" : "no slider") + ", " + count_text("buttons", buttons.size());
            return slider.has_value() && buttons.empty();
        }
        case Tab::Controls: {
            // The bindings table: rows of two binding buttons (keyboard, gamepad).
            std::vector<Box> bindings;
            for (const Box& b : buttons) {
                if (b.width() * 100 >= width * 12 && b.width() * 100 <= width * 45) bindings.push_back(b);
            }
            int rows = 0;
            for (std::size_t i = 0; i < bindings.size(); i++) {
                bool first_of_row = true;
                for (std::size_t j = 0; j < i; j++) first_of_row = first_of_row && std::abs(bindings[j].y0 - bindings[i].y0) > 1;
                const auto in_row = std::count_if(bindings.begin(), bindings.end(),
                                                  [&](const Box& b) { return std::abs(b.y0 - bindings[i].y0) <= 1; });
                if (first_of_row && in_row >= 2) rows++;
            }
            found = count_text("rows of binding buttons", static_cast<std::size_t>(rows));
            return rows >= 8;
        }
        case Tab::Cheats: {
            std::vector<Box> checkboxes;
            for (const Box& f : frames) {
                if (square(f)) checkboxes.push_back(f);
            }
            found = count_text("checkboxes", checkboxes.size()) + ", " + count_text("buttons", buttons.size());
            return checkboxes.size() == 3 && buttons.empty() &&
                   largest_group(checkboxes, [](const Box& b) { return b.x0; }) == 3;
        }
    }
    return false;
}

std::optional<Box> volume_slider(const Picture& p, const PcMenu& menu) {
    const Box& area = menu.content;
    std::optional<Box> slider;
    for (const Box& f : boxes_of(p, area, kFrame, area.width() / 2, 3)) {
        if (!boxes_of(p, f, kSliderGrab, 2, 2).empty()) {
            if (slider) return std::nullopt;  // more than one: not the Audio tab
            slider = f;
        }
    }
    return slider;
}

std::vector<Box> graphics_combos(const Picture& p, const PcMenu& menu) {
    std::vector<Box> arrows;
    for (const Box& b : boxes_of(p, menu.content, kButton, 3, 3)) {
        if (square(b)) arrows.push_back(b);
    }
    // The column: the arrows that share the right edge of most of them (boxes_of sorts them top to
    // bottom).
    return largest_group_of(arrows, [](const Box& b) { return b.x1; });
}

std::vector<Box> open_list(const Picture& p, const Box& combo) {
    // The list's background with its chosen entry's highlight, right-aligned with the combo's arrow.
    const auto list_coloured = [&](int x, int y) {
        return near(p, x, y, kListBackground, kNearBackground) || near(p, x, y, kListChosen, kNear);
    };
    std::optional<Box> list;
    for (const Component& c : components(whole(p), list_coloured, combo.width() * 4, combo.height())) {
        const Box& b = c.box;
        const bool below = b.y0 > combo.y1 && b.y0 - combo.y1 <= 4;
        const bool above = b.y1 < combo.y0 && combo.y0 - b.y1 <= 4;
        if (std::abs(b.x1 - combo.x1) <= 2 && (below || above)) list = b;
    }
    if (!list) return {};
    // Its entries: the bands of rows that hold text.
    std::vector<Box> entries;
    bool in_text = false;
    for (int y = list->y0; y <= list->y1; y++) {
        bool text = false;
        for (int x = list->x0; x <= list->x1 && !text; x++) {
            const std::size_t i = (static_cast<std::size_t>(y) * p.width + static_cast<std::size_t>(x)) * 4;
            text = p.rgba[i] > kLitText && p.rgba[i + 1] > kLitText && p.rgba[i + 2] > kLitText;
        }
        if (text && !in_text) entries.push_back({list->x0, y, list->x1, y});
        if (text) entries.back().y1 = y;
        in_text = text;
    }
    return entries;
}

std::optional<std::pair<Box, Box>> popup_buttons(const Picture& p) {
    if (p.empty()) return std::nullopt;
    const std::vector<Box> buttons = boxes_of(p, whole(p), kButton, static_cast<int>(p.width) / 25, 3);
    if (buttons.size() != 2 || std::abs(buttons[0].y0 - buttons[1].y0) > 1) return std::nullopt;
    return buttons[0].x0 < buttons[1].x0 ? std::pair{buttons[0], buttons[1]} : std::pair{buttons[1], buttons[0]};
}

}  // namespace program_play
