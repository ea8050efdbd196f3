#pragma once

#include <cstdint>

union SDL_Event;
struct SDL_Window;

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

// The renderer's view of an SDL window the host created: its refresh rate, whether it moved, and
// the event filter that offers window input to the listener. attach, setFullScreen and
// installSdlEventFilter run on the host's graphics thread; detectRefreshRate and
// detectWindowMoved also on the present thread (the caller publishes the rate under the shared
// resources' mutex). The filter runs on the thread SDL delivers events on and only calls the
// listener, which does its own locking.
class ApplicationWindow {
public:
    ApplicationWindow() = default;
    ~ApplicationWindow();
    ApplicationWindow(const ApplicationWindow&) = delete;
    ApplicationWindow& operator=(const ApplicationWindow&) = delete;

    void attach(SDL_Window* window, ApplicationWindowListener* listener);
    // Keeps the old rate when the display cannot be queried (reported on standard error).
    void detectRefreshRate();
    std::uint32_t getRefreshRate() const { return refreshRate_; }
    // True the first time and whenever the position changed since the last call.
    bool detectWindowMoved();
    // Once, when the listener wants input: installs the filter, chained before the previous one.
    void installSdlEventFilter();
    // Borderless desktop fullscreen on the display (clamped), or windowed at least 320 x 240,
    // centred in the display's usable bounds. False with a message when SDL refuses.
    bool setFullScreen(bool fullscreen, int displayIndex, int width, int height);
    bool isFullScreen() const { return fullScreen_; }
    SDL_Window* sdlWindow() const { return sdlWindow_; }

private:
    static int eventFilter(void* userData, SDL_Event* event);

    SDL_Window* sdlWindow_ = nullptr;
    ApplicationWindowListener* listener_ = nullptr;
    std::uint32_t refreshRate_ = 0;
    bool fullScreen_ = false;
    int lastLeft_ = 2147483647;
    int lastTop_ = 2147483647;
    int (*previousEventFilter_)(void*, SDL_Event*) = nullptr;
    void* previousEventFilterUserData_ = nullptr;
    bool eventFilterInstalled_ = false;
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
