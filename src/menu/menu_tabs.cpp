/*
 * Draws the Game, Graphics, Controls and Cheats tabs with ImGui, one call per frame for the
 * visible tab. On the Game, Graphics and Cheats tabs the widgets mostly edit the shared record
 * from settings::pc_settings() in place. When one reports a change, the new values go to the part
 * of the program that uses them and the record is saved. The Controls tab works through the input
 * module instead and calls no save itself. The state kept here between frames is the binding being
 * edited: a button in the bindings table sets it, and the popup drawn after the table reads and
 * clears it.
 */
#include "menu/menu_tabs.hpp"

#include <imgui.h>

#include <algorithm>
#include <string>

#include "audio/audio.hpp"
#include "camera/free_camera.hpp"
#include "cheats/cheats.hpp"
#include "draw_distance/draw_distance.hpp"
#include "input/input.hpp"
#include "localization/languages.hpp"
#include "menu/pc_menu.hpp"
#include "n64os/event_threads.hpp"
#include "n64os/graphics_config.hpp"
#include "reset_and_autosave/hook_flags.hpp"
#include "settings/displays.hpp"
#include "settings/pc_settings.hpp"

namespace zentorik::menu {
namespace {
namespace menu_tabs {

// Value of g_bind_action while no binding is being edited.
constexpr std::uint8_t kNoAction = 20;
// Graphics thread only.
std::uint8_t g_bind_action = kNoAction;
// Which column the edited binding belongs to, true for gamepad and false for keyboard. It has
// meaning only while g_bind_action names an action.
bool g_bind_gamepad = false;

// A combo over (value, label) pairs; the preview is the first label when no pair holds *value.
template <std::size_t N>
bool combo(const char* label, std::int32_t* value, const std::int32_t (&values)[N], const char* const (&labels)[N]) {
    // Finds the preview's position by value, since values need not follow list order. With values
    // {0, 1, 3, 2} and *value 3 the loop stops at index 2 and previews the third label. Both
    // arrays share N, so a call with unequal lists does not compile.
    std::size_t current = 0;
    for (std::size_t i = 0; i < N; i++) {
        if (values[i] == *value) {
            current = i;
            break;
        }
    }
    // Becomes true on any click, including one on the entry already selected, so callers may apply
    // and save an unchanged value.
    bool chosen = false;
    if (ImGui::BeginCombo(label, labels[current])) {
        for (std::size_t i = 0; i < N; i++) {
            const bool selected = values[i] == *value;
            if (ImGui::Selectable(labels[i], selected)) {
                *value = values[i];
                chosen = true;
            }
            // Entries are noted as "label/entry", which keeps equal entry texts of different
            // combos apart, such as the "Original" of one list and another.
            note_control(std::string(label) + "/" + labels[i]);
            if (selected) {
                ImGui::SetItemDefaultFocus();
            }
        }
        ImGui::EndCombo();
    }
    note_control(label);
    return chosen;
}

// ImGui checkbox that also notes its control. It returns true only in the frame of the click, when
// *value already holds the new state.
bool checkbox(const char* label, bool* value) {
    bool changed = ImGui::Checkbox(label, value);
    note_control(label);
    return changed;
}

// ImGui button that also notes its control. The default size of zero on both axes lets ImGui fit
// the button to its label.
bool button(const char* label, ImVec2 size = ImVec2(0, 0)) {
    bool pressed = ImGui::Button(label, size);
    note_control(label);
    return pressed;
}

// Sends the whole camera part of the settings record at once. The argument order differs from the
// order in the menu: invert_y comes before capture_mouse and invert_x is last. Neighbouring bools
// would swap without a compiler message, so check the order when adding one.
void apply_camera() {
    const settings::PcSettings& s = settings::pc_settings();
    camera::set_settings(s.modern_camera, s.stick_speed, s.mouse_sensitivity, s.invert_y, s.capture_mouse, s.invert_x);
}

// Lists the languages by name but stores the choice by its code, so the saved setting does not
// depend on a position in the list. A click switches the language at once and then saves.
void draw_language_combo() {
    settings::PcSettings& s = settings::pc_settings();
    const auto& list = localization::languages();
    if (ImGui::BeginCombo("Language", localization::current_language().name.c_str())) {
        for (std::size_t i = 0; i < list.size(); i++) {
            const bool selected = i == localization::current_language_index();
            // The code serves as the ImGui ID, so two languages with the same displayed name
            // remain separate entries.
            ImGui::PushID(list[i].code.c_str());
            if (ImGui::Selectable(list[i].name.c_str(), selected)) {
                localization::select_language(i);
                s.language_code = list[i].code;
                settings::save();
            }
            note_control(std::string("Language/") + list[i].name);
            if (selected) {
                ImGui::SetItemDefaultFocus();
            }
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    note_control("Language");
}

// Step 11 of the Graphics tab: the record goes to the runtime and the file.
void apply_graphics() {
    // Hands over the complete graphics record, so several widgets changed in one frame need only
    // one call.
    n64os::renderer::apply_graphics_config(settings::pc_settings().graphics);
    settings::save();
}

// Offers the windowed sizes of the given display and writes the pick into the graphics record. It
// neither applies nor saves; the returned true makes draw_graphics_tab do both.
bool output_resolution_combo(const settings::DisplayInfo& display) {
    n64os::renderer::GraphicsConfig& c = settings::pc_settings().graphics;
    const std::string preview = settings::format_resolution(c.display_width, c.display_height, 0, false);
    bool chosen = false;
    if (ImGui::BeginCombo("Output resolution", preview.c_str())) {
        for (const settings::DisplayMode& m : settings::windowed_resolutions(display)) {
            const bool selected = m.width == c.display_width && m.height == c.display_height;
            if (ImGui::Selectable(settings::format_resolution(m.width, m.height, 0, false).c_str(), selected)) {
                c.display_width = m.width;
                c.display_height = m.height;
                // A windowed size carries no refresh rate of its own, so one left from an earlier
                // choice is cleared with it.
                c.display_refresh_rate = 0;
                chosen = true;
            }
            if (selected) {
                ImGui::SetItemDefaultFocus();
            }
        }
        ImGui::EndCombo();
    }
    return chosen;
}

// A 1x..5x slider whose every change goes through the factor's setter and is saved.
void factor_slider(const char* label, float* value, float (*apply)(float), const char* note) {
    ImGui::Spacing();
    // The setter returns the value to keep, which replaces the slider's own before the save, so
    // the file and the slider show what the setter returned. This runs for each step of a drag.
    if (ImGui::SliderFloat(label, value, 1.0f, 5.0f, "%.1fx", ImGuiSliderFlags_AlwaysClamp)) {
        *value = apply(*value);
        settings::save();
    }
    ImGui::TextDisabled("%s", note);
}

// Draws the monitor list, the output size and the refresh button, and returns true when the
// graphics record needs applying. Refresh alone does not count as a change.
bool draw_display_choice() {
    bool changed = false;
    // Fills the list on first use. While it stays empty, the displays are asked for again in each
    // frame this tab is drawn.
    if (settings::displays().empty()) {
        settings::enumerate_displays();
    }
    std::optional<settings::DisplayInfo> current = settings::current_display();
    n64os::renderer::GraphicsConfig& c = settings::pc_settings().graphics;
    if (current) {
        if (ImGui::BeginCombo("Monitor", current->label.c_str())) {
            const auto& list = settings::displays();
            for (std::size_t i = 0; i < list.size(); i++) {
                const bool selected = static_cast<std::int32_t>(i) == c.display_index;
                // Identical monitors can share a label, so the list index keeps their entries
                // distinct for ImGui.
                ImGui::PushID(static_cast<int>(i));
                if (ImGui::Selectable(list[i].label.c_str(), selected)) {
                    settings::choose_display(i);
                    changed = true;
                }
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }
        // Mode 1, borderless fullscreen, takes the desktop's size, so it is shown as plain text
        // and only when known. Mode 0, windowed, lets the user choose.
        if (c.window_mode == 1) {
            if (current->desktop_width > 0 && current->desktop_height > 0) {
                ImGui::Text("Output resolution: %s (desktop/native)",
                            settings::format_resolution(current->desktop_width, current->desktop_height,
                                                        current->desktop_refresh_rate, true)
                                .c_str());
            }
        } else if (c.window_mode == 0) {
            changed |= output_resolution_combo(*current);
        }
        ImGui::SameLine();
    } else {
        ImGui::TextDisabled("No displays were reported by SDL.");
    }
    if (ImGui::SmallButton("Refresh")) {
        settings::enumerate_displays();
    }
    return changed;
}

// Runs in each frame the Controls tab is drawn and returns at once while the dialog is closed. The
// input module does the capturing; this popup polls it and closes itself once no capture is
// running.
void draw_bind_popup() {
    if (!begin_dialog("Bind control")) {
        return;
    }
    const float s = ui_scale();
    ImGui::TextUnformatted(input::action_display_name(g_bind_action).c_str());
    ImGui::Spacing();
    if (input::is_capturing_binding()) {
        ImGui::TextWrapped(g_bind_gamepad
                               ? "Release the current control, then press a button, trigger, or stick direction."
                               : "Release the current key, then press the new key.");
    } else {
        ImGui::CloseCurrentPopup();
        g_bind_action = kNoAction;
    }
    ImGui::Spacing();
    if (button("Clear binding", ImVec2(120.0f * s, 0.0f))) {
        if (g_bind_gamepad) {
            // Binding 0 stands for no control. The capture is cancelled afterwards, so that a key
            // pressed later is not taken for this action.
            input::set_gamepad_binding(g_bind_action, 0);
        } else {
            input::set_keyboard_binding(g_bind_action, 0);
        }
        input::cancel_binding_capture();
        ImGui::CloseCurrentPopup();
        g_bind_action = kNoAction;
    }
    ImGui::SameLine();
    if (button("Cancel", ImVec2(100.0f * s, 0.0f))) {
        input::cancel_binding_capture();
        ImGui::CloseCurrentPopup();
        g_bind_action = kNoAction;
    }
    // Closes the begin_dialog that returned true. It is needed on each path, also after
    // CloseCurrentPopup, which does not leave the popup's scope.
    ImGui::EndPopup();
}

}  // namespace menu_tabs
}  // namespace

// Makes the four-entry form of the file-local combo template callable from other files.
bool enum_combo4(const char* label, std::int32_t* value, const std::int32_t (&values)[4], const char* const (&labels)[4]) {
    using namespace menu_tabs;
    return combo(label, value, values, labels);
}

// Clears only the remembered action. It does not cancel a running capture or close the popup.
void forget_bind_popup() {
    using namespace menu_tabs;
    g_bind_action = kNoAction;
}

// Returns the action being bound, or kNoAction when there is none.
std::uint8_t bind_popup_action() {
    using namespace menu_tabs;
    return g_bind_action;
}

// Expects the caller to have written the new volume into the settings record already; it passes
// that value on and saves it.
void audio_volume_changed() {
    audio::set_master_volume(settings::pc_settings().master_volume);
    settings::save();
}

void draw_game_tab() {
    using namespace menu_tabs;
    settings::PcSettings& s = settings::pc_settings();
    ImGui::TextUnformatted("Settings profiles");
    // Two buttons and the gap between them fill the row. With 410 pixels available and a spacing
    // of 10, each is 200 wide.
    const float width = (ImGui::GetContentRegionAvail().x - ImGui::GetStyle().ItemSpacing.x) / 2.0f;
    const ImVec2 size(width, ImGui::GetFrameHeight() * 1.8f);
    if (button("Modern", size)) {
        settings::apply_profile(true);
    }
    ImGui::SameLine();
    if (button("Original", size)) {
        settings::apply_profile(false);
    }
    ImGui::Spacing();
    ImGui::Separator();
    ImGui::Spacing();
    draw_language_combo();
    if (checkbox("Autosave", &s.autosave)) {
        game_hooks::set_autosave_enabled(s.autosave);
        settings::save();
    }
    ImGui::Separator();
    bool camera_changed = checkbox("Modern camera", &s.modern_camera);
    // Tested after the checkbox, so the options appear or vanish in the frame of the click. Hidden
    // options keep their values in the record.
    if (s.modern_camera) {
        ImGui::TextWrapped(
            "Rotate with the right stick or camera keys. Enable mouse capture to rotate with the mouse. Scripted and "
            "boss cameras retain their original control.");
        camera_changed |= ImGui::SliderFloat("Camera stick speed", &s.stick_speed, 30.0f, 360.0f, "%.0f deg/s",
                                             ImGuiSliderFlags_AlwaysClamp);
        camera_changed |= checkbox("Capture mouse", &s.capture_mouse);
        camera_changed |= ImGui::SliderFloat("Camera mouse sensitivity", &s.mouse_sensitivity, 0.02f, 1.0f,
                                             "%.2f deg/pixel", ImGuiSliderFlags_AlwaysClamp);
        camera_changed |= checkbox("Invert camera X", &s.invert_x);
        camera_changed |= checkbox("Invert camera Y", &s.invert_y);
        ImGui::TextWrapped(
            "Zoom: D-pad up / down (your configured bindings), mouse wheel, Page Up / Page Down, or hold Camera mode "
            "(RB / E by default) and move the camera stick vertically.");
        ImGui::TextDisabled("Esc opens this menu and releases the mouse.");
    }
    // Stands outside the block above, so that switching the modern camera off is applied and saved
    // too.
    if (camera_changed) {
        apply_camera();
        settings::save();
    }
    ImGui::Separator();
    if (checkbox("Show FPS counter", &s.show_fps)) {
        settings::save();
    }
}

void draw_graphics_tab() {
    using namespace menu_tabs;
    settings::PcSettings& s = settings::pc_settings();
    n64os::renderer::GraphicsConfig& c = s.graphics;
    bool changed = combo("Display mode", &c.window_mode, {0, 1}, {"Windowed", "Borderless fullscreen"});
    // The |= evaluates its right side even when changed is already true. A short-circuiting ||
    // would skip drawing the later widgets in the frame of a change.
    changed |= draw_display_choice();
    changed |= combo("Frame rate", &c.frame_rate_mode, {0, 1, 2}, {"Original", "Display", "Manual"});
    if (c.frame_rate_mode == 2) {
        changed |= ImGui::SliderInt("Frame rate limit", &c.frame_rate_limit, 60, 360, "%d FPS",
                                    ImGuiSliderFlags_AlwaysClamp);
    }
    // The target never exceeds the display's rate. In manual mode a limit of 144 on a 60 Hz
    // display gives 60, and a limit of 60 on a 144 Hz display also gives 60. A rate of 0 means
    // none is known, and the line is left out.
    if (c.frame_rate_mode == 1 || c.frame_rate_mode == 2) {
        const std::uint32_t rate = n64os::last_refresh_rate();
        if (rate != 0) {
            const std::uint32_t target =
                c.frame_rate_mode == 1 ? rate : std::min(static_cast<std::uint32_t>(c.frame_rate_limit), rate);
            ImGui::Text("Display: %u Hz | Target: %u FPS", rate, target);
        }
        ImGui::TextWrapped("Smoother motion with the original game speed. Maximum FPS follows the display refresh rate.");
    }
    // The values follow the order of the labels, not of the numbers: 3 is the 4x entry and 2 fits
    // the window. Reordering one list without the other would store the wrong mode.
    changed |= enum_combo4("Game render resolution", &c.render_resolution, {0, 1, 3, 2},
                           {"Original (1x)", "Original (2x)", "Original (4x)", "Fit to window"});
    changed |= combo("Game aspect ratio", &c.aspect_ratio, {0, 1}, {"Original (4:3)", "Fit to window / fullscreen"});
    // Only 0 and 2 are offered. A stored 1 would show the first label as the preview, with no
    // entry marked as selected.
    changed |= combo("Gameplay HUD layout", &c.hud_layout, {0, 2}, {"Original (4:3)", "Fit to window / fullscreen"});
    changed |= combo("Anti-aliasing", &c.antialiasing, {0, 1, 2}, {"None", "MSAA 2x", "MSAA 4x"});
    changed |= combo("Texture filtering", &c.texture_filtering, {0, 1}, {"Original N64 (three-point)", "Bilinear"});
    if (changed) {
        apply_graphics();
    }
    // The two distance factors are not part of the graphics record, so they apply and save
    // themselves, outside the changed check.
    factor_slider("Object / NPC draw distance", &s.draw_distance, draw_distance::object_distance_factor,
                  "1x = Original. Higher values show objects farther away.");
    factor_slider("Character LOD distance", &s.model_lod_distance, draw_distance::character_lod_factor,
                  "1x = Original. Higher values keep character detail farther away.");
}

void draw_controls_tab() {
    using namespace menu_tabs;
    if (input::gamepad_connected()) {
        std::string name = input::gamepad_name();
        ImGui::Text("Gamepad: %s", name.empty() ? "SDL controller" : name.c_str());
    } else {
        ImGui::TextDisabled("Gamepad: not connected");
    }
    // The input module owns this value. The checkbox edits a local copy, which is handed back only
    // on a change; the dead zone below works the same way.
    bool background = input::background_input_enabled();
    if (checkbox("Background gamepad input", &background)) {
        input::set_background_input(background);
    }
    ImGui::TextDisabled("Gamepad only; keyboard input still requires focus.");
    int dead_zone = input::stick_dead_zone();
    if (ImGui::SliderInt("Stick dead zone", &dead_zone, 0, 50, "%d%%")) {
        input::set_stick_dead_zone(dead_zone);
    }
    ImGui::TextDisabled("Escape and Back / Select are reserved for the PC menu.");
    ImGui::Spacing();

    // Remembers a click inside the table until after EndTable. ImGui derives a popup's ID from the
    // current ID stack, so opening it under the row's PushID would give another ID than the one
    // the dialog is drawn with.
    bool open_popup = false;
    constexpr ImGuiTableFlags kTable = ImGuiTableFlags_RowBg | ImGuiTableFlags_Borders |
                                       ImGuiTableFlags_SizingStretchProp | ImGuiTableFlags_ScrollY;
    if (ImGui::BeginTable("##InputBindings", 3, kTable, ImVec2(0.0f, 252.0f * ui_scale()))) {
        // Keeps the header row in view while the actions scroll beneath it.
        ImGui::TableSetupScrollFreeze(0, 1);
        ImGui::TableSetupColumn("Action", ImGuiTableColumnFlags_WidthStretch, 2.0f);
        ImGui::TableSetupColumn("Keyboard", ImGuiTableColumnFlags_WidthStretch, 1.0f);
        ImGui::TableSetupColumn("Gamepad", ImGuiTableColumnFlags_WidthStretch, 1.0f);
        ImGui::TableHeadersRow();
        for (std::uint8_t action = 0; action < input::kActionCount; action++) {
            // Rows often show equal binding names on their buttons, so the action number separates
            // their IDs.
            ImGui::PushID(action);
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::AlignTextToFramePadding();
            ImGui::TextUnformatted(input::action_display_name(action).c_str());
            for (bool gamepad : {false, true}) {
                ImGui::TableNextColumn();
                std::string label = gamepad ? input::gamepad_binding_name(action) : input::keyboard_binding_name(action);
                if (ImGui::Button(label.c_str(), ImVec2(-1.0f, 0.0f))) {
                    // The target is recorded before the popup is drawn, as the popup reads both
                    // variables in this same frame.
                    g_bind_action = action;
                    g_bind_gamepad = gamepad;
                    input::begin_binding_capture(action, gamepad);
                    open_popup = true;
                }
                // Noted by column and action key, because the button's own text is the current
                // binding and changes with it.
                note_control(std::string(gamepad ? "gamepad " : "keyboard ") + input::action_key(action));
            }
            ImGui::PopID();
        }
        ImGui::EndTable();
    }
    if (open_popup) {
        ImGui::OpenPopup("Bind control");
    }
    // Called whether or not a button was clicked, since an open popup must be submitted again in
    // each frame.
    draw_bind_popup();
    if (button("Restore default controls")) {
        input::restore_default_bindings();
    }
}

void draw_cheats_tab() {
    using namespace menu_tabs;
    settings::PcSettings& s = settings::pc_settings();
    bool changed = checkbox("Infinite HP", &s.infinite_health);
    ImGui::TextDisabled("Keep health full and prevent HP loss.");
    ImGui::Spacing();
    changed |= checkbox("Infinite lives (9)", &s.infinite_lives);
    ImGui::TextDisabled("Keep 9 lives, including after a failed attempt.");
    ImGui::Spacing();
    // Read once, so the disabled state and the hint below agree within the frame.
    const bool racing = cheats::race_state();
    // BeginDisabled is called with either value and therefore always needs its EndDisabled. While
    // a race runs, the checkbox still shows its state but takes no clicks.
    ImGui::BeginDisabled(racing);
    changed |= checkbox("First-race torpedo speed", &s.first_race_torpedo);
    ImGui::EndDisabled();
    ImGui::TextWrapped(
        "Use the first race's torpedo movement in all three races. Race order and rewards stay unchanged. Set this "
        "before the race starts.");
    if (racing) {
        ImGui::TextDisabled("This setting can be changed after the race finishes.");
    }
    if (changed) {
        // Passes all three flags together, so a change to one sends the current state of the
        // others again.
        cheats::set_flags(s.infinite_health, s.infinite_lives, s.first_race_torpedo);
        settings::save();
    }
}

}  // namespace zentorik::menu
