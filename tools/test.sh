#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
# The Windows program (see the Windows cross-build below): ON, OFF, or by default built wherever
# its libraries' sources can be fetched.
windows_program=${ZENTO_WINDOWS_PROGRAM:-auto}
case "$windows_program" in
  ON | OFF | auto) ;;
  *) echo "ZENTO_WINDOWS_PROGRAM is ON or OFF, not \"$windows_program\"." >&2; exit 2 ;;
esac

# Each stage's time, printed at the end (also when a stage fails), so that every log shows where
# the time goes: stage <name> <command...> runs the command and records when it began, its
# wall-clock seconds and the processor seconds its processes used (user and system; on a shared
# machine the wall clock follows the others' load, the processor seconds much less). The load
# average is printed too. The builds for the later test stages run beside the earlier tests (see
# below), so stages overlap: the table gives each one's start (in that order), and the total is the
# wall clock.
run_start=$EPOCHREALTIME
stage_file=$(mktemp)
times_file=$(mktemp)
cpu_of() {  # <file holding the output of times>: the user + system seconds of the children, in $cpu
  cpu=$(awk 'NR == 2 { for (i = 1; i <= 2; i++) { split($i, t, "m"); s += t[1] * 60 + t[2] } printf "%.1f", s }' "$1")
}
children_cpu() {  # user + system seconds of every finished child of this shell so far, in $cpu
  times >"$times_file"  # in this shell: a subshell would count only its own children
  cpu_of "$times_file"
}
# The command runs in a subshell of its own, whose children are the command's processes only: the
# shell that runs a stage also has the later builds in the background, and their processor seconds
# would count in the stage during which they end.
stage() {
  local name=$1 start=$EPOCHREALTIME cpu status=0 stage_times
  shift
  stage_times=$(mktemp)
  ( set +e; "$@"; status=$?; times >"$stage_times"; exit "$status" ) || status=$?
  cpu_of "$stage_times"
  rm -f "$stage_times"
  awk -v n="$name" -v r="$run_start" -v a="$start" -v b="$EPOCHREALTIME" -v c="$cpu" \
    'BEGIN { printf "%s\t%.1f\t%.1f\t%.1f\n", n, a - r, b - a, c }' >>"$stage_file"
  return "$status"
}
print_stage_times() {
  echo
  echo "Stage times ($(nproc) cores; load average $(cut -d' ' -f1-3 /proc/loadavg)):"
  printf '  %-36s %8s %10s %12s\n' stage began seconds "cpu seconds"
  local name began seconds stage_cpu cpu
  while IFS=$'\t' read -r name began seconds stage_cpu; do
    printf '  %-36s %8s %10s %12s\n' "$name" "$began" "$seconds" "$stage_cpu"
  done < <(sort -s -t$'\t' -k2,2n "$stage_file")
  children_cpu
  printf '  %-36s %8s %10s %12s\n' total "" "$(awk -v a="$run_start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')" "$cpu"
  rm -f "$times_file" "$stage_file"
}
trap print_stage_times EXIT

stage set-up bash tools/setup-debian.sh

# The tests' scratch files (the cartridge runs' images and folders, the settings, saves and packs the
# readers' tests and fuzz targets write and remove for every input) go to a folder in memory where
# the machine has one with room: on a journaled disk the fuzz targets that read files spent half
# their time creating and removing them.
scratch=
if [ -d /dev/shm ] && [ -w /dev/shm ] && [ "$(df -Pk /dev/shm | awk 'NR == 2 { print $4 }')" -ge 2097152 ]; then
  scratch=$(mktemp -d /dev/shm/zento64-tests.XXXXXX)
  export TMPDIR="$scratch"
fi
remove_scratch() { [ -z "$scratch" ] || rm -rf "$scratch"; }
trap 'remove_scratch; print_stage_times' EXIT

# Window and swap-chain tests need an X server: a private Xvfb for this run, from the start, so that
# wine's services (started beside the main build) have it too.
display=99
while [ -e "/tmp/.X${display}-lock" ]; do display=$((display + 1)); done
Xvfb ":${display}" -screen 0 1280x720x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true; remove_scratch; print_stage_times' EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display}" ] && break; sleep 0.1; done
export DISPLAY=":${display}"

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/zento64-ccache}"
export CCACHE_BASEDIR="$PWD"  # the source root: a clone in another folder reuses the cache
export CCACHE_SLOPPINESS=pch_defines,time_macros  # what ccache needs to cache precompiled headers
# The hashes of the files a compile reads, kept by inode between compiles: a test source's hit
# hashed its precompiled header (over 100 MB) once more for every object, half a second each.
export CCACHE_INODECACHE=true
# A miss runs the compiler alone: ccache keys the result by the headers the compiler lists (-MD)
# instead of preprocessing the source once more first, which cost a cold build a twentieth of its
# processor time.
export CCACHE_DEPEND=true
# Debug information: line tables only (-g1), enough for every backtrace and sanitizer report; full
# debug information costs a third of the compile time (a debugger session builds in a folder of
# its own, see DEVELOPERS.md).
configure=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
           -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
           "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")

# configure_build <name> <build folder> <cmake arguments...>: the stage "configure <name>", or, when the
# folder was configured with the same arguments and CMake before (the command run again), nothing:
# the build then runs CMake again by itself if any of its inputs changed, and a configure that
# changed nothing took ten seconds a build folder.
configure_build() {
  local name=$1 dir=$2 stamp=$2/zento-configure-arguments wanted
  shift 2
  wanted=$(cmake --version | head -1; printf '%s\n' "$@")
  if [ -f "$dir/build.ninja" ] && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted" ]; then
    stage "configure $name (as before)" true
    return 0
  fi
  rm -f "$stamp"
  stage "configure $name" cmake -S . -B "$dir" "$@" && printf '%s\n' "$wanted" >"$stamp"
}

# The unit tests labelled "asan" run once, in the AddressSanitizer build below (built there with
# clang, under ASan and UBSan): this build leaves them out, and runs the rest (the renderer's and the
# cartridge's tests, the program's own) with g++ at the program's optimisation.
configure_build main build "${configure[@]}" -DZENTO_UNIT_TESTS_UNDER_SANITIZERS_ONLY=ON

# The Windows cross-build (mingw-w64): the platform layer and the Direct3D 12 back end with their
# tests, run under wine (its Vulkan and Direct3D 12 on lavapipe through this run's X server), and
# the program, zento64.exe, over the libraries that tools/windows-libraries.sh cross-builds from
# Debian's source packages (cached in ~/.cache/zento64-windows-libraries), with its tests: on an
# empty compiler cache the whole tree compiled once more and its libraries, some 790 processor
# seconds, which the idle class below spreads over the main build and its tests (cold runs on two
# quiet processors took 27 to 30 minutes with it). ZENTO_WINDOWS_PROGRAM=OFF leaves it out.
# Where it was not asked for by name, sources that cannot be fetched (no Debian archive within
# reach) leave it out with a note, rather than failing the other builds' tests. The wineserver and
# wine's services start before the build (the program's build writes the synthetic ROM image under
# wine) and before ctest, so that no test inherits them with its pipes.
windows=
wine=
if command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
  # Its header checks: only the headers that read differently on Windows (the main build checks
  # every header).
  windows=(-DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake -DZENTO_WINDOWS_PROGRAM=OFF
           -DZENTO_HEADER_CHECKS=WINDOWS_BRANCHES)
  if [ -x /usr/lib/wine/wine64 ]; then
    wine=$(mktemp)
    export WINEPREFIX="${XDG_CACHE_HOME:-$HOME/.cache}/zento64-wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    [ "$windows_program" = OFF ] || windows[1]=-DZENTO_WINDOWS_PROGRAM=ON
    # At the normal priority, beside the main build: a fresh prefix takes wine some seconds.
    { /usr/lib/wine/wineserver -p || true; /usr/lib/wine/wine64 cmd /c exit || true; echo ready >"$wine"; } \
      >/dev/null 2>&1 </dev/null &
  fi
fi
wine_ready() { [ -z "$wine" ] || while [ ! -s "$wine" ]; do sleep 0.2; done; }
build_windows() {
  if [ -z "$windows" ]; then
    echo "The mingw-w64 cross compiler (x86_64-w64-mingw32-g++-posix) is missing: Windows cross-build skipped."
    return 0
  fi
  if [ "${windows[1]}" = -DZENTO_WINDOWS_PROGRAM=ON ]; then
    local status=0
    stage "windows libraries" bash tools/windows-libraries.sh build-windows/windows-libraries || status=$?
    if [ "$status" -eq 3 ] && [ "$windows_program" = auto ]; then
      echo "The Windows program is left out: its libraries' sources could not be fetched."
      windows[1]=-DZENTO_WINDOWS_PROGRAM=OFF
    elif [ "$status" -ne 0 ]; then
      return "$status"
    fi
  fi
  wine_ready
  configure_build windows build-windows "${configure[@]}" "${windows[@]}" || return
  stage "build windows" cmake --build build-windows -j "$jobs"
}

# The thread, queue and timer tests again under ThreadSanitizer (only these targets, to stay fast),
# with the renderer's threads on lavapipe: shader cache workers, workload and present queues (on
# this run's X server) and the texture upload thread.
# The sanitizer builds compile the tests' own code without optimisation: their instrumented code
# takes the optimiser twice as long, for code run once. The code under test is optimised lightly
# here (-O1: a tenth less build time than -O2, and the tests take as long).
build_tsan() {
  configure_build tsan build-tsan "${configure[@]}" -DZENTO_THREAD_TESTS_ONLY=ON -DZENTO_BUILD_BENCHMARKS=OFF \
        -DZENTO_TEST_OPTIMIZATION=-O0 \
        "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" \
        -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread || return
  stage "build tsan" cmake --build build-tsan -j "$jobs"
}

# The unit tests again under AddressSanitizer and UBSan (game code and the runtime included; the GPU
# tests on lavapipe too), and every reader of outside data under libFuzzer, each for a bounded
# number of inputs: one clang build serves both (the fuzzer's coverage everywhere, -fsanitize=fuzzer
# at the fuzz targets' link), and only the executables labelled "asan" and the fuzz targets are
# built. Optimised lightly, with line tables only, to keep the build short.
build_asan() {
  local asan_flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
  configure_build asan build-asan "${configure[@]}" -DZENTO_BUILD_BENCHMARKS=OFF -DZENTO_FUZZERS=ON \
        -DZENTO_TEST_OPTIMIZATION=-O0 \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        "-DCMAKE_C_FLAGS=${asan_flags}" "-DCMAKE_CXX_FLAGS=${asan_flags}" \
        "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" \
        "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined" || return
  stage "build asan" cmake --build build-asan -j "$jobs" --target asan-tests fuzzers
}

# The later builds run beside the main build and its tests, one after the other, in the scheduler's
# idle class: what the main build and the tests leave of the processors (a configure's or a link's
# single thread, the waits of the drawn runs and of wine) goes to them, and a test thread that wakes
# takes its processor back at once (on two cores the builds and tests one after the other left a
# tenth of the processor time unused; at nice 19 the attract scenes' drawn run, whose rasteriser
# threads wait for each other many times a frame, took a third longer beside them). Each build's
# output goes to a log of its own, printed when the tests that need it begin; a build that fails
# stops the ones after it.
later=$(mktemp -d)
(
  chrt --idle -p 0 "$BASHPID" >/dev/null 2>&1 || renice -n 19 -p "$BASHPID" >/dev/null
  for build in windows tsan asan; do
    status=0
    "build_$build" >"$later/$build.log" 2>&1 </dev/null || status=$?
    echo "$status" >"$later/$build.status"
    [ "$status" -eq 0 ] || break
  done
) &
later_pid=$!
# Ends the later builds that still run (a stage before them failed): each process of the tree,
# the innermost first, so that no build starts another step meanwhile.
end_tree() {
  local child
  for child in $(ps -o pid= --ppid "$1" 2>/dev/null); do end_tree "$child"; done
  kill "$1" 2>/dev/null || true
}
stop_later() {
  end_tree "$later_pid"
  wait "$later_pid" 2>/dev/null || true
  [ -z "$wine" ] || { /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true; rm -f "$wine"; }
  rm -rf "$later"
}
trap 'kill "$xvfb_pid" 2>/dev/null || true; stop_later; remove_scratch; print_stage_times' EXIT
# joined <build>: waits for the later build <build>, prints its output and returns its status.
joined() {
  while [ ! -f "$later/$1.status" ]; do
    if ! kill -0 "$later_pid" 2>/dev/null && [ ! -f "$later/$1.status" ]; then
      cat "$later"/*.log 2>/dev/null || true
      echo "The later builds ended before the $1 build."
      return 1
    fi
    sleep 0.2
  done
  cat "$later/$1.log"
  return "$(cat "$later/$1.status")"
}

stage "build main" cmake --build build -j "$jobs"

stage "test main" ctest --test-dir build --output-on-failure -j "$jobs" -LE asan

joined windows
if [ -n "$windows" ]; then
  if [ -n "$wine" ]; then
    wine_ready
    stage "test windows (wine)" ctest --test-dir build-windows --output-on-failure
    /usr/lib/wine/wineserver -k || true
  else
    echo "wine64 is not installed: the Windows tests are built but not run."
  fi
fi

joined tsan
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  stage "test tsan" ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L thread

# The sanitizer build's unit tests and its fuzz targets in one run, so that the fuzz targets take
# the processor that the tests behind the display lock leave.
joined asan
ASAN_OPTIONS="detect_leaks=1 abort_on_error=0" UBSAN_OPTIONS="print_stacktrace=1" \
  stage "test asan and fuzz" ctest --test-dir build-asan --output-on-failure -j "$jobs" -L '^(asan|fuzz)$'
wait "$later_pid"
