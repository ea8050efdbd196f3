#pragma once

// The back-end-neutral GPU suite: every test runs once per back end of gpu_backends() and checks
// only what the interface lets a caller observe (read-back bytes, pixels, fences).

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "rhi/render_interface.hpp"
#include "support/gpu_device.hpp"

extern const uint32_t fill_buffer_spirv[];
extern const size_t fill_buffer_spirv_size;

namespace conformance {

class GpuTest : public ::testing::TestWithParam<test::GpuBackend> {
protected:
    void SetUp() override;
    void TearDown() override;

    rhi::RenderDevice& device() { return *gpu_->device; }
    rhi::RenderCommandQueue& queue() { return *gpu_->queue; }
    rhi::RenderCommandList& list() { return *gpu_->list; }
    void submit_and_wait() { gpu_->submit_and_wait(); }

    // The fill shader in the back end's format; null (and the test skipped by the caller) where
    // this build has no blob of that format.
    std::unique_ptr<rhi::RenderShader> fill_shader();

private:
    test::GpuDevice* gpu_ = nullptr;
};

}  // namespace conformance
