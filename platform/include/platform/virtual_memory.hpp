#pragma once

#include <cstddef>

// Host virtual memory: reserve address space, then open parts of it for use.
// POSIX now; a Win32 implementation (VirtualAlloc/VirtualFree) fills the same calls.
namespace platform {

// Reserves size bytes of address space with no access. Returns null on failure.
void* reserve_memory(std::size_t size);

// Makes [address, address + size) of a reservation readable and writable, zero-filled.
bool commit_memory(void* address, std::size_t size);

// Releases a whole reservation made by reserve_memory.
bool release_memory(void* address, std::size_t size);

// Returns a committed range to the inaccessible, zero state while keeping the reservation.
bool decommit_memory(void* address, std::size_t size);

std::size_t page_size();

}  // namespace platform
