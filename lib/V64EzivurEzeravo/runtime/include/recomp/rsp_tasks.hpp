#pragma once

#include <cstddef>
#include <cstdint>

namespace n64os {
struct OSTaskRecord;
}

// The RSP task runner: non-graphics tasks run by microcode compiled ahead of time into host
// functions. Only the SP Task Thread runs tasks, one at a time, so the data memory has no lock.
namespace recomp {

inline constexpr std::size_t kRspDmemSize = 0x1000;
inline constexpr std::uint32_t kRspTaskDmemOffset = 0xFC0;
inline constexpr std::uint32_t kRspUcodeDataBytes = 0xF80;

// The RSP data memory. Like RDRAM each 32-bit word is one host word: the byte at DMEM address a
// lives at (a & 0xFFF) ^ 3, a halfword at (a & 0xFFF) ^ 2, a word at a & 0xFFF.
extern std::uint8_t rsp_dmem[kRspDmemSize];

inline std::uint8_t dmem_load_u8(std::uint32_t addr) { return rsp_dmem[(addr & 0xFFFu) ^ 3u]; }
inline void dmem_store_u8(std::uint32_t addr, std::uint8_t v) { rsp_dmem[(addr & 0xFFFu) ^ 3u] = v; }
std::uint32_t dmem_load_u32(std::uint32_t addr);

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
