#!/usr/bin/env bash
# Rewrites the interpreter's golden workloads (tests/renderer/interpreter/goldens/) from the current
# build; review the diff before committing it.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build --target opal_interpreter_tests
build/tests/renderer/interpreter/opal_interpreter_tests --gtest_filter='GoldenWorkload.*' --update-goldens
git status --short tests/renderer/interpreter/goldens
