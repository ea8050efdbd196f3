#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "opal/application_services/user_configuration.hpp"
#include "opal/render_switches.hpp"

// The state the Application, the workload thread and the present thread share, each group under
// the mutex named for it. The Application owns it and hands it by pointer to the workload queue,
// the present queue and the graphics state. The framebuffer group (render targets, framebuffers,
// rendered addresses, interpolation targets under framebufferMutex) joins with the frame renderer.
// The hand-over of generated frames is the Application's frameProgress.
namespace Opal {

class SharedResources {
public:
    // Guarded by configurationMutex.
    std::uint32_t swapChainWidth = 0;
    std::uint32_t swapChainHeight = 0;
    std::array<float, 2> resolutionScale{1.0f, 1.0f};
    std::uint32_t targetRate = 0;
    UserConfiguration userConfig;
    HostOptions hostOptions;
    DebugToggles debugToggles;
    bool swapChainSizeChanged = false;
    bool newUserConfig = true;
    bool resetTargets = true;
    bool userConfigApplied = false;
    std::mutex configurationMutex;

    // The refresh rate (Hz) of the display that shows the window: written under
    // configurationMutex, and atomic so the renderer context may read it without the lock.
    std::atomic<std::uint32_t> displayRefreshRate{0};

    // Rate of the frames the last processed workload produced (workload thread writes, present
    // pacing reads).
    std::atomic<std::uint32_t> gameFrameRate{0};

    // Held by the present path while it uses the shared managers and by the workload processing
    // for the whole of each workload.
    std::mutex presentMutex;

    // The three setters take configurationMutex and copy whole records. A pushed configuration
    // is new (the workload thread takes it at its next frame-settings step) and not yet applied;
    // its reset flag adds to a reset still pending (only the workload thread clears resetTargets).
    void setUserConfiguration(const UserConfiguration& config, bool resetTargetsFlag);
    void setHostOptions(const HostOptions& options);
    void setDebugToggles(const DebugToggles& toggles);
    // Under configurationMutex: stores both sizes and sets swapChainSizeChanged when either differs.
    void setSwapChainSize(std::uint32_t width, std::uint32_t height);
    void setDisplayRefreshRate(std::uint32_t rate);
    // Lock-free: one atomic load.
    std::uint32_t readDisplayRefreshRate() const { return displayRefreshRate.load(std::memory_order_relaxed); }
};

}  // namespace Opal
