#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

bash tools/setup-debian.sh

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/zento64-ccache}"
export CCACHE_BASEDIR="$PWD"  # the source root: a clone in another folder reuses the cache
configure=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
           -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

cmake -S . -B build "${configure[@]}"
cmake --build build -j "$jobs"

# Window and swap-chain tests need an X server: a private Xvfb for this run.
display=99
while [ -e "/tmp/.X${display}-lock" ]; do display=$((display + 1)); done
Xvfb ":${display}" -screen 0 1280x720x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display}" ] && break; sleep 0.1; done
export DISPLAY=":${display}"

ctest --test-dir build --output-on-failure -j "$jobs"

# The Windows cross-build (mingw-w64): the platform layer, the Direct3D 12 back end and their
# tests, run under wine (its Direct3D 12 runs on lavapipe through this run's X server). The
# wineserver and wine's services start before ctest, so that no test inherits them with its pipes.
if command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
  cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake \
        -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
  cmake --build build-windows -j "$jobs"
  if [ -x /usr/lib/wine/wine64 ]; then
    export WINEPREFIX="${XDG_CACHE_HOME:-$HOME/.cache}/zento64-wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    /usr/lib/wine/wineserver -p >/dev/null 2>&1 </dev/null || true
    /usr/lib/wine/wine64 cmd /c exit >/dev/null 2>&1 </dev/null || true
    status=0
    ctest --test-dir build-windows --output-on-failure || status=$?
    /usr/lib/wine/wineserver -k || true
    [ "$status" -eq 0 ]
  else
    echo "wine64 is not installed: the Windows tests are built but not run."
  fi
else
  echo "The mingw-w64 cross compiler (x86_64-w64-mingw32-g++-posix) is missing: Windows cross-build skipped."
fi

# The thread, queue and timer tests again under ThreadSanitizer (only these targets, to stay fast),
# with the renderer's threads on lavapipe: shader cache workers, workload and present queues (on
# this run's X server) and the texture upload thread.
cmake -S . -B build-tsan "${configure[@]}" -DZENTO_THREAD_TESTS_ONLY=ON -DZENTO_BUILD_BENCHMARKS=OFF \
      -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread
cmake --build build-tsan -j "$jobs"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L thread

# The unit tests again under AddressSanitizer and UBSan (game code and the runtime included; the GPU
# tests on lavapipe too): only the executables labelled "asan" are built. Optimised lightly, with
# line tables only, to keep the build short.
asan_flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S . -B build-asan "${configure[@]}" -DZENTO_BUILD_BENCHMARKS=OFF \
      "-DCMAKE_C_FLAGS=${asan_flags}" "-DCMAKE_CXX_FLAGS=${asan_flags}" \
      "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" \
      "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined"
cmake --build build-asan -j "$jobs" --target asan-tests
ASAN_OPTIONS="detect_leaks=1 abort_on_error=0" UBSAN_OPTIONS="print_stacktrace=1" \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" -L asan

# Every reader of outside data under libFuzzer (clang, with AddressSanitizer and UBSan), each for a
# bounded number of inputs: only the fuzz targets and what they link are built.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DZENTO_FUZZERS=ON \
      "-DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" \
      "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" \
      "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined"
cmake --build build-fuzz -j "$jobs" --target fuzzers
ctest --test-dir build-fuzz --output-on-failure -j "$jobs" -L fuzz
