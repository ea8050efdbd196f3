#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the program and runs it (arguments go to zento64).
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup-debian.sh
source tools/ccache-environment.sh
# The supported ROM's digest: taken from ZENTO_ROM_DIGEST when it is set (`xxhsum -H3 <rom>`
# prints it) and kept in build/ for later runs.
digest=()
if [ -n "${ZENTO_ROM_DIGEST:-}" ]; then digest=("-DZENTO_ROM_DIGEST=${ZENTO_ROM_DIGEST}"); fi
# The same configuration as the test command's main build (line tables only), so that each reuses
# the other's build folder and cache.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
      "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "${digest[@]}"
cmake --build build --target zento64
exec build/src/zento64 "$@"
