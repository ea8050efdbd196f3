#pragma once

// A validated GPU device for tests, from any back end this build can run. The validation layer's
// errors and warnings are collected and fail the test that caused them; synchronization
// validation is on. The GPU interface, renderer and shader tests share it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "rhi/render_interface.hpp"
#include "support/software_driver.hpp"

namespace testing {
class Environment;
}

namespace test {

// What the validation layer reported, in order. Written by the layer's callback (any thread),
// taken by the test thread.
class GpuValidationLog {
public:
    void add(const std::string& message);
    std::vector<std::string> take();

private:
    std::mutex mutex_;
    std::vector<std::string> failures_;
};

// One back end: its name (a test-name suffix), the shader format it consumes, and its factory:
// an interface with validation reporting into the log, or null when the back end cannot start
// on this machine. The factory reads ZENTO_PIPELINE_CACHE for a pipeline cache file.
struct GpuBackend {
    const char* name;
    rhi::ShaderFormat shaderFormat;
    std::unique_ptr<rhi::RenderInterface> (*create)(GpuValidationLog& log);
};

// The back ends this build tests. Here: Vulkan, on lavapipe.
const std::vector<GpuBackend>& gpu_backends();

// Makes lavapipe the only Vulkan driver unless the environment names one, so that no other
// driver's messages interfere, and tunes it for the tests' work (tune_software_driver). Call from
// main, before any interface is created.
void select_software_vulkan_driver(SoftwareDriverWork work = SoftwareDriverWork::kCompileBound);

// The main of a GPU test program: selects the software driver, runs every test with environment
// (when given; GoogleTest owns it) and then releases the shared devices. Returns the tests' status.
int run_gpu_tests(int argc, char** argv, ::testing::Environment* environment = nullptr);

// An interface, its default device, a direct queue with one command list and a fence.
struct GpuDevice {
    GpuValidationLog log;
    std::unique_ptr<rhi::RenderInterface> renderInterface;
    std::unique_ptr<rhi::RenderDevice> device;
    std::unique_ptr<rhi::RenderCommandQueue> queue;
    std::unique_ptr<rhi::RenderCommandList> list;
    std::unique_ptr<rhi::RenderCommandFence> fence;

    // Ends the list, submits it with the fence and waits for the fence.
    void submit_and_wait();
};

// A device of a back end of its own, made as the shared one is, for a test that must not leave the
// shared one changed (a lost device); null when the back end cannot start.
std::unique_ptr<GpuDevice> make_gpu_device(const GpuBackend& backend);

// The device of a back end shared by every test of the process (device creation and pipeline
// compilation are paid once), made on first use; null when the back end cannot start. The test
// thread only. release_shared_gpu_devices destroys them (a test environment's TearDown).
GpuDevice* shared_gpu_device(const GpuBackend& backend);
void release_shared_gpu_devices();

// A compute pipeline over a shader with its layout: one descriptor set of the given ranges and
// one compute push-constant range of push_bytes. set_desc (pointing into ranges) stays valid for
// creating descriptor sets as long as the program lives.
struct ComputeProgram {
    std::vector<rhi::DescriptorRange> ranges;
    rhi::DescriptorSetDescription set_desc;
    std::unique_ptr<rhi::RenderPipelineLayout> layout;
    std::unique_ptr<rhi::RenderPipeline> pipeline;
};
// Records an RGBA8 upload of a whole 2D texture from a tightly packed buffer: a copy-destination
// barrier, then the copy. The texture is left in the copy-destination layout.
void record_rgba8_upload(rhi::RenderCommandList& list, rhi::RenderTexture& texture, rhi::RenderBuffer& upload,
                         uint32_t width, uint32_t height);

ComputeProgram make_compute_program(rhi::RenderDevice& device, const rhi::RenderShader& shader,
                                    std::vector<rhi::DescriptorRange> ranges, uint32_t push_bytes);

}  // namespace test
