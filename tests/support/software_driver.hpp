#pragma once

#include <cstdlib>

namespace test {

// Mesa's software rasteriser compiles each pixel shader variant when a draw first needs it, on its
// queue thread, and the renderer's uber pixel shader is large: with the driver's defaults one
// variant takes it 15 to 25 s on a quiet processor, and a fresh machine's first frames of the title
// need a dozen of them. Tests draw few pixels, so the driver is told to compile without LLVM's
// optimisation passes and over 128-bit vectors (about 9 s a variant), unless the environment
// already sets either. What is drawn does not change. Call before the driver is loaded or a
// program that loads it is started (they inherit the environment).
inline void tune_software_driver() {
    setenv("GALLIVM_PERF", "nopt", 0);
    setenv("LP_NATIVE_VECTOR_WIDTH", "128", 0);
}

}  // namespace test
