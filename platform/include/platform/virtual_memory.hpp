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

// Writes size bytes over code (or any mapped memory) at address: the pages concerned are made
// writable for the write and given back their previous protection afterwards (they stay
// executable throughout on POSIX, so code on the same page keeps running). False, with nothing
// written, when the range is not mapped or its protection cannot be changed. Callers make sure no
// thread executes the bytes being rewritten.
bool overwrite_code(void* address, const void* bytes, std::size_t size);

}  // namespace platform
