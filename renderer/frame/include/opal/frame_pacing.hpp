#pragma once

#include <array>
#include <cstdint>

#include "opal/video_interface.hpp"

// The frame settings a workload is rendered with, and the pacing that decides how many frames a
// workload produces, their interpolation weights and their deadlines. Pure rules: the workload
// thread keeps the state (FramePacing) and calls them once per workload and frame.
namespace Opal {

// The user configuration's choices the frame settings read, as the configuration stores them
// (values outside the lists fall back to the first choice).
namespace ResolutionMode {
enum : std::uint32_t { Original = 0, WindowIntegerScale = 1, Manual = 2 };
}
namespace AspectMode {
enum : std::uint32_t { Original = 0, Expand = 1, Manual = 2 };
}
namespace RefreshRateMode {
enum : std::uint32_t { Original = 0, Display = 1, Manual = 2 };
}

// What computeFrameSettings reads of the shared resources and the user configuration; the
// caller copies it under the configuration mutex.
struct FrameSettingsInputs {
    std::uint32_t swapChainWidth = 0;
    std::uint32_t swapChainHeight = 0;
    std::uint32_t displayRefreshRate = 0;
    std::uint32_t resolution = ResolutionMode::WindowIntegerScale;
    double resolutionMultiplier = 1.0;
    std::uint32_t downsampleMultiplier = 1;
    std::uint32_t aspectRatio = AspectMode::Original;
    double aspectTarget = 16.0 / 9.0;
    std::uint32_t extAspectRatio = AspectMode::Original;
    double extAspectTarget = 16.0 / 9.0;
    std::uint32_t refreshRate = RefreshRateMode::Display;
    std::uint32_t refreshRateTarget = 60;
    std::array<std::uint8_t, 2> debugToggles{};
    bool newUserConfig = false;   // a configuration arrived since the last workload
    // The render targets must be made again: a configuration asked for it, or the swap chain's
    // size changed since the last workload (the copy clears both flags at the source).
    bool resetTargets = false;
    bool swapChainSizeChanged = false;
    bool idleWorkActive = false;  // the configuration's idle GPU work
};

struct FrameSettings {
    std::array<float, 4> resolutionScale{1.0f, 1.0f, 0.0f, 0.0f};  // x includes the aspect stretch
    std::uint32_t downsampleMultiplier = 1;
    float gameAspect = 1.0f;
    float targetAspect = 1.0f;
    float aspectRatioScale = 1.0f;
    float extAspectFraction = 1.0f;
    std::uint32_t targetRate = 0;  // frames per second; 0 = none
    bool debugToggleA = false;
    bool debugToggleB = false;
};

// The settings of a workload whose video interface shows a framebuffer of size vi.
FrameSettings computeFrameSettings(const FramebufferSize& vi, const FrameSettingsInputs& inputs);

// The workload thread's pacing state, kept across workloads. (accumulated - consumed) / game rate
// is the number of display frames owed.
struct FramePacing {
    std::uint64_t accumulated = 0;
    std::uint64_t consumed = 0;
    std::uint32_t pacedGameRate = 0;
    std::uint32_t pacedTargetRate = 0;
};

// Frame generation: a workload is rendered more than once when the game runs slower than the
// target rate and a displayed framebuffer is known.
bool frameGenerationOn(bool rerender, std::uint32_t gameRate, std::uint32_t targetRate, bool displayedKeyEmpty);

struct FramePlan {
    std::uint32_t frameCount = 1;  // N: frames produced from the workload, generated ones included
    float deltaTime = 1.0f / 30.0f;  // seconds one produced frame stands for
};
// The frame count of one workload; advances the accumulators when generating.
FramePlan planFrames(FramePacing& pacing, std::uint32_t gameRate, std::uint32_t targetRate, bool generation);

struct FrameWeights {
    float prev = 0.0f;
    float cur = 1.0f;
};
// The weights of the next generated frame; counts the frame as consumed.
FrameWeights nextGeneratedFrame(FramePacing& pacing, std::uint32_t gameRate, std::uint32_t targetRate);
// A dropped frame, or the given-up rest of a workload: they count as shown.
inline void consumeFrames(FramePacing& pacing, std::uint32_t gameRate, std::uint64_t frames) {
    pacing.consumed += std::uint64_t{gameRate} * frames;
}

// Interpolation targets a workload of N frames needs (frame 0 goes to the normal targets unless
// the render targets are multisampled).
std::uint32_t interpolationTargetsNeeded(std::uint32_t frameCount, bool generation, std::uint32_t sampleCount);

// The time a workload's frames may take, in microseconds: one game frame from when the workload
// was taken; no budget at an unknown game rate.
struct FrameDeadline {
    std::int64_t budget = 0;
    std::int64_t remaining = 0;
    std::int64_t perFrame = 0;

    static FrameDeadline start(std::uint32_t gameRate, std::int64_t microsecondsSinceTaken, std::uint32_t frameCount);
    // Whether frame i is dropped, elapsed microseconds after the start, after processed frames
    // that took processingTime microseconds in all.
    bool dropsFrame(std::uint32_t i, std::int64_t elapsed, std::int64_t processingTime, std::uint32_t processed) const;
};

}  // namespace Opal
