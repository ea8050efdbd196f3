#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "n64os/callbacks.hpp"
#include "n64os/renderer_context.hpp"

namespace Opal {
class Application;
struct ApplicationOptions;
struct EmulatorPointers;
}  // namespace Opal

// The front-end's renderer context: it owns the renderer's Application, maps the runtime's
// graphics settings onto the renderer's configuration, runs each graphics task's display list
// through the interpreter (whose full syncs publish into the workload queue) and presents each VI
// frame. Around each task it selects and releases the frame's light snapshot; at the reset
// barrier it resets the front-end's and the hooks' per-game state. Once the graphics device is
// lost, the next screen update reports it once through the runtime's report_error (standard error
// and the error box); the renderer then draws nothing, and the game, its saves and a quit go on.
// Every call arrives on the Gfx Thread, which creates and deletes the context; nothing here takes a
// lock of its own.
namespace zentorik::renderer {

class OpalContext final : public n64os::renderer::RendererContext {
public:
    // Builds the Application over rdram and the host's window and sets it up.
    OpalContext(std::uint8_t* rdram, n64os::NativeWindowRef window, bool developer_mode);
    // Sets up an Application made from opal_emulator_pointers and opal_application_options
    // (tests hand it their interface factories first). Null: a context whose set-up failed.
    OpalContext(std::unique_ptr<Opal::Application> application, bool developer_mode);
    ~OpalContext() override;

    bool is_ready() override;
    std::int32_t setup_status() override;
    std::int32_t active_graphics_api() override;
    bool apply_config_change(const n64os::renderer::GraphicsConfig& old_config,
                             const n64os::renderer::GraphicsConfig& new_config) override;
    void set_present_mode() override;
    void process_gfx_task(const n64os::OSTaskRecord& task) override;
    void run_idle_workload(std::uint32_t framebuffer) override;
    void present_frame(bool flag) override;
    void on_game_reset() override;
    void release_renderer() override;
    std::uint32_t display_refresh_rate() override;
    float resolution_scale_factor() override;

    // Applies the current language's texture pack when the language changed since the last call.
    void refresh_localized_textures();

    Opal::Application* application() const { return application_.get(); }

private:
    void start(bool developer_mode);
    // Reports a lost device the first time a screen update finds it lost.
    void report_device_loss();

    std::int32_t setup_status_ = 0;
    std::int32_t active_graphics_api_ = 0;
    std::unique_ptr<Opal::Application> application_;
    std::string applied_language_;
    bool language_applied_ = false;
    bool device_loss_reported_ = false;
};

// The records the context builds its Application from: the RDRAM base, the host's X11 window,
// the runtime's VI registers and placeholder console state; the port's options (user folder
// "zento64", no configuration file, the PC menu as the ImGui callbacks).
Opal::EmulatorPointers opal_emulator_pointers(std::uint8_t* rdram, const n64os::NativeWindowRef& window);
Opal::ApplicationOptions opal_application_options();

// What the context needs of the game side of the port's hooks, which the front-end does not link:
// main installs it at start, before the Gfx Thread runs. Entries may be null.
struct GameSideHooks {
    // The reset barrier: forgets the hooks' per-game state (wide-screen blocks, the model pool,
    // the free camera's orbit, the cheats' race).
    void (*reset_port_state)() = nullptr;
    // Whether an N64 address lies on a matrix of the enlarged model pool (Gfx Thread, while a
    // display list runs).
    bool (*is_model_pool_address)(std::uint32_t address) = nullptr;
};
void install_game_side_hooks(const GameSideHooks& hooks);

// Main thread, once the window is open and before its events are first polled: reserves the SDL
// event filter that the renderer's window takes over on its first screen update, so that nothing
// queued then (a close of the window) is discarded.
void reserve_window_event_filter();

// The create_render_context slot: constructs an OpalContext into out. Gfx Thread.
void create_opal_context(std::unique_ptr<n64os::renderer::RendererContext>& out, std::uint8_t* rdram,
                         n64os::NativeWindowRef window, bool developer_mode);

}  // namespace zentorik::renderer
