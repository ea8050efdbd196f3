#pragma once

#include <cstdint>
#include <string>

// The graphics settings as one record passed between the front-end, the runtime and the renderer
// context, and the runtime's current value of it.
namespace n64os::renderer {

// The runtime's graphics API numbering, also used for the renderer context's active API.
enum class GraphicsApi : int { Auto = 0, D3D12 = 1, Vulkan = 2, Metal = 3 };

class GraphicsConfig {
public:
    virtual ~GraphicsConfig() = default;

    bool developer_mode = false;          // renderer developer mode, passed to create_render_context
    std::int32_t render_resolution = 0;   // 0 native, 1 twice it, 2 fit to the window, 3 four times it
    std::int32_t window_mode = 0;         // 0 windowed, 1 borderless fullscreen
    std::int32_t display_index = 0;       // monitor index
    std::int32_t display_width = 1280;    // 320 to 16384
    std::int32_t display_height = 720;    // 240 to 16384
    std::int32_t display_refresh_rate = 0;  // Hz, 0 to 1000
    std::int32_t hud_layout = 0;          // 0 in the 4:3 frame, 1 clamped to 16:9, 2 fitted to the window
    std::int32_t spare_option = 0;        // carried along, read by nothing
    std::int32_t aspect_ratio = 0;        // 0 the game's 4:3 frame, 1 expanded, 2 manual
    std::int32_t antialiasing = 0;        // 0 none, 1 MSAA 2x, 2 MSAA 4x, 3 MSAA 8x
    std::int32_t texture_filtering = 0;   // 0 three-point, 1 bilinear
    std::int32_t frame_rate_mode = 0;     // 0 the game's own rate, 1 the display's, 2 manual
    std::int32_t graphics_api = 0;        // requested API, a GraphicsApi value
    std::int32_t framebuffer_precision = 0;  // 0 automatic, 1 high, 2 standard
    std::int32_t frame_rate_limit = 0;    // manual frame-rate limit, Hz
    std::int32_t downsample_factor = 0;   // values below 1 count as 1

    // Field-by-field equality of every setting.
    bool operator==(const GraphicsConfig& other) const = default;
};

// The display name of an API code: the front-end's api_name when installed, otherwise "Auto",
// "D3D12", "Vulkan", "Metal", or "[Unknown graphics API]" for any other code. Any thread.
std::string api_display_name(std::int32_t api);

// A copy of the runtime's current configuration, taken under the graphics-configuration mutex.
// Any thread.
GraphicsConfig current_graphics_config();

// Under the graphics-configuration mutex, copies every setting of config into the current
// configuration and queues an UpdateConfigAction to the Gfx Thread before the mutex is released,
// so the Gfx Thread sees the updates in the order of the writes. Any thread.
void apply_graphics_config(const GraphicsConfig& config);

}  // namespace n64os::renderer
