// main of the white-box Vulkan suite: lavapipe only, the shared validated device of the test
// support, every validation error or warning fails the test.
#include "vulkan_test_support.hpp"

namespace rhi_test {

namespace {

// Supplies the entry point and the fixture code of the Vulkan suite, all built on one shared
// device from the first GPU backend. The environment requires that device before the tests run and
// releases it after them. Around each test the fixture discards old validation messages, then
// turns new ones into failures.
const test::GpuBackend& vulkan_backend() { return test::gpu_backends().front(); }

class VulkanEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_NE(test::shared_gpu_device(vulkan_backend()), nullptr) << "no Vulkan device with validation layers";
    }

    void TearDown() override {
        test::GpuValidationLog& log = validation_log();
        // The log belongs to the shared device, so its messages are taken into a local vector
        // before the release and reported from there.
        std::vector<std::string> errors = log.take();
        test::release_shared_gpu_devices();
        for (const std::string& error : errors) ADD_FAILURE() << "Validation failure at teardown: " << error;
    }
};

}  // namespace

VulkanContext& context() { return *test::shared_gpu_device(vulkan_backend()); }

test::GpuValidationLog& validation_log() { return context().log; }

rhi::VulkanInterfaceOptions validation_options() { return test::vulkan_validation_options(validation_log()); }

void expect_no_validation_errors() {
    // take() also empties the log, so a message is reported by one test only.
    for (const std::string& error : validation_log().take()) ADD_FAILURE() << "Validation failure: " << error;
}

void VulkanTest::SetUp() {
    ASSERT_NE(test::shared_gpu_device(vulkan_backend()), nullptr);
    validation_log().take();
}

void VulkanTest::TearDown() { expect_no_validation_errors(); }

void VulkanTest::submit_and_wait() { context().submit_and_wait(); }

}  // namespace rhi_test

int main(int argc, char** argv) { return test::run_gpu_tests(argc, argv, new rhi_test::VulkanEnvironment()); }
