#include "opal/application_services/application_window.hpp"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

// The window over a real SDL window under the test command's X server. Apart from the other
// application tests: SDL's own libraries leave allocations behind that the leak checker reports.
namespace {

SDL_Event keyEvent(Uint32 type, SDL_Scancode scancode) {
    SDL_Event event{};
    event.type = type;
    event.key.keysym.scancode = scancode;
    return event;
}

}  // namespace

namespace {

class Listener final : public Opal::ApplicationWindowListener {
public:
    bool wantsInputEvents() override { return wants; }
    bool sdlEventFilter(const SDL_Event& event) override {
        ++offered;
        return event.type == SDL_KEYDOWN && event.key.keysym.scancode == SDL_SCANCODE_F1;
    }
    bool windowMessageFilter(std::uint32_t, std::uintptr_t, std::intptr_t) override { return false; }
    bool wants = true;
    int offered = 0;
};

class SdlWindow : public testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X server (DISPLAY)";
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow("Opal", 0, 0, 640, 480, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
        ASSERT_NE(window, nullptr) << SDL_GetError();
    }
    void TearDown() override {
        if (window != nullptr) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    SDL_Window* window = nullptr;
};

TEST_F(SdlWindow, FilterDropsWhatTheListenerHandlesAndIsInstalledOnlyWhenWanted) {
    Listener quiet;
    quiet.wants = false;
    {
        Opal::ApplicationWindow app;
        app.attach(window, &quiet);
        app.installSdlEventFilter();
        SDL_EventFilter filter = nullptr;
        void* data = nullptr;
        EXPECT_EQ(SDL_GetEventFilter(&filter, &data), SDL_FALSE);
    }
    Listener listener;
    Opal::ApplicationWindow app;
    app.attach(window, &listener);
    app.installSdlEventFilter();
    app.installSdlEventFilter();  // at most once
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_Event f1 = keyEvent(SDL_KEYDOWN, SDL_SCANCODE_F1);
    SDL_Event a = keyEvent(SDL_KEYDOWN, SDL_SCANCODE_A);
    SDL_PushEvent(&f1);
    SDL_PushEvent(&a);
    SDL_Event event;
    int kept = 0;
    while (SDL_PollEvent(&event) != 0) {
        if (event.type == SDL_KEYDOWN) {
            EXPECT_EQ(event.key.keysym.scancode, SDL_SCANCODE_A);
            ++kept;
        }
    }
    EXPECT_EQ(kept, 1);
    EXPECT_GE(listener.offered, 2);
}

// The graphics thread installs the filter while the host polls. With the filter reserved by the
// host, a quit queued at that moment (the window closed then) is still there for the host's poll,
// and the window's filter works from then on; events pass again once the window is gone.
TEST_F(SdlWindow, AReservedFilterKeepsWhatIsQueuedWhenTheWindowTakesItOver) {
    Opal::ApplicationWindow::reserveSdlEventFilter();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    const auto poll = [] {
        std::vector<SDL_Event> events;
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) events.push_back(event);
        return events;
    };
    const auto keys = [](const std::vector<SDL_Event>& events) {
        std::vector<int> scancodes;
        for (const SDL_Event& e : events)
            if (e.type == SDL_KEYDOWN) scancodes.push_back(e.key.keysym.scancode);
        return scancodes;
    };
    SDL_Event f1 = keyEvent(SDL_KEYDOWN, SDL_SCANCODE_F1);
    SDL_Event a = keyEvent(SDL_KEYDOWN, SDL_SCANCODE_A);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&f1);  // before any window: kept
    SDL_PushEvent(&quit);
    Listener listener;
    {
        Opal::ApplicationWindow app;
        app.attach(window, &listener);
        app.installSdlEventFilter();
        std::vector<SDL_Event> events = poll();
        EXPECT_TRUE(
            std::any_of(events.begin(), events.end(), [](const SDL_Event& e) { return e.type == SDL_QUIT; }));
        EXPECT_EQ(keys(events), std::vector<int>{SDL_SCANCODE_F1});
        SDL_PushEvent(&f1);  // the window's listener takes it
        SDL_PushEvent(&a);
        EXPECT_EQ(keys(poll()), std::vector<int>{SDL_SCANCODE_A});
    }
    SDL_PushEvent(&f1);
    EXPECT_EQ(keys(poll()), std::vector<int>{SDL_SCANCODE_F1});
    SDL_SetEventFilter(nullptr, nullptr);
}

TEST_F(SdlWindow, WindowedRequestsAreRaisedToTheMinimumAndMovesAreSeen) {
    Listener listener;
    Opal::ApplicationWindow app;
    app.attach(window, &listener);
    EXPECT_TRUE(app.detectWindowMoved());  // the first check reports a move
    EXPECT_FALSE(app.detectWindowMoved());
    EXPECT_TRUE(app.setFullScreen(false, 5, 200, 100));
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    EXPECT_FALSE(app.isFullScreen());
    // Xvfb reports no rate: a display without one leaves the rate as it was.
    SDL_DisplayMode mode{};
    ASSERT_EQ(SDL_GetCurrentDisplayMode(0, &mode), 0);
    app.detectRefreshRate();
    EXPECT_EQ(app.getRefreshRate(),
              mode.refresh_rate > 0 ? Opal::normalizedRefreshRate(static_cast<std::uint32_t>(mode.refresh_rate), false) : 0u);
}

}  // namespace
