#!/usr/bin/env python3
"""The Windows program's window under wine on the test command's X server, as a user sees it.

Runs the test build of zento64.exe beside the synthetic ROM image, waits for its window "Zento64",
presses Escape and expects the PC menu: a picture in which
at least 5 % of the pixels are lit, drawn by the Vulkan back end (wine's Vulkan on lavapipe). Then
it closes the window as a title bar's close button does and expects status 0. The picture is kept
as window.ppm in the run's folder.
"""
import argparse
import os
import sys

from wine_program import WineProgram, open_display, wait_for
from x11_windows import lit_share, save_ppm

TITLE = b"Zento64"
XK_ESCAPE = 0xFF1B


def main():
    parser = argparse.ArgumentParser()
    for option in ("--wine", "--program", "--rom", "--folder"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    x11 = open_display()
    if x11 is None:
        return 1
    program = WineProgram(args.wine, args.program, args.folder, files=[args.rom],
                          environment=dict(os.environ, SDL_AUDIODRIVER="dummy"))
    try:
        return check_window(x11, program, args.folder)
    finally:  # the program never outlives the test, whatever failed
        program.end()


def check_window(x11, program, folder):
    run, output, fail = program.run, program.output, program.fail
    window = wait_for(lambda: run.poll() is None and x11.find_window(TITLE, run.pid), 180)
    if not window:
        return fail("no window titled Zento64 appeared")
    if not wait_for(lambda: "Starting Zento64" in output() or run.poll() is not None, 180) or run.poll() is not None:
        return fail("the game did not start")

    picture = None
    for _ in range(3):  # a loaded machine may draw the interface too seldom to see one press
        x11.press_key(window, XK_ESCAPE)
        picture = wait_for(lambda: (lambda p: p if p and lit_share(p) >= 0.05 else None)(x11.capture(window)), 10)
        if picture:
            break
    last = picture or x11.capture(window)
    if last:
        save_ppm(last, os.path.join(folder, "window.ppm"))
    if not picture:
        return fail("the window shows no menu after Escape (lit share %.3f); the picture is in %s" %
                    (lit_share(last) if last else 0.0, folder))
    print("The menu is drawn: %.1f %% of the window's pixels are lit." % (100 * lit_share(picture)))

    x11.request_close(window)
    return program.expect_end(0, 60, "its window was closed")


if __name__ == "__main__":
    sys.exit(main())
