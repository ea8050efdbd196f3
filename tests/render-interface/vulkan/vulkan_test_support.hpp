#pragma once

// Shared context of the white-box Vulkan suite: the test support's validated device, one per
// process; every validation error or warning fails the test.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "rhi/render_interface.hpp"
#include "rhi/vulkan/vulkan_interface.hpp"
#include "support/gpu_device.hpp"
#include "support/gpu_device_vulkan.hpp"

extern const uint32_t fill_buffer_spirv[];
extern const size_t fill_buffer_spirv_size;
extern const uint32_t sample_texture_spirv[];
extern const size_t sample_texture_spirv_size;
extern const uint32_t position_spirv[];
extern const size_t position_spirv_size;
extern const uint32_t solid_color_spirv[];
extern const size_t solid_color_spirv_size;

namespace rhi_test {

// The shared validated device of the test support; its log collects every validation failure.
using VulkanContext = test::GpuDevice;
test::GpuValidationLog& validation_log();
// Options for an interface of a test's own, reporting into the same log.
rhi::VulkanInterfaceOptions validation_options();

VulkanContext& context();

// Fails the current test with every validation error reported since the last check.
void expect_no_validation_errors();

class VulkanTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    rhi::RenderDevice& device() { return *context().device; }
    rhi::RenderCommandQueue& queue() { return *context().queue; }
    rhi::RenderCommandList& list() { return *context().list; }

    // Ends the list, submits it with the fence and waits.
    void submit_and_wait();
};

}  // namespace rhi_test
