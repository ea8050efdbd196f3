/*
 * Keeps the calls made on a GPU interface as strings in one vector, so that a test can run
 * rendering code and then check what was called and how often. The device hands out the other
 * objects, and its buffers and textures hold a reference back to it. Entries go in through record,
 * which takes the mutex first. Capabilities and description are public members that the getters
 * return by reference, so a test can set them before the code under test asks.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <rhi/render_interface.hpp>

// A recording back end of the GPU interface for tests that need no GPU: buffers and textures are
// host memory, and every call on the device, its queues and command lists is appended to one log
// as "object.call" text (with the main sizes where they matter). Single-threaded use, except that
// record and count may be called from any thread (the log has its own lock).
namespace test {

// Declared early because the buffer and texture classes name the device by reference before its
// definition.
class RecordingRenderDevice;

class RecordingBuffer : public rhi::RenderBuffer {
public:
    RecordingBuffer(RecordingRenderDevice& device, const rhi::BufferDescription& desc);
    void* map(uint32_t subresource, const rhi::Range* readRange) override;
    void unmap(uint32_t subresource, const rhi::Range* writtenRange) override;
    std::unique_ptr<rhi::RenderBufferFormattedView> create_buffer_formatted_view(rhi::PixelFormat format) override;
    void set_name(const std::string& name) override;
    uint64_t get_device_address() const override;

    // Held by value, so it stays readable after the caller's own description object is gone.
    rhi::BufferDescription desc;
    // A pointer into this storage stays good only while the vector is neither reallocated nor
    // destroyed.
    std::vector<std::uint8_t> memory;
    std::string name;

private:
    // A reference without ownership: the device has to outlive each use of it made through this
    // buffer.
    RecordingRenderDevice& device_;
};

class RecordingTexture : public rhi::RenderTexture {
public:
    RecordingTexture(RecordingRenderDevice& device, const rhi::TextureDescription& desc);
    std::unique_ptr<rhi::RenderTextureView> create_texture_view(const rhi::TextureViewDescription& desc) override;
    void set_name(const std::string& name) override;

    rhi::TextureDescription desc;
    std::vector<std::uint8_t> memory;
    std::string name;

private:
    RecordingRenderDevice& device_;
};

class RecordingRenderDevice : public rhi::RenderDevice {
public:
    RecordingRenderDevice();

    // Ownership passes to the caller with the returned pointer; the device has no member that
    // lists what it made.
    std::unique_ptr<rhi::RenderDescriptorSet> create_descriptor_set(const rhi::DescriptorSetDescription& desc) override;
    std::unique_ptr<rhi::RenderShader> create_shader(const void* data, uint64_t size, const char* entryPointName,
                                                     rhi::ShaderFormat format) override;
    std::unique_ptr<rhi::RenderSampler> create_sampler(const rhi::SamplerDescription& desc) override;
    std::unique_ptr<rhi::RenderPipeline> create_compute_pipeline(const rhi::ComputePipelineDescription& desc) override;
    std::unique_ptr<rhi::RenderPipeline> create_graphics_pipeline(const rhi::GraphicsPipelineDescription& desc) override;
    std::unique_ptr<rhi::RenderPipeline> create_raytracing_pipeline(const rhi::RaytracingPipelineDescription& desc,
                                                                    const rhi::RenderPipeline* previousPipeline) override;
    std::unique_ptr<rhi::RenderCommandQueue> create_command_queue(rhi::CommandListType type) override;
    std::unique_ptr<rhi::RenderBuffer> create_buffer(const rhi::BufferDescription& desc) override;
    std::unique_ptr<rhi::RenderTexture> create_texture(const rhi::TextureDescription& desc) override;
    std::unique_ptr<rhi::RenderAccelerationStructure> create_acceleration_structure(
        const rhi::AccelerationStructureDescription& desc) override;
    std::unique_ptr<rhi::RenderPool> create_pool(const rhi::PoolDescription& desc) override;
    std::unique_ptr<rhi::RenderPipelineLayout> create_pipeline_layout(const rhi::PipelineLayoutDescription& desc) override;
    std::unique_ptr<rhi::RenderCommandFence> create_command_fence() override;
    std::unique_ptr<rhi::RenderCommandSemaphore> create_command_semaphore() override;
    std::unique_ptr<rhi::RenderFramebuffer> create_framebuffer(const rhi::FramebufferDescription& desc) override;
    std::unique_ptr<rhi::RenderQueryPool> create_query_pool(uint32_t queryCount) override;
    void set_bottom_level_build_info(rhi::BottomLevelASBuildInfo& buildInfo, const rhi::BottomLevelASMesh* meshes,
                                     uint32_t meshCount, bool preferFastBuild, bool preferFastTrace) override;
    void set_top_level_build_info(rhi::TopLevelASBuildInfo& buildInfo, const rhi::TopLevelASInstance* instances,
                                  uint32_t instanceCount, bool preferFastBuild, bool preferFastTrace) override;
    void set_shader_binding_table_info(rhi::ShaderBindingTableInfo& tableInfo, const rhi::ShaderBindingGroups& groups,
                                       const rhi::RenderPipeline* pipeline,
                                       rhi::RenderDescriptorSet* const* descriptorSets,
                                       uint32_t descriptorSetCount) override;
    // Returns the member itself, so a later change to capabilities shows through references handed
    // out earlier.
    const rhi::DeviceCapabilities& get_capabilities() const override { return capabilities; }
    const rhi::DeviceDescription& get_description() const override { return description; }
    uint32_t get_sample_counts(rhi::PixelFormat format) const override;
    // Answers a fixed false without calling record, so this call leaves no entry in the log.
    bool stub_operation_a() override { return false; }
    bool stub_operation_b() override { return false; }
    bool is_device_lost() const override { return false; }

    // The string is taken by value and moved into the log, which saves a copy for temporaries. The
    // lock lasts until the return, so calls from several threads are appended one after another.
    void record(std::string call) {
        std::lock_guard lock(callsMutex);
        calls.push_back(std::move(call));
    }
    // The number of logged calls that start with the given text.
    std::size_t count(const std::string& prefix) const;

    rhi::DeviceCapabilities capabilities;
    rhi::DeviceDescription description;
    // Entries stand in the order in which record took the lock. Reading the vector directly takes
    // no lock, so do that once no other thread can still record.
    std::vector<std::string> calls;
    // Mutable so that a const method such as count can lock it.
    mutable std::mutex callsMutex;
};

}  // namespace test
