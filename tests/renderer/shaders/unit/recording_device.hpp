/*
 * Lets code that builds shaders, samplers, layouts and pipelines run without a GPU, so that a test
 * can inspect the requests afterwards. RecordingInterface supplies the shader format and
 * RecordingDevice does the creating, writing each request into the Recording it owns. Kinds of
 * object that are not recorded come back as null. Created objects report their own destruction to
 * that Recording, so the device must be destroyed after them.
 */
#pragma once

// A render interface and device that create inert objects and record what they were asked for:
// shaders (bytecode, entry point, format), samplers, layouts (with their immutable samplers) and
// pipelines (layout, shaders, targets, multisampling), and which objects are alive.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "rhi/render_interface.hpp"

namespace opal_test {

// Map entries are not erased when their object is destroyed, so finding an address in a map does
// not show that the object still exists; alive does. At rest, created equals destroyed plus the
// size of alive: 5 created and 2 destroyed leave 3 serials.
struct Recording {
    struct Shader {
        // Not owned: this is the address passed to create_shader, which a test can compare with
        // the bytecode it expects.
        const void* data;
        uint64_t size;
        std::string entry;
        rhi::ShaderFormat format;
    };
    struct Layout {
        std::vector<std::vector<rhi::DescriptorRange>> sets;  // immutableSampler pointers not kept
        // Has the same shape as sets, with null where a range has no immutable sampler.
        std::vector<std::vector<const rhi::RenderSampler*>> immutableSamplers;  // per set and range
        std::vector<rhi::PushConstantRange> pushConstants;
    };
    // A graphics pipeline fills vertex, pixel and desc and leaves compute null; a compute pipeline
    // fills only layout and compute. The pointers own nothing and serve as keys into the maps
    // below.
    struct Pipeline {
        const rhi::RenderPipelineLayout* layout = nullptr;
        const rhi::RenderShader* vertex = nullptr;
        const rhi::RenderShader* pixel = nullptr;
        const rhi::RenderShader* compute = nullptr;
        bool graphics = false;
        // Meaningful only when graphics is true; otherwise it keeps its default values.
        rhi::GraphicsPipelineDescription desc;
    };
    std::map<const rhi::RenderShader*, Shader> shaders;
    std::map<const rhi::RenderSampler*, rhi::SamplerDescription> samplers;
    std::map<const rhi::RenderPipelineLayout*, Layout> layouts;
    std::map<const rhi::RenderPipeline*, Pipeline> pipelines;
    std::set<uint64_t> alive;  // serial numbers of the objects alive (addresses are reused)
    uint64_t created = 0;
    uint64_t destroyed = 0;
};

class RecordingDevice;

// Reports the shader format it was constructed with, so one test can run once per format. It
// cannot make a device: create_device returns null, and a RecordingDevice is constructed directly.
class RecordingInterface : public rhi::RenderInterface {
public:
    explicit RecordingInterface(rhi::ShaderFormat format) { capabilities.shaderFormat = format; }
    std::unique_ptr<rhi::RenderDevice> create_device(const std::string&) override { return nullptr; }
    const std::vector<std::string>& get_device_names() const override { return names; }
    const rhi::InterfaceCapabilities& get_capabilities() const override { return capabilities; }

    // Public, so a test can change what is reported after construction; get_capabilities returns a
    // reference to this same object.
    rhi::InterfaceCapabilities capabilities;
    std::vector<std::string> names;
};

// Only create_shader, create_sampler, create_pipeline_layout and the compute and graphics pipeline
// calls yield objects. The other creators return null and leave no trace in the recording, so code
// run against this device must not use their results.
class RecordingDevice : public rhi::RenderDevice {
public:
    // Live objects hold a reference to this member, so the device must stay at one address while
    // any of them exists.
    Recording recording;
    // Set by the test before the code under test reads it, for example to turn ray tracing on or
    // off.
    rhi::DeviceCapabilities capabilities;
    rhi::DeviceDescription description;

    std::unique_ptr<rhi::RenderDescriptorSet> create_descriptor_set(const rhi::DescriptorSetDescription&) override {
        return nullptr;
    }
    std::unique_ptr<rhi::RenderShader> create_shader(const void* data, uint64_t size, const char* entryPointName,
                                                     rhi::ShaderFormat format) override;
    std::unique_ptr<rhi::RenderSampler> create_sampler(const rhi::SamplerDescription& desc) override;
    std::unique_ptr<rhi::RenderPipeline> create_compute_pipeline(const rhi::ComputePipelineDescription& desc) override;
    std::unique_ptr<rhi::RenderPipeline> create_graphics_pipeline(const rhi::GraphicsPipelineDescription& desc) override;
    // Null even if capabilities reports ray tracing, and not counted in created.
    std::unique_ptr<rhi::RenderPipeline> create_raytracing_pipeline(const rhi::RaytracingPipelineDescription&,
                                                                    const rhi::RenderPipeline*) override {
        return nullptr;
    }
    std::unique_ptr<rhi::RenderCommandQueue> create_command_queue(rhi::CommandListType) override { return nullptr; }
    std::unique_ptr<rhi::RenderBuffer> create_buffer(const rhi::BufferDescription&) override { return nullptr; }
    std::unique_ptr<rhi::RenderTexture> create_texture(const rhi::TextureDescription&) override { return nullptr; }
    std::unique_ptr<rhi::RenderAccelerationStructure> create_acceleration_structure(
        const rhi::AccelerationStructureDescription&) override {
        return nullptr;
    }
    std::unique_ptr<rhi::RenderPool> create_pool(const rhi::PoolDescription&) override { return nullptr; }
    std::unique_ptr<rhi::RenderPipelineLayout> create_pipeline_layout(const rhi::PipelineLayoutDescription& desc) override;
    std::unique_ptr<rhi::RenderCommandFence> create_command_fence() override { return nullptr; }
    std::unique_ptr<rhi::RenderCommandSemaphore> create_command_semaphore() override { return nullptr; }
    std::unique_ptr<rhi::RenderFramebuffer> create_framebuffer(const rhi::FramebufferDescription&) override {
        return nullptr;
    }
    std::unique_ptr<rhi::RenderQueryPool> create_query_pool(uint32_t) override { return nullptr; }
    // The build info is left as the caller passed it, so no sizes can be read from it afterwards.
    void set_bottom_level_build_info(rhi::BottomLevelASBuildInfo&, const rhi::BottomLevelASMesh*, uint32_t, bool,
                                     bool) override {}
    void set_top_level_build_info(rhi::TopLevelASBuildInfo&, const rhi::TopLevelASInstance*, uint32_t, bool,
                                  bool) override {}
    void set_shader_binding_table_info(rhi::ShaderBindingTableInfo&, const rhi::ShaderBindingGroups&,
                                       const rhi::RenderPipeline*, rhi::RenderDescriptorSet* const*,
                                       uint32_t) override {}
    const rhi::DeviceCapabilities& get_capabilities() const override { return capabilities; }
    const rhi::DeviceDescription& get_description() const override { return description; }
    // A bit mask with the value 15: 1, 2, 4 and 8 samples are reported for every pixel format, so
    // a check for sample support passes for these counts.
    uint32_t get_sample_counts(rhi::PixelFormat) const override { return 1 | 2 | 4 | 8; }
    bool stub_operation_a() override { return false; }
    bool stub_operation_b() override { return false; }
    bool is_device_lost() const override { return false; }
};

}  // namespace opal_test
