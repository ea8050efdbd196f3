#pragma once

#include <cstdint>
#include <memory>

#include "n64os/callbacks.hpp"
#include "n64os/renderer_context.hpp"

// The front-end's renderer context. The GPU renderer is not part of the program yet: this context
// comes up ready, takes every task and frame, and draws nothing; around each task it selects and
// releases the frame's light snapshot, and at the reset barrier it resets the front-end's and the
// hooks' per-game state. Every call arrives on the Gfx Thread.
namespace zentorik::renderer {

class OpalContext final : public n64os::renderer::RendererContext {
public:
    OpalContext(std::uint8_t* rdram, n64os::NativeWindowRef window, bool developer_mode);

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

    bool developer_mode() const { return developer_mode_; }

private:
    n64os::NativeWindowRef window_;
    bool developer_mode_;
};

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

// The create_render_context slot: constructs an OpalContext into out. Gfx Thread.
void create_opal_context(std::unique_ptr<n64os::renderer::RendererContext>& out, std::uint8_t* rdram,
                         n64os::NativeWindowRef window, bool developer_mode);

}  // namespace zentorik::renderer
