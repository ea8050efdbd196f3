/*
 * Runs a GPU test program, choosing the driver before a test can create a device and freeing
 * shared devices before static destruction.
 */
#include <gtest/gtest.h>

#include "support/gpu_device.hpp"

namespace test {

int run_gpu_tests(int argc, char** argv, ::testing::Environment* environment) {
    select_software_vulkan_driver();
    ::testing::InitGoogleTest(&argc, argv);
    if (environment != nullptr) ::testing::AddGlobalTestEnvironment(environment);
    const int result = RUN_ALL_TESTS();
    release_shared_gpu_devices();
    return result;
}

}  // namespace test
