#pragma once

#include <cstdint>
#include <string_view>

#include "recomp/register_context.hpp"

// Game functions that are not built yet. The build gives each of them a definition that calls
// unbuilt_function_called; a test may stand a fake in for one of them by name.
namespace recomp {

// Runs the fake installed under name, or prints "Function 0x%08X (%s) is not built yet" and ends
// the process with exit code 1. Once a quit was requested, a game thread that gets here stops as
// at a safe point instead (n64os::thread_terminated). Any thread.
void unbuilt_function_called(std::uint32_t vram, const char* name, std::uint8_t* rdram, RegisterContext* ctx);

// Test seams. Install before the code under test runs; any thread, guarded by a mutex.
void install_fake(std::string_view name, RecompiledFunction* fake);
void remove_fake(std::string_view name);
void clear_fakes();

}  // namespace recomp
