#pragma once

#include <cstdint>

// The renderer's switches that are not stored in any file, one record each. The Application owns
// the one copy of each that counts: the graphics state reads it through the address set-up hands
// it, the inspector edits it in place on the Gfx Thread, and the Application pushes it into the
// shared resources (SharedResources::setHostOptions, setDebugToggles) for the workload and present
// threads, which read only their copy there.
namespace Opal {

// Enhancement settings the host sets and the user does not store (the inspector's "Enhancement
// Configuration (not persistent)").
struct HostOptions {
    enum PresentationMode : std::uint32_t { Console = 0, SkipBuffering = 1, PresentEarly = 2 };

    bool reinterpretationFixULS = true;
    std::uint32_t presentationMode = SkipBuffering;
    bool removeBorders = true;
    bool fixRectLR = true;
    bool f3dexForceBranch = false;
    bool s2dexFixBilerpMismatch = true;
    bool s2dexFramebufferFastPath = true;
    bool textureScaleLOD = false;

    bool operator==(const HostOptions&) const = default;
};

// Emulation switches that are not stored (the inspector's "Emulator Configuration (not
// persistent)").
struct DebugToggles {
    bool postBlendNoise = true;
    bool postBlendNoiseNegative = false;
    bool renderToRAM = true;
    bool copyWithGPU = true;

    bool operator==(const DebugToggles&) const = default;
};

}  // namespace Opal
