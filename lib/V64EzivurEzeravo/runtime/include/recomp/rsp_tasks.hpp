#pragma once

#include <cstddef>
#include <cstdint>

#include "recomp/rsp_dmem.hpp"

namespace n64os {
struct OSTaskRecord;
}

// The RSP task runner: non-graphics tasks run by microcode compiled ahead of time into host
// functions. Only the SP Task Thread runs tasks, one at a time, so the data memory has no lock.
namespace recomp {

inline constexpr std::uint32_t kRspTaskDmemOffset = 0xFC0;
inline constexpr std::uint32_t kRspUcodeDataBytes = 0xF80;

// The data memory is recomp/rsp_dmem.hpp's.

// A compiled microcode: (RDRAM base, ucode address) -> exit reason; 1 is a normal end.
using RspUcodeFunction = std::uint32_t(std::uint8_t* rdram, std::uint32_t ucode_addr);

struct RspUcodeCallbacks {
    RspUcodeFunction* (*pick_ucode)(const n64os::OSTaskRecord* task) = nullptr;
};

// Stored by the start routine before the callbacks reach the emulated OS.
void set_rsp_ucode_lookup(const RspUcodeCallbacks& callbacks);

// The runner's init: run once by the Gfx Thread at its start; prepares nothing the microcode of
// this system needs.
void build_rsp_tables();

// Runs one task to completion on the SP Task Thread: the task record at DMEM 0xFC0, the
// microcode data segment at DMEM 0, then the picked microcode. False when no microcode is picked
// or it ends abnormally.
bool execute_rsp_task(std::uint8_t* rdram, const n64os::OSTaskRecord* task);

}  // namespace recomp
