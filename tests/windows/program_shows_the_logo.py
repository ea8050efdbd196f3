#!/usr/bin/env python3
"""The Windows program built for the test cartridge, under wine on the test command's X server.

Copies zento64_cartridge.exe into a fresh folder with the cartridge and the runs' settings file
(the console's resolution in a 640 x 360 window), starts it, and waits for its window to show the
logo scene: the in-process runs' golden of it (goldens/mode99_logo.png), at any brightness of its
fades from half to full (each colour channel within 8 of the golden scaled by the factor that fits
it best; a channel the golden shows at full white may lie between its scaled value and full white,
as the widened picture's side columns are not faded). Then it closes the window as a title bar's
close button does and expects status 0. The window's nearest picture is kept as window.ppm in the
run's folder.

A machine too slow to draw the logo scene in its three seconds (its first frames wait for the
driver's compiles) shows the attract scenes and then the title, which waits for Start. The test
then presses Start as a person does there: once when the window has been lit for ATTRACT_SECONDS
without the logo (an attract scene's skip object takes it to the title), and whenever its picture
has stood still for STILL_SECONDS (the title waiting for Start; its prompt pulses once taken). The
title's prompt, left alone, times out into the attract sequence, whose logo scene then shows (its
pipelines built by then).
"""
import argparse
import os
import sys
import time
import zlib

from wine_program import WineProgram, open_display, wait_for
from x11_windows import lit_share, save_ppm

XK_RETURN = 0xFF0D  # Start in the default bindings

TITLE = b"Zento64"
TOLERANCE = 8
LEAST_FADE = 0.5
# The first frames wait for the driver's compiles; when the logo passed unseen, the title's prompt
# brings it again a minute after its Start.
LOGO_SECONDS = 420
ATTRACT_SECONDS = 6  # longer than the logo scene with its fades
STILL_SECONDS = 12


def read_png(path):
    """An 8-bit RGBA PNG without row filters, as the tests write their goldens: width, height, RGBA."""
    with open(path, "rb") as f:
        data = f.read()
    at, width, height, packed = 8, 0, 0, b""
    while at + 8 <= len(data):
        length = int.from_bytes(data[at:at + 4], "big")
        kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height = int.from_bytes(body[0:4], "big"), int.from_bytes(body[4:8], "big")
            if body[8] != 8 or body[9] != 6:
                raise ValueError("%s is not an 8-bit RGBA PNG" % path)
        elif kind == b"IDAT":
            packed += body
        at += 12 + length
    raw = zlib.decompress(packed)
    row = width * 4
    if any(raw[y * (row + 1)] != 0 for y in range(height)):
        raise ValueError("%s uses row filters" % path)
    return width, height, b"".join(raw[y * (row + 1) + 1:(y + 1) * (row + 1)] for y in range(height))


def fading_off(got, want):
    """How many of the channels `got` lie outside the fading tolerance of the channels `want`, or
    None for a brightness outside the fades' range."""
    dot = sum(p * g for p, g in zip(got, want) if g != 255)
    norm = sum(g * g for g in want if g != 255)
    factor = dot / norm if norm else 0.0
    if factor < LEAST_FADE or factor > 1 / LEAST_FADE:
        return None
    off = 0
    for p, g in zip(got, want):
        scaled = min(255.0, g * factor)
        nearest = min(max(p, scaled), 255.0) if g == 255 else scaled
        if abs(p - nearest) > TOLERANCE:
            off += 1
    return off


def channels_off(picture, golden):
    """How many colour channels of the picture (B, G, R, X) lie outside the fading tolerance of the
    golden (R, G, B, A); None for a picture of another size or a brightness outside the range. A
    sample of the channels is compared first (a fifth of a second in Python, the whole picture a
    second)."""
    width, height, pixels = picture
    gw, gh, rgba = golden
    if (width, height) != (gw, gh):
        return None
    # The picture's channels in the golden's order, alpha left out.
    got = bytearray(width * height * 3)
    got[0::3], got[1::3], got[2::3] = pixels[2::4], pixels[1::4], pixels[0::4]
    want = bytearray(width * height * 3)
    want[0::3], want[1::3], want[2::3] = rgba[0::4], rgba[1::4], rgba[2::4]
    sampled = fading_off(got[::7], want[::7])
    if sampled is None or sampled > 0:
        return None if sampled is None else sampled * 7
    return fading_off(got, want)


def main():
    parser = argparse.ArgumentParser()
    for option in ("--wine", "--program", "--cartridge", "--golden", "--folder"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    golden = read_png(args.golden)
    files = [os.path.join(args.cartridge, name) for name in ("cartridge.z64", "zentorik_pc_settings.json")]
    x11 = open_display()
    if x11 is None:
        return 1
    program = WineProgram(args.wine, args.program, args.folder, files=files,
                          environment=dict(os.environ, SDL_AUDIODRIVER="dummy"))
    try:
        return check_logo(x11, program, golden, args.folder)
    finally:  # the program never outlives the test, whatever failed
        program.end()


def check_logo(x11, program, golden, folder):
    run, fail = program.run, program.fail
    window = wait_for(lambda: run.poll() is None and x11.find_window(TITLE, run.pid), 180)
    if not window:
        return fail("no window titled Zento64 appeared")
    nearest = (None, None)  # channels off, picture
    shown_at = lit_since = None
    still = (None, None)  # the picture, since when
    attract_pressed = False
    began = time.monotonic()
    while time.monotonic() - began < LOGO_SECONDS and run.poll() is None:
        picture = x11.capture(window)
        now = time.monotonic()
        share = lit_share(picture) if picture else 0.0
        if picture and picture != still[0]:
            still = (picture, now)
        if lit_since is None and share > 0.001:
            lit_since = now
        attract_due = lit_since is not None and not attract_pressed and now - lit_since >= ATTRACT_SECONDS
        if attract_due or (lit_since is not None and now - still[1] >= STILL_SECONDS):
            attract_pressed = True
            print("The logo scene passed unseen: Start at %s, %.1f s after the window opened." %
                  ("the attract scenes" if attract_due else "a still picture", now - began))
            x11.press_key(window, XK_RETURN)
            still = (picture, time.monotonic())
        if share > 0.5:
            off = channels_off(picture, golden)
            if off is not None and (nearest[0] is None or off < nearest[0]):
                nearest = (off, picture)
            if off == 0:
                shown_at = time.monotonic() - began
                break
        time.sleep(0.1)
    last = nearest[1] or x11.capture(window)
    if last:
        save_ppm(last, os.path.join(folder, "window.ppm"))
    if shown_at is None:
        return fail("the window never showed the logo scene within %d s (the nearest picture: %s); it is %s" %
                    (LOGO_SECONDS, "%d channels off" % nearest[0] if nearest[0] is not None else "none of its size "
                     "and brightness", os.path.join(folder, "window.ppm")))
    print("The logo scene shows %.1f s after the window opened." % shown_at)

    x11.request_close(window)
    return program.expect_end(0, 60, "its window was closed")


if __name__ == "__main__":
    sys.exit(main())
