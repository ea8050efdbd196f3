#pragma once

#include <cstdint>

// The five tabs of the PC menu. Each shows the current PC or input settings as ImGui controls and
// applies and saves every change at once (PC settings through settings::save, input settings
// through the input setters, which save their file). Graphics thread, inside the menu window,
// between the tab's begin and end.
namespace zentorik::menu {

void draw_game_tab();
void draw_graphics_tab();
void draw_controls_tab();
void draw_cheats_tab();
// The Audio tab's slider changed the master volume: applied and saved.
void audio_volume_changed();

// A combo over four (value, label) pairs; previews the label of the first pair holding *value
// (the first label when none does); true when a pair was chosen, its value then stored.
bool enum_combo4(const char* label, std::int32_t* value, const std::int32_t (&values)[4], const char* const (&labels)[4]);

// The "Bind control" popup forgets its action (it closes in its next draw).
void forget_bind_popup();

}  // namespace zentorik::menu
