#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds everything and runs every test: the builds and tests
# of CMakePresets.json (main, windows, tsan, asan), each stage a `cmake --preset`, `cmake --build
# --preset` or `ctest --preset` that can be run by hand the same way (cmake/README.md). The later
# builds run beside the main build and its tests; the stage table is printed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
# The Windows program: ON, OFF, or by default built wherever its libraries' sources can be fetched.
windows_program=${ZENTO_WINDOWS_PROGRAM:-auto}
case "$windows_program" in
  ON | OFF | auto) ;;
  *) echo "ZENTO_WINDOWS_PROGRAM is ON or OFF, not \"$windows_program\"." >&2; exit 2 ;;
esac

# stage <name> <command...>: runs the command in a subshell of its own and records its start, its
# wall-clock seconds and the processor seconds (user and system) of its processes alone.
run_start=$EPOCHREALTIME
work=$(mktemp -d)  # the stage table's rows, the later builds' logs and statuses
row() {  # <name> <start> <end> <output of times>: a row of the stage table, tab-separated
  awk -v n="$1" -v r="$run_start" -v a="$2" -v b="$3" 'NR == 2 {
        for (i = 1; i <= 2; i++) { split($i, t, "m"); c += t[1] * 60 + t[2] }
        printf "%s\t%.1f\t%.1f\t%.1f\n", n, a - r, b - a, c }' "$4"
}
# The stage runs in the background and is waited for, so that a signal to the script is taken at
# once: bash runs a trap only after the foreground command it waits for has ended.
stage() {
  local name=$1 start=$EPOCHREALTIME status=0 times_file
  shift
  times_file=$(mktemp -p "$work")
  ( set +e; "$@"; status=$?; times >"$times_file"; exit "$status" ) &
  stage_pid=$!
  wait "$stage_pid" || status=$?
  stage_pid=
  row "$name" "$start" "$EPOCHREALTIME" "$times_file" >>"$work/stages"
  return "$status"
}
# descendants <pid>: the process and every process below it (ninja starts each compile in a
# process group of its own, so a group's end does not reach them).
descendants() { local child; echo "$1"; for child in $(ps -o pid= --ppid "$1"); do descendants "$child"; done; }
print_stage_table() {
  times >"$work/times"  # in this shell: a pipeline's subshell would count its own children only
  echo
  echo "Stage times ($(nproc) cores; load average $(cut -d' ' -f1-3 /proc/loadavg)):"
  {
    printf 'stage\tbegan\tseconds\tcpu seconds\n'
    [ ! -f "$work/stages" ] || sort -s -t$'\t' -k2,2n "$work/stages"
    row total "$run_start" "$EPOCHREALTIME" "$work/times" | awk -F'\t' -v OFS='\t' '{ $2 = ""; print }'
  } | awk -F'\t' '{ printf "  %-36s %8s %10s %12s\n", $1, $2, $3, $4 }'
}
# The one clean-up, whatever ended the run: the later builds, wine, the X server, the scratch folder.
finish() {
  local status=$?
  if [ -n "${stage_pid:-}" ]; then  # the stage a signal cut short
    kill $(descendants "$stage_pid") 2>/dev/null || true
    wait "$stage_pid" 2>/dev/null || true
  fi
  if [ -n "${later_pid:-}" ]; then
    kill -- -"$later_pid" 2>/dev/null || true
    wait "$later_pid" 2>/dev/null || true
  fi
  [ -z "${WINEPREFIX:-}" ] || /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
  [ -z "${xvfb_pid:-}" ] || kill "$xvfb_pid" 2>/dev/null || true
  # A failed run keeps the scratch folder: a failed test leaves its pictures and logs there.
  [ -z "${scratch:-}" ] || [ "$status" -ne 0 ] || rm -rf "$scratch"
  print_stage_table
  [ -z "${scratch:-}" ] || [ ! -d "$scratch" ] || echo "The tests' scratch folder is kept: $scratch"
  rm -rf "$work"
  exit "$status"
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

stage set-up bash tools/setup-debian.sh

# The tests' scratch files go to a folder in memory where there is room for them: on a journaled
# disk the fuzz targets that write files spent half their time creating and removing them.
if [ -w /dev/shm ] && [ "$(df -Pk /dev/shm | awk 'NR == 2 { print $4 }')" -ge 2097152 ]; then
  scratch=$(mktemp -d /dev/shm/zento64-tests.XXXXXX)
  export TMPDIR="$scratch"
fi

# A private X server for the window and swap-chain tests and for wine. It never resets: by
# default an X server resets when its last client leaves, and a test that connected in that moment
# had its connection refused.
display=99
while [ -e "/tmp/.X${display}-lock" ]; do display=$((display + 1)); done
Xvfb ":${display}" -screen 0 1280x720x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display}" ] && break; sleep 0.1; done
export DISPLAY=":${display}"

source tools/ccache-environment.sh

# The Windows cross-build: its tests, and the program's build (which writes the synthetic ROM image),
# run under wine, with the windows preset's prefix. Without wine the program is left out and the
# tests are built but not run.
windows=ON
if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
  windows=
elif [ -x /usr/lib/wine/wine64 ]; then
  export WINEPREFIX="${XDG_CACHE_HOME:-$HOME/.cache}/zento64-wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
else
  windows_program=OFF
fi
# The wineserver and wine's services, started before any build or test that runs wine so that no
# test inherits them with its pipes: at the normal priority (a fresh prefix takes some seconds). The
# prefix's windows are unmanaged (tests/windows/wine_prefix.sh). The server starts only in a folder
# that exists: a fresh prefix's folder is made first.
start_wine() {
  mkdir -p "$WINEPREFIX" && /usr/lib/wine/wineserver -p && /usr/lib/wine/wine64 cmd /c exit &&
    bash tests/windows/wine_prefix.sh
} >/dev/null 2>&1 </dev/null
build_windows() {
  if [ -z "$windows" ]; then
    echo "The mingw-w64 cross compiler (x86_64-w64-mingw32-g++-posix) is missing: Windows cross-build skipped."
    return 0
  fi
  local program=() status=0
  if [ "$windows_program" = OFF ]; then
    program=(-DZENTO_WINDOWS_PROGRAM=OFF)
  else
    stage "windows libraries" bash tools/windows-libraries.sh build-windows/windows-libraries || status=$?
    if [ "$status" -eq 3 ] && [ "$windows_program" = auto ]; then
      echo "The Windows program is left out: its libraries' sources could not be fetched."
      program=(-DZENTO_WINDOWS_PROGRAM=OFF)
    elif [ "$status" -ne 0 ]; then
      return "$status"
    fi
  fi
  [ -z "${wine_pid:-}" ] || wait "$wine_pid" || true
  stage "configure windows" cmake --preset windows "${program[@]}" &&
    stage "build windows" cmake --build --preset windows -j "$jobs"
}
build_tsan() { stage "configure tsan" cmake --preset tsan && stage "build tsan" cmake --build --preset tsan -j "$jobs"; }
build_asan() { stage "configure asan" cmake --preset asan && stage "build asan" cmake --build --preset asan -j "$jobs"; }

# The later builds, one after the other beside the main build and its tests, in the scheduler's
# idle class until the foreground waits for them (joined, below): they take what the main build and the tests leave of the processors (a configure's
# or a link's one thread, the waits of the drawn runs and of wine), and a test thread that wakes
# takes its processor back at once (at nice 19 the attract scenes' drawn run took a third longer).
# Each build's output goes to a log of its own, printed when its tests begin; a build that fails
# stops the ones after it. The chain is a process group of its own, which the clean-up ends whole.
later() {
  [ -z "${WINEPREFIX:-}" ] || { start_wine & wine_pid=$!; }
  chrt --idle -p 0 "$BASHPID" >/dev/null 2>&1 || renice -n 19 -p "$BASHPID" >/dev/null
  local build status
  for build in windows tsan asan; do
    status=0
    "build_$build" >"$work/$build.log" 2>&1 </dev/null || status=$?
    echo "$status" >"$work/$build.status"
    [ "$status" -eq 0 ] || return "$status"
  done
}
# chain_priority <idle|other>: the scheduling class of every process of the chain of later builds.
chain_priority() {
  local pid
  # none once the chain has ended (its number may be another process's by then)
  [ "$(ps -o ppid= -p "$later_pid" 2>/dev/null | tr -d ' ')" = "$$" ] || return 0
  for pid in $(descendants "$later_pid"); do
    chrt --"$1" -p 0 "$pid" >/dev/null 2>&1 || { [ "$1" = other ] || renice -n 19 -p "$pid" >/dev/null 2>&1; } || true
  done
}
# joined <build>: waits for the later build <build>, prints its log and returns its status. A
# foreground that waits has nothing left to give the chain: its processes take the normal priority
# back, as in the idle class on a loaded machine they would get next to no processor. Once the
# build is done they go back to the idle class, so that the build's tests come first: beside a
# build at the normal priority the Windows program under wine got a third of two processors, and
# its logo scene did not show within its test's four minutes.
joined() {
  [ -f "$work/$1.status" ] || chain_priority other
  until [ -f "$work/$1.status" ]; do
    if ! kill -0 "$later_pid" 2>/dev/null && [ ! -f "$work/$1.status" ]; then
      cat "$work"/*.log 2>/dev/null || true
      echo "The later builds ended before the $1 build."
      return 1
    fi
    sleep 1
  done
  chain_priority idle
  cat "$work/$1.log"
  return "$(cat "$work/$1.status")"
}

stage "configure main" cmake --preset main
set -m
later &
later_pid=$!
set +m
stage "build main" cmake --build --preset main -j "$jobs"
stage "test main" ctest --preset main -j "$jobs"

joined windows
if [ -n "$windows" ] && [ -n "${WINEPREFIX:-}" ]; then
  stage "test windows (wine)" ctest --preset windows
  /usr/lib/wine/wineserver -k || true
elif [ -n "$windows" ]; then
  echo "wine64 is not installed: the Windows tests are built but not run."
fi

joined tsan
stage "test tsan" ctest --preset tsan -j "$jobs"

# The sanitizer build's tests and its fuzz targets in one run (the asan test preset).
joined asan
stage "test asan and fuzz" ctest --preset asan -j "$jobs"
