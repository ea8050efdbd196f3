#pragma once

#include "opal/application_services/application_window.hpp"
#include "rhi/render_types.hpp"

struct SDL_Window;

// The window system's side of SDL windows, kept in one source so that the headers SDL pulls in
// for it (X11's or Windows', with their macros) stay out of the renderer's sources. Graphics
// thread.
namespace Opal {

// The SDL window whose native window is native's (X11 window, or HWND on Windows), or null.
SDL_Window* findSdlWindow(const rhi::RenderWindow& native);
// The native window of an SDL window (X11 display and window, or the HWND); empty for null or a
// window of another system.
rhi::RenderWindow nativeWindowOf(SDL_Window* window);
// Where the renderer's own window goes, in SDL's coordinates: 1280 x 720 client pixels centred
// on the primary screen. On Windows the process is made per-monitor DPI aware first and the
// rectangle is the outer one of an overlapped window around that client area.
WindowRect ownWindowPlacement();

}  // namespace Opal
