#pragma once

#include <cstdlib>
#include <cstring>

namespace test {

// What dominates a test's use of Mesa's software rasteriser, which compiles each pixel shader
// variant when a draw first needs it, on its queue thread (the renderer's uber pixel shader is
// large). Measured on two processors with an empty driver cache.
enum class SoftwareDriverWork {
    // Compiling: the GPU tests' few draws per pipeline, and the program's first start in its
    // 1280 x 720 window, whose logo and title need a dozen variants. With the driver's defaults a
    // variant of the uber shader takes 15 to 25 s, without LLVM's optimisation passes and over
    // 128-bit vectors about 9 s (the program's cartridge test: 390 s with the defaults, 220 s so).
    kCompileBound,
    // Drawing: the cartridge's runs of the game at the console's resolution, thousands of frames,
    // where the shaders' own speed counts (the attract scenes: 199 s with the defaults, 354 s with
    // the tuning above; the menu run 78 s against 138 s). Their frames are small and many, and
    // handing each one's tiles to the driver's rasteriser threads (one per processor) cost more
    // processor time than the queue thread drawing them itself: the attract scenes 132 processor
    // seconds instead of 149, the program's play test 264 instead of 355, on two processors.
    kDrawBound,
};

// Sets the driver up for the work, unless the environment already chose: compile-bound work is
// compiled without optimisation over 128-bit vectors; draw-bound work keeps the driver's compiler
// defaults and rasterises on the driver's queue thread (LP_NUM_THREADS=0); either takes back the
// other's tuning when a parent test set it in the environment it inherited. What is drawn does not
// change. Call before the driver is loaded or a program that loads it is started (they inherit the
// environment).
inline void tune_software_driver(SoftwareDriverWork work = SoftwareDriverWork::kCompileBound) {
    // Marks the variables set here ("compile" or "draw"), so that a process that inherits them
    // knows they are not the user's.
    constexpr const char* kTunedMark = "ZENTO_TESTS_TUNED_SOFTWARE_DRIVER";
    if (const char* tuned = std::getenv(kTunedMark); tuned != nullptr) {
        if (std::strcmp(tuned, "draw") == 0) {
            unsetenv("LP_NUM_THREADS");
        } else {
            unsetenv("GALLIVM_PERF");
            unsetenv("LP_NATIVE_VECTOR_WIDTH");
        }
        unsetenv(kTunedMark);
    }
    if (work == SoftwareDriverWork::kDrawBound) {
        if (std::getenv("LP_NUM_THREADS") != nullptr) return;
        setenv("LP_NUM_THREADS", "0", 1);
        setenv(kTunedMark, "draw", 1);
        return;
    }
    if (std::getenv("GALLIVM_PERF") != nullptr || std::getenv("LP_NATIVE_VECTOR_WIDTH") != nullptr) return;
    setenv("GALLIVM_PERF", "nopt", 1);
    setenv("LP_NATIVE_VECTOR_WIDTH", "128", 1);
    setenv(kTunedMark, "compile", 1);
}

}  // namespace test
