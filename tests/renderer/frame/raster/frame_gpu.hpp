#pragma once

// The GPU of opal_frame_tests: the shared validated lavapipe device (tests/support/gpu_device),
// the shader library's samplers, and one raster shader cache set up on it (its uber shader
// joined), made once per process. Any validation message fails the running test.

#include <gtest/gtest.h>

#include <memory>

#include "opal/raster_shader_cache.hpp"
#include "opal/shader_library.hpp"
#include "support/gpu_device.hpp"

namespace frame_test {

test::GpuDevice& gpu();
Opal::ShaderLibrary& library();
// Set up with one sample on the shared device.
Opal::RasterShaderCache& cache();

class GpuTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

}  // namespace frame_test
