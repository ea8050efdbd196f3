#!/usr/bin/env bash
# Runs the fuzz targets for longer than the test command, each from a new random seed: every target
# (or the ones named) for a number of minutes, a few at a time, in the sanitizer build (build-asan).
# Each find (a crash, leak, timeout or running out of memory) is written to the output folder, and the
# summary at the end says which target found what. tests/fuzz/README.md says how a find becomes a seed.
#
#   bash tools/fuzz-soak.sh [-m <minutes per target>] [-j <targets at a time>] [-o <folder>] [-L] [<target>...]
#
# Defaults: 5 minutes, 1 target at a time, build-asan/fuzz-soak/<date and time>; a target is named
# as its executable (spirv_specialization_fuzz) or without "_fuzz". The fuzzer looks for leaks after
# every input that leaves blocks behind, and writes the input that leaked; -L leaves the check to
# the process's exit, which names the leak but not its input (the settings readers, whose records
# stay by design, run 15 times as many inputs so). Exits with 1 when anything was found, 2 on a
# usage error.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  sed -n 's/^#   //p' "$0" >&2
  exit 2
}
minutes=5
parallel=1
out=
leaks_per_input=1
while getopts m:j:o:Lh option; do
  case $option in
    m) minutes=$OPTARG ;;
    j) parallel=$OPTARG ;;
    o) out=$OPTARG ;;
    L) leaks_per_input=0 ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))
[[ $minutes =~ ^[1-9][0-9]*$ && $parallel =~ ^[1-9][0-9]*$ ]] || usage

bash tools/setup-debian.sh
source tools/ccache-environment.sh

# The test command's sanitizer build (the asan preset), configured here only when it has not been.
build=build-asan
[ -f "$build/build.ninja" ] || cmake --preset asan

# The fuzz targets are the build's tests labelled "fuzz", named fuzz_<target>.
mapfile -t known < <(ctest --test-dir "$build" -N -L '^fuzz$' | sed -n 's/^ *Test *#[0-9]*: fuzz_//p')
[ ${#known[@]} -gt 0 ] || { echo "No fuzz targets in $build (configured without -DZENTO_FUZZERS=ON?)." >&2; exit 2; }
targets=()
for name in "$@"; do
  found=
  for target in "${known[@]}"; do
    if [ "$target" = "$name" ] || [ "$target" = "${name}_fuzz" ]; then found=$target; fi
  done
  [ -n "$found" ] || { echo "No fuzz target \"$name\"; the targets are: ${known[*]}" >&2; exit 2; }
  targets+=("$found")
done
[ ${#targets[@]} -gt 0 ] || targets=("${known[@]}")

cmake --build --preset asan -j "$(nproc)" --target "${targets[@]}"

out=${out:-$build/fuzz-soak/$(date +%Y%m%d-%H%M%S)}
mkdir -p "$out"
out=$(cd "$out" && pwd)
# The targets' scratch files, in memory where the machine has room (as in the test command).
if [ -d /dev/shm ] && [ -w /dev/shm ] && [ "$(df -Pk /dev/shm | awk 'NR == 2 { print $4 }')" -ge 2097152 ]; then
  scratch=$(mktemp -d /dev/shm/zento64-fuzz-soak.XXXXXX)
else
  scratch=$(mktemp -d)
fi

# soak <target>: one run of the target in $out/<target>/: its output in log.txt, its finds beside it
# (libFuzzer's crash-, leak-, timeout-, oom- and slow-unit- files), its seed in seed.txt, its exit
# status in status.txt. The run stops at its first find. The targets' own messages (every input the
# readers refuse) are left out of the log; the find's input, run again, shows them. Run in the
# background: a TERM (the script's end) ends the fuzzer, which writes its statistics on its way.
soak() {
  local target=$1 dir=$out/$1 seed seeds=() status=0 fuzzer
  mkdir -p "$dir" "$scratch/$target"
  seed=$((SRANDOM % 2147483647 + 1))
  echo "$seed" >"$dir/seed.txt"
  if compgen -G "tests/fuzz/corpus/$target/*" >/dev/null; then
    seeds=("-seed_inputs=$(printf '%s\n' "$PWD/tests/fuzz/corpus/$target"/* | paste -sd,)")
  fi
  TMPDIR="$scratch/$target" ASAN_OPTIONS="detect_leaks=1 abort_on_error=0" UBSAN_OPTIONS="print_stacktrace=1" \
    "$build/tests/fuzz/$target" -seed="$seed" -max_total_time=$((minutes * 60)) -max_len=65536 -timeout=10 \
    -rss_limit_mb=4096 -detect_leaks="$leaks_per_input" -close_fd_mask=3 -print_final_stats=1 \
    -artifact_prefix="$dir/" "${seeds[@]}" \
    >"$dir/log.txt" 2>&1 </dev/null &
  fuzzer=$!
  trap 'kill "$fuzzer" 2>/dev/null; wait "$fuzzer" || true; echo interrupted >"$dir/status.txt"; exit 143' TERM
  wait "$fuzzer" || status=$?
  echo "$status" >"$dir/status.txt"
}

# The summary: one line per target, and for each find its input, what the sanitizer or the fuzzer
# reported, and the command that runs it again.
summary() {
  local target dir status finds file runs cov report
  echo "Fuzz soak of $(git rev-parse --short HEAD 2>/dev/null || echo "this tree"), $minutes minute(s) per target:"
  for target in "${targets[@]}"; do
    dir=$out/$target
    status=$(cat "$dir/status.txt" 2>/dev/null || echo "not run")
    finds=()
    for file in "$dir"/crash-* "$dir"/leak-* "$dir"/timeout-* "$dir"/oom-* "$dir"/slow-unit-*; do
      [ -e "$file" ] && finds+=("$file")
    done
    if [ ${#finds[@]} -eq 0 ] && { [ "$status" = "not run" ] || [ "$status" = interrupted ]; }; then
      printf '  %-32s %s\n' "$target" "$status"
      continue
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log.txt" | tail -1)
    cov=$(grep -oE 'cov: [0-9]+' "$dir/log.txt" | tail -1 || true)
    if [ ${#finds[@]} -eq 0 ] && [ "$status" = 0 ]; then
      printf '  %-32s nothing found (%s inputs, %s, seed %s)\n' "$target" "${runs:-?}" "${cov:-cov: ?}" \
             "$(cat "$dir/seed.txt")"
      continue
    fi
    report=$(grep -m1 -E '^SUMMARY: ' "$dir/log.txt" || grep -m1 -E '==ERROR: ' "$dir/log.txt" || true)
    printf '  %-32s FOUND (exit %s, seed %s): %s\n' "$target" "$status" "$(cat "$dir/seed.txt")" \
           "${report:-see the log}"
    for file in "${finds[@]}"; do
      printf '    %s\n      run again: %s %s\n' "$file" "$build/tests/fuzz/$target" "$file"
    done
    [ ${#finds[@]} -gt 0 ] || printf '    no input written: %s\n' "$dir/log.txt"
  done
}

# The end, also of a run stopped by INT or TERM: the runs still going are ended (each fuzzer writes
# its statistics), the summary is written to summary.txt and printed, and the status says whether
# anything was found.
pids=()
finish() {
  local pid
  trap - INT TERM
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait || true
  rm -rf "$scratch"
  summary >"$out/summary.txt"
  cat "$out/summary.txt"
  if grep -q ' FOUND ' "$out/summary.txt"; then exit 1; fi
  exit "${1:-0}"
}
trap 'finish 130' INT TERM
trap 'rm -rf "$scratch"' EXIT

echo "Fuzzing ${#targets[@]} target(s) for $minutes minute(s) each, $parallel at a time (about" \
     "$(( (${#targets[@]} + parallel - 1) / parallel * minutes )) minutes); finds go to $out"
for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
  soak "$target" &
  pids+=($!)
done
wait
pids=()
finish
