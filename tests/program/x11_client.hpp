#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// What a user does to the program's windows on the test command's X server, and what they see:
// the top-level windows with their titles and owners, a close request (the window manager's
// WM_DELETE_WINDOW), key presses, and the pixels of a window. No window manager runs there.
namespace program {

struct TopWindow {
    unsigned long id = 0;
    std::string title;
    pid_t pid = 0;  // _NET_WM_PID, 0 when the window has none
    int x = 0, y = 0, width = 0, height = 0;
    bool mapped = false;
};

// The picture of a window: RGB pixels, row by row.
struct WindowImage {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;  // 0xRRGGBB
    // The share of pixels that are not black, 0..1.
    double lit_share() const;
    // Writes a binary PPM (for a look when a test fails).
    void save(const std::filesystem::path& path) const;
};

class X11Client {
public:
    X11Client();  // opens DISPLAY; ok() tells whether that worked
    ~X11Client();
    X11Client(const X11Client&) = delete;
    X11Client& operator=(const X11Client&) = delete;

    bool ok() const { return display_ != nullptr; }
    int screen_width() const;
    int screen_height() const;

    std::vector<TopWindow> top_windows() const;
    // The mapped top-level window of that process with that title; waits up to the timeout.
    std::optional<TopWindow> wait_for_window(pid_t pid, const std::string& title, std::chrono::milliseconds timeout) const;
    // A mapped top-level window with that title that no given window is; waits up to the timeout.
    std::optional<TopWindow> wait_for_other_window(const std::string& title, const std::vector<unsigned long>& known,
                                                   std::chrono::milliseconds timeout) const;
    bool window_exists(unsigned long window) const;

    // The window manager's close request, as a title bar's close button sends it.
    void request_close(unsigned long window) const;
    // Gives the window the keyboard focus, then presses and releases a key (an X keysym).
    void press_key(unsigned long window, unsigned long keysym) const;

    // A keyboard and a mouse through the XTEST extension: the server makes the events a device
    // makes (a key reaches the window with the focus, the pointer moves on the screen), so the
    // program sees a person's input, at the moments the test chooses, between its frames. Each key
    // first gives the window the focus. False when the server lacks XTEST.
    bool has_device_input() const;
    void key_down(unsigned long window, unsigned long keysym) const;
    void key_up(unsigned long window, unsigned long keysym) const;
    void hold_key(unsigned long window, unsigned long keysym, std::chrono::milliseconds held) const;
    // Moves the pointer to (x, y) of the window and lets it rest there, so that the program sees it
    // over what it will click (a person's hand rests a moment before the button goes down).
    void move_pointer(unsigned long window, int x, int y) const;
    // Moves there, then presses and releases the left button.
    void click(unsigned long window, int x, int y) const;

    std::optional<WindowImage> capture(unsigned long window) const;

private:
    void* display_ = nullptr;  // Display*, kept out of this header (Xlib's macros clash with gtest)
};

}  // namespace program
