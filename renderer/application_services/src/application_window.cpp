/*
 * Handles the renderer's window through SDL and a few per-system functions. A window is attached
 * or created first, which settles its SDL handle and listener; filter installation, move detection
 * and the fullscreen switch then depend on those. Events reach the listener through one static
 * filter function, which finds its window from the user data: either the window itself or a mark
 * that stands for whichever window claimed the reserved filter. The sizing and placement rules at
 * the top and the developer-key rules at the end hold no state.
 */
#include "opal/application_services/application_window.hpp"

#include <algorithm>
#include <atomic>

#include <cstdio>

#include <SDL2/SDL.h>

#include "sdl_native_window.hpp"

namespace Opal {

std::uint32_t normalizedRefreshRate(std::uint32_t frequency, bool interlaced) {
    // Doubling comes before the rounding: 29 interlaced gives 58 and stays there, while 29
    // progressive becomes 30.
    std::uint32_t rate = interlaced ? frequency * 2 : frequency;
    if (rate % 10 == 9) ++rate;
    return rate;
}

// A count of 0 is treated as 1, because std::clamp needs an upper bound no lower than its lower
// one. Index 5 of 2 displays gives 1.
int clampDisplayIndex(int index, int count) { return std::clamp(index, 0, std::max(count, 1) - 1); }

WindowSize windowedSize(int width, int height) { return {std::max(width, 320), std::max(height, 240)}; }

WindowRect centredInBounds(const WindowRect& bounds, int outerWidth, int outerHeight) {
    // In bounds 1920 wide, a width of 1280 is moved in by 320; a width of 2000 would give -40,
    // which is raised to 0 so the left edge stays inside.
    return {bounds.x + std::max(0, (bounds.width - outerWidth) / 2),
            bounds.y + std::max(0, (bounds.height - outerHeight) / 2), outerWidth, outerHeight};
}

DeveloperKey developerKeyOfScancode(int scancode) {
    switch (scancode) {
    case SDL_SCANCODE_F1: return DeveloperKey::Inspector;
    case SDL_SCANCODE_F2: return DeveloperKey::Consumed;
    case SDL_SCANCODE_F3: return DeveloperKey::PresentFromRam;
    case SDL_SCANCODE_F4: return DeveloperKey::Replacements;
    default: return DeveloperKey::None;
    }
}

DeveloperKey developerKeyOfVirtualKey(std::uintptr_t virtualKey) {
    switch (virtualKey) {
    case 112: return DeveloperKey::Inspector;
    case 113: return DeveloperKey::Consumed;
    case 114: return DeveloperKey::PresentFromRam;
    case 115: return DeveloperKey::Replacements;
    default: return DeveloperKey::None;
    }
}

namespace {

// The reserved filter's user data, and the window it serves (none until one installs itself).
char reservedFilterMark;
// Holds at most one window at a time: it is claimed only by an exchange from null and cleared by
// that window's destructor.
std::atomic<ApplicationWindow*> reservedFilterWindow{nullptr};

}  // namespace

void ApplicationWindow::reserveSdlEventFilter() {
    SDL_SetEventFilter(&ApplicationWindow::eventFilter, &reservedFilterMark);
}

ApplicationWindow::~ApplicationWindow() {
    if (servedByReservedFilter_) {
        reservedFilterWindow.store(nullptr, std::memory_order_release);
        // SDL runs the filter under the lock this query takes: once it returns, no filter call
        // still uses this window.
        SDL_EventFilter filter = nullptr;
        void* data = nullptr;
        SDL_GetEventFilter(&filter, &data);
    } else if (eventFilterInstalled_) {
        SDL_SetEventFilter(previousEventFilter_, previousEventFilterUserData_);
    }
    removeMessageHook();
    if (ownsSdlWindow_ && sdlWindow_ != nullptr) SDL_DestroyWindow(sdlWindow_);
}

void ApplicationWindow::attach(const rhi::RenderWindow& window, Listener* listener, std::uint32_t threadId) {
    windowHandle_ = window;
    listener_ = listener;
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) sdlWindow_ = findSdlWindow(window);
    if (sdlWindow_ == nullptr && listener_ != nullptr && listener_->wantsInputEvents()) installMessageHook(threadId);
}

void ApplicationWindow::attach(SDL_Window* window, Listener* listener) {
    sdlWindow_ = window;
    windowHandle_ = nativeWindowOf(window);
    listener_ = listener;
}

bool ApplicationWindow::create(const char* title, Listener* listener) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "Unable to create the window: %s\n", SDL_GetError());
        return false;
    }
    const WindowRect placed = ownWindowPlacement();
    SDL_Window* window = SDL_CreateWindow(title, placed.x, placed.y, placed.width, placed.height, SDL_WINDOW_RESIZABLE);
    if (window == nullptr) {
        std::fprintf(stderr, "Unable to create the window: %s\n", SDL_GetError());
        return false;
    }
    attach(window, listener);
    // Set here because attach does not touch ownership; the destructor destroys the SDL window
    // only when this is true.
    ownsSdlWindow_ = true;
    return true;
}

void ApplicationWindow::detectRefreshRate() {
    // The system's own query comes first; SDL is the fallback when that returns false.
    if (detectSystemRefreshRate() || sdlWindow_ == nullptr) return;
    const int display = SDL_GetWindowDisplayIndex(sdlWindow_);
    SDL_DisplayMode mode{};
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) {
        std::fprintf(stderr, "Unable to query the display mode: %s\n", SDL_GetError());
        return;
    }
    // SDL reports 0 for an unspecified rate, and the old rate is then kept.
    if (mode.refresh_rate > 0) refreshRate_ = normalizedRefreshRate(static_cast<std::uint32_t>(mode.refresh_rate), false);
}

bool ApplicationWindow::detectWindowMoved() {
    int left = 0;
    int top = 0;
    if (!readSystemWindowPosition(left, top)) {
        if (sdlWindow_ == nullptr) return false;
        SDL_GetWindowPosition(sdlWindow_, &left, &top);
    }
    // Both stored coordinates start at 2147483647, so the first position read differs and counts
    // as a move.
    if (left == lastLeft_ && top == lastTop_) return false;
    lastLeft_ = left;
    lastTop_ = top;
    return true;
}

void ApplicationWindow::installSdlEventFilter() {
    if (eventFilterInstalled_ || sdlWindow_ == nullptr || listener_ == nullptr || !listener_->wantsInputEvents()) return;
    if (SDL_GetEventFilter(&previousEventFilter_, &previousEventFilterUserData_) == SDL_FALSE) {
        previousEventFilter_ = nullptr;
        previousEventFilterUserData_ = nullptr;
    }
    eventFilterInstalled_ = true;
    ApplicationWindow* none = nullptr;
    const bool reserved =
        previousEventFilter_ == &ApplicationWindow::eventFilter && previousEventFilterUserData_ == &reservedFilterMark;
    // Only the first window wins this exchange. A later one that finds the same reserved filter
    // fails here and installs itself in front of it, so events it does not handle still reach the
    // first window.
    if (reserved && reservedFilterWindow.compare_exchange_strong(none, this, std::memory_order_acq_rel)) {
        // The previous filter is this class's own function with the reserved mark; keeping it
        // would make eventFilter call itself without end.
        previousEventFilter_ = nullptr;
        previousEventFilterUserData_ = nullptr;
        servedByReservedFilter_ = true;
        return;
    }
    SDL_SetEventFilter(&ApplicationWindow::eventFilter, this);
}

int ApplicationWindow::eventFilter(void* userData, SDL_Event* event) {
    auto* window = userData == &reservedFilterMark ? reservedFilterWindow.load(std::memory_order_acquire)
                                                   : static_cast<ApplicationWindow*>(userData);
    // To SDL, 1 keeps the event and 0 drops it. While no window holds the reserved filter, every
    // event is kept.
    if (window == nullptr) return 1;
    if (window->listener_->sdlEventFilter(*event)) return 0;
    if (window->previousEventFilter_ != nullptr)
        return window->previousEventFilter_(window->previousEventFilterUserData_, event);
    return 1;
}

bool ApplicationWindow::setFullScreen(bool fullscreen, int displayIndex, int width, int height) {
    if (sdlWindow_ == nullptr) {
        if (windowHandle_.display != nullptr || windowHandle_.window == 0) return false;  // no Win32 window either
        setWin32FullScreen(fullscreen);
        return true;
    }
    const int displays = SDL_GetNumVideoDisplays();
    if (displays <= 0) {
        std::fprintf(stderr, "SDL_GetNumVideoDisplays failed: %s\n", SDL_GetError());
        return false;
    }
    const int display = clampDisplayIndex(displayIndex, displays);
    const bool inFullScreen = (SDL_GetWindowFlags(sdlWindow_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    // Skipped only when going from windowed to fullscreen. A window already fullscreen leaves it
    // first, so that it can be moved to the requested display and enter again there.
    if (!(fullscreen && !inFullScreen) && SDL_SetWindowFullscreen(sdlWindow_, 0) != 0) {
        std::fprintf(stderr, "Unable to leave fullscreen mode: %s\n", SDL_GetError());
        return false;
    }
    if (SDL_SetWindowDisplayMode(sdlWindow_, nullptr) != 0) {
        std::fprintf(stderr, "Unable to reset the SDL display mode: %s\n", SDL_GetError());
        return false;
    }
    const int centred = static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(display));
    // Desktop fullscreen covers the display the window is on, so the move must precede the switch.
    SDL_SetWindowPosition(sdlWindow_, centred, centred);
    const WindowSize size = windowedSize(width, height);
    if (fullscreen) {
        if (SDL_SetWindowFullscreen(sdlWindow_, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
            std::fprintf(stderr, "Unable to enter fullscreen mode: %s\n", SDL_GetError());
            SDL_SetWindowDisplayMode(sdlWindow_, nullptr);
            SDL_SetWindowSize(sdlWindow_, size.width, size.height);
            SDL_SetWindowPosition(sdlWindow_, centred, centred);
            fullScreen_ = false;
            return false;
        }
        fullScreen_ = true;
    } else {
        restoreOverlappedStyle();
        SDL_RestoreWindow(sdlWindow_);
        SDL_SetWindowSize(sdlWindow_, size.width, size.height);
        SDL_Rect bounds{};
        if (SDL_GetDisplayUsableBounds(display, &bounds) == 0) {
            int top = 0, left = 0, bottom = 0, right = 0;
            SDL_GetWindowBordersSize(sdlWindow_, &top, &left, &bottom, &right);
            // SDL sizes and positions exclude the borders, so these are added for centring, and
            // the left and top ones are added to the corner afterwards. With bounds 1920 x 1040 at
            // 0, 0, a 1280 x 720 window and borders of 31 on top and 8 elsewhere, the outer size
            // is 1296 x 759, its corner 312, 140 and the position set 320, 171.
            const WindowRect placed = centredInBounds({bounds.x, bounds.y, bounds.w, bounds.h},
                                                      size.width + left + right, size.height + top + bottom);
            SDL_SetWindowPosition(sdlWindow_, placed.x + left, placed.y + top);
        } else {
            std::fprintf(stderr, "Unable to query display usable bounds: %s\n", SDL_GetError());
            SDL_SetWindowPosition(sdlWindow_, centred, centred);
        }
        fullScreen_ = false;
    }
    // The window may now be on another display with a different rate.
    detectRefreshRate();
    return true;
}

bool filterDeveloperKey(bool developerMode, bool keyPress, DeveloperKey key, const DeveloperKeyActions& actions) {
    if (!developerMode || !keyPress) return false;
    auto run = [&actions](void (*action)(void*)) {
        // An unset action is skipped, yet its key still counts as handled.
        if (action != nullptr) action(actions.context);
    };
    switch (key) {
    case DeveloperKey::Inspector: run(actions.toggleInspector); return true;
    case DeveloperKey::Consumed: return true;
    case DeveloperKey::PresentFromRam: run(actions.togglePresentFromRam); return true;
    case DeveloperKey::Replacements: run(actions.toggleReplacements); return true;
    default: return false;
    }
}

bool filterDeveloperSdlEvent(bool developerMode, const SDL_Event& event, const DeveloperKeyActions& actions) {
    // SDL_Event is a union, so the scancode is read only when the type says the key member is the
    // valid one.
    const bool keyPress = event.type == SDL_KEYDOWN;
    return filterDeveloperKey(developerMode, keyPress,
                              keyPress ? developerKeyOfScancode(event.key.keysym.scancode) : DeveloperKey::None, actions);
}

}  // namespace Opal
