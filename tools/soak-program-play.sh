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
# The test command's main build (the main preset), so that each reuses the other's build folder.
[ -f build/build.ninja ] || cmake --preset main
cmake --build --preset main --target cartridge_program_play_tests
ZENTO_PLAY_GAMES="$games" ZENTO_PLAY_KEEP_GOING=1 \
  exec tests/support/own_x_display.sh build/tests/cartridge/cartridge_program_play_tests
