#pragma once

#include <cstdint>
#include <memory>

#include "n64os/callbacks.hpp"
#include "n64os/graphics_config.hpp"
#include "n64os/sdk_records.hpp"

// The abstract renderer the runtime draws through; the front-end supplies the implementation
// through RendererCallbacks::create_render_context. Every operation is called on the Gfx Thread
// only: the context is created, used and destroyed there.
namespace n64os::renderer {

class RendererContext {
public:
    virtual ~RendererContext() = default;
    // True when the renderer was created and set up. Asked once, right after creation.
    virtual bool is_ready() = 0;
    // 0 ready, 1 dynamic libraries failed to load, 2 API not supported, 3 API failed to
    // initialise, 4 no compatible device. Asked once, when not ready.
    virtual std::int32_t setup_status() = 0;
    // The API the renderer chose, a GraphicsApi value. Asked once, right after creation.
    virtual std::int32_t active_graphics_api() = 0;
    // False when old and new are equal; otherwise applies new and gives true.
    virtual bool apply_config_change(const GraphicsConfig& old_config, const GraphicsConfig& new_config) = 0;
    // Never called by the runtime.
    virtual void set_present_mode() = 0;
    // Draws the task's display list from RDRAM and returns when it has been processed. Called
    // with dma_lock held.
    virtual void process_gfx_task(const OSTaskRecord& task) = 0;
    // Called for every dummy frame before the game runs.
    virtual void run_idle_workload(std::uint32_t framebuffer) = 0;
    // Presents the frame of the snapshot the Gfx Thread has just stored (vi_register_snapshot).
    virtual void present_frame(bool flag) = 0;
    // Resets per-game state at the soft-reset barrier; returns when done.
    virtual void on_game_reset() = 0;
    // Tears the renderer down; called once when the Gfx Thread ends.
    virtual void release_renderer() = 0;
    // The output display's refresh rate in Hz; asked after every present.
    virtual std::uint32_t display_refresh_rate() = 0;
    // Part of the interface; the runtime needs no value of it.
    virtual float resolution_scale_factor() = 0;
};

// Builds the context through the installed create_render_context callback and returns what it
// produced. Without the callback, reports "[Error] The mandatory render callback
// `create_render_context` was not registered" and ends the process with status 1. Gfx Thread.
std::unique_ptr<RendererContext> create_render_context(std::uint8_t* rdram, const NativeWindowRef& window,
                                                       bool developer_mode);

}  // namespace n64os::renderer
