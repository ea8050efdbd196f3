#include <gtest/gtest.h>

#include "support/gpu_device.hpp"

int main(int argc, char** argv) {
    test::select_software_vulkan_driver();
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    test::release_shared_gpu_devices();
    return result;
}
