#pragma once

#include <cstdint>

// The audio microcode, compiled to host code: runs the audio task whose record and microcode data
// the RSP task runner has put in data memory (task record at 0xFC0, microcode data from 0x000).
// Returns 1 when the command list is used up, 3 when the task stopped on an unhandled jump target
// or a command list that never ends. Called only on the SP Task Thread, one task at a time.
std::uint32_t aspMain(std::uint8_t* rdram);

namespace rsp {

// The RSP task type of audio tasks.
inline constexpr std::uint32_t kAudioTaskType = 2;

// aspMain in the form the RSP task runner calls a microcode (recomp::RspUcodeFunction).
std::uint32_t run_audio_task(std::uint8_t* rdram, std::uint32_t ucode_addr);

}  // namespace rsp
