/*
 * Handles address space through VirtualAlloc and VirtualFree, reserving it first and committing
 * ranges as needed, and rewrites code by opening its pages for the time of the copy.
 */
#include <windows.h>

#include "platform/virtual_memory.hpp"

namespace platform {

void* reserve_memory(std::size_t size) { return VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS); }

bool commit_memory(void* address, std::size_t size) {
    return VirtualAlloc(address, size, MEM_COMMIT, PAGE_READWRITE) != nullptr;
}

// MEM_RELEASE requires a size of 0 and the base address of the reservation, so it frees the whole
// reservation.
bool release_memory(void* address, std::size_t) { return VirtualFree(address, 0, MEM_RELEASE) != 0; }

bool decommit_memory(void* address, std::size_t size) { return VirtualFree(address, size, MEM_DECOMMIT) != 0; }

std::size_t page_size() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
}

bool overwrite_code(void* address, const void* bytes, std::size_t size) {
    DWORD previous = 0;
    if (VirtualProtect(address, size, PAGE_READWRITE, &previous) == 0) {
        return false;
    }
    CopyMemory(address, bytes, size);
    DWORD ignored = 0;
    VirtualProtect(address, size, previous, &ignored);
    // The processor may still hold the old instructions; the flush makes it fetch the new ones.
    FlushInstructionCache(GetCurrentProcess(), address, size);
    return true;
}

}  // namespace platform
