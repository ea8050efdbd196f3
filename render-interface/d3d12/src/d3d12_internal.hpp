/*
 * Declares the classes that carry out the renderer's abstract interface on Direct3D 12, with the
 * state each keeps between calls. Control starts at the interface, which makes a device; the
 * device makes resources, pipelines, layouts and queues, and a queue makes command lists and swap
 * chains. Descriptor sets and framebuffers take places in the device's descriptor heaps, and
 * command lists then bind those places while recording. Recorded lists go back to a queue, where
 * fences tell the CPU and semaphores tell other queue work when they are done. Device loss is kept
 * in one place, on the device, so that calls on different objects agree about it.
 */
#pragma once

// The Direct3D 12 back end's objects. Windows builds only.
//
// Ownership: the interface owns the DXGI factory; a device owns its Direct3D 12 device, adapter,
// memory allocators and the four descriptor heaps, and outlives every object it creates. Each
// object holds a borrowed pointer to its device. Textures of a swap chain are owned by it and
// hold no allocation.
//
// Threads: descriptor-heap allocators and memory allocators lock themselves, so sets,
// framebuffers and resources may be made and destroyed on any thread. Every other object is
// used by one thread at a time; per-call temporary arrays are per-thread scratch arrays.

#include "d3d12_windows.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "d3d12_allocator.hpp"
#include "d3d12_logic.hpp"
#include "platform/event.hpp"
#include "rhi/render_interface.hpp"

namespace rhi {

// Forward declarations are enough for the classes below, which hold only pointers to these two;
// the full definitions come near the end because the device has members of the earlier types.
class D3D12Device;
class D3D12Interface;

// Prints "<call> failed with error code 0x%lX.\n".
void print_d3d12_failure(const char* call, HRESULT result);
std::string utf16_to_utf8(const std::wstring& text);
std::wstring utf8_to_utf16(const std::string& text);

// Takes the pointer by reference so that it can be cleared, which makes a second call on the same
// variable harmless. Release drops one reference only: the object lives on while another pointer
// holds its own reference.
template <typename T>
void release_com(T*& object) {
    if (object != nullptr) object->Release();
    object = nullptr;
}

// The system libraries and the entry points taken from them (loaded from the system folder).
struct D3D12Entry {
    // decltype does not evaluate its operand, so this borrows the function's exact signature from
    // the SDK header without calling the function or needing it at link time.
    decltype(&D3D12CreateDevice) createDevice = nullptr;
    decltype(&D3D12SerializeRootSignature) serializeRootSignature = nullptr;
    HRESULT(WINAPI* createDXGIFactory2)(UINT, REFIID, void**) = nullptr;
    // All three pointers must be present; a library that gave only some of them counts as not
    // loaded, so callers need just this one test before calling through the structure.
    bool loaded() const { return createDevice != nullptr && serializeRootSignature != nullptr && createDXGIFactory2; }
};
const D3D12Entry& d3d12_entry();

// ---------------------------------------------------------------------------------------------

class D3D12DescriptorHeapAllocator {
public:
    // The capacity is fixed for the life of the heap, since a Direct3D 12 descriptor heap cannot
    // grow. The type decides which descriptors fit: views, samplers, colour targets and depth
    // targets each need a heap of their own type.
    D3D12DescriptorHeapAllocator(D3D12Device* device, uint32_t capacity, D3D12_DESCRIPTOR_HEAP_TYPE type);
    ~D3D12DescriptorHeapAllocator();
    // Locked: any thread.
    uint32_t allocate(uint32_t count);
    // The range is given by offset and count together, so whoever allocated it has to remember
    // both; D3D12DescriptorAllocation exists for that.
    void free(uint32_t offset, uint32_t count);
    // Descriptors lie at the heap start plus the index times the increment: with an increment of
    // 32, index 5 is 160 bytes in. The index counts from the start of the whole heap, not from the
    // start of a set's range.
    D3D12_CPU_DESCRIPTOR_HANDLE get_cpu_handle_at(uint32_t index) const;
    // Has meaning only for a shader-visible heap. Direct3D 12 allows that for view and sampler
    // heaps, not for colour-target or depth-target heaps, whose descriptors are reached by CPU
    // handle alone.
    D3D12_GPU_DESCRIPTOR_HANDLE get_gpu_handle_at(uint32_t index) const;

    ID3D12DescriptorHeap* heap = nullptr;
    uint32_t capacity = 0;
    D3D12Device* device = nullptr;
    D3D12_CPU_DESCRIPTOR_HANDLE cpuStart{};
    D3D12_GPU_DESCRIPTOR_HANDLE gpuStart{};
    // The descriptor size differs between devices and heap types, so it has to be asked of the
    // device and never written as a constant.
    uint32_t descriptorIncrement = 0;

private:
    // Guards the free ranges alone. It is not mutable, so the const handle getters cannot take it;
    // they rely on the heap start and increment staying unchanged after construction.
    std::mutex mutex_;
    DescriptorFreeRanges ranges_;  // under mutex_
};

// ---------------------------------------------------------------------------------------------

class D3D12Pool;

class D3D12Buffer final : public RenderBuffer {
public:
    D3D12Buffer(D3D12Device* device, D3D12Pool* pool, const BufferDescription& desc);
    ~D3D12Buffer() override;
    void* map(uint32_t subresource, const Range* readRange) override;
    void unmap(uint32_t subresource, const Range* writtenRange) override;
    std::unique_ptr<RenderBufferFormattedView> create_buffer_formatted_view(PixelFormat format) override;
    void set_name(const std::string& name) override;
    uint64_t get_device_address() const override;

    ID3D12Resource* d3d = nullptr;
    // One value for the whole buffer, kept on the object and not on a command list, so it follows
    // the order in which barriers are recorded, not the order in which the GPU runs them.
    uint32_t resourceState = 0;
    D3D12Device* device = nullptr;
    D3D12Allocation allocation;
    // A raw pointer, which does not keep the pool alive: a buffer made from a pool has to be
    // destroyed before that pool.
    D3D12Pool* pool = nullptr;
    BufferDescription desc;
};

// Only a format paired with a borrowed buffer. It holds no descriptor and has nothing to release,
// but the buffer must still exist when the view is used.
class D3D12BufferFormattedView final : public RenderBufferFormattedView {
public:
    PixelFormat format = PixelFormat::UNDEFINED;
    const D3D12Buffer* buffer = nullptr;
};

class D3D12Texture final : public RenderTexture {
public:
    // Leaves the texture without resource, device or allocation, to be filled in field by field.
    // This suits a swap chain, which gets its resources from DXGI and does not create them.
    D3D12Texture() = default;
    D3D12Texture(D3D12Device* device, D3D12Pool* pool, const TextureDescription& desc);
    ~D3D12Texture() override;
    std::unique_ptr<RenderTextureView> create_texture_view(const TextureViewDescription& desc) override;
    void set_name(const std::string& name) override;

    ID3D12Resource* d3d = nullptr;
    uint32_t resourceState = 0;
    // One layout covers all mip levels and array layers; there is no record for a single
    // subresource.
    TextureLayout layout = TextureLayout::UNDEFINED;
    D3D12Device* device = nullptr;
    D3D12Allocation allocation;  // empty for swap-chain buffers
    D3D12Pool* pool = nullptr;
    TextureDescription desc;
    bool ownsResource = true;  // false for swap-chain buffers, which their swap chain releases
};

// Holds the view's settings as plain values and no descriptor, so it has no destructor. The
// texture is borrowed and must outlive the use of the view.
class D3D12TextureView final : public RenderTextureView {
public:
    D3D12TextureView(const D3D12Texture* texture, const TextureViewDescription& desc);
    uint32_t format = 0;  // DXGI
    const D3D12Texture* texture = nullptr;
    TextureViewDescription desc;
    TextureViewDimension dimension = TextureViewDimension::UNKNOWN;
    uint32_t mipLevels = 0, mipSlice = 0, arraySize = 0, arrayIndex = 0;
    // The default mapping passes red, green, blue and alpha through unchanged. Zero would not be
    // neutral here: its bits select the first component for each channel.
    uint32_t shader4ComponentMapping = d3d12_value::DEFAULT_COMPONENT_MAPPING;
};

// Direct3D 12 has no sampler object, only a description from which a descriptor is written, so
// there is no COM pointer here and nothing to release.
class D3D12Sampler final : public RenderSampler {
public:
    explicit D3D12Sampler(const SamplerDescription& desc);
    D3D12_SAMPLER_DESC samplerDesc{};
    // Kept beside samplerDesc because a static sampler in a root signature takes its border colour
    // as an enumeration and also needs a shader visibility, while D3D12_SAMPLER_DESC has four
    // floats for the colour and no visibility at all.
    BorderColor borderColor = BorderColor::UNKNOWN;
    ShaderVisibility shaderVisibility = ShaderVisibility::ALL;
};

class D3D12Pool final : public RenderPool {
public:
    D3D12Pool(D3D12Device* device, const PoolDescription& desc, bool gpuUploadHeapFallback);
    std::unique_ptr<RenderBuffer> create_buffer(const BufferDescription& desc) override;
    std::unique_ptr<RenderTexture> create_texture(const TextureDescription& desc) override;

    // The allocator dies with the pool, so buffers and textures that point back to the pool must
    // be gone by then.
    std::unique_ptr<D3D12MemoryAllocator> d3d;
    D3D12Device* device = nullptr;
    PoolDescription desc;
};

class D3D12QueryPool final : public RenderQueryPool {
public:
    D3D12QueryPool(D3D12Device* device, uint32_t queryCount);
    ~D3D12QueryPool() override;
    // The CPU cannot read a query heap directly; timestamps have to be resolved into a readback
    // buffer first. Call this after the GPU has finished that work and before reading get_results.
    void query_results() override;
    // Points into the vector, so the pointer is good only while the pool exists and the vector is
    // not resized.
    const uint64_t* get_results() const override { return results.data(); }
    uint32_t get_count() const override { return static_cast<uint32_t>(results.size()); }

    D3D12Device* device = nullptr;
    ID3D12QueryHeap* d3d = nullptr;
    std::vector<uint64_t> results;
    std::unique_ptr<D3D12Buffer> readbackBuffer;
};

class D3D12Shader final : public RenderShader {
public:
    D3D12Shader(D3D12Device* device, const void* data, uint64_t size, const char* entryPointName, ShaderFormat format);
    void stub_operation() override {}
    // The bytes are held by the shader itself. Pipeline creation in Direct3D 12 takes a pointer
    // and a length to such bytes, so the shader must exist until that call returns.
    std::vector<uint8_t> bytecode;
    std::string entryPointName;
    D3D12Device* device = nullptr;
    ShaderFormat format = ShaderFormat::NONE;
};

// A structure is a region of a buffer and not a resource of its own: its GPU address is the
// buffer's address plus the offset. The buffer is borrowed, so it must outlive the structure.
class D3D12AccelerationStructure final : public RenderAccelerationStructure {
public:
    D3D12Device* device = nullptr;
    const RenderBuffer* buffer = nullptr;
    uint64_t offset = 0;
    uint64_t size = 0;
    AccelerationStructureType type = AccelerationStructureType::UNKNOWN;
};

// ---------------------------------------------------------------------------------------------

struct D3D12DescriptorAllocation {
    // Zero is a usable heap offset, so an empty allocation needs this separate marker.
    uint32_t offset = kNoDescriptor;
    uint32_t count = 0;
};

// A set has two ranges because Direct3D 12 keeps samplers in a different heap type from buffer and
// texture views. The ranges lie in heaps the GPU reads, so a descriptor must not be rewritten, nor
// the set destroyed, while submitted work still uses it.
class D3D12DescriptorSet final : public RenderDescriptorSet {
public:
    D3D12DescriptorSet(D3D12Device* device, const DescriptorSetDescription& desc);
    ~D3D12DescriptorSet() override;
    void set_buffer(uint32_t descriptorIndex, const RenderBuffer* buffer, uint64_t bufferSize,
                    const BufferStructuredView* bufferStructuredView,
                    const RenderBufferFormattedView* bufferFormattedView) override;
    void set_texture(uint32_t descriptorIndex, const RenderTexture* texture, TextureLayout textureLayout,
                     const RenderTextureView* textureView) override;
    void set_sampler(uint32_t descriptorIndex, const RenderSampler* sampler) override;
    void set_acceleration_structure(uint32_t descriptorIndex,
                                    const RenderAccelerationStructure* accelerationStructure) override;

    D3D12Device* device = nullptr;
    D3D12DescriptorAllocation viewAllocation;
    D3D12DescriptorAllocation samplerAllocation;
    DescriptorSetSlots slots;

private:
    // The CPU handle of a descriptor of the view heap (or the sampler heap); false when the set
    // has no such place.
    bool cpu_handle(uint32_t descriptorIndex, bool sampler, D3D12_CPU_DESCRIPTOR_HANDLE& handle,
                    DescriptorRangeType& type) const;
};

// ---------------------------------------------------------------------------------------------

class D3D12PipelineLayout final : public RenderPipelineLayout {
public:
    D3D12PipelineLayout(D3D12Device* device, const PipelineLayoutDescription& desc);
    ~D3D12PipelineLayout() override;
    ID3D12RootSignature* rootSignature = nullptr;
    D3D12Device* device = nullptr;
    std::vector<PushConstantRange> pushConstantRanges;
    // A descriptor table cannot mix samplers with other views, so a set holding both kinds needs
    // two root parameters, one recorded in each of these lists.
    std::vector<uint32_t> setViewRootIndices;
    std::vector<uint32_t> setSamplerRootIndices;
    std::vector<RootDescriptorEntry> rootDescriptors;
    uint32_t setCount = 0;
    uint32_t rootCount = 0;
};

// Base of the three pipeline kinds. It carries what they share, and the type number tells code
// holding a RenderPipeline pointer which derived class it may cast to.
class D3D12Pipeline : public RenderPipeline {
public:
    // In the initialiser list the name outside the brackets is the member and the one inside is
    // the parameter. This is the only constructor, and so the only place that gives these two
    // members a value.
    D3D12Pipeline(D3D12Device* device, uint32_t type) : device(device), type(type) {}
    void set_name(const std::string& name) const override;
    // Compute and graphics pipelines have no named programs, so they answer 0 for whatever name is
    // given; the ray-tracing pipeline overrides this.
    uint32_t get_program(const std::string&) const override { return 0; }
    // Lets one set_name serve all three kinds, since pipeline states and state objects both derive
    // from ID3D12Object. It must not be called from this class's constructor or destructor, where
    // the derived part does not exist.
    virtual ID3D12Object* named_object() const = 0;
    D3D12Device* device;
    uint32_t type;  // 1 compute, 2 graphics, 3 ray tracing
};

class D3D12ComputePipeline final : public D3D12Pipeline {
public:
    D3D12ComputePipeline(D3D12Device* device, const ComputePipelineDescription& desc);
    ~D3D12ComputePipeline() override;
    ID3D12Object* named_object() const override { return d3d; }
    ID3D12PipelineState* d3d = nullptr;
};

class D3D12GraphicsPipeline final : public D3D12Pipeline {
public:
    D3D12GraphicsPipeline(D3D12Device* device, const GraphicsPipelineDescription& desc);
    ~D3D12GraphicsPipeline() override;
    ID3D12Object* named_object() const override { return d3d; }
    ID3D12PipelineState* d3d = nullptr;
    std::vector<InputSlot> inputSlots;
    // The pipeline state fixes only the class of primitive (point, line, triangle or patch); the
    // exact topology, such as list or strip, is command-list state and has to be kept for
    // recording.
    uint32_t topology = 0;
    // Also command-list state in Direct3D 12 and not part of the pipeline state object, so it is
    // kept here until the pipeline is bound.
    uint32_t stencilReference = 0;
};

class D3D12RaytracingPipeline final : public D3D12Pipeline {
public:
    D3D12RaytracingPipeline(D3D12Device* device, const RaytracingPipelineDescription& desc,
                            const RenderPipeline* previousPipeline);
    ~D3D12RaytracingPipeline() override;
    uint32_t get_program(const std::string& name) const override;
    ID3D12Object* named_object() const override { return stateObject; }
    ID3D12StateObject* stateObject = nullptr;
    // A second interface of the state object, holding its own reference, so both pointers need
    // releasing.
    ID3D12StateObjectProperties* stateObjectProperties = nullptr;
    // These point into memory that belongs to the state object and are good only while it lives.
    // Copy the identifier bytes into a shader table; do not store the pointers there.
    std::vector<const void*> programShaderIdentifiers;
    // Gives the program number for an export name, which is also the position in
    // programShaderIdentifiers: a name mapped to 2 has its identifier in entry 2.
    std::unordered_map<std::string, uint32_t> nameProgramMap;
    const RenderPipelineLayout* pipelineLayout = nullptr;
};

class D3D12Framebuffer final : public RenderFramebuffer {
public:
    D3D12Framebuffer(D3D12Device* device, const FramebufferDescription& desc);
    ~D3D12Framebuffer() override;
    uint32_t get_width() const override { return width; }
    uint32_t get_height() const override { return height; }

    D3D12Device* device = nullptr;
    uint32_t width = 0, height = 0;
    // Borrowed textures: the framebuffer does not keep them alive, so it must not be bound after
    // one of them is destroyed.
    std::vector<const D3D12Texture*> colorTargets;
    std::vector<D3D12_CPU_DESCRIPTOR_HANDLE> colorHandles;
    // Kept as well as the handles because the two serve different calls: commands take the CPU
    // handle, while giving the place back to the heap allocator takes the index.
    std::vector<uint32_t> colorHeapIndices;
    const D3D12Texture* depthTarget = nullptr;
    D3D12_CPU_DESCRIPTOR_HANDLE depthHandle{};
    // Stays at the marker when there is no depth target, so that the destructor can tell that
    // there is nothing to give back.
    uint32_t depthHeapIndex = kNoDescriptor;
};

// ---------------------------------------------------------------------------------------------

class D3D12CommandFence final : public RenderCommandFence {
public:
    explicit D3D12CommandFence(D3D12Device* device);
    ~D3D12CommandFence() override;
    ID3D12Fence* d3d = nullptr;
    D3D12Device* device = nullptr;
    // What the CPU sleeps on until the GPU reaches the fence value. The semaphore below has no
    // event because queues, not threads, wait for it.
    platform::Event fenceEvent;
    // Starts above zero because a Direct3D 12 fence counts as reached once its completed value is
    // at least the value waited for: on a fence created at 0, a wait for 0 would return at once.
    uint64_t fenceValue = 1;
};

// Built on the same ID3D12Fence as the command fence, since Direct3D 12 has no separate semaphore
// object; one submission signals a value and a later one waits for it on the GPU.
class D3D12CommandSemaphore final : public RenderCommandSemaphore {
public:
    explicit D3D12CommandSemaphore(D3D12Device* device);
    ~D3D12CommandSemaphore() override;
    ID3D12Fence* d3d = nullptr;
    D3D12Device* device = nullptr;
    uint64_t semaphoreValue = 1;
};

class D3D12CommandQueue final : public RenderCommandQueue {
public:
    D3D12CommandQueue(D3D12Device* device, CommandListType type);
    ~D3D12CommandQueue() override;
    std::unique_ptr<RenderCommandList> create_command_list() override;
    std::unique_ptr<RenderSwapChain> create_swap_chain(const SwapChainDescription& desc) override;
    // A queue carries out waits, lists and signals in the order they are issued, so the waits have
    // to go in before the lists and the signals after them. The lists must already be closed by
    // end().
    void execute_command_lists(const RenderCommandList* const* commandLists, uint32_t commandListCount,
                               RenderCommandSemaphore* const* waitSemaphores, uint32_t waitSemaphoreCount,
                               RenderCommandSemaphore* const* signalSemaphores, uint32_t signalSemaphoreCount,
                               RenderCommandFence* signalFence) override;
    // Blocks the calling thread. The fence should have been given to execute_command_lists as
    // signalFence first, as that is the one method here that takes a fence to signal.
    void wait_for_command_fence(RenderCommandFence* fence) override;

    ID3D12CommandQueue* d3d = nullptr;
    D3D12Device* device = nullptr;
    CommandListType type = CommandListType::UNKNOWN;
};

class D3D12CommandList final : public RenderCommandList {
public:
    explicit D3D12CommandList(D3D12CommandQueue* queue);
    ~D3D12CommandList() override;
    // Each list has a single command allocator, and Direct3D 12 allows an allocator to be reset
    // only after the GPU has finished what was recorded from it. Wait for the previous submission
    // before recording this list again.
    void begin() override;
    void end() override;
    void barriers(BarrierStages stages, const BufferBarrier* bufferBarriers, uint32_t bufferBarriersCount,
                  const TextureBarrier* textureBarriers, uint32_t textureBarriersCount) override;
    void dispatch(uint32_t x, uint32_t y, uint32_t z) override;
    void trace_rays(uint32_t width, uint32_t height, uint32_t depth, BufferReference shaderBindingTable,
                    const ShaderBindingGroupsInfo& shaderBindingGroupsInfo) override;
    void draw_instanced(uint32_t vertexCountPerInstance, uint32_t instanceCount, uint32_t startVertexLocation,
                        uint32_t startInstanceLocation) override;
    void draw_indexed_instanced(uint32_t indexCountPerInstance, uint32_t instanceCount, uint32_t startIndexLocation,
                                int32_t baseVertexLocation, uint32_t startInstanceLocation) override;
    void set_pipeline(const RenderPipeline* pipeline) override;
    // Call this before binding descriptor sets or push constants: changing the root signature
    // drops all root arguments set under the old one. The graphics side has its own root signature
    // and arguments, which this leaves alone.
    void set_compute_pipeline_layout(const RenderPipelineLayout* pipelineLayout) override;
    void set_compute_push_constants(uint32_t rangeIndex, const void* data, uint32_t offset, uint32_t size) override;
    void set_compute_descriptor_set(RenderDescriptorSet* descriptorSet, uint32_t setIndex) override;
    void set_graphics_pipeline_layout(const RenderPipelineLayout* pipelineLayout) override;
    void set_graphics_push_constants(uint32_t rangeIndex, const void* data, uint32_t offset, uint32_t size) override;
    void set_graphics_descriptor_set(RenderDescriptorSet* descriptorSet, uint32_t setIndex) override;
    void set_graphics_root_descriptor(BufferReference bufferReference, uint32_t rootDescriptorIndex) override;
    // Direct3D 12 traces rays with the compute root signature and arguments, which is why there is
    // no third active layout below. Binding a ray-tracing layout therefore also affects later
    // dispatches.
    void set_raytracing_pipeline_layout(const RenderPipelineLayout* pipelineLayout) override;
    void set_raytracing_push_constants(uint32_t rangeIndex, const void* data, uint32_t offset, uint32_t size) override;
    void set_raytracing_descriptor_set(RenderDescriptorSet* descriptorSet, uint32_t setIndex) override;
    void set_index_buffer(const IndexBufferView* view) override;
    void set_vertex_buffers(uint32_t startSlot, const VertexBufferView* views, uint32_t viewCount,
                            const InputSlot* inputSlots) override;
    void set_viewports(const Viewport* viewports, uint32_t count) override;
    void set_scissors(const Rect* scissorRects, uint32_t count) override;
    void set_framebuffer(const RenderFramebuffer* framebuffer) override;
    // Does nothing: with the command-list interfaces held here, depth bias is part of the pipeline
    // state and cannot be changed while recording.
    void set_depth_bias(float, float, float) override {}
    // The index picks an attachment of the current framebuffer, so set_framebuffer has to come
    // first.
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
    // Empty because Direct3D 12 queries need no reset before they are written again.
    void reset_query_pool(const RenderQueryPool*, uint32_t, uint32_t) override {}
    void write_timestamp(const RenderQueryPool* queryPool, uint32_t queryIndex) override;

    // Binds the device's two shader-visible heaps once per recording (also used by the
    // inspector's user-interface glue before it records its own draws).
    void set_descriptor_heaps();

    ID3D12GraphicsCommandList* d3d = nullptr;
    // Adds programmable sample positions and region resolves to the basic list. It is another
    // interface of the same object with its own reference, and is null where the runtime lacks it.
    ID3D12GraphicsCommandList1* d3d1 = nullptr;
    // Needed for building acceleration structures and for tracing rays, so check it before
    // recording either.
    ID3D12GraphicsCommandList4* d3d4 = nullptr;
    ID3D12CommandAllocator* commandAllocator = nullptr;
    D3D12CommandQueue* queue = nullptr;
    const D3D12Framebuffer* targetFramebuffer = nullptr;
    bool targetFramebufferSamplePositionsSet = false;
    bool open = false;
    const D3D12PipelineLayout* activeComputePipelineLayout = nullptr;
    const D3D12PipelineLayout* activeGraphicsPipelineLayout = nullptr;
    const D3D12GraphicsPipeline* activeGraphicsPipeline = nullptr;
    // Resetting a list forgets its bound heaps, so this has to be false again at the start of each
    // recording; a stale true would leave descriptor tables pointing at no bound heap.
    bool descriptorHeapsSet = false;
    // Topology and stencil reference as last recorded. Zero matches a freshly reset list, whose
    // topology is undefined and whose stencil reference is 0, so both must return to zero with
    // each recording.
    uint32_t activeTopology = 0;
    uint32_t activeStencilRef = 0;
    bool activeSamplePositions = false;

private:
    // Sample positions are command-list state. Direct3D 12 expects a depth texture rendered with
    // custom positions to be used with the same positions in later barriers, so they matter
    // outside draws too.
    void apply_sample_positions(const D3D12Texture* texture);
    void apply_framebuffer_sample_positions();
    void reset_sample_positions();
    // The flag chooses between the compute and graphics root arguments, so the public methods
    // share one body.
    void bind_descriptor_set(bool compute, RenderDescriptorSet* descriptorSet, uint32_t setIndex);
    // Root constants are counted in 32-bit values: 16 bytes of data fill four of them.
    void push_constants(bool compute, uint32_t rangeIndex, const void* data, uint32_t offset, uint32_t size);
    void before_draw();
    // A location is either a subresource of a texture or a footprint within a buffer. Footprint
    // rows must be a multiple of 256 bytes apart, so a row of 100 four-byte pixels, 400 bytes,
    // takes 512.
    D3D12_TEXTURE_COPY_LOCATION copy_location(const TextureCopyLocation& location) const;
};

// ---------------------------------------------------------------------------------------------

class D3D12SwapChain final : public RenderSwapChain {
public:
    D3D12SwapChain(D3D12CommandQueue* commandQueue, const SwapChainDescription& desc);
    ~D3D12SwapChain() override;
    bool present(uint32_t textureIndex, RenderCommandSemaphore* const* waitSemaphores,
                 uint32_t waitSemaphoreCount) override;
    void wait() override;
    // DXGI refuses to resize while references to the old buffers remain, and the GPU must be done
    // with them. Framebuffers and pointers from get_texture made before a resize must not be used
    // after it.
    bool resize() override;
    bool needs_resize() const override;
    void set_vsync_enabled(bool enabled) override { vsyncEnabled = enabled; }
    bool is_vsync_enabled() const override { return vsyncEnabled; }
    uint32_t get_width() const override { return width; }
    uint32_t get_height() const override { return height; }
    RenderTexture* get_texture(uint32_t textureIndex) override;
    uint32_t get_texture_count() const override { return textureCount; }
    // DXGI has no acquire step that signals a semaphore; the swap chain only reports the current
    // back-buffer index. The semaphore must still be signalled here, or a submission that waits
    // for it would never run.
    bool acquire_texture(RenderCommandSemaphore* signalSemaphore, uint32_t* textureIndex) override;
    RenderWindow get_window() const override { return window; }
    // Covers a swap chain that could not be created as well as a window without area: a client
    // size of 0 by 0, as when minimised, makes this true although d3d is set.
    bool is_empty() const override { return d3d == nullptr || width == 0 || height == 0; }
    uint32_t get_refresh_rate() const override { return 0; }

    RenderWindow window;
    PixelFormat format = PixelFormat::UNDEFINED;
    uint32_t textureCount = 0;
    bool presentWait = false;
    uint32_t maxFrameLatency = 1;
    IDXGISwapChain3* d3d = nullptr;
    HANDLE waitableObject = nullptr;
    // DXGI ties a Direct3D 12 swap chain to the queue it was created with, so this borrowed queue
    // must outlive the swap chain.
    D3D12CommandQueue* commandQueue = nullptr;
    std::vector<std::unique_ptr<D3D12Texture>> textures;
    uint32_t dxgiFormat = 0;
    uint32_t width = 0, height = 0;
    bool vsyncEnabled = true;
    // Kept because resizing has to pass the creation flags again; the waitable-object and tearing
    // flags cannot be added or dropped at that point.
    uint32_t swapChainFlags = 0;

private:
    bool read_client_size();
    void take_buffers();
};

// ---------------------------------------------------------------------------------------------

class D3D12Device final : public RenderDevice {
public:
    D3D12Device(D3D12Interface* renderInterface, const std::string& preferredName);
    ~D3D12Device() override;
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
    // Fills buildInfo before anything is recorded; the command list's build method then takes the
    // same structure as const, along with memory supplied by the caller.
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
    // True once the device gave a removal reason (removed, reset, hung: the device's own answer,
    // asked until then) or the test seam removed it. The loss is recorded and said once ("The
    // graphics device was lost (removal reason 0x...): nothing more is submitted to it."), by
    // whichever call finds it first; never cleared.
    bool is_device_lost() const override;

    // A failed call's result: printed ("<call> failed with error code 0x%lX."), and when the
    // device has been removed the loss is recorded and said once with it; once the device is lost
    // nothing more is printed. Any thread.
    void note_failure(const char* call, HRESULT result) const;

    // The test seam: the next submission finds the device removed (DXGI_ERROR_DEVICE_REMOVED), once
    // what its queue holds has completed, so that the imitation on a working device leaves nothing
    // in flight there.
    std::atomic<bool> loseAtNextSubmit{false};
    void imitate_removal(ID3D12CommandQueue* queue);

    // The memory allocator of a buffer or texture heap type (GPU_UPLOAD: the custom upload heap
    // on UMA devices).
    D3D12MemoryAllocator& memory_for(HeapType heapType);

    ID3D12Device* d3d = nullptr;
    ID3D12Device5* d3d5 = nullptr;  // ray tracing only
    ID3D12Device7* d3d7 = nullptr;  // state-object additions only
    D3D12Interface* renderInterface = nullptr;
    IDXGIAdapter1* adapter = nullptr;
    // Members are destroyed after the destructor's body has run, in reverse order of declaration.
    // An owner whose own destructor needs d3d must therefore be reset inside the body, before d3d
    // is released there.
    std::unique_ptr<D3D12MemoryAllocator> defaultMemory, uploadMemory, readbackMemory, gpuUploadMemory;
    uint32_t shaderModel = 0;
    std::unique_ptr<D3D12PipelineLayout> rtDummyGlobalPipelineLayout, rtDummyLocalPipelineLayout;
    std::unique_ptr<D3D12DescriptorHeapAllocator> viewHeapAllocator, samplerHeapAllocator;
    std::unique_ptr<D3D12DescriptorHeapAllocator> colorTargetHeapAllocator, depthTargetHeapAllocator;
    std::unique_ptr<D3D12Pool> customUploadPool;
    DeviceCapabilities capabilities;
    DeviceDescription description;
    // Timestamp ticks per second: at 10,000,000, a difference of 5,000 ticks is 0.5 ms. The
    // initial 1 keeps a division by it defined before the real value is read.
    uint64_t timestampFrequency = 1;
    bool gpuUploadHeapFallback = false;

private:
    // The device's removal reason (S_OK while it works), or the seam's.
    HRESULT removal_reason() const;
    // Records the loss; true for the one caller that recorded it, which says it.
    bool record_loss() const;

    // Mutable because the const methods is_device_lost and note_failure may be the ones to
    // discover the loss. Atomic so that when two threads find it together, just one of them
    // records and reports it.
    mutable std::atomic<bool> lost{false};
    std::atomic<bool> imitatedRemoval{false};
};

class D3D12Interface final : public RenderInterface {
public:
    D3D12Interface();
    ~D3D12Interface() override;
    std::unique_ptr<RenderDevice> create_device(const std::string& preferredDeviceName) override;
    const std::vector<std::string>& get_device_names() const override { return deviceNames; }
    const InterfaceCapabilities& get_capabilities() const override { return capabilities; }

    IDXGIFactory4* dxgiFactory = nullptr;
    InterfaceCapabilities capabilities;
    std::vector<std::string> deviceNames;
    // Presenting with tearing needs this support, a swap chain created with the matching flag, and
    // a sync interval of 0.
    bool tearingSupported = false;
};

// The GPU address a buffer reference names; 0 for none.
inline uint64_t address_of(const BufferReference& reference) {
    // Only the buffer pointer is tested: a null buffer with offset 256 gives 0, not 256, so 0 can
    // be relied on to mean no buffer. A buffer at 0x10000 with that offset gives 0x10100.
    return reference.ref != nullptr ? reference.ref->get_device_address() + reference.offset : 0;
}

}  // namespace rhi
