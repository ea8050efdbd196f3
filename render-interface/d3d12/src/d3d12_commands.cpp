// Queues, command lists, fences and semaphores.
#include <cstdio>

#include "d3d12_internal.hpp"
#include "rhi/render_format.hpp"
#include "platform/thread_scratch.hpp"

namespace rhi {

namespace {
// Per-thread scratch arrays of one recording call: cleared on each use, never shrunk.
thread_local platform::ThreadScratch<std::vector<D3D12_RESOURCE_BARRIER>> scratchBarriers;
thread_local platform::ThreadScratch<std::vector<D3D12_VIEWPORT>> scratchViewports;
thread_local platform::ThreadScratch<std::vector<D3D12_RECT>> scratchRects;
thread_local platform::ThreadScratch<std::vector<D3D12_SAMPLE_POSITION>> scratchSamplePositions;
thread_local platform::ThreadScratch<std::vector<D3D12_VERTEX_BUFFER_VIEW>> scratchVertexViews;
thread_local platform::ThreadScratch<std::vector<ID3D12CommandList*>> scratchLists;
thread_local platform::ThreadScratch<std::vector<D3D12_CPU_DESCRIPTOR_HANDLE>> scratchHandles;

// Converts to the API's rectangle type in this thread's scratch array. The returned pointer is
// good only until the next call on the same thread, so it must be handed to the API straight away.
// Null means no rectangles, which the clear calls treat as the whole target.
const D3D12_RECT* to_rects(const Rect* rects, uint32_t count) {
    if (rects == nullptr || count == 0) return nullptr;
    scratchRects.get().clear();
    for (uint32_t i = 0; i < count; i++) scratchRects.get().push_back({rects[i].left, rects[i].top, rects[i].right, rects[i].bottom});
    return scratchRects.get().data();
}

D3D12_RESOURCE_BARRIER transition(ID3D12Resource* resource, uint32_t before, uint32_t after) {
    D3D12_RESOURCE_BARRIER barrier{};
    barrier.Type = D3D12_RESOURCE_BARRIER_TYPE_TRANSITION;
    barrier.Transition.pResource = resource;
    // One state is tracked for the whole resource, so each transition covers every mip level and
    // array slice at once.
    barrier.Transition.Subresource = D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES;
    barrier.Transition.StateBefore = static_cast<D3D12_RESOURCE_STATES>(before);
    barrier.Transition.StateAfter = static_cast<D3D12_RESOURCE_STATES>(after);
    return barrier;
}

// Makes later unordered accesses wait for earlier ones when the state itself does not change, a
// case in which a transition barrier would not be valid.
D3D12_RESOURCE_BARRIER uav_barrier(ID3D12Resource* resource) {
    D3D12_RESOURCE_BARRIER barrier{};
    barrier.Type = D3D12_RESOURCE_BARRIER_TYPE_UAV;
    barrier.UAV.pResource = resource;
    return barrier;
}

ID3D12Resource* resource_of(const RenderBuffer* buffer) {
    return buffer != nullptr ? static_cast<const D3D12Buffer*>(buffer)->d3d : nullptr;
}
ID3D12Resource* resource_of(const RenderTexture* texture) {
    return texture != nullptr ? static_cast<const D3D12Texture*>(texture)->d3d : nullptr;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Fences and semaphores.

D3D12CommandFence::D3D12CommandFence(D3D12Device* device) : device(device) {
    // On failure d3d stays null, and execute_command_lists then skips the fence instead of
    // signalling it.
    const HRESULT result = device->d3d->CreateFence(0, D3D12_FENCE_FLAG_NONE, __uuidof(ID3D12Fence),
                                                    reinterpret_cast<void**>(&d3d));
    if (FAILED(result)) {
        device->note_failure("CreateFence", result);
        d3d = nullptr;
    }
}

D3D12CommandFence::~D3D12CommandFence() { release_com(d3d); }

// A semaphore is a Direct3D 12 fence with a counter. Each signal raises semaphoreValue before
// using it and each wait uses the current value: from 4, a signal moves it to 5 and the next wait
// is for 5.
D3D12CommandSemaphore::D3D12CommandSemaphore(D3D12Device* device) : device(device) {
    const HRESULT result = device->d3d->CreateFence(1, D3D12_FENCE_FLAG_NONE, __uuidof(ID3D12Fence),
                                                    reinterpret_cast<void**>(&d3d));
    if (FAILED(result)) {
        device->note_failure("CreateFence", result);
        d3d = nullptr;
    }
}

D3D12CommandSemaphore::~D3D12CommandSemaphore() { release_com(d3d); }

// ---------------------------------------------------------------------------------------------
// Queues.

D3D12CommandQueue::D3D12CommandQueue(D3D12Device* device, CommandListType type) : device(device), type(type) {
    const int listType = to_d3d12_command_list_type(type);
    // A type without a Direct3D 12 counterpart leaves d3d null. Submissions to such a queue return
    // early, and command lists made from it record nothing.
    if (listType < 0) return;
    D3D12_COMMAND_QUEUE_DESC desc{};
    desc.Type = static_cast<D3D12_COMMAND_LIST_TYPE>(listType);
    const HRESULT result =
        device->d3d->CreateCommandQueue(&desc, __uuidof(ID3D12CommandQueue), reinterpret_cast<void**>(&d3d));
    if (FAILED(result)) {
        device->note_failure("CreateCommandQueue", result);
        d3d = nullptr;
    }
}

D3D12CommandQueue::~D3D12CommandQueue() { release_com(d3d); }

std::unique_ptr<RenderCommandList> D3D12CommandQueue::create_command_list() {
    return std::make_unique<D3D12CommandList>(this);
}

std::unique_ptr<RenderSwapChain> D3D12CommandQueue::create_swap_chain(const SwapChainDescription& desc) {
    return std::make_unique<D3D12SwapChain>(this, desc);
}

// Queues the waits, then the lists, then the signals. The GPU works through a queue in that order,
// so the lists start only once the semaphores are reached, and the signals fire only after the
// lists have finished. Semaphore values are read and raised on the CPU here, so a submission that
// signals a semaphore must be made before the one that waits for it.
void D3D12CommandQueue::execute_command_lists(const RenderCommandList* const* commandLists, uint32_t commandListCount,
                                              RenderCommandSemaphore* const* waitSemaphores, uint32_t waitSemaphoreCount,
                                              RenderCommandSemaphore* const* signalSemaphores,
                                              uint32_t signalSemaphoreCount, RenderCommandFence* signalFence) {
    if (d3d == nullptr) return;
    // exchange clears the request, so it takes effect once. It comes before the lost-device check
    // so that this very submission already sees the device as removed.
    if (device->loseAtNextSubmit.exchange(false)) device->imitate_removal(d3d);
    // A lost device runs nothing more: nothing is submitted or signalled (the waits for its fences
    // return at once), and nothing is said again.
    if (device->is_device_lost()) return;
    for (uint32_t i = 0; i < waitSemaphoreCount; i++) {
        auto* semaphore = static_cast<D3D12CommandSemaphore*>(waitSemaphores[i]);
        // A semaphore whose creation failed is passed over, so the submission runs without that
        // synchronisation.
        if (semaphore->d3d == nullptr) continue;
        if (const HRESULT result = d3d->Wait(semaphore->d3d, semaphore->semaphoreValue); FAILED(result)) {
            device->note_failure("Wait", result);
        }
    }
    if (commandListCount > 0) {
        scratchLists.get().clear();
        for (uint32_t i = 0; i < commandListCount; i++) {
            scratchLists.get().push_back(static_cast<const D3D12CommandList*>(commandLists[i])->d3d);
        }
        d3d->ExecuteCommandLists(commandListCount, scratchLists.get().data());
    }
    for (uint32_t i = 0; i < signalSemaphoreCount; i++) {
        auto* semaphore = static_cast<D3D12CommandSemaphore*>(signalSemaphores[i]);
        if (semaphore->d3d == nullptr) continue;
        // Raised before signalling, because a Direct3D 12 fence already at the value would release
        // a waiter at once.
        semaphore->semaphoreValue++;
        if (const HRESULT result = d3d->Signal(semaphore->d3d, semaphore->semaphoreValue); FAILED(result)) {
            device->note_failure("Signal", result);
        }
    }
    if (signalFence != nullptr && static_cast<D3D12CommandFence*>(signalFence)->d3d != nullptr) {
        auto* fence = static_cast<D3D12CommandFence*>(signalFence);
        // The signal is queued on the GPU, and the event is then tied to the same value, so the
        // event is set when the GPU gets there, or immediately if it already has.
        HRESULT result = d3d->Signal(fence->d3d, fence->fenceValue);
        if (SUCCEEDED(result)) {
            result = fence->d3d->SetEventOnCompletion(fence->fenceValue,
                                                      static_cast<HANDLE>(fence->fenceEvent.native_handle()));
        }
        if (FAILED(result)) {
            device->note_failure("Signal", result);
            fence->fenceEvent.signal();  // nothing else will: the wait returns without waiting
        }
        // Advanced after failures too, so that the next submission never reuses a value.
        fence->fenceValue++;
    }
}

// Blocks the calling thread until the event of the fence's submission is set. A lost device
// returns at once, since nothing submitted after the loss would ever set the event.
void D3D12CommandQueue::wait_for_command_fence(RenderCommandFence* fence) {
    if (device->is_device_lost()) return;
    static_cast<D3D12CommandFence*>(fence)->fenceEvent.wait();
}

// ---------------------------------------------------------------------------------------------
// Command lists. Recording on a list whose creation failed does nothing.

D3D12CommandList::D3D12CommandList(D3D12CommandQueue* queue) : queue(queue) {
    const int listType = to_d3d12_command_list_type(queue->type);
    // Each early return in this constructor leaves d3d null, and the recording methods test for
    // that before they touch the list.
    if (listType < 0 || queue->d3d == nullptr) return;
    ID3D12Device* device = queue->device->d3d;
    const auto type = static_cast<D3D12_COMMAND_LIST_TYPE>(listType);
    HRESULT result = device->CreateCommandAllocator(type, __uuidof(ID3D12CommandAllocator),
                                                    reinterpret_cast<void**>(&commandAllocator));
    if (FAILED(result)) {
        queue->device->note_failure("CreateCommandAllocator", result);
        commandAllocator = nullptr;
        return;
    }
    result = device->CreateCommandList(0, type, commandAllocator, nullptr, __uuidof(ID3D12GraphicsCommandList),
                                       reinterpret_cast<void**>(&d3d));
    if (FAILED(result)) {
        queue->device->note_failure("CreateCommandList", result);
        d3d = nullptr;
        return;
    }
    // Newer list interfaces are optional. Without d3d1, programmable sample positions and region
    // resolves are skipped; without d3d4, raytracing pipelines are not set.
    if (FAILED(d3d->QueryInterface(__uuidof(ID3D12GraphicsCommandList1), reinterpret_cast<void**>(&d3d1)))) d3d1 = nullptr;
    if (FAILED(d3d->QueryInterface(__uuidof(ID3D12GraphicsCommandList4), reinterpret_cast<void**>(&d3d4)))) d3d4 = nullptr;
    // Direct3D 12 creates a list open for recording. Closing it here lets begin() start the first
    // recording the same way as the later ones, since Reset fails on an open list.
    d3d->Close();
}

// The list goes before the allocator that holds its recorded commands. The GPU must have finished
// with both by then.
D3D12CommandList::~D3D12CommandList() {
    release_com(d3d4);
    release_com(d3d1);
    release_com(d3d);
    release_com(commandAllocator);
}

// Starts a new recording that reuses the allocator's memory. The GPU must have finished the list's
// previous submission, so the caller waits for its fence first; resetting an allocator still in
// use is an error in Direct3D 12.
void D3D12CommandList::begin() {
    if (d3d == nullptr) return;
    commandAllocator->Reset();
    d3d->Reset(commandAllocator, nullptr);
    open = true;
}

// Closes the recording and forgets the cached state. A reset list starts with no root signature,
// pipeline, heaps or targets, so anything remembered here would make the next recording skip calls
// that it needs.
void D3D12CommandList::end() {
    if (d3d == nullptr) return;
    // This may record a command, so it has to come before Close.
    reset_sample_positions();
    d3d->Close();
    open = false;
    targetFramebufferSamplePositionsSet = false;
    activeSamplePositions = false;
    targetFramebuffer = nullptr;
    activeComputePipelineLayout = activeGraphicsPipelineLayout = nullptr;
    activeGraphicsPipeline = nullptr;
    // Zero matches a fresh list: an undefined topology and a stencil reference of 0. A pipeline
    // with stencil reference 0 therefore needs no call.
    activeTopology = activeStencilRef = 0;
    descriptorHeapsSet = false;
}

// Makes the list's sample positions fit the texture: its own programmable ones if it has them,
// otherwise the standard ones. Positions are list state and stay until changed, so the copy,
// resolve and barrier paths pair this with reset_sample_positions(). A null texture, such as a
// copy whose destination is a buffer, changes nothing.
void D3D12CommandList::apply_sample_positions(const D3D12Texture* texture) {
    if (d3d1 == nullptr || texture == nullptr) return;
    const MultisamplingDescription& multisampling = texture->desc.multisampling;
    if (multisampling.sampleLocationsEnabled) {
        scratchSamplePositions.get().clear();
        for (uint32_t i = 0; i < multisampling.sampleCount && i < 16; i++) {
            scratchSamplePositions.get().push_back({multisampling.sampleLocations[i].x, multisampling.sampleLocations[i].y});
        }
        // The 1 is the number of pixels in the pattern: every pixel uses the same positions.
        d3d1->SetSamplePositions(multisampling.sampleCount, 1, scratchSamplePositions.get().data());
        activeSamplePositions = true;
    } else if (activeSamplePositions) {
        // Zero counts with a null array restore the standard positions. Nothing is recorded when
        // they are already in force.
        d3d1->SetSamplePositions(0, 0, nullptr);
        activeSamplePositions = false;
        targetFramebufferSamplePositionsSet = false;
    }
}

// Applies the bound depth target's positions before a draw or clear, at most once until the flag
// is cleared again. A framebuffer without a depth target leaves the positions as they are.
void D3D12CommandList::apply_framebuffer_sample_positions() {
    if (targetFramebufferSamplePositionsSet || targetFramebuffer == nullptr) return;
    if (targetFramebuffer->depthTarget != nullptr) apply_sample_positions(targetFramebuffer->depthTarget);
    // Set after the call above, because apply_sample_positions() can clear this flag when it goes
    // back to standard positions.
    targetFramebufferSamplePositionsSet = true;
}

// Restores the standard positions after an operation that needed others. Clearing the framebuffer
// flag makes the next draw or clear put the framebuffer's positions back, so the sequence draw,
// copy, draw works without the caller binding the framebuffer again.
void D3D12CommandList::reset_sample_positions() {
    if (!activeSamplePositions || d3d1 == nullptr) return;
    d3d1->SetSamplePositions(0, 0, nullptr);
    activeSamplePositions = false;
    targetFramebufferSamplePositionsSet = false;
}

// Moves resources to the states that the given stages and access or layout call for. The state
// before comes from the resource object and is updated while recording, not when the GPU runs the
// list. Lists that touch the same resource must therefore be submitted in the order they were
// recorded, or the states before will not match.
void D3D12CommandList::barriers(BarrierStages stages, const BufferBarrier* bufferBarriers, uint32_t bufferBarriersCount,
                                const TextureBarrier* textureBarriers, uint32_t textureBarriersCount) {
    if (d3d == nullptr) return;
    const bool copyQueue = queue->type == CommandListType::COPY;
    scratchBarriers.get().clear();
    for (uint32_t i = 0; i < bufferBarriersCount; i++) {
        auto* buffer = static_cast<D3D12Buffer*>(bufferBarriers[i].buffer);
        if (buffer == nullptr) continue;
        const uint32_t target = buffer_barrier_state(stages, bufferBarriers[i].access, buffer->desc.flags);
        if (!copyQueue) {
            // Only resources that can be written through unordered access are candidates for a
            // barrier without a state change.
            const bool uav = buffer->desc.flags & (BufferFlag::ACCELERATION_STRUCTURE | BufferFlag::UNORDERED_ACCESS);
            switch (barrier_action(buffer->resourceState, target, uav)) {
                case BarrierAction::TRANSITION:
                    scratchBarriers.get().push_back(transition(buffer->d3d, buffer->resourceState, target));
                    break;
                case BarrierAction::UAV: scratchBarriers.get().push_back(uav_barrier(buffer->d3d)); break;
                case BarrierAction::NONE: break;
            }
        }
        // Updated on copy queues as well, where no barrier is recorded, so the next barrier on
        // another queue type starts from this state.
        buffer->resourceState = target;
    }
    bool issuedAtOnce = false;
    for (uint32_t i = 0; i < textureBarriersCount; i++) {
        auto* texture = static_cast<D3D12Texture*>(textureBarriers[i].texture);
        if (texture == nullptr) continue;
        const uint32_t target = texture_barrier_state(textureBarriers[i].layout, stages, texture->desc.flags);
        if (!copyQueue) {
            const bool uav = texture->desc.flags & TextureFlag::UNORDERED_ACCESS;
            const BarrierAction action = barrier_action(texture->resourceState, target, uav);
            if (action != BarrierAction::NONE) {
                // Built before the tracked state changes below, since it needs the old state as
                // the one before.
                const D3D12_RESOURCE_BARRIER barrier = action == BarrierAction::TRANSITION
                                                           ? transition(texture->d3d, texture->resourceState, target)
                                                           : uav_barrier(texture->d3d);
                const MultisamplingDescription& ms = texture->desc.multisampling;
                if ((texture->desc.flags & TextureFlag::DEPTH_TARGET) && ms.sampleCount > 1 && ms.sampleLocationsEnabled) {
                    // Depth barriers of programmable sample positions are issued with them set.
                    apply_sample_positions(texture);
                    d3d->ResourceBarrier(1, &barrier);
                    // Such a barrier is recorded ahead of the batched ones, even those listed
                    // before it.
                    issuedAtOnce = true;
                } else {
                    scratchBarriers.get().push_back(barrier);
                }
            }
        }
        texture->resourceState = target;
        texture->layout = textureBarriers[i].layout;
    }
    // One reset after the loop is enough, because each depth texture sets its own positions. It
    // also marks the framebuffer's positions to be applied again.
    if (issuedAtOnce) reset_sample_positions();
    // The rest go out in one call, which lets the driver combine their work. Direct3D 12 does not
    // accept an empty batch, hence the test.
    if (!scratchBarriers.get().empty()) d3d->ResourceBarrier(static_cast<UINT>(scratchBarriers.get().size()), scratchBarriers.get().data());
}

void D3D12CommandList::dispatch(uint32_t x, uint32_t y, uint32_t z) {
    if (d3d != nullptr) d3d->Dispatch(x, y, z);
}

// Brings the list up to date with the active pipeline just before a draw. Topology and stencil
// reference are not part of a Direct3D 12 pipeline state object, so they are set separately, and
// only on a change: two pipelines that share a topology cost one call. The callers have already
// checked that d3d is not null.
void D3D12CommandList::before_draw() {
    if (activeGraphicsPipeline != nullptr) {
        if (activeGraphicsPipeline->topology != activeTopology) {
            d3d->IASetPrimitiveTopology(static_cast<D3D12_PRIMITIVE_TOPOLOGY>(activeGraphicsPipeline->topology));
            activeTopology = activeGraphicsPipeline->topology;
        }
        if (activeGraphicsPipeline->stencilReference != activeStencilRef) {
            d3d->OMSetStencilRef(activeGraphicsPipeline->stencilReference);
            activeStencilRef = activeGraphicsPipeline->stencilReference;
        }
    }
    apply_framebuffer_sample_positions();
}

void D3D12CommandList::draw_instanced(uint32_t vertexCountPerInstance, uint32_t instanceCount,
                                      uint32_t startVertexLocation, uint32_t startInstanceLocation) {
    if (d3d == nullptr) return;
    before_draw();
    d3d->DrawInstanced(vertexCountPerInstance, instanceCount, startVertexLocation, startInstanceLocation);
}

void D3D12CommandList::draw_indexed_instanced(uint32_t indexCountPerInstance, uint32_t instanceCount,
                                              uint32_t startIndexLocation, int32_t baseVertexLocation,
                                              uint32_t startInstanceLocation) {
    if (d3d == nullptr) return;
    before_draw();
    d3d->DrawIndexedInstanced(indexCountPerInstance, instanceCount, startIndexLocation, baseVertexLocation,
                              startInstanceLocation);
}

void D3D12CommandList::set_pipeline(const RenderPipeline* pipeline) {
    if (d3d == nullptr || pipeline == nullptr) return;
    const auto* base = static_cast<const D3D12Pipeline*>(pipeline);
    // The tag decides which type the pointer is cast to, so it must match the object: 1 is
    // compute, 2 graphics and 3 raytracing.
    if (base->type == 1) {
        const auto* compute = static_cast<const D3D12ComputePipeline*>(base);
        if (compute->d3d != nullptr) d3d->SetPipelineState(compute->d3d);
    } else if (base->type == 2) {
        const auto* graphics = static_cast<const D3D12GraphicsPipeline*>(base);
        if (graphics->d3d != nullptr) d3d->SetPipelineState(graphics->d3d);
        // Only remembered here: its topology and stencil reference are recorded by before_draw(),
        // so switching pipelines without drawing adds no calls for them.
        activeGraphicsPipeline = graphics;
    } else if (base->type == 3 && d3d4 != nullptr) {
        const auto* raytracing = static_cast<const D3D12RaytracingPipeline*>(base);
        // Raytracing uses state objects rather than pipeline state objects, and these are set
        // through the newer list interface.
        if (raytracing->stateObject != nullptr) d3d4->SetPipelineState1(raytracing->stateObject);
    }
}

// Keeps the layout as well as setting it, because push constants and descriptor sets look up their
// root parameters in it. Set it before either of them: they do nothing without a layout, and
// changing the root signature drops the arguments bound under the old one.
void D3D12CommandList::set_compute_pipeline_layout(const RenderPipelineLayout* pipelineLayout) {
    if (d3d == nullptr) return;
    activeComputePipelineLayout = static_cast<const D3D12PipelineLayout*>(pipelineLayout);
    d3d->SetComputeRootSignature(activeComputePipelineLayout != nullptr ? activeComputePipelineLayout->rootSignature
                                                                        : nullptr);
}

void D3D12CommandList::set_graphics_pipeline_layout(const RenderPipelineLayout* pipelineLayout) {
    if (d3d == nullptr) return;
    activeGraphicsPipelineLayout = static_cast<const D3D12PipelineLayout*>(pipelineLayout);
    d3d->SetGraphicsRootSignature(activeGraphicsPipelineLayout != nullptr ? activeGraphicsPipelineLayout->rootSignature
                                                                          : nullptr);
}

// Shared by the compute and graphics paths. rangeIndex is used directly as the root parameter
// index, so a layout must place its push constant ranges first, in order. An index past the ranges
// is ignored.
void D3D12CommandList::push_constants(bool compute, uint32_t rangeIndex, const void* data, uint32_t offset,
                                      uint32_t size) {
    const D3D12PipelineLayout* layout = compute ? activeComputePipelineLayout : activeGraphicsPipelineLayout;
    if (d3d == nullptr || layout == nullptr || rangeIndex >= layout->pushConstantRanges.size()) return;
    // A size of 0 means the whole range as declared in the layout.
    const uint32_t bytes = size != 0 ? size : layout->pushConstantRanges[rangeIndex].size;
    // Direct3D 12 counts root constants in 32-bit values, so the size is rounded up: 10 bytes
    // become 3 values.
    const UINT values = (bytes + 3) / 4;
    const UINT destination = (offset + 3) / 4;
    if (compute) {
        d3d->SetComputeRoot32BitConstants(rangeIndex, values, data, destination);
    } else {
        d3d->SetGraphicsRoot32BitConstants(rangeIndex, values, data, destination);
    }
}

void D3D12CommandList::set_compute_push_constants(uint32_t rangeIndex, const void* data, uint32_t offset, uint32_t size) {
    push_constants(true, rangeIndex, data, offset, size);
}

void D3D12CommandList::set_graphics_push_constants(uint32_t rangeIndex, const void* data, uint32_t offset,
                                                   uint32_t size) {
    push_constants(false, rangeIndex, data, offset, size);
}

// Binds the device's shared view and sampler heaps once per recording. Direct3D 12 allows one heap
// of each type at a time, and since all sets are ranges of these two, later sets only need new
// table offsets.
void D3D12CommandList::set_descriptor_heaps() {
    if (descriptorHeapsSet || d3d == nullptr) return;
    ID3D12DescriptorHeap* heaps[] = {queue->device->viewHeapAllocator->heap, queue->device->samplerHeapAllocator->heap};
    d3d->SetDescriptorHeaps(2, heaps);
    descriptorHeapsSet = true;
}

// Points the root tables of one set at its ranges in the shared heaps. The matching layout must be
// active, and a set index beyond the layout's sets is ignored.
void D3D12CommandList::bind_descriptor_set(bool compute, RenderDescriptorSet* descriptorSet, uint32_t setIndex) {
    const D3D12PipelineLayout* layout = compute ? activeComputePipelineLayout : activeGraphicsPipelineLayout;
    if (d3d == nullptr || layout == nullptr || descriptorSet == nullptr || setIndex >= layout->setCount) return;
    // Has to come before the tables, whose handles refer to the heaps that are currently set.
    set_descriptor_heaps();
    const auto* set = static_cast<const D3D12DescriptorSet*>(descriptorSet);
    auto bind = [&](uint32_t rootIndex, const D3D12DescriptorHeapAllocator& heap, const D3D12DescriptorAllocation& range) {
        // A set may have only views or only samplers. The empty side is skipped, so its root index
        // is never used.
        if (range.count == 0) return;
        const D3D12_GPU_DESCRIPTOR_HANDLE handle = heap.get_gpu_handle_at(range.offset);
        if (compute) {
            d3d->SetComputeRootDescriptorTable(rootIndex, handle);
        } else {
            d3d->SetGraphicsRootDescriptorTable(rootIndex, handle);
        }
    };
    bind(layout->setViewRootIndices[setIndex], *queue->device->viewHeapAllocator, set->viewAllocation);
    bind(layout->setSamplerRootIndices[setIndex], *queue->device->samplerHeapAllocator, set->samplerAllocation);
}

void D3D12CommandList::set_compute_descriptor_set(RenderDescriptorSet* descriptorSet, uint32_t setIndex) {
    bind_descriptor_set(true, descriptorSet, setIndex);
}

void D3D12CommandList::set_graphics_descriptor_set(RenderDescriptorSet* descriptorSet, uint32_t setIndex) {
    bind_descriptor_set(false, descriptorSet, setIndex);
}

// Binds a buffer by GPU address directly in the root signature, without a descriptor heap entry.
// rootDescriptorIndex counts the layout's root descriptors, and the entry supplies the real root
// parameter index.
void D3D12CommandList::set_graphics_root_descriptor(BufferReference bufferReference, uint32_t rootDescriptorIndex) {
    const D3D12PipelineLayout* layout = activeGraphicsPipelineLayout;
    if (d3d == nullptr || layout == nullptr || rootDescriptorIndex >= layout->rootDescriptors.size()) return;
    const RootDescriptorEntry& entry = layout->rootDescriptors[rootDescriptorIndex];
    const uint64_t address = address_of(bufferReference);
    switch (entry.type) {
        case RootDescriptorType::SHADER_RESOURCE: d3d->SetGraphicsRootShaderResourceView(entry.rootIndex, address); break;
        case RootDescriptorType::UNORDERED_ACCESS: d3d->SetGraphicsRootUnorderedAccessView(entry.rootIndex, address); break;
        // Any other type is bound as a constant buffer.
        default: d3d->SetGraphicsRootConstantBufferView(entry.rootIndex, address); break;
    }
}

// Direct3D 12 raytracing reads its global root arguments from the compute bind point. The
// raytracing setters therefore forward to the compute ones, and setting either replaces what the
// other had bound.
void D3D12CommandList::set_raytracing_pipeline_layout(const RenderPipelineLayout* pipelineLayout) {
    set_compute_pipeline_layout(pipelineLayout);
}

void D3D12CommandList::set_raytracing_push_constants(uint32_t rangeIndex, const void* data, uint32_t offset,
                                                     uint32_t size) {
    set_compute_push_constants(rangeIndex, data, offset, size);
}

void D3D12CommandList::set_raytracing_descriptor_set(RenderDescriptorSet* descriptorSet, uint32_t setIndex) {
    set_compute_descriptor_set(descriptorSet, setIndex);
}

void D3D12CommandList::set_index_buffer(const IndexBufferView* view) {
    if (d3d == nullptr) return;
    // A null view unbinds the current index buffer.
    if (view == nullptr) {
        d3d->IASetIndexBuffer(nullptr);
        return;
    }
    D3D12_INDEX_BUFFER_VIEW d3dView{};
    d3dView.BufferLocation = address_of(view->buffer);
    d3dView.SizeInBytes = view->size;
    d3dView.Format = static_cast<DXGI_FORMAT>(to_dxgi_format(view->format));
    d3d->IASetIndexBuffer(&d3dView);
}

// Binds consecutive slots from startSlot. The stride is not in the view but in the input slot with
// the same slot number, so the two arrays may be in different orders. When inputSlots is given it
// must hold at least viewCount entries. Null views unbind the slots.
void D3D12CommandList::set_vertex_buffers(uint32_t startSlot, const VertexBufferView* views, uint32_t viewCount,
                                          const InputSlot* inputSlots) {
    if (d3d == nullptr) return;
    if (views == nullptr) {
        d3d->IASetVertexBuffers(startSlot, viewCount, nullptr);
        return;
    }
    scratchVertexViews.get().clear();
    for (uint32_t i = 0; i < viewCount; i++) {
        D3D12_VERTEX_BUFFER_VIEW view{};
        view.BufferLocation = address_of(views[i].buffer);
        view.SizeInBytes = views[i].size;
        for (uint32_t j = 0; inputSlots != nullptr && j < viewCount; j++) {
            // With startSlot 2, the view at i = 1 looks for the input slot whose index is 3. If
            // none matches, the stride stays 0, and every vertex reads the same element.
            if (inputSlots[j].index == startSlot + i) {
                view.StrideInBytes = inputSlots[j].stride;
                break;
            }
        }
        scratchVertexViews.get().push_back(view);
    }
    d3d->IASetVertexBuffers(startSlot, viewCount, scratchVertexViews.get().data());
}

void D3D12CommandList::set_viewports(const Viewport* viewports, uint32_t count) {
    // Empty input leaves the viewports already set in place.
    if (d3d == nullptr || viewports == nullptr || count == 0) return;
    static_assert(sizeof(Viewport) == sizeof(D3D12_VIEWPORT));  // the same fields in the same order
    scratchViewports.get().clear();
    for (uint32_t i = 0; i < count; i++) {
        const Viewport& v = viewports[i];
        scratchViewports.get().push_back({v.x, v.y, v.width, v.height, v.minDepth, v.maxDepth});
    }
    d3d->RSSetViewports(count, scratchViewports.get().data());
}

void D3D12CommandList::set_scissors(const Rect* scissorRects, uint32_t count) {
    if (d3d == nullptr || scissorRects == nullptr || count == 0) return;
    d3d->RSSetScissorRects(count, to_rects(scissorRects, count));
}

// Binds the colour and depth targets and remembers the framebuffer for later clears and draws.
// Only the pointer is kept, so the framebuffer must live until another is bound or end() is
// called.
void D3D12CommandList::set_framebuffer(const RenderFramebuffer* framebuffer) {
    if (d3d == nullptr) return;
    if (framebuffer == nullptr) {
        // Unbinds all targets. Clears are ignored from here until a framebuffer is bound again.
        d3d->OMSetRenderTargets(0, nullptr, FALSE, nullptr);
        targetFramebuffer = nullptr;
        return;
    }
    const auto* target = static_cast<const D3D12Framebuffer*>(framebuffer);
    scratchHandles.get().assign(target->colorHandles.begin(), target->colorHandles.end());
    // FALSE says that the handles are listed one by one rather than being a contiguous range that
    // starts at the first.
    d3d->OMSetRenderTargets(static_cast<UINT>(scratchHandles.get().size()), scratchHandles.get().empty() ? nullptr : scratchHandles.get().data(),
                            FALSE, target->depthTarget != nullptr ? &target->depthHandle : nullptr);
    targetFramebuffer = target;
    // The new depth target's sample positions are applied at the next draw or clear, not here, so
    // binding a framebuffer that is never used records no extra command.
    targetFramebufferSamplePositionsSet = false;
}

// Clears one colour attachment of the bound framebuffer, either whole or only within the given
// rectangles. The call is ignored without a framebuffer or when the index is past its colour
// targets.
void D3D12CommandList::clear_color(uint32_t attachmentIndex, Color colorValue, const Rect* clearRects,
                                   uint32_t clearRectsCount) {
    if (d3d == nullptr || targetFramebuffer == nullptr || attachmentIndex >= targetFramebuffer->colorHandles.size()) return;
    apply_framebuffer_sample_positions();
    const float color[4] = {colorValue.r, colorValue.g, colorValue.b, colorValue.a};
    const D3D12_RECT* rects = to_rects(clearRects, clearRectsCount);
    // The count follows the converted pointer, so a null array with a nonzero count clears the
    // whole target.
    d3d->ClearRenderTargetView(targetFramebuffer->colorHandles[attachmentIndex], color,
                               rects != nullptr ? clearRectsCount : 0, rects);
}

void D3D12CommandList::clear_depth_stencil(bool clearDepth, bool clearStencil, float depthValue, uint8_t stencilValue,
                                           const Rect* clearRects, uint32_t clearRectsCount) {
    if (d3d == nullptr || targetFramebuffer == nullptr || targetFramebuffer->depthTarget == nullptr) return;
    // Depth contents depend on the sample positions in force, so the clear must use the same ones
    // as the draws that follow it.
    apply_framebuffer_sample_positions();
    const auto flags = static_cast<D3D12_CLEAR_FLAGS>((clearDepth ? D3D12_CLEAR_FLAG_DEPTH : 0) |
                                                      (clearStencil ? D3D12_CLEAR_FLAG_STENCIL : 0));
    const D3D12_RECT* rects = to_rects(clearRects, clearRectsCount);
    d3d->ClearDepthStencilView(targetFramebuffer->depthHandle, flags, depthValue, stencilValue,
                               rects != nullptr ? clearRectsCount : 0, rects);
}

void D3D12CommandList::copy_buffer_region(BufferReference dstBuffer, BufferReference srcBuffer, uint64_t size) {
    if (d3d == nullptr) return;
    d3d->CopyBufferRegion(resource_of(dstBuffer.ref), dstBuffer.offset, resource_of(srcBuffer.ref), srcBuffer.offset, size);
}

// Translates one side of a texture copy: either a mip level and array slice of a texture, or texel
// rows laid out in a buffer. The second form is how uploads and readbacks describe their buffer
// side.
D3D12_TEXTURE_COPY_LOCATION D3D12CommandList::copy_location(const TextureCopyLocation& location) const {
    D3D12_TEXTURE_COPY_LOCATION copy{};
    if (location.type == TextureCopyType::SUBRESOURCE) {
        const auto* texture = static_cast<const D3D12Texture*>(location.texture);
        copy.pResource = resource_of(location.texture);
        copy.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
        // Subresources are numbered through the mip chain of each array slice, so the texture's
        // mip count is needed.
        copy.SubresourceIndex = subresource_index(location.subresource.mipLevel, location.subresource.arrayIndex,
                                                  texture != nullptr ? texture->desc.mipLevels : 1);
    } else if (location.type == TextureCopyType::PLACED_FOOTPRINT) {
        const TexturePlacedFootprint& footprint = location.placedFootprint;
        // Supplies the extents and row pitch in the form that Direct3D 12 expects for the buffer
        // layout.
        const PlacedFootprintSize size = placed_footprint_size(footprint);
        copy.pResource = resource_of(location.buffer);
        copy.Type = D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT;
        copy.PlacedFootprint.Offset = footprint.offset;
        copy.PlacedFootprint.Footprint = {static_cast<DXGI_FORMAT>(to_dxgi_format(footprint.format)), size.width,
                                          size.height, size.depth, size.rowPitch};
    }
    return copy;
}

// Copies a box of the source, or all of it when srcBox is null, to the given position in the
// destination. The destination's sample positions are in force only for the copy itself.
void D3D12CommandList::copy_texture_region(const TextureCopyLocation& dstLocation, const TextureCopyLocation& srcLocation,
                                           uint32_t dstX, uint32_t dstY, uint32_t dstZ, const Box* srcBox) {
    if (d3d == nullptr) return;
    apply_sample_positions(static_cast<const D3D12Texture*>(dstLocation.texture));
    const D3D12_TEXTURE_COPY_LOCATION dst = copy_location(dstLocation);
    const D3D12_TEXTURE_COPY_LOCATION src = copy_location(srcLocation);
    D3D12_BOX box{};
    if (srcBox != nullptr) box = {srcBox->left, srcBox->top, srcBox->front, srcBox->right, srcBox->bottom, srcBox->back};
    d3d->CopyTextureRegion(&dst, dstX, dstY, dstZ, &src, srcBox != nullptr ? &box : nullptr);
    reset_sample_positions();
}

void D3D12CommandList::copy_buffer(const RenderBuffer* dstBuffer, const RenderBuffer* srcBuffer) {
    if (d3d != nullptr) d3d->CopyResource(resource_of(dstBuffer), resource_of(srcBuffer));
}

void D3D12CommandList::copy_texture(const RenderTexture* dstTexture, const RenderTexture* srcTexture) {
    if (d3d == nullptr) return;
    apply_sample_positions(static_cast<const D3D12Texture*>(dstTexture));
    d3d->CopyResource(resource_of(dstTexture), resource_of(srcTexture));
    reset_sample_positions();
}

// Averages the first subresource of a multisampled texture into the first subresource of the
// destination. Other mip levels and slices are left alone, and the destination's format is the one
// used for the resolve.
void D3D12CommandList::resolve_texture(const RenderTexture* dstTexture, const RenderTexture* srcTexture) {
    if (d3d == nullptr || dstTexture == nullptr) return;
    const auto* dst = static_cast<const D3D12Texture*>(dstTexture);
    apply_sample_positions(dst);
    d3d->ResolveSubresource(dst->d3d, 0, resource_of(srcTexture), 0, static_cast<DXGI_FORMAT>(to_dxgi_format(dst->desc.format)));
    reset_sample_positions();
}

// Resolves part of a texture, or all of it when srcRect is null, with a choice of minimum, maximum
// or average. It needs the d3d1 interface and records nothing without it.
void D3D12CommandList::resolve_texture_region(const RenderTexture* dstTexture, uint32_t dstX, uint32_t dstY,
                                              const RenderTexture* srcTexture, const Rect* srcRect,
                                              ResolveMode resolveMode) {
    if (d3d1 == nullptr || dstTexture == nullptr) return;
    const auto* dst = static_cast<const D3D12Texture*>(dstTexture);
    apply_sample_positions(dst);
    D3D12_RECT rect{};
    if (srcRect != nullptr) rect = {srcRect->left, srcRect->top, srcRect->right, srcRect->bottom};
    // Any mode other than MIN or MAX averages.
    const D3D12_RESOLVE_MODE mode = resolveMode == ResolveMode::MIN   ? D3D12_RESOLVE_MODE_MIN
                                    : resolveMode == ResolveMode::MAX ? D3D12_RESOLVE_MODE_MAX
                                                                      : D3D12_RESOLVE_MODE_AVERAGE;
    d3d1->ResolveSubresourceRegion(dst->d3d, 0, dstX, dstY, resource_of(srcTexture), 0, srcRect != nullptr ? &rect : nullptr,
                                   static_cast<DXGI_FORMAT>(to_dxgi_format(dst->desc.format)), mode);
    reset_sample_positions();
}

// Declares the old contents worthless, so the texture must be cleared or fully written before it
// is read again.
void D3D12CommandList::discard_texture(const RenderTexture* texture) {
    if (d3d != nullptr && texture != nullptr) d3d->DiscardResource(resource_of(texture), nullptr);
}

void D3D12CommandList::write_timestamp(const RenderQueryPool* queryPool, uint32_t queryIndex) {
    const auto* pool = static_cast<const D3D12QueryPool*>(queryPool);
    if (d3d == nullptr || pool == nullptr || pool->d3d == nullptr) return;
    // A timestamp query has no begin: ending it records the time at which the GPU reaches this
    // point.
    d3d->EndQuery(pool->d3d, D3D12_QUERY_TYPE_TIMESTAMP, queryIndex);
    // Copies the result at once into the pool's readback buffer at 8 bytes per query, so query 3
    // lands at byte 24. The copy runs on the GPU, so the value is there only after the list has
    // finished executing.
    d3d->ResolveQueryData(pool->d3d, D3D12_QUERY_TYPE_TIMESTAMP, queryIndex, 1, pool->readbackBuffer->d3d,
                          uint64_t{queryIndex} * 8);
}

}  // namespace rhi
