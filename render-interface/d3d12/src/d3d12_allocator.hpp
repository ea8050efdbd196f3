#pragma once

// The back end's own placement of buffers and textures: resources are placed in heaps of
// kBlockSize bytes (one free list per heap, rhi::RangeAllocator), kept apart by kind (buffers,
// render and depth targets, other textures) so that devices of the lowest resource-heap tier
// accept them. Committed resources are made for what asks for it, for multisampled textures and
// for anything larger than half a block. Heaps are never zeroed on creation.
//
// Threads: any; one mutex guards the blocks of an allocator.

#include "d3d12_windows.hpp"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "rhi/range_allocator.hpp"

namespace rhi {

struct D3D12MemoryBlock;

// A placed or committed resource's memory; empty for committed resources and swap-chain buffers.
struct D3D12Allocation {
    D3D12MemoryBlock* block = nullptr;
    uint64_t offset = 0;
};

class D3D12MemoryAllocator {
public:
    static constexpr uint64_t kBlockSize = 64ull << 20;

    // maxBlocks 0: no limit. heapFlags are added to every heap (pools that hold only buffers).
    D3D12MemoryAllocator(ID3D12Device* device, const D3D12_HEAP_PROPERTIES& properties, D3D12_HEAP_FLAGS heapFlags,
                         uint32_t minBlocks, uint32_t maxBlocks);
    ~D3D12MemoryAllocator();

    HRESULT create_resource(const D3D12_RESOURCE_DESC& desc, D3D12_RESOURCE_STATES initialState,
                            const D3D12_CLEAR_VALUE* clearValue, bool committed, ID3D12Resource** resource,
                            D3D12Allocation& allocation);
    // Returns the memory of a resource already released.
    void free(D3D12Allocation& allocation);
    const D3D12_HEAP_PROPERTIES& properties() const { return properties_; }

private:
    enum Kind : uint32_t { BUFFERS, TARGETS, TEXTURES };
    D3D12MemoryBlock* add_block(Kind kind);

    ID3D12Device* device_;
    D3D12_HEAP_PROPERTIES properties_;
    D3D12_HEAP_FLAGS heapFlags_;
    uint32_t maxBlocks_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<D3D12MemoryBlock>> blocks_;  // under mutex_
};

}  // namespace rhi
