/*
 * Picks the graphics API and device from the user's configuration and derives device-dependent
 * settings such as sample count, worker counts and memory budget. The choice runs in stages: the
 * configured API is resolved, a second one is tried if the setting is Automatic, and a D3D12
 * device with a known problem is then exchanged for a Vulkan one. Failures are printed and
 * returned as a result code in the chosen record. The remaining functions keep no state and depend
 * only on their arguments or the machine's thread count.
 */
#include "opal/application_services/device_choice.hpp"

#include <algorithm>
#include <cstdio>
#include <thread>

namespace Opal {
namespace {

using Config = UserConfiguration;

GraphicsAPI otherAPI(GraphicsAPI api) {
    return api == GraphicsAPI::D3D12 ? GraphicsAPI::Vulkan : GraphicsAPI::D3D12;
}

// An empty factory gives null, so an API without a factory is handled just like one that failed to
// start.
std::unique_ptr<rhi::RenderInterface> createInterface(
    const std::function<std::unique_ptr<rhi::RenderInterface>()>& factory) {
    return factory ? factory() : nullptr;
}

bool nameContains(const std::string& name, const char* part) { return name.find(part) != std::string::npos; }

}  // namespace

// Only D3D12 and Automatic are changed here. Automatic becomes an explicit Vulkan, so chooseDevice
// then makes a single attempt and does not fall back to D3D12.
GraphicsAPI apiSettingToTry(GraphicsAPI configured, bool d3d12ShadersAvailable) {
    if (d3d12ShadersAvailable || (configured != GraphicsAPI::D3D12 && configured != GraphicsAPI::Automatic)) {
        return configured;
    }
    if (resolveGraphicsAPI(configured) == GraphicsAPI::D3D12) {
        std::fputs("Direct3D 12 is not available: this build of the renderer has no Direct3D 12 shaders. "
                   "Using Vulkan.\n",
                   stderr);
    }
    return GraphicsAPI::Vulkan;
}

ChosenDevice chooseDevice(const UserConfiguration& config, const GraphicsInterfaceFactories& factories,
                          bool& hardwareResolve) {
    ChosenDevice chosen;
    chosen.api = resolveGraphicsAPI(config.graphicsAPI);
    // Only Automatic gets a second attempt; an API the user named is not replaced in this loop.
    const int attempts = config.graphicsAPI == GraphicsAPI::Automatic ? 2 : 1;
    for (int attempt = 0; attempt < attempts && !chosen.device; ++attempt) {
        if (attempt == 1) {
            std::fputs(chosen.api == GraphicsAPI::D3D12
                           ? "Unable to initialize a D3D12 device. Falling back to Vulkan.\n"
                           : "Unable to initialize a Vulkan device. Falling back to D3D12.\n",
                       stderr);
            chosen.api = otherAPI(chosen.api);
            // Released before the other factory runs; the assignment below alone would keep the
            // old interface alive until the new one exists.
            chosen.renderInterface.reset();
        }
        switch (chosen.api) {
        case GraphicsAPI::Vulkan: chosen.renderInterface = createInterface(factories.vulkan); break;
        case GraphicsAPI::D3D12: chosen.renderInterface = createInterface(factories.d3d12); break;
        case GraphicsAPI::Metal:
            std::fputs("Metal is not supported on this platform. Please select a different Graphics API.\n", stderr);
            chosen.result = SetupResult::GraphicsAPINotAvailable;
            return chosen;
        default:
            std::fputs("Unknown Graphics API specified in configuration.\n", stderr);
            chosen.result = SetupResult::GraphicsAPINotAvailable;
            return chosen;
        }
        if (chosen.renderInterface) chosen.device = chosen.renderInterface->create_device(std::string());
    }
    // Only the last attempt decides the error. If the first API had an interface but no device and
    // the second has no interface, the result is GraphicsAPIFailed.
    if (!chosen.renderInterface) {
        std::fputs("Unable to initialize graphics API.\n", stderr);
        chosen.result = SetupResult::GraphicsAPIFailed;
        return chosen;
    }
    if (!chosen.device) {
        std::fputs("Unable to find compatible graphics device.\n", stderr);
        chosen.result = SetupResult::NoCompatibleDevice;
        return chosen;
    }

    chosen.description = chosen.device->get_description();
    std::printf("Device Name: %s\n", chosen.description.name.c_str());
    std::printf("Device Vendor: 0x%X\n", chosen.description.vendor);
    std::printf("Driver Version: 0x%llx\n", static_cast<unsigned long long>(chosen.description.driverVersion));
    // Computed once, before the possible switch to Vulkan, and still right after it. The strict
    // case needs an NVIDIA driver from 32.0.15.6590 on, while the workaround takes NVIDIA drivers
    // only up to 30.0.14.7514.
    hardwareResolve = hardwareResolveEnabled(config.hardwareResolve, chosen.api, chosen.description);

    if (chosen.api == GraphicsAPI::D3D12 &&
        needsVulkanWorkaround(chosen.description, chosen.device->get_capabilities(), config.graphicsAPI,
                              config.internalColorFormat)) {
        std::fputs("Falling back to Vulkan due to device workaround.\n", stdout);
        // The device goes first, while the interface that created it still exists. From here there
        // is no way back to D3D12: if Vulkan fails, the whole choice fails.
        chosen.device.reset();
        chosen.renderInterface = createInterface(factories.vulkan);
        if (!chosen.renderInterface) {
            std::fputs("Unable to initialize graphics API.\n", stderr);
            chosen.result = SetupResult::GraphicsAPIFailed;
            return chosen;
        }
        chosen.api = GraphicsAPI::Vulkan;
        chosen.device = chosen.renderInterface->create_device(std::string());
        if (!chosen.device) {
            std::fputs("Unable to find compatible graphics device.\n", stderr);
            chosen.result = SetupResult::NoCompatibleDevice;
            return chosen;
        }
        chosen.description = chosen.device->get_description();
    }
    chosen.result = SetupResult::Success;
    return chosen;
}

// The version limits are inclusive. The Intel limit and the older AMD limit apply even when the
// user chose D3D12 explicitly, whereas the NVIDIA rule respects that choice.
bool needsVulkanWorkaround(const rhi::DeviceDescription& description, const rhi::DeviceCapabilities& capabilities,
                           GraphicsAPI configured, Config::InternalColorFormat colorFormat) {
    const std::uint64_t version = description.driverVersion;
    const bool automatic = configured == GraphicsAPI::Automatic;
    switch (description.vendor) {
    case kVendorNvidia: return automatic && version <= driverVersion(30, 0, 14, 7514);
    case kVendorAmd:
        if (version <= driverVersion(24, 20, 11016, 4)) return true;
        // All conditions must hold together, so choosing D3D12 or a fixed colour format by hand
        // keeps these cards on D3D12.
        return automatic &&
               (nameContains(description.name, "AMD Radeon RX 7") ||
                nameContains(description.name, "AMD Radeon(TM) RX 7")) &&
               colorFormat == Config::InternalColorFormat::Automatic && capabilities.preferHDR;
    case kVendorIntel: return version <= driverVersion(31, 0, 101, 2115);
    default: return false;
    }
}

bool hardwareResolveEnabled(Config::HardwareResolve setting, GraphicsAPI api, const rhi::DeviceDescription& description) {
    const std::uint64_t version = description.driverVersion;
    // An all-ones version would pass the >= test as the newest driver, so it is excluded and
    // treated like an ordinary one. In the strict case only an explicit Enabled turns the feature
    // on; elsewhere everything but Disabled does.
    const bool strictDriver = description.vendor == kVendorNvidia && api == GraphicsAPI::D3D12 &&
                              version >= driverVersion(32, 0, 15, 6590) && version != ~std::uint64_t{0};
    if (strictDriver) return setting == Config::HardwareResolve::Enabled;
    return setting != Config::HardwareResolve::Disabled;
}

bool highPrecisionColor(Config::InternalColorFormat format, const rhi::DeviceCapabilities& capabilities) {
    switch (format) {
    case Config::InternalColorFormat::Standard: return false;
    case Config::InternalColorFormat::High: return true;
    default: return capabilities.preferHDR;
    }
}

// For 8 threads the counts are 4, 6 and 2; for 0 to 3 threads they are all 1. The test for more
// than 3 also keeps the unsigned subtraction from wrapping at 1 thread.
WorkerCounts workerCounts(std::uint32_t threadsAvailable) {
    const std::uint32_t threads = std::max<std::uint32_t>(1, threadsAvailable);
    return {std::max<std::uint32_t>(1, threads / 2), threads > 3 ? threads - 2 : 1,
            std::max<std::uint32_t>(1, threads / 4)};
}

// The standard library returns 0 when the number is unknown, which becomes 1 here.
std::uint32_t hardwareThreads() { return std::max(1u, std::thread::hardware_concurrency()); }

std::uint64_t replacementMemoryBudget(std::uint64_t dedicatedVideoMemory) {
    // Two thirds of the memory, at least 512 MiB, so the minimum applies below 768 MiB. Dividing
    // first avoids overflow, and the remainder term restores the lost part: 8 gives 4 + 1 = 5, the
    // same as 16 / 3.
    return std::max<std::uint64_t>(536870912, dedicatedVideoMemory / 3 * 2 + dedicatedVideoMemory % 3 * 2 / 3);
}

std::uint32_t swapChainBufferCount(const UserConfiguration& config) { return config.displayBuffering == 1 ? 3 : 2; }

std::uint32_t maxFrameLatency(bool presentWait, GraphicsAPI api) {
    if (!presentWait) return 0;
    return api == GraphicsAPI::Vulkan ? 2 : 1;
}

Config::Antialiasing supportedAntialiasing(Config::Antialiasing antialiasing, std::uint32_t colorSampleCounts,
                                           std::uint32_t depthSampleCounts) {
    // The sample count serves as its own bit in both masks. With colour 15, depth 7 and count 8
    // the result is 0, so the setting drops straight to None rather than to a lower count.
    const auto count = static_cast<std::uint32_t>(Config::sampleCountOf(antialiasing));
    return (colorSampleCounts & depthSampleCounts & count) != 0 ? antialiasing : Config::Antialiasing::None;
}

}  // namespace Opal
