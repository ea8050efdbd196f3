#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "opal/application_services/user_configuration.hpp"
#include "rhi/render_interface.hpp"

// The device decisions of the renderer application's set-up, taken once from the configuration
// and the device's description and capabilities. The interface factories are parameters, so the
// fall-back and workaround rules run against fake interfaces in tests. Graphics thread only.
namespace Opal {

using GraphicsAPI = UserConfiguration::GraphicsAPI;

// The outcome of set-up, with one message on standard error for every failure.
enum class SetupResult : std::int32_t {
    Success = 0,
    LibrariesNotLoaded = 1,
    GraphicsAPINotAvailable = 2,  // Metal, or not a known value
    GraphicsAPIFailed = 3,        // no interface was created
    NoCompatibleDevice = 4,
};

// Interface factories by API; an empty factory, or one returning null, is an API that failed.
struct GraphicsInterfaceFactories {
    std::function<std::unique_ptr<rhi::RenderInterface>()> vulkan;
    std::function<std::unique_ptr<rhi::RenderInterface>()> d3d12;
};

struct ChosenDevice {
    SetupResult result = SetupResult::GraphicsAPIFailed;
    GraphicsAPI api = GraphicsAPI::Vulkan;
    std::unique_ptr<rhi::RenderInterface> renderInterface;
    std::unique_ptr<rhi::RenderDevice> device;
    rhi::DeviceDescription description;  // of the device the later set-up steps use
};

// A driver version from its four 16-bit parts, most significant first (30.0.14.7514).
constexpr std::uint64_t driverVersion(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d) {
    return (std::uint64_t{a} << 48) | (std::uint64_t{b} << 32) | (std::uint64_t{c} << 16) | d;
}

constexpr std::uint32_t kVendorNvidia = 0x10DE;
constexpr std::uint32_t kVendorAmd = 0x1002;
constexpr std::uint32_t kVendorIntel = 0x8086;

// Resolves the configured API and makes up to two attempts (two for Automatic: the second one
// with the other API, announced on standard error); then, while on D3D12, applies the device
// workarounds. The hardware-resolve flag of the first device is returned in hardwareResolve.
ChosenDevice chooseDevice(const UserConfiguration& config, const GraphicsInterfaceFactories& factories,
                          bool& hardwareResolve);

// The API setting set-up goes by. A renderer built without Direct3D 12 shaders (no DirectX
// compiler made its DXIL) cannot draw with D3D12: then a configured D3D12, and an Automatic that
// would try D3D12 first, are said to be unavailable on standard error and Vulkan is used; an
// Automatic that tries Vulkan first becomes Vulkan alone (there is nothing to fall back to).
// Every other setting is returned as it is.
GraphicsAPI apiSettingToTry(GraphicsAPI configured, bool d3d12ShadersAvailable);

// Whether a D3D12 device must give way to Vulkan (the workaround table). configured is the
// configuration's API before resolution.
bool needsVulkanWorkaround(const rhi::DeviceDescription& description, const rhi::DeviceCapabilities& capabilities,
                           GraphicsAPI configured, UserConfiguration::InternalColorFormat colorFormat);

// Hardware resolve is on unless Disabled; NVIDIA on D3D12 with driver 32.0.15.6590 or newer (the
// all-ones version excepted) needs it Enabled.
bool hardwareResolveEnabled(UserConfiguration::HardwareResolve setting, GraphicsAPI api,
                            const rhi::DeviceDescription& description);

// High-precision colour: Standard off, High on, Automatic as the device prefers.
bool highPrecisionColor(UserConfiguration::InternalColorFormat format, const rhi::DeviceCapabilities& capabilities);

// Threads of the renderer's pools, scaled by the hardware thread count (at least 1 each).
struct WorkerCounts {
    std::uint32_t compileWorkers;
    std::uint32_t uberShaderThreads;
    std::uint32_t streamThreads;
};
WorkerCounts workerCounts(std::uint32_t threadsAvailable);

// The hardware thread count, 1 when the system reports none.
std::uint32_t hardwareThreads();

// Bytes replacement textures may hold: 512 MiB or two thirds of the dedicated memory.
std::uint64_t replacementMemoryBudget(std::uint64_t dedicatedVideoMemory);

// Swap-chain buffers: 3 with triple buffering, else 2.
std::uint32_t swapChainBufferCount(const UserConfiguration& config);
// Maximum frame latency with a present-wait device: 2 on Vulkan, 1 on D3D12; 0 without one.
std::uint32_t maxFrameLatency(bool presentWait, GraphicsAPI api);

// The antialiasing setting the device can draw: None unless the sample count is in both sets
// (bit masks of supported counts, as rhi::RenderDevice::get_sample_counts reports them).
UserConfiguration::Antialiasing supportedAntialiasing(UserConfiguration::Antialiasing antialiasing,
                                                      std::uint32_t colorSampleCounts,
                                                      std::uint32_t depthSampleCounts);

}  // namespace Opal
