/*
 * Creates Direct3D 12 resources either placed inside shared heaps or committed with memory of
 * their own. A request first tries the existing blocks of its kind, then a new block, and finally
 * falls back to a committed resource. The D3D12Allocation filled in on creation is what later
 * returns the range, and it stays empty for committed resources. The mutex covers the block list
 * and the ranges within each block.
 */
#include "d3d12_allocator.hpp"

#include <optional>

namespace rhi {

struct D3D12MemoryBlock {
    ID3D12Heap* heap = nullptr;
    uint32_t kind = 0;
    RangeAllocator ranges{D3D12MemoryAllocator::kBlockSize};
};

D3D12MemoryAllocator::D3D12MemoryAllocator(ID3D12Device* device, const D3D12_HEAP_PROPERTIES& properties,
                                           D3D12_HEAP_FLAGS heapFlags, uint32_t minBlocks, uint32_t maxBlocks)
    : device_(device), properties_(properties), heapFlags_(heapFlags), maxBlocks_(maxBlocks) {
    std::lock_guard lock(mutex_);
    for (uint32_t i = 0; i < minBlocks; i++) add_block(BUFFERS);
}

D3D12MemoryAllocator::~D3D12MemoryAllocator() {
    for (auto& block : blocks_) {
        if (block->heap != nullptr) block->heap->Release();
    }
}

// Must be called with mutex_ held. The limit counts blocks of every kind together, and null means
// that the limit is reached or that no heap could be made.
D3D12MemoryBlock* D3D12MemoryAllocator::add_block(Kind kind) {
    if (maxBlocks_ != 0 && blocks_.size() >= maxBlocks_) return nullptr;
    D3D12_HEAP_DESC desc{};
    desc.SizeInBytes = kBlockSize;
    desc.Properties = properties_;
    desc.Alignment = D3D12_DEFAULT_RESOURCE_PLACEMENT_ALIGNMENT;
    // Indexed by Kind, so the order must match BUFFERS, TARGETS, TEXTURES.
    static constexpr D3D12_HEAP_FLAGS kKindFlags[] = {D3D12_HEAP_FLAG_ALLOW_ONLY_BUFFERS,
                                                      D3D12_HEAP_FLAG_ALLOW_ONLY_RT_DS_TEXTURES,
                                                      D3D12_HEAP_FLAG_ALLOW_ONLY_NON_RT_DS_TEXTURES};
    desc.Flags = heapFlags_ | kKindFlags[kind] | D3D12_HEAP_FLAG_CREATE_NOT_ZEROED;
    auto block = std::make_unique<D3D12MemoryBlock>();
    block->kind = kind;
    if (FAILED(device_->CreateHeap(&desc, __uuidof(ID3D12Heap), reinterpret_cast<void**>(&block->heap)))) {
        // Runtimes that do not know CREATE_NOT_ZEROED refuse it: zeroed heaps are still correct.
        desc.Flags &= ~D3D12_HEAP_FLAG_CREATE_NOT_ZEROED;
        if (FAILED(device_->CreateHeap(&desc, __uuidof(ID3D12Heap), reinterpret_cast<void**>(&block->heap)))) {
            return nullptr;
        }
    }
    blocks_.push_back(std::move(block));
    return blocks_.back().get();
}

HRESULT D3D12MemoryAllocator::create_resource(const D3D12_RESOURCE_DESC& desc, D3D12_RESOURCE_STATES initialState,
                                              const D3D12_CLEAR_VALUE* clearValue, bool committed,
                                              ID3D12Resource** resource, D3D12Allocation& allocation) {
    allocation = {};
    const D3D12_RESOURCE_ALLOCATION_INFO info = allocation_info(device_, desc);
    const bool multisampled = desc.SampleDesc.Count > 1;
    // Direct3D 12 reports a size of UINT64_MAX for a description it rejects. Half a block is 32
    // MiB, so a 40 MiB texture is committed while a 32 MiB one may still be placed.
    if (!committed && !multisampled && info.SizeInBytes != UINT64_MAX && info.SizeInBytes <= kBlockSize / 2) {
        Kind kind = TEXTURES;
        if (desc.Dimension == D3D12_RESOURCE_DIMENSION_BUFFER) {
            kind = BUFFERS;
        } else if (desc.Flags & (D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET | D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL)) {
            kind = TARGETS;
        }
        // A pool restricted to buffers must not combine its flag with one that allows only
        // textures.
        if (heapFlags_ & D3D12_HEAP_FLAG_ALLOW_ONLY_BUFFERS) kind = BUFFERS;
        std::lock_guard lock(mutex_);
        D3D12MemoryBlock* chosen = nullptr;
        std::optional<uint64_t> offset;
        for (auto& block : blocks_) {
            if (block->kind != kind) continue;
            offset = block->ranges.allocate(info.SizeInBytes, info.Alignment);
            if (offset) {
                chosen = block.get();
                break;
            }
        }
        // The new block is empty and the request is at most half of it, so a second block is never
        // needed.
        if (chosen == nullptr && (chosen = add_block(kind)) != nullptr) {
            offset = chosen->ranges.allocate(info.SizeInBytes, info.Alignment);
        }
        if (chosen != nullptr && offset) {
            const HRESULT result = device_->CreatePlacedResource(chosen->heap, *offset, &desc, initialState, clearValue,
                                                                 __uuidof(ID3D12Resource),
                                                                 reinterpret_cast<void**>(resource));
            if (SUCCEEDED(result)) {
                allocation = {chosen, *offset};
                return result;
            }
            // Placement failed, so the range goes back and the committed path below is tried.
            // allocation is still empty then, which makes a later free() do nothing.
            chosen->ranges.free(*offset);
        }
    }
    return device_->CreateCommittedResource(&properties_, heapFlags_, &desc, initialState, clearValue,
                                            __uuidof(ID3D12Resource), reinterpret_cast<void**>(resource));
}

void D3D12MemoryAllocator::free(D3D12Allocation& allocation) {
    // Committed resources have no block. Clearing the allocation at the end makes a second call
    // with the same object harmless, and the block itself is kept for reuse even when it becomes
    // empty.
    if (allocation.block == nullptr) return;
    std::lock_guard lock(mutex_);
    allocation.block->ranges.free(allocation.offset);
    allocation = {};
}

}  // namespace rhi
