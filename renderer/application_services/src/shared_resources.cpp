/*
 * Stores the configuration, host options, debug toggles and display facts under one mutex, so a
 * reader holding it sees each value together with its change flags, which no setter here takes
 * back.
 */
#include "opal/application_services/shared_resources.hpp"

namespace Opal {

void SharedResources::setUserConfiguration(const UserConfiguration& config, bool resetTargetsFlag) {
    std::lock_guard lock(configurationMutex);
    userConfig = config;
    newUserConfig = true;
    resetTargets = resetTargets || resetTargetsFlag;  // a pending reset stays until the workload thread takes it
    userConfigApplied = false;
}

void SharedResources::setHostOptions(const HostOptions& options) {
    std::lock_guard lock(configurationMutex);
    hostOptions = options;
}

void SharedResources::setDebugToggles(const DebugToggles& toggles) {
    std::lock_guard lock(configurationMutex);
    debugToggles = toggles;
}

void SharedResources::setSwapChainSize(std::uint32_t width, std::uint32_t height) {
    std::lock_guard lock(configurationMutex);
    // Reporting the same size again, say 1280 x 720 twice, raises no flag, and it leaves one
    // raised earlier in place.
    if (width != swapChainWidth || height != swapChainHeight) {
        swapChainWidth = width;
        swapChainHeight = height;
        swapChainSizeChanged = true;
    }
}

void SharedResources::setDisplayRefreshRate(std::uint32_t rate) {
    std::lock_guard lock(configurationMutex);
    displayRefreshRate.store(rate, std::memory_order_relaxed);
}

}  // namespace Opal
