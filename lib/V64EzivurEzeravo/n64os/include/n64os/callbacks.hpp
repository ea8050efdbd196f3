#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "n64os/sdk_records.hpp"
#include "recomp/register_context.hpp"

// The callback sets through which the emulated OS reaches everything outside itself (renderer,
// audio output, controllers, the RSP task runner, error dialogs, thread names), and the shared
// error paths. The sets are written once on the main thread before any runtime thread starts and
// are read-only afterwards: no lock guards them.
namespace n64os {

namespace renderer {
class RendererContext;
enum class GraphicsApi : int;
}  // namespace renderer

// The window the renderer draws into. On Linux the X11 display and window; on Windows the HWND in
// `window`. A null window with thread id 0xFFFFFFFF asks the start routine to open the window.
struct NativeWindowRef {
    void* window = nullptr;
    std::uint32_t thread_id = 0xFFFFFFFFu;
    void* display = nullptr;        // X11 Display*
    unsigned long x11_window = 0;   // X11 Window
};

struct RspRuntimeCallbacks {
    void (*init)() = nullptr;
    bool (*run_task)(std::uint8_t* rdram, const OSTaskRecord* task) = nullptr;  // mandatory
};

struct RendererCallbacks {
    // Mandatory: constructs the renderer context into out.
    void (*create_render_context)(std::unique_ptr<renderer::RendererContext>& out, std::uint8_t* rdram,
                                  NativeWindowRef window, bool developer_mode) = nullptr;
    void (*api_name)(std::string& out, renderer::GraphicsApi api) = nullptr;
};

struct AudioOutputCallbacks {
    // samples: host pointer to 16-bit stereo samples in RDRAM's host word order.
    void (*push_samples)(const std::int16_t* samples, std::size_t sample_count) = nullptr;
    std::uint32_t (*pending_frames)() = nullptr;
    void (*change_sample_rate)(std::uint32_t hz) = nullptr;
};

struct PortDescription {
    std::uint32_t device;     // 0 nothing connected, 1 a standard controller, other values another device
    std::uint32_t accessory;  // non-zero when an accessory is inserted
};

struct ControllerCallbacks {
    void (*poll_devices)() = nullptr;
    // Sticks from -1 to 1.
    bool (*fetch_pad_state)(int port, std::uint16_t* buttons, float* stick_x, float* stick_y) = nullptr;
    void (*drive_rumble)(int port, bool on) = nullptr;
    PortDescription (*describe_port)(int port) = nullptr;
};

struct ViEventCallbacks {
    void (*after_vi)() = nullptr;
    void (*gfx_ready)() = nullptr;
    void (*before_gfx_task)(std::uint8_t* rdram, std::uint32_t data_ptr, std::uint32_t data_size) = nullptr;
};

struct ErrorCallbacks {
    void (*present_error)(const char* text) = nullptr;
    // Shows the report of a failure that ends the process (a crash) and returns once the user has
    // seen it: a box that waits. Called on the runtime's fault reporter thread while the program's
    // other threads go on; null leaves the report on the terminal.
    void (*present_fatal_error)(const char* text) = nullptr;
};

struct ThreadNameCallbacks {
    void (*name_game_thread)(std::string& out, const OSThread& thread) = nullptr;
};

// Copies the seven sets. Main thread, before any runtime thread exists.
void install_callbacks(const RspRuntimeCallbacks& rsp, const RendererCallbacks& renderer,
                       const AudioOutputCallbacks& audio, const ControllerCallbacks& controller,
                       const ViEventCallbacks& vi_events, const ErrorCallbacks& error,
                       const ThreadNameCallbacks& thread_names);
void install_rsp_callbacks(const RspRuntimeCallbacks& callbacks);
void install_renderer_callbacks(const RendererCallbacks& callbacks);
void install_audio_callbacks(const AudioOutputCallbacks& callbacks);
void install_input_callbacks(const ControllerCallbacks& callbacks);
void install_vi_event_callbacks(const ViEventCallbacks& callbacks);
void install_error_callbacks(const ErrorCallbacks& callbacks);
void install_thread_name_callbacks(const ThreadNameCallbacks& callbacks);

// The installed sets, for the runtime's own threads.
const RspRuntimeCallbacks& rsp_callbacks();
const RendererCallbacks& renderer_callbacks();
const AudioOutputCallbacks& audio_callbacks();
const ControllerCallbacks& controller_callbacks();
const ViEventCallbacks& vi_event_callbacks();
const ErrorCallbacks& error_callbacks();
const ThreadNameCallbacks& thread_name_callbacks();

// The name of a game thread's host thread: the front-end's, or "Game Thread " and the id.
std::string game_thread_name(const OSThread& thread);

// Prints the text and a line feed to standard error, then shows it through present_error. Any
// thread; takes no lock; returns.
void report_error(const std::string& text);

// Prints "Exiting with exit status '%i'. Function %s, at file %s:%i\n" and ends the process at
// once (no static destructors, no joins).
[[noreturn]] void fatal_exit(const char* file, int line, const char* function, int status);

// report_error of "An error has been encountered on startup: " and the text.
void show_startup_error(const std::string& text);

}  // namespace n64os
