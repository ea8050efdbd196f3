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
# The main preset, as the test command's main build: each reuses the other's build folder and cache.
cmake --preset main "${digest[@]}"
cmake --build --preset main --target zento64
exec build/src/zento64 "$@"
