/*
 * Draws the PC menu and the corner overlays in one pass per ImGui frame. draw_frame empties the
 * table of control rectangles, scales style and font through ScaledFrame, updates the frame-rate
 * meter, handles Escape, then draws the menu window if it is open and the overlays that are due.
 * Controls report their rectangles through note_control right after they are submitted. State that
 * other threads touch is atomic; the rest belongs to the graphics thread. Lengths are written for
 * a work area 720 high and multiplied by g_scale, which holds the frame's value only while a
 * ScaledFrame lives.
 */
#include "menu/pc_menu.hpp"

#include <imgui.h>

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>

#include "camera/free_camera.hpp"
#include "cheats/cheats.hpp"
#include "input/input.hpp"
#include "menu/menu_tabs.hpp"
#include "recomp/game_registry.hpp"
#include "reset_and_autosave/hook_flags.hpp"
#include "settings/pc_settings.hpp"

namespace zentorik::menu {
namespace {
namespace pc_menu {

// The steady clock does not jump when the system time is set, and it is the time base of the
// deadline given to show_autosave_until.
std::int64_t steady_now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::atomic<bool> g_open{false};
std::atomic<std::uint64_t> g_presented{0};
std::atomic<std::int64_t> g_autosave_until{0};
// Graphics thread only.
float g_scale = 1.0f;
// The first period starts when this object is initialised, not at the first frame drawn, so the
// first rate also averages over start-up.
FrameRateMeter g_meter{0, steady_now_ns(), 0.0f, false};
std::map<std::string, Rect> g_controls;

const ImVec4 kOverlayBackground{0.025f, 0.03f, 0.04f, 1.0f};
const ImVec4 kOverlayText{0.72f, 1.0f, 0.76f, 1.0f};
const ImVec4 kPopupBackground{0.05f, 0.075f, 0.11f, 1.0f};
constexpr float kOverlayInset = 12.0f;
// The margins of the menu window and of its dialogs, and the margin above and below a combo list's
// entries.
const ImVec2 kWindowMargins{22.0f, 18.0f};
constexpr float kListMargin = 4.0f;

void cancel_capture_and_bind_popup() {
    input::cancel_binding_capture();
    forget_bind_popup();
}

// pivot names both the corner of the work area and the point of the overlay placed there, so
// longer text grows inwards. With (1, 0), a 1280 by 720 work area at the origin and scale 1, the
// overlay's top right corner lies at (1268, 12).
void overlay(const char* window, ImVec2 pivot, const std::string& text) {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    const float inset = kOverlayInset * g_scale;
    ImVec2 pos{pivot.x == 0.0f ? vp->WorkPos.x + inset : vp->WorkPos.x + vp->WorkSize.x - inset,
               pivot.y == 0.0f ? vp->WorkPos.y + inset : vp->WorkPos.y + vp->WorkSize.y - inset};
    ImGui::SetNextWindowPos(pos, ImGuiCond_Always, pivot);
    ImGui::SetNextWindowBgAlpha(0.72f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 5.0f * g_scale);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(8.0f * g_scale, 5.0f * g_scale));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, kOverlayBackground);
    constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                        ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                                        ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                                        ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoInputs |
                                        ImGuiWindowFlags_NoNav;
    if (ImGui::Begin(window, nullptr, kFlags)) {
        ImGui::TextColored(kOverlayText, "%s", text.c_str());
    }
    // ImGui wants End after Begin even when Begin returned false; popups and tab items are ended
    // only when they did begin.
    ImGui::End();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(2);
}

// note_control reads the item submitted last, so it must follow the button before any other
// control does.
bool button(const char* label, ImVec2 size) {
    bool pressed = ImGui::Button(label, size);
    note_control(label);
    return pressed;
}

// Called every frame the menu window is drawn; shows nothing until OpenPopup has been called with
// the same name at the same ID level. on_yes runs before the popup is closed. A null note leaves
// out the dimmed line.
void confirm_popup(const char* name, const char* question, const char* note, const char* yes, void (*on_yes)()) {
    if (!begin_dialog(name)) {
        return;
    }
    ImGui::TextUnformatted(question);
    if (note != nullptr) {
        ImGui::TextDisabled("%s", note);
    }
    ImGui::Spacing();
    const ImVec2 size(100.0f * g_scale, 0.0f);
    if (button(yes, size)) {
        on_yes();
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    if (button("Cancel", size)) {
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

void reset_game() {
    std::printf("Game reset selected in PC menu\n");
    std::fflush(stdout);
    game_hooks::request_soft_reset();
    // Stores false instead of calling toggle: an inversion would open the menu again if the main
    // thread had just closed it.
    g_open.store(false);
    cancel_capture_and_bind_popup();
}

void exit_game() { recomp::request_quit(); }

void draw_audio_tab() {
    settings::PcSettings& s = settings::pc_settings();
    // Adding 0.5 rounds to the nearest percent: 0.746 shows as 75, where truncation alone would
    // give 74. The setting itself keeps 0.746 until the slider moves.
    int volume = static_cast<int>(s.master_volume * 100.0f + 0.5f);
    const bool changed = ImGui::SliderInt("Master volume", &volume, 0, 100, "%d%%");
    note_control("Master volume");
    if (changed) {
        // The new value must be in the settings first, because audio_volume_changed is not passed
        // it.
        s.master_volume = static_cast<float>(volume) / 100.0f;
        audio_volume_changed();
    }
}

void draw_menu_window() {
    ImGuiIO& io = ImGui::GetIO();
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    // These requests hold for the next frame only, so they are repeated while the menu is drawn
    // and lapse by themselves once it closes.
    ImGui::CaptureKeyboardFromApp(true);
    ImGui::CaptureMouseFromApp(true);

    const ImGuiViewport* vp = ImGui::GetMainViewport();
    // Dims the whole viewport, not just the work area. The background list lies under the ImGui
    // windows, so the menu and the overlays keep their full brightness.
    ImGui::GetBackgroundDrawList()->AddRectFilled(vp->Pos, ImVec2(vp->Pos.x + vp->Size.x, vp->Pos.y + vp->Size.y),
                                                  IM_COL32(0, 0, 0, 145));
    const Size size = menu_window_size(vp->WorkSize.x, vp->WorkSize.y, g_scale);
    ImGui::SetNextWindowPos(vp->GetWorkCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(size.width, size.height), ImGuiCond_Always);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 10.0f * g_scale);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(kWindowMargins.x * g_scale, kWindowMargins.y * g_scale));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 5.0f * g_scale);
    ImGui::PushStyleVar(ImGuiStyleVar_TabRounding, 5.0f * g_scale);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0.025f, 0.035f, 0.055f, 0.98f));
    ImGui::PushStyleColor(ImGuiCol_TitleBg, ImVec4(0.05f, 0.18f, 0.28f, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.08f, 0.38f, 0.56f, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0.11f, 0.52f, 0.72f, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_CheckMark, ImVec4(0.45f, 0.95f, 0.75f, 1.0f));
    // The combo lists and the confirmations cover what lies under them.
    ImGui::PushStyleColor(ImGuiCol_PopupBg, kPopupBackground);
    constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                        ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                                        ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings;
    if (ImGui::Begin("##ZentorikPcMenu", nullptr, kFlags)) {
        // The window has taken its margins; a combo list it opens has a row's spacing above and
        // below its entries (it takes the window padding's height), the dialogs their own.
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(8.0f * g_scale, kListMargin * g_scale));
        ImGui::SetWindowFontScale(1.18f);
        ImGui::TextUnformatted("Zento64");
        ImGui::SetWindowFontScale(1.0f);
        ImGui::SameLine();
        ImGui::TextDisabled("PC menu");
        ImGui::Separator();
        ImGui::Spacing();

        if (ImGui::BeginTabBar("##ZentorikPcMenuTabs")) {
            struct Tab {
                const char* name;
                void (*draw)();
            };
            static constexpr Tab kTabs[] = {{"Game", draw_game_tab},         {"Graphics", draw_graphics_tab},
                                            {"Audio", draw_audio_tab},       {"Controls", draw_controls_tab},
                                            {"Cheats", draw_cheats_tab}};
            for (const Tab& tab : kTabs) {
                bool open = ImGui::BeginTabItem(tab.name);
                // Noted for every tab, shown or not, and before tab.draw() submits controls that
                // would become the last item. SetItemDefaultFocus depends on the same order.
                note_control(tab.name);
                if (open) {
                    // Keyboard and gamepad navigation start on the tab shown, not the first one.
                    ImGui::SetItemDefaultFocus();
                    tab.draw();
                    ImGui::EndTabItem();
                }
            }
            ImGui::EndTabBar();
        }

        // Pins the button bar to the bottom of the window: at a height of 500 and scale 1 it
        // starts at 446. A tab whose contents reach further down pushes the bar below them instead
        // of being overlapped.
        const float bar_y = ImGui::GetWindowHeight() - 54.0f * g_scale;
        if (ImGui::GetCursorPosY() < bar_y) {
            ImGui::SetCursorPosY(bar_y);
        }
        ImGui::Separator();
        ImGui::TextDisabled("Escape / Back: close menu");
        // The offset counts from the window's left edge: 760 - 330 puts the first button at 430 at
        // scale 1.
        ImGui::SameLine(ImGui::GetWindowWidth() - 330.0f * g_scale);
        const ImVec2 size(100.0f * g_scale, 0.0f);
        if (button("Continue", size)) {
            toggle();
        }
        ImGui::SameLine();
        if (button("Reset game", size)) {
            // Only marks the popup as open; the confirm_popup call below with the same name draws
            // it. Both must stay outside the tab bar, at one ID level, or the names no longer
            // match.
            ImGui::OpenPopup("Reset game?");
        }
        ImGui::SameLine();
        if (button("Exit game", size)) {
            ImGui::OpenPopup("Exit game?");
        }
        confirm_popup("Reset game?", "Return to the opening screen?", "Unsaved progress will be lost.", "Reset",
                      reset_game);
        confirm_popup("Exit game?", "Exit Zento64?", nullptr, "Exit", exit_game);
        // Popped inside the if because the list margin was pushed there; the four style variables
        // and six colours pushed before Begin are popped after End in any case.
        ImGui::PopStyleVar();
    }
    ImGui::End();
    ImGui::PopStyleColor(6);
    ImGui::PopStyleVar(4);
}

// Restores the style and the font scale however drawing ends.
class ScaledFrame {
public:
    // Keeps a copy of the unscaled style, because ScaleAllSizes multiplies the current values and
    // would compound from frame to frame. A work area 1080 high gives scale 1.5; one without
    // height gives 1.
    ScaledFrame() : style_(ImGui::GetStyle()), font_scale_(ImGui::GetIO().FontGlobalScale) {
        const float height = ImGui::GetMainViewport()->WorkSize.y;
        g_scale = height > 0.0f ? height / 720.0f : 1.0f;
        ImGui::GetStyle().ScaleAllSizes(g_scale);
        ImGui::GetIO().FontGlobalScale *= g_scale;
        // ImGui works out the current font size when a font is set, so pushing the same font again
        // makes the new global scale count in this frame.
        ImGui::PushFont(ImGui::GetFont());
    }
    ~ScaledFrame() {
        // The global scale goes back before PopFont, which works out the font size anew from it.
        ImGui::GetIO().FontGlobalScale = font_scale_;
        ImGui::PopFont();
        ImGui::GetStyle() = style_;
        g_scale = 1.0f;
    }
    // A copy would pop the font and restore the style a second time.
    ScaledFrame(const ScaledFrame&) = delete;
    ScaledFrame& operator=(const ScaledFrame&) = delete;

private:
    ImGuiStyle style_;
    float font_scale_;
};

}  // namespace pc_menu
}  // namespace

bool is_open() {
    using namespace pc_menu;
    return g_open.load();
}

void toggle() {
    using namespace pc_menu;
    bool was = g_open.load();
    // A failed exchange reloads was with the current value, so the retry inverts the newest state.
    // After the loop was holds the state this call replaced: true means this call closed the menu.
    while (!g_open.compare_exchange_weak(was, !was)) {
    }
    camera::clear_input();
    if (was) {
        input::cancel_binding_capture();
    }
}

std::optional<float> FrameRateMeter::update(std::uint64_t presented, std::int64_t now_ns) {
    frames += presented;
    const double elapsed = static_cast<double>(now_ns - last_ns) / 1e9;
    // Frames add up until half a second has passed, and until then the previous rate is returned.
    // This also keeps the division away from an elapsed time of zero.
    if (elapsed >= 0.5) {
        float measured = static_cast<float>(static_cast<double>(frames) / elapsed);
        // The first measurement is taken as it is, so the display does not climb from 0. Later
        // ones weigh three quarters: 30 frames in 0.5 s measure 60, and with an old rate of 40 the
        // result is 55.
        rate = has_value ? rate * 0.25f + measured * 0.75f : measured;
        has_value = true;
        frames = 0;
        last_ns = now_ns;
    }
    return has_value ? std::optional<float>(rate) : std::nullopt;
}

std::string fps_text(std::optional<float> rate) {
    if (!rate) {
        return "FPS --";
    }
    char text[32];
    std::snprintf(text, sizeof(text), "FPS %.1f", static_cast<double>(*rate));
    return text;
}

float ui_scale() {
    using namespace pc_menu;
    return g_scale;
}

bool begin_dialog(const char* name) {
    using namespace pc_menu;
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(vp->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    // Begin takes the padding, so it is pushed just for that call and popped whether or not the
    // popup is open. Combo lists inside the dialog get the caller's padding again.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(kWindowMargins.x * g_scale, kWindowMargins.y * g_scale));
    const bool open = ImGui::BeginPopupModal(name, nullptr, ImGuiWindowFlags_AlwaysAutoResize);
    ImGui::PopStyleVar();
    return open;
}

// Leaves at least 24 scaled units free on each side: at scale 1 a work area 800 wide gives 752,
// one 1280 wide the full 760. The floor of 1 matters because ImGui reads a size of 0 as a request
// to fit the contents.
Size menu_window_size(float work_width, float work_height, float s) {
    return {std::max(1.0f, std::min(760.0f * s, work_width - 48.0f * s)),
            std::max(1.0f, std::min(500.0f * s, work_height - 48.0f * s))};
}

std::optional<Rect> control_rect(const std::string& label) {
    using namespace pc_menu;
    auto it = g_controls.find(label);
    return it == g_controls.end() ? std::nullopt : std::optional<Rect>(it->second);
}

void note_control(const std::string& label) {
    using namespace pc_menu;
    ImVec2 a = ImGui::GetItemRectMin();
    ImVec2 b = ImGui::GetItemRectMax();
    // A label submitted twice in a frame keeps the later rectangle.
    g_controls[label] = {a.x, a.y, b.x, b.y};
}

void count_presented_frame() {
    using namespace pc_menu;
    g_presented.fetch_add(1);
}

void show_autosave_until(std::int64_t steady_ns) {
    using namespace pc_menu;
    // Replaces the previous deadline, even with an earlier one.
    g_autosave_until.store(steady_ns);
}

void draw_frame() {
    using namespace pc_menu;
    g_controls.clear();
    ScaledFrame scaled;
    // exchange reads and clears the counter in one step, so a frame presented meanwhile counts
    // towards the next call. The meter runs even with the display off, so turning it on shows a
    // current rate.
    const std::optional<float> rate = g_meter.update(g_presented.exchange(0), steady_now_ns());

    const ImGuiIO& io = ImGui::GetIO();
    const int escape = io.KeyMap[ImGuiKey_Escape];
    // A negative index means the key is not mapped. Key repeat is off, so holding Escape acts
    // once.
    if (escape >= 0 && ImGui::IsKeyPressed(escape, false)) {
        // During a binding capture Escape ends just the capture and the menu stays open; it takes
        // another press to close it.
        if (input::is_capturing_binding()) {
            cancel_capture_and_bind_popup();
        } else {
            toggle();
        }
    }
    // Tested after Escape, so a press opens or closes the menu in the same frame.
    if (is_open()) {
        draw_menu_window();
    }
    if (settings::pc_settings().show_fps) {
        overlay("##ZentorikSystemOverlayFps", ImVec2(1.0f, 0.0f), fps_text(rate));
    }
    if (steady_now_ns() < g_autosave_until.load()) {
        overlay("##ZentorikSystemOverlayAutosave", ImVec2(0.0f, 0.0f), "Autosave");
    }
    if (cheats::any_enabled()) {
        overlay("##ZentorikSystemOverlayCheats", ImVec2(1.0f, 1.0f), "Cheats On");
    }
}

void feed_gamepad_navigation() {
    ImGuiIO& io = ImGui::GetIO();
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad;
    const bool connected = input::gamepad_connected();
    if (connected) {
        io.BackendFlags |= ImGuiBackendFlags_HasGamepad;
    } else {
        io.BackendFlags &= ~ImGuiBackendFlags_HasGamepad;
    }
    // This ImGui takes the gamepad as navigation inputs; Start, the stick clicks and the right
    // stick have none and are not fed.
    struct Nav {
        ImGuiNavInput nav;
        input::GamepadSource source;
        bool analog;
    };
    using S = input::GamepadSource;
    static constexpr Nav kNav[] = {
        {ImGuiNavInput_Menu, S::x, false},           {ImGuiNavInput_Cancel, S::b, false},
        {ImGuiNavInput_Input, S::y, false},          {ImGuiNavInput_Activate, S::a, false},
        {ImGuiNavInput_DpadLeft, S::dpad_left, false}, {ImGuiNavInput_DpadRight, S::dpad_right, false},
        {ImGuiNavInput_DpadUp, S::dpad_up, false},   {ImGuiNavInput_DpadDown, S::dpad_down, false},
        {ImGuiNavInput_FocusPrev, S::lb, false},     {ImGuiNavInput_FocusNext, S::rb, false},
        {ImGuiNavInput_TweakSlow, S::lt, true},      {ImGuiNavInput_TweakFast, S::rt, true},
        {ImGuiNavInput_LStickLeft, S::left_stick_left, true}, {ImGuiNavInput_LStickRight, S::left_stick_right, true},
        {ImGuiNavInput_LStickUp, S::left_stick_up, true},     {ImGuiNavInput_LStickDown, S::left_stick_down, true},
    };
    for (const Nav& n : kNav) {
        // Without a gamepad every input is written as 0, so a button held while it was unplugged
        // does not stay pressed.
        float value = connected ? input::snapshot_source_value(static_cast<std::uint8_t>(n.source)) : 0.0f;
        if (n.analog) {
            // Analog inputs keep their strength above a small dead zone: 0.08 becomes 0, 0.4 stays
            // 0.4. The others become 0 or 1 at the halfway point.
            io.NavInputs[n.nav] = value >= 0.1f ? value : 0.0f;
        } else {
            io.NavInputs[n.nav] = value >= 0.5f ? 1.0f : 0.0f;
        }
    }
}

}  // namespace zentorik::menu
