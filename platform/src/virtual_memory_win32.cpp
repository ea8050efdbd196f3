#include <windows.h>

#include "platform/virtual_memory.hpp"

namespace platform {

void* reserve_memory(std::size_t size) { return VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS); }

bool commit_memory(void* address, std::size_t size) {
    return VirtualAlloc(address, size, MEM_COMMIT, PAGE_READWRITE) != nullptr;
}

bool release_memory(void* address, std::size_t) { return VirtualFree(address, 0, MEM_RELEASE) != 0; }

bool decommit_memory(void* address, std::size_t size) { return VirtualFree(address, size, MEM_DECOMMIT) != 0; }

std::size_t page_size() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
}

}  // namespace platform
