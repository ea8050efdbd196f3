#pragma once

// The logical screen width that the wide-screen backgrounds draw across: 240 times the aspect
// ratio the renderer draws at. Written by the renderer context for every graphics task (Gfx
// Thread), read once per frame by the game's background hook (game-loop thread, through the hook
// policy); one atomic float.
namespace zentorik::widescreen {

inline constexpr float kConsoleWidth = 320.0f;

void set_logical_width(float width);
float logical_width();  // kConsoleWidth until the renderer publishes a width

}  // namespace zentorik::widescreen
