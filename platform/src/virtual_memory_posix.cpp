/*
 * Handles address space in two steps: a range is first reserved with no access, then parts of it
 * are committed for reading and writing, and later decommitted or released. Separately,
 * overwrite_code replaces bytes in pages that are already mapped: it looks up the protection of
 * each page, opens the pages for writing, copies, and puts the protections back. Failures come
 * back as a null pointer or false.
 */
#include "platform/virtual_memory.hpp"

#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>
#include <unistd.h>

namespace platform {

void* reserve_memory(std::size_t size) {
    void* p = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

// The address must lie on a page boundary, or mprotect fails and this returns false.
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

namespace {

struct PageProtection {
    std::uintptr_t page;
    int protection;
};

// The protection of every page of [first, last] from the process's own mapping list; false when
// a page lies in no mapping.
bool read_protections(std::uintptr_t first, std::uintptr_t last, std::size_t page, std::vector<PageProtection>& out) {
    std::FILE* maps = std::fopen("/proc/self/maps", "r");
    if (maps == nullptr) {
        return false;
    }
    char line[512];
    for (std::uintptr_t p = first; p <= last; p += page) {
        // -1 marks a page for which no mapping has been found yet; one still left after the list
        // is read makes the whole lookup fail.
        out.push_back({p, -1});
    }
    while (std::fgets(line, sizeof line, maps) != nullptr) {
        unsigned long start = 0, end = 0;
        char perms[5] = {};
        if (std::sscanf(line, "%lx-%lx %4s", &start, &end, perms) != 3) {
            continue;
        }
        int protection = (perms[0] == 'r' ? PROT_READ : 0) | (perms[1] == 'w' ? PROT_WRITE : 0) |
                         (perms[2] == 'x' ? PROT_EXEC : 0);
        for (PageProtection& entry : out) {
            // The end address of a mapping is exclusive: a page at 0x2000 belongs to
            // 0x2000-0x3000, not to 0x1000-0x2000.
            if (entry.page >= start && entry.page < end) {
                entry.protection = protection;
            }
        }
    }
    std::fclose(maps);
    for (const PageProtection& entry : out) {
        if (entry.protection < 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool overwrite_code(void* address, const void* bytes, std::size_t size) {
    if (size == 0) {
        return true;
    }
    const std::size_t page = page_size();
    const auto start = reinterpret_cast<std::uintptr_t>(address);
    // With 4096-byte pages, 4 bytes at 0x1FFE give first 0x1000 and last 0x2000, so both pages are
    // opened. A size of 0 would make size - 1 wrap, hence the early return.
    const std::uintptr_t first = start & ~(page - 1);
    const std::uintptr_t last = (start + size - 1) & ~(page - 1);
    std::vector<PageProtection> previous;
    if (!read_protections(first, last, page, previous)) {
        return false;
    }
    std::size_t opened = 0;
    bool ok = true;
    for (; opened < previous.size(); opened++) {
        const PageProtection& entry = previous[opened];
        if (mprotect(reinterpret_cast<void*>(entry.page), page, entry.protection | PROT_READ | PROT_WRITE) != 0) {
            ok = false;
            break;
        }
    }
    if (ok) {
        std::memcpy(address, bytes, size);
    }
    // Only the pages that were really opened are restored, also when a later one failed.
    for (std::size_t i = 0; i < opened; i++) {
        mprotect(reinterpret_cast<void*>(previous[i].page), page, previous[i].protection);
    }
    return ok;
}

}  // namespace platform
