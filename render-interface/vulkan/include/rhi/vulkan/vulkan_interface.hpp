#pragma once

// Factory of the Vulkan back end. The rest of the back end stays private; callers see
// only the abstract classes of rhi/render_interface.hpp.

#include <memory>

#include "rhi/render_interface.hpp"

namespace rhi {

// Severity of a message from the Vulkan validation layers.
enum class VulkanMessageSeverity : uint32_t { VERBOSE = 0, INFO = 1, WARNING = 2, ERROR = 3 };

using VulkanMessageCallback = void (*)(VulkanMessageSeverity severity, const char* message, void* userData);

// Options for tools and tests. The default options give the program's behaviour: the
// platform loader, no layers.
struct VulkanInterfaceOptions {
    // The loader library; null means the platform's ("libvulkan.so.1").
    const char* loaderLibrary = nullptr;
    // Enables VK_LAYER_KHRONOS_validation and VK_EXT_debug_utils, with every message passed to
    // the callback (or printed when there is none).
    bool validation = false;
    // With validation: also the layer's synchronization validation (hazards between commands,
    // missing barriers), reported through the same callback.
    bool synchronizationValidation = false;
    // A pipeline cache file: read when a device is created (ignored when missing or made by
    // another driver or device) and written back, through a temporary file, when the device is
    // destroyed. Null: no cache file.
    const char* pipelineCacheFile = nullptr;
    VulkanMessageCallback messageCallback = nullptr;
    void* messageUserData = nullptr;
};

// Opens the Vulkan loader, creates the instance and lists the devices; null when the API cannot
// start (the reason is printed).
std::unique_ptr<RenderInterface> create_vulkan_interface();
std::unique_ptr<RenderInterface> create_vulkan_interface(const VulkanInterfaceOptions& options);

// Test seam: the next submission to a queue of device (a device of this back end), from any
// thread, fails with VK_ERROR_DEVICE_LOST instead of running, as a lost device's does; the device
// is lost from then on (RenderDevice::is_device_lost).
void lose_vulkan_device_at_next_submission(RenderDevice& device);

}  // namespace rhi
