#!/usr/bin/env bash
# The test command's cold and warm runs as its budget counts them (cmake/README.md, "Budget"): a
# clean clone of this checkout's committed HEAD in a folder of its own, run with a private HOME
# (empty compiler, driver and Windows-libraries caches, a fresh wine prefix) pinned to two
# processors; then the clone made again in the same folder, the caches kept, for the warm run.
# Each run's whole log goes to the output folder; its stage table and ccache's counts are printed.
#
#   bash tools/measure-budget.sh [output folder]     (CORES=0,1 by default)
set -euo pipefail
cores=${CORES:-0,1}
source=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$(mktemp -d /tmp/zento64-budget.XXXXXX)}
mkdir -p "$out"
out=$(cd "$out" && pwd)
home=$out/home
clone=$out/clone
rm -rf "$home" "$clone"
mkdir -p "$home"
export CCACHE_DIR=$home/.cache/zento64-ccache
run() {  # <name>: one run of the test command on a fresh clone, with the compiler cache's counts
  local status=0
  rm -rf "$clone"
  git clone -q "$source" "$clone"
  ccache -z >/dev/null 2>&1 || true
  (cd "$clone" && env -u XDG_CACHE_HOME -u WINEPREFIX HOME="$home" \
     taskset -c "$cores" bash tools/test.sh) >"$out/$1.log" 2>&1 || status=$?
  echo "$1 run (exit status $status, cores $cores, $(git -C "$clone" rev-parse --short HEAD)):"
  sed -n '/^Stage times/,$p' "$out/$1.log"
  ccache -s
  return "$status"
}
run cold
run warm
echo "Logs in $out"
