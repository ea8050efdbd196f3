#pragma once

// The Vulkan options behind the Vulkan entry of gpu_backends(), for white-box tests that make
// interfaces of their own (a pipeline cache file of their own, a second interface).

#include "rhi/vulkan/vulkan_interface.hpp"
#include "support/gpu_device.hpp"

namespace test {

// Validation and synchronization validation on, every error and warning into the log (which
// must outlive the interface), the pipeline cache file of ZENTO_PIPELINE_CACHE when set.
rhi::VulkanInterfaceOptions vulkan_validation_options(GpuValidationLog& log);

}  // namespace test
