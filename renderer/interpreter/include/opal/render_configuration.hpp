#pragma once

#include <cstdint>

namespace Opal {

// Emulation choices of the application, edited by the inspector and read by the graphics state.
// Not stored in any file.
struct EmulatorConfiguration {
    bool postBlendNoise = false;
    bool postBlendNoiseNegative = false;
    bool renderToRAM = false;
    bool copyWithGPU = false;
};

// Enhancements beyond the console's output, likewise owned by the application.
struct EnhancementConfiguration {
    bool reinterpretationFixULS = false;
    std::uint32_t presentationMode = 0;  // 0 console, 1 skip buffering, 2 present early
    bool removeScreenBorders = false;
    bool fixRectLR = false;
    bool forceBranch = false;
    bool fixBilerpMismatch = false;
    bool framebufferFastPath = false;
    bool scaleLOD = false;
};

}  // namespace Opal

namespace Opal {

// The user's settings as the graphics state reads them.
struct UserConfiguration {
    bool developerMode = false;  // keeps diagnostics with each workload
    bool threePointFiltering = true;
    std::uint32_t upscale2DMode = 0;  // 0 none, 1 scaled rectangles only, 2 all
    std::uint32_t antialiasing = 0;   // 0 off, 1 to 3 for 2, 4 or 8 samples

    // The render targets' sample count the antialiasing setting asks for.
    std::uint32_t msaaSampleCount() const { return antialiasing >= 1 && antialiasing <= 3 ? 1u << antialiasing : 1u; }
};

}  // namespace Opal
