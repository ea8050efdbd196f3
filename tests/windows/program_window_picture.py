#!/usr/bin/env python3
"""The Windows program's window under wine on the test command's X server, as a user sees it.

Runs the held test build of zento64.exe beside the synthetic ROM image, waits for its window
"Zento64" and for the game to be held, presses Escape and expects the PC menu: a picture in which
at least 5 % of the pixels are lit, drawn by the Vulkan back end (wine's Vulkan on lavapipe). Then
it closes the window as a title bar's close button does and expects status 0. The picture is kept
as window.ppm in the run's folder. Talks to the X server through Xlib and XTest with ctypes.
"""
import argparse
import ctypes
import ctypes.util
import os
import shutil
import subprocess
import sys
import time

TITLE = b"Zento64"
HELD = "this test build holds the game there"
XK_ESCAPE = 0xFF1B


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


class XImage(ctypes.Structure):  # the leading fields, as far as the pixels need them
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


class X11:
    def __init__(self):
        self.x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        self.xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
        x = self.x
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                 ctypes.POINTER(ctypes.c_uint)]
        x.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
        x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XWindowAttributes)]
        x.XGetImage.restype = ctypes.POINTER(XImage)
        x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x.XKeysymToKeycode.restype = ctypes.c_ubyte
        x.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(XEvent)]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XFlush.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = x.XOpenDisplay(None)

    def top_windows(self):
        root = self.x.XDefaultRootWindow(self.display)
        root_out, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not self.x.XQueryTree(self.display, root, ctypes.byref(root_out), ctypes.byref(parent),
                                 ctypes.byref(children), ctypes.byref(count)):
            return []
        windows = [children[i] for i in range(count.value)]
        if children:
            self.x.XFree(children)
        return windows

    def title(self, window):
        name = ctypes.c_char_p()
        if not self.x.XFetchName(self.display, window, ctypes.byref(name)) or not name.value:
            return b""
        title = name.value
        return title

    def attributes(self, window):
        attributes = XWindowAttributes()
        if not self.x.XGetWindowAttributes(self.display, window, ctypes.byref(attributes)):
            return None
        return attributes

    def find_window(self, title):
        for window in self.top_windows():
            attributes = self.attributes(window)
            if attributes is not None and attributes.map_state == 2 and self.title(window) == title:
                return window
        return None

    def press_key(self, window, keysym):
        self.x.XSetInputFocus(self.display, window, 2, 0)  # RevertToParent, CurrentTime
        self.x.XSync(self.display, 0)
        time.sleep(0.1)
        code = self.x.XKeysymToKeycode(self.display, keysym)
        self.xtst.XTestFakeKeyEvent(self.display, code, 1, 0)
        self.x.XFlush(self.display)
        time.sleep(0.3)  # held over several of the program's interface frames
        self.xtst.XTestFakeKeyEvent(self.display, code, 0, 0)
        self.x.XFlush(self.display)

    def capture(self, window):
        attributes = self.attributes(window)
        if attributes is None:
            return None
        image = self.x.XGetImage(self.display, window, 0, 0, attributes.width, attributes.height,
                                 ctypes.c_ulong(-1).value, 2)  # AllPlanes, ZPixmap
        if not image or image.contents.bits_per_pixel != 32:
            return None
        img = image.contents
        data = ctypes.string_at(img.data, img.bytes_per_line * img.height)
        rows = [data[y * img.bytes_per_line:y * img.bytes_per_line + img.width * 4] for y in range(img.height)]
        self.x.XFree(img.data)
        self.x.XFree(image)
        return img.width, img.height, b"".join(rows)  # B, G, R, X per pixel

    def request_close(self, window):
        event = XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window
        event.xclient.message_type = self.x.XInternAtom(self.display, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = self.x.XInternAtom(self.display, b"WM_DELETE_WINDOW", 0)
        self.x.XSendEvent(self.display, window, 0, 0, ctypes.byref(event))
        self.x.XFlush(self.display)


def lit_share(picture):
    width, height, pixels = picture
    if width * height == 0:
        return 0.0
    lit = sum(1 for b, g, r in zip(pixels[0::4], pixels[1::4], pixels[2::4]) if b > 16 or g > 16 or r > 16)
    return lit / (width * height)


def save_ppm(picture, path):
    width, height, pixels = picture
    rgb = bytearray(width * height * 3)
    rgb[0::3], rgb[1::3], rgb[2::3] = pixels[2::4], pixels[1::4], pixels[0::4]
    with open(path, "wb") as out:
        out.write(b"P6\n%d %d\n255\n" % (width, height) + bytes(rgb))


def wait_for(condition, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.2)
    return None


def main():
    parser = argparse.ArgumentParser()
    for option in ("--wine", "--program", "--rom", "--folder"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        print("needs the test command's X server (DISPLAY)")
        return 1
    x11 = X11()
    if not x11.display:
        print("cannot open the display %s" % os.environ["DISPLAY"])
        return 1

    shutil.rmtree(args.folder, ignore_errors=True)
    os.makedirs(args.folder)
    program = os.path.join(args.folder, os.path.basename(args.program))
    shutil.copy(args.program, program)
    shutil.copy(args.rom, args.folder)
    log_path = os.path.join(args.folder, "output.txt")
    environment = dict(os.environ, SDL_AUDIODRIVER="dummy")
    with open(log_path, "wb") as log:
        run = subprocess.Popen([args.wine, program], cwd=args.folder, stdout=log, stderr=subprocess.STDOUT,
                               stdin=subprocess.DEVNULL, env=environment)

    def output():
        with open(log_path, "rb") as log:
            return log.read().decode("utf-8", "replace")

    def fail(reason):
        if run.poll() is None:
            run.kill()
            run.wait()
        print("%s\n--- the program's output:\n%s" % (reason, output()))
        return 1

    window = wait_for(lambda: run.poll() is None and x11.find_window(TITLE), 180)
    if not window:
        return fail("no window titled Zento64 appeared")
    if not wait_for(lambda: HELD in output() or run.poll() is not None, 180) or run.poll() is not None:
        return fail("the game was not held where the program stops")

    picture = None
    for _ in range(3):  # a loaded machine may draw the interface too seldom to see one press
        x11.press_key(window, XK_ESCAPE)
        picture = wait_for(lambda: (lambda p: p if p and lit_share(p) >= 0.05 else None)(x11.capture(window)), 10)
        if picture:
            break
    last = picture or x11.capture(window)
    if last:
        save_ppm(last, os.path.join(args.folder, "window.ppm"))
    if not picture:
        return fail("the window shows no menu after Escape (lit share %.3f); the picture is in %s" %
                    (lit_share(last) if last else 0.0, args.folder))
    print("The menu is drawn: %.1f %% of the window's pixels are lit." % (100 * lit_share(picture)))

    x11.request_close(window)
    try:
        status = run.wait(timeout=60)
    except subprocess.TimeoutExpired:
        return fail("the program did not end after its window was closed")
    if status != 0:
        return fail("the program ended with status %d after its window was closed" % status)
    return 0


if __name__ == "__main__":
    sys.exit(main())
