/*
 * Stands in for a graphics device without a GPU: the calls that create objects, fill descriptor
 * sets and record or submit commands become lines of text in the device's log. The device hands
 * out small objects, and those that log keep a reference to it, so it must outlive them. Commands
 * do no work, so buffer and texture memory is never changed by a draw, copy or clear; a test
 * judges the code under test by the order and wording of the log. Ray tracing pipelines and swap
 * chains come back null, while the other creation calls return a real object.
 */
#include "support/recording_render_device.hpp"

#include <algorithm>

#include <rhi/render_format.hpp>

namespace test {

namespace {

using std::to_string;

// These types add nothing to their interfaces. They exist so that the creation calls can return an
// object that is not null, which the caller owns and may pass back in.
class RecordingFormattedView : public rhi::RenderBufferFormattedView {};
class RecordingTextureView : public rhi::RenderTextureView {};
class RecordingFence : public rhi::RenderCommandFence {};
class RecordingSemaphore : public rhi::RenderCommandSemaphore {};
class RecordingSampler : public rhi::RenderSampler {};
class RecordingPipelineLayout : public rhi::RenderPipelineLayout {};
class RecordingAccelerationStructure : public rhi::RenderAccelerationStructure {};

// Keeps nothing of the shader code; the size in the creation call's log line is the one trace of
// it.
class RecordingShader : public rhi::RenderShader {
public:
    void stub_operation() override {}
};

// Serves for compute and graphics pipelines alike. Names are dropped, and program 0 is the answer
// for every name asked.
class RecordingPipeline : public rhi::RenderPipeline {
public:
    void set_name(const std::string&) const override {}
    uint32_t get_program(const std::string&) const override { return 0; }
};

// Logs the index of each binding and then forgets it: the bound resource is not stored, so a test
// can't ask the set later what it holds.
class RecordingDescriptorSet : public rhi::RenderDescriptorSet {
public:
    explicit RecordingDescriptorSet(RecordingRenderDevice& device) : device_(device) {}
    // The buffer, its size and its views stay out of the log, so binding another buffer at the
    // same index gives the same line.
    void set_buffer(uint32_t index, const rhi::RenderBuffer*, uint64_t, const rhi::BufferStructuredView*,
                    const rhi::RenderBufferFormattedView*) override {
        device_.record("descriptorSet.set_buffer " + to_string(index));
    }
    // Logged with the texture's name when it has one.
    void set_texture(uint32_t index, const rhi::RenderTexture* texture, rhi::TextureLayout,
                     const rhi::RenderTextureView*) override {
        // The cast yields null for a null texture as well as for one of another type, so both are
        // logged by index alone. A texture named "depth" at index 2 gives
        // "descriptorSet.set_texture 2 depth"; without a name the line ends at the 2, with no
        // trailing space.
        const auto* named = dynamic_cast<const RecordingTexture*>(texture);
        const std::string name = named != nullptr && !named->name.empty() ? " " + named->name : "";
        device_.record("descriptorSet.set_texture " + to_string(index) + name);
    }
    void set_sampler(uint32_t index, const rhi::RenderSampler*) override {
        device_.record("descriptorSet.set_sampler " + to_string(index));
    }
    void set_acceleration_structure(uint32_t index, const rhi::RenderAccelerationStructure*) override {
        device_.record("descriptorSet.set_acceleration_structure " + to_string(index));
    }

private:
    RecordingRenderDevice& device_;
};

// The size is 0 x 0 whatever the description said, so code that derives a viewport or scissor from
// the framebuffer gets an empty one here.
class RecordingFramebuffer : public rhi::RenderFramebuffer {
public:
    uint32_t get_width() const override { return 0; }
    uint32_t get_height() const override { return 0; }
};

// Each command is logged at the moment it is recorded, not when the queue executes the list. With
// several lists open, their lines therefore interleave in call order, and no line says which list
// it came from. The order of calls is not checked either: a draw outside begin and end is logged
// like any other.
class RecordingCommandList : public rhi::RenderCommandList {
public:
    explicit RecordingCommandList(RecordingRenderDevice& device) : d(device) {}
    void begin() override { d.record("commandList.begin"); }
    void end() override { d.record("commandList.end"); }
    // Buffers come first, then textures: two texture barriers alone give "commandList.barriers 0
    // 2". The stages and the barriers themselves are left out.
    void barriers(rhi::BarrierStages, const rhi::BufferBarrier*, uint32_t buffers, const rhi::TextureBarrier*,
                  uint32_t textures) override {
        d.record("commandList.barriers " + to_string(buffers) + " " + to_string(textures));
    }
    void dispatch(uint32_t x, uint32_t y, uint32_t z) override {
        d.record("commandList.dispatch " + to_string(x) + " " + to_string(y) + " " + to_string(z));
    }
    void trace_rays(uint32_t, uint32_t, uint32_t, rhi::BufferReference, const rhi::ShaderBindingGroupsInfo&) override {
        d.record("commandList.trace_rays");
    }
    // The first two arguments are logged and the last two dropped, so draws that differ just in
    // those look the same.
    void draw_instanced(uint32_t vertices, uint32_t instances, uint32_t, uint32_t) override {
        d.record("commandList.draw_instanced " + to_string(vertices) + " " + to_string(instances));
    }
    void draw_indexed_instanced(uint32_t indices, uint32_t instances, uint32_t, int32_t, uint32_t) override {
        d.record("commandList.draw_indexed_instanced " + to_string(indices) + " " + to_string(instances));
    }
    void set_pipeline(const rhi::RenderPipeline*) override { d.record("commandList.set_pipeline"); }
    void set_compute_pipeline_layout(const rhi::RenderPipelineLayout*) override {
        d.record("commandList.set_compute_pipeline_layout");
    }
    // The data pointer is never read; the size is all a test can check. The graphics and ray
    // tracing versions below do the same.
    void set_compute_push_constants(uint32_t, const void*, uint32_t, uint32_t size) override {
        d.record("commandList.set_compute_push_constants " + to_string(size));
    }
    void set_compute_descriptor_set(rhi::RenderDescriptorSet*, uint32_t set) override {
        d.record("commandList.set_compute_descriptor_set " + to_string(set));
    }
    void set_graphics_pipeline_layout(const rhi::RenderPipelineLayout*) override {
        d.record("commandList.set_graphics_pipeline_layout");
    }
    void set_graphics_push_constants(uint32_t, const void*, uint32_t, uint32_t size) override {
        d.record("commandList.set_graphics_push_constants " + to_string(size));
    }
    void set_graphics_descriptor_set(rhi::RenderDescriptorSet*, uint32_t set) override {
        d.record("commandList.set_graphics_descriptor_set " + to_string(set));
    }
    void set_graphics_root_descriptor(rhi::BufferReference, uint32_t index) override {
        d.record("commandList.set_graphics_root_descriptor " + to_string(index));
    }
    void set_raytracing_pipeline_layout(const rhi::RenderPipelineLayout*) override {
        d.record("commandList.set_raytracing_pipeline_layout");
    }
    void set_raytracing_push_constants(uint32_t, const void*, uint32_t, uint32_t size) override {
        d.record("commandList.set_raytracing_push_constants " + to_string(size));
    }
    void set_raytracing_descriptor_set(rhi::RenderDescriptorSet*, uint32_t set) override {
        d.record("commandList.set_raytracing_descriptor_set " + to_string(set));
    }
    void set_index_buffer(const rhi::IndexBufferView*) override { d.record("commandList.set_index_buffer"); }
    // The count of views is logged, not the slot they start at.
    void set_vertex_buffers(uint32_t, const rhi::VertexBufferView*, uint32_t count, const rhi::InputSlot*) override {
        d.record("commandList.set_vertex_buffers " + to_string(count));
    }
    void set_viewports(const rhi::Viewport*, uint32_t count) override {
        d.record("commandList.set_viewports " + to_string(count));
    }
    void set_scissors(const rhi::Rect*, uint32_t count) override {
        d.record("commandList.set_scissors " + to_string(count));
    }
    void set_framebuffer(const rhi::RenderFramebuffer*) override { d.record("commandList.set_framebuffer"); }
    void set_depth_bias(float, float, float) override { d.record("commandList.set_depth_bias"); }
    // With the count of rectangles (0: the whole attachment).
    void clear_color(uint32_t attachment, rhi::Color, const rhi::Rect*, uint32_t rects) override {
        d.record("commandList.clear_color " + to_string(attachment) + " " + to_string(rects));
    }
    // Which of depth and stencil is cleared does not show in the line, nor does the value; 0
    // rectangles are logged as 0.
    void clear_depth_stencil(bool, bool, float, uint8_t, const rhi::Rect*, uint32_t rects) override {
        d.record("commandList.clear_depth_stencil " + to_string(rects));
    }
    // No bytes move. A test that reads the destination's memory afterwards finds what was there
    // before the call.
    void copy_buffer_region(rhi::BufferReference, rhi::BufferReference, uint64_t size) override {
        d.record("commandList.copy_buffer_region " + to_string(size));
    }
    void copy_texture_region(const rhi::TextureCopyLocation&, const rhi::TextureCopyLocation&, uint32_t, uint32_t,
                             uint32_t, const rhi::Box*) override {
        d.record("commandList.copy_texture_region");
    }
    void copy_buffer(const rhi::RenderBuffer*, const rhi::RenderBuffer*) override { d.record("commandList.copy_buffer"); }
    void copy_texture(const rhi::RenderTexture*, const rhi::RenderTexture*) override {
        d.record("commandList.copy_texture");
    }
    void resolve_texture(const rhi::RenderTexture*, const rhi::RenderTexture*) override {
        d.record("commandList.resolve_texture");
    }
    void resolve_texture_region(const rhi::RenderTexture*, uint32_t, uint32_t, const rhi::RenderTexture*,
                                const rhi::Rect*, rhi::ResolveMode) override {
        d.record("commandList.resolve_texture_region");
    }
    void build_bottom_level_structure(const rhi::RenderAccelerationStructure*, rhi::BufferReference,
                                      const rhi::BottomLevelASBuildInfo&) override {
        d.record("commandList.build_bottom_level_structure");
    }
    void build_top_level_structure(const rhi::RenderAccelerationStructure*, rhi::BufferReference, rhi::BufferReference,
                                   const rhi::TopLevelASBuildInfo&) override {
        d.record("commandList.build_top_level_structure");
    }
    void discard_texture(const rhi::RenderTexture*) override { d.record("commandList.discard_texture"); }
    void reset_query_pool(const rhi::RenderQueryPool*, uint32_t, uint32_t count) override {
        d.record("commandList.reset_query_pool " + to_string(count));
    }
    // No time is stored, so the pool's results stay at zero after this.
    void write_timestamp(const rhi::RenderQueryPool*, uint32_t index) override {
        d.record("commandList.write_timestamp " + to_string(index));
    }

private:
    RecordingRenderDevice& d;
};

// Submission is a log line and nothing more. The lists were logged while they were recorded, so
// executing them adds their count and doesn't repeat their commands.
class RecordingCommandQueue : public rhi::RenderCommandQueue {
public:
    explicit RecordingCommandQueue(RecordingRenderDevice& device) : d(device) {}
    std::unique_ptr<rhi::RenderCommandList> create_command_list() override {
        d.record("queue.create_command_list");
        return std::make_unique<RecordingCommandList>(d);
    }
    // The attempt is logged before null is returned, so a test can still see that a swap chain was
    // asked for.
    std::unique_ptr<rhi::RenderSwapChain> create_swap_chain(const rhi::SwapChainDescription&) override {
        d.record("queue.create_swap_chain");
        return nullptr;  // no window here
    }
    // Semaphores and the fence are ignored; nothing is signalled.
    void execute_command_lists(const rhi::RenderCommandList* const*, uint32_t count, rhi::RenderCommandSemaphore* const*,
                               uint32_t, rhi::RenderCommandSemaphore* const*, uint32_t,
                               rhi::RenderCommandFence*) override {
        d.record("queue.execute_command_lists " + to_string(count));
    }
    // Returns at once. As no work is ever pending, code that waits for a frame to finish can't
    // hang here.
    void wait_for_command_fence(rhi::RenderCommandFence*) override { d.record("queue.wait_for_command_fence"); }

private:
    RecordingRenderDevice& d;
};

// Allocates through the device itself, so a buffer from a pool is logged as "device.create_buffer"
// exactly like one made directly, and its memory is not tied to the pool's lifetime.
class RecordingPool : public rhi::RenderPool {
public:
    explicit RecordingPool(RecordingRenderDevice& device) : d(device) {}
    std::unique_ptr<rhi::RenderBuffer> create_buffer(const rhi::BufferDescription& desc) override {
        return d.create_buffer(desc);
    }
    std::unique_ptr<rhi::RenderTexture> create_texture(const rhi::TextureDescription& desc) override {
        return d.create_texture(desc);
    }

private:
    RecordingRenderDevice& d;
};

// Holds one zero per query for good: query_results fetches nothing, so the difference between two
// timestamps is 0. The pointer from get_results is valid while the pool lives. None of these calls
// is logged.
class RecordingQueryPool : public rhi::RenderQueryPool {
public:
    explicit RecordingQueryPool(uint32_t count) : results_(count, 0) {}
    void query_results() override {}
    const uint64_t* get_results() const override { return results_.data(); }
    uint32_t get_count() const override { return static_cast<uint32_t>(results_.size()); }

private:
    std::vector<uint64_t> results_;
};

}  // namespace

// In the initialisers desc means the parameter, which hides the member of the same name.
RecordingBuffer::RecordingBuffer(RecordingRenderDevice& device, const rhi::BufferDescription& desc)
    : desc(desc), memory(desc.size), device_(device) {}

// The subresource and the range are ignored: the pointer is to the start of the memory even when a
// range begins further in. Repeated calls return the same pointer, and what is written through it
// stays there for the test to read.
void* RecordingBuffer::map(uint32_t, const rhi::Range*) {
    device_.record("buffer.map");
    return memory.data();
}

// There is nothing to flush or release; the memory and earlier pointers to it remain valid after
// this.
void RecordingBuffer::unmap(uint32_t, const rhi::Range*) { device_.record("buffer.unmap"); }

// The format's name is part of the line, so a test can tell views of different formats apart.
std::unique_ptr<rhi::RenderBufferFormattedView> RecordingBuffer::create_buffer_formatted_view(rhi::PixelFormat format) {
    device_.record(std::string("buffer.create_buffer_formatted_view ") + rhi::render_format_name(format));
    return std::make_unique<RecordingFormattedView>();
}

void RecordingBuffer::set_name(const std::string& newName) { name = newName; }

// The address is that of the host memory behind map, so distinct buffers with contents have
// distinct addresses. It can differ from run to run, which makes it unfit for an expected log
// line.
uint64_t RecordingBuffer::get_device_address() const { return reinterpret_cast<std::uintptr_t>(memory.data()); }

// A height or depth of 0 counts as 1, so that a texture with fewer dimensions still gets memory:
// 64 x 0 x 0 at 4 bytes per texel is 256. The width is widened to size_t first so that the whole
// product is computed in that type and not in 32 bits.
RecordingTexture::RecordingTexture(RecordingRenderDevice& device, const rhi::TextureDescription& desc)
    : desc(desc),
      memory(std::size_t{desc.width} * std::max(desc.height, 1u) * std::max(desc.depth, 1u) *
             rhi::render_format_size(desc.format)),
      device_(device) {}

std::unique_ptr<rhi::RenderTextureView> RecordingTexture::create_texture_view(const rhi::TextureViewDescription&) {
    device_.record("texture.create_texture_view");
    return std::make_unique<RecordingTextureView>();
}

// Not logged itself, but set_texture reads the name when it binds; a name given after the binding
// doesn't appear in that line.
void RecordingTexture::set_name(const std::string& newName) { name = newName; }

RecordingRenderDevice::RecordingRenderDevice() { description.name = "Recording device"; }

std::unique_ptr<rhi::RenderDescriptorSet> RecordingRenderDevice::create_descriptor_set(
    const rhi::DescriptorSetDescription&) {
    record("device.create_descriptor_set");
    return std::make_unique<RecordingDescriptorSet>(*this);
}

// The code is neither read nor checked, so a test may pass any bytes; the size tells shaders apart
// in the log.
std::unique_ptr<rhi::RenderShader> RecordingRenderDevice::create_shader(const void*, uint64_t size, const char*,
                                                                        rhi::ShaderFormat) {
    record("device.create_shader " + to_string(size));
    return std::make_unique<RecordingShader>();
}

std::unique_ptr<rhi::RenderSampler> RecordingRenderDevice::create_sampler(const rhi::SamplerDescription&) {
    record("device.create_sampler");
    return std::make_unique<RecordingSampler>();
}

std::unique_ptr<rhi::RenderPipeline> RecordingRenderDevice::create_compute_pipeline(
    const rhi::ComputePipelineDescription&) {
    record("device.create_compute_pipeline");
    return std::make_unique<RecordingPipeline>();
}

std::unique_ptr<rhi::RenderPipeline> RecordingRenderDevice::create_graphics_pipeline(
    const rhi::GraphicsPipelineDescription&) {
    record("device.create_graphics_pipeline");
    return std::make_unique<RecordingPipeline>();
}

// Unlike the compute and graphics versions this returns null, so a caller must check the result
// before using it.
std::unique_ptr<rhi::RenderPipeline> RecordingRenderDevice::create_raytracing_pipeline(
    const rhi::RaytracingPipelineDescription&, const rhi::RenderPipeline*) {
    record("device.create_raytracing_pipeline");
    return nullptr;  // no ray tracing here
}

std::unique_ptr<rhi::RenderCommandQueue> RecordingRenderDevice::create_command_queue(rhi::CommandListType) {
    record("device.create_command_queue");
    return std::make_unique<RecordingCommandQueue>(*this);
}

// Pools come through here too, so this line counts every buffer, however it was made. The size
// comes before the flags, which lets a test match on the size by prefix.
std::unique_ptr<rhi::RenderBuffer> RecordingRenderDevice::create_buffer(const rhi::BufferDescription& desc) {
    record("device.create_buffer " + to_string(desc.size) + " flags " + to_string(desc.flags));
    return std::make_unique<RecordingBuffer>(*this, desc);
}

// A texture of 64 by 32 gives "device.create_texture 64x32"; its depth and format are not in the
// line. Textures from a pool are logged here as well.
std::unique_ptr<rhi::RenderTexture> RecordingRenderDevice::create_texture(const rhi::TextureDescription& desc) {
    record("device.create_texture " + to_string(desc.width) + "x" + to_string(desc.height));
    return std::make_unique<RecordingTexture>(*this, desc);
}

std::unique_ptr<rhi::RenderAccelerationStructure> RecordingRenderDevice::create_acceleration_structure(
    const rhi::AccelerationStructureDescription&) {
    record("device.create_acceleration_structure");
    return std::make_unique<RecordingAccelerationStructure>();
}

std::unique_ptr<rhi::RenderPool> RecordingRenderDevice::create_pool(const rhi::PoolDescription&) {
    record("device.create_pool");
    return std::make_unique<RecordingPool>(*this);
}

std::unique_ptr<rhi::RenderPipelineLayout> RecordingRenderDevice::create_pipeline_layout(
    const rhi::PipelineLayoutDescription&) {
    record("device.create_pipeline_layout");
    return std::make_unique<RecordingPipelineLayout>();
}

std::unique_ptr<rhi::RenderCommandFence> RecordingRenderDevice::create_command_fence() {
    record("device.create_command_fence");
    return std::make_unique<RecordingFence>();
}

std::unique_ptr<rhi::RenderCommandSemaphore> RecordingRenderDevice::create_command_semaphore() {
    record("device.create_command_semaphore");
    return std::make_unique<RecordingSemaphore>();
}

std::unique_ptr<rhi::RenderFramebuffer> RecordingRenderDevice::create_framebuffer(const rhi::FramebufferDescription&) {
    record("device.create_framebuffer");
    return std::make_unique<RecordingFramebuffer>();
}

// The count fixes the length of the results array for the pool's whole life.
std::unique_ptr<rhi::RenderQueryPool> RecordingRenderDevice::create_query_pool(uint32_t queryCount) {
    record("device.create_query_pool " + to_string(queryCount));
    return std::make_unique<RecordingQueryPool>(queryCount);
}

// The info structure is left as the caller passed it, so sizes read from it afterwards are the
// caller's own initial values. The same holds for the two calls below.
void RecordingRenderDevice::set_bottom_level_build_info(rhi::BottomLevelASBuildInfo&, const rhi::BottomLevelASMesh*,
                                                        uint32_t, bool, bool) {
    record("device.set_bottom_level_build_info");
}

void RecordingRenderDevice::set_top_level_build_info(rhi::TopLevelASBuildInfo&, const rhi::TopLevelASInstance*,
                                                     uint32_t, bool, bool) {
    record("device.set_top_level_build_info");
}

void RecordingRenderDevice::set_shader_binding_table_info(rhi::ShaderBindingTableInfo&, const rhi::ShaderBindingGroups&,
                                                          const rhi::RenderPipeline*, rhi::RenderDescriptorSet* const*,
                                                          uint32_t) {
    record("device.set_shader_binding_table_info");
}

// A mask with bits 1 and 4 set (value 5), the same for every format. The query leaves no line in
// the log.
uint32_t RecordingRenderDevice::get_sample_counts(rhi::PixelFormat) const { return 1u | 4u; }

// Counts the logged calls that begin with the prefix, holding the lock for the whole scan. Names
// that extend one another are counted together: "commandList.copy_buffer" also counts
// "commandList.copy_buffer_region", and "device.create_buffer 64" also counts a size of 640, which
// a space after the 64 prevents. An empty prefix counts every call.
std::size_t RecordingRenderDevice::count(const std::string& prefix) const {
    std::lock_guard lock(callsMutex);
    return static_cast<std::size_t>(std::count_if(calls.begin(), calls.end(), [&](const std::string& call) {
        // compare looks at no more than prefix.size() characters of the call; a call shorter than
        // the prefix compares unequal and isn't counted.
        return call.compare(0, prefix.size(), prefix) == 0;
    }));
}

}  // namespace test
