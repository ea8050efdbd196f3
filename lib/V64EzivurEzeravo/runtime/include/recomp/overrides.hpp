#pragma once

#include "recomp/register_context.hpp"

// Test seams: replacements of game functions for the test calls that game code makes through
// recomp::call and recomp::call_address in a test executable (recomp::install_test_calls; the
// program's calls are direct and never look here). Install before the code under test runs; any thread, guarded by a mutex.
// Tests name the function instead (support/game_overrides.hpp), which also covers a function
// that is not built yet wherever it is reached.
namespace recomp {

void install_override(RecompiledFunction* original, RecompiledFunction* replacement);
void remove_override(RecompiledFunction* original);
void clear_overrides();

// The replacement installed for fn, or fn itself. Lock-free while no override is installed.
RecompiledFunction* overridden(RecompiledFunction* fn);

}  // namespace recomp
