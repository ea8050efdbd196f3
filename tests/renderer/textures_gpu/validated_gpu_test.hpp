#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/gpu_device.hpp"

namespace test {

// A test on the process's shared lavapipe device: validation messages logged while it runs fail it.
template <typename Base = ::testing::Test>
class ValidatedGpuTest : public Base {
protected:
    void SetUp() override {
        gpu = shared_gpu_device(gpu_backends().front());
        ASSERT_NE(gpu, nullptr) << "no GPU device";
        gpu->log.take();
    }
    void TearDown() override {
        if (gpu == nullptr) return;
        for (const std::string& failure : gpu->log.take()) ADD_FAILURE() << "Validation failure: " << failure;
    }

    GpuDevice* gpu = nullptr;
};

}  // namespace test
