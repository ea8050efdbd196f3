/*
 * Checks the window helpers and the developer key filter through their return values, without
 * opening a window. The first test feeds fixed numbers to the refresh rate, display index, size
 * and placement functions. The second sends hand-built SDL events through the filter, with
 * callbacks that count into a Counts object, so both the answer (consumed or not) and the action
 * that ran can be compared.
 */
#include "opal/application_services/application_window.hpp"

#include <gtest/gtest.h>

#include <SDL2/SDL_events.h>

namespace {

using Opal::DeveloperKey;

TEST(ApplicationWindow, RefreshRatesSizesAndPlacement) {
    // 59 and 119 are raised by one to 60 and 120, while 143 stays as it is. With the second
    // argument true, 30 becomes 60.
    EXPECT_EQ(Opal::normalizedRefreshRate(59, false), 60u);
    EXPECT_EQ(Opal::normalizedRefreshRate(119, false), 120u);
    EXPECT_EQ(Opal::normalizedRefreshRate(143, false), 143u);
    EXPECT_EQ(Opal::normalizedRefreshRate(30, true), 60u);
    EXPECT_EQ(Opal::clampDisplayIndex(5, 2), 1);
    EXPECT_EQ(Opal::clampDisplayIndex(-1, 2), 0);
    const Opal::WindowSize size = Opal::windowedSize(200, 100);
    EXPECT_EQ(size.width, 320);
    EXPECT_EQ(size.height, 240);
    const Opal::WindowRect bounds{100, 50, 1920, 1040};
    const Opal::WindowRect centred = Opal::centredInBounds(bounds, 1280, 720);
    // Half of the free space goes before the window: (1920 - 1280) / 2 = 320 and (1040 - 720) / 2
    // = 160, added to the origin of the bounds.
    EXPECT_EQ(centred.x, 100 + 320);
    EXPECT_EQ(centred.y, 50 + 160);
    const Opal::WindowRect large = Opal::centredInBounds(bounds, 2560, 1440);  // larger than the bounds
    // Plain centring would give 100 + (1920 - 2560) / 2 = -220, so the offset must stop at zero to
    // keep the top left corner inside the bounds.
    EXPECT_EQ(large.x, 100);
    EXPECT_EQ(large.y, 50);
}

struct Counts {
    int inspector = 0, presentFromRam = 0, replacements = 0;
};

// The returned actions keep a raw pointer to counts, which must therefore outlive them. The
// lambdas capture nothing and get the counters back through the context argument.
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
    // F2 is consumed although no counter moves; F5 and A pass through.
    const Case cases[] = {
        {SDL_SCANCODE_F1, true, {1, 0, 0}}, {SDL_SCANCODE_F2, true, {0, 0, 0}}, {SDL_SCANCODE_F3, true, {0, 1, 0}},
        {SDL_SCANCODE_F4, true, {0, 0, 1}}, {SDL_SCANCODE_F5, false, {0, 0, 0}}, {SDL_SCANCODE_A, false, {0, 0, 0}},
    };
    for (const Case& c : cases) {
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
        // Still the value from the first press: neither call above ran the inspector action again.
        EXPECT_EQ(counts.inspector, c.after.inspector);
    }
    // 112 to 115 are the Windows virtual key codes of F1 to F4, so 116 (F5) maps to no developer
    // key.
    EXPECT_EQ(Opal::developerKeyOfVirtualKey(112), DeveloperKey::Inspector);
    EXPECT_EQ(Opal::developerKeyOfVirtualKey(115), DeveloperKey::Replacements);
    EXPECT_EQ(Opal::developerKeyOfVirtualKey(116), DeveloperKey::None);
    // An action that is not wired still consumes its key.
    EXPECT_TRUE(Opal::filterDeveloperKey(true, true, DeveloperKey::Inspector, {}));
}

}  // namespace
