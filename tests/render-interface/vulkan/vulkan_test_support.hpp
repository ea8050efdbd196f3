#pragma once

// Shared context of the Vulkan conformance suite: one interface (with the validation layers and
// a message callback) and one device per test process; every validation error fails the test.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "rhi/render_interface.hpp"
#include "rhi/vulkan/vulkan_interface.hpp"

extern const uint32_t fill_buffer_spirv[];
extern const size_t fill_buffer_spirv_size;
extern const uint32_t sample_texture_spirv[];
extern const size_t sample_texture_spirv_size;
extern const uint32_t position_spirv[];
extern const size_t position_spirv_size;
extern const uint32_t solid_color_spirv[];
extern const size_t solid_color_spirv_size;

namespace rhi_test {

struct ValidationLog {
    std::mutex mutex;
    std::vector<std::string> errors;

    std::vector<std::string> take_errors();
};

ValidationLog& validation_log();
rhi::VulkanInterfaceOptions validation_options();

struct VulkanContext {
    std::unique_ptr<rhi::RenderInterface> renderInterface;
    std::unique_ptr<rhi::RenderDevice> device;
    std::unique_ptr<rhi::RenderCommandQueue> queue;
    std::unique_ptr<rhi::RenderCommandList> list;
    std::unique_ptr<rhi::RenderCommandFence> fence;
};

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
