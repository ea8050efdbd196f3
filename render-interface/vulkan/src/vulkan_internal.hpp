#pragma once

// Classes of the Vulkan back end. Private to rhi_vulkan.

#include <volk.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "rhi/render_interface.hpp"
#include "rhi/vulkan/vulkan_interface.hpp"
#include "vulkan_allocator.hpp"
#include "vulkan_logic.hpp"

namespace rhi {

// Whether an extension or layer name is among `names`.
inline bool contains(const std::vector<std::string>& names, const char* name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

class VulkanDevice;
class VulkanInterface;
class VulkanCommandQueue;
class VulkanSwapChain;
class VulkanPool;

// The window system's side of a swap chain (vulkan_window_x11.cpp or vulkan_window_win32.cpp):
// the surface instance extension, a surface of the window (printing the call that failed), and
// the window's client size (0 x 0 when it cannot be read).
extern const char* const window_surface_extension;
VkResult create_window_surface(VkInstance instance, const RenderWindow& window, VkSurfaceKHR& surface);
void window_client_size(const RenderWindow& window, uint32_t& width, uint32_t& height);

// Prints "<call> failed with error code 0x%X.\n".
void print_vulkan_failure(const char* call, VkResult result);
// Debug builds: says once per operation (the caller's flag) that the Vulkan back end maps the
// operation to nothing. Release builds: nothing. Any thread.
void report_unmapped_operation_once(const char* operation, std::atomic<bool>& said);

// ---------------------------------------------------------------------------------------------
// Resources

class VulkanBuffer : public RenderBuffer {
public:
    VkBuffer vk = VK_NULL_HANDLE;
    VulkanDevice* device = nullptr;
    VulkanPool* pool = nullptr;
    vkmem::Allocation allocation;
    BufferDescription desc;
    BarrierStages barrierStages = 0;

    VulkanBuffer(VulkanDevice* device, VulkanPool* pool, const BufferDescription& desc);
    ~VulkanBuffer() override;
    void* map(uint32_t subresource, const Range* readRange) override;
    void unmap(uint32_t subresource, const Range* writtenRange) override;
    std::unique_ptr<RenderBufferFormattedView> create_buffer_formatted_view(PixelFormat format) override;
    void set_name(const std::string& name) override;
    uint64_t get_device_address() const override;
};

class VulkanBufferFormattedView : public RenderBufferFormattedView {
public:
    VkBufferView vk = VK_NULL_HANDLE;
    VulkanBuffer* buffer = nullptr;

    VulkanBufferFormattedView(VulkanBuffer* buffer, PixelFormat format);
    ~VulkanBufferFormattedView() override;
};

class VulkanTexture : public RenderTexture {
public:
    VkImage vk = VK_NULL_HANDLE;
    VkImageView imageView = VK_NULL_HANDLE;
    VkFormat imageFormat = VK_FORMAT_UNDEFINED;
    VkImageSubresourceRange fullRange = {};
    VulkanDevice* device = nullptr;
    VulkanPool* pool = nullptr;
    vkmem::Allocation allocation;
    TextureLayout textureLayout = TextureLayout::UNDEFINED;
    BarrierStages barrierStages = 0;
    bool ownership = false;
    TextureDescription desc;

    VulkanTexture() = default;  // for swap-chain images
    VulkanTexture(VulkanDevice* device, VulkanPool* pool, const TextureDescription& desc);
    ~VulkanTexture() override;
    void create_default_view();
    void release_default_view();
    std::unique_ptr<RenderTextureView> create_texture_view(const TextureViewDescription& desc) override;
    void set_name(const std::string& name) override;
    VkImageAspectFlags aspect() const;  // for barriers, copies and resolves
};

class VulkanTextureView : public RenderTextureView {
public:
    VkImageView vk = VK_NULL_HANDLE;
    VulkanTexture* texture = nullptr;
    TextureViewDescription desc;

    VulkanTextureView(VulkanTexture* texture, const TextureViewDescription& desc);
    ~VulkanTextureView() override;
};

class VulkanSampler : public RenderSampler {
public:
    VkSampler vk = VK_NULL_HANDLE;
    VulkanDevice* device = nullptr;

    VulkanSampler(VulkanDevice* device, const SamplerDescription& desc);
    ~VulkanSampler() override;
};

class VulkanShader : public RenderShader {
public:
    VkShaderModule vk = VK_NULL_HANDLE;
    std::string entryPointName;
    VulkanDevice* device = nullptr;
    ShaderFormat format = ShaderFormat::NONE;

    VulkanShader(VulkanDevice* device, const void* data, uint64_t size, const char* entryPointName,
                 ShaderFormat format);
    ~VulkanShader() override;
    void stub_operation() override {}
};

class VulkanPool : public RenderPool {
public:
    std::unique_ptr<vkmem::BlockList> blocks;
    VulkanDevice* device = nullptr;

    VulkanPool(VulkanDevice* device, const PoolDescription& desc);
    ~VulkanPool() override;
    std::unique_ptr<RenderBuffer> create_buffer(const BufferDescription& desc) override;
    std::unique_ptr<RenderTexture> create_texture(const TextureDescription& desc) override;
};

class VulkanQueryPool : public RenderQueryPool {
public:
    VulkanDevice* device = nullptr;
    std::vector<uint64_t> results;
    VkQueryPool vk = VK_NULL_HANDLE;

    VulkanQueryPool(VulkanDevice* device, uint32_t queryCount);
    ~VulkanQueryPool() override;
    void query_results() override;
    const uint64_t* get_results() const override { return results.data(); }
    uint32_t get_count() const override { return static_cast<uint32_t>(results.size()); }
};

class VulkanAccelerationStructure : public RenderAccelerationStructure {
public:
    VkAccelerationStructureKHR vk = VK_NULL_HANDLE;
    VulkanDevice* device = nullptr;
    AccelerationStructureType type = AccelerationStructureType::UNKNOWN;

    VulkanAccelerationStructure(VulkanDevice* device, const AccelerationStructureDescription& desc);
    ~VulkanAccelerationStructure() override;
};

// ---------------------------------------------------------------------------------------------
// Descriptor sets and pipeline layouts

class VulkanDescriptorSetLayout {
public:
    VkDescriptorSetLayout vk = VK_NULL_HANDLE;
    std::vector<VkDescriptorSetLayoutBinding> setBindings;
    std::vector<uint32_t> descriptorIndexBases;
    std::vector<uint32_t> descriptorBindingIndices;
    VulkanDevice* device = nullptr;
    // With a boundless last range: the count its binding really has (variable count with
    // descriptor indexing, the bounded fallback without), else 0.
    uint32_t boundlessCount = 0;
    bool variableCount = false;  // the boundless range uses descriptor indexing

    VulkanDescriptorSetLayout(VulkanDevice* device, const DescriptorSetDescription& desc);
    ~VulkanDescriptorSetLayout();
};

class VulkanDescriptorSet : public RenderDescriptorSet {
public:
    VkDescriptorSet vk = VK_NULL_HANDLE;
    std::unique_ptr<VulkanDescriptorSetLayout> setLayout;
    VkDescriptorPool descriptorPool = VK_NULL_HANDLE;
    VulkanDevice* device = nullptr;
    // Set by the first command list that is given this set after its creation failed. Any thread.
    mutable std::atomic<bool> failureReported{false};

    VulkanDescriptorSet(VulkanDevice* device, const DescriptorSetDescription& desc);
    ~VulkanDescriptorSet() override;
    void set_buffer(uint32_t descriptorIndex, const RenderBuffer* buffer, uint64_t bufferSize,
                    const BufferStructuredView* bufferStructuredView,
                    const RenderBufferFormattedView* bufferFormattedView) override;
    void set_texture(uint32_t descriptorIndex, const RenderTexture* texture, TextureLayout textureLayout,
                     const RenderTextureView* textureView) override;
    void set_sampler(uint32_t descriptorIndex, const RenderSampler* sampler) override;
    void set_acceleration_structure(uint32_t descriptorIndex,
                                    const RenderAccelerationStructure* accelerationStructure) override;

    // Binding and array element of a flat index; false when the index has no descriptor.
    bool locate(uint32_t descriptorIndex, uint32_t& binding, uint32_t& arrayElement, VkDescriptorType& type) const;

private:
    void write_descriptor(uint32_t descriptorIndex, const VkDescriptorBufferInfo* bufferInfo,
                          const VkDescriptorImageInfo* imageInfo, const VkBufferView* texelBufferView,
                          const void* next);
};

class VulkanPipelineLayout : public RenderPipelineLayout {
public:
    VkPipelineLayout vk = VK_NULL_HANDLE;
    std::vector<VkPushConstantRange> pushConstantRanges;
    std::vector<std::unique_ptr<VulkanDescriptorSetLayout>> descriptorSetLayouts;
    VulkanDevice* device = nullptr;

    VulkanPipelineLayout(VulkanDevice* device, const PipelineLayoutDescription& desc);
    ~VulkanPipelineLayout() override;
};

// ---------------------------------------------------------------------------------------------
// Pipelines, render passes and framebuffers

class VulkanPipeline : public RenderPipeline {
public:
    enum class Type : uint32_t { Unknown = 0, Compute = 1, Graphics = 2, Raytracing = 3 };
    VulkanDevice* device = nullptr;
    Type type = Type::Unknown;
    VkPipeline vk = VK_NULL_HANDLE;

    // Set by the first command list that is given this pipeline after its creation failed, so
    // that the failure is reported once however often the pipeline is bound. Any thread.
    mutable std::atomic<bool> failureReported{false};

    VulkanPipeline(VulkanDevice* device, Type type) : device(device), type(type) {}
    ~VulkanPipeline() override;
    void set_name(const std::string&) const override {}
    uint32_t get_program(const std::string&) const override { return 0; }
};

class VulkanComputePipeline : public VulkanPipeline {
public:
    VulkanComputePipeline(VulkanDevice* device, const ComputePipelineDescription& desc);
};

class VulkanGraphicsPipeline : public VulkanPipeline {
public:
    VkRenderPass renderPass = VK_NULL_HANDLE;
    // What creation decided (kept for tests of pipeline creation).
    uint32_t viewportCount = 0;
    bool primitiveRestart = false;
    bool depthBiasEnabled = false;
    float depthBiasConstant = 0.0f;
    VkFrontFace frontFace = VK_FRONT_FACE_CLOCKWISE;
    std::vector<VkSampleLocationEXT> sampleLocations;

    VulkanGraphicsPipeline(VulkanDevice* device, const GraphicsPipelineDescription& desc);
    ~VulkanGraphicsPipeline() override;
};

class VulkanRaytracingPipeline : public VulkanPipeline {
public:
    std::unordered_map<std::string, uint32_t> nameProgramMap;
    uint32_t groupCount = 0;
    uint32_t descriptorSetCount = 0;

    VulkanRaytracingPipeline(VulkanDevice* device, const RaytracingPipelineDescription& desc,
                             const RenderPipeline* previousPipeline);
    uint32_t get_program(const std::string& name) const override;
};

class VulkanFramebuffer : public RenderFramebuffer {
public:
    VulkanDevice* device = nullptr;
    VkFramebuffer vk = VK_NULL_HANDLE;
    VkRenderPass renderPass = VK_NULL_HANDLE;
    std::vector<const VulkanTexture*> colorAttachments;
    const VulkanTexture* depthAttachment = nullptr;
    std::unique_ptr<VulkanTextureView> depthStencilView;
    bool depthAttachmentReadOnly = false;
    uint32_t width = 0;
    uint32_t height = 0;
    VkAttachmentStoreOp depthStoreOp = VK_ATTACHMENT_STORE_OP_STORE;
    // Set by the first command list that is given this framebuffer after its creation failed.
    mutable std::atomic<bool> failureReported{false};

    VulkanFramebuffer(VulkanDevice* device, const FramebufferDescription& desc);
    ~VulkanFramebuffer() override;
    uint32_t get_width() const override { return width; }
    uint32_t get_height() const override { return height; }
};

// Render pass of colour formats, a depth format (UNDEFINED for none) and a sample count.
VkRenderPass create_vulkan_render_pass(VulkanDevice* device, const VkFormat* colorFormats, uint32_t colorCount,
                                       VkFormat depthFormat, VkSampleCountFlagBits sampleCount);

// ---------------------------------------------------------------------------------------------
// Queues, command lists, fences and semaphores

class VulkanCommandFence : public RenderCommandFence {
public:
    VkFence vk = VK_NULL_HANDLE;
    VulkanDevice* device = nullptr;
    // Set when the submission that was to signal the fence failed: waits return at once.
    std::atomic<bool> submitFailed{false};

    explicit VulkanCommandFence(VulkanDevice* device);
    ~VulkanCommandFence() override;
};

class VulkanCommandSemaphore : public RenderCommandSemaphore {
public:
    VkSemaphore vk = VK_NULL_HANDLE;
    VulkanDevice* device = nullptr;
    // Set when the submission that was to signal the semaphore failed: nothing waits on it.
    std::atomic<bool> signalLost{false};

    explicit VulkanCommandSemaphore(VulkanDevice* device);
    ~VulkanCommandSemaphore() override;
};

struct VulkanQueue {
    VkQueue vk = VK_NULL_HANDLE;
    std::unique_ptr<std::mutex> mutex;
    std::unordered_set<VulkanCommandQueue*> virtualQueues;
};

class VulkanCommandList : public RenderCommandList {
public:
    VkCommandBuffer vk = VK_NULL_HANDLE;
    VkCommandPool commandPool = VK_NULL_HANDLE;
    VulkanCommandQueue* queue = nullptr;
    const VulkanFramebuffer* targetFramebuffer = nullptr;
    const VulkanPipelineLayout* activeComputePipelineLayout = nullptr;
    const VulkanPipelineLayout* activeGraphicsPipelineLayout = nullptr;
    const VulkanPipelineLayout* activeRaytracingPipelineLayout = nullptr;
    VkRenderPass activeRenderPass = VK_NULL_HANDLE;
    // False from a set_pipeline with a pipeline whose creation failed until a usable pipeline of
    // that kind is set (or begin): the draws, dispatches or ray traces that need it are skipped
    // rather than recorded with the pipeline bound before.
    bool graphicsPipelineUsable = true;
    bool computePipelineUsable = true;
    bool raytracingPipelineUsable = true;
    // The same for a framebuffer whose creation failed (until another framebuffer is set: draws
    // and clears are skipped) and for descriptor sets (one bit per set index and bind point,
    // cleared when a usable set takes the index: the draws, dispatches or ray traces are skipped).
    bool framebufferUsable = true;
    uint32_t unusableGraphicsSets = 0;
    uint32_t unusableComputeSets = 0;
    uint32_t unusableRaytracingSets = 0;

    explicit VulkanCommandList(VulkanCommandQueue* queue);
    ~VulkanCommandList() override;
    void begin() override;
    void end() override;
    void barriers(BarrierStages stages, const BufferBarrier* bufferBarriers, uint32_t bufferBarriersCount,
                  const TextureBarrier* textureBarriers, uint32_t textureBarriersCount) override;
    void dispatch(uint32_t threadGroupCountX, uint32_t threadGroupCountY, uint32_t threadGroupCountZ) override;
    void trace_rays(uint32_t width, uint32_t height, uint32_t depth, BufferReference shaderBindingTable,
                    const ShaderBindingGroupsInfo& shaderBindingGroupsInfo) override;
    void draw_instanced(uint32_t vertexCountPerInstance, uint32_t instanceCount, uint32_t startVertexLocation,
                        uint32_t startInstanceLocation) override;
    void draw_indexed_instanced(uint32_t indexCountPerInstance, uint32_t instanceCount, uint32_t startIndexLocation,
                                int32_t baseVertexLocation, uint32_t startInstanceLocation) override;
    void set_pipeline(const RenderPipeline* pipeline) override;
    void set_compute_pipeline_layout(const RenderPipelineLayout* pipelineLayout) override;
    void set_compute_push_constants(uint32_t rangeIndex, const void* data, uint32_t offset, uint32_t size) override;
    void set_compute_descriptor_set(RenderDescriptorSet* descriptorSet, uint32_t setIndex) override;
    void set_graphics_pipeline_layout(const RenderPipelineLayout* pipelineLayout) override;
    void set_graphics_push_constants(uint32_t rangeIndex, const void* data, uint32_t offset, uint32_t size) override;
    void set_graphics_descriptor_set(RenderDescriptorSet* descriptorSet, uint32_t setIndex) override;
    void set_graphics_root_descriptor(BufferReference bufferReference, uint32_t rootDescriptorIndex) override;
    void set_raytracing_pipeline_layout(const RenderPipelineLayout* pipelineLayout) override;
    void set_raytracing_push_constants(uint32_t rangeIndex, const void* data, uint32_t offset,
                                       uint32_t size) override;
    void set_raytracing_descriptor_set(RenderDescriptorSet* descriptorSet, uint32_t setIndex) override;
    void set_index_buffer(const IndexBufferView* view) override;
    void set_vertex_buffers(uint32_t startSlot, const VertexBufferView* views, uint32_t viewCount,
                            const InputSlot* inputSlots) override;
    void set_viewports(const Viewport* viewports, uint32_t count) override;
    void set_scissors(const Rect* scissorRects, uint32_t count) override;
    void set_framebuffer(const RenderFramebuffer* framebuffer) override;
    void set_depth_bias(float depthBias, float depthBiasClamp, float slopeScaledDepthBias) override;
    void clear_color(uint32_t attachmentIndex, Color colorValue, const Rect* clearRects,
                     uint32_t clearRectsCount) override;
    void clear_depth_stencil(bool clearDepth, bool clearStencil, float depthValue, uint8_t stencilValue,
                             const Rect* clearRects, uint32_t clearRectsCount) override;
    void copy_buffer_region(BufferReference dstBuffer, BufferReference srcBuffer, uint64_t size) override;
    void copy_texture_region(const TextureCopyLocation& dstLocation, const TextureCopyLocation& srcLocation,
                             uint32_t dstX, uint32_t dstY, uint32_t dstZ, const Box* srcBox) override;
    void copy_buffer(const RenderBuffer* dstBuffer, const RenderBuffer* srcBuffer) override;
    void copy_texture(const RenderTexture* dstTexture, const RenderTexture* srcTexture) override;
    void resolve_texture(const RenderTexture* dstTexture, const RenderTexture* srcTexture) override;
    void resolve_texture_region(const RenderTexture* dstTexture, uint32_t dstX, uint32_t dstY,
                                const RenderTexture* srcTexture, const Rect* srcRect,
                                ResolveMode resolveMode) override;
    void build_bottom_level_structure(const RenderAccelerationStructure* dstStructure, BufferReference scratchBuffer,
                                      const BottomLevelASBuildInfo& buildInfo) override;
    void build_top_level_structure(const RenderAccelerationStructure* dstStructure, BufferReference scratchBuffer,
                                   BufferReference instancesBuffer, const TopLevelASBuildInfo& buildInfo) override;
    void discard_texture(const RenderTexture* texture) override;
    void reset_query_pool(const RenderQueryPool* queryPool, uint32_t queryFirstIndex, uint32_t queryCount) override;
    void write_timestamp(const RenderQueryPool* queryPool, uint32_t queryIndex) override;

    void begin_render_pass_if_needed();
    void end_active_render_pass();

private:
    void push_constants(const VulkanPipelineLayout* layout, VkShaderStageFlags bindPointStages, uint32_t rangeIndex,
                        const void* data, uint32_t offset, uint32_t size);
    void bind_descriptor_set(VkPipelineBindPoint bindPoint, const VulkanPipelineLayout* layout,
                             RenderDescriptorSet* descriptorSet, uint32_t setIndex);
    VulkanDevice* device() const;
};

class VulkanCommandQueue : public RenderCommandQueue {
public:
    VulkanQueue* queue = nullptr;
    VulkanDevice* device = nullptr;
    uint32_t familyIndex = 0;
    uint32_t queueIndex = 0;
    std::unordered_set<VulkanSwapChain*> swapChains;
    CommandListType type = CommandListType::UNKNOWN;

    VulkanCommandQueue(VulkanDevice* device, CommandListType type);
    ~VulkanCommandQueue() override;
    std::unique_ptr<RenderCommandList> create_command_list() override;
    std::unique_ptr<RenderSwapChain> create_swap_chain(const SwapChainDescription& desc) override;
    void execute_command_lists(const RenderCommandList* const* commandLists, uint32_t commandListCount,
                               RenderCommandSemaphore* const* waitSemaphores, uint32_t waitSemaphoreCount,
                               RenderCommandSemaphore* const* signalSemaphores, uint32_t signalSemaphoreCount,
                               RenderCommandFence* signalFence) override;
    void wait_for_command_fence(RenderCommandFence* fence) override;
};

// ---------------------------------------------------------------------------------------------
// Swap chain

class VulkanSwapChain : public RenderSwapChain {
public:
    SwapChainDescription desc;
    VkSwapchainKHR vk = VK_NULL_HANDLE;
    VulkanCommandQueue* commandQueue = nullptr;
    VkSurfaceKHR surface = VK_NULL_HANDLE;
    uint32_t width = 0;
    uint32_t height = 0;
    VkSwapchainCreateInfoKHR createInfo = {};
    VkSurfaceFormatKHR pickedSurfaceFormat = {};
    VkPresentModeKHR createdPresentMode = VK_PRESENT_MODE_FIFO_KHR;
    VkPresentModeKHR requiredPresentMode = VK_PRESENT_MODE_FIFO_KHR;
    VkCompositeAlphaFlagBitsKHR pickedAlphaFlag = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    std::vector<std::unique_ptr<VulkanTexture>> textures;
    uint64_t currentPresentId = 0;
    bool immediatePresentModeSupported = false;
    bool mailboxPresentModeSupported = false;

    VulkanSwapChain(VulkanCommandQueue* commandQueue, const SwapChainDescription& desc);
    ~VulkanSwapChain() override;
    bool present(uint32_t textureIndex, RenderCommandSemaphore* const* waitSemaphores,
                 uint32_t waitSemaphoreCount) override;
    void wait() override;
    bool resize() override;
    bool needs_resize() const override;
    void set_vsync_enabled(bool vsyncEnabled) override;
    bool is_vsync_enabled() const override;
    uint32_t get_width() const override { return width; }
    uint32_t get_height() const override { return height; }
    RenderTexture* get_texture(uint32_t textureIndex) override;
    uint32_t get_texture_count() const override { return desc.textureCount; }
    bool acquire_texture(RenderCommandSemaphore* signalSemaphore, uint32_t* textureIndex) override;
    RenderWindow get_window() const override { return desc.window; }
    bool is_empty() const override;
    uint32_t get_refresh_rate() const override;

    void get_window_size(uint32_t& dstWidth, uint32_t& dstHeight) const;
    void release_swap_chain();
};

// ---------------------------------------------------------------------------------------------
// Device and interface

class VulkanDevice : public RenderDevice {
public:
    VkDevice vk = VK_NULL_HANDLE;
    VulkanInterface* renderInterface = nullptr;
    VkPhysicalDevice physicalDevice = VK_NULL_HANDLE;
    VkPhysicalDeviceProperties physicalDeviceProperties = {};
    std::unique_ptr<vkmem::MemoryAllocator> allocator;
    uint32_t queueFamilyIndices[3] = {};
    std::vector<std::vector<VulkanQueue>> queues;
    DeviceCapabilities capabilities;
    DeviceDescription description;
    VkPhysicalDeviceRayTracingPipelinePropertiesKHR rtPipelineProperties = {};
    VkPhysicalDeviceSampleLocationsPropertiesEXT sampleLocationProperties = {};
    std::unique_ptr<VulkanBuffer> nullBuffer;
    // Shared by every pipeline the device creates; filled from and saved to the interface's
    // pipeline cache file when it has one. Null when the cache could not be made.
    VkPipelineCache pipelineCache = VK_NULL_HANDLE;
    bool loadStoreOpNoneSupported = false;
    bool nullDescriptorSupported = false;
    bool sampleLocationsExtension = false;
    std::unordered_set<std::string> enabledExtensions;

    VulkanDevice(VulkanInterface* renderInterface, const std::string& preferredDeviceName);
    ~VulkanDevice() override;
    std::unique_ptr<RenderDescriptorSet> create_descriptor_set(const DescriptorSetDescription& desc) override;
    std::unique_ptr<RenderShader> create_shader(const void* data, uint64_t size, const char* entryPointName,
                                                ShaderFormat format) override;
    std::unique_ptr<RenderSampler> create_sampler(const SamplerDescription& desc) override;
    std::unique_ptr<RenderPipeline> create_compute_pipeline(const ComputePipelineDescription& desc) override;
    std::unique_ptr<RenderPipeline> create_graphics_pipeline(const GraphicsPipelineDescription& desc) override;
    std::unique_ptr<RenderPipeline> create_raytracing_pipeline(const RaytracingPipelineDescription& desc,
                                                               const RenderPipeline* previousPipeline) override;
    std::unique_ptr<RenderCommandQueue> create_command_queue(CommandListType type) override;
    std::unique_ptr<RenderBuffer> create_buffer(const BufferDescription& desc) override;
    std::unique_ptr<RenderTexture> create_texture(const TextureDescription& desc) override;
    std::unique_ptr<RenderAccelerationStructure> create_acceleration_structure(
        const AccelerationStructureDescription& desc) override;
    std::unique_ptr<RenderPool> create_pool(const PoolDescription& desc) override;
    std::unique_ptr<RenderPipelineLayout> create_pipeline_layout(const PipelineLayoutDescription& desc) override;
    std::unique_ptr<RenderCommandFence> create_command_fence() override;
    std::unique_ptr<RenderCommandSemaphore> create_command_semaphore() override;
    std::unique_ptr<RenderFramebuffer> create_framebuffer(const FramebufferDescription& desc) override;
    std::unique_ptr<RenderQueryPool> create_query_pool(uint32_t queryCount) override;
    void set_bottom_level_build_info(BottomLevelASBuildInfo& buildInfo, const BottomLevelASMesh* meshes,
                                     uint32_t meshCount, bool preferFastBuild, bool preferFastTrace) override;
    void set_top_level_build_info(TopLevelASBuildInfo& buildInfo, const TopLevelASInstance* instances,
                                  uint32_t instanceCount, bool preferFastBuild, bool preferFastTrace) override;
    void set_shader_binding_table_info(ShaderBindingTableInfo& tableInfo, const ShaderBindingGroups& groups,
                                       const RenderPipeline* pipeline, RenderDescriptorSet* const* descriptorSets,
                                       uint32_t descriptorSetCount) override;
    const DeviceCapabilities& get_capabilities() const override { return capabilities; }
    const DeviceDescription& get_description() const override { return description; }
    uint32_t get_sample_counts(PixelFormat format) const override;
    bool stub_operation_a() override { return false; }
    bool stub_operation_b() override { return false; }
    bool is_device_lost() const override { return lost.load(std::memory_order_acquire); }

    // A failed call's result: VK_ERROR_DEVICE_LOST marks the device lost, printed the first time
    // only ("<call> failed with error code 0xFFFFFFFC." and "The graphics device was lost: ...");
    // every other failure is printed. Any thread.
    void note_failure(const char* call, VkResult result);

    // Set once the device was lost; never cleared.
    std::atomic<bool> lost{false};
    // The test seam: the next submission returns VK_ERROR_DEVICE_LOST instead of running.
    std::atomic<bool> loseAtNextSubmit{false};
    // The seam's loss, on a driver that goes on working, as a reset does: what was submitted and
    // presented before it completes (every queue is idled under its lock; held is the queue whose
    // lock the caller holds), then call's failure is noted, so that nothing queued after it runs.
    void imitate_loss(VulkanQueue* held, const char* call);

    // Inspector entry.
    VkDescriptorPool create_descriptor_pool(const std::unordered_map<VkDescriptorType, uint32_t>& typeCounts,
                                            bool boundless);
    // Per-stage descriptor limit of a descriptor type (the bounded fallback of boundless ranges).
    uint32_t descriptor_limit(VkDescriptorType type) const;
    bool is_valid() const { return vk != VK_NULL_HANDLE; }
    // Prints "Ray tracing is not supported by this device.\n" once per call when unsupported.
    bool check_raytracing(const char* operation) const;
};

class VulkanInterface : public RenderInterface {
public:
    VkInstance instance = VK_NULL_HANDLE;
    VkApplicationInfo appInfo = {};
    InterfaceCapabilities capabilities;
    std::vector<std::string> deviceNames;
    VulkanInterfaceOptions options;
    VkDebugUtilsMessengerEXT messenger = VK_NULL_HANDLE;

    explicit VulkanInterface(const VulkanInterfaceOptions& options);
    ~VulkanInterface() override;
    std::unique_ptr<RenderDevice> create_device(const std::string& preferredDeviceName) override;
    const std::vector<std::string>& get_device_names() const override { return deviceNames; }
    const InterfaceCapabilities& get_capabilities() const override { return capabilities; }
    bool is_valid() const { return instance != VK_NULL_HANDLE; }
};

}  // namespace rhi
