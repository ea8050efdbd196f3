/*
 * Answers the renderer interface with fixed values or empty bodies, except where per-frame or
 * per-game state is involved. A graphics task selects the frame's lights and releases them again,
 * and a game reset clears the light state and then calls the installed game-side hook.
 */
#include "renderer/opal_context.hpp"

#include "lights/frame_lights.hpp"

namespace zentorik::renderer {
namespace {
// A plain copy without a lock: the order of installation and thread start is what keeps reads and
// writes apart.
GameSideHooks g_game_side;  // written by install_game_side_hooks before the Gfx Thread runs
}  // namespace

void install_game_side_hooks(const GameSideHooks& hooks) { g_game_side = hooks; }

OpalContext::OpalContext(std::uint8_t* /*rdram*/, n64os::NativeWindowRef window, bool developer_mode)
    : window_(window), developer_mode_(developer_mode) {}

bool OpalContext::is_ready() { return true; }
std::int32_t OpalContext::setup_status() { return 0; }
std::int32_t OpalContext::active_graphics_api() { return static_cast<std::int32_t>(n64os::renderer::GraphicsApi::Vulkan); }

bool OpalContext::apply_config_change(const n64os::renderer::GraphicsConfig& old_config,
                                      const n64os::renderer::GraphicsConfig& new_config) {
    // Equal configurations report no change. With any difference the result is true, though
    // developer_mode is the one field kept.
    if (old_config == new_config) {
        return false;
    }
    developer_mode_ = new_config.developer_mode;
    return true;
}

void OpalContext::set_present_mode() {}
// The display list would run between the selection and its release, with
// lights::translate_light_address as the light-address translation of the RSP state.
void OpalContext::process_gfx_task(const n64os::OSTaskRecord& task) {
    // The selection is made from the task's own data and must be released before the task ends.
    lights::select_frame_lights(task.data_ptr(), task.data_size());
    lights::release_selection();
}
void OpalContext::run_idle_workload(std::uint32_t) {}
void OpalContext::present_frame(bool) {}
void OpalContext::on_game_reset() {
    lights::reset_frame_lights();
    // Null until hooks are installed, and allowed to stay null; the lights are reset either way.
    if (g_game_side.reset_port_state != nullptr) {
        g_game_side.reset_port_state();
    }
}
void OpalContext::release_renderer() {}
std::uint32_t OpalContext::display_refresh_rate() { return 60; }
float OpalContext::resolution_scale_factor() { return 1.0f; }

void create_opal_context(std::unique_ptr<n64os::renderer::RendererContext>& out, std::uint8_t* rdram,
                         n64os::NativeWindowRef window, bool developer_mode) {
    // The caller's pointer owns the new context, and one it held before is destroyed.
    out = std::make_unique<OpalContext>(rdram, window, developer_mode);
}

}  // namespace zentorik::renderer
