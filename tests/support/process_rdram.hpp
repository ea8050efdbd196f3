#pragma once

#include <cstdint>
#include <cstdlib>

#include "platform/virtual_memory.hpp"
#include "recomp/rdram.hpp"

namespace test {

// One RDRAM for the whole process, made as the start routine makes it (4 GiB reserved, the first
// 512 MiB readable and writable), for fuzz targets and benchmarks that have no test fixture.
// Ends the process when the memory cannot be had.
inline std::uint8_t* process_rdram() {
    static std::uint8_t* base = [] {
        auto* memory = static_cast<std::uint8_t*>(platform::reserve_memory(recomp::kRdramReservation));
        if (memory == nullptr || !platform::commit_memory(memory, recomp::kRdramWindow)) std::abort();
        return memory;
    }();
    return base;
}

}  // namespace test
