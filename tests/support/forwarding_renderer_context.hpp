#pragma once

#include <memory>

#include "n64os/renderer_context.hpp"

// A renderer context that hands every call to the one it wraps, for tests that watch the real
// context: a test derives from it and overrides the calls it observes, calling the base's to pass
// them on. Gfx Thread only, like the context it wraps.
namespace test {

class ForwardingRendererContext : public n64os::renderer::RendererContext {
public:
    explicit ForwardingRendererContext(std::unique_ptr<n64os::renderer::RendererContext> inner)
        : inner_(std::move(inner)) {}

    bool is_ready() override { return inner_->is_ready(); }
    std::int32_t setup_status() override { return inner_->setup_status(); }
    std::int32_t active_graphics_api() override { return inner_->active_graphics_api(); }
    bool apply_config_change(const n64os::renderer::GraphicsConfig& old_config,
                             const n64os::renderer::GraphicsConfig& new_config) override {
        return inner_->apply_config_change(old_config, new_config);
    }
    void set_present_mode() override { inner_->set_present_mode(); }
    void process_gfx_task(const n64os::OSTaskRecord& task) override { inner_->process_gfx_task(task); }
    void run_idle_workload(std::uint32_t framebuffer) override { inner_->run_idle_workload(framebuffer); }
    void present_frame(bool flag) override { inner_->present_frame(flag); }
    void on_game_reset() override { inner_->on_game_reset(); }
    void release_renderer() override { inner_->release_renderer(); }
    std::uint32_t display_refresh_rate() override { return inner_->display_refresh_rate(); }
    float resolution_scale_factor() override { return inner_->resolution_scale_factor(); }

protected:
    n64os::renderer::RendererContext& inner() { return *inner_; }

private:
    std::unique_ptr<n64os::renderer::RendererContext> inner_;
};

}  // namespace test
