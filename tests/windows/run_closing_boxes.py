#!/usr/bin/env python3
"""Runs a program under wine as a user at the test command's X server would: every message box
titled "Zento64" that it shows is closed (the title bar's close request) a moment after it
appears. The program's standard streams and exit status pass through.

    run_closing_boxes.py <wine> <program> [arguments...]

Without a display (or an X server that cannot be opened) the program simply runs."""
import os
import subprocess
import sys
import time

from x11_windows import X11

TITLE = b"Zento64"


def main():
    run = subprocess.Popen(sys.argv[1:])
    x11 = X11() if os.environ.get("DISPLAY") else None
    closed = set()
    while run.poll() is None:
        if x11 is not None and x11.display:
            window = x11.find_window(TITLE)
            if window and window not in closed:
                time.sleep(0.5)  # shown for a moment, then closed
                x11.request_close(window)
                closed.add(window)
        time.sleep(0.2)
    return run.returncode


if __name__ == "__main__":
    sys.exit(main())
