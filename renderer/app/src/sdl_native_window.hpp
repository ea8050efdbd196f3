#pragma once

#include "rhi/render_types.hpp"

struct SDL_Window;

// The X11 side of SDL windows, kept in one source so that the X11 headers SDL pulls in (and their
// macros) stay out of the renderer's sources. Graphics thread.
namespace Opal {

// The SDL window whose X11 window is native's, or null.
SDL_Window* findSdlWindow(const rhi::RenderWindow& native);
// The X11 display and window of an SDL window; empty for null or a window of another system.
rhi::RenderWindow nativeWindowOf(SDL_Window* window);

}  // namespace Opal
