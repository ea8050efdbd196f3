#include "platform/virtual_memory.hpp"

#include <sys/mman.h>
#include <unistd.h>

namespace platform {

void* reserve_memory(std::size_t size) {
    void* p = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

bool commit_memory(void* address, std::size_t size) {
    return mprotect(address, size, PROT_READ | PROT_WRITE) == 0;
}

bool release_memory(void* address, std::size_t size) {
    return munmap(address, size) == 0;
}

bool decommit_memory(void* address, std::size_t size) {
    // Mapping fresh anonymous pages over the range drops their contents and access.
    void* p = mmap(address, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1, 0);
    return p != MAP_FAILED;
}

std::size_t page_size() {
    return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace platform
