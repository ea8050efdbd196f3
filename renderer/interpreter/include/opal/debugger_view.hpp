#pragma once

#include <array>
#include <cstdint>

#include "opal/matrix_math.hpp"

// The debugger's share of every published workload: the views that make the frame renderer show
// one framebuffer or stop after one draw call, and the free camera. Copied into each workload on
// the Gfx Thread; the workload and present threads read only their copies.
namespace Opal {

// The free camera the frame renderer uses in place of the game's view while enabled.
struct DebuggerCamera {
    bool freeCameraEnabled = false;
    std::uint32_t cameraWord = 0;  // reset whenever the camera is seeded
    float4x4 viewMatrix = identityMatrix();
    float4x4 inverseViewMatrix{};
    float4x4 projectionMatrix{};
    float nearPlane = 1.0f;
    float farPlane = 1000.0f;
    float fieldOfView = 0.75f;  // radians
    bool operator==(const DebuggerCamera&) const = default;
};

// Moves the free camera by v in its own axes (view x translation), or turns it by yaw about its
// y axis and pitch about its x axis (radians); the inverse follows.
void translateCamera(DebuggerCamera& camera, const std::array<float, 3>& v);
void rotateCamera(DebuggerCamera& camera, float yaw, float pitch);

// The view settings handed to the frame renderer with every workload.
struct DebuggerView {
    bool viewDepthBuffer = false;
    std::int32_t viewFramebuffer = -1;  // pair index; -1 off
    std::uint32_t viewFramebufferAddress = 0;
    std::int32_t viewDrawCall = -1;  // -1 off
    float interpolationWeight = 1.0f;
    bool operator==(const DebuggerView&) const = default;
};

}  // namespace Opal
