/*
 * Runs an RSP task on the host: the registered lookup picks a function, the task record and its
 * ucode data are copied into rsp_dmem, and the function runs on them. Only an exit reason of 1
 * counts as success.
 */
#include "recomp/rsp_tasks.hpp"

#include <cstdio>
#include <cstring>

#include "n64os/sdk_records.hpp"
#include "recomp/rdram.hpp"

namespace recomp {

std::uint8_t rsp_dmem[kRspDmemSize];

namespace {
RspUcodeCallbacks g_ucode_lookup;
}  // namespace

void set_rsp_ucode_lookup(const RspUcodeCallbacks& callbacks) { g_ucode_lookup = callbacks; }

void build_rsp_tables() {}

bool execute_rsp_task(std::uint8_t* rdram, const n64os::OSTaskRecord* task) {
    RspUcodeFunction* ucode = g_ucode_lookup.pick_ucode ? g_ucode_lookup.pick_ucode(task) : nullptr;
    if (ucode == nullptr) {
        std::fprintf(stderr, "No registered RSP ucode for %u (returned `nullptr`)\n", task->type());
        return false;
    }
    for (std::uint32_t i = 0; i < 16; i++) {
        std::uint32_t word = task->word(i);
        std::memcpy(rsp_dmem + kRspTaskDmemOffset + 4 * i, &word, sizeof(word));
    }
    // Keeps the low 24 bits and rounds down to 8 bytes: 0x80123457 becomes 0x123450. The loop
    // turns this back into a kseg0 address for load_u8.
    std::uint32_t source = task->ucode_data() & 0xFFFFF8u;
    for (std::uint32_t i = 0; i < kRspUcodeDataBytes; i++) {
        dmem_store_u8(i, load_u8(rdram, physical_to_kseg0(source + i)));
    }
    std::uint32_t reason = ucode(rdram, task->ucode());
    if (reason != 1) {
        std::fprintf(stderr, "RSP ucode %u exited unexpectedly. exit_reason: %i\n", task->type(),
                     static_cast<int>(reason));
        return false;
    }
    return true;
}

}  // namespace recomp
