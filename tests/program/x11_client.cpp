/*
 * Talks to the X server named by DISPLAY over one Xlib connection, which the X11Client constructor
 * opens and its destructor closes; the other methods use it without a check, so ok() has to be
 * true first. Windows are found by listing the root's children and asking about title, process and
 * geometry, and the waiting methods repeat that listing until a match or the timeout. Input goes
 * out in two ways: press_key and request_close send made-up events straight to a window, while the
 * device methods go through XTEST and depend on focus and pointer position. Input methods block
 * while they sleep.
 */
#include "program/x11_client.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <fstream>
#include <thread>

namespace program {
namespace {

using namespace std::chrono_literals;

Display* as_display(void* display) { return static_cast<Display*>(display); }

// X errors of a window that went away between the listing and the question are expected here.
int ignore_errors(Display*, XErrorEvent*) { return 0; }

// WM_NAME is asked first and _NET_WM_NAME second; a window with neither gives an empty string.
// Xlib allocates both answers, so they are copied into the string before XFree.
std::string window_title(Display* display, Window window) {
    char* name = nullptr;
    std::string title;
    if (XFetchName(display, window, &name) != 0 && name != nullptr) {
        title = name;
        XFree(name);
        return title;
    }
    // _NET_WM_NAME, in UTF-8, when WM_NAME is not set.
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom net_name = XInternAtom(display, "_NET_WM_NAME", False);
    // The length is counted in 32-bit units, so at most 4096 bytes of the title are read. A
    // property that is not set still returns Success, which is why the data pointer is tested as
    // well.
    if (XGetWindowProperty(display, window, net_name, 0, 1024, False, AnyPropertyType, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr) {
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    return title;
}

pid_t window_pid(Display* display, Window window) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
    pid_t pid = 0;
    if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr) {
        // Xlib hands out format 32 items as C longs, 8 bytes wide on 64-bit Linux, so the value is
        // read as unsigned long and not as a 32-bit integer. Anything but one such item leaves the
        // pid at 0.
        if (count == 1 && format == 32) {
            pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
        }
        XFree(data);
    }
    return pid;
}

// Calls find, which must return an optional, until it holds a value. The search comes before the
// deadline check, so even a zero timeout gets one try, and a 50 ms timeout tries at about 0, 20,
// 40 and 60 ms before giving up.
template <typename Find>
auto poll_until(std::chrono::milliseconds timeout, Find find) -> decltype(find()) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (auto found = find()) {
            return found;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(20ms);
    }
}

}  // namespace

// An empty image counts as fully dark, which also avoids dividing zero by zero.
double WindowImage::lit_share() const {
    if (pixels.empty()) {
        return 0.0;
    }
    std::size_t lit = 0;
    for (std::uint32_t p : pixels) {
        // One channel above 16 is enough, so near-black noise does not count: 0x101010 is dark,
        // 0x110000 is lit.
        if (((p >> 16) & 0xFF) > 16 || ((p >> 8) & 0xFF) > 16 || (p & 0xFF) > 16) {
            lit++;
        }
    }
    return static_cast<double>(lit) / static_cast<double>(pixels.size());
}

void WindowImage::save(const std::filesystem::path& path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "P6\n" << width << " " << height << "\n255\n";
    for (std::uint32_t p : pixels) {
        // The casts keep the low eight bits of each shifted value: 0x123456 is written as the
        // bytes 12, 34, 56, the red, green, blue order that P6 expects.
        const char rgb[3] = {static_cast<char>(p >> 16), static_cast<char>(p >> 8), static_cast<char>(p)};
        out.write(rgb, 3);
    }
}

X11Client::X11Client() {
    display_ = XOpenDisplay(nullptr);
    if (display_ != nullptr) {
        // The handler holds for the whole process, not for this connection. Xlib's default one
        // exits the process, so a window closing in the middle of a listing would end the test
        // program.
        XSetErrorHandler(ignore_errors);
    }
}

X11Client::~X11Client() {
    if (display_ != nullptr) {
        XCloseDisplay(as_display(display_));
    }
}

int X11Client::screen_width() const { return DisplayWidth(as_display(display_), DefaultScreen(as_display(display_))); }
int X11Client::screen_height() const {
    return DisplayHeight(as_display(display_), DefaultScreen(as_display(display_)));
}

// With no window manager to wrap them in frames, the program's windows are direct children of the
// root, so one level of the tree is enough. XQueryTree lists them from the bottom of the stack to
// the top. A window that vanishes before its attributes are read is left out.
std::vector<TopWindow> X11Client::top_windows() const {
    Display* display = as_display(display_);
    std::vector<TopWindow> windows;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    XSync(display, False);
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) {
        return windows;
    }
    for (unsigned int i = 0; i < count; i++) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, children[i], &attributes) == 0) {
            continue;
        }
        TopWindow w;
        w.id = children[i];
        w.title = window_title(display, children[i]);
        w.pid = window_pid(display, children[i]);
        w.x = attributes.x;
        w.y = attributes.y;
        w.width = attributes.width;
        w.height = attributes.height;
        w.mapped = attributes.map_state == IsViewable;
        windows.push_back(w);
    }
    if (children != nullptr) {
        XFree(children);
    }
    return windows;
}

// A window without _NET_WM_PID is listed with pid 0 and so does not match a real process. The
// result is a snapshot: position and size are those of the moment it was found.
std::optional<TopWindow> X11Client::wait_for_window(pid_t pid, const std::string& title,
                                                    std::chrono::milliseconds timeout) const {
    return poll_until(timeout, [&]() -> std::optional<TopWindow> {
        for (const TopWindow& w : top_windows()) {
            if (w.mapped && w.pid == pid && w.title == title) {
                return w;
            }
        }
        return std::nullopt;
    });
}

// The owner is not compared, so this also finds windows of a helper process or without a pid. The
// caller collects the known ids before the action that should open the new window.
std::optional<TopWindow> X11Client::wait_for_other_window(const std::string& title,
                                                          const std::vector<unsigned long>& known,
                                                          std::chrono::milliseconds timeout) const {
    return poll_until(timeout, [&]() -> std::optional<TopWindow> {
        for (const TopWindow& w : top_windows()) {
            if (w.mapped && w.title == title && std::find(known.begin(), known.end(), w.id) == known.end()) {
                return w;
            }
        }
        return std::nullopt;
    });
}

// Unmapped windows count too: a hidden window still exists until it is destroyed.
bool X11Client::window_exists(unsigned long window) const {
    for (const TopWindow& w : top_windows()) {
        if (w.id == window) {
            return true;
        }
    }
    return false;
}

void X11Client::request_close(unsigned long window) const {
    Display* display = as_display(display_);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever events that client selected. It is a request: the program decides whether
    // to close.
    XSendEvent(display, window, False, NoEventMask, &event);
    // Nothing here waits for a reply, so without the flush the event could stay in Xlib's output
    // buffer.
    XFlush(display);
}

// The events are addressed to the window and carry the mark of XSendEvent, unlike those of
// key_down and key_up. The call blocks for at least 350 ms.
void X11Client::press_key(unsigned long window, unsigned long keysym) const {
    Display* display = as_display(display_);
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(50ms);  // the focus change reaches the program first
    XKeyEvent key{};
    key.display = display;
    key.window = window;
    key.root = DefaultRootWindow(display);
    key.subwindow = 0;
    key.time = CurrentTime;
    key.same_screen = True;
    // Events carry keycodes, so the keysym goes through the server's keyboard mapping. The
    // modifier state stays zero: a keysym that needs Shift is sent as its bare key.
    key.keycode = XKeysymToKeycode(display, static_cast<KeySym>(keysym));
    key.type = KeyPress;
    XSendEvent(display, window, True, KeyPressMask, reinterpret_cast<XEvent*>(&key));
    XFlush(display);
    std::this_thread::sleep_for(300ms);  // held over several of the program's interface frames
    key.type = KeyRelease;
    XSendEvent(display, window, True, KeyReleaseMask, reinterpret_cast<XEvent*>(&key));
    XFlush(display);
}

namespace {

// How long a person's pointer rests before and after a click, and holds the button.
constexpr auto kPointerRest = 300ms;
constexpr auto kButtonHeld = 120ms;

// Gives the window the keyboard focus unless it has it.
void focus(Display* display, Window window) {
    // Asking first spares the 50 ms wait when the focus is already there. In hold_key the release
    // therefore normally adds no delay to the time the key is held.
    Window focused = 0;
    int revert = 0;
    XGetInputFocus(display, &focused, &revert);
    if (focused == window) return;
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(50ms);  // the focus change reaches the program first
}

void device_key(Display* display, Window window, unsigned long keysym, bool down) {
    focus(display, window);
    // The event names no window; the server gives it to whichever has the focus, hence the call
    // before. The last argument is a delay in milliseconds, and CurrentTime is 0, so it happens at
    // once.
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, static_cast<KeySym>(keysym)), down ? True : False, CurrentTime);
    XFlush(display);
}

}  // namespace

bool X11Client::has_device_input() const {
    int event = 0, error = 0, major = 0, minor = 0;
    return XTestQueryExtension(as_display(display_), &event, &error, &major, &minor) != 0;
}

// The key stays down on the server until key_up, also for other windows, so the two calls belong
// in pairs.
void X11Client::key_down(unsigned long window, unsigned long keysym) const {
    device_key(as_display(display_), window, keysym, true);
}

void X11Client::key_up(unsigned long window, unsigned long keysym) const {
    device_key(as_display(display_), window, keysym, false);
}

void X11Client::hold_key(unsigned long window, unsigned long keysym, std::chrono::milliseconds held) const {
    key_down(window, keysym);
    std::this_thread::sleep_for(held);
    key_up(window, keysym);
}

void X11Client::move_pointer(unsigned long window, int x, int y) const {
    Display* display = as_display(display_);
    int root_x = 0, root_y = 0;
    Window child = 0;
    // XTEST moves the pointer in screen coordinates: for a window whose origin is at (100, 50),
    // the point (10, 20) becomes (110, 70).
    XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &root_x, &root_y, &child);
    XTestFakeMotionEvent(display, DefaultScreen(display), root_x, root_y, CurrentTime);
    XFlush(display);
    std::this_thread::sleep_for(kPointerRest);
}

// Focus is set explicitly because no window manager gives it on a click. The button goes to
// whatever lies under the pointer, and the call takes at least 720 ms: 300 of rest, 120 held, 300
// of rest.
void X11Client::click(unsigned long window, int x, int y) const {
    Display* display = as_display(display_);
    focus(display, window);
    move_pointer(window, x, y);
    XTestFakeButtonEvent(display, Button1, True, CurrentTime);
    XFlush(display);
    std::this_thread::sleep_for(kButtonHeld);
    XTestFakeButtonEvent(display, Button1, False, CurrentTime);
    XFlush(display);
    std::this_thread::sleep_for(kPointerRest);
}

std::optional<WindowImage> X11Client::capture(unsigned long window) const {
    Display* display = as_display(display_);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0) {
        return std::nullopt;
    }
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    // XGetImage fails for a window that is not viewable or reaches beyond the screen, so an empty
    // result does not prove that the window is gone.
    if (image == nullptr) {
        return std::nullopt;
    }
    WindowImage picture;
    picture.width = attributes.width;
    picture.height = attributes.height;
    picture.pixels.reserve(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height));
    for (int y = 0; y < picture.height; y++) {
        for (int x = 0; x < picture.width; x++) {
            // XGetPixel takes care of the image's byte order and row padding. The mask drops the
            // byte above the colour: 0xFF102030 becomes 0x102030.
            picture.pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu);
        }
    }
    XDestroyImage(image);
    return picture;
}

}  // namespace program
