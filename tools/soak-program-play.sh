#!/usr/bin/env bash
# Plays new games of the real program on the test cartridge as a person does, 30 unless a number
# is given, through its window under an X server of its own (the play test of
# tests/cartridge/program/, which the test command runs with six), and plays them all whatever
# fails: each game's steps and times, the presses the game did not take and every failure (a
# freeze names its step and keeps the window's picture) are printed at the end. For faults that
# come now and then, and to try a change against many games. Builds what it needs in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
games=${1:-30}
case "$games" in
  '' | *[!0-9]* | 0) echo "usage: $0 [number of new games, 30 by default]" >&2; exit 2 ;;
esac

bash tools/setup-debian.sh
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/zento64-ccache}"
export CCACHE_BASEDIR="$PWD" CCACHE_SLOPPINESS=pch_defines,time_macros CCACHE_INODECACHE=true CCACHE_DEPEND=true
# The test command's main build (tools/test.sh), so that each reuses the other's build folder.
[ -f build/build.ninja ] ||
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
        "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
        -DZENTO_UNIT_TESTS_UNDER_SANITIZERS_ONLY=ON
cmake --build build --target cartridge_program_play_tests
ZENTO_PLAY_GAMES="$games" ZENTO_PLAY_KEEP_GOING=1 \
  exec tests/support/own_x_display.sh build/tests/cartridge/cartridge_program_play_tests
