// main of the conformance suite: lavapipe only, validation layers on, errors fail the test.
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "vulkan_test_support.hpp"

namespace rhi_test {

std::vector<std::string> ValidationLog::take_errors() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<std::string> out;
    out.swap(errors);
    return out;
}

ValidationLog& validation_log() {
    static ValidationLog log;
    return log;
}

namespace {

void on_message(rhi::VulkanMessageSeverity severity, const char* message, void*) {
    ValidationLog& log = validation_log();
    std::lock_guard<std::mutex> lock(log.mutex);
    // A warning fails the test as an error does.
    if (severity == rhi::VulkanMessageSeverity::ERROR || severity == rhi::VulkanMessageSeverity::WARNING) {
        log.errors.emplace_back(message);
        fprintf(stderr, "VALIDATION %s: %s\n", severity == rhi::VulkanMessageSeverity::ERROR ? "ERROR" : "WARNING",
                message);
    }
}

VulkanContext* g_context = nullptr;

class VulkanEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        g_context = new VulkanContext();
        g_context->renderInterface = rhi::create_vulkan_interface(validation_options());
        ASSERT_NE(g_context->renderInterface, nullptr) << "no Vulkan interface with validation layers";
        g_context->device = g_context->renderInterface->create_device("");
        ASSERT_NE(g_context->device, nullptr) << "no Vulkan device";
        g_context->queue = g_context->device->create_command_queue(rhi::CommandListType::DIRECT);
        g_context->list = g_context->queue->create_command_list();
        g_context->fence = g_context->device->create_command_fence();
    }

    void TearDown() override {
        if (g_context != nullptr) {
            g_context->fence.reset();
            g_context->list.reset();
            g_context->queue.reset();
            g_context->device.reset();
            g_context->renderInterface.reset();
            delete g_context;
            g_context = nullptr;
        }
        const std::vector<std::string> errors = validation_log().take_errors();
        for (const std::string& error : errors) ADD_FAILURE() << "Validation error at teardown: " << error;
    }
};

}  // namespace

rhi::VulkanInterfaceOptions validation_options() {
    rhi::VulkanInterfaceOptions options;
    options.validation = true;
    options.synchronizationValidation = true;
    options.messageCallback = on_message;
    // The test command keeps a cache file in the build folder, so lavapipe compiles each test
    // pipeline once across runs.
    options.pipelineCacheFile = getenv("ZENTO_PIPELINE_CACHE");
    return options;
}

VulkanContext& context() { return *g_context; }

void expect_no_validation_errors() {
    for (const std::string& error : validation_log().take_errors()) ADD_FAILURE() << "Validation error: " << error;
}

void VulkanTest::SetUp() {
    ASSERT_NE(g_context, nullptr);
    ASSERT_NE(g_context->device, nullptr);
    validation_log().take_errors();
}

void VulkanTest::TearDown() { expect_no_validation_errors(); }

void VulkanTest::submit_and_wait() {
    list().end();
    const rhi::RenderCommandList* lists[] = {&list()};
    queue().execute_command_lists(lists, 1, nullptr, 0, nullptr, 0, context().fence.get());
    queue().wait_for_command_fence(context().fence.get());
}

}  // namespace rhi_test

int main(int argc, char** argv) {
    // Lavapipe is the test device: only its driver is loaded, so no other ICD's noise interferes.
    const char* lavapipe = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json";
    if (getenv("VK_ICD_FILENAMES") == nullptr && getenv("VK_DRIVER_FILES") == nullptr && access(lavapipe, R_OK) == 0) {
        setenv("VK_ICD_FILENAMES", lavapipe, 1);
    }
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new rhi_test::VulkanEnvironment());
    return RUN_ALL_TESTS();
}
