#!/usr/bin/env python3
"""The Windows program's quit request while its "No supported ROM found." box is up, under wine on
the test command's X server.

Runs zento64.exe in a folder without a ROM and waits for the box, which must be a window of
another process (the box process) while the program waits for it. Then it sends the program's
process SIGINT, which wine hands to the program as the console's Ctrl+C (CTRL_C_EVENT to the
console control handlers, on a thread of its own, as Windows does), and expects the program to end
with status 1, and the box and its process with it. The box's own process is not signalled: only
the program ends it.
"""
import argparse
import os
import signal
import sys
import time

from wine_program import WineProgram, open_display, wait_for

TITLE = b"Zento64"


def process_alive(pid):
    try:
        with open("/proc/%d/stat" % pid) as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (OSError, IndexError):
        return False


def main():
    parser = argparse.ArgumentParser()
    for option in ("--wine", "--program", "--folder"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    x11 = open_display()
    if x11 is None:
        return 1
    program = WineProgram(args.wine, args.program, args.folder)
    box = {}
    try:
        return check_quit(x11, program, box)
    finally:  # neither the program nor the box outlives the test, whatever failed
        program.end()
        if box.get("pid") and process_alive(box["pid"]):
            os.kill(box["pid"], signal.SIGKILL)


def check_quit(x11, program, box):
    run, output, fail = program.run, program.output, program.fail
    def shown(window):
        attributes = x11.attributes(window)
        return attributes is not None and attributes.map_state == 2

    def box_window():
        for window in x11.top_windows():
            if shown(window) and x11.title(window) == TITLE:
                return window, x11.process_id(window)
        return None

    found = wait_for(lambda: run.poll() is not None or box_window(), 120)
    if run.poll() is not None:
        return fail("the program ended with status %d before its box was closed" % run.returncode)
    if not found:
        return fail("no box titled Zento64 appeared")
    window, box["pid"] = found
    if "No supported ROM found." not in output():
        return fail("the box is up, but the no-ROM message is not on the terminal")
    if box["pid"] is None or box["pid"] == run.pid:
        return fail("the box is a window of the program's own process, not of the box process")
    time.sleep(0.3)
    if run.poll() is not None:
        return fail("the program did not wait for its box (status %d)" % run.returncode)

    os.kill(run.pid, signal.SIGINT)
    if program.expect_end(1, 30, "the console's Ctrl+C while its box was up") != 0:
        return 1
    if not wait_for(lambda: not shown(window) and not process_alive(box["pid"]), 10):
        return fail("the box outlived the program")
    if output().count("No supported ROM found.") != 1:
        return fail("the no-ROM message is not on the terminal once")
    return 0


if __name__ == "__main__":
    sys.exit(main())
