#!/usr/bin/env bash
# Rewrites the goldens from the current build: the interpreter's golden workloads
# (tests/renderer/interpreter/goldens/) and the test cartridge's screenshots (tests/cartridge/goldens/,
# drawn in a window of DISPLAY, or of a private X server when none is set). Review the diff before
# committing it.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build --target opal_interpreter_tests cartridge_run_tests
build/tests/renderer/interpreter/opal_interpreter_tests --gtest_filter='GoldenWorkload.*' --update-goldens
cartridge=(build/tests/cartridge/cartridge_run_tests --gtest_filter='*Screenshots*' --update-goldens)
if [ -n "${DISPLAY:-}" ]; then "${cartridge[@]}"; else xvfb-run -a -s "-screen 0 1280x720x24" "${cartridge[@]}"; fi
git status --short tests/renderer/interpreter/goldens tests/cartridge/goldens
