#pragma once

#include <cstdint>

union SDL_Event;

// The renderer's view of the window it draws into: the input listener it routes window events
// to, and the window rules that need no window (refresh rate, sizes, placement), kept as pure
// functions so they are tested without a display.
namespace Opal {

class ApplicationWindowListener {
public:
    virtual ~ApplicationWindowListener() = default;
    virtual bool wantsInputEvents() = 0;
    // True when the event was handled; the window's SDL event filter then drops it.
    virtual bool sdlEventFilter(const SDL_Event& event) = 0;
    virtual bool windowMessageFilter(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) = 0;
};

// A display's frequency as the renderer counts it: doubled for an interlaced mode, and a rate
// ending in 9 raised by one (59 -> 60, 119 -> 120).
std::uint32_t normalizedRefreshRate(std::uint32_t frequency, bool interlaced);

// The display a fullscreen request goes to: the index clamped to 0 .. count - 1 (count > 0).
int clampDisplayIndex(int index, int count);

struct WindowSize {
    int width;
    int height;
};
// A windowed size is at least 320 x 240.
WindowSize windowedSize(int width, int height);

struct WindowRect {
    int x;
    int y;
    int width;
    int height;
};
// The top-left corner that centres an outer rectangle in the display's usable bounds, never left
// of or above them.
WindowRect centredInBounds(const WindowRect& bounds, int outerWidth, int outerHeight);

// The developer keys of the renderer, by SDL scancode (F1 to F4) or virtual key (VK_F1 to VK_F4).
enum class DeveloperKey { None, Inspector, Consumed, PresentFromRam, Replacements };
DeveloperKey developerKeyOfScancode(int scancode);
DeveloperKey developerKeyOfVirtualKey(std::uintptr_t virtualKey);

// What the developer keys act on; the Application fills it with its own operations.
struct DeveloperKeyActions {
    void (*toggleInspector)(void* context) = nullptr;
    void (*togglePresentFromRam)(void* context) = nullptr;
    void (*toggleReplacements)(void* context) = nullptr;
    void* context = nullptr;
};

// The key rule of the window's event filter: with developer mode on, a key press of F1 to F4 is
// acted on and handled (true); every other event, and everything with developer mode off, is
// left to the window (false).
bool filterDeveloperKey(bool developerMode, bool keyPress, DeveloperKey key, const DeveloperKeyActions& actions);
// The same over an SDL event (SDL_KEYDOWN, the key's scancode).
bool filterDeveloperSdlEvent(bool developerMode, const SDL_Event& event, const DeveloperKeyActions& actions);

}  // namespace Opal
