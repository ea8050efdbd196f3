#pragma once

#include <atomic>
#include <cstdint>

#include "rhi/render_types.hpp"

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
    // A message removed from the hooked thread's queue (Windows, a window without SDL).
    virtual bool windowMessageFilter(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) = 0;
};

// The renderer's view of its window: the host's (an SDL window, or on Windows any Win32 window)
// or one it creates. It knows the native handle and, when there is one, the SDL window; switches
// between windowed and borderless fullscreen; detects the display's refresh rate and whether the
// window moved; and offers window input to the listener through an SDL event filter or, for a
// Win32 window SDL does not know, a WH_GETMESSAGE hook on the window's thread.
//
// Threads: attach, create, setFullScreen and installSdlEventFilter run on the host's graphics
// thread; detectRefreshRate and detectWindowMoved also on the present thread (the caller
// publishes the rate under the shared resources' mutex); reserveSdlEventFilter on the host's
// event thread. The filter runs on the thread SDL delivers events on, the hook procedure on the
// hooked thread; both only call the listener, which does its own locking. One process-wide
// pointer names the window whose hook is installed, another the window the reserved filter
// serves.
class ApplicationWindow {
public:
    using Listener = ApplicationWindowListener;

    ApplicationWindow() = default;
    ~ApplicationWindow();  // restores the previous SDL filter, removes the hook, destroys its own window
    ApplicationWindow(const ApplicationWindow&) = delete;
    ApplicationWindow& operator=(const ApplicationWindow&) = delete;

    // SDL discards every queued event when an event filter is set, and the graphics thread sets
    // its filter while the host polls: a close of the window queued at that moment would be lost.
    // A host calls this on its event thread once SDL's events are up and before it first polls
    // them: it sets the windows' filter ahead of time, keeping every event until a window
    // installs itself, which then takes that filter over without setting one.
    static void reserveSdlEventFilter();

    // The host's window by its native handle. The SDL window with that handle, when SDL's video is
    // up, is the one the filter and fullscreen go through. When the listener wants input and SDL
    // knows no such window, a Win32 window's messages on threadId are hooked (Windows only).
    void attach(const rhi::RenderWindow& window, Listener* listener, std::uint32_t threadId);
    // The host's SDL window itself.
    void attach(SDL_Window* window, Listener* listener);
    // A resizable window of the renderer's own: 1280 x 720 client pixels centred on the primary
    // screen (on Windows per-monitor DPI aware). False with SDL's message when it cannot be made.
    bool create(const char* title, Listener* listener);

    // Keeps the old rate when the display cannot be queried (reported on standard error).
    void detectRefreshRate();
    std::uint32_t getRefreshRate() const { return refreshRate_; }
    // True the first time and whenever the position changed since the last call.
    bool detectWindowMoved();
    // Once, when the listener wants input: installs the filter, chained before the previous one,
    // or takes over the reserved filter when no window has.
    void installSdlEventFilter();
    // Borderless desktop fullscreen on the display (clamped), or windowed at least 320 x 240,
    // centred in the display's usable bounds. False with a message when SDL refuses. A window
    // without SDL (Windows) goes through setWin32FullScreen.
    bool setFullScreen(bool fullscreen, int displayIndex, int width, int height);
    // A Win32 window without SDL: borderless over its nearest monitor, or back to the overlapped
    // window it was (maximised, or at its saved rectangle). Nothing when already in that state;
    // does nothing on other systems.
    void setWin32FullScreen(bool fullscreen);
    bool isFullScreen() const { return fullScreen_; }
    SDL_Window* sdlWindow() const { return sdlWindow_; }
    const rhi::RenderWindow& windowHandle() const { return windowHandle_; }
    bool hasMessageHook() const { return messageHook_ != nullptr; }
    Listener* listener() const { return listener_; }

private:
    struct SavedRect {
        std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    };

    static int eventFilter(void* userData, SDL_Event* event);
    // The system's halves (application_window_win32.cpp on Windows; nothing elsewhere).
    void installMessageHook(std::uint32_t threadId);
    void removeMessageHook();
    bool detectSystemRefreshRate();
    bool readSystemWindowPosition(int& left, int& top) const;
    void restoreOverlappedStyle();

    rhi::RenderWindow windowHandle_;
    Listener* listener_ = nullptr;
    std::uint32_t refreshRate_ = 0;
    bool fullScreen_ = false;
    bool wasMaximized_ = false;
    int lastLeft_ = 2147483647;
    int lastTop_ = 2147483647;
    SDL_Window* sdlWindow_ = nullptr;
    bool ownsSdlWindow_ = false;
    int (*previousEventFilter_)(void*, SDL_Event*) = nullptr;
    void* previousEventFilterUserData_ = nullptr;
    bool eventFilterInstalled_ = false;
    bool servedByReservedFilter_ = false;
    void* messageHook_ = nullptr;
    SavedRect savedRect_;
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
