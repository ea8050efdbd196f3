#pragma once

#include <cstdint>
#include <memory>

#include "n64os/callbacks.hpp"
#include "n64os/renderer_context.hpp"

// The front-end's renderer context. The GPU renderer is not part of the program yet: this context
// comes up ready, takes every task and frame, and draws nothing. Every call arrives on the Gfx
// Thread.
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

// The create_render_context slot: constructs an OpalContext into out. Gfx Thread.
void create_opal_context(std::unique_ptr<n64os::renderer::RendererContext>& out, std::uint8_t* rdram,
                         n64os::NativeWindowRef window, bool developer_mode);

}  // namespace zentorik::renderer
