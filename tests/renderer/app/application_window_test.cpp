/*
 * Checks the window helpers in two stages. The pure functions for rates, sizes, placement and
 * developer keys run first and need no display. Then an ApplicationWindow is attached to a hidden
 * SDL window, and a listener stands in for the application: it counts the events offered to it and
 * claims one key. That second stage is skipped without DISPLAY, so a pass on a headless machine
 * says nothing about the SDL event filter or window sizing.
 */
#include "opal/app/application_window.hpp"

#include <gtest/gtest.h>

#include <SDL2/SDL_events.h>

namespace {

using Opal::DeveloperKey;

TEST(ApplicationWindow, RefreshRatesSizesAndPlacement) {
    // Rates one below 60 and 120 are rounded up, but 143 is kept, so the rule is not a general
    // plus one. With the flag set, 30 comes back as 60.
    EXPECT_EQ(Opal::normalizedRefreshRate(59, false), 60u);
    EXPECT_EQ(Opal::normalizedRefreshRate(119, false), 120u);
    EXPECT_EQ(Opal::normalizedRefreshRate(143, false), 143u);
    EXPECT_EQ(Opal::normalizedRefreshRate(30, true), 60u);
    // Of two displays the valid indices are 0 and 1: 5 falls to the last, -1 rises to the first.
    EXPECT_EQ(Opal::clampDisplayIndex(5, 2), 1);
    EXPECT_EQ(Opal::clampDisplayIndex(-1, 2), 0);
    const Opal::WindowSize size = Opal::windowedSize(200, 100);
    EXPECT_EQ(size.width, 320);
    EXPECT_EQ(size.height, 240);
    const Opal::WindowRect bounds{100, 50, 1920, 1040};
    const Opal::WindowRect centred = Opal::centredInBounds(bounds, 1280, 720);
    // The margins are (1920 - 1280) / 2 = 320 and (1040 - 720) / 2 = 160, added to the origin of
    // the bounds, which need not be 0, 0.
    EXPECT_EQ(centred.x, 100 + 320);
    EXPECT_EQ(centred.y, 50 + 160);
    // Plain centring would give x = 100 - 320 = -220; the margin stops at zero instead, so the top
    // left corner stays inside the bounds.
    const Opal::WindowRect large = Opal::centredInBounds(bounds, 2560, 1440);  // larger than the bounds
    EXPECT_EQ(large.x, 100);
    EXPECT_EQ(large.y, 50);
}

struct Counts {
    int inspector = 0, presentFromRam = 0, replacements = 0;
};

// The lambdas capture nothing and reach the counters through the context pointer, so counts must
// outlive the returned actions.
Opal::DeveloperKeyActions actionsFor(Counts& counts) {
    Opal::DeveloperKeyActions actions;
    actions.toggleInspector = [](void* c) { ++static_cast<Counts*>(c)->inspector; };
    actions.togglePresentFromRam = [](void* c) { ++static_cast<Counts*>(c)->presentFromRam; };
    actions.toggleReplacements = [](void* c) { ++static_cast<Counts*>(c)->replacements; };
    actions.context = &counts;
    return actions;
}

SDL_Event keyEvent(Uint32 type, SDL_Scancode scancode) {
    SDL_Event event{};
    event.type = type;
    event.key.keysym.scancode = scancode;
    return event;
}

TEST(ApplicationWindow, DeveloperKeysActOnlyOnKeyPressesInDeveloperMode) {
    struct Case {
        SDL_Scancode scancode;
        bool handled;
        Counts after;
    };
    // F2 is handled although none of the three counters moves, while F5 and A are passed on.
    const Case cases[] = {
        {SDL_SCANCODE_F1, true, {1, 0, 0}}, {SDL_SCANCODE_F2, true, {0, 0, 0}}, {SDL_SCANCODE_F3, true, {0, 1, 0}},
        {SDL_SCANCODE_F4, true, {0, 0, 1}}, {SDL_SCANCODE_F5, false, {0, 0, 0}}, {SDL_SCANCODE_A, false, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Fresh counters for each case make the expected values absolute, not running totals.
        Counts counts;
        const auto actions = actionsFor(counts);
        EXPECT_EQ(Opal::filterDeveloperSdlEvent(true, keyEvent(SDL_KEYDOWN, c.scancode), actions), c.handled)
            << c.scancode;
        EXPECT_EQ(counts.inspector, c.after.inspector);
        EXPECT_EQ(counts.presentFromRam, c.after.presentFromRam);
        EXPECT_EQ(counts.replacements, c.after.replacements);
        // Releases and developer mode off leave every event to the window.
        EXPECT_FALSE(Opal::filterDeveloperSdlEvent(true, keyEvent(SDL_KEYUP, c.scancode), actions));
        EXPECT_FALSE(Opal::filterDeveloperSdlEvent(false, keyEvent(SDL_KEYDOWN, c.scancode), actions));
        // Still the value from the single press: the two refused events ran no action.
        EXPECT_EQ(counts.inspector, c.after.inspector);
    }
    // These codes follow the scancode table: 112 gives F1's action, 115 gives F4's, and 116 is
    // just past the range.
    EXPECT_EQ(Opal::developerKeyOfVirtualKey(112), DeveloperKey::Inspector);
    EXPECT_EQ(Opal::developerKeyOfVirtualKey(115), DeveloperKey::Replacements);
    EXPECT_EQ(Opal::developerKeyOfVirtualKey(116), DeveloperKey::None);
    // An action that is not wired still consumes its key.
    EXPECT_TRUE(Opal::filterDeveloperKey(true, true, DeveloperKey::Inspector, {}));
}

}  // namespace

#include <SDL2/SDL.h>

#include <cstdlib>

namespace {

class Listener final : public Opal::ApplicationWindowListener {
public:
    bool wantsInputEvents() override { return wants; }
    bool sdlEventFilter(const SDL_Event& event) override {
        // Counted before the decision, so events that are passed on count too.
        ++offered;
        // SDL_Event is a union: key may be read only once the type says it is a key event.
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
        // googletest calls TearDown even when SetUp skipped or failed, so the window can still be
        // null here.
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
        // SDL_GetEventFilter returns SDL_FALSE when no filter is set, which shows that the
        // listener's refusal was respected.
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
    // SDL runs its event filter inside SDL_PushEvent, so a dropped F1 never enters the queue and
    // the loop below sees only A.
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
    // At least two, not exactly two: SDL may offer window events of its own besides the pushed
    // keys.
    EXPECT_GE(listener.offered, 2);
}

TEST_F(SdlWindow, WindowedRequestsAreRaisedToTheMinimumAndMovesAreSeen) {
    Listener listener;
    Opal::ApplicationWindow app;
    app.attach(window, &listener);
    EXPECT_TRUE(app.detectWindowMoved());  // the first check reports a move
    EXPECT_FALSE(app.detectWindowMoved());
    // 200 x 100 is below the minimum, so the 640 x 480 window shrinks only to 320 x 240.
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
    // The expected value comes from the display's own mode, so the check holds on a real monitor
    // as well as on a server without a rate, where the initial 0 remains.
    EXPECT_EQ(app.getRefreshRate(),
              mode.refresh_rate > 0 ? Opal::normalizedRefreshRate(static_cast<std::uint32_t>(mode.refresh_rate), false) : 0u);
}

}  // namespace
