/*
 * Holds the window rules that need only their arguments: refresh rate, sizes, placement and the
 * developer keys. An SDL key event is first turned into a DeveloperKey, then filterDeveloperKey
 * decides whether it is handled and runs the matching action. Nothing is stored between calls.
 */
#include "opal/app/application_window.hpp"

#include <algorithm>

#include <SDL2/SDL_events.h>

namespace Opal {

std::uint32_t normalizedRefreshRate(std::uint32_t frequency, bool interlaced) {
    // Doubling comes before the test on the last digit: interlaced 30 gives 60 and stays,
    // progressive 239 becomes 240.
    std::uint32_t rate = interlaced ? frequency * 2 : frequency;
    if (rate % 10 == 9) ++rate;
    return rate;
}

// A count of 0 is treated as 1, because std::clamp needs its lower bound not above its upper one.
// With two displays, index 5 gives 1 and -1 gives 0.
int clampDisplayIndex(int index, int count) { return std::clamp(index, 0, std::max(count, 1) - 1); }

WindowSize windowedSize(int width, int height) { return {std::max(width, 320), std::max(height, 240)}; }

WindowRect centredInBounds(const WindowRect& bounds, int outerWidth, int outerHeight) {
    // In bounds 1920 wide, an outer width of 1280 is offset by 320; one of 2000 would give -40,
    // which max turns into 0.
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
    const bool keyPress = event.type == SDL_KEYDOWN;
    return filterDeveloperKey(developerMode, keyPress,
                              keyPress ? developerKeyOfScancode(event.key.keysym.scancode) : DeveloperKey::None, actions);
}

}  // namespace Opal
