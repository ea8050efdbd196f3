#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the program and runs it (arguments go to zento64).
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup-debian.sh
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/zento64-ccache}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
cmake --build build --target zento64
exec build/src/zento64 "$@"
