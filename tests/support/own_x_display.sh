#!/usr/bin/env bash
# Runs a test program under an X server of its own (a private Xvfb at 1280 x 720), so that its
# windows, and the pictures read back from them, meet no other test's windows: ctest may run it
# beside the other tests that open windows. Without Xvfb, or when it does not start, the program
# runs on the environment's DISPLAY (or none).
set -uo pipefail
command -v Xvfb >/dev/null || exec "$@"
folder=$(mktemp -d)
# Xvfb picks a free display number and writes it once it accepts clients.
Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp -noreset 3>"$folder/display" >/dev/null 2>&1 &
server=$!
number=
for _ in $(seq 200); do
  number=$(head -n 1 "$folder/display" 2>/dev/null || true)
  # the number is whole once its line has ended
  [ -n "$number" ] && [ "$(wc -l <"$folder/display")" -ge 1 ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.05
done
stop_server() {
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  rm -rf "$folder"
}
if [ -z "$number" ]; then
  stop_server
  exec "$@"
fi
DISPLAY=":$number" "$@" &
program=$!
trap 'kill "$program" 2>/dev/null; stop_server; exit 143' TERM INT
wait "$program"
status=$?
stop_server
exit "$status"
