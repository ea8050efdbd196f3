/*
 * Lets a renderer drive a graphics API through base-class pointers, with each back end supplying
 * the derived classes. Control starts at the interface, which creates a device; the device creates
 * resources, pipelines, pools and command queues; a queue creates command lists and swap chains.
 * Work is recorded into a list, handed to its queue, and followed through fences on the CPU side
 * and semaphores between GPU steps. The classes share no state here, so whatever ties one call to
 * the next, such as a bound layout, lives in the derived objects.
 */
#pragma once

// The render-interface contract: twenty abstract classes whose virtual operations
// are declared in slot order (slot 0 is the destructor). They hold no state of their own.
//
// Ownership: every create_* returns a sole owner (std::unique_ptr). Objects made by a device
// must be destroyed before it; a device before its interface. Arguments are borrowed for the
// call unless a Part says they are recorded by pointer.
//
// Failures of the graphics API are printed on stderr ("vkCreateDevice failed with error code
// 0x%X.\n"); the object is still returned and then holds no API object. create_device and the
// factories return null instead.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rhi/render_types.hpp"

namespace rhi {

// These names let signatures mention a class ahead of its body. In this header the query pool
// depends on it: the command list's reset and timestamp operations name it before it is defined.
class RenderDevice;
class RenderCommandList;
class RenderCommandQueue;
class RenderCommandFence;
class RenderCommandSemaphore;
class RenderDescriptorSet;
class RenderFramebuffer;
class RenderPool;
class RenderQueryPool;
class RenderSwapChain;

// An opaque handle: callers can only own it and hand it back through a descriptor set's
// set_buffer. The virtual destructor is what lets a unique_ptr to this base destroy the back end's
// derived object correctly.
class RenderBufferFormattedView {
public:
    virtual ~RenderBufferFormattedView() = default;
};

class RenderBuffer {
public:
    virtual ~RenderBuffer() = default;
    // The range is passed by pointer so that null stays distinct from an empty range, a difference
    // Direct3D 12 gives meaning to when mapping. The default arguments come from the static type
    // of the call, so an override that declares other defaults does not change calls made through
    // this base.
    virtual void* map(uint32_t subresource = 0, const Range* readRange = nullptr) = 0;  // 1
    virtual void unmap(uint32_t subresource = 0, const Range* writtenRange = nullptr) = 0;  // 2
    // The caller owns the returned view and the buffer keeps no ownership of it. The view fixes
    // the format, so reading the same buffer in two formats takes two views.
    virtual std::unique_ptr<RenderBufferFormattedView> create_buffer_formatted_view(PixelFormat format) = 0;  // 3
    virtual void set_name(const std::string& name) = 0;  // 4
    virtual uint64_t get_device_address() const = 0;  // 5
};

class RenderTextureView {
public:
    virtual ~RenderTextureView() = default;
};

// A texture offers no map operation, unlike a buffer, so its contents are reached through recorded
// copies, for example copy_texture_region with a buffer on the other side.
class RenderTexture {
public:
    virtual ~RenderTexture() = default;
    virtual std::unique_ptr<RenderTextureView> create_texture_view(const TextureViewDescription& desc) = 0;  // 1
    virtual void set_name(const std::string& name) = 0;  // 2
};

// Holds the result of a build but cannot build itself: the device fills a build info, a command
// list records the build into this object, and a descriptor set then exposes it to shaders.
class RenderAccelerationStructure {
public:
    virtual ~RenderAccelerationStructure() = default;
};

class RenderDescriptorSet {
public:
    virtual ~RenderDescriptorSet() = default;
    // 1: size 0 means the whole buffer; a null buffer writes nothing.
    virtual void set_buffer(uint32_t descriptorIndex, const RenderBuffer* buffer, uint64_t bufferSize = 0,
                            const BufferStructuredView* bufferStructuredView = nullptr,
                            const RenderBufferFormattedView* bufferFormattedView = nullptr) = 0;
    // 2: a null view uses the texture's default view; a null texture writes nothing.
    virtual void set_texture(uint32_t descriptorIndex, const RenderTexture* texture, TextureLayout textureLayout,
                             const RenderTextureView* textureView = nullptr) = 0;
    virtual void set_sampler(uint32_t descriptorIndex, const RenderSampler* sampler) = 0;  // 3
    virtual void set_acceleration_structure(uint32_t descriptorIndex,
                                            const RenderAccelerationStructure* accelerationStructure) = 0;  // 4
};

class RenderShader {
public:
    virtual ~RenderShader() = default;
    // Keeps slot 1 occupied. It is still pure, so a back end's shader class must define it before
    // it can be instantiated.
    virtual void stub_operation() = 0;  // 1: no effect
};

class RenderSampler {
public:
    virtual ~RenderSampler() = default;
};

class RenderPipeline {
public:
    virtual ~RenderPipeline() = default;
    // Const, unlike the set_name of buffers and textures, so a pipeline held by const pointer can
    // be named. An override has to repeat the const; without it the function is a different one
    // and the derived class stays abstract.
    virtual void set_name(const std::string& name) const = 0;  // 1
    // Because compute and graphics pipelines answer 0 for whatever name is asked, a 0 from them
    // says nothing about whether the name exists.
    virtual uint32_t get_program(const std::string& name) const = 0;  // 2: 0 for compute and graphics
};

class RenderPipelineLayout {
public:
    virtual ~RenderPipelineLayout() = default;
};

// Has no operations of its own: a queue signals it through execute_command_lists and waits for it
// through wait_for_command_fence.
class RenderCommandFence {
public:
    virtual ~RenderCommandFence() = default;
};

class RenderCommandSemaphore {
public:
    virtual ~RenderCommandSemaphore() = default;
};

class RenderFramebuffer {
public:
    virtual ~RenderFramebuffer() = default;
    virtual uint32_t get_width() const = 0;  // 1
    virtual uint32_t get_height() const = 0;  // 2
};

// Records work that runs only once a queue executes the list. As in Vulkan and Direct3D 12,
// recording happens between begin and end, and the buffers, textures and other objects named by
// the commands must outlive the GPU's use of them, even though argument structures are borrowed
// just for the call. Reusing the list has to wait until its submission has finished, which the
// fence given at submission shows.
class RenderCommandList {
public:
    virtual ~RenderCommandList() = default;
    virtual void begin() = 0;  // 1
    virtual void end() = 0;  // 2
    // One stages value covers both arrays, so transitions that need different stages take separate
    // calls.
    virtual void barriers(BarrierStages stages, const BufferBarrier* bufferBarriers, uint32_t bufferBarriersCount,
                          const TextureBarrier* textureBarriers, uint32_t textureBarriersCount) = 0;  // 3
    // The counts are thread groups, not threads. With a shader whose group is 8 by 8, a 1920 by
    // 1080 image needs 240 by 135 groups; a width of 1921 needs 241, so the division must round
    // up.
    virtual void dispatch(uint32_t threadGroupCountX, uint32_t threadGroupCountY, uint32_t threadGroupCountZ) = 0;  // 4
    virtual void trace_rays(uint32_t width, uint32_t height, uint32_t depth, BufferReference shaderBindingTable,
                            const ShaderBindingGroupsInfo& shaderBindingGroupsInfo) = 0;  // 5
    virtual void draw_instanced(uint32_t vertexCountPerInstance, uint32_t instanceCount, uint32_t startVertexLocation,
                                uint32_t startInstanceLocation) = 0;  // 6
    // The start index counts indices, not bytes, and the signed base is added to each index after
    // it is read: index 5 with base 100 fetches vertex 105. Several meshes can so share one vertex
    // buffer while keeping indices that start at 0.
    virtual void draw_indexed_instanced(uint32_t indexCountPerInstance, uint32_t instanceCount,
                                        uint32_t startIndexLocation, int32_t baseVertexLocation,
                                        uint32_t startInstanceLocation) = 0;  // 7
    // One entry point takes all pipeline kinds, whereas layouts, push constants and descriptor
    // sets have separate operations for compute, graphics and ray tracing.
    virtual void set_pipeline(const RenderPipeline* pipeline) = 0;  // 8
    // Set the layout before the push constants and descriptor sets of the same kind. Those calls
    // pass just a range or set index and no layout, so the index has meaning only against the
    // layout already bound.
    virtual void set_compute_pipeline_layout(const RenderPipelineLayout* pipelineLayout) = 0;  // 9
    virtual void set_compute_push_constants(uint32_t rangeIndex, const void* data, uint32_t offset = 0,
                                            uint32_t size = 0) = 0;  // 10
    virtual void set_compute_descriptor_set(RenderDescriptorSet* descriptorSet, uint32_t setIndex) = 0;  // 11
    virtual void set_graphics_pipeline_layout(const RenderPipelineLayout* pipelineLayout) = 0;  // 12
    virtual void set_graphics_push_constants(uint32_t rangeIndex, const void* data, uint32_t offset = 0,
                                             uint32_t size = 0) = 0;  // 13
    virtual void set_graphics_descriptor_set(RenderDescriptorSet* descriptorSet, uint32_t setIndex) = 0;  // 14
    virtual void set_graphics_root_descriptor(BufferReference bufferReference, uint32_t rootDescriptorIndex) = 0;  // 15
    virtual void set_raytracing_pipeline_layout(const RenderPipelineLayout* pipelineLayout) = 0;  // 16
    virtual void set_raytracing_push_constants(uint32_t rangeIndex, const void* data, uint32_t offset = 0,
                                               uint32_t size = 0) = 0;  // 17
    virtual void set_raytracing_descriptor_set(RenderDescriptorSet* descriptorSet, uint32_t setIndex) = 0;  // 18
    virtual void set_index_buffer(const IndexBufferView* view) = 0;  // 19
    // The views fill consecutive slots from startSlot: a start of 2 with three views covers slots
    // 2, 3 and 4.
    virtual void set_vertex_buffers(uint32_t startSlot, const VertexBufferView* views, uint32_t viewCount,
                                    const InputSlot* inputSlots) = 0;  // 20
    // The count defaults to 1, so an array of viewports needs its length passed explicitly or only
    // the first is announced. The scissor call works the same way.
    virtual void set_viewports(const Viewport* viewports, uint32_t count = 1) = 0;  // 21
    virtual void set_scissors(const Rect* scissorRects, uint32_t count = 1) = 0;  // 22
    virtual void set_framebuffer(const RenderFramebuffer* framebuffer) = 0;  // 23
    virtual void set_depth_bias(float depthBias, float depthBiasClamp, float slopeScaledDepthBias) = 0;  // 24
    // The rectangle pointer and its count default separately. Passing rectangles without a count
    // leaves the count at 0.
    virtual void clear_color(uint32_t attachmentIndex, Color colorValue, const Rect* clearRects = nullptr,
                             uint32_t clearRectsCount = 0) = 0;  // 25
    virtual void clear_depth_stencil(bool clearDepth, bool clearStencil, float depthValue, uint8_t stencilValue,
                                     const Rect* clearRects = nullptr, uint32_t clearRectsCount = 0) = 0;  // 26
    virtual void copy_buffer_region(BufferReference dstBuffer, BufferReference srcBuffer, uint64_t size) = 0;  // 27
    virtual void copy_texture_region(const TextureCopyLocation& dstLocation, const TextureCopyLocation& srcLocation,
                                     uint32_t dstX = 0, uint32_t dstY = 0, uint32_t dstZ = 0,
                                     const Box* srcBox = nullptr) = 0;  // 28
    virtual void copy_buffer(const RenderBuffer* dstBuffer, const RenderBuffer* srcBuffer) = 0;  // 29
    virtual void copy_texture(const RenderTexture* dstTexture, const RenderTexture* srcTexture) = 0;  // 30
    virtual void resolve_texture(const RenderTexture* dstTexture, const RenderTexture* srcTexture) = 0;  // 31
    // The destination corner comes before the source texture here, unlike in copy_texture_region,
    // where the offsets follow both locations.
    virtual void resolve_texture_region(const RenderTexture* dstTexture, uint32_t dstX, uint32_t dstY,
                                        const RenderTexture* srcTexture, const Rect* srcRect = nullptr,
                                        ResolveMode resolveMode = ResolveMode::AVERAGE) = 0;  // 32
    virtual void build_bottom_level_structure(const RenderAccelerationStructure* dstStructure,
                                              BufferReference scratchBuffer,
                                              const BottomLevelASBuildInfo& buildInfo) = 0;  // 33
    // The instances refer to bottom-level structures, so those must be built first, with a barrier
    // between the two builds when both are recorded together.
    virtual void build_top_level_structure(const RenderAccelerationStructure* dstStructure,
                                           BufferReference scratchBuffer, BufferReference instancesBuffer,
                                           const TopLevelASBuildInfo& buildInfo) = 0;  // 34
    virtual void discard_texture(const RenderTexture* texture) = 0;  // 35
    virtual void reset_query_pool(const RenderQueryPool* queryPool, uint32_t queryFirstIndex,
                                  uint32_t queryCount) = 0;  // 36
    virtual void write_timestamp(const RenderQueryPool* queryPool, uint32_t queryIndex) = 0;  // 37
};

// A frame acquires a texture index, renders to that texture, then presents the same index. The
// semaphore signalled by the acquire is meant to be waited on by the submission that draws, and
// one signalled by that submission by the present.
class RenderSwapChain {
public:
    virtual ~RenderSwapChain() = default;
    virtual bool present(uint32_t textureIndex, RenderCommandSemaphore* const* waitSemaphores,
                         uint32_t waitSemaphoreCount) = 0;  // 1
    virtual void wait() = 0;  // 2
    virtual bool resize() = 0;  // 3
    virtual bool needs_resize() const = 0;  // 4
    virtual void set_vsync_enabled(bool vsyncEnabled) = 0;  // 5
    virtual bool is_vsync_enabled() const = 0;  // 6
    virtual uint32_t get_width() const = 0;  // 7
    virtual uint32_t get_height() const = 0;  // 8
    // Returns a plain pointer, not an owner: the texture belongs to the swap chain and must not be
    // deleted by the caller.
    virtual RenderTexture* get_texture(uint32_t textureIndex) = 0;  // 9
    virtual uint32_t get_texture_count() const = 0;  // 10
    // The index arrives through the pointer and the return value reports success, so check it
    // before using the index. Do not replace the index with a frame counter, since Vulkan may hand
    // out images in any order.
    virtual bool acquire_texture(RenderCommandSemaphore* signalSemaphore, uint32_t* textureIndex) = 0;  // 11
    virtual RenderWindow get_window() const = 0;  // 12
    virtual bool is_empty() const = 0;  // 13
    virtual uint32_t get_refresh_rate() const = 0;  // 14
};

class RenderCommandQueue {
public:
    virtual ~RenderCommandQueue() = default;
    // Takes no type because the queue's own type, chosen in create_command_queue, already settles
    // it.
    virtual std::unique_ptr<RenderCommandList> create_command_list() = 0;  // 1
    virtual std::unique_ptr<RenderSwapChain> create_swap_chain(const SwapChainDescription& desc) = 0;  // 2
    virtual void execute_command_lists(const RenderCommandList* const* commandLists, uint32_t commandListCount,
                                       RenderCommandSemaphore* const* waitSemaphores, uint32_t waitSemaphoreCount,
                                       RenderCommandSemaphore* const* signalSemaphores,
                                       uint32_t signalSemaphoreCount, RenderCommandFence* signalFence) = 0;  // 3
    virtual void wait_for_command_fence(RenderCommandFence* fence) = 0;  // 4
};

// Takes the same descriptions as the device's create_buffer and create_texture, so a caller can
// move a resource between the two without rebuilding its description.
class RenderPool {
public:
    virtual ~RenderPool() = default;
    virtual std::unique_ptr<RenderBuffer> create_buffer(const BufferDescription& desc) = 0;  // 1
    virtual std::unique_ptr<RenderTexture> create_texture(const TextureDescription& desc) = 0;  // 2
};

class RenderQueryPool {
public:
    virtual ~RenderQueryPool() = default;
    // Returns nothing itself; the values are read afterwards through get_results. The timestamps
    // must have been written by an executed list first, so the order is reset, write, execute,
    // wait for the fence, query, read.
    virtual void query_results() = 0;  // 1
    virtual const uint64_t* get_results() const = 0;  // 2
    virtual uint32_t get_count() const = 0;  // 3
};

class RenderDevice {
public:
    virtual ~RenderDevice() = default;
    virtual std::unique_ptr<RenderDescriptorSet> create_descriptor_set(const DescriptorSetDescription& desc) = 0;  // 1
    virtual std::unique_ptr<RenderShader> create_shader(const void* data, uint64_t size, const char* entryPointName,
                                                        ShaderFormat format) = 0;  // 2
    virtual std::unique_ptr<RenderSampler> create_sampler(const SamplerDescription& desc) = 0;  // 3
    virtual std::unique_ptr<RenderPipeline> create_compute_pipeline(const ComputePipelineDescription& desc) = 0;  // 4
    virtual std::unique_ptr<RenderPipeline> create_graphics_pipeline(const GraphicsPipelineDescription& desc) = 0;  // 5
    virtual std::unique_ptr<RenderPipeline> create_raytracing_pipeline(const RaytracingPipelineDescription& desc,
                                                                       const RenderPipeline* previousPipeline) = 0;  // 6
    virtual std::unique_ptr<RenderCommandQueue> create_command_queue(CommandListType type) = 0;  // 7
    virtual std::unique_ptr<RenderBuffer> create_buffer(const BufferDescription& desc) = 0;  // 8
    virtual std::unique_ptr<RenderTexture> create_texture(const TextureDescription& desc) = 0;  // 9
    virtual std::unique_ptr<RenderAccelerationStructure> create_acceleration_structure(
        const AccelerationStructureDescription& desc) = 0;  // 10
    virtual std::unique_ptr<RenderPool> create_pool(const PoolDescription& desc) = 0;  // 11
    virtual std::unique_ptr<RenderPipelineLayout> create_pipeline_layout(const PipelineLayoutDescription& desc) = 0;  // 12
    virtual std::unique_ptr<RenderCommandFence> create_command_fence() = 0;  // 13
    virtual std::unique_ptr<RenderCommandSemaphore> create_command_semaphore() = 0;  // 14
    virtual std::unique_ptr<RenderFramebuffer> create_framebuffer(const FramebufferDescription& desc) = 0;  // 15
    virtual std::unique_ptr<RenderQueryPool> create_query_pool(uint32_t queryCount) = 0;  // 16
    // Runs on the device and records nothing: it fills buildInfo, which
    // build_bottom_level_structure later takes as const. The two preference flags are adjacent
    // bools, so swapping them compiles silently.
    virtual void set_bottom_level_build_info(BottomLevelASBuildInfo& buildInfo, const BottomLevelASMesh* meshes,
                                             uint32_t meshCount, bool preferFastBuild, bool preferFastTrace) = 0;  // 17
    virtual void set_top_level_build_info(TopLevelASBuildInfo& buildInfo, const TopLevelASInstance* instances,
                                          uint32_t instanceCount, bool preferFastBuild, bool preferFastTrace) = 0;  // 18
    // Needs a finished pipeline and the descriptor sets as input, so it comes after both have been
    // created and before the trace that uses the table.
    virtual void set_shader_binding_table_info(ShaderBindingTableInfo& tableInfo, const ShaderBindingGroups& groups,
                                               const RenderPipeline* pipeline,
                                               RenderDescriptorSet* const* descriptorSets,
                                               uint32_t descriptorSetCount) = 0;  // 19
    virtual const DeviceCapabilities& get_capabilities() const = 0;  // 20
    virtual const DeviceDescription& get_description() const = 0;  // 21
    virtual uint32_t get_sample_counts(PixelFormat format) const = 0;  // 22
    // This and the next stub hold slots 23 and 24, which keeps the device-lost query at 25.
    virtual bool stub_operation_a() = 0;  // 23: false
    virtual bool stub_operation_b() = 0;  // 24: false
    // 25: true once the device reported itself lost (the driver reset, the GPU removed). A lost
    // device stays lost: nothing submitted to it runs any more, each submission returns at once and
    // the waits for its fences return without waiting; the failures that follow print nothing
    // more than the first one did. Any thread.
    virtual bool is_device_lost() const = 0;
};

class RenderInterface {
public:
    virtual ~RenderInterface() = default;
    virtual std::unique_ptr<RenderDevice> create_device(const std::string& preferredDeviceName) = 0;  // 1
    // Returns a reference into the interface, so copy the names if they must outlive it.
    virtual const std::vector<std::string>& get_device_names() const = 0;  // 2
    virtual const InterfaceCapabilities& get_capabilities() const = 0;  // 3
};

}  // namespace rhi
