#pragma once

#include <cstddef>
#include <cstdint>

#include "recomp/register_context.hpp"

// The recomp heap: memory inside RDRAM, above the console's 8 MiB and any mod code, that game code
// can address. A segregated-fit allocator with 32 power-of-two bins; every link is a 32-bit offset
// from the heap's start, so all of its bookkeeping lives in RDRAM too.
//
// No lock: callers are game-thread code (one game thread runs at a time) and front-end hooks run
// from it; placement happens on the Game Start Thread while no game thread exists.
namespace recomp {

struct HeapStats {
    std::uint32_t capacity;
    std::uint32_t allocated;
    std::uint32_t peak_allocated;
    std::uint32_t peak_request;
    std::uint64_t failed_requests;
};

// Builds a fresh heap from vram (rounded up to 16) to the end of the 512 MiB window.
void place_recomp_heap(std::uint8_t* rdram, std::uint32_t vram);

// Host form. heap_alloc returns null when the request cannot be served; heap_free ignores null and
// reports and ignores a pointer that is not a live block of the heap.
void* heap_alloc(std::uint8_t* rdram, std::size_t size);
void heap_free(std::uint8_t* rdram, void* block);

// RDRAM offset of the heap's start (0 before placement).
std::uint32_t heap_offset();
HeapStats heap_stats(const std::uint8_t* rdram);

// Registers "recomp_alloc" and "recomp_free" as named base exports.
void register_heap_exports();

}  // namespace recomp

// Base exports in compiled-code form: a0 = byte count, v0 = the block's N64 address or 0; and
// a0 = N64 address of a block to free (0 is ignored).
RecompiledFunction recomp_alloc;
RecompiledFunction recomp_free;
