/*
 * Translates between SDL windows and X11 handles through SDL's window-manager information.
 */
#include "sdl_native_window.hpp"

#include <cstdint>

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

namespace Opal {

SDL_Window* findSdlWindow(const rhi::RenderWindow& native) {
    // SDL numbers windows from 1; ids 1 to 255 are probed, and ids without a window are skipped.
    for (Uint32 id = 1; id < 256; ++id) {
        SDL_Window* window = SDL_GetWindowFromID(id);
        if (window == nullptr) continue;
        SDL_SysWMinfo info;
        // SDL requires the version to be filled in before the query.
        SDL_VERSION(&info.version);
        // The subsystem is tested before info.x11 is read, since that member belongs to a union.
        if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 &&
            static_cast<std::uint64_t>(info.info.x11.window) == native.window) {
            return window;
        }
    }
    return nullptr;
}

rhi::RenderWindow nativeWindowOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return {};
    return {info.info.x11.display, static_cast<std::uint64_t>(info.info.x11.window)};
}

}  // namespace Opal
