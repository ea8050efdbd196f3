#pragma once

#include <cstdint>

#include "opal/user_configuration.hpp"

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

