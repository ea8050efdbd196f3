// The audio microcode over any command list and any microcode data: every task ends (result 1
// or 3), and whatever addresses the commands carry, it touches only data memory and RDRAM (the
// sanitizers see every host access). The first byte picks the data memory: even, the fixture's
// microcode data with the rest of the input as the list; odd, the next 3,968 bytes as the
// microcode data (any dispatch table) and the rest as the list.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "recomp/rdram.hpp"
#include "recomp/rsp_tasks.hpp"
#include "rsp/asp_main.hpp"
#include "support/audio_microcode.hpp"
#include "support/process_rdram.hpp"

namespace {

constexpr std::uint32_t kListPhys = 0x200000;
// Enough commands to cross a chunk seam; every command's work is bounded by its 16-bit counts.
constexpr std::size_t kMaxListBytes = 64 * 8;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::uint8_t* memory = test::process_rdram();
    const bool own_data = (data[0] & 1) != 0;
    std::size_t at = 1;
    if (own_data) {
        for (std::uint32_t i = 0; i < recomp::kRspUcodeDataBytes; i++) {
            recomp::dmem_store_u8(i, at < size ? data[at++] : 0);
        }
    } else {
        test::load_audio_microcode_data();
    }
    const std::size_t list_bytes = std::min(size - at, kMaxListBytes);
    for (std::size_t i = 0; i < list_bytes; i++) {
        recomp::store_u8(memory, recomp::physical_to_kseg0(kListPhys + static_cast<std::uint32_t>(i)), data[at + i]);
    }
    test::set_audio_task_list(kListPhys, static_cast<std::uint32_t>(list_bytes));
    const std::uint32_t result = aspMain(memory);
    if (result != 1 && result != 3) std::abort();
    return 0;
}
