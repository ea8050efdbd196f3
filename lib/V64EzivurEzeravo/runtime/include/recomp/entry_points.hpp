#pragma once

#include <cstdint>

#include "recomp/register_context.hpp"

// Runtime entry points that compiled code calls. Each may be called from any thread running
// compiled code; none takes a lock. The fatal ones end the process at once (a quick exit: no
// static destructor runs under the runtime's threads, nothing is saved).

// Coprocessor-0 Status read: the register sign-extended to 64 bits.
std::uint64_t cop0_status_read(RegisterContext* ctx);
// Coprocessor-0 Status write. Only the FR bit may change; any other changed bit ends the process.
void cop0_status_write(RegisterContext* ctx, std::uint64_t value);

// A MIPS break instruction at vram: prints and ends the process with exit code 1.
[[noreturn]] void do_break(std::uint32_t vram);
// A jump-table index beyond its table: prints and ends the process with exit code 1.
[[noreturn]] void switch_error(const char* function, std::uint32_t vram, std::uint32_t jump_table);

// The FPU control/status register's rounding mode (bits 0-1) for the calling host thread.
void set_fpu_rounding_mode(std::uint32_t fcr31);
std::uint32_t get_fpu_rounding_mode();

// The host function of the game function at vram; ends the process when none is mapped there.
RecompiledFunction* get_function(std::uint32_t vram);
